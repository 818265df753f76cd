// Message maps of the application class library: the table layout, the
// macros that declare them and the adapters that unpack a message's
// parameters into a handler's arguments. Included by afx.h.
#pragma once

#include <platform/shellapi.h>
#include <platform/windows.h>

#include <type_traits>

// Declared where the class library exports it (afx.h).
ZV_EXPORTS_BEGIN
class CCmdTarget;
ZV_EXPORTS_END

// Marks message handlers in class declarations; nothing to the compiler.
#define afx_msg

struct AFX_MSGMAP_ENTRY {
    // Zero here, together with a null pfnInvoke, is the end marker END_MESSAGE_MAP writes after
    // the last entry.
    UINT nMessage;
    // Commands: the notification code and the range of ids handled.
    UINT nCode;
    UINT nID;
    // ON_COMMAND sets this equal to nID, so each of its entries covers exactly one id.
    UINT nLastID;
    // Calls the handler on the target with the message's parameters.
    LRESULT (*pfnInvoke)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    // The base class's map, searched after this one; null ends the chain.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // An array read up to its all-zero end entry.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace zv::afx {

// Left undefined, so a handler that is not a pointer to a member function fails to compile here.
template <class T> struct Member;
// Matches only non-const, non-noexcept member functions; a handler declared const or noexcept
// finds no specialization and will not compile.
template <class C, class R, class... A> struct Member<R (C::*)(A...)> {
    using Class = C;
    using Type = R(A...);
};

// The handler's object: handlers are members of the target's own class or
// of one of its bases.
template <auto F> auto* Target(CCmdTarget* target) {
    // A plain downcast with no runtime check; it compiles only when the handler's class derives
    // from CCmdTarget non-virtually.
    return static_cast<typename Member<decltype(F)>::Class*>(target);
}

// Compares the whole function type, so return and parameter types must match exactly; a handler
// taking long where int is expected fails the static_assert.
template <auto F, class Expected>
inline constexpr bool kHasSignature = std::is_same_v<typename Member<decltype(F)>::Type, Expected>;

template <auto F> LRESULT NoArguments(CCmdTarget* target, WPARAM, LPARAM) {
    static_assert(kHasSignature<F, void()>, "the handler must be void ()");
    (Target<F>(target)->*F)();
    // The window procedure gets 0 for handlers that return nothing.
    return 0;
}

template <auto F> LRESULT Size(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    static_assert(kHasSignature<F, void(UINT, int, int)>,
                  "OnSize must be void (UINT nType, int cx, int cy)");
    (Target<F>(target)->*F)(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                            HIWORD(static_cast<DWORD_PTR>(lParam)));
    return 0;
}

template <auto F> LRESULT Move(CCmdTarget* target, WPARAM, LPARAM lParam) {
    static_assert(kHasSignature<F, void(int, int)>, "OnMove must be void (int x, int y)");
    (Target<F>(target)->*F)(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
}

template <auto F> LRESULT SysCommand(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    static_assert(kHasSignature<F, void(UINT, LPARAM)>,
                  "OnSysCommand must be void (UINT nID, LPARAM lParam)");
    (Target<F>(target)->*F)(static_cast<UINT>(wParam), lParam);
    return 0;
}

template <auto F> LRESULT QueryDragIcon(CCmdTarget* target, WPARAM, LPARAM) {
    static_assert(kHasSignature<F, HCURSOR()>, "OnQueryDragIcon must be HCURSOR ()");
    // The cursor handle is returned to the sender as the message's result.
    return reinterpret_cast<LRESULT>((Target<F>(target)->*F)());
}

template <auto F> LRESULT DropFiles(CCmdTarget* target, WPARAM wParam, LPARAM) {
    static_assert(kHasSignature<F, void(HDROP)>, "OnDropFiles must be void (HDROP hDropInfo)");
    (Target<F>(target)->*F)(reinterpret_cast<HDROP>(wParam));
    return 0;
}

template <auto F> LRESULT Message(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    static_assert(kHasSignature<F, LRESULT(WPARAM, LPARAM)>,
                  "a message handler must be LRESULT (WPARAM, LPARAM)");
    // The handler's own result goes back unchanged.
    return (Target<F>(target)->*F)(wParam, lParam);
}

} // namespace zv::afx

// Leaves the class in protected access, so members declared after this macro are protected unless
// another access specifier follows.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens two function bodies and an array initializer that only END_MESSAGE_MAP closes; between
// them go the entry macros, which name handlers through ThisClass.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]};   \
    return &messageMap;                                                                            \
    }

// Each ON_WM_ entry binds the fixed handler name in ThisClass, which may be inherited, and its
// adapter checks the signature at compile time.
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &zv::afx::Size<&ThisClass::OnSize>},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, &zv::afx::Move<&ThisClass::OnMove>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &zv::afx::NoArguments<&ThisClass::OnPaint>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &zv::afx::NoArguments<&ThisClass::OnClose>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &zv::afx::NoArguments<&ThisClass::OnDestroy>},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, &zv::afx::NoArguments<&ThisClass::OnNcDestroy>},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, 0, &zv::afx::DropFiles<&ThisClass::OnDropFiles>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &zv::afx::SysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON, 0, 0, 0, &zv::afx::QueryDragIcon<&ThisClass::OnQueryDragIcon>},
// The member is named with its class: ON_COMMAND(ID_HELP, CWinApp::OnHelp).
#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, BN_CLICKED, static_cast<WORD>(id), static_cast<WORD>(id),                         \
     &zv::afx::NoArguments<&memberFxn>},
// Code and id are left zero, and the handler gets wParam and lParam untouched.
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, &zv::afx::Message<&memberFxn>},
