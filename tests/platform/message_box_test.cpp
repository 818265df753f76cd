// The application message box without the toolkit: a test's presenter, its
// line on standard error, and the font aliases the real box relies on.
#include <platform/afx.h>
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform_testing/hooks.h>

#include "stderr_capture.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Takes DISPLAY away for the life of the object.
class NoDisplay {
public:
    // A DISPLAY that is set but empty is saved as "", and the destructor then leaves it unset.
    NoDisplay() {
        if (const char* display = std::getenv("DISPLAY"))
            saved_ = display;
        unsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (!saved_.empty())
            setenv("DISPLAY", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

TEST(MessageBox, APresenterGetsTheTextTypeAndHelpAndAnswers) {
    // Every box is answered with IDCANCEL. A box with no type or help id records MB_OK and 0, and
    // a null text records "".
    zv::testing::MessageBoxRecorder recorder(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("DirectXの初期化に失敗しました"), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("second", MB_OKCANCEL | MB_ICONEXCLAMATION, 7), IDCANCEL);
    EXPECT_EQ(AfxMessageBox(nullptr), IDCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 3u);
    EXPECT_EQ(recorder.boxes[0].text, "DirectXの初期化に失敗しました");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK);
    EXPECT_EQ(recorder.boxes[0].helpId, 0u);
    EXPECT_EQ(recorder.boxes[1].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(recorder.boxes[1].helpId, 7u);
    EXPECT_EQ(recorder.boxes[2].text, "");
}

// With no display and no recorder, the box becomes the line "<program>: <text>" on standard error.
// The answer is the first button: IDOK for OK boxes and IDYES for Yes boxes, whatever the icon.
TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAndTheFirstButtonAnswers) {
    NoDisplay noDisplay;
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int answer = 0;
        std::string written = StandardErrorOf(
            [&] { answer = AfxMessageBox("Can1.bmpﾌｧｲﾙが読み込めません", c.type); });
        EXPECT_EQ(written,
                  std::string(program_invocation_short_name) + ": Can1.bmpﾌｧｲﾙが読み込めません\n");
        EXPECT_EQ(answer, c.answer);
    }
}

// Whoever cannot read the box (no display, no terminal, no font) learns from
// standard error what it said and why the call before it failed.
TEST(MessageBox, ItsLineOnStandardErrorSaysWhyTheLastFailingCallFailed) {
    // The recorder keeps the boxes off the screen while their standard error line is still
    // written; the count checked at the end is one box per case.
    zv::testing::MessageBoxRecorder recorder;
    auto loadFile = [](const char* path) {
        return [path] {
            HANDLE image = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
            EXPECT_EQ(image, nullptr) << path;
        };
    };
    // A module that does load is freed again, so no case leaves a reference behind.
    auto loadModule = [](const char* path) {
        return [path] {
            HMODULE module = LoadLibraryA(path);
            if (module != nullptr)
                FreeLibrary(module);
        };
    };
    // The reason in parentheses is the system error text for a missing file or a folder, "not a
    // regular file" for a device, and the loader's own message for a module.
    const struct {
        const char* name;
        std::function<void()> before;
        std::string reason;
    } cases[] = {
        {"missing picture", loadFile("/nonexistent/Can1.bmp"), " (No such file or directory)"},
        {"folder for a picture", loadFile("/"), " (Is a directory)"},
        {"device for a picture", loadFile("/dev/zero"), " (not a regular file)"},
        {"missing module", loadModule("/nonexistent/ddraw.so"),
         " (/nonexistent/ddraw.so: cannot open shared object file: No such file or directory)"},
        {"a failure, then a success",
         [&] {
             // A later successful call clears the reason, so this case expects none.
             loadFile("/nonexistent/Can1.bmp")();
             loadModule(ZV_TEST_MODULES_DIR "/complete/ddraw.so")();
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        std::string written =
            StandardErrorOf([] { AfxMessageBox("Can1.bmpﾌｧｲﾙが読み込めません"); });
        EXPECT_EQ(written, std::string(program_invocation_short_name) +
                               ": Can1.bmpﾌｧｲﾙが読み込めません" + c.reason + "\n");
    }
    EXPECT_EQ(recorder.boxes.size(), std::size(cases));
}

// Parses the face into a pattern and applies the configured and default substitutions, which is
// where aliases act. It returns the family of the best match, or "" when there is none, and
// destroys both patterns.
std::string FamilyFor(const char* face) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = reinterpret_cast<const char*>(name);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

TEST(MessageBox, DialogFacesResolveToTheJapaneseGothicFonts) {
    // The aliases must be loaded first; the lookups below depend on them.
    ASSERT_TRUE(zv::testing::LoadFontAliases());
    EXPECT_EQ(FamilyFor("ＭＳ Ｐゴシック"), "IPAPGothic");
    EXPECT_EQ(FamilyFor("MS PGothic"), "IPAPGothic");
    EXPECT_EQ(FamilyFor("ＭＳ ゴシック"), "IPAGothic");
    EXPECT_EQ(FamilyFor("MS Gothic"), "IPAGothic");
}

} // namespace
