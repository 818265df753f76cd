// The application message box: the toolkit's modal box, or standard error
// when there is no display.
#include <core/seams.h>
#include <platform/afx.h>

#include "core.h"

#include <backend/toolkit.h>

#include <string>

namespace {

constexpr char kCaption[] = "Zevra";

} // namespace

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    const char* text = lpszText ? lpszText : "";
    if (std::optional<int> answer = zv::core::seams::AnswerMessageBox(text, nType, nIDHelp))
        return *answer;
    if (zv::backend::StartToolkit())
        return zv::backend::ShowMessageBox(text, kCaption, nType);
    zv::core::WriteStandardError(std::string(text) + "\n");
    return zv::backend::DefaultButton(nType);
}
