// Child processes and the waits on them: the program under test with its
// debug channel captured, shell commands, and the deadline every wait goes
// through.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zv::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls until the condition holds; false when the time is up. Every wait in
// these tests goes through a deadline: a loaded machine may be slow, but a
// test must never hang.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s,
                std::chrono::milliseconds interval = 50ms);

// Runs a shell command; its standard output, and its exit status if wanted.
std::string Output(const std::string& command, int* status = nullptr);

// A file name under TMPDIR that no other test process or call picks.
std::string TempName(const std::string& stem);

// For a forked child: it ends with the test process, so that a test that
// crashes leaves no server or program behind.
void DieWithParent();

// Sends the signal and waits for the child, killing it if it lingers; the pid
// is -1 afterwards.
void StopChild(pid_t& pid, int signal);

// The program as a child process, started in a folder of the test's choice
// with its debug channel (standard error) going to a file.
class Program {
public:
    Program(const std::string& executable, const std::string& folder);
    // A command with its arguments, looked up on the PATH.
    Program(const std::vector<std::string>& command, const std::string& folder);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // Processor time used so far by all its threads (user and system), in
    // seconds, from /proc.
    double CpuSeconds() const;
    // Time its main thread has been running or ready to run, in seconds: a
    // busy loop shows as busy here even when a crowded machine gives it
    // little processor time.
    double BusySeconds() const;
    // Resident memory in kB; -1 once it has ended.
    long ResidentKb() const;
    // The exit status; -1 if it has not ended within the time (it is then
    // killed) or was ended by a signal.
    int WaitForExit(std::chrono::milliseconds limit = 20s);
    // Every line written to the debug channel so far, without line feeds.
    std::vector<std::string> Lines() const;
    // The lines the graphics layer writes, without the toolkit's own.
    std::vector<std::string> ProgramLines() const;
    // Those of them from the given index on.
    std::vector<std::string> ProgramLinesFrom(size_t first) const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_ended = false;
    std::string m_errorFile;
};

} // namespace zv::e2e
