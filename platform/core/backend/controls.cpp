// The controls of a dialog over the toolkit's widgets.
#include "native_window.h"

#include <platform/user.h>

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace zv::backend {

// Builds a toolkit widget as a child of the parent's client area, placed and sized by spec.rect in
// the parent's client pixels, shows or hides it as spec.visible says, and registers a new
// NativeWindow for it that carries the spec's hwnd and id.
NativeWindow* CreateControl(NativeWindow& parent, const ControlSpec& spec) {
    wxWindow* area = parent.client;
    wxPoint at(spec.rect.left, spec.rect.top);
    wxSize size(spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top);
    wxString text = wxString::FromUTF8(spec.text);
    wxWindow* control = nullptr;
    switch (spec.kind) {
    case ControlKind::Text: {
        auto* label = new wxStaticText(area, wxID_ANY, wxString(), at, size,
                                       wxST_NO_AUTORESIZE | wxALIGN_LEFT);
        // SetLabelText shows an '&' as it is; SetLabel takes it as the mark of a mnemonic.
        if (spec.noPrefix)
            label->SetLabelText(text);
        else
            label->SetLabel(text);
        control = label;
        break;
    }
    case ControlKind::Icon: {
        // An icon control takes the size of its icon.
        wxBitmap bitmap = spec.icon != nullptr ? BitmapOf(*spec.icon) : wxBitmap();
        // With no icon, or one that gives no usable bitmap, the control keeps the size from
        // spec.rect.
        control =
            new wxStaticBitmap(area, wxID_ANY, bitmap, at, bitmap.IsOk() ? bitmap.GetSize() : size);
        break;
    }
    case ControlKind::Button: {
        auto* button = new wxButton(area, wxID_ANY, text, at, size);
        // The parent records which of its controls is the default one, by id and by hwnd.
        if (spec.defaultButton) {
            button->SetDefault();
            parent.defaultId = spec.id;
            parent.defaultButton = spec.hwnd;
        }
        HWND dialog = parent.hwnd;
        int id = spec.id;
        // The handler finds the button's NativeWindow when it is clicked, because that object is
        // only made below; a button no longer registered sends nothing. The dialog gets WM_COMMAND
        // with BN_CLICKED and the button's hwnd.
        button->Bind(wxEVT_BUTTON, [dialog, id, button](wxCommandEvent&) {
            if (NativeWindow* self = FindNative(button))
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(self->hwnd));
        });
        control = button;
        break;
    }
    }
    control->Show(spec.visible);
    auto* native = new NativeWindow;
    native->hwnd = spec.hwnd;
    native->client = control;
    native->controlId = spec.id;
    Register(control, native);
    return native;
}

} // namespace zv::backend
