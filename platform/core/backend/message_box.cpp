// The modal message box: the toolkit's own, in a view that scrolls rather
// than grow past the work area.
#include <backend/toolkit.h>
#include <backend/window.h>

#include <platform/user.h>

#include <wx/app.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

GtkMessageType MessageType(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION:
        return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

// The buttons of the type's low bits, the first one the default.
void AddButtons(GtkDialog* box, UINT type) {
    struct Button {
        const char* label;
        int id;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{"_OK", IDOK}, {"_Cancel", IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{"_Yes", IDYES}, {"_No", IDNO}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}};
        break;
    default:
        buttons = {{"_OK", IDOK}};
        break;
    }
    // The toolkit's own translations of its stock labels.
    for (const Button& button : buttons)
        gtk_dialog_add_button(box, g_dgettext("gtk30", button.label), button.id);
    gtk_dialog_set_default_response(box, buttons.front().id);
}

// The box never takes more than the work area, whatever the fonts make of
// its text and buttons (with no usable font at all a line can be a million
// pixels tall): what does not fit scrolls.
void KeepWithinWorkArea(GtkWindow* box) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(box));
    if (content == nullptr)
        return;
    RECT area = zv::backend::WorkArea();
    // What the manager's frame may take around it.
    constexpr int kFrame = 64;
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* view = GTK_SCROLLED_WINDOW(scroller);
    gtk_scrolled_window_set_policy(view, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(view, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(view, TRUE);
    gtk_scrolled_window_set_max_content_width(view,
                                              std::max<int>(64, area.right - area.left - kFrame));
    gtk_scrolled_window_set_max_content_height(view,
                                               std::max<int>(64, area.bottom - area.top - kFrame));
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(box), content);
    gtk_container_add(GTK_CONTAINER(scroller), content);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(box), scroller);
    gtk_widget_show(scroller);
}

// The window the box belongs to, as the toolkit's own boxes take it.
GtkWindow* Owner() {
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (top == nullptr || !top->IsShown() || top->IsBeingDeleted())
        return nullptr;
    return GTK_WINDOW(top->GetHandle());
}

} // namespace

int zv::backend::DefaultButton(UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

int zv::backend::ShowMessageBox(const char* text, const char* caption, UINT type) {
    GtkWindow* owner = Owner();
    GtkWidget* widget = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, MessageType(type),
                                               GTK_BUTTONS_NONE, "%s", text);
    gtk_window_set_title(GTK_WINDOW(widget), caption);
    gtk_window_set_position(GTK_WINDOW(widget),
                            owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    AddButtons(GTK_DIALOG(widget), type);
    KeepWithinWorkArea(GTK_WINDOW(widget));
    int answer = gtk_dialog_run(GTK_DIALOG(widget));
    gtk_widget_destroy(widget);
    switch (answer) {
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
        return answer;
    default:
        // Closing a box without choosing counts as its safe answer.
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
        }
    }
}
