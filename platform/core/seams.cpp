// The released library's answers to the kernel's seams: modules beside the
// executable, nobody listening to the loader, debugger text on standard
// error and message boxes for the user.
#include <core/seams.h>

namespace zv::core::seams {

std::string ModuleFolder() {
    return {};
}

void LoaderDid(LoaderCall, std::string_view, bool) {}

bool TakeDebugText(std::string_view) {
    return false;
}

std::optional<int> AnswerMessageBox(const char*, UINT, UINT) {
    return std::nullopt;
}

} // namespace zv::core::seams
