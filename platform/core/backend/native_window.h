// The toolkit's side of one window, for the backend's own sources.
#pragma once

#include <backend/window.h>

#include <wx/dialog.h>
#include <wx/window.h>

#include <platform/gdi.h>

#include <cairo.h>

#include <memory>
#include <vector>

namespace zv::backend {

class SharedSegment;

// Where a present goes: the client area's X window, the client's size in
// the program's pixels, and how many of the server's pixels each way one of
// the program's pixels covers (the toolkit's window scale: 2 on a screen
// whose desktop doubles everything).
struct PresentTarget {
    unsigned long xWindow = 0;
    SIZE client{0, 0};
    int scale = 1;
    int bitsPerPixel = 32;
};

// The last picture presented to a window, kept in the server's own pixel
// format and at the window's scale so that an expose can put it again. Where
// the server shares memory with the program it reads the picture from a
// shared segment directly: the frame's own, or the presenter's when a
// present at scale 1 covers the whole client area; elsewhere the picture
// travels over the connection (present.cpp). Positions and sizes are the
// program's pixels; only the puts count the server's.
class Frame {
public:
    Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame();
    // Stores the pixels at (x, y) in a picture of the client's size, each
    // enlarged to a block of the target's scale, and puts the part inside
    // the client area into the X window (none: only stored). False when none
    // of them falls inside the client area.
    bool Present(const PresentTarget& target, int x, int y, int width, int height,
                 const void* pixels, int pitch);
    // The same for pixels in a shared segment, `offset` bytes into it: at
    // scale 1 put from there without a copy when they cover the client area,
    // and kept as the picture until the next present. Either way, when the
    // window already shows those pixels at that place, only the parts that
    // changed are stored and put.
    bool Present(const PresentTarget& target, int x, int y, int width, int height,
                 const std::shared_ptr<SharedSegment>& memory, size_t offset, int pitch,
                 const display::Changes& changes);
    // Puts the whole stored picture into the X window, enlarged again first
    // if the window's scale changed; nothing before the first Present.
    void PutAll(unsigned long xWindow, int scale);
    // Whether a picture was presented and is kept.
    bool Kept() const;
    // Something else drew into the client area: the next present puts all it
    // presents, not only what changed.
    void Overdrawn();

    struct XState;

private:
    std::unique_ptr<XState> m_x;
};

// The client area's own colormap on a screen whose colours are a writable
// table (8-bit PseudoColor), made with the first palette (colormap.cpp).
class ClientColormap {
public:
    ClientColormap() = default;
    ClientColormap(const ClientColormap&) = delete;
    ClientColormap& operator=(const ClientColormap&) = delete;
    ~ClientColormap();
    // Makes the palette's colours those of the pixel values 0 to count - 1 in
    // the client's X window and its top-level window; false on other
    // screens.
    bool Set(unsigned long clientWindow, unsigned long topWindow, const PALETTEENTRY* entries,
             int count);

private:
    unsigned long m_colormap = 0;
};

class NativeWindow;

// Every top-level window is a toolkit dialog, the only kind that can run
// modally; the key and close handling are ours, never the toolkit's
// (top_window.cpp).
class TopWindow : public wxDialog {
public:
    TopWindow(NativeWindow* native, wxWindow* parent, const wxString& caption, DWORD style);
    // Null once the window is destroyed on the core's side.
    NativeWindow* native;
    // Moves the focus to the control that had it last, or to the first one
    // that takes it; nothing without controls.
    void FocusControl();
    // The window styles it was made with, for the window manager's hints.
    DWORD styles;

private:
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);

    // Where the focus goes back to when the window is active again.
    wxWindow* m_lastFocus = nullptr;
};

class NativeWindow {
public:
    HWND hwnd = nullptr;
    // Top-level windows: the toolkit window and the focusable child that
    // fills its client area. Controls: top is null and client is the control.
    TopWindow* top = nullptr;
    wxWindow* client = nullptr;
    bool dialog = false;
    int controlId = 0;

    Frame frame;
    ClientColormap colormap;
    // Set while WM_PAINT is being handled: paint on this, not on a new context.
    cairo_t* paintContext = nullptr;

    // What WM_SIZE and WM_MOVE said last; reports start with the first
    // ReportGeometry, so creation decides when the first ones arrive.
    bool reportsGeometry = false;
    WPARAM lastSizeType = 0;
    SIZE lastSize{-1, -1};
    POINT lastOrigin{-1, -1};
    bool originReported = false;

    // Where the window was last placed: window managers that ignore the
    // position of an unmapped window get it again once it is mapped.
    bool hasPlacement = false;
    POINT placement{0, 0};
    // A centred placement was worked out for this outer size; the manager's
    // frame, known only once mapped, may make the window larger.
    bool placementCentred = false;
    SIZE placementSize{0, 0};

    // Mapped as the server reported it: the toolkit calls a window mapped
    // as soon as it asked for it, before the window manager has placed it.
    bool mapped = false;
    bool modalRunning = false;
    // Dialogs: the command Enter sends when no push button has the focus.
    int defaultId = 1;
    HWND defaultButton = nullptr;

    wxWindow* Widget() const;
};

// The client area's X window; asking makes it one of its own, so that the
// server clips what is put into it and it can have a colormap (present.cpp).
unsigned long ClientXWindow(NativeWindow& window);

// The registry (registry.cpp): the registered window behind a toolkit window
// or any of its ancestors.
NativeWindow* FindNative(wxWindow* window);
void Register(wxWindow* window, NativeWindow* native);
void Unregister(wxWindow* window);
// The registered top-level window whose toolkit window is `toolkitWindow`.
NativeWindow* FindTopLevel(const GdkWindow* toolkitWindow);

// From the first top-level window on, a window of ours that another program
// destroys gets WM_CLOSE, as if the user had closed it (destroyed_outside.cpp).
void WatchForDestructionFromOutside();

// The system menu of the window as a popup at a client position; the choice
// arrives as WM_SYSCOMMAND (system_menu.cpp).
void ShowSystemMenu(NativeWindow& window, wxPoint clientPosition, bool fromMouse);
// The keys that open the system menu: the Menu key and Shift+F10 on any
// desktop, Alt+Space where the window manager leaves it to the window.
bool OpensSystemMenu(const wxKeyEvent& event);

// Key translation and the "pressed since the last poll" latch (keys.cpp).
int VirtualKeyOf(int toolkitKey);
void LatchKeyDown(int virtualKey);
// The keyboard, the button and the pointer as GetAsyncKeyState and
// GetCursorPos answer them come from these windows' events.
void WatchInput(GtkWidget* topLevel);
void WatchPointer(GtkWidget* client);

// An icon as the toolkit's bitmap (client_paint.cpp).
wxBitmap BitmapOf(const IconPixels& icon);

} // namespace zv::backend
