// Dialogs built from the templates of a resource table: laid out in dialog
// units of the template's font, centred, with their controls.
#include "icons.h"

#include <backend/window.h>
#include <user/window_table.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using zv::user::FindWindowRecord;
using zv::user::Window;

// Dialog units to pixels, rounded as the original platform rounds them.
LONG Scale(int units, LONG base, int per) {
    // Half the divisor is added away from zero before the truncating division, so halves round
    // outward: 10 units at base 7 over 4 gives (70 + 2) / 4 = 18, and -10 gives -18. The product
    // is taken in long long.
    long long scaled = static_cast<long long>(units) * base;
    return static_cast<LONG>((scaled + (scaled >= 0 ? per / 2 : -per / 2)) / per);
}

RECT PixelRect(const rsrc::DialogItem& item, SIZE base) {
    // Horizontal values scale by base.cx over 4 and vertical ones by base.cy over 8. Width is
    // scaled on its own and added to the scaled left, so x = 10 and cx = 50 at base.cx = 8 give
    // left 20 and right 120.
    LONG left = Scale(item.x, base.cx, 4), top = Scale(item.y, base.cy, 8);
    return {left, top, left + Scale(item.cx, base.cx, 4), top + Scale(item.cy, base.cy, 8)};
}

std::optional<zv::backend::ControlKind> KindOf(const rsrc::DialogItem& item) {
    // Class names compare without case. Any class but STATIC or BUTTON gives no kind, so
    // AddControl fails and BuildDialog gives up on the whole dialog.
    if (strcasecmp(item.className, "STATIC") == 0)
        return (item.style & SS_TYPEMASK) == SS_ICON ? zv::backend::ControlKind::Icon
                                                     : zv::backend::ControlKind::Text;
    if (strcasecmp(item.className, "BUTTON") == 0)
        return zv::backend::ControlKind::Button;
    return std::nullopt;
}

bool AddControl(Window& dialog, const rsrc::DialogItem& item, SIZE base, HINSTANCE module) {
    std::optional<zv::backend::ControlKind> kind = KindOf(item);
    if (!kind)
        return false;
    // The control joins the window table and the dialog's children before its native side exists.
    auto record = std::make_unique<Window>();
    record->proc = DefWindowProcA;
    record->style = item.style;
    record->exStyle = item.exStyle;
    record->id = item.id;
    record->parent = dialog.handle;
    Window& control = zv::user::AddWindow(std::move(record));
    dialog.children.push_back(control.handle);

    zv::backend::ControlSpec spec;
    spec.hwnd = control.handle;
    spec.kind = *kind;
    spec.id = item.id;
    spec.text = item.text != nullptr ? item.text : "";
    // No-prefix counts only for text statics, and default only for buttons of type
    // BS_DEFPUSHBUTTON.
    spec.noPrefix = (item.style & SS_NOPREFIX) != 0 && *kind == zv::backend::ControlKind::Text;
    spec.defaultButton =
        *kind == zv::backend::ControlKind::Button && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    spec.visible = (item.style & WS_VISIBLE) != 0;
    spec.rect = PixelRect(item, base);
    if (*kind == zv::backend::ControlKind::Icon)
        spec.icon = zv::user::IconImage(LoadIconA(module, MAKEINTRESOURCEA(item.imageId)));
    control.native = zv::backend::CreateControl(*dialog.native, spec);
    return control.native != nullptr;
}

// Over the owner, or on the primary screen's work area without one, and
// kept inside the work area.
POINT CentredPosition(const Window& dialog) {
    // With no owner, or an owner without a native side, the dialog centres on the work area. The
    // right-edge clamp comes first, so a dialog wider than the area starts at area.left. Example:
    // area 0..1920, owner 1700..2100, width 400 gives x = 1700, clamped to 1520.
    RECT area = zv::backend::WorkArea();
    RECT around = area;
    if (Window* owner = FindWindowRecord(dialog.owner); owner != nullptr && owner->native)
        around = zv::backend::WindowRect(*owner->native);
    RECT outer = zv::backend::WindowRect(*dialog.native);
    LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max(area.left, std::min(x, area.right - width));
    y = std::max(area.top, std::min(y, area.bottom - height));
    return {x, y};
}

HWND FirstTabStop(const Window& dialog) {
    // Goes by each record's style and takes the first child in creation order that is visible, a
    // tab stop and not disabled.
    for (HWND child : dialog.children)
        if (Window* control = FindWindowRecord(child))
            if ((control->style & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE) &&
                !(control->style & WS_DISABLED))
                return child;
    return nullptr;
}

// Creates the dialog and runs it up to and including WM_INITDIALOG; showing
// it is the caller's affair.
HWND BuildDialog(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param,
                 bool modal) {
    const rsrc::ResourceTable* table = zv::user::ResourcesOf(module);
    // Only integer template ids are looked up, so a string name gives null, as do a module without
    // resources and an unknown id.
    if (table == nullptr || !IS_INTRESOURCE(name))
        return nullptr;
    const rsrc::DialogTemplate* form =
        rsrc::FindDialog(*table, static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    if (form == nullptr)
        return nullptr;

    auto record = std::make_unique<Window>();
    record->proc = DefDlgProcA;
    record->dialog = true;
    record->dialogProc = proc;
    record->modal = modal;
    record->style = form->style;
    record->exStyle = form->exStyle;
    record->owner = zv::user::TopLevelOf(parent);
    Window& dialog = zv::user::AddWindow(std::move(record));
    HWND hwnd = dialog.handle;
    // The hook runs once the record has a handle, before the native window exists.
    zv::user::RunCreationHook(hwnd);

    zv::backend::FontSpec font;
    zv::backend::TopLevelSpec spec;
    spec.hwnd = hwnd;
    spec.caption = form->caption != nullptr ? form->caption : "";
    spec.style = form->style;
    spec.dialog = true;
    // The template font needs DS_SETFONT and a face name. Weight and italic come only from
    // extended templates and are otherwise 0 and false.
    if ((form->style & DS_SETFONT) && form->faceName != nullptr) {
        font = {form->faceName, form->pointSize, form->extended ? form->weight : 0,
                form->extended && form->italic != 0};
        spec.font = &font;
    }
    if (Window* owner = FindWindowRecord(dialog.owner))
        spec.owner = owner->native;
    dialog.native = zv::backend::CreateTopLevel(spec);
    // Without a native side the record leaves the table directly, not through DestroyWindow.
    if (dialog.native == nullptr) {
        zv::user::RemoveWindow(hwnd);
        return nullptr;
    }

    SIZE base = zv::backend::DialogBaseUnits(*dialog.native);
    zv::backend::SetClientSize(*dialog.native,
                               {Scale(form->cx, base.cx, 4), Scale(form->cy, base.cy, 8)});
    for (const auto& item : form->items)
        if (!AddControl(dialog, item, base, module)) {
            DestroyWindow(hwnd);
            return nullptr;
        }
    // A template at 0,0 without DS_ABSALIGN is centred, as is any with DS_CENTER. Others move to
    // their scaled x and y.
    bool centred = form->x == 0 && form->y == 0 && !(form->style & DS_ABSALIGN);
    if (centred || (form->style & DS_CENTER))
        zv::backend::MoveCentredTo(*dialog.native, CentredPosition(dialog));
    else
        zv::backend::MoveTo(*dialog.native,
                            {Scale(form->x, base.cx, 4), Scale(form->y, base.cy, 8)});

    zv::backend::ReportGeometry(*dialog.native);
    // The handle is checked again here, after WM_INITDIALOG and before returning, and a dialog
    // gone by then gives null.
    if (!IsWindow(hwnd))
        return nullptr;
    HWND first = FirstTabStop(dialog);
    // wParam is the first tab stop. A nonzero answer focuses it, or the dialog itself when there
    // is none.
    if (SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(hwnd))
        SetFocus(first != nullptr ? first : hwnd);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace

extern "C" {

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    HWND hwnd =
        BuildDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, false);
    // BuildDialog does not show the dialog, so it appears only if its template has WS_VISIBLE.
    if (hwnd != nullptr && (FindWindowRecord(hwnd)->style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    HWND hwnd = BuildDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, true);
    if (hwnd == nullptr)
        return -1;
    Window* dialog = FindWindowRecord(hwnd);
    HWND owner = dialog->owner;
    // The owner is disabled and re-enabled only if it started enabled. A dialog already ended
    // during WM_INITDIALOG skips the loop.
    bool ownerWasEnabled = IsWindowEnabled(owner);
    if (!dialog->ended) {
        if (ownerWasEnabled)
            EnableWindow(owner, FALSE);
        zv::backend::RunModal(*dialog->native);
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
    }
    // The record is looked up again, since the loop may have destroyed the dialog.
    dialog = FindWindowRecord(hwnd);
    // Destroyed without EndDialog: the box was cancelled.
    INT_PTR result = dialog != nullptr && dialog->ended ? dialog->result : IDCANCEL;
    DestroyWindow(hwnd);
    return result;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window* dialog = FindWindowRecord(hDlg);
    // Setting ended before EndModal lets DialogBoxParamA skip its loop when EndDialog runs inside
    // WM_INITDIALOG.
    if (dialog == nullptr || !dialog->dialog)
        return FALSE;
    dialog->ended = true;
    dialog->result = nResult;
    if (dialog->modal)
        zv::backend::EndModal(*dialog->native, nResult);
    else
        // A modeless dialog is only hidden: its owner decides when it goes.
        ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* dialog = FindWindowRecord(hDlg);
    if (dialog == nullptr)
        return nullptr;
    // Only direct children are searched, in creation order, so with duplicate ids the first wins.
    for (HWND child : dialog->children)
        if (Window* control = FindWindowRecord(child); control && control->id == nIDDlgItem)
            return child;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* window = FindWindowRecord(hWnd);
    // Top-level windows and unknown handles give 0, since only controls have a parent.
    return window != nullptr && window->parent != nullptr ? window->id : 0;
}
}
