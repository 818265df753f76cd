// The window table, window classes, creation and destruction, and the calls
// that ask about or change a window's state.
#include <backend/window.h>
#include <user/window_table.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace zv::user {

namespace {

// Every window record and registered class. Records sit behind unique_ptr, so pointers to them
// stay valid across rehashes until the record is erased.
struct Registry {
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    // Handles are never reused, so a stale one stays invalid for good.
    uintptr_t nextHandle = 0x10000;
    // One-shot: RunCreationHook takes it and clears it for the next window created.
    std::function<void(HWND)> creationHook;
    // Keyed by exact, case-sensitive class name; a registered class cannot be replaced.
    std::map<std::string, WNDCLASSA> classes;
    // Atoms are counted, not stored: the first registration returns 0xC001.
    ATOM nextAtom = 0xC000;
};

// Created once and never deleted, so lookups still work during static destruction.
Registry& State() {
    static auto* registry = new Registry;
    return *registry;
}

} // namespace

Window* FindWindowRecord(HWND hwnd) {
    auto found = State().windows.find(hwnd);
    return found == State().windows.end() ? nullptr : found->second.get();
}

backend::NativeWindow* NativeOf(HWND hwnd) {
    Window* window = FindWindowRecord(hwnd);
    return window != nullptr ? window->native : nullptr;
}

// Handles advance by 4 from 0x10000, so the first window is 0x10004. The returned reference lasts
// as long as the record stays in the table.
Window& AddWindow(std::unique_ptr<Window> window) {
    State().nextHandle += 4;
    window->handle = reinterpret_cast<HWND>(State().nextHandle);
    Window& added = *window;
    State().windows.emplace(added.handle, std::move(window));
    return added;
}

// Destroys the record; any Window pointer to it is invalid afterwards, which is why callers look
// records up again after sending messages.
void RemoveWindow(HWND hwnd) {
    State().windows.erase(hwnd);
}

bool AnyWindows() {
    return !State().windows.empty();
}

// Climbs parent links to the root; null for an unknown handle or a chain that reaches an unknown
// parent.
HWND TopLevelOf(HWND hwnd) {
    Window* window = FindWindowRecord(hwnd);
    while (window != nullptr && window->parent != nullptr)
        window = FindWindowRecord(window->parent);
    return window != nullptr ? window->handle : nullptr;
}

// Returns a snapshot, so callers can destroy windows while walking it; windows already being
// destroyed are left out so they are not entered again.
std::vector<HWND> WindowsOwnedBy(HWND owner) {
    std::vector<HWND> owned;
    for (auto& [handle, window] : State().windows)
        if (window->owner == owner && !window->destroying)
            owned.push_back(handle);
    return owned;
}

void HookNextWindowCreation(std::function<void(HWND)> hook) {
    State().creationHook = std::move(hook);
}

// The hook is moved out and cleared before the call, so a hook that installs another for the next
// window keeps it.
void RunCreationHook(HWND hwnd) {
    auto hook = std::move(State().creationHook);
    State().creationHook = nullptr;
    if (hook)
        hook(hwnd);
}

} // namespace zv::user

namespace {

using zv::user::FindWindowRecord;
using zv::user::Window;

// WM_DESTROY goes to the parent before its children. The child list is copied because handlers may
// change it, and the record is found again because a handler may remove it.
void SendDestroy(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    if (Window* window = FindWindowRecord(hwnd))
        for (HWND child : std::vector<HWND>(window->children))
            SendDestroy(child);
}

// Native windows are freed children first, then the window's own.
void FreeNative(Window& window) {
    for (HWND child : window.children)
        if (Window* control = FindWindowRecord(child))
            FreeNative(*control);
    zv::backend::Destroy(window.native);
    window.native = nullptr;
}

// Children are removed before their parent; each window gets WM_NCDESTROY last, after which its
// system menu and record are dropped.
void SendNcDestroyAndRemove(HWND hwnd) {
    Window* window = FindWindowRecord(hwnd);
    if (window == nullptr)
        return;
    for (HWND child : std::vector<HWND>(window->children))
        SendNcDestroyAndRemove(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    if (Window* still = FindWindowRecord(hwnd))
        zv::user::ForgetSystemMenu(*still);
    zv::user::RemoveWindow(hwnd);
}

} // namespace

extern "C" {

BOOL WINAPI IsWindow(HWND hWnd) {
    return FindWindowRecord(hWnd) != nullptr;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr || lpRect == nullptr)
        return FALSE;
    // Client coordinates start at 0,0, so the rectangle is just the client size.
    SIZE size = zv::backend::ClientSize(*native);
    *lpRect = {0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr || lpPoint == nullptr)
        return FALSE;
    // ClientToScreen adds the client origin and ScreenToClient subtracts it, so a point converted
    // both ways comes back unchanged.
    POINT origin = zv::backend::ClientOrigin(*native);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr || lpPoint == nullptr)
        return FALSE;
    POINT origin = zv::backend::ClientOrigin(*native);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = zv::backend::WindowRect(*native);
    return TRUE;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    // A class needs a name and a procedure; a name already registered is refused with 0.
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
        lpWndClass->lpfnWndProc == nullptr)
        return 0;
    auto& classes = zv::user::State().classes;
    if (!classes.emplace(lpWndClass->lpszClassName, *lpWndClass).second)
        return 0;
    return ++zv::user::State().nextAtom;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU,
                            HINSTANCE, LPVOID lpParam) {
    auto& classes = zv::user::State().classes;
    // An unknown class fails, and so does any WS_CHILD style, so every window created here is
    // top-level.
    auto found = lpClassName != nullptr ? classes.find(lpClassName) : classes.end();
    if (found == classes.end() || (dwStyle & WS_CHILD))
        return nullptr;
    auto record = std::make_unique<Window>();
    record->proc = found->second.lpfnWndProc;
    record->style = dwStyle;
    record->exStyle = dwExStyle;
    // The owner is the top-level window above hWndParent, or null when there is none.
    record->owner = zv::user::TopLevelOf(hWndParent);
    Window& window = zv::user::AddWindow(std::move(record));
    HWND hwnd = window.handle;
    // The hook sees the handle before the native window exists and before WM_CREATE is sent.
    zv::user::RunCreationHook(hwnd);

    zv::backend::TopLevelSpec spec;
    spec.hwnd = hwnd;
    spec.caption = lpWindowName != nullptr ? lpWindowName : "";
    spec.style = dwStyle;
    // Only an owner that has a record passes its native window to the backend.
    if (Window* owner = FindWindowRecord(window.owner))
        spec.owner = owner->native;
    window.native = zv::backend::CreateTopLevel(spec);
    // If the backend fails, the record is dropped without any message having been sent.
    if (window.native == nullptr) {
        zv::user::RemoveWindow(hwnd);
        return nullptr;
    }
    // Without a frame of our own the size asked for is the client's.
    zv::backend::SetClientSize(*window.native, {std::max(nWidth, 1), std::max(nHeight, 1)});
    // Width and height were raised to at least 1 just above; the position is passed on as given.
    zv::backend::MoveTo(*window.native, {X, Y});
    // A WM_CREATE result of -1 tears the window down through the full destroy sequence and fails
    // creation.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(lpParam)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The create handler may have destroyed the window itself.
    if (!IsWindow(hwnd))
        return nullptr;
    // Geometry is reported only after WM_CREATE has succeeded.
    zv::backend::ReportGeometry(*window.native);
    // Showing can run handlers that destroy the window, hence the final check.
    if (IsWindow(hwnd) && (dwStyle & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr)
        return FALSE;
    // A nested call for a window already being destroyed returns TRUE and does nothing more.
    if (window->destroying)
        return TRUE;
    window->destroying = true;
    // Owned windows go first, as they could not outlive their owner.
    for (HWND owned : zv::user::WindowsOwnedBy(hWnd))
        DestroyWindow(owned);
    // Top-level windows are hidden before any WM_DESTROY is sent.
    if (window->native != nullptr && window->parent == nullptr)
        zv::backend::Show(*window->native, SW_HIDE);
    SendDestroy(hWnd);
    // Handlers may have removed the record, so it is found again before unlinking it from its
    // parent and freeing native windows.
    if (Window* still = FindWindowRecord(hWnd)) {
        if (Window* parent = FindWindowRecord(still->parent))
            std::erase(parent->children, hWnd);
        FreeNative(*still);
    }
    // Runs even if the record is already gone, since it checks for that itself.
    SendNcDestroyAndRemove(hWnd);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr || window->native == nullptr)
        return FALSE;
    // Returns the visibility before the call, not success.
    bool wasVisible = zv::backend::IsShown(*window->native);
    zv::backend::Show(*window->native, nCmdShow);
    // Every command other than SW_HIDE, minimising included, sets WS_VISIBLE.
    if (nCmdShow == SW_HIDE)
        window->style &= ~WS_VISIBLE;
    else
        window->style |= WS_VISIBLE;
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    auto* native = zv::user::NativeOf(hWnd);
    return native != nullptr && zv::backend::IsShown(*native);
}

BOOL WINAPI IsIconic(HWND hWnd) {
    auto* native = zv::user::NativeOf(hWnd);
    return native != nullptr && zv::backend::IsIconic(*native);
}

BOOL WINAPI IsZoomed(HWND hWnd) {
    auto* native = zv::user::NativeOf(hWnd);
    return native != nullptr && zv::backend::IsZoomed(*native);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr || window->native == nullptr)
        return FALSE;
    // The result is whether the window was disabled before the call.
    bool wasDisabled = !zv::backend::IsEnabled(*window->native);
    zv::backend::Enable(*window->native, bEnable != FALSE);
    if (bEnable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    // WM_ENABLE goes out only on a change: a disabled window being enabled, or an enabled one
    // being disabled.
    if (wasDisabled == (bEnable != FALSE))
        SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    auto* native = zv::user::NativeOf(hWnd);
    return native != nullptr && zv::backend::IsEnabled(*native);
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr)
        return FALSE;
    // Sizes are the client's: the window manager owns the frame.
    zv::backend::SetClientSize(*native, {std::max(nWidth, 0), std::max(nHeight, 0)});
    // Negative sizes were raised to 0 just above; the repaint flag is ignored, and geometry is
    // reported after each move.
    zv::backend::MoveTo(*native, {X, Y});
    zv::backend::ReportGeometry(*native);
    return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr)
        return nullptr;
    // A window with no parent reports its owner instead.
    return window->parent != nullptr ? window->parent : window->owner;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    Window* window = FindWindowRecord(hWnd);
    // Only GW_OWNER is answered; every other command gives null.
    return window != nullptr && uCmd == GW_OWNER ? window->owner : nullptr;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr || lpString == nullptr || nMaxCount <= 0)
        return 0;
    std::string text = zv::backend::GetText(*native);
    // Example: the text "Editor" with nMaxCount 4 copies "Edi" and returns 3.
    size_t length = std::min(text.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpString, text.data(), length);
    lpString[length] = '\0';
    return static_cast<int>(length);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    auto* native = zv::user::NativeOf(hWnd);
    if (native == nullptr)
        return FALSE;
    // A null string clears the caption.
    zv::backend::SetText(*native, lpString != nullptr ? lpString : "");
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr)
        return 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_USERDATA:
        return window->userData;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_ID:
        return window->id;
    case DWLP_MSGRESULT:
        // DWLP_MSGRESULT reads 0 for a window that is not a dialog.
        return window->dialog ? window->messageResult : 0;
    default:
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* window = FindWindowRecord(hWnd);
    if (window == nullptr)
        return 0;
    // The old value is read before any change and returned on success; unsupported indexes return
    // 0 and change nothing.
    LONG_PTR previous = GetWindowLongPtrA(hWnd, nIndex);
    switch (nIndex) {
    case GWLP_WNDPROC:
        // A null procedure is refused, leaving the current one in place.
        if (dwNewLong == 0)
            return 0;
        window->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
    case GWLP_USERDATA:
        window->userData = dwNewLong;
        break;
    case GWLP_ID:
        window->id = static_cast<int>(dwNewLong);
        break;
    case DWLP_MSGRESULT:
        if (!window->dialog)
            return 0;
        window->messageResult = dwNewLong;
        break;
    default:
        // Styles follow from the toolkit window's kind, fixed at creation.
        return 0;
    }
    return previous;
}
}
