// What the program answers from its command line alone, before any window
// opens: its usage and its version.
#pragma once

#include <cstdio>
#include <optional>

// Answers --help and --version on `out` and anything else it was given with
// the usage on `err`; the exit status then, or nothing when the command line
// is empty and the program is to run.
std::optional<int> AnswerCommandLine(const char* commandLine, std::FILE* out, std::FILE* err);
