// Reporting results by name: the two name tables and the fatal path.
#include "graphics_test.h"

#include <platform/afx.h>
#include <platform_testing/hooks.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Shown for DDERR_OUTOFVIDEOMEMORY in place of its constant's name, compared byte for byte.
constexpr char kOutOfVideoMemoryText[] =
    "－ビデオメモリが足りません　スクリーンの解像度や色数を下げてみてください";

class ErrorNames : public GraphicsTest {};

TEST_F(ErrorNames, EveryDirectDrawCodeShowsItsConstantsName) {
    // The code list's path comes from ZV_DDERR_CODES; the stream is checked before any row is
    // read.
    std::ifstream list(ZV_DDERR_CODES);
    ASSERT_TRUE(list) << ZV_DDERR_CODES;
    std::string line;
    int rows = 0;
    while (std::getline(list, line)) {
        // Blank lines, lines starting with '#', and the header row starting with "code" are
        // skipped.
        if (line.empty() || line[0] == '#' || line.rfind("code", 0) == 0)
            continue;
        std::istringstream fields(line);
        std::string code, name;
        fields >> code >> name;
        // Parsed as unsigned hex and then cast, so codes above 0x7FFFFFFF become the negative
        // HRESULTs DirectDraw returns.
        auto hr = static_cast<HRESULT>(std::stoul(code, nullptr, 16));
        std::string expected = name == "DDERR_OUTOFVIDEOMEMORY" ? kOutOfVideoMemoryText : name;
        EXPECT_EQ(HXPDDrawErrorName(hr), expected) << code;
        ++rows;
    }
    // Exactly 100 rows must be checked, so a list that lost rows fails here.
    EXPECT_EQ(rows, 100);
}

TEST_F(ErrorNames, EdgeRowsAndNeighbours) {
    struct Case {
        HRESULT code;
        const char* directDraw;
        const char* retainedMode;
    };
    // The first five COM codes have DirectDraw aliases with the same values, so they show the
    // DDERR name; E_NOINTERFACE has none.
    const Case cases[] = {
        // Generic COM results: DirectDraw names only.
        {E_NOTIMPL, "DDERR_UNSUPPORTED", "Unknown Error"},
        {E_FAIL, "DDERR_GENERIC", "Unknown Error"},
        {CO_E_NOTINITIALIZED, "DDERR_NOTINITIALIZED", "Unknown Error"},
        {E_OUTOFMEMORY, "DDERR_OUTOFMEMORY", "Unknown Error"},
        {E_INVALIDARG, "DDERR_INVALIDPARAMS", "Unknown Error"},
        {E_NOINTERFACE, "Unknown Error", "Unknown Error"},
        {DDERR_OUTOFVIDEOMEMORY, kOutOfVideoMemoryText, "Unknown Error"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST", "Unknown Error"},
        {DDERR_NOTPAGELOCKED, "DDERR_NOTPAGELOCKED", "Unknown Error"},
        // The retained-mode range and just outside it.
        {static_cast<HRESULT>(0x8876030C), "Unknown Error", "Unknown Error"},
        {D3DRMERR_BADOBJECT, "Unknown Error", "D3DRMERR_BADOBJECT"},
        {D3DRMERR_BADVALUE, "Unknown Error", "D3DRMERR_BADVALUE"},
        {D3DRMERR_UNABLETOEXECUTE, "Unknown Error", "D3DRMERR_UNABLETOEXECUTE"},
        {static_cast<HRESULT>(0x8876031A), "Unknown Error", "Unknown Error"},
        {S_OK, "Unknown Error", "Unknown Error"},
        {0x12345678, "Unknown Error", "Unknown Error"},
    };
    for (const Case& c : cases) {
        // The failing code is printed in hex.
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        EXPECT_STREQ(HXPDDrawErrorName(c.code), c.directDraw);
        EXPECT_STREQ(HXPRMErrorName(c.code), c.retainedMode);
    }
}

// The fatal path runs in a child process whose message box writes what it
// was asked to show, and from where, into a file; the parent reads it back.
class FatalReports : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The child is forked from here, so it writes where the parent reads;
        // the process id keeps runs side by side apart.
        GTEST_FLAG_SET(death_test_style, "fast");
        // ::testing::TempDir() supplies the directory.
        record = ::testing::TempDir() + "/zv_fatal_box_" + std::to_string(getpid());
        // A file left by an earlier run would otherwise be read back as this run's output.
        std::remove(record.c_str());
    }

    // Installs, in the child, a box that records and answers OK.
    static void RecordBoxesInto(const std::string& path) {
        // Appends, so a second box in one child shows up as a second record and fails the OneBox
        // comparison; fatalText is 1 only when the box got g_hxp.fatalText's own address.
        zv::testing::SetMessageBoxPresenter([path](const char* text, UINT type, UINT helpId) {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out << "type=" << type << " help=" << helpId
                << " fatalText=" << (text == g_hxp.fatalText) << "\n"
                << text << "\n";
            return IDOK;
        });
    }

    // Empty when the child never wrote the file.
    std::string Recorded() const {
        std::ifstream in(record, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string OneBox(const std::string& text) {
        // Type 0 is MB_OK and help 0 means none.
        return "type=0 help=0 fatalText=1\n" + text + "\n";
    }

    std::string record;
};

TEST_F(FatalReports, ResultsShowTheirNameUnderTheReportersHeadingThenExitWithOne) {
    struct Case {
        void (*reporter)(HRESULT);
        HRESULT code;
        std::string shown;
    };
    // Each reporter uses only its own table: a retained-mode code under HXPDDrawError, and a
    // DirectDraw code under HXPRMError, both show "Unknown Error".
    const Case cases[] = {
        {HXPDDrawError, DDERR_SURFACELOST, "DirectDraw Error DDERR_SURFACELOST"},
        {HXPDDrawError, DDERR_OUTOFVIDEOMEMORY,
         std::string("DirectDraw Error ") + kOutOfVideoMemoryText},
        {HXPDDrawError, E_OUTOFMEMORY, "DirectDraw Error DDERR_OUTOFMEMORY"},
        {HXPDDrawError, D3DRMERR_BADVALUE, "DirectDraw Error Unknown Error"},
        {HXPRMError, D3DRMERR_BADVALUE, "Direct3D-RM Error : D3DRMERR_BADVALUE"},
        {HXPRMError, E_OUTOFMEMORY, "Direct3D-RM Error : Unknown Error"},
        {HXPRMError, static_cast<HRESULT>(0x8876031A), "Direct3D-RM Error : Unknown Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Removed before each case because the presenter appends.
        std::remove(record.c_str());
        // The empty pattern leaves the child's stderr unchecked; only the exit code and the
        // recorded box count.
        EXPECT_EXIT(
            {
                RecordBoxesInto(record);
                c.reporter(c.code);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(Recorded(), OneBox(c.shown));
    }
}

TEST_F(FatalReports, FatalShowsItsTextAtMost2047BytesLong) {
    const std::string longText(3000, 'x');
    const struct {
        std::string given;
        std::string shown;
    } cases[] = {
        {"IDirect3DRMの取得に失敗しました", "IDirect3DRMの取得に失敗しました"},
        {"", ""},
        {longText, longText.substr(0, 2047)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.size());
        std::remove(record.c_str());
        EXPECT_EXIT(
            {
                RecordBoxesInto(record);
                HXPFatal(c.given.c_str());
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(Recorded(), OneBox(c.shown));
    }
}

} // namespace
