// The application message box: the toolkit's modal box where there is a
// display. Its text also goes to standard error, with the reason the last
// failing platform call gave, for whoever cannot read the box: no display,
// no terminal-less launcher, no font for its script.
#include <core/seams.h>
#include <platform/afx.h>
#include <platform_internal/diagnostics.h>

#include <backend/toolkit.h>

#include <string>

namespace {

constexpr char kCaption[] = "Zevra";

} // namespace

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    const char* text = lpszText ? lpszText : "";
    std::string line = text;
    if (std::string reason = zv::diagnostics::LastFailure(); !reason.empty())
        line += " (" + reason + ")";
    zv::diagnostics::Say(line);
    if (std::optional<int> answer = zv::core::seams::AnswerMessageBox(text, nType, nIDHelp))
        return *answer;
    if (zv::backend::StartToolkit())
        return zv::backend::ShowMessageBox(text, kCaption, nType);
    return zv::backend::DefaultButton(nType);
}
