// Virtual keys over the toolkit's key codes, and GetAsyncKeyState's and
// GetCursorPos's answers from the toolkit's events.
#include "native_window.h"

#include <backend/toolkit.h>

#include <platform/user.h>

#include <backend/input_state.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace zv::backend {

namespace {

// The count of function keys, F1 to F12, used both by KeySymsOf and by VirtualKeyOf.
constexpr int kFunctionKeys = 12;

// Set when the keyboard mapping changes; the next KeyCodesOf call drops every cached lookup and
// clears it again.
bool g_mappingChanged = false;

// Pairs of virtual key and toolkit key code, searched front to back by VirtualKeyOf.
constexpr std::pair<int, int> kNamedKeys[] = {
    {VK_BACK, WXK_BACK},       {VK_TAB, WXK_TAB},  {VK_RETURN, WXK_RETURN}, {VK_SHIFT, WXK_SHIFT},
    {VK_CONTROL, WXK_CONTROL}, {VK_MENU, WXK_ALT}, {VK_ESCAPE, WXK_ESCAPE}, {VK_SPACE, WXK_SPACE},
    {VK_LEFT, WXK_LEFT},       {VK_UP, WXK_UP},    {VK_RIGHT, WXK_RIGHT},   {VK_DOWN, WXK_DOWN},
};

// The X keysyms that give a virtual key: the keys GetAsyncKeyState reads.
std::vector<KeySym> KeySymsOf(int virtualKey) {
    switch (virtualKey) {
    case VK_BACK:
        return {XK_BackSpace};
    case VK_TAB:
        return {XK_Tab};
    case VK_RETURN:
        return {XK_Return, XK_KP_Enter};
    case VK_SHIFT:
        return {XK_Shift_L, XK_Shift_R};
    case VK_CONTROL:
        return {XK_Control_L, XK_Control_R};
    case VK_MENU:
        return {XK_Alt_L, XK_Alt_R};
    case VK_ESCAPE:
        return {XK_Escape};
    case VK_SPACE:
        return {XK_space};
    case VK_LEFT:
        return {XK_Left};
    case VK_UP:
        return {XK_Up};
    case VK_RIGHT:
        return {XK_Right};
    case VK_DOWN:
        return {XK_Down};
    default:
        break;
    }
    // Letters give the lowercase keysym: 'C' gives XK_a + 2, which is XK_c.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {static_cast<KeySym>(XK_a + (virtualKey - 'A'))};
    if (virtualKey >= '0' && virtualKey <= '9')
        return {static_cast<KeySym>(XK_0 + (virtualKey - '0'))};
    // VK_F1 + 3 gives XK_F1 + 3, the F4 keysym.
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + kFunctionKeys)
        return {static_cast<KeySym>(XK_F1 + (virtualKey - VK_F1))};
    // Any other key has no keysym, so it has no key codes and is never seen held.
    return {};
}

::Display* XDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    // Null on a display that is not X11, so every key code lookup then comes back empty.
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display)
                                                             : nullptr;
}

// The key codes of each virtual key, looked up in the client's copy of the
// keyboard mapping once and again when it changes.
std::vector<int> KeyCodesOf(int virtualKey) {
    // One slot per virtual key: an empty optional means not looked up yet, while an empty vector
    // means looked up and found no key codes.
    static std::array<std::optional<std::vector<int>>, 256> known;
    if (virtualKey <= 0 || virtualKey >= 256)
        return {};
    // The whole cache is dropped, not just one key, since a mapping change can move any of them.
    if (g_mappingChanged) {
        known = {};
        g_mappingChanged = false;
    }
    std::optional<std::vector<int>>& codes = known[virtualKey];
    if (!codes) {
        // The slot is filled before the lookup, so a key with no codes, or one asked about while
        // there is no X display, stays cached as empty until the mapping changes.
        codes.emplace();
        if (::Display* x = XDisplay())
            for (KeySym sym : KeySymsOf(virtualKey))
                if (KeyCode code = XKeysymToKeycode(x, sym))
                    codes->push_back(code);
    }
    return *codes;
}

InputState& Input() {
    // Made on the heap and never deleted, so it is never destroyed at exit; it is given KeyCodesOf
    // to map virtual keys to key codes.
    static auto* state = new InputState(KeyCodesOf);
    return *state;
}

// The one question to the server: which keys are down now.
InputState::Keymap HeldKeys() {
    // Zero-filled, so with no X display no key reads as held.
    InputState::Keymap held{};
    if (::Display* x = XDisplay())
        XQueryKeymap(x, reinterpret_cast<char*>(held.data()));
    return held;
}

POINT At(double x, double y) {
    // Rounds to the nearest pixel: 10.5 becomes 11 and 10.4 becomes 10.
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

void OnKeysChanged(GdkKeymap*, gpointer) {
    // The flag is set first, so lookups made inside MappingChanged already see the new mapping.
    g_mappingChanged = true;
    Input().MappingChanged(HeldKeys());
}

} // namespace

int VirtualKeyOf(int toolkitKey) {
    // The keypad's Enter is checked before the table and reads as VK_RETURN too.
    if (toolkitKey == WXK_NUMPAD_ENTER)
        return VK_RETURN;
    for (auto [vk, key] : kNamedKeys)
        if (key == toolkitKey)
            return vk;
    // Lowercase letters fold to uppercase: 'q' gives 'Q'.
    if (toolkitKey >= 'a' && toolkitKey <= 'z')
        return toolkitKey - 'a' + 'A';
    if ((toolkitKey >= '0' && toolkitKey <= '9') || (toolkitKey >= 'A' && toolkitKey <= 'Z'))
        return toolkitKey;
    if (toolkitKey >= WXK_F1 && toolkitKey < WXK_F1 + kFunctionKeys)
        return VK_F1 + (toolkitKey - WXK_F1);
    // 0 for any key with no virtual key.
    return 0;
}

void LatchKeyDown(int virtualKey) {
    Input().Latch(virtualKey);
}

void WatchInput(GtkWidget* topLevel) {
    // The static initialiser runs only once, so the keymap signal is connected once, however many
    // windows call WatchInput.
    static const bool watchingKeymap = [] {
        g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()), "keys-changed",
                         G_CALLBACK(OnKeysChanged), nullptr);
        return true;
    }();
    (void)watchingKeymap;
    g_signal_connect(topLevel, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         // The server's held keys are read at the moment of focus, since presses
                         // made while unfocused never arrived as events.
                         Input().FocusGained(HeldKeys());
                         // Returning FALSE lets the toolkit go on handling each event.
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(topLevel, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         Input().FocusLost();
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(topLevel, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer) {
                         // The hardware key code is in the same code space as XKeysymToKeycode's
                         // answers in KeyCodesOf.
                         Input().KeyPressed(event->hardware_keycode);
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(topLevel, "key-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer) {
                         Input().KeyReleased(event->hardware_keycode);
                         return FALSE;
                     }),
                     nullptr);
}

void WatchPointer(GtkWidget* client) {
    // Without these masks the widget gets no button, motion or enter events, and the handlers
    // below never run.
    gtk_widget_add_events(client, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK);
    g_signal_connect(client, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer) {
                         // Only the primary button counts, but the pointer position is updated for
                         // every button.
                         if (event->button == GDK_BUTTON_PRIMARY)
                             Input().ButtonPressed();
                         // Root coordinates, so the position is relative to the screen, not to the
                         // widget.
                         Input().PointerAt(At(event->x_root, event->y_root));
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(client, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer) {
                         if (event->button == GDK_BUTTON_PRIMARY)
                             Input().ButtonReleased();
                         Input().PointerAt(At(event->x_root, event->y_root));
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(client, "motion-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer) {
                         Input().PointerAt(At(event->x_root, event->y_root));
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(client, "enter-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer) {
                         // On entering, the button state is taken from the event's modifier mask,
                         // since a press or release made outside the widget never reached it.
                         Input().ButtonHeld((event->state & GDK_BUTTON1_MASK) != 0);
                         Input().PointerAt(At(event->x_root, event->y_root));
                         return FALSE;
                     }),
                     nullptr);
    // A grab elsewhere (a menu, a box) takes the release with it.
    g_signal_connect(client, "grab-broken-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         Input().ButtonReleased();
                         return FALSE;
                     }),
                     nullptr);
}

SHORT KeyState(int virtualKey) {
    // The keyboard and the button count only while one of our windows has
    // the focus.
    SHORT state = Input().Poll(virtualKey);
    // Poll runs before the focus check, so it happens on every call; without focus only the low
    // bit survives and the held bit is dropped.
    if (!StartToolkit() || FocusedWindow() == nullptr)
        state = static_cast<SHORT>(state & 0x0001);
    return state;
}

POINT PointerPosition() {
    // (0, 0) when the toolkit cannot start.
    return StartToolkit() ? Input().Pointer() : POINT{0, 0};
}

} // namespace zv::backend
