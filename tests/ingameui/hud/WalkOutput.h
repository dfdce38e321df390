// Reading what `dkrhud walk` printed.
#pragma once

#include <string>
#include <vector>

namespace WalkOutput {

// The lists of controls shown after each input ("shown A,B,..." lines), in order.
inline std::vector<std::string> ShownLists(const std::string& out)
{
    std::vector<std::string> lists;
    const std::string text = "\n" + out;
    for (size_t at = text.find("\nshown "); at != std::string::npos; at = text.find("\nshown ", at + 1)) {
        const size_t end = text.find('\n', at + 1);
        lists.push_back(text.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7));
    }
    return lists;
}

// Whether a shown list names the control.
inline bool Shows(const std::string& list, const std::string& name)
{
    return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace WalkOutput
