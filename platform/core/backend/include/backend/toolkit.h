// The toolkit backend as the rest of the core sees it. No toolkit type
// appears here: the toolkit's headers stay inside this folder.
#pragma once

#include <platform_internal/display.h>
#include <platform/types.h>

#include <string>

namespace zv::backend {

// Starts the toolkit on first use, forcing the X11 backend and loading the
// font aliases first. False while there is no display to talk to, and for
// good once starting has failed.
bool StartToolkit();

// The modal box with the buttons of the type's low bits; returns the id of
// the button that closed it. Needs a started toolkit.
int ShowMessageBox(const char* text, const char* caption, UINT type);

// The button a box of this type answers with when nobody can press one.
int DefaultButton(UINT type);

// Maps the face names of the program's dialogs to the installed Japanese
// Gothic fonts; the toolkit must not have loaded fonts yet.
bool LoadFontAliases();

// Empty when the display that DISPLAY names can be opened; otherwise why
// not, naming it.
std::string DisplayProblem();
// From now on a lost connection to the display ends the process with status
// 1 and one line on standard error that names the display.
void EndWhenTheDisplayIsLost();

// The default screen's format; false when no X server answers.
bool QueryScreenFormat(display::ScreenFormat& format);

} // namespace zv::backend
