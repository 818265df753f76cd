// The debugger output channel, the platform's own lines on standard error
// and sleeping.
#include <core/seams.h>
#include <platform/kernel.h>
#include <platform_internal/diagnostics.h>

#include "core.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

void zv::core::WriteStandardError(std::string_view text) {
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        ssize_t written = write(STDERR_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

namespace {

// The platform's calls run on the user-interface thread; a reason stays
// with the thread whose call failed all the same.
thread_local std::string t_lastFailure;

} // namespace

void zv::diagnostics::Say(std::string_view text) {
    std::string line = std::string(program_invocation_short_name) + ": ";
    line += text;
    line += '\n';
    zv::core::WriteStandardError(line);
}

void zv::diagnostics::NoteFailure(std::string reason) {
    t_lastFailure = std::move(reason);
}

void zv::diagnostics::NoteSuccess() {
    t_lastFailure.clear();
}

std::string zv::diagnostics::LastFailure() {
    return t_lastFailure;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString == nullptr)
        return;
    if (zv::core::seams::TakeDebugText(lpOutputString))
        return;
    // One write per call keeps each line whole when other output interleaves.
    zv::core::WriteStandardError(lpOutputString);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
