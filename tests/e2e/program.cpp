/*
 * Runs and watches child processes for the end-to-end tests. Program forks and execs a command in
 * a chosen folder, with standard error going to a temporary file and standard output to /dev/null;
 * Lines reads that file back and ProgramLines filters it. Running reaps the child with a
 * non-blocking waitpid and keeps its exit status, which WaitForExit then returns. CpuSeconds,
 * BusySeconds and ResidentKb read /proc under the child's pid. Eventually is the polling loop
 * every wait here goes through.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zv::e2e {

namespace {

// A missing or unreadable file fails the stream, which makes the iterator range empty, so the
// result is "" rather than an error.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval) {
    // The condition is checked before the deadline, so it runs at least once: with a limit of 0 a
    // condition that already holds still gives true.
    auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// Reads the command's standard output until end of file, then closes the pipe. The status is -1
// when popen fails or the command was ended by a signal.
std::string Output(const std::string& command, int* status) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int result = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// The pid keeps test processes apart and the static serial keeps calls within one process apart,
// e.g. "/tmp/zevra-e2e-1234-3-stderr.txt".
std::string TempName(const std::string& stem) {
    static int serial = 0;
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/zevra-e2e-" + std::to_string(getpid()) +
           "-" + std::to_string(++serial) + "-" + stem;
}

void DieWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// A pid of 0 or less means there is nothing to stop. Otherwise it polls every 10 ms for up to 5 s,
// then kills and blocks. Setting pid to -1 makes a second call do nothing.
void StopChild(pid_t& pid, int signal) {
    if (pid <= 0)
        return;
    kill(pid, signal);
    auto end = Clock::now() + 5s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = -1;
}

Program::Program(const std::string& executable, const std::string& folder)
    : Program(std::vector<std::string>{executable}, folder) {}

Program::Program(const std::vector<std::string>& command, const std::string& folder)
    : m_errorFile(TempName("stderr.txt")) {
    // The pointers point into command's strings; the child's copy of memory after fork keeps them
    // valid for execvp.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    m_pid = fork();
    // In the child only: exit status 126 means the redirection or chdir failed, and 127 means
    // execvp could not start the command. O_TRUNC empties the file left by an earlier run.
    if (m_pid == 0) {
        DieWithParent();
        int error = open(m_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_WRONLY);
        if (error < 0 || dup2(error, STDERR_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(126);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
}

// Running reaps a child that has already ended, so only a live one is killed and waited for. The
// error file is removed either way.
Program::~Program() {
    if (m_pid > 0 && Running()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::remove(m_errorFile.c_str());
}

// Once the child is reaped, m_ended stops any further waitpid on a pid that may have been reused.
// m_status is -1 when a signal ended it.
bool Program::Running() {
    if (m_ended)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

// -1 when the stat file cannot be read, e.g. after the child was reaped.
double Program::CpuSeconds() const {
    std::string stat = ReadAll("/proc/" + std::to_string(m_pid) + "/stat");
    // The name in parentheses may hold spaces; the fields count from after it.
    size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    // end + 2 skips the ")" and the space, so the first field read is field 3.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    // Fields 3 to 13, then utime and stime in clock ticks.
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    // utime and stime are in clock ticks, so dividing by ticks per second gives seconds; e.g. 150
    // ticks at 100 per second is 1.5.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Program::BusySeconds() const {
    // Nanoseconds on a processor, then waiting in a run queue.
    std::istringstream in(ReadAll("/proc/" + std::to_string(m_pid) + "/schedstat"));
    unsigned long long running = 0, waiting = 0;
    // -1 when the file is missing or holds no two numbers.
    if (!(in >> running >> waiting))
        return -1;
    return static_cast<double>(running + waiting) / 1e9;
}

long Program::ResidentKb() const {
    std::istringstream status(ReadAll("/proc/" + std::to_string(m_pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int Program::WaitForExit(std::chrono::milliseconds limit) {
    // Polls every 20 ms. On timeout the child is killed and reaped, m_ended is set so Running will
    // not wait on it again, and -1 is returned.
    if (!Eventually([&] { return !Running(); }, limit, 20ms)) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_ended = true;
        return -1;
    }
    return m_status;
}

// Rereads the whole file on each call, so lines written since the last call appear too. A last
// line without a line feed is still returned.
std::vector<std::string> Program::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(m_errorFile));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps lines that start with one of four prefixes; " Hxp:" needs its leading space.
std::vector<std::string> Program::ProgramLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : Lines())
        if (line.rfind("HXP:", 0) == 0 || line.rfind(" Hxp:", 0) == 0 ||
            line.rfind("phase ", 0) == 0 || line.rfind("vupa:", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> Program::ProgramLinesFrom(size_t first) const {
    std::vector<std::string> lines = ProgramLines();
    // min keeps an index past the end from erasing beyond it; the result is then empty.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(first, lines.size())));
    return lines;
}

} // namespace zv::e2e
