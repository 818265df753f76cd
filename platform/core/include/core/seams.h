// What the kernel leaves to the build it is linked into: where modules are
// looked for, who hears of the loader's work, where debugger text goes and
// who answers message boxes. The released library links the platform's own
// answers (seams.cpp); the test build of the library links answers that
// tests steer (platform/testing), so the released library carries no hooks.
#pragma once

#include <platform/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zv::core::seams {

// The folder in which modules named without a path are looked for; empty:
// the executable's.
std::string ModuleFolder();

enum class LoaderCall { Load, Lookup, Free };
// Hears of every LoadLibraryA, GetProcAddress and FreeLibrary once done: the
// module's file for Load and Free, the entry point's name for Lookup.
void LoaderDid(LoaderCall call, std::string_view name, bool succeeded);

// True when the debugger text was taken; false: it goes to standard error.
bool TakeDebugText(std::string_view text);

// An answer to a message box that nobody has to press; none: the real box.
std::optional<int> AnswerMessageBox(const char* text, UINT type, UINT helpId);

} // namespace zv::core::seams
