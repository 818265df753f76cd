// What the program answers from its command line alone, before any window
// opens: its usage and its version; and the picture it is asked to show.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The command line as one string, split as the original platform splits it:
// spaces and tabs separate arguments outside double quotes; a double quote
// opens or closes a quoted stretch; backslashes are themselves except before
// a double quote, where each pair becomes one backslash and an odd one out
// makes the quote a literal character.
std::vector<std::string> SplitCommandLine(const char* commandLine);

struct CommandLineAnswer {
    // Set when the program ends at once with this status.
    std::optional<int> status;
    // The picture to show; empty for the program's own.
    std::string picture;
};

// Answers --help and --version on `out` and anything it does not understand
// (an unknown option, a second picture) with the usage on `err`. Otherwise
// the program is to run, with the one PICTURE argument if there is one;
// "--" ends the options, so a picture may start with a dash.
CommandLineAnswer AnswerCommandLine(const char* commandLine, std::FILE* out, std::FILE* err);
