// Windows on a real X server: geometry, presenting pixels, focus, keys, the
// system menu and icons.
#include "display_fixture.h"
#include "probe_resources.h"

#include <platform/gdi.h>

#include <string>
#include <vector>

namespace zv::test {
namespace {

using Windows = DisplayTest;

TEST_F(Windows, GeometryFollowsRealMovesAndResizes) {
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    unsigned long xWindow = WaitForXWindow("Probe Main");
    ASSERT_NE(xWindow, 0u);
    const std::string id = std::to_string(xWindow);

    Shell("timeout 15 xdotool windowmove --sync " + id + " 100 150");
    // The lParam of the newest logged WM_MOVE, or -1 when none has arrived yet; MessageLog is
    // cleared in SetUp, so only this test's messages count.
    auto lastMove = [&] {
        auto moves = MessagesOf(hwnd, {WM_MOVE});
        return moves.empty() ? LPARAM(-1) : moves.back().lParam;
    };
    POINT origin{};
    // Holds only once the client origin matches the server's and the last WM_MOVE agrees. For the
    // move to 100, 150 that is MAKELPARAM(100, 150): x in the low word, y in the high word.
    ASSERT_TRUE(PumpUntil([&] {
        origin = ClientOrigin(hwnd);
        POINT real = server.ScreenOrigin(xWindow);
        return origin.x == real.x && origin.y == real.y &&
               lastMove() == MAKELPARAM(origin.x, origin.y);
    }));
    // Without a window manager there is no frame to offset the client area, so the origin must be
    // exactly the requested position.
    if (!server.HasWindowManager()) {
        EXPECT_EQ(origin.x, 100);
        EXPECT_EQ(origin.y, 150);
    }

    Shell("timeout 15 xdotool windowsize --sync " + id + " 300 200");
    ASSERT_TRUE(PumpUntil([&] {
        auto sizes = MessagesOf(hwnd, {WM_SIZE});
        return !sizes.empty() && sizes.back().lParam == MAKELPARAM(300, 200);
    }));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    // A resize made from the server side is reported as a restored size.
    EXPECT_EQ(MessagesOf(hwnd, {WM_SIZE}).back().wParam, SIZE_RESTORED);
}

// Red is x*5 and green is y*3, each taken mod 256, with blue fixed at 0x40, so nearby pixels
// differ. For example, (37, 59) gives 0xB9B140.
uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>((x * 5) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 3) & 0xFF) << 8 | 0x40;
}

TEST_F(Windows, PresentedPixelsReachTheScreenClippedAndSurviveAnExpose) {
    ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
    constexpr int kWidth = 160, kHeight = 120;
    HWND hwnd = PlainWindow("Probe Plain", kWidth, kHeight);
    ASSERT_NE(WaitForXWindow("Probe Plain"), 0u);
    Settle();
    POINT origin = ClientOrigin(hwnd);

    // A block larger than the client area, starting above and left of it.
    constexpr int kMargin = 10;
    // 180 x 140 pixels. Block pixel (x, y) holds Pattern(x-10, y-10), so the block's (10, 10) is
    // the client's (0, 0) and must land there once clipped. The pitch is 180*4 = 720 bytes.
    const int blockWidth = kWidth + 2 * kMargin, blockHeight = kHeight + 2 * kMargin;
    std::vector<uint32_t> block(static_cast<size_t>(blockWidth) * blockHeight);
    for (int y = 0; y < blockHeight; ++y)
        for (int x = 0; x < blockWidth; ++x)
            block[static_cast<size_t>(y) * blockWidth + x] = Pattern(x - kMargin, y - kMargin);
    ASSERT_TRUE(zv::display::PresentToWindow(hwnd, origin.x - kMargin, origin.y - kMargin,
                                             blockWidth, blockHeight, block.data(),
                                             blockWidth * 4));
    const POINT samples[] = {
        {0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {37, 59}};
    auto showsPattern = [&] {
        for (POINT p : samples)
            if (server.PixelAt(origin.x + p.x, origin.y + p.y) != Pattern(p.x, p.y))
                return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(showsPattern));
    // Nothing spills outside the client area.
    EXPECT_NE(server.PixelAt(origin.x + kWidth, origin.y + 5), Pattern(kWidth, 5));

    // Covered and uncovered, the window paints the last picture again.
    unsigned long cover = server.CreateWindow(origin.x, origin.y, kWidth, kHeight);
    // The cover is the server's white window, so this confirms the client area really was hidden
    // before the expose.
    ASSERT_EQ(server.PixelAt(origin.x + 37, origin.y + 59), 0xFFFFFFu);
    server.DestroyWindow(cover);
    EXPECT_TRUE(PumpUntil(showsPattern));
    // The picture came back through a WM_PAINT, not just by the server keeping it.
    EXPECT_TRUE(Received(hwnd, WM_PAINT));
}

TEST_F(Windows, PresentsFromSharedMemoryAreShownAndKeptLikeCopiedOnes) {
    ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
    constexpr int kWidth = 160, kHeight = 120;
    HWND hwnd = PlainWindow("Probe Shared", kWidth, kHeight);
    ASSERT_NE(WaitForXWindow("Probe Shared"), 0u);
    Settle();
    const POINT origin = ClientOrigin(hwnd);

    // The client area's pixels from the third row and fifth column of wider
    // rows, so that the offset and pitch are both taken into account.
    constexpr int kLeft = 5, kTop = 3, kPitchPixels = kWidth + 12;
    // 172 pixels per row, times 4 bytes, times 123 rows (120 plus the 3 skipped) is 84624 bytes.
    auto memory = zv::display::MakeSharedPixels(hwnd, static_cast<size_t>(kPitchPixels) * 4 *
                                                          (kHeight + kTop));
    ASSERT_NE(memory, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(memory->Data());
    auto fill = [&](int width, int height, uint32_t tint) {
        memory->AwaitDisplay();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y + kTop) * kPitchPixels + x + kLeft] =
                    Pattern(x, y) ^ tint;
    };
    // (3*172 + 5) * 4 = 2084 bytes: the third row's fifth pixel, where every fill writes
    // Pattern(0, 0).
    const size_t offset = (static_cast<size_t>(kTop) * kPitchPixels + kLeft) * 4;
    auto present = [&](int width, int height) {
        return zv::display::PresentToWindow(hwnd, origin.x, origin.y, width, height, memory, offset,
                                            kPitchPixels * 4);
    };
    // Tint per quarter of the client area.
    auto shows = [&](uint32_t topLeft, uint32_t elsewhere) {
        const POINT samples[] = {{0, 0},           {kWidth - 1, 0},
                                 {0, kHeight - 1}, {kWidth - 1, kHeight - 1},
                                 {37, 29},         {120, 90}};
        for (POINT p : samples) {
            // The top-left quarter is x < 80 and y < 60; sample (37, 29) lies in it, and (120, 90)
            // lies outside.
            const bool inTopLeft = p.x < kWidth / 2 && p.y < kHeight / 2;
            if (server.PixelAt(origin.x + p.x, origin.y + p.y) !=
                (Pattern(p.x, p.y) ^ (inTopLeft ? topLeft : elsewhere)))
                return false;
        }
        return true;
    };
    auto coverAndUncover = [&] {
        unsigned long cover = server.CreateWindow(origin.x, origin.y, kWidth, kHeight);
        ASSERT_EQ(server.PixelAt(origin.x + 37, origin.y + 29), 0xFFFFFFu);
        server.DestroyWindow(cover);
    };

    fill(kWidth, kHeight, 0);
    ASSERT_TRUE(present(kWidth, kHeight));
    ASSERT_TRUE(PumpUntil([&] { return shows(0, 0); }));

    // A present of part of the client area changes that part only, and an
    // expose shows both.
    constexpr uint32_t kTint = 0x8080;
    // Only the 80 x 60 top-left part is rewritten; the rest of the memory keeps the untinted
    // pattern from the first fill.
    fill(kWidth / 2, kHeight / 2, kTint);
    ASSERT_TRUE(present(kWidth / 2, kHeight / 2));
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, 0); }));
    coverAndUncover();
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, 0); }));

    // The window keeps the memory of its last whole picture: an expose
    // shows it after the presenter let go of it.
    fill(kWidth, kHeight, kTint);
    ASSERT_TRUE(present(kWidth, kHeight));
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, kTint); }));
    // Drops the test's hold on the shared pixels, so the coming expose can be answered only from
    // what the window holds itself.
    memory.reset();
    coverAndUncover();
    EXPECT_TRUE(PumpUntil([&] { return shows(kTint, kTint); }));
}

TEST_F(Windows, WhileTheWindowShowsSharedPixelsAPresentPutsOnlyWhatChanged) {
    ASSERT_EQ(zv::display::GetScreenFormat().bitsPerPixel, 32);
    constexpr int kWidth = 160, kHeight = 120;
    HWND hwnd = PlainWindow("Probe Changes", kWidth, kHeight);
    ASSERT_NE(WaitForXWindow("Probe Changes"), 0u);
    Settle();
    const POINT origin = ClientOrigin(hwnd);
    auto memory = zv::display::MakeSharedPixels(hwnd, size_t{kWidth} * kHeight * 4);
    ASSERT_NE(memory, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(memory->Data());
    auto fill = [&](uint32_t tint) {
        memory->AwaitDisplay();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[y * kWidth + x] = Pattern(x, y) ^ tint;
    };
    // One rectangle, exactly the top-left quarter, used to say which part changed.
    const RECT topLeft[] = {{0, 0, kWidth / 2, kHeight / 2}};
    auto present = [&](const zv::display::Changes& changes) {
        return zv::display::PresentToWindow(hwnd, origin.x, origin.y, kWidth, kHeight, memory, 0,
                                            kWidth * 4, changes);
    };
    // The default Changes is the one the test names "all"; onlyTopLeft lists the one rectangle.
    const zv::display::Changes all, onlyTopLeft{false, topLeft};
    auto shows = [&](uint32_t inTopLeft, uint32_t elsewhere) {
        const POINT samples[] = {{0, 0}, {kWidth - 1, kHeight - 1}, {37, 29}, {120, 90}};
        for (POINT p : samples) {
            const bool inside = p.x < kWidth / 2 && p.y < kHeight / 2;
            if (server.PixelAt(origin.x + p.x, origin.y + p.y) !=
                (Pattern(p.x, p.y) ^ (inside ? inTopLeft : elsewhere)))
                return false;
        }
        return true;
    };

    fill(0);
    ASSERT_TRUE(present(all));
    ASSERT_TRUE(PumpUntil([&] { return shows(0, 0); }));
    // The window's first exposes are over before it is trusted to show the
    // memory; one still to come would rightly make the next present whole.
    Settle();
    // Told that only the top-left quarter changed, the present puts only
    // that, though all of the memory did.
    constexpr uint32_t kTint = 0x8080, kOther = 0x404000;
    fill(kTint);
    // The memory is tinted everywhere, yet the screen must show the tint only in the top-left,
    // proving that only the listed rectangle was put.
    ASSERT_TRUE(present(onlyTopLeft));
    ASSERT_TRUE(PumpUntil([&] { return shows(kTint, 0); }));
    // A whole present then brings the rest of the already tinted memory to the screen.
    ASSERT_TRUE(present(all));
    ASSERT_TRUE(PumpUntil([&] { return shows(kTint, kTint); }));

    // Once a copied present stood in between, the window no longer shows
    // the memory: the next present puts all of it.
    uint32_t black[4] = {};
    // A copied 2 x 2 black square in the bottom-right corner; the pitch is 8 bytes, two pixels of
    // 4.
    ASSERT_TRUE(zv::display::PresentToWindow(hwnd, origin.x + kWidth - 2, origin.y + kHeight - 2, 2,
                                             2, black, 8));
    fill(kOther);
    ASSERT_TRUE(present(onlyTopLeft));
    // Though only the top-left is listed, every sample, the blackened corner included, must show
    // kOther.
    EXPECT_TRUE(PumpUntil([&] { return shows(kOther, kOther); }));
}

// A null handle and one no window was made with are both refused, by the copied present and by the
// shared one, and no shared memory is made without a window.
TEST_F(Windows, PresentingNeedsAWindow) {
    uint32_t pixel = 0;
    EXPECT_FALSE(zv::display::PresentToWindow(nullptr, 0, 0, 1, 1, &pixel, 4));
    EXPECT_FALSE(
        zv::display::PresentToWindow(reinterpret_cast<HWND>(0x1234), 0, 0, 1, 1, &pixel, 4));
    EXPECT_EQ(zv::display::MakeSharedPixels(nullptr, 4), nullptr);
    EXPECT_FALSE(zv::display::PresentToWindow(nullptr, 0, 0, 1, 1, nullptr, 0, 4));
}

TEST_F(Windows, FocusBelongsToTheActiveWindowOnly) {
    HWND box = Dialog(IDD_PROBE_BOX);
    ShowWindow(box, SW_SHOW);
    unsigned long xWindow = WaitForXWindow("Probe Box");
    // FocusOn waits until the platform itself reports the focus, not just until xdotool returns.
    ASSERT_TRUE(FocusOn(box, xWindow));
    // The dialog's first tab stop holds it, as WM_INITDIALOG asked.
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDOK));
    EXPECT_EQ(GetActiveWindow(), box);

    unsigned long other = server.CreateWindow(0, 0, 50, 50);
    server.Focus(other);
    // Once the server gives the focus to a foreign window, both the focus and the active window go
    // to nullptr.
    EXPECT_TRUE(PumpUntil([] { return GetFocus() == nullptr; }));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    server.DestroyWindow(other);
}

TEST_F(Windows, LeftButtonAndPointerArePolledInClientCoordinatesWhileFocused) {
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    unsigned long xWindow = WaitForXWindow("Probe Main");
    ASSERT_TRUE(FocusOn(hwnd, xWindow));
    // The result is discarded: the call clears any pressed-since-the-last-poll bit left over,
    // since a press is reported to one poll only.
    GetAsyncKeyState(VK_LBUTTON);

    // The manager may still be placing the window: the pointer is moved
    // again until the window stays put under it.
    const std::string move = "xdotool mousemove --window " + std::to_string(xWindow) + " 30 40";
    POINT pointer{};
    ASSERT_TRUE(PumpUntil([&] {
        // The move is repeated on each try because the window may still be shifting between tries.
        Shell(move);
        GetCursorPos(&pointer);
        ScreenToClient(hwnd, &pointer);
        return pointer.x == 30 && pointer.y == 40;
    })) << pointer.x
        << ", " << pointer.y;
    // The two conversions undo each other.
    POINT screen = pointer;
    ClientToScreen(hwnd, &screen);
    POINT back = screen;
    ScreenToClient(hwnd, &back);
    EXPECT_EQ(back.x, 30);
    EXPECT_EQ(back.y, 40);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(screen.x - origin.x, 30);

    // 0x8000 is the is-down bit; the low bit reports a press since the last poll.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    Shell("xdotool mousedown 1");
    EXPECT_TRUE(PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }));
    Shell("xdotool mouseup 1");
    EXPECT_TRUE(PumpUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }));

    // Another window has the focus: the button is not ours.
    unsigned long other = server.CreateWindow(0, 0, 50, 50);
    server.Focus(other);
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == nullptr; }));
    Shell("xdotool mousedown 1");
    Settle();
    // Even the pressed-since bit stays clear: presses made while another window has the focus are
    // not counted at all.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    Shell("xdotool mouseup 1");
    server.DestroyWindow(other);
}

TEST_F(Windows, SpaceBarStateIsTheKeyWhileFocusedPlusPressesSinceTheLastPoll) {
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    unsigned long xWindow = WaitForXWindow("Probe Main");
    ASSERT_TRUE(FocusOn(hwnd, xWindow));
    EXPECT_EQ(GetFocus(), hwnd) << "a window without controls holds the focus itself";
    // Clears any press left from before, as in the pointer test.
    GetAsyncKeyState(VK_SPACE);

    // Held down: down now, and pressed since the last poll once.
    Shell("xdotool keydown space");
    SHORT state = 0;
    ASSERT_TRUE(PumpUntil([&] { return ((state = GetAsyncKeyState(VK_SPACE)) & 1) != 0; }));
    // 0x8001: down now, and pressed once since the last poll.
    EXPECT_EQ(static_cast<uint16_t>(state), 0x8001u);
    // The press was already reported, so only the down bit remains.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_SPACE)), 0x8000u);
    Shell("xdotool keyup space");
    ASSERT_TRUE(PumpUntil([] { return (GetAsyncKeyState(VK_SPACE) & 0x8000) == 0; }));
    // Clears the press bit the release poll may have left, so the next check starts from zero.
    GetAsyncKeyState(VK_SPACE);

    // Pressed and released between two polls: reported once.
    Shell("xdotool key space");
    Settle();
    // Down and up before this poll: the down bit is clear, but the press still shows as 0x0001,
    // and only to this one poll.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_SPACE)), 0x0001u);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);

    // Another window has the focus: the key is not ours.
    unsigned long other = server.CreateWindow(0, 0, 50, 50);
    server.Focus(other);
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == nullptr; }));
    Shell("xdotool keydown space");
    Settle();
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
    Shell("xdotool keyup space");
    server.DestroyWindow(other);
}

TEST_F(Windows, WaitMessageSleepsUntilSomethingIsWaitingAndLeavesItThere) {
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    unsigned long xWindow = WaitForXWindow("Probe Main");
    // The window first gets the focus and then loses it to a foreign window, so that getting it
    // back later is an event to wait for.
    ASSERT_TRUE(FocusOn(hwnd, xWindow));
    unsigned long other = server.CreateWindow(0, 0, 50, 50);
    server.Focus(other);
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == nullptr; }));

    // A posted message: back at once, the message still there to be handled.
    PostMessageA(hwnd, WM_USER, 0, 0);
    // Returns at once because a message is already waiting, and it does not consume that message.
    WaitMessage();
    EXPECT_TRUE(zv::testing::MessageWaiting());
    EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_USER); }));

    // The focus given back on the server wakes the wait by itself; a move of
    // the window much later stands guard against waiting for good.
    std::string window = std::to_string(xWindow);
    // Runs detached in the shell: after 0.3 s it gives our window the focus, and 20 s later it
    // moves the window. The loop below allows 30 s.
    Shell("(sleep 0.3; xdotool windowfocus " + window + "; sleep 20; xdotool windowmove " + window +
          " 0 0) >/dev/null 2>&1 &");
    auto from = std::chrono::steady_clock::now();
    int exitCode = 0;
    while (GetFocus() != hwnd && std::chrono::steady_clock::now() - from < 30s) {
        WaitMessage();
        while (zv::testing::MessageWaiting())
            zv::testing::DispatchNextMessage(exitCode);
    }
    EXPECT_EQ(GetFocus(), hwnd);
    // 10 s is well short of the 20 s guard, so passing shows that the focus event alone ended the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - from, 10s) << "woken by the guard alone";
    server.DestroyWindow(other);
}

// IDs in position order; a separator reads as 0, which is why the standard lists below contain a
// 0.
std::vector<UINT> ItemIds(HMENU menu) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        ids.push_back(GetMenuItemID(menu, i));
    return ids;
}

TEST_F(Windows, SystemMenuHasTheStandardItemsForTheFrameThenTheProgramsOwn) {
    struct Case {
        unsigned id;
        std::vector<UINT> standard;
        std::vector<UINT> grayed;
    };
    // A main window at its normal size has Restore grayed; the zero is the separator before Close.
    const Case cases[] = {
        {IDD_PROBE_MAIN,
         {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE},
         {SC_RESTORE}},
        // A dialog frame can only be moved and closed.
        {IDD_PROBE_BOX, {SC_MOVE, SC_CLOSE}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HWND hwnd = Dialog(c.id);
        HMENU menu = GetSystemMenu(hwnd, FALSE);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ItemIds(menu), c.standard);
        for (UINT id : c.standard) {
            if (id == 0)
                continue;
            // Each standard item must be grayed exactly when its case lists it.
            bool grayed = std::find(c.grayed.begin(), c.grayed.end(), id) != c.grayed.end();
            EXPECT_EQ((GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0, grayed) << id;
        }

        char text[128];
        ASSERT_GT(LoadStringA(nullptr, IDS_PROBE_ABOUT, text, sizeof text), 0);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_PROBE_ABOUT, text);
        auto ids = ItemIds(menu);
        // The standard items plus the separator and the About item just appended.
        ASSERT_EQ(ids.size(), c.standard.size() + 2);
        EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(ids.size() - 2), MF_BYPOSITION),
                  MF_SEPARATOR);
        EXPECT_EQ(ids.back(), static_cast<UINT>(IDM_PROBE_ABOUT));
        char appended[128];
        GetMenuStringA(menu, IDM_PROBE_ABOUT, appended, sizeof appended, MF_BYCOMMAND);
        EXPECT_STREQ(appended, "Probe のﾊﾞｰｼﾞｮﾝ情報(&A)...");

        // Reverting returns nullptr, and afterwards the menu holds only the standard items again.
        EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
        EXPECT_EQ(ItemIds(GetSystemMenu(hwnd, FALSE)), c.standard) << "revert keeps the standard";
    }
}

TEST_F(Windows, SystemMenuPopsUpOnItsKeysAndRightClickAndSendsTheChoice) {
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_PROBE_ABOUT, "Probe のﾊﾞｰｼﾞｮﾝ情報(&A)...");
    unsigned long xWindow = WaitForXWindow("Probe Main");
    ASSERT_TRUE(FocusOn(hwnd, xWindow));
    const std::string id = std::to_string(xWindow);

    struct Case {
        const char* open;
        const char* choose;
        UINT command;
        bool fromMouse;
    };
    const Case cases[] = {
        {"xdotool key alt+space", "xdotool key a", IDM_PROBE_ABOUT, false},
        {"xdotool key Menu", "xdotool key a", IDM_PROBE_ABOUT, false},
        {"xdotool key shift+F10", "xdotool key a", IDM_PROBE_ABOUT, false},
        {"xdotool mousemove --window ID 30 40 click 3", "xdotool key a", IDM_PROBE_ABOUT, true},
        // Mnemonics of the standard items.
        {"xdotool key alt+space", "xdotool key c", SC_CLOSE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open) + ", " + c.choose);
        MessageLog().clear();
        std::string open = c.open;
        // "ID" in a command becomes the X window's number, so the right click lands at 30, 40 of
        // the window.
        if (auto at = open.find("ID"); at != std::string::npos)
            open.replace(at, 2, id);
        {
            // Made before the menu is opened, so its thread is already polling when the menu
            // appears. Its destructor at the block's end joins that thread, so each case finishes
            // sending its keys before the next begins.
            WhenMenuOpens choose(c.choose);
            Shell(open);
            // The menu's own loop runs inside this pumping, while the other thread types the
            // choice.
            ASSERT_TRUE(PumpUntil([&] { return Received(hwnd, WM_SYSCOMMAND); }));
        }
        auto commands = MessagesOf(hwnd, {WM_SYSCOMMAND});
        // Exactly one WM_SYSCOMMAND per opening; MessageLog was cleared at the start of each case.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, c.command);
        if (c.fromMouse) {
            POINT origin = ClientOrigin(hwnd);
            // A mouse-chosen command carries the screen point of the click: the client origin plus
            // (30, 40).
            EXPECT_EQ(commands[0].lParam, MAKELPARAM(origin.x + 30, origin.y + 40));
        }
    }
    // Close from the system menu closes the way the close box does.
    EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_COMMAND); }));
    EXPECT_TRUE(Received(hwnd, WM_CLOSE));
    // The close arrives as a Cancel button click: IDCANCEL in the low word and BN_CLICKED in the
    // high word.
    EXPECT_EQ(MessagesOf(hwnd, {WM_COMMAND}).back().wParam, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

// Paints the probe icon at (10, 20) of its client area.
LRESULT CALLBACK IconPainter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every message except WM_PAINT goes to LoggingWindowProc as before.
    if (message != WM_PAINT)
        return LoggingWindowProc(hwnd, message, wParam, lParam);
    // WM_PAINT does not pass through LoggingWindowProc, so it is logged here by hand to keep it in
    // MessageLog.
    MessageLog().push_back({hwnd, message, wParam, lParam});
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    DrawIcon(dc, 10, 20, LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_PROBE)));
    EndPaint(hwnd, &paint);
    return 0;
}

TEST_F(Windows, IconsComeFromTheResourceTableAndDrawAtTheirSize) {
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_PROBE));
    ASSERT_NE(icon, nullptr);
    // A second load gives back the same handle, and the next ID has no icon.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_PROBE)), icon);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_PROBE + 1)), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    // Drawing needs a device context; a null one is refused.
    EXPECT_EQ(DrawIcon(nullptr, 0, 0, icon), FALSE);

    HWND hwnd = PlainWindow("Probe Icon", 100, 100);
    // The procedure is swapped after creation, and InvalidateRect then forces a WM_PAINT through
    // the new one.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconPainter));
    ASSERT_NE(WaitForXWindow("Probe Icon"), 0u);
    InvalidateRect(hwnd, nullptr, TRUE);
    // The standard 32 x 32 image: red left half, blue right half, and a
    // transparent top row that leaves the background.
    auto at = [&](int x, int y) {
        POINT origin = ClientOrigin(hwnd);
        return server.PixelAt(origin.x + 10 + x, origin.y + 20 + y);
    };
    // The icon is 32 wide, so x = 4 lies in the red left half and x = 20 in the blue right half.
    EXPECT_TRUE(PumpUntil([&] { return at(4, 10) == 0xFF0000 && at(20, 10) == 0x0000FF; }));
    EXPECT_NE(at(4, 0), 0xFF0000u);
    // The transparent top row must match the background two rows above the icon.
    EXPECT_EQ(at(4, 0), at(4, -2));
    // x = 33 is just past the icon's last column, 31, so it must match the background further
    // right.
    EXPECT_EQ(at(33, 10), at(40, 10)) << "drawn wider than the icon";

    // WM_SETICON returns the previous big icon, and none had been set; the drag icon then follows
    // the big icon too.
    EXPECT_EQ(SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(hwnd, WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(icon));
}

TEST_F(Windows, SystemCommandsDoWhatTheySay) {
    if (!server.HasWindowManager())
        GTEST_SKIP() << "minimising and maximising need a window manager";
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    ASSERT_NE(WaitForXWindow("Probe Main"), 0u);
    HMENU menu = GetSystemMenu(hwnd, FALSE);

    SendMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) != FALSE; }));
    ASSERT_TRUE(PumpUntil([&] {
        auto sizes = MessagesOf(hwnd, {WM_SIZE});
        return sizes.back().wParam == SIZE_MAXIMIZED;
    }));
    // Read again after maximizing: Restore is now enabled, and Maximize and Size are grayed.
    menu = GetSystemMenu(hwnd, FALSE);
    EXPECT_EQ(GetMenuState(menu, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);

    SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(hwnd); }));

    SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }));
    ASSERT_TRUE(PumpUntil([&] {
        auto sizes = MessagesOf(hwnd, {WM_SIZE});
        // A minimized window reports its client size as zero by zero.
        return sizes.back().wParam == SIZE_MINIMIZED && sizes.back().lParam == 0;
    }));

    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Checked without pumping: the close reaches the window within SendMessageA itself.
    EXPECT_TRUE(Received(hwnd, WM_CLOSE));
}

TEST_F(Windows, ARestoredWindowStaysWhereItWasMovedAndSaysWhereItIs) {
    if (!server.HasWindowManager())
        GTEST_SKIP() << "minimising needs a window manager";
    HWND hwnd = Dialog(IDD_PROBE_MAIN);
    unsigned long xWindow = WaitForXWindow("Probe Main");
    ASSERT_NE(xWindow, 0u);
    const std::string id = std::to_string(xWindow);
    auto reportedWhereItIs = [&] {
        POINT real = server.ScreenOrigin(xWindow);
        auto moves = MessagesOf(hwnd, {WM_MOVE});
        POINT origin = ClientOrigin(hwnd);
        return !moves.empty() && moves.back().lParam == MAKELPARAM(real.x, real.y) &&
               origin.x == real.x && origin.y == real.y;
    };

    Shell("timeout 15 xdotool windowmove --sync " + id + " 60 40");
    ASSERT_TRUE(PumpUntil(reportedWhereItIs));
    POINT moved = server.ScreenOrigin(xWindow);

    // Two cycles, so that a position lost only on a second restore is caught too.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }));
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        // Also waits for the X window to be visible again, since XWindowNamed searches only
        // visible windows.
        ASSERT_TRUE(PumpUntil([&] { return !IsIconic(hwnd) && XWindowNamed("Probe Main") != 0; }));
        // Lets any late moves from the window manager arrive before the position is compared.
        Settle(300ms);
        ASSERT_TRUE(PumpUntil(reportedWhereItIs));
        POINT now = server.ScreenOrigin(xWindow);
        EXPECT_EQ(now.x, moved.x);
        EXPECT_EQ(now.y, moved.y);
    }
}

} // namespace
} // namespace zv::test
