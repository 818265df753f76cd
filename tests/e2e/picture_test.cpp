// A picture of the user's own: named on the command line, or dropped on the
// window from another program through the drag-and-drop protocol.
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zv::e2e {
namespace {

namespace fs = std::filesystem;

// 0xRRGGBB values of the four quadrants; kGreen matches the xc:lime that MakeQuadrants asks
// convert for.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// The largest difference over the three colour bytes, so one channel far off fails a match even
// when the others agree. For example, 0xF03010 against 0xFF0000 gives max(15, 48, 16) = 48.
int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// A folder of the test's own for the pictures it makes.
class Folder {
public:
    // TempName makes the path unique per process and per call, so two folders with the same stem
    // never collide.
    explicit Folder(const std::string& stem) : m_path(TempName(stem)) {
        fs::create_directories(m_path);
    }
    // Runs on every way out of the test, including a failed ASSERT, so the pictures do not outlive
    // it.
    ~Folder() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Quadrants red, green / blue, yellow in the centred square of a picture of
// the given size, with black margins beside or above and below it.
bool MakeQuadrants(const fs::path& file, int width, int height, const std::string& options = "") {
    // The square's side is the smaller dimension. For 400 x 300, half is 150, the 300-pixel square
    // sits 50 pixels in from each side, and -extent pads those margins with black.
    const int half = std::min(width, height) / 2;
    // Two half-sized tiles side by side make each row (+append), and the rows are stacked
    // (-append). Options come before the output name so they apply to the written file, e.g. JPEG
    // quality. The name is single-quoted so spaces survive the shell.
    const std::string command =
        "convert -size " + std::to_string(half) + "x" + std::to_string(half) +
        " xc:red xc:lime +append \\( -size " + std::to_string(half) + "x" + std::to_string(half) +
        " xc:blue xc:yellow +append \\) -append -background black -gravity center -extent " +
        std::to_string(width) + "x" + std::to_string(height) + " " + options + " '" +
        file.string() + "'";
    int status = -1;
    Output(command, &status);
    // A zero status alone is not taken as success; the file must also be there.
    return status == 0 && fs::exists(file);
}

// The grid's 490 pixels show the square's 256: each quadrant's middle, well
// away from the seams the surface's shimmer moves, has its colour.
std::string QuadrantProblem(const Image& client) {
    struct Spot {
        int x, y;
        uint32_t colour;
    };
    // 122 and 367 are about a quarter and three quarters of 490 (122.5 and 367.5), the middle of
    // each quadrant.
    const Spot spots[] = {
        {122, 122, kRed}, {367, 122, kGreen}, {122, 367, kBlue}, {367, 367, kYellow}};
    for (const Spot& spot : spots) {
        // A grab smaller than a spot fails with a reason instead of reading outside the image.
        if (spot.x >= client.width || spot.y >= client.height)
            return "client area too small";
        // Only the low 24 bits are compared with the 0xRRGGBB colours.
        const uint32_t shown = client.at(spot.x, spot.y) & 0xFFFFFF;
        // A limit of 40 per channel lets the shimmer and screens of 8 and 16 bits pass while any
        // wrong quadrant fails.
        if (ChannelDistance(shown, spot.colour) > 40) {
            char text[96];
            std::snprintf(text, sizeof text, "at %d,%d: %06x, not %06x", spot.x, spot.y, shown,
                          spot.colour);
            return text;
        }
    }
    // The empty string means all four spots matched; ShowsQuadrants depends on this.
    return "";
}

// Waits until the window shows the four quadrants; the last problem seen
// otherwise.
::testing::AssertionResult ShowsQuadrants(const Display& display, unsigned long window) {
    std::string problem;
    // Each try grabs afresh; problem keeps the last try's reason for the failure message.
    if (Eventually([&] {
            problem = QuadrantProblem(display.GrabClient(window));
            return problem.empty();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}

// A description for SCOPED_TRACE, a file name whose extension picks the format, the size given to
// MakeQuadrants, and extra convert options.
struct ShownCase {
    const char* what;
    const char* name;
    int width, height;
    const char* options;
};

TEST(Picture, GivenAsTheArgumentShowsItsQuadrantsInPlace) {
    Folder folder("zevra-pictures");
    const ShownCase cases[] = {
        {"a PNG, wide, with a margin either side", "wide.png", 400, 300, ""},
        {"a JPEG whose name has spaces", "my holiday photo.jpg", 300, 500, "-quality 95"},
        {"a large JPEG, decoded at a fraction of its size", "large.jpg", 6000, 4000, "-quality 85"},
    };
    // Each case gets its own display and program, so no window state carries over between cases.
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path picture = folder / c.name;
        ASSERT_TRUE(MakeQuadrants(picture, c.width, c.height, c.options));
        Display display(true);
        ASSERT_TRUE(display.Ready());
        Program zevra({ProgramPath(), picture.string()}, DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        EXPECT_TRUE(ShowsQuadrants(display, window));
        // The same set-up as for the program's own picture, and nothing more
        // said.
        std::vector<std::string> wanted = {"HXP:Resize Window"};
        // "HXP:Resize Window" must come before the set-up lines for the template client size. A
        // negative result from FindInOrder counts as not found.
        for (const std::string& line : SetupLines(kTemplateClient))
            wanted.push_back(line);
        EXPECT_GE(FindInOrder(zevra.ProgramLines(), wanted), 0)
            << ::testing::PrintToString(zevra.ProgramLines());
        // "zevra:" starts the program's complaints about files, so a readable picture must produce
        // none. rfind at position 0 tests a prefix.
        for (const std::string& line : zevra.Lines())
            EXPECT_NE(line.rfind("zevra:", 0), 0u) << line;
        display.Key("Escape");
        // Escape closes the window, and a normal end gives status 0.
        EXPECT_EQ(zevra.WaitForExit(), 0);
    }
}

// A palettised screen shows the picture through the graphics layer's
// palette, and 16 bits through 565 pixels: the quadrants stay in place.
TEST(Picture, ShowsItsQuadrantsOnScreensOfFewerColours) {
    Folder folder("zevra-depths");
    const fs::path picture = folder / "quadrants.png";
    // Made once and shown at both depths.
    ASSERT_TRUE(MakeQuadrants(picture, 300, 200));
    for (int depth : {8, 16}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        // The second argument is the screen size; the third gives the depth and no extra server
        // arguments.
        Display display(true, {1024, 768}, {depth, {}});
        ASSERT_TRUE(display.Ready());
        Program zevra({ProgramPath(), picture.string()}, DataDir());
        unsigned long window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
        EXPECT_TRUE(ShowsQuadrants(display, window));
        display.Key("Escape");
        EXPECT_EQ(zevra.WaitForExit(), 0);
    }
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    // The reflected CRC-32 that PNG chunks carry, computed bit by bit. 0u - (crc & 1) is all ones
    // only when the low bit is set, so the polynomial is XORed in only then. It starts from all
    // ones and is complemented at the end.
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores lengths, sizes and CRCs.
std::string BigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The start of a PNG file claiming the given size, up to its first pixel
// data: a loader that believed it would ask for width x height pixels.
bool MakePngHeaderOnly(const fs::path& file, uint32_t width, uint32_t height) {
    // The chunk type is part of the string because the CRC covers the type and the data but not
    // the length.
    const std::string header =
        "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream out(file, std::ios::binary);
    // After the signature and IHDR comes an IDAT chunk that claims 1000 bytes and supplies only
    // its type and two more, so the file ends before any pixel data.
    out << "\x89PNG\r\n\x1a\n"
        << BigEndian(13) << header << BigEndian(Crc32(header)) << BigEndian(1000) << "IDAT\x78\x9c";
    return bool(out);
}

// make creates the bad file at the path and returns false if it could not. reason is the text
// expected in the parentheses of the program's message.
struct UnreadableCase {
    const char* what;
    std::function<bool(const fs::path&)> make;
    const char* reason;
};

TEST(Picture, UnreadableShowsTheBoxSaysWhyAndEndsWithStatusOne) {
    Folder folder("zevra-unreadable");
    const UnreadableCase cases[] = {
        {"missing", [](const fs::path&) { return true; }, "No such file or directory"},
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "Is a directory"},
        // Opening it for reading would wait for a writer forever.
        {"a FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; },
         "not a regular file"},
        {"text", [](const fs::path& p) { return bool(std::ofstream(p) << "not a picture\n"); },
         "Unrecognized image file format"},
        {"a JPEG cut short",
         [](const fs::path& p) {
             // convert picks the format from the extension, so the JPEG is made under a ".jpg"
             // name and renamed to the extensionless path afterwards.
             fs::path whole = p;
             whole += ".whole.jpg";
             if (!MakeQuadrants(whole, 400, 400))
                 return false;
             // Keeping only the first half leaves the headers intact but cuts off the compressed
             // data.
             fs::resize_file(whole, fs::file_size(whole) / 2);
             fs::rename(whole, p);
             return true;
         },
         "the file ends before the picture does"},
        {"a PNG too large to decode",
         [](const fs::path& p) { return MakePngHeaderOnly(p, 20000, 15000); },
         "too large to decode: 20000 x 15000 pixels"},
    };
    int index = 0;
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The index gives each case its own name, e.g. "picture 0", with a space to be escaped
        // nowhere.
        const fs::path picture = folder / ("picture " + std::to_string(index++));
        ASSERT_TRUE(c.make(picture));
        Display display(true);
        ASSERT_TRUE(display.Ready());
        Program zevra({ProgramPath(), picture.string()}, DataDir());
        unsigned long window = 0, box = 0;
        ASSERT_NO_FATAL_FAILURE(AwaitMessageBox(display, zevra, window, box));
        EXPECT_EQ(display.Title(box), "Zevra");
        // Return dismisses the box, after which an unreadable file must end the program with
        // status 1.
        display.Key("Return");
        EXPECT_EQ(zevra.WaitForExit(), 1);
        const std::string said =
            "zevra: " + picture.string() + "ﾌｧｲﾙが読み込めません (" + c.reason + ")";
        std::vector<std::string> lines = zevra.Lines();
        // Exactly once: a repeated complaint fails as much as a missing one.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), said), 1)
            << ::testing::PrintToString(lines);
    }
}

// Another program dragging files onto a window: the source side of the
// drag-and-drop protocol, offering the files as a URI list.
class DragSource {
public:
    // Its own connection to the server named by DISPLAY, apart from the program's. A failed open
    // leaves m_x null, and every member then does nothing.
    DragSource() : m_x(XOpenDisplay(nullptr)) {
        if (m_x == nullptr)
            return;
        // An unmapped 1 x 1 window that serves as the source's id and the selection owner.
        // PropertyChangeMask lets ServerTime see its own change.
        m_window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_x, m_window, PropertyChangeMask);
    }
    ~DragSource() {
        if (m_x != nullptr) {
            XDestroyWindow(m_x, m_window);
            XCloseDisplay(m_x);
        }
    }
    // A copy would destroy the window and close the connection twice.
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // Drags the files over (x, y) of the screen, on `target`, and drops them
    // there. True when the target took the drop and said it finished.
    bool Drop(unsigned long target, int x, int y, const std::vector<fs::path>& files) {
        if (m_x == nullptr)
            return false;
        // Rebuilt for each drop; Answer hands this text to the target when it asks for the
        // selection.
        m_uris.clear();
        for (const fs::path& file : files)
            m_uris += "file://" + Escaped(file.string()) + "\r\n";
        // One server timestamp serves the selection ownership, the position and the drop, so they
        // agree.
        const Time time = ServerTime();
        XSetSelectionOwner(m_x, Atom_("XdndSelection"), m_window, time);
        // The top byte of the second long is the protocol version 5. Its low bit is clear, meaning
        // the types are listed in the next three longs, here just text/uri-list.
        Send(target, "XdndEnter",
             {static_cast<long>(m_window), 5L << 24, static_cast<long>(Atom_("text/uri-list")), 0,
              0});
        // Screen coordinates with x in the high 16 bits and y in the low 16; e.g. (300, 200) packs
        // to 300 << 16 | 200.
        Send(target, "XdndPosition",
             {static_cast<long>(m_window), 0, static_cast<long>(x) << 16 | y,
              static_cast<long>(time), static_cast<long>(Atom_("XdndActionCopy"))});
        XClientMessageEvent status{};
        // Bit 0 of the second long is the target's acceptance. On refusal or silence the drag is
        // left so the target is not stuck in it.
        if (!Await("XdndStatus", status) || (status.data.l[1] & 1) == 0) {
            Send(target, "XdndLeave", {static_cast<long>(m_window), 0, 0, 0, 0});
            return false;
        }
        // After the drop the target asks for the selection; Await answers that request while it
        // waits for XdndFinished.
        Send(target, "XdndDrop", {static_cast<long>(m_window), 0, static_cast<long>(time), 0, 0});
        XClientMessageEvent finished{};
        // Bit 0 of the second long says the target completed the drop.
        return Await("XdndFinished", finished) && (finished.data.l[1] & 1) != 0;
    }

private:
    static std::string Escaped(const std::string& path) {
        std::string out;
        for (unsigned char c : path) {
            // Letters, digits and "/-_.~" stay as they are. Every other byte, each byte of UTF-8
            // included, becomes "%" and two uppercase hex digits; hex has room for those three
            // characters and the terminator.
            if (std::isalnum(c) || std::strchr("/-_.~", c) != nullptr) {
                out += static_cast<char>(c);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    }

    ::Atom Atom_(const char* name) { return XInternAtom(m_x, name, False); }

    // A timestamp of the server's, from a property change of our own.
    Time ServerTime() {
        // Appending zero bytes changes nothing but still produces a PropertyNotify that carries
        // the server's time.
        XChangeProperty(m_x, m_window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        // Blocks until that notification for m_window arrives.
        XWindowEvent(m_x, m_window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // data must hold at least five values. With NoEventMask the event goes to the client that
    // created target.
    void Send(unsigned long target, const char* type, std::vector<long> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Atom_(type);
        event.xclient.format = 32;
        for (size_t i = 0; i < 5; ++i)
            event.xclient.data.l[i] = data[i];
        XSendEvent(m_x, target, False, NoEventMask, &event);
        // Flushed so the message leaves before the caller starts waiting for a reply.
        XFlush(m_x);
    }

    // Waits for the target's message of that type, answering its request
    // for the files meanwhile.
    bool Await(const char* type, XClientMessageEvent& message) {
        const ::Atom wanted = Atom_(type);
        // Drains every queued event on each try, polling every 10 ms for up to 10 s. Selection
        // requests are answered along the way, and other events are dropped.
        return Eventually(
            [&] {
                while (XPending(m_x) > 0) {
                    XEvent event;
                    XNextEvent(m_x, &event);
                    if (event.type == SelectionRequest)
                        Answer(event.xselectionrequest);
                    if (event.type == ClientMessage && event.xclient.message_type == wanted) {
                        message = event.xclient;
                        return true;
                    }
                }
                return false;
            },
            10s, 10ms);
    }

    // A reply whose property is None tells the requestor the request is refused. That happens for
    // any target other than text/uri-list, or when no property was named.
    void Answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == Atom_("text/uri-list") && request.property != None) {
            // The URI list goes onto the requestor's property as 8-bit data before the reply names
            // that property.
            XChangeProperty(m_x, request.requestor, request.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(m_uris.data()),
                            static_cast<int>(m_uris.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(m_x, request.requestor, False, NoEventMask, &reply);
        XFlush(m_x);
    }

    ::Display* m_x;
    ::Window m_window = 0;
    // The URI list of the latest Drop.
    std::string m_uris;
};

TEST(Picture, ADroppedPictureReplacesTheShownOneAndTheWavesGoOn) {
    Folder folder("zevra-drop");
    const fs::path picture = folder / "dropped picture.png";
    const fs::path text = folder / "notes.txt";
    ASSERT_TRUE(MakeQuadrants(picture, 500, 320));
    std::ofstream(text) << "not a picture\n";

    Display display(true);
    ASSERT_TRUE(display.Ready());
    Program zevra(ProgramPath(), DataDir());
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilDrawing(display, zevra, window));
    const Image can = ReadPicture(DataDir() + "/Can1.bmp");
    // Before any drop, the window shows the program's own Can1.bmp.
    ASSERT_GE(PictureMatch(display.GrabClient(window), can), 0.97);
    // Drop takes screen coordinates, so the point is 100 pixels into the client area.
    const Point origin = display.ClientOrigin(window);
    DragSource source;

    // Text is refused: the same picture, the same process, and why.
    ASSERT_TRUE(source.Drop(window, origin.x + 100, origin.y + 100, {text}));
    const std::string refused =
        "zevra: " + text.string() + ": not shown (Unrecognized image file format)";
    EXPECT_TRUE(Eventually([&] {
        std::vector<std::string> lines = zevra.Lines();
        return std::count(lines.begin(), lines.end(), refused) == 1;
    })) << ::testing::PrintToString(zevra.Lines());
    // A refused file neither ends the program nor replaces its picture.
    EXPECT_TRUE(zevra.Running());
    EXPECT_GE(PictureMatch(display.GrabClient(window), can), 0.97);

    // Several files: the first that is a picture, after the text.
    const size_t before = zevra.ProgramLines().size();
    // The text comes first and is skipped, and the picture after it is shown.
    ASSERT_TRUE(source.Drop(window, origin.x + 100, origin.y + 100, {text, picture}));
    EXPECT_TRUE(ShowsQuadrants(display, window));
    // Through the set-up a resize takes, for the same size.
    EXPECT_GE(FindInOrder(zevra.ProgramLines(), SetupLines(kTemplateClient), before), 0)
        << ::testing::PrintToString(zevra.ProgramLinesFrom(before));

    // The waves go on over the new picture.
    const Image still = display.GrabClient(window);
    // Holding space is expected to start waves that change more than 0.05 of the grab, by
    // Changed's measure, against the still.
    display.KeyDown("space");
    EXPECT_TRUE(Eventually([&] { return Changed(display.GrabClient(window), still) > 0.05; }));
    display.KeyUp("space");
    EXPECT_TRUE(zevra.Running());
    display.Key("Escape");
    // Escape ends the program with status 0 after both drops.
    EXPECT_EQ(zevra.WaitForExit(), 0);
}

} // namespace
} // namespace zv::e2e
