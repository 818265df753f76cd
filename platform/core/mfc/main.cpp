// The entry point of programs built on the class library: the program
// supplies the application object, the library runs it.
#include <platform/afx.h>
#include <platform_internal/display.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // A plain start of a windowed program without a display says so in one
    // line, before its start-up makes any window. Arguments are the
    // program's to answer (usage, version), which needs no display.
    if (argc <= 1) {
        std::string problem = zv::display::DisplayProblem();
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
            return 1;
        }
    }
    return AfxWinMain(argc, argv);
}
