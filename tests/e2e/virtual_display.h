// A virtual X server of the test's own, with or without a window manager
// (or a Wayland compositor whose X server the program uses), and the means
// to look at and drive windows on it the way a user would:
// real key presses and clicks, screenshots read back from the server, and
// the server's count of drawing into a window.
#pragma once

#include "image.h"

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zv::e2e {

// How a test's X server is made: the screen's depth (8 gives a palettised
// screen, 16 a 565 one, 30 ten bits a channel) and further options of the
// server, such as "-extension MIT-SHM" to leave shared memory out.
struct ServerKind {
    int depth = 24;
    std::vector<std::string> options;
};

// The managers people use, or none (a bare server). Weston runs nested in the virtual server with
// XWayland, whose display the program then uses.
enum class Manager { Bare, Openbox, Xfwm4, Mutter, Kwin, Weston };
const char* NameOf(Manager manager);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

class Display {
public:
    // Starts Xvfb on a free display number and the manager as installed,
    // with its stock configuration; DISPLAY then names the display programs
    // use, for this process and every child. Not ready when the manager
    // cannot be started or never takes a window under its management.
    explicit Display(Manager manager, Size screen = {1280, 1024}, const ServerKind& server = {});
    // Openbox or none.
    explicit Display(bool windowManager, Size screen = {1280, 1024}, const ServerKind& server = {})
        : Display(windowManager ? Manager::Openbox : Manager::Bare, screen, server) {}
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Ready() const { return m_x != nullptr; }
    // The display's name, as DISPLAY has it.
    const std::string& Name() const { return m_name; }
    bool HasWindowManager() const { return m_manager != Manager::Bare; }
    Manager WindowManager() const { return m_manager; }
    pid_t ServerPid() const { return m_server; }
    Size ScreenSize() const;
    // The manager's _NET_WORKAREA, or the whole screen where it sets none.
    Rect WorkArea() const;
    // Why the manager did not start, from its own output; empty once ready.
    const std::string& Problem() const { return m_problem; }

    // Mapped top-level client windows of the process, by their _NET_WM_PID.
    std::vector<unsigned long> WindowsOf(pid_t pid) const;
    // The first mapped window of the process with this exact (UTF-8) title.
    unsigned long WindowTitled(pid_t pid, const std::string& title) const;
    std::string Title(unsigned long window) const;
    // Client area: its top-left corner on the screen and its size.
    Point ClientOrigin(unsigned long window) const;
    Size ClientSize(unsigned long window) const;
    // Left, right, top, bottom of the decorations; zeros without a manager.
    std::vector<long> FrameExtents(unsigned long window) const;
    bool Iconic(unsigned long window) const;
    // True when the keyboard focus is on the window or inside it.
    bool Focused(unsigned long window) const;
    // The popup menu on the screen, as a window of the screen; 0 if none.
    unsigned long PopupMenu() const;

    // What the screen shows, as colours: on a palettised screen the pixel
    // values go through the colormap the server has installed.
    Image Grab(int x, int y, int width, int height) const;
    Image GrabClient(unsigned long window) const;

    // Activates as a user would: through the manager when there is one.
    void Activate(unsigned long window) const;
    bool ActivateAndWait(unsigned long window) const;
    void Resize(unsigned long window, int width, int height) const;
    void Move(unsigned long window, int x, int y) const;
    void Iconify(unsigned long window) const;
    // Asks the manager, as its maximise button does, to maximise the window
    // or to put it back.
    void Maximise(unsigned long window, bool maximised) const;
    bool Maximised(unsigned long window) const;
    // Asks the manager to close the window, as a task bar does.
    void CloseThroughManager(unsigned long window) const;
    // Destroys the window as another program can, behind its owner's back.
    void DestroyFromOutside(unsigned long window) const;
    // A managed window of the test's own, to take the focus away.
    unsigned long CreateWindow(int x, int y, int width, int height) const;
    // Leaves the keyboard focus on no window at all.
    void FocusNothing() const;
    // Ends the X server (and the window manager) under the running clients;
    // the display is no longer ready afterwards.
    void EndServer();

    // Real input, as from the keyboard and the mouse (not synthetic events,
    // which the toolkit ignores). Keys are X keysym names; "alt+space" holds
    // the modifiers while the last key is typed. Under Weston keys go to its
    // window on the outer server and through the compositor from there; the
    // pointer's moves and clicks, which nested Weston now and then loses on
    // that way, go into XWayland, whose own windows get them and Weston's
    // frames too.
    void Key(const std::string& keys) const;
    void KeyDown(const std::string& key) const;
    void KeyUp(const std::string& key) const;
    void Click(int x, int y) const;
    // The pointer moved there, no button pressed.
    void PointAt(int x, int y) const;
    // The left button pressed at a point and held, and let go again.
    void ButtonDownAt(int x, int y) const;
    void ButtonUp() const;

    // Counts the server's reports of drawing into a window and everything
    // inside it, from construction on.
    class DrawCounter {
    public:
        DrawCounter(const Display& display, unsigned long window);
        ~DrawCounter();
        DrawCounter(const DrawCounter&) = delete;
        DrawCounter& operator=(const DrawCounter&) = delete;
        // Reports received so far (each one at least one drawing).
        long Count();
        // Reports received within the time.
        long CountFor(std::chrono::milliseconds time);
        // Waits at most the time for the next report and takes it in at once,
        // so that frames further apart than a round trip are counted apart.
        void Await(std::chrono::milliseconds most);

    private:
        void* m_x;
        std::vector<unsigned long> m_damage;
        int m_event = 0;
        long m_count = 0;
    };

private:
    bool StartManager(Size screen);
    bool StartWeston(Size screen);
    bool ManagesAWindow() const;

    // The display programs use; and where the screen is read and input goes
    // in, the same one but under Weston.
    void* m_x = nullptr;
    void* m_outer = nullptr;
    Manager m_manager = Manager::Bare;
    pid_t m_server = -1;
    pid_t m_wm = -1;
    std::string m_name;
    // The manager's own folders and log.
    std::string m_home;
    std::string m_problem;
};

} // namespace zv::e2e
