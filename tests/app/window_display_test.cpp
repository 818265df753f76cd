// The main window as a real window on a virtual X server, over the recorded
// graphics layer: what its creation does, ticks with and without the focus
// and the space bar, the About command, how it ends, and the set-up failures.
#include "recording_graphics.h"
#include "test_surface_dlg.h"

#include "display_support.h"

#include <platform_testing/hooks.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zv::test;

// Creation entries are logged before the handle is given a name, so they show the handle printed
// with %p. The tests build the same text here to match them, and 32 bytes hold any pointer's text.
std::string HandleName(HWND hwnd) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(hwnd));
    return text;
}

// Moves come whenever the window manager or the server place the window.
std::vector<std::string> WithoutMoves(std::vector<std::string> calls) {
    // Every entry that starts with HXPMoveWindow goes, whatever its arguments. The others stay in
    // their order.
    std::erase_if(calls, [](const std::string& call) { return call.starts_with("HXPMoveWindow"); });
    return calls;
}

// Only exact matches count, so a call with other arguments or a longer name is not counted.
long CountOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

// The window object is made with new and never deleted here. The dialog sets the fixture's
// `deleted` flag through m_pDeleted when it is deleted, and the ending tests and TearDown read
// that flag.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip in SetUp, with dlg still null, which is why TearDown
        // checks it.
        if (!server.Connected())
            GTEST_SKIP() << "needs an X server";
        // Resetting before Create makes creationCalls hold only what creation and its messages
        // log.
        recorder.Reset();
        deleted = false;
        dlg = new CTestSurfaceDlg;
        dlg->m_pDeleted = &deleted;
        ASSERT_TRUE(dlg->Create(IDD_SURFACE_DIALOG));
        hwnd = dlg->m_hWnd;
        // These are copied before Name and before ShowWindow. They keep the raw handle text and
        // hold none of the showing's entries.
        creationCalls = recorder.Entries();
        // From here on, entries name this window "window", as in "CreateDirectDrawWin(window)".
        recorder.Name(hwnd, "window");
        dlg->ShowWindow(SW_SHOW);
        // The X id of the window titled Zevra is what the xdotool commands and the server calls
        // take. 0 means it never appeared.
        xWindow = WaitForXWindow("Zevra");
        ASSERT_NE(xWindow, 0u);
        // Each test starts with an empty log; creationCalls keeps what came before.
        recorder.log.Clear();
    }

    void TearDown() override {
        // Once `deleted` is set, the object is gone and dlg dangles, so only a live window is
        // destroyed.
        if (dlg != nullptr && !deleted)
            dlg->DestroyWindow();
        Settle(20ms);
        // Clearing it keeps the next test's theApp from reaching a destroyed object.
        theApp.m_pFrameWnd = nullptr;
    }

    std::vector<std::string> Calls() const { return WithoutMoves(recorder.Entries()); }

    // `--sync` makes xdotool wait for the X focus, and `timeout` bounds that at 15 s. The pump
    // then runs until the Win32 side also reports the focus. A false result means it never did.
    bool Focus() {
        Shell("timeout 15 xdotool windowfocus --sync " + std::to_string(xWindow));
        return PumpUntil([&] { return GetFocus() == hwnd; });
    }

    apptest::Recorder& recorder = apptest::TheRecorder();
    zv::testing::MessageBoxRecorder boxes;
    XServer server;
    CTestSurfaceDlg* dlg = nullptr;
    bool deleted = false;
    HWND hwnd = nullptr;
    unsigned long xWindow = 0;
    std::vector<std::string> creationCalls;
};

// Creation only sizes and moves the window. m_bNeedSetup stays 1, so the graphics set-up waits for
// the first tick, as the tick test shows.
TEST_F(MainWindowTest, CreationSizesAndMovesBeforeItInitialises) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // Three entries are needed before indexes 0 to 2 are read.
    ASSERT_GE(creationCalls.size(), 3u);
    EXPECT_EQ(creationCalls[0], "ReleaseBitmapTexture");
    EXPECT_EQ(creationCalls[1], "HXPResizeWindow(" + HandleName(hwnd) + ", " +
                                    std::to_string(client.right) + ", " +
                                    std::to_string(client.bottom) + ")");
    // Everything after the resize, with moves removed, must be empty. The next check requires that
    // the first of those entries is a move of this window.
    EXPECT_EQ(WithoutMoves({creationCalls.begin() + 2, creationCalls.end()}),
              std::vector<std::string>{})
        << "then only moves";
    EXPECT_EQ(creationCalls[2], "HXPMoveWindow(" + HandleName(hwnd) + ")");
    EXPECT_EQ(dlg->m_cx, client.right);
    EXPECT_EQ(dlg->m_cy, client.bottom);
    EXPECT_EQ(dlg->m_bNeedSetup, 1);
    EXPECT_EQ(theApp.m_pFrameWnd, dlg);
}

TEST_F(MainWindowTest, SystemMenuEndsWithTheAboutEntryAndTheIconsAreSet) {
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    ASSERT_NE(menu, nullptr);
    int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    // The item just before the last one must be a separator.
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    char text[128] = {};
    // At most 127 bytes and the terminator fit into `text`.
    GetMenuStringA(menu, static_cast<UINT>(count - 1), text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Zevra のﾊﾞｰｼﾞｮﾝ情報(&A)...");

    // Both icon sizes, and the icon given for dragging, must be the object's m_hIcon.
    for (WPARAM which : {ICON_BIG, ICON_SMALL})
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, which, 0)), dlg->m_hIcon)
            << which;
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_QUERYDRAGICON, 0, 0)), dlg->m_hIcon);
}

TEST_F(MainWindowTest, TicksPokeWhenTheSpaceBarIsDownOrWasPressedSinceTheLastPoll) {
    ASSERT_TRUE(Focus());
    dlg->OnFrameTick();
    // Only the first tick after creation does the set-up. It also draws a frame.
    EXPECT_EQ(CountOf(Calls(), "CreateDirectDrawWin(window)"), 1) << "the first tick sets up";
    EXPECT_EQ(CountOf(Calls(), "HXPPresent"), 1);

    struct Case {
        const char* what;
        const char* before;
        bool pokedFirst;
        bool pokedSecond;
        const char* after;
    };
    // "true" is a shell command that does nothing. When the key is held, both ticks poke. When it
    // is pressed and released before the ticks, only the first tick sees the press, and the second
    // finds the key neither down nor newly pressed.
    const Case cases[] = {
        {"no key", "true", false, false, "true"},
        {"space held", "xdotool keydown space", true, true, "xdotool keyup space"},
        {"space pressed and released", "xdotool key space", true, false, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Shell(c.before));
        Settle();
        // The expected field is carried forward from the actual one and stepped once per tick by
        // NextFrameField, with or without a poke.
        DisplacementField field = dlg->m_field;
        recorder.log.Clear();

        dlg->OnFrameTick();
        field = NextFrameField(field, c.pokedFirst);
        EXPECT_TRUE(SameField(dlg->m_field, field)) << "first tick";
        dlg->OnFrameTick();
        field = NextFrameField(field, c.pokedSecond);
        EXPECT_TRUE(SameField(dlg->m_field, field)) << "second tick";
        EXPECT_EQ(CountOf(Calls(), "HXPPresent"), 2) << "one frame per tick";
        // No tick repeats the set-up.
        EXPECT_EQ(CountOf(Calls(), "HXPInitialize"), 0);

        Shell(c.after);
        Settle();
        // Forget a press the poll has not seen yet.
        GetAsyncKeyState(VK_SPACE);
    }
}

TEST_F(MainWindowTest, ATickWhileAnotherWindowHasTheFocusDoesNothing) {
    ASSERT_TRUE(Focus());
    unsigned long other = server.CreateWindow(0, 0, 100, 100);
    server.Focus(other);
    // A null focus means the focus went to the foreign X window.
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == nullptr; }));
    Shell("xdotool keydown space");
    Settle();
    DisplacementField field = dlg->m_field;

    // Each tick sleeps until a message is waiting, and leaves it waiting.
    for (int tick = 0; tick < 3; ++tick) {
        // This message is what lets the tick return.
        PostMessageA(hwnd, WM_NULL, 0, 0);
        dlg->OnFrameTick();
        // The tick left the message in the queue.
        EXPECT_TRUE(zv::testing::MessageWaiting()) << "tick " << tick;
    }

    // An empty log means no set-up and no frame, even with the space bar held.
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_TRUE(SameField(dlg->m_field, field)) << "neither poked nor stepped";
    Shell("xdotool keyup space");
    server.DestroyWindow(other);
}

TEST_F(MainWindowTest, EveryIdleCallIsOneTickOnceTheWindowRegistered) {
    ASSERT_TRUE(Focus());
    // theApp reaches the window through m_pFrameWnd, so it must point at it.
    ASSERT_EQ(theApp.m_pFrameWnd, dlg);
    long frames = 0;
    for (LONG count : {0, 1, 2, 7}) {
        SCOPED_TRACE(count);
        // Every count returns TRUE and draws exactly one frame, so the EndScene count grows by one
        // per call.
        EXPECT_EQ(theApp.OnIdle(count), TRUE);
        EXPECT_EQ(CountOf(Calls(), "device->EndScene"), ++frames);
    }
}

TEST_F(MainWindowTest, TheAboutCommandOpensTheAboutBoxModally) {
    const std::string names = ::testing::TempDir() + "zevra_about_names";
    // Any id from 0x10 to 0x1F is the About command.
    for (WPARAM command : {IDM_ABOUTBOX, IDM_ABOUTBOX | 0xF}) {
        SCOPED_TRACE(command);
        // Removing the old file means a run where the closer never writes fails the comparison
        // instead of reading the last case's titles.
        std::remove(names.c_str());
        std::string pid = std::to_string(getpid());
        // This lists the visible windows of this process.
        std::string list = "xdotool search --onlyvisible --pid " + pid;
        // The background shell polls up to 300 × 0.05 s = 15 s for two windows. It writes their
        // titles to the file, then sends Escape to each one not titled Zevra. That closes the box.
        InBackground closer("for i in $(seq 300); do [ $(" + list +
                            " | wc -l) -ge 2 ] && break; sleep 0.05; done; " + "for w in $(" +
                            list + "); do xdotool getwindowname $w; done > " + names +
                            "; for w in $(" + list +
                            "); do [ \"$(xdotool getwindowname $w)\" = Zevra ] || "
                            "timeout 15 xdotool windowfocus --sync $w key Escape; done");
        // SendMessageA blocks while the box runs modally and returns only after the closer's
        // Escape. By then the file is already written.
        SendMessageA(hwnd, WM_SYSCOMMAND, command, 0);

        std::ifstream file(names);
        std::vector<std::string> titles;
        for (std::string line; std::getline(file, line);)
            titles.push_back(line);
        // Sorting makes the order in which xdotool lists the windows irrelevant.
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, (std::vector<std::string>{"Zevra", "Zevraのﾊﾞｰｼﾞｮﾝ情報"}));
    }
    // The About box leaves the main window and its object alive.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(deleted);
}

TEST_F(MainWindowTest, EscapeEnterAndTheCloseBoxEndTheWindowAndReleaseOnce) {
    struct Case {
        const char* what;
        std::string action;
    };
    const Case cases[] = {
        {"Escape", "xdotool key Escape"},
        {"Enter", "xdotool key Return"},
        {"close box", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends the window, so later cases rebuild the fixture. A null hwnd marks that.
        if (hwnd == nullptr)
            SetUp();
        ASSERT_TRUE(Focus());
        // A tick first, so that set-up has made objects for the ending to release.
        dlg->OnFrameTick();
        recorder.log.Clear();

        // An empty action means the close box, requested through the X server.
        if (c.action.empty())
            server.RequestClose(xWindow);
        else
            Shell(c.action);
        ASSERT_TRUE(PumpUntil([&] { return deleted; }));

        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(theApp.m_pFrameWnd, nullptr);
        // The material goes before the frames, and frame2 before frame1, and only then comes the
        // layer's cleanup.
        EXPECT_EQ(Calls(),
                  (std::vector<std::string>{"ReleaseBitmapTexture", "material1->Release",
                                            "frame2->Release", "frame1->Release", "HXPCleanup",
                                            // The destructor's release finds nothing left.
                                            "ReleaseBitmapTexture"}));
        // A null hwnd makes the next case run SetUp again. After the last case, TearDown sees
        // `deleted` and leaves the object alone.
        hwnd = nullptr;
    }
}

// What a set-up failure leaves behind, written when the process ends.
struct FailureReport {
    // These are pointers because the report is written during the child's exit, from values
    // captured just before.
    zv::testing::MessageBoxRecorder* boxes;
    HWND hwnd;
    bool* deleted;
};
// It is global because a function given to atexit takes no arguments.
FailureReport g_failure;

// This writes one line to stderr: each box's text, each logged call without moves, whether the
// handle is still a window, and whether the object was deleted. EXPECT_EXIT matches it.
void WriteFailureReport() {
    std::string report = "report: boxes:";
    for (const auto& box : g_failure.boxes->boxes)
        report += " [" + box.text + "]";
    report += " calls:";
    for (const auto& call : WithoutMoves(apptest::TheRecorder().Entries()))
        report += " [" + call + "]";
    report += IsWindow(g_failure.hwnd) ? " window alive" : " window gone";
    report += *g_failure.deleted ? ", object deleted" : ", object kept";
    std::fprintf(stderr, "%s\n", report.c_str());
}

// A backslash goes before each regular-expression special character, so the report matches
// literally. For example, "[HXPInitialize]" becomes "\[HXPInitialize\]".
std::string Escaped(const std::string& text) {
    std::string pattern;
    for (char ch : text) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos)
            pattern += '\\';
        pattern += ch;
    }
    return pattern;
}

TEST_F(MainWindowTest, AFailedSetUpShowsItsMessageDestroysTheWindowAndExitsWithOne) {
    // The threadsafe style runs the test again in the child from its start, so SetUp builds a
    // fresh window there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string kFailed = "DirectXの初期化に失敗しました";
    // Every failure ends the same way: cleanup, both texture releases, the window destroyed and
    // the object deleted.
    const std::string kTail =
        " [ReleaseBitmapTexture] [HXPCleanup] [ReleaseBitmapTexture] window gone, object deleted";
    struct Case {
        const char* what;
        BOOL initialize;
        BOOL createD3DRM;
        std::string report;
    };
    // With initialize 0, nothing follows HXPInitialize. With createD3DRM 0, that call's own box
    // comes before the common failure box.
    const Case cases[] = {
        {"HXPInitialize fails", 0, 1, "boxes: [" + kFailed + "] calls: [HXPInitialize]" + kTail},
        {"CreateD3DRM fails", 1, 0,
         "boxes: [CreateD3DRM's own message] [" + kFailed +
             "] calls: [HXPInitialize] [HXPSetPreferRgb(1)] [CreateDirectDrawWin(window)] "
             "[CreateD3DRM]" +
             kTail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This runs only in the child. It scripts the results, records where the report finds its
        // values, and registers the report. Then it renders, and because m_bNeedSetup is still
        // set, rendering starts the set-up that fails.
        auto failSetUp = [&] {
            recorder.script.initializeResult = c.initialize;
            recorder.script.createD3DRMResult = c.createD3DRM;
            g_failure = {&boxes, hwnd, &deleted};
            std::atexit(WriteFailureReport);
            dlg->RenderFrame();
        };
        // The child must exit with code 1 and print exactly the expected report line.
        EXPECT_EXIT(failSetUp(), ::testing::ExitedWithCode(1),
                    Escaped("report: " + c.report + "\n"));
    }
}

} // namespace
