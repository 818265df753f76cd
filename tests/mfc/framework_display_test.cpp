// The class library on a real X server: dialogs, the idle loop, modal boxes,
// focus and the default command handling.
#include "display_support.h"
#include "probe_resources.h"

#include <mfc/idle_count.h>
#include <platform/afx.h>
#include <platform_testing/hooks.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {
namespace {

// A function-local static, so every test in this file shares one list. Framework::SetUp empties
// it, and tests empty it again between phases.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

void Note(const std::string& event) {
    Events().push_back(event);
}

bool Noted(const std::string& event) {
    return std::find(Events().begin(), Events().end(), event) != Events().end();
}

// The rest of the first event that starts with the prefix; empty if none.
std::string NotedAfter(const std::string& prefix) {
    // rfind with position 0 only matches at the start, so it acts as a starts-with test. For
    // example, the prefix "DoModal " on "DoModal 2 after 7" gives "2 after 7".
    auto found = std::find_if(Events().begin(), Events().end(),
                              [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    return found == Events().end() ? std::string() : found->substr(prefix.size());
}

// A dialog that notes each step of its life in Events. With deleteSelf it deletes itself in
// PostNcDestroy, so it must then live on the heap, as CScriptedApp::InitInstance does with new.
class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(UINT id = IDD_PROBE_MAIN, bool deleteSelf = false)
        : CDialog(id), m_deleteSelf(deleteSelf) {}

    // The base runs first and the note comes after it. The tests expect this note to come after
    // the Size and Move notes.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        Note("InitDialog");
        return TRUE;
    }
    // The last note for any window of this class. After delete this nothing of the object may be
    // touched.
    void PostNcDestroy() override {
        Note("PostNcDestroy");
        if (m_deleteSelf)
            delete this;
    }

protected:
    void OnOK() override {
        Note("OK");
        CDialog::OnOK();
    }
    void OnCancel() override {
        Note("Cancel");
        CDialog::OnCancel();
    }
    // Records the size type and the client size. Created from IDD_PROBE_MAIN, this gives "Size 0
    // 420 418".
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        Note("Size " + std::to_string(nType) + " " + std::to_string(cx) + " " + std::to_string(cy));
        CDialog::OnSize(nType, cx, cy);
    }
    afx_msg void OnMove(int, int) { Note("Move"); }
    afx_msg void OnDestroy() {
        Note("Destroy");
        CDialog::OnDestroy();
    }
    // The note tells whether a device context was obtained. The creation test waits for "Paint
    // with a context".
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        Note(dc.m_hDC != nullptr ? "Paint with a context" : "Paint without a context");
    }

private:
    bool m_deleteSelf;

    DECLARE_MESSAGE_MAP()
};

// Only the window messages are mapped here; OnOK, OnCancel and OnInitDialog are reached as virtual
// overrides.
BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_DESTROY()
ON_WM_PAINT()
END_MESSAGE_MAP()

class Framework : public ::testing::Test {
protected:
    // Without a server the test is skipped. Otherwise the shared list is emptied so each test
    // starts from nothing.
    void SetUp() override {
        if (!server.Connected())
            GTEST_SKIP() << "needs an X server";
        Events().clear();
    }

    XServer server;
};

TEST_F(Framework, CreatingFromATemplateSizesAndMovesBeforeOnInitDialog) {
    CProbeDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_PROBE_MAIN));
    ASSERT_GE(Events().size(), 3u);
    EXPECT_EQ(Events()[0], "Size 0 420 418");
    EXPECT_EQ(Events()[1], "Move");
    EXPECT_EQ(Events()[2], "InitDialog");
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    EXPECT_TRUE(PumpUntil([] { return Noted("Paint with a context"); }));

    HWND hwnd = dialog.m_hWnd;
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "destruction detaches the object";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(Noted("Destroy"));
    EXPECT_EQ(Events().back(), "PostNcDestroy");
}

// In each round the box is shown again and focused until its OK button holds the focus, so that
// the key goes to the dialog. The list is emptied, the act is done, and exactly one note must
// result, with the window still existing but hidden.
TEST_F(Framework, DefaultOkAndCancelOnlyHideAModelessDialog) {
    CProbeDlg dialog(IDD_PROBE_BOX);
    ASSERT_TRUE(dialog.Create(IDD_PROBE_BOX));
    dialog.ShowWindow(SW_SHOW);
    unsigned long xWindow = WaitForXWindow("Probe Box");
    ASSERT_NE(xWindow, 0u);

    struct Case {
        const char* what;
        const char* event;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Enter", "OK", [] { Shell("xdotool key Return"); }},
        {"Escape", "Cancel", [] { Shell("xdotool key Escape"); }},
        {"close box", "Cancel", [&] { server.RequestClose(xWindow); }},
    };
    HWND okButton = GetDlgItem(dialog.m_hWnd, IDOK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.ShowWindow(SW_SHOW);
        ASSERT_EQ(WaitForXWindow("Probe Box"), xWindow);
        Shell("timeout 15 xdotool windowfocus --sync " + std::to_string(xWindow));
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == okButton; }));
        Events().clear();
        c.act();
        ASSERT_TRUE(PumpUntil([&] { return Noted(c.event); }));
        // Gives late messages time to arrive, so that a second OK or Cancel would show up in the
        // exact comparison.
        Settle(50ms);
        EXPECT_EQ(Events(), std::vector<std::string>{c.event});
        EXPECT_TRUE(IsWindow(dialog.m_hWnd));
        EXPECT_FALSE(dialog.IsWindowVisible());
    }
}

TEST_F(Framework, FocusMapsToTheWindowsObject) {
    CProbeDlg main;
    ASSERT_TRUE(main.Create(IDD_PROBE_MAIN));
    unsigned long mainWindow = WaitForXWindow("Probe Main");
    Shell("timeout 15 xdotool windowfocus --sync " + std::to_string(mainWindow));
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &main; }));

    // A control has no object of its own: a temporary one stands for it.
    CProbeDlg box(IDD_PROBE_BOX);
    ASSERT_TRUE(box.Create(IDD_PROBE_BOX));
    box.ShowWindow(SW_SHOW);
    unsigned long boxWindow = WaitForXWindow("Probe Box");
    Shell("timeout 15 xdotool windowfocus --sync " + std::to_string(boxWindow));
    CWnd* focus = nullptr;
    // Waits until the focus has left the main dialog. The OK button of the box then has only a
    // temporary object, not a permanent one.
    ASSERT_TRUE(PumpUntil([&] {
        focus = CWnd::GetFocus();
        return focus != nullptr && focus != &main;
    }));
    EXPECT_EQ(focus->m_hWnd, GetDlgItem(box.m_hWnd, IDOK));
    EXPECT_EQ(CWnd::FromHandlePermanent(focus->m_hWnd), nullptr);
}

TEST_F(Framework, SystemCloseGoesThroughTheDefaultProcessingToCancel) {
    CProbeDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_PROBE_MAIN));
    // SC_CLOSE is sent straight in; the default handling has to turn it into OnCancel.
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([] { return Noted("Cancel"); }));
}

class CHelpApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST_F(Framework, F1AsksTheApplicationForHelpThroughTheMainWindow) {
    // main is declared after app and so is destroyed first. The pointer is cleared before that, so
    // that app never holds a pointer to a destroyed dialog.
    CHelpApp app;
    CProbeDlg main;
    ASSERT_TRUE(main.Create(IDD_PROBE_MAIN));
    app.m_pMainWnd = &main;
    // boxes.boxes collects what the help request shows; the test reads the first entry's text and
    // help id.
    zv::testing::MessageBoxRecorder boxes;
    Shell("timeout 15 xdotool windowfocus --sync " + std::to_string(WaitForXWindow("Probe Main")));
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &main; }));
    Shell("xdotool key F1");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, "ヘルプはありません。");
    EXPECT_EQ(boxes.boxes[0].helpId, ID_HELP);
    app.m_pMainWnd = nullptr;
}

// Idle calls so far, for the boxes to note.
size_t g_idleCalls = 0;

// Notes the idle count at the moment the modal box opens. The loop test compares it with the count
// noted after DoModal returns.
class CCountingBox : public CProbeDlg {
public:
    CCountingBox() : CProbeDlg(IDD_PROBE_BOX) {}
    BOOL OnInitDialog() override {
        Note("Box opened after " + std::to_string(g_idleCalls));
        return CProbeDlg::OnInitDialog();
    }
};

// The main window of the idle-loop tests: it deletes itself, and records
// what the loop delivers.
class CLoopDlg : public CProbeDlg {
public:
    CLoopDlg() : CProbeDlg(IDD_PROBE_MAIN, true) {}

    afx_msg LRESULT OnPosted(WPARAM, LPARAM) {
        Note("Posted");
        return 0;
    }
    // Runs a modal box inside the handler. DoModal returns only when the box closes, and the note
    // records its result together with the idle count at that point.
    afx_msg LRESULT OnOpenBox(WPARAM, LPARAM) {
        CCountingBox box;
        INT_PTR result = box.DoModal();
        Note("DoModal " + std::to_string(result) + " after " + std::to_string(g_idleCalls));
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoopDlg, CProbeDlg)
ON_MESSAGE(WM_USER, CLoopDlg::OnPosted)
ON_MESSAGE(WM_USER + 1, CLoopDlg::OnOpenBox)
END_MESSAGE_MAP()

// An application whose idle handler runs a script: what to do when the
// count reaches a value for the nth time.
class CScriptedApp : public CWinApp {
public:
    // The main window is created on the heap and deletes itself, so the scripted tests never
    // delete it themselves.
    BOOL InitInstance() override {
        auto* main = new CLoopDlg;
        main->Create(IDD_PROBE_MAIN);
        m_pMainWnd = main;
        return TRUE;
    }

    // Records each count and updates g_idleCalls, then does the library's own idle work, then runs
    // the script. By default it always asks for more idle time; with alwaysMore false the base
    // decides.
    BOOL OnIdle(LONG lCount) override {
        EXPECT_NE(m_pMainWnd, nullptr) << "idle time after the main window went";
        counts.push_back(lCount);
        g_idleCalls = counts.size();
        BOOL more = CWinApp::OnIdle(lCount);
        if (step)
            step(lCount);
        return alwaysMore ? TRUE : more;
    }

    std::vector<LONG> counts;
    std::function<void(LONG)> step;
    bool alwaysMore = true;
};

// The count saturates: the largest LONG stays as it is instead of wrapping to a negative value.
TEST(IdleCount, GrowsByOneAndStaysAtTheTopOfItsRange) {
    const LONG kTop = std::numeric_limits<LONG>::max();
    const std::pair<LONG, LONG> cases[] = {
        {0, 1}, {1, 2}, {41, 42}, {kTop - 1, kTop}, {kTop, kTop}};
    for (auto [count, next] : cases)
        EXPECT_EQ(zv::afx::NextIdleCount(count), next) << count;
}

TEST_F(Framework, IdleCountsRestartAfterEachMessageAndRunEndsWithTheMainWindow) {
    CScriptedApp app;
    size_t postedAt = 0;
    // postedAt is the index the next OnIdle call will fill. If counts holds 0 to 5 when the
    // message is posted, postedAt is 6, and counts[6] must be 0.
    app.step = [&](LONG count) {
        if (count == 5 && postedAt == 0) {
            postedAt = app.counts.size();
            app.m_pMainWnd->PostMessage(WM_USER);
        }
        // Ends the loop once idle time has resumed after the posted message.
        if (postedAt != 0 && app.counts.size() > postedAt + 3 && Noted("Posted"))
            app.m_pMainWnd->DestroyWindow();
    };
    EXPECT_EQ(AfxWinMain(), 0);

    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(Noted("PostNcDestroy"));
    ASSERT_GT(app.counts.size(), postedAt + 3);
    EXPECT_EQ(app.counts[0], 0);
    for (size_t i = 1; i < app.counts.size(); ++i)
        EXPECT_TRUE(app.counts[i] == 0 || app.counts[i] == app.counts[i - 1] + 1)
            << "count " << app.counts[i] << " after " << app.counts[i - 1];
    EXPECT_EQ(app.counts[postedAt], 0) << "the posted message ended idleness";
}

// With the base deciding, counts never pass 1, and the loop then waits. The first two runs at
// count 1 move the window to wake the loop, and the third destroys it, so idleRuns ends at 3.
TEST_F(Framework, WithTheLibrarysOwnIdleWorkTheLoopWaitsAfterTheSecondCall) {
    CScriptedApp app;
    app.alwaysMore = false;
    // A real move wakes the waiting loop; the second one ends it.
    int idleRuns = 0;
    app.step = [&](LONG count) {
        if (count != 1)
            return;
        HWND main = app.m_pMainWnd->m_hWnd;
        if (++idleRuns == 3)
            app.m_pMainWnd->DestroyWindow();
        else
            MoveWindow(main, 10 * idleRuns, 10 * idleRuns, 420, 418, TRUE);
    };
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(idleRuns, 3);
    for (LONG count : app.counts)
        EXPECT_LE(count, 1);
}

TEST_F(Framework, IdleStopsWhileAModalBoxRuns) {
    CScriptedApp app;
    bool opened = false;
    // At count 3 the modal box is requested once. A later count 3 that comes after DoModal has
    // been noted ends the run.
    app.step = [&](LONG count) {
        if (count == 3 && !opened) {
            opened = true;
            app.m_pMainWnd->PostMessage(WM_USER + 1);
        }
        if (count == 3 && !NotedAfter("DoModal ").empty())
            app.m_pMainWnd->DestroyWindow();
    };
    // Escape closes the box once it is up.
    InBackground closer("timeout 15 xdotool search --sync --onlyvisible --name '^Probe Box$' "
                        "windowfocus --sync key Escape");
    EXPECT_EQ(AfxWinMain(), 0);

    std::string atOpen = NotedAfter("Box opened after ");
    ASSERT_FALSE(atOpen.empty());
    // The same number in both notes means no idle call happened while the box was open; 2 is the
    // result Escape gives.
    EXPECT_EQ(NotedAfter("DoModal 2 after "), atOpen) << "idle calls while the box was open";
    EXPECT_GT(app.counts.size(), std::stoul(atOpen)) << "idle calls resume after the box";
}

} // namespace
} // namespace zv::test
