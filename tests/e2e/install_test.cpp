// The build installed into a prefix of the test's own, and the installed
// program started the two ways a user starts it: from a terminal through
// bin/zevra, and from the desktop through its entry. Then the same tree as a
// Debian package, unpacked into a root of the test's own.
#include "desktop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zv::e2e {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> DesktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (auto equals = line.find('='); equals != std::string::npos && line[0] != '[')
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    return keys;
}

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Installed : public ::testing::Test {
public:
    static fs::path Bin() { return prefix / ZV_INSTALL_BINDIR; }
    static fs::path ProgramDir() { return prefix / ZV_INSTALL_LIBDIR / "zevra"; }
    static fs::path DataDir() { return prefix / ZV_INSTALL_DATADIR / "zevra"; }
    static fs::path Share() { return prefix / ZV_INSTALL_DATADIR; }

protected:
    static void SetUpTestSuite() {
        prefix = fs::path(::testing::TempDir()) / ("zevra-prefix-" + std::to_string(getpid()));
        fs::remove_all(prefix);
        installed = Output("cmake --install '" + std::string(ZV_BINARY_DIR) + "' --prefix '" +
                               prefix.string() + "' 2>&1",
                           &status);
    }
    static void TearDownTestSuite() { fs::remove_all(prefix); }

    void SetUp() override { ASSERT_EQ(status, 0) << installed; }

    static inline fs::path prefix;
    static inline std::string installed;
    static inline int status = -1;
};

TEST_F(Installed, PutsEachFileWhereTheDesktopAndTheProgramLookForIt) {
    struct Wanted {
        fs::path file;
        bool executable;
    };
    const Wanted kFiles[] = {
        {Bin() / "zevra", true},
        {ProgramDir() / "zevra", true},
        {ProgramDir() / "ddraw.so", false},
        {ProgramDir() / "d3drm.so", false},
        {ProgramDir() / "libzv_platform.so", false},
        {DataDir() / "Can1.bmp", false},
        {Share() / "applications" / "zevra.desktop", false},
        {Share() / "icons" / "hicolor" / "16x16" / "apps" / "zevra.png", false},
        {Share() / "icons" / "hicolor" / "32x32" / "apps" / "zevra.png", false},
    };
    for (const Wanted& wanted : kFiles) {
        SCOPED_TRACE(wanted.file.string());
        ASSERT_TRUE(fs::is_regular_file(wanted.file));
        if (wanted.executable) {
            EXPECT_EQ(access(wanted.file.c_str(), X_OK), 0);
        }
    }
    EXPECT_EQ(FileBytes(DataDir() / "Can1.bmp"),
              FileBytes(std::string(ZV_SOURCE_DIR) + "/data/Can1.bmp"));

    for (int size : {16, 32}) {
        std::string png =
            (Share() / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
             "apps" / "zevra.png")
                .string();
        EXPECT_EQ(Output("identify -format '%m %wx%h' '" + png + "'"),
                  "PNG " + std::to_string(size) + "x" + std::to_string(size));
    }

    fs::path entry = Share() / "applications" / "zevra.desktop";
    int valid = -1;
    std::string complaints = Output("desktop-file-validate '" + entry.string() + "' 2>&1", &valid);
    EXPECT_EQ(valid, 0) << complaints;
    EXPECT_EQ(complaints, "");
    auto keys = DesktopEntry(entry);
    EXPECT_EQ(keys["Name"], "Zevra");
    EXPECT_EQ(Unquoted(keys["Exec"]), (Bin() / "zevra").string());
    EXPECT_EQ(keys["Path"], DataDir().string());
    EXPECT_EQ(keys["Icon"], "zevra");

    // The program finds the platform library in its own folder, not in the
    // build.
    std::string libraries = Output("ldd '" + (ProgramDir() / "zevra").string() + "'");
    EXPECT_NE(
        libraries.find("libzv_platform.so => " + (ProgramDir() / "libzv_platform.so").string()),
        std::string::npos)
        << libraries;
}

struct Launch {
    const char* name;
    // The command and the folder it is started in.
    std::function<std::pair<std::string, std::string>()> how;
};

void PrintTo(const Launch& launch, std::ostream* os) {
    *os << launch.name;
}

class InstalledRun : public Installed, public ::testing::WithParamInterface<Launch> {};

// Started by `command` in `folder`, the program draws the picture with the
// modules and library of `programDir` and ends with status 0 on Escape.
void ExpectRunsFrom(const std::string& command, const std::string& folder,
                    const fs::path& programDir) {
    Display display(true);
    ASSERT_TRUE(display.Ready());
    Program zevra(command, folder);
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(display.ActivateAndWait(window));
    Display::DrawCounter frames(display, window);
    ASSERT_TRUE(Eventually([&] { return frames.Count() >= 5; })) << "no frames";

    Image picture = ReadPicture(std::string(ZV_SOURCE_DIR) + "/data/Can1.bmp");
    EXPECT_GE(PictureMatch(display.GrabClient(window), picture), 0.97);

    // Every library of ours in the process comes from the installation.
    std::istringstream maps(FileBytes("/proc/" + std::to_string(zevra.Pid()) + "/maps"));
    std::map<std::string, std::string> loaded;
    for (std::string line; std::getline(maps, line);) {
        auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        fs::path file = line.substr(slash);
        loaded[file.filename().string()] = file.parent_path().string();
    }
    for (const char* name : {"zevra", "libzv_platform.so", "ddraw.so", "d3drm.so"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(loaded.count(name), 1u);
        EXPECT_EQ(loaded[name], programDir.string());
    }

    display.Key("Escape");
    EXPECT_EQ(zevra.WaitForExit(), 0);
}

TEST_P(InstalledRun, DrawsThePictureWithTheInstalledModulesAndEndsWithZeroOnEscape) {
    auto [command, folder] = GetParam().how();
    ExpectRunsFrom(command, folder, ProgramDir());
}

INSTANTIATE_TEST_SUITE_P(
    Installed, InstalledRun,
    ::testing::Values(
        // From a terminal anywhere: the launcher goes to the picture's folder.
        Launch{"Launcher",
               [] {
                   return std::pair{(InstalledRun::Bin() / "zevra").string(), std::string("/")};
               }},
        // From the desktop: its entry names the command and the folder.
        Launch{"DesktopEntry",
               [] {
                   auto keys =
                       DesktopEntry(InstalledRun::Share() / "applications" / "zevra.desktop");
                   return std::pair{Unquoted(keys["Exec"]), keys["Path"]};
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The package made from this build by CPack, in a folder of the test's own,
// and unpacked there as dpkg would install it.
class Packaged : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = fs::path(::testing::TempDir()) / ("zevra-package-" + std::to_string(getpid()));
        fs::remove_all(folder);
        made = Output("cpack -G DEB -B '" + folder.string() + "' --config '" +
                          std::string(ZV_BINARY_DIR) + "/CPackConfig.cmake' 2>&1",
                      &status);
        package = folder / ("zevra_" ZV_VERSION "_amd64.deb");
        if (status == 0)
            made += Output("dpkg-deb -x '" + package.string() + "' '" + Root().string() + "' 2>&1",
                           &status);
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    void SetUp() override { ASSERT_EQ(status, 0) << made; }

    static fs::path Root() { return folder / "root"; }
    static std::string Field(const std::string& name) {
        std::string value = Output("dpkg-deb -f '" + package.string() + "' " + name);
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    static inline fs::path folder;
    static inline fs::path package;
    static inline std::string made;
    static inline int status = -1;
};

// One test, so that the package is made once: its control data, its files,
// and the unpacked program run.
TEST_F(Packaged, NamesItselfDependsOnToolkitAndFontHoldsItsFilesUnderUsrAndRuns) {
    EXPECT_EQ(Field("Package"), "zevra");
    EXPECT_EQ(Field("Version"), ZV_VERSION);
    EXPECT_EQ(Field("Architecture"), "amd64");
    std::string depends = Field("Depends");
    for (const char* needed : {"fonts-ipafont-gothic", "libwx", "libgtk-3-0", "libc6"}) {
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " not in " << depends;
    }

    const fs::path usr = Root() / "usr";
    const fs::path kFiles[] = {
        usr / "bin" / "zevra",
        usr / "lib" / "zevra" / "zevra",
        usr / "lib" / "zevra" / "ddraw.so",
        usr / "lib" / "zevra" / "d3drm.so",
        usr / "lib" / "zevra" / "libzv_platform.so",
        usr / "share" / "zevra" / "Can1.bmp",
        usr / "share" / "applications" / "zevra.desktop",
        usr / "share" / "icons" / "hicolor" / "16x16" / "apps" / "zevra.png",
        usr / "share" / "icons" / "hicolor" / "32x32" / "apps" / "zevra.png",
        usr / "share" / "man" / "man6" / "zevra.6.gz",
        usr / "share" / "doc" / "zevra" / "copyright",
        usr / "share" / "doc" / "zevra" / "changelog.gz",
    };
    for (const fs::path& file : kFiles) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }

    // The entry names the installed launcher and picture folder, not the
    // folder the package was made in.
    auto keys = DesktopEntry(usr / "share" / "applications" / "zevra.desktop");
    EXPECT_EQ(Unquoted(keys["Exec"]), "/usr/bin/zevra");
    EXPECT_EQ(keys["Path"], "/usr/share/zevra");

    std::vector<fs::path> metainfo;
    for (const auto& entry : fs::directory_iterator(usr / "share" / "metainfo"))
        metainfo.push_back(entry.path());
    ASSERT_EQ(metainfo.size(), 1u);
    int valid = -1;
    std::string report =
        Output("appstreamcli validate --no-net '" + metainfo[0].string() + "' 2>&1", &valid);
    EXPECT_EQ(valid, 0) << report;

    // The man page reads as one, with the sections a user looks for.
    std::string man =
        Output("MANWIDTH=80 man -l '" + (usr / "share" / "man" / "man6" / "zevra.6.gz").string() +
               "' 2>&1 | col -b");
    for (const char* section : {"NAME", "SYNOPSIS", "KEYS", "OUTPUT", "EXIT STATUS", "FILES"}) {
        EXPECT_NE(man.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }

    // Started through the unpacked launcher, it uses the unpacked program,
    // modules and picture.
    ExpectRunsFrom((Root() / "usr" / "bin" / "zevra").string(), "/",
                   Root() / "usr" / "lib" / "zevra");
}

} // namespace
} // namespace zv::e2e
