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
    bool first = true;
    for (const UsageLine& line : lines) {
        text_ += first ? "usage: " : "       ";
        first = false;
        text_ += tool;
        text_ += ' ';
        text_ += line.call;
        text_.append(line.call.size() < width ? width - line.call.size() + 2 : 2, ' ');
        text_ += line.does;
        text_ += '\n';
    }
    if (!notes.empty()) {
        text_ += notes;
        if (notes.back() != '\n') text_ += '\n';
    }
    text_ += "exit status: 0 done, 1 failed, 2 bad usage\n";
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

std::ostream& operator<<(std::ostream& out, const ToolUsage& usage)
{
    return out << usage.Text();
}

}  // namespace Tools
