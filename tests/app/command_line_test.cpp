// The command line as the program reads it: split into arguments by the
// quoting rule the platform's entry point writes, then answered or run.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each case pairs a raw line with the arguments it must split into. Blanks and tabs separate
// arguments only outside quotes, and a quote inside an argument only toggles quoting, so /tmp/"my
// "photo.jpg stays one argument. Backslashes not followed by a quote are kept as they are. Before
// a quote, each pair gives one backslash, and one left over makes the quote literal: three
// backslashes and a quote give \" in the argument. An unclosed quote runs to the end of the line.
TEST(SplitCommandLine, FollowsTheQuotingRule) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a.png", {"a.png"}},
        {"  --  a.png\t", {"--", "a.png"}},
        {"\"my photo.jpg\"", {"my photo.jpg"}},
        {"/tmp/\"my \"photo.jpg", {"/tmp/my photo.jpg"}},
        {"\"\"", {""}},
        {"\"a\\\"b\" c", {"a\"b", "c"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"ends\\\\\" x", {"ends\\", "x"}},
        {"\"three\\\\\\\"\"", {"three\\\""}},
        {"\"unclosed name", {"unclosed name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
    // A null line splits like an empty one.
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

// One answer, together with all that it wrote to each stream.
struct Answered {
    CommandLineAnswer answer;
    std::string out;
    std::string err;
};

// Captures both streams in memory with POSIX open_memstream. The buffer and size are only settled
// once the stream is closed, so both are closed before the text is copied out, and the buffers are
// freed after the copy.
Answered Answer(const char* line) {
    Answered result;
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    result.answer = AnswerCommandLine(line, out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outText, outSize);
    result.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return result;
}

// A line runs the program only with at most one picture. Anything after -- counts as a picture,
// and a lone - is a picture too. Two pictures, an empty argument, a picture mixed with an option,
// or an unknown option is refused with status 2.
TEST(AnswerCommandLine, RunsWithOnePictureAndAnswersTheRest) {
    struct Case {
        const char* line;
        // -1: the program runs.
        int status;
        std::string picture;
    };
    const Case cases[] = {
        {"", -1, ""},
        {"--", -1, ""},
        {"photo.png", -1, "photo.png"},
        {"\"/home/me/My Pictures/sea.jpg\"", -1, "/home/me/My Pictures/sea.jpg"},
        {"-- -dashed.png", -1, "-dashed.png"},
        {"-- --help", -1, "--help"},
        {"-", -1, "-"},
        {"--help", 0, ""},
        {"--version", 0, ""},
        {"--help --version", 2, ""},
        {"photo.png --help", 2, ""},
        {"a.png b.png", 2, ""},
        {"-x photo.png", 2, ""},
        {"\"\"", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Answered answered = Answer(c.line);
        EXPECT_EQ(answered.answer.status.value_or(-1), c.status);
        EXPECT_EQ(answered.answer.picture, c.picture);
        // The usage goes to standard error only when it is a refusal.
        EXPECT_EQ(answered.err.starts_with("Usage: zevra"), c.status == 2) << answered.err;
        // Standard output gets text only for status 0, which comes from --help or --version.
        EXPECT_EQ(answered.out.empty(), c.status != 0) << answered.out;
    }
}

} // namespace
