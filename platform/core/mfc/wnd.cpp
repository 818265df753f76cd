// Window objects: attaching them to windows, their procedure, dispatch
// through the message map, and the default handlers.
#include "handle_maps.h"

#include <user/window_table.h>

#include <memory>
#include <unordered_map>

namespace {

// The message WindowProcedure is handling, kept so that Default can pass it on.
struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The message being handled, for Default(); nested sends save and restore it.
CurrentMessage& Current() {
    // One shared record. WindowProcedure saves it and restores it around each call, so handlers
    // can nest.
    static CurrentMessage current;
    return current;
}

// permanent maps a window to its attached object and does not own it. The temporary maps own the
// objects FromHandle makes for handles with no permanent object, until DeleteTemporaryObjects
// frees them.
struct HandleMaps {
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporaryWindows;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporaryMenus;
};

HandleMaps& Maps() {
    // Allocated once and never deleted, so the maps stay valid even while static objects are
    // destroyed at exit.
    static auto* maps = new HandleMaps;
    return *maps;
}

// The temporary object standing for the handle, made on first use.
template <class Object, class Handle>
Object* Temporary(std::unordered_map<Handle, std::unique_ptr<Object>>& map, Handle handle,
                  Handle Object::*member) {
    // operator[] inserts an empty pointer on the first lookup of a handle. The object is then made
    // once and its handle member set through the member pointer.
    auto& object = map[handle];
    if (!object) {
        object = std::make_unique<Object>();
        (*object).*member = handle;
    }
    return object.get();
}

// Objects given up no longer stand for their handles: destroying them must
// not destroy what the handles name.
template <class Object, class Handle>
void DeleteTemporaries(std::unordered_map<Handle, std::unique_ptr<Object>>& map,
                       Handle Object::*member) {
    // Pointers that FromHandle or CMenu::FromHandle returned dangle after this, so none may be
    // kept past an idle pass.
    for (auto& [handle, object] : map)
        (*object).*member = nullptr;
    map.clear();
}

} // namespace

namespace zv::afx {

// CWinThread::OnIdle calls this once the idle count is above 0, and CWinApp passes counts up to 1
// on to it, so temporaries last until the second idle call.
void DeleteTemporaryObjects() {
    DeleteTemporaries(Maps().temporaryWindows, &CWnd::m_hWnd);
    DeleteTemporaries(Maps().temporaryMenus, &CMenu::m_hMenu);
}

// Windows without a permanent object get the default procedure, without message-map dispatch.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    if (window == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // A handler that sends another message gets its own message back afterwards, so a Default call
    // after the nested send still passes on the right one.
    CurrentMessage saved = Current();
    Current() = {message, wParam, lParam};
    // The object may be gone when this returns (PostNcDestroy deletes it).
    LRESULT result = window->WindowProc(message, wParam, lParam);
    Current() = saved;
    return result;
}

} // namespace zv::afx

// A null object cancels any pending hook. Otherwise the next window created is attached to pWnd
// and subclassed: WindowProcedure is swapped in, and the previous procedure is kept in m_pfnSuper
// for DefWindowProc.
void AfxHookWindowCreate(CWnd* pWnd) {
    if (pWnd == nullptr) {
        zv::user::HookNextWindowCreation(nullptr);
        return;
    }
    zv::user::HookNextWindowCreation([pWnd](HWND hwnd) {
        pWnd->Attach(hwnd);
        pWnd->m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&zv::afx::WindowProcedure)));
    });
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr)
        return nullptr;
    return Temporary(Maps().temporaryMenus, hMenu, &CMenu::m_hMenu);
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_MESSAGE(WM_HELP, CWnd::OnHelpRequest)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // Only the permanent object of a handle destroys the window. Detached objects and temporaries
    // leave it alive.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    // A permanent object is always preferred, so a temporary is made only for windows with no
    // object attached.
    if (CWnd* permanent = FromHandlePermanent(hWnd))
        return permanent;
    return Temporary(Maps().temporaryWindows, hWnd, &CWnd::m_hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto found = Maps().permanent.find(hWnd);
    return found == Maps().permanent.end() ? nullptr : found->second;
}

BOOL CWnd::Attach(HWND hWnd) {
    // Refuses a null handle, an object that already has a window, and a handle that another object
    // already holds.
    if (hWnd == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWnd) != nullptr)
        return FALSE;
    m_hWnd = hWnd;
    Maps().permanent[hWnd] = this;
    return TRUE;
}

// Returns the previous handle, or null if there was none. The window itself is not touched.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr)
        Maps().permanent.erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::DestroyWindow() {
    // With no handle this returns FALSE without calling the platform.
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const {
    // Longer titles are cut to fit the 1024-byte buffer.
    char text[1024];
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    rString = text;
}

CWnd* CWnd::GetParent() const {
    // The parent may come back as a temporary object.
    return FromHandle(::GetParent(m_hWnd));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(::SendMessageA(
        m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

// Only meaningful inside a handler run through WindowProcedure, since it replays the message
// recorded there.
LRESULT CWnd::Default() {
    const CurrentMessage& current = Current();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// WM_COMMAND goes to OnCommand and gives result 1 when handled. Every other message is looked up
// in the message map with a zero code and id. FALSE makes WindowProc fall back to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    *pResult = entry->pfnInvoke(this, wParam, lParam);
    return TRUE;
}

// A subclassed window chains to the procedure it had before. Otherwise the platform default is
// used.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // The low word of wParam is the command id and the high word the notification code.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

void CWnd::OnPaint() {
    Default();
}

void CWnd::OnClose() {
    Default();
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnNcDestroy() {
    // The main window takes the message loop with it.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        // The quit message is posted before the default handling and Detach run.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // The previous procedure still sees WM_NCDESTROY while the object is attached. Detach and
    // clearing m_pfnSuper follow, so PostNcDestroy, which may delete this object, runs last, when
    // nothing here touches it any more.
    Default();
    Detach();
    m_pfnSuper = nullptr;
    PostNcDestroy();
}

void CWnd::OnSize(UINT, int, int) {
    Default();
}

void CWnd::OnMove(int, int) {
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}

HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}

// WM_HELP becomes an ID_HELP command sent to the main window. TRUE is returned whether or not a
// main window exists.
LRESULT CWnd::OnHelpRequest(WPARAM, LPARAM) {
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_HELP);
    return TRUE;
}
