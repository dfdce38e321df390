// Temporary strings of event scripts.
#include "objects/types/Vork.h"

namespace Game {

std::vector<std::wstring>& VorkTemporaryStrings()
{
    static std::vector<std::wstring> strings;
    return strings;
}

void ResolveVorkTemporaryStrings(std::vector<std::wstring>& arguments)
{
    const auto& temporaries = VorkTemporaryStrings();
    if (temporaries.empty()) return;
    static const std::wstring prefix = L"_string";
    for (auto& argument : arguments) {
        if (argument.compare(0, prefix.size(), prefix) != 0) continue;
        // "_string" with nothing after it names no index: treated like a character
        // below "0" rather than reading past the argument.
        const wchar_t digit = argument.size() > prefix.size() ? argument[prefix.size()] : L'\0';
        const int index = static_cast<int>(digit) - static_cast<int>(L'0');
        if (index < 0 || static_cast<size_t>(index) >= temporaries.size())
            throw VORKParseError("VORKParseError: temporary string index undefined");
        argument = temporaries[static_cast<size_t>(index)];
    }
}

}  // namespace Game
