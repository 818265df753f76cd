#include "desktop.h"

#include <thread>

namespace zv::e2e {

unsigned long WaitForWindow(const Display& display, pid_t pid, const std::string& title,
                            std::chrono::milliseconds limit) {
    unsigned long window = 0;
    Eventually([&] { return (window = display.WindowTitled(pid, title)) != 0; }, limit);
    return window;
}

unsigned long OpenAboutBox(const Display& display, pid_t pid) {
    // The Menu key opens the system menu under any window manager (most keep
    // Alt+Space for their own); its last entry, "a", opens the box.
    display.Key("Menu");
    if (!Eventually([&] { return display.PopupMenu() != 0; }, 10s))
        return 0;
    // The menu takes the keyboard once it is up.
    std::this_thread::sleep_for(200ms);
    display.Key("a");
    return WaitForWindow(display, pid, "Zevraのﾊﾞｰｼﾞｮﾝ情報", 10s);
}

long FindInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                 size_t from) {
    size_t next = 0;
    size_t i = from;
    for (; i < lines.size() && next < wanted.size(); ++i)
        if (lines[i] == wanted[next])
            ++next;
    return next == wanted.size() ? static_cast<long>(i) : -1;
}

std::vector<std::string> SetupLines(Size client) {
    return {
        "HXP:Hexaplan Initialize",
        "HXP:CreateDirectDrawWin",
        "HXP:Hexaplan Cleanup",
        "HXP:CreateD3DRM",
        "HXP:DeviceName :MMX Emulation 881949a1",
        "HXP:DeviceGuid 0",
        "HXP:Created Direct3DDevice with MMX(HEL)",
        "HXP:HXPViewport",
        "HXP:Viewport width:" + std::to_string(client.width) +
            " height:" + std::to_string(client.height),
        "phase 3",
        "phase 4",
    };
}

std::string ProgramPath() {
    return ZV_ZEVRA;
}

std::string DataDir() {
    return std::string(ZV_SOURCE_DIR) + "/data";
}

} // namespace zv::e2e
