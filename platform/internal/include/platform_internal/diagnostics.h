// What the platform tells the user on standard error, and why the last
// platform call that can say so failed.
#pragma once

#include <platform/types.h>

#include <string>
#include <string_view>

ZV_EXPORTS_BEGIN
namespace zv::diagnostics {

// Writes "<program>: <text>" and a line feed to standard error in one write,
// so that the line stays whole beside other output.
void Say(std::string_view text);

// Why the latest platform call that records a reason failed ("No such file
// or directory", a decoder's or the dynamic linker's word), for the message
// box that reports the failure; a call that succeeds forgets it. Empty when
// there is none.
void NoteFailure(std::string reason);
void NoteSuccess();
std::string LastFailure();

} // namespace zv::diagnostics
ZV_EXPORTS_END
