// `dkritem socket-diagram`, run as a person runs it: sizes at large and small scales, the
// snake of six linked sockets, one column for one cell, and bad usage.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the socket-diagram verb in front of the given options, runs the built dkritem program and
// hands back its status and output. One test compares whole printed diagrams, the other starts
// from a complete argument list that must pass and expects status 2 from faulty variants of it.
TestSupport::ProgramRun Diagram(std::vector<std::string> args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    args.insert(args.begin(), "socket-diagram");
    return TestSupport::RunProgram(program, args);
}

TEST(DkritemSocketDiagram, PrintsTheSizesLinksSocketsAndFills)
{
    // At scale 1 a socket is 6 pixels and a gap 5, so sockets step by 11 and two columns by three
    // rows measure 6 + 5 + 6 = 17 by 28. A link spans the gap, centred on the socket: 4 thick in 6
    // leaves 1 on each side. At scale 0.5 the column is 4 wide and 3 * 4 + 2 * 3 = 18 high in
    // pixels, and the size line divides by the scale, giving 8 by 36.
    const struct {
        const char* what;
        // A link flag joins its socket to the next one, so the last socket's flag draws nothing:
        // flags 1,0,1 for three sockets print link 0 alone.
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"six linked at scale 1, a gem in socket 2",
         {"--scale", "1", "--width", "2", "--sockets", "6", "--links", "1,1,1,1,1,0", "--colours", "1,2,3,4,1,2",
          "--filled", "0,0,1,0,0,0"},
         "size 17.000 28.000\npixels 6 4 5 1 1\n"
         "link 0 6 1 5 4\nlink 1 12 6 4 5\nlink 2 6 12 5 4\nlink 3 1 17 4 5\nlink 4 6 23 5 4\n"
         "socket 0 0 0 6 0xFFCA1736\nsocket 1 11 0 6 0xFF9ECB16\nsocket 2 11 11 6 0xFF5B83FF\nfill 2 12 12 4\n"
         "socket 3 0 11 6 0xFFC8C8C8\nsocket 4 0 22 6 0xFFCA1736\nsocket 5 11 22 6 0xFF9ECB16\n"},
        {"small scale keeps the floors; one cell is one column",
         {"--scale", "0.5", "--width", "1", "--sockets", "3", "--links", "1,0,1", "--colours", "3,5,2", "--filled",
          "0,0,0"},
         "size 8.000 36.000\npixels 4 2 3 1 1\n"
         "link 0 1 4 2 3\n"
         "socket 0 0 0 4 0xFF5B83FF\nsocket 1 0 7 4 0x00000000\nsocket 2 0 14 4 0xFF9ECB16\n"},
        {"more than six sockets stop at six",
         {"--scale", "1", "--width", "2", "--sockets", "8", "--links", "0,0,0,0,0,0", "--colours", "4,4,4,4,4,4",
          "--filled", "0,0,0,0,0,0"},
         "size 17.000 28.000\npixels 6 4 5 1 1\n"
         "socket 0 0 0 6 0xFFC8C8C8\nsocket 1 11 0 6 0xFFC8C8C8\nsocket 2 11 11 6 0xFFC8C8C8\n"
         "socket 3 0 11 6 0xFFC8C8C8\nsocket 4 0 22 6 0xFFC8C8C8\nsocket 5 11 22 6 0xFFC8C8C8\n"},
    };
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = Diagram(c.args);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(DkritemSocketDiagram, BadUsageExitsWithTwo)
{
    // Two sockets with two entries in each list: the smallest complete call, from which the cases
    // below depart.
    const std::vector<std::string> full{"--scale", "1", "--width", "2", "--sockets", "2", "--links", "1,0",
                                        "--colours", "1,1", "--filled", "0,0"};
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"nothing", {}},
        {"no scale", {"--width", "2", "--sockets", "2", "--links", "1,0", "--colours", "1,1", "--filled", "0,0"}},
        {"scale not a number", {"--scale", "x", "--width", "2", "--sockets", "2", "--links", "1,0", "--colours", "1,1",
                                "--filled", "0,0"}},
        {"scale zero", {"--scale", "0", "--width", "2", "--sockets", "2", "--links", "1,0", "--colours", "1,1",
                        "--filled", "0,0"}},
        {"too few colours", {"--scale", "1", "--width", "2", "--sockets", "2", "--links", "1,0", "--colours", "1",
                             "--filled", "0,0"}},
        {"a link flag of 2", {"--scale", "1", "--width", "2", "--sockets", "2", "--links", "2,0", "--colours", "1,1",
                              "--filled", "0,0"}},
        {"an option twice", {"--scale", "1", "--scale", "1", "--width", "2", "--sockets", "2", "--links", "1,0",
                             "--colours", "1,1", "--filled", "0,0"}},
    };
    // Shows that the complete call is accepted, so a status of 2 below comes from what the case
    // changed and not from the shared options.
    EXPECT_EQ(Diagram(full).status, 0);
    // Repeating an option is refused even when both values agree, and a link flag has to be 0 or
    // 1.
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = Diagram(c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.out.empty()) << c.what;
    }
}

}  // namespace
