// The usage text of a tool: one text answers both a call for help and a bad call.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Tools {

// One way to call a tool: the words after the tool's name (its verb and the verb's
// arguments) and, in a few words, what the call does.
struct UsageLine {
    std::string_view call;
    std::string_view does;
};

// A tool's usage: "usage: TOOL CALL  DOES", then "       TOOL CALL  DOES" for every other
// call, the descriptions in one column, then the notes and the exit statuses every tool
// shares. `TOOL --help` prints it on standard output and exits 0; a bad call prints the
// same text on standard error and exits 2, so what a script asks for and what a mistake
// shows never drift apart.
class ToolUsage {
public:
    ToolUsage(std::string_view tool, std::initializer_list<UsageLine> lines, std::string_view notes = {});

    const std::string& Text() const { return text_; }
    // Whether the words after the tool's name ask for help: "--help" first.
    static bool Asked(int argc, char** argv);
    // The text on standard output; 0, the status of `TOOL --help`.
    int Help() const;
    // The text on standard error; 2, the status of a bad call.
    int Bad() const;
    // A verb that found its own words wrong: the same text cut to that verb's calls (the
    // whole text when it has none); 2.
    int Bad(std::string_view verb) const;

private:
    struct Call {
        std::string verb;
        std::string line;  // "TOOL CALL  DOES"
    };
    std::string Compose(std::string_view verb) const;

    std::vector<Call> calls_;
    std::string footer_;
    std::string text_;
};

// The text, for a verb that adds a line of its own before it.
std::ostream& operator<<(std::ostream& out, const ToolUsage& usage);

}  // namespace Tools
