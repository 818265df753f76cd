#include "CommandLine.h"

#include <platform/rsrc.h>

#include <cstring>

// The program's resource table, from the resource script.
extern "C" const rsrc::ResourceTable ModuleResources;

namespace {

constexpr int kStatusAnswered = 0;
constexpr int kStatusUsage = 2;

constexpr char kUsage[] =
    "Usage: zevra [--help | --version]\n"
    "\n"
    "Zevra shows the picture Can1.bmp as if seen through a rippling, elastic\n"
    "surface.\n"
    "\n"
    "Keys:\n"
    "  Space             pull the centre of the surface while held\n"
    "  left button       held over the picture, pull the surface under the pointer\n"
    "  Menu, Shift+F10   the window menu, with the About box\n"
    "  Alt+Space         the same, where the window manager leaves it to Zevra;\n"
    "                    a right click on the picture opens it everywhere\n"
    "  Escape, Enter     end Zevra\n"
    "\n"
    "Files:\n"
    "  Can1.bmp          the picture, read from the working directory; the\n"
    "                    launcher starts Zevra in the folder that holds it\n"
    "\n"
    "Exit status:\n"
    "  0  Zevra ended normally, or answered --help or --version\n"
    "  1  the picture could not be read or the graphics could not start\n"
    "  2  the command line was not understood\n";

void PrintVersion(std::FILE* out) {
    const uint16_t* version = ModuleResources.version->productVersion;
    std::fprintf(out, "zevra %u.%u.%u.%u\n", version[0], version[1], version[2], version[3]);
}

} // namespace

std::optional<int> AnswerCommandLine(const char* commandLine, std::FILE* out, std::FILE* err) {
    if (commandLine == nullptr || commandLine[0] == '\0')
        return std::nullopt;
    if (std::strcmp(commandLine, "--help") == 0) {
        std::fputs(kUsage, out);
        return kStatusAnswered;
    }
    if (std::strcmp(commandLine, "--version") == 0) {
        PrintVersion(out);
        return kStatusAnswered;
    }
    std::fputs(kUsage, err);
    return kStatusUsage;
}
