// The test build's answers to the kernel's seams: whatever the test set
// through <platform_testing/hooks.h>, else what the released library does.
#include <platform_testing/hooks.h>

#include <backend/toolkit.h>
#include <user/message_loop.h>

#include <utility>

namespace {

struct Hooks {
    std::string moduleFolder;
    std::function<void(const zv::testing::LoaderEvent&)> loaderObserver;
    std::function<void(std::string_view)> debugSink;
    zv::testing::MessageBoxPresenter messageBoxPresenter;
};

// Never destroyed: modules may be freed and text written from other
// objects' destructors at exit.
Hooks& TheHooks() {
    static auto* hooks = new Hooks;
    return *hooks;
}

} // namespace

namespace zv::core::seams {

std::string ModuleFolder() {
    return TheHooks().moduleFolder;
}

void LoaderDid(LoaderCall call, std::string_view name, bool succeeded) {
    if (TheHooks().loaderObserver)
        TheHooks().loaderObserver({call, std::string(name), succeeded});
}

bool TakeDebugText(std::string_view text) {
    if (!TheHooks().debugSink)
        return false;
    TheHooks().debugSink(text);
    return true;
}

std::optional<int> AnswerMessageBox(const char* text, UINT type, UINT helpId) {
    if (!TheHooks().messageBoxPresenter)
        return std::nullopt;
    return TheHooks().messageBoxPresenter(text, type, helpId);
}

} // namespace zv::core::seams

namespace zv::testing {

void SetModuleSearchDir(const char* dir) {
    TheHooks().moduleFolder = dir ? dir : "";
}

void SetLoaderObserver(std::function<void(const LoaderEvent&)> observer) {
    TheHooks().loaderObserver = std::move(observer);
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
    TheHooks().debugSink = std::move(sink);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    TheHooks().messageBoxPresenter = std::move(presenter);
}

bool MessageWaiting() {
    return user::MessageWaiting();
}

bool DispatchNextMessage(int& exitCode) {
    return user::DispatchNextMessage(exitCode);
}

void PlatformIdle() {
    user::PlatformIdle();
}

bool LoadFontAliases() {
    return backend::LoadFontAliases();
}

} // namespace zv::testing
