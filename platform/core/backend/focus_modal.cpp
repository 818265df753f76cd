// The keyboard focus, the active window and modal loops.
#include "native_window.h"

#include <wx/toplevel.h>

namespace zv::backend {

// Only a focus inside one of our top-level windows that is active counts; the answer may be a
// control's hwnd.
HWND FocusedWindow() {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr)
        return nullptr;
    auto* top = dynamic_cast<TopWindow*>(wxGetTopLevelParent(focus));
    if (top == nullptr || top->native == nullptr || !top->IsActive())
        return nullptr;
    NativeWindow* native = FindNative(focus);
    return native != nullptr ? native->hwnd : nullptr;
}

HWND ActiveWindow() {
    // The first active top-level window that has a native side.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<TopWindow*>(window);
        if (top != nullptr && top->native != nullptr && top->IsActive())
            return top->native->hwnd;
    }
    return nullptr;
}

void SetFocus(NativeWindow& window) {
    window.client->SetFocus();
}

intptr_t RunModal(NativeWindow& window) {
    window.modalRunning = true;
    TopWindow* top = window.top;
    // Blocks in the toolkit's modal loop; the flag is cleared through top afterwards, since its
    // native side may be gone by then.
    int result = top->ShowModal();
    if (top->native != nullptr)
        top->native->modalRunning = false;
    return result;
}

void EndModal(NativeWindow& window, intptr_t result) {
    // Does nothing unless this window's RunModal is running; the result is narrowed to int.
    if (window.modalRunning && window.top->IsModal())
        window.top->EndModal(static_cast<int>(result));
}

bool IsModalRunning(const NativeWindow& window) {
    return window.modalRunning;
}

} // namespace zv::backend
