// The build installed into a prefix of the test's own, and the installed
// program started the two ways a user starts it: from a terminal through
// bin/zevra, and from the desktop through its entry, with the launcher's
// startup notification. Then the same tree as a Debian package, checked as
// an archive would check it and unpacked into a root of the test's own.
#include "desktop.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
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

// The program an entry's Exec line starts, without the file it is given.
std::string EntryProgram(const std::string& exec) {
    const std::string file = " %f";
    if (exec.size() >= file.size() &&
        exec.compare(exec.size() - file.size(), file.size(), file) == 0)
        return Unquoted(exec.substr(0, exec.size() - file.size()));
    return Unquoted(exec);
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sizes of the hicolor theme that desktops and software centres look
// for; the centres want 64 pixels or more.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

fs::path IconFile(const fs::path& share, int size) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return share / "icons" / "hicolor" / folder / "apps" / "zevra.png";
}

// The lines of a checker's report that name a finding of one of the kinds,
// such as "W: org.example.zevra:~: category-invalid" for a warning.
std::vector<std::string> Findings(const std::string& report, const std::string& kinds) {
    std::vector<std::string> findings;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        auto start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.size() > start + 2 && line[start + 1] == ':' &&
            line[start + 2] == ' ' && kinds.find(line[start]) != std::string::npos)
            findings.push_back(line);
    }
    return findings;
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

    fs::path entry = Share() / "applications" / "zevra.desktop";
    int valid = -1;
    std::string complaints = Output("desktop-file-validate '" + entry.string() + "' 2>&1", &valid);
    EXPECT_EQ(valid, 0) << complaints;
    EXPECT_EQ(complaints, "");
    auto keys = DesktopEntry(entry);
    EXPECT_EQ(keys["Name"], "Zevra");
    EXPECT_EQ(EntryProgram(keys["Exec"]), (Bin() / "zevra").string());
    // A file manager's "Open with" hands it one picture file.
    EXPECT_TRUE(keys["Exec"].ends_with(" %f")) << keys["Exec"];
    EXPECT_EQ(keys["MimeType"], "image/bmp;image/png;image/jpeg;image/gif;image/webp;image/tiff;");
    EXPECT_EQ(keys["Path"], DataDir().string());
    EXPECT_EQ(keys["Icon"], "zevra");
    // The launcher shows that the program is starting until its window is
    // there, and knows the window by its class.
    EXPECT_EQ(keys["StartupNotify"], "true");
    EXPECT_EQ(keys["StartupWMClass"], "Zevra");

    // The program finds the platform library in its own folder, not in the
    // build.
    std::string libraries = Output("ldd '" + (ProgramDir() / "zevra").string() + "'");
    EXPECT_NE(
        libraries.find("libzv_platform.so => " + (ProgramDir() / "libzv_platform.so").string()),
        std::string::npos)
        << libraries;
}

// Every size of the theme is there, square at its size; the larger ones are
// whole-pixel enlargements of a smaller one, so that they stay as crisp as
// the art.
TEST_F(Installed, PutsTheIconAtEverySizeOfTheThemeEachCrisp) {
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        fs::path png = IconFile(Share(), size);
        ASSERT_TRUE(fs::is_regular_file(png));
        EXPECT_EQ(Output("identify -format '%m %wx%h' '" + png.string() + "'"),
                  "PNG " + std::to_string(size) + "x" + std::to_string(size));
    }

    struct Enlargement {
        int size;
        int from;
    };
    const Enlargement kEnlargements[] = {{48, 24}, {64, 32}, {128, 32}, {256, 32}};
    for (const Enlargement& enlargement : kEnlargements) {
        SCOPED_TRACE(std::to_string(enlargement.size) + " from " +
                     std::to_string(enlargement.from));
        Image bigAlpha, smallAlpha;
        Image big = ReadPicture(IconFile(Share(), enlargement.size).string(), &bigAlpha);
        Image small = ReadPicture(IconFile(Share(), enlargement.from).string(), &smallAlpha);
        ASSERT_EQ(big.width, enlargement.size);
        ASSERT_EQ(small.width, enlargement.from);
        int differing = 0, opaque = 0;
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x) {
                int sx = x * enlargement.from / enlargement.size;
                int sy = y * enlargement.from / enlargement.size;
                if (bigAlpha.at(x, y) != smallAlpha.at(sx, sy) ||
                    (smallAlpha.at(sx, sy) != 0 && big.at(x, y) != small.at(sx, sy)))
                    ++differing;
                opaque += bigAlpha.at(x, y) != 0;
            }
        EXPECT_EQ(differing, 0);
        // Not a blank picture: the art fills most of its square.
        EXPECT_GT(opaque, big.width * big.height / 2);
    }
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
                   return std::pair{EntryProgram(keys["Exec"]), keys["Path"]};
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a launcher sees of a program it starts with startup notification: the
// messages broadcast on the root window, as "remove: ID=..." once the program
// is up.
class StartupMessages {
public:
    StartupMessages() : m_x(XOpenDisplay(nullptr), XCloseDisplay) {
        if (m_x == nullptr)
            return;
        XSelectInput(m_x.get(), DefaultRootWindow(m_x.get()), PropertyChangeMask);
        XSync(m_x.get(), False);
    }
    bool Ready() const { return m_x != nullptr; }

    // The messages complete so far, each as its type and its keys' values.
    struct Message {
        std::string type;
        std::map<std::string, std::string> keys;
    };
    std::vector<Message> Received() {
        const Atom begin = XInternAtom(m_x.get(), "_NET_STARTUP_INFO_BEGIN", False);
        const Atom more = XInternAtom(m_x.get(), "_NET_STARTUP_INFO", False);
        while (XPending(m_x.get()) > 0) {
            XEvent event;
            XNextEvent(m_x.get(), &event);
            if (event.type != ClientMessage || event.xclient.format != 8)
                continue;
            if (event.xclient.message_type == begin)
                m_partial.clear();
            else if (event.xclient.message_type != more)
                continue;
            // Twenty bytes a piece, the message ending at its first zero.
            for (char c : event.xclient.data.b) {
                if (c == 0) {
                    m_messages.push_back(Parsed(m_partial));
                    m_partial.clear();
                    break;
                }
                m_partial += c;
            }
        }
        return m_messages;
    }

private:
    // "type: KEY=value KEY="quoted \"value\"" ...
    static Message Parsed(const std::string& text) {
        Message message;
        auto colon = text.find(':');
        message.type = text.substr(0, colon);
        size_t at = colon == std::string::npos ? text.size() : colon + 1;
        while (at < text.size()) {
            while (at < text.size() && text[at] == ' ')
                ++at;
            auto equals = text.find('=', at);
            if (equals == std::string::npos)
                break;
            std::string key = text.substr(at, equals - at), value;
            bool quoted = false;
            for (at = equals + 1; at < text.size(); ++at) {
                char c = text[at];
                if (c == '\\' && at + 1 < text.size())
                    value += text[++at];
                else if (c == '"')
                    quoted = !quoted;
                else if (c == ' ' && !quoted)
                    break;
                else
                    value += c;
            }
            message.keys[key] = value;
        }
        return message;
    }

    std::unique_ptr<::Display, int (*)(::Display*)> m_x;
    std::string m_partial;
    std::vector<Message> m_messages;
};

// A text property of a window; empty when it has none.
std::string TextProperty(::Display* x, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return text;
}

// Started from its desktop entry by a launcher that asks for startup
// notification, the program's window carries the launcher's id (on itself
// or on its group leader, where window managers look), the launcher hears
// that the start is complete, and the window is of the class the entry
// names.
// The launcher leaves the caller's folder for the picture's: a picture named
// from the caller's folder must still be found, as the desktop entry's
// file or a name typed in a terminal.
TEST_F(Installed, TheLauncherFindsAPictureNamedFromTheCallersFolder) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("zevra-caller-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* file;
    };
    const Case cases[] = {
        {"a name with spaces", {"my picture.png"}, "my picture.png"},
        {"a name starting with a dash, after --", {"--", "-dashed.png"}, "-dashed.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int made = -1;
        // Red on the left half, blue on the right.
        Output("cd '" + folder.string() + "' && convert -size 150x300 xc:red xc:blue +append ./'" +
                   c.file + "'",
               &made);
        ASSERT_EQ(made, 0);
        std::vector<std::string> command = {(Bin() / "zevra").string()};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        Display display(true);
        ASSERT_TRUE(display.Ready());
        Program zevra(command, folder.string());
        unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(display.ActivateAndWait(window));
        EXPECT_TRUE(Eventually([&] {
            Image shown = display.GrabClient(window);
            return shown.width > 400 && (shown.at(120, 200) & 0xFFFFFF) == 0xFF0000 &&
                   (shown.at(370, 200) & 0xFFFFFF) == 0x0000FF;
        }));
        display.Key("Escape");
        EXPECT_EQ(zevra.WaitForExit(), 0);
    }
    fs::remove_all(folder);
}

TEST_F(Installed, StartedWithAStartupIdItsWindowCarriesItAndEndsTheLaunchFeedback) {
    auto keys = DesktopEntry(Share() / "applications" / "zevra.desktop");
    ASSERT_EQ(keys["StartupNotify"], "true");
    Display display(true);
    ASSERT_TRUE(display.Ready());
    StartupMessages messages;
    ASSERT_TRUE(messages.Ready());
    const std::string id = "zevra-install-test-" + std::to_string(getpid());
    Program zevra({"env", "DESKTOP_STARTUP_ID=" + id, EntryProgram(keys["Exec"])}, keys["Path"]);
    unsigned long window = WaitForWindow(display, zevra.Pid(), "Zevra");
    ASSERT_NE(window, 0u);

    std::unique_ptr<::Display, int (*)(::Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(x, nullptr);
    std::string carried = TextProperty(x.get(), window, "_NET_STARTUP_ID");
    if (XWMHints* hints = XGetWMHints(x.get(), window)) {
        if (carried.empty() && (hints->flags & WindowGroupHint) != 0)
            carried = TextProperty(x.get(), hints->window_group, "_NET_STARTUP_ID");
        XFree(hints);
    }
    EXPECT_EQ(carried, id);
    XClassHint windowClass{};
    ASSERT_NE(XGetClassHint(x.get(), window, &windowClass), 0);
    EXPECT_STREQ(windowClass.res_class, keys["StartupWMClass"].c_str());
    XFree(windowClass.res_name);
    XFree(windowClass.res_class);

    EXPECT_TRUE(Eventually([&] {
        for (const auto& message : messages.Received())
            if (message.type == "remove" && message.keys.count("ID") == 1 &&
                message.keys.at("ID") == id)
                return true;
        return false;
    })) << "the launcher never hears that the start is complete";

    ASSERT_TRUE(display.ActivateAndWait(window));
    display.Key("Escape");
    EXPECT_EQ(zevra.WaitForExit(), 0);
}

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
    // WebP pictures open where the toolkit's WebP loader is installed.
    EXPECT_NE(Field("Recommends").find("webp-pixbuf-loader"), std::string::npos);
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
        usr / "share" / "man" / "man6" / "zevra.6.gz",
        usr / "share" / "doc" / "zevra" / "copyright",
        usr / "share" / "doc" / "zevra" / "changelog.gz",
    };
    for (const fs::path& file : kFiles) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    for (int size : kIconSizes) {
        EXPECT_TRUE(fs::is_regular_file(IconFile(usr / "share", size))) << size;
    }

    // No maintainer scripts and no configuration files: either would keep
    // the package in dpkg's list after `dpkg -r` until it is purged, and the
    // private library needs no ldconfig, being found through the run path.
    std::string control =
        Output("dpkg-deb --ctrl-tarfile '" + package.string() + "' | tar -t | sort");
    EXPECT_EQ(control, "./control\n./md5sums\n");

    // Lintian finds nothing to warn about.
    int linted = -1;
    std::string lint = Output("lintian '" + package.string() + "' 2>/dev/null", &linted);
    EXPECT_EQ(linted, 0) << lint;
    EXPECT_EQ(Findings(lint, "EW"), std::vector<std::string>{}) << lint;

    // The entry names the installed launcher and picture folder, not the
    // folder the package was made in.
    auto keys = DesktopEntry(usr / "share" / "applications" / "zevra.desktop");
    EXPECT_EQ(EntryProgram(keys["Exec"]), "/usr/bin/zevra");
    EXPECT_EQ(keys["Path"], "/usr/share/zevra");

    std::vector<fs::path> metainfo;
    for (const auto& entry : fs::directory_iterator(usr / "share" / "metainfo"))
        metainfo.push_back(entry.path());
    ASSERT_EQ(metainfo.size(), 1u);
    int valid = -1;
    std::string report =
        Output("appstreamcli validate --no-net '" + metainfo[0].string() + "' 2>&1", &valid);
    EXPECT_EQ(valid, 0) << report;
    // The whole tree, with the desktop entry the metadata names, without even
    // a pedantic hint.
    report = Output("appstreamcli validate-tree --pedantic --no-net '" + Root().string() + "' 2>&1",
                    &valid);
    EXPECT_EQ(valid, 0) << report;
    EXPECT_EQ(Findings(report, "EWIP"), std::vector<std::string>{}) << report;
    // Software centres show the icon the metadata names, from the theme.
    std::string metadata = FileBytes(metainfo[0]);
    const std::string stockIcon = "<icon type=\"stock\">";
    auto icon = metadata.find(stockIcon);
    ASSERT_NE(icon, std::string::npos) << metadata;
    icon += stockIcon.size();
    EXPECT_EQ(metadata.substr(icon, metadata.find('<', icon) - icon), keys["Icon"]);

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
