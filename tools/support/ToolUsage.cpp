/*
 * Lays out a tool's calls as aligned lines once, at construction, and keeps both the lines and the
 * finished text. Help and the plain Bad print that stored text, while Bad with a verb composes a
 * shorter one from the same lines.
 */
#include "support/ToolUsage.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Tools {

namespace {

// A call longer than this takes its description two blanks after it, so that one long
// call does not push every description far to the right.
constexpr size_t kWidestAligned = 44;

}  // namespace

ToolUsage::ToolUsage(std::string_view tool, std::initializer_list<UsageLine> lines, std::string_view notes)
{
    size_t width = 0;
    for (const UsageLine& line : lines)
        if (line.call.size() <= kWidestAligned) width = std::max(width, line.call.size());
    for (const UsageLine& line : lines) {
        // The verb is the call's first word; a call without a blank is all verb.
        Call call{std::string(line.call.substr(0, line.call.find(' '))), std::string(tool)};
        call.line += ' ';
        call.line += line.call;
        // With calls of 6, 10 and 50 characters the width is 10: they get 6, 2 and 2 blanks, so
        // only the longest leaves the column.
        call.line.append(line.call.size() < width ? width - line.call.size() + 2 : 2, ' ');
        call.line += line.does;
        calls_.push_back(std::move(call));
    }
    if (!notes.empty()) {
        footer_ = notes;
        if (notes.back() != '\n') footer_ += '\n';
    }
    footer_ += "exit status: 0 done, 1 failed, 2 bad usage\n";
    // Comes last, since Compose reads `calls_` and `footer_`.
    text_ = Compose({});
}

std::string ToolUsage::Compose(std::string_view verb) const
{
    std::string text;
    for (const Call& call : calls_) {
        if (!verb.empty() && call.verb != verb) continue;
        // Tests the text and not the call's position, so a cut text also opens with "usage: ".
        text += text.empty() ? "usage: " : "       ";
        text += call.line;
        text += '\n';
    }
    return text + footer_;
}

bool ToolUsage::Asked(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--help") == 0;
}

int ToolUsage::Help() const
{
    std::cout << text_ << std::flush;
    return 0;
}

int ToolUsage::Bad() const
{
    std::cerr << text_ << std::flush;
    return 2;
}

int ToolUsage::Bad(std::string_view verb) const
{
    // Without this test an unknown verb would match no call and print the footer alone.
    const bool known = std::any_of(calls_.begin(), calls_.end(), [&](const Call& call) { return call.verb == verb; });
    std::cerr << (known ? Compose(verb) : text_) << std::flush;
    return 2;
}

std::ostream& operator<<(std::ostream& out, const ToolUsage& usage)
{
    return out << usage.Text();
}

}  // namespace Tools
