/*
 * Decides from the command line alone whether the program answers and ends or runs, and with which
 * picture. SplitCommandLine cuts the raw string into arguments. AnswerCommandLine then either
 * prints the usage or the version and sets an exit status, or leaves the status unset and passes
 * on at most one picture name.
 */
#include "CommandLine.h"

#include <platform/rsrc.h>

#include <utility>

// The program's resource table, from the resource script.
extern "C" const rsrc::ResourceTable ModuleResources;

namespace {

// The exit statuses the usage text lists: 0 when answered, 2 when the command line is not
// understood.
constexpr int kStatusAnswered = 0;
constexpr int kStatusUsage = 2;

constexpr char kUsage[] =
    "Usage: zevra [--help | --version | [--] PICTURE]\n"
    "\n"
    "Zevra shows a picture as if seen through a rippling, elastic surface:\n"
    "PICTURE if given (BMP, PNG, JPEG, GIF, WebP or TIFF; its largest centred\n"
    "square), else Can1.bmp. A picture file dropped on the window replaces it.\n"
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
    "  Can1.bmp          the picture without PICTURE, read from the working\n"
    "                    directory; the launcher starts Zevra in the folder that\n"
    "                    holds it\n"
    "\n"
    "Exit status:\n"
    "  0  Zevra ended normally, or answered --help or --version\n"
    "  1  the picture could not be read or the graphics could not start\n"
    "  2  the command line was not understood\n";

// Dereferences the resource table's version entry, so the resource script must supply one.
void PrintVersion(std::FILE* out) {
    const uint16_t* version = ModuleResources.version->productVersion;
    std::fprintf(out, "zevra %u.%u.%u.%u\n", version[0], version[1], version[2], version[3]);
}

} // namespace

std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> arguments;
    if (commandLine == nullptr)
        return arguments;
    const char* p = commandLine;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            return arguments;
        std::string argument;
        bool quoted = false;
        // Inside a quoted stretch, spaces and tabs belong to the argument. A quote pair with
        // nothing between still yields an argument, the empty string.
        for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (p[backslashes] == '\\')
                    ++backslashes;
                // Backslashes not followed by a quote are copied as they are. p stops on the last
                // of them because the loop's ++p steps past it.
                if (p[backslashes] != '"') {
                    argument.append(backslashes, '\\');
                    p += backslashes - 1;
                    continue;
                }
                // With three backslashes before a quote, one backslash is kept and the quote is
                // literal, so a\\\"b becomes a\"b. With two, one backslash is kept and the quote
                // opens or closes quoting.
                argument.append(backslashes / 2, '\\');
                p += backslashes;
                if (backslashes % 2 == 1) {
                    argument += '"';
                    continue;
                }
            }
            if (*p == '"')
                quoted = !quoted;
            else
                argument += *p;
        }
        arguments.push_back(std::move(argument));
    }
}

CommandLineAnswer AnswerCommandLine(const char* commandLine, std::FILE* out, std::FILE* err) {
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    CommandLineAnswer answer;
    // --help and --version count only as the sole argument. Beside anything else they are unknown
    // options, which get the usage on err with status 2.
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(kUsage, out);
        answer.status = kStatusAnswered;
        return answer;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        PrintVersion(out);
        answer.status = kStatusAnswered;
        return answer;
    }
    bool options = true;
    bool understood = true;
    std::vector<std::string> pictures;
    for (const std::string& argument : arguments) {
        // After the first "--", every argument is a picture name, even another "--" or one
        // starting with a dash. A lone "-" is a name before it too.
        if (options && argument == "--")
            options = false;
        else if (options && argument.size() > 1 && argument[0] == '-')
            understood = false;
        else
            pictures.push_back(argument);
    }
    // An empty name is no picture at all; a file manager never passes one.
    if (!understood || pictures.size() > 1 || (pictures.size() == 1 && pictures[0].empty())) {
        std::fputs(kUsage, err);
        answer.status = kStatusUsage;
        return answer;
    }
    if (!pictures.empty())
        answer.picture = pictures[0];
    return answer;
}
