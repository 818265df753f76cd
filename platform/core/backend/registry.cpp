// Which of our windows is behind a toolkit window, and the end of one.
#include "native_window.h"

#include <platform/user.h>

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <unordered_map>

namespace zv::backend {

namespace {

std::unordered_map<wxWindow*, NativeWindow*>& Natives() {
    static auto* natives = new std::unordered_map<wxWindow*, NativeWindow*>;
    return *natives;
}

} // namespace

NativeWindow* FindNative(wxWindow* window) {
    for (; window != nullptr; window = window->GetParent()) {
        auto found = Natives().find(window);
        if (found != Natives().end())
            return found->second;
        if (window->IsTopLevel())
            return nullptr;
    }
    return nullptr;
}

void Register(wxWindow* window, NativeWindow* native) {
    Natives()[window] = native;
}

void Unregister(wxWindow* window) {
    Natives().erase(window);
}

NativeWindow* FindTopLevel(const GdkWindow* toolkitWindow) {
    for (auto [window, native] : Natives())
        if (native->top == window && gtk_widget_get_window(window->GetHandle()) == toolkitWindow)
            return native;
    return nullptr;
}

void Destroy(NativeWindow* window) {
    if (window == nullptr)
        return;
    if (window->top != nullptr) {
        TopWindow* top = window->top;
        top->native = nullptr;
        if (window->modalRunning)
            top->EndModal(IDCANCEL);
        Unregister(top);
        top->Hide();
        // Deleted in the next idle turn: its own handlers may be on the stack.
        top->Destroy();
    } else {
        Unregister(window->client);
        // A control goes with its dialog; alone it goes at once.
        wxWindow* dialog = wxGetTopLevelParent(window->client);
        if (dialog == nullptr || !dialog->IsBeingDeleted())
            window->client->Destroy();
    }
    delete window;
}

} // namespace zv::backend
