// Feeds arbitrary UTF-16LE text to the token, quoted-text, line and list readers that every
// text content reader is built on: none may crash, hang or read out of bounds.
#include "app/Strings.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte picks the order of the readers, the rest is the text.
    const uint8_t plan = data[0];
    std::wstring text;
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

    std::vector<std::wstring> pieces;
    Utility::SplitAndTrim(pieces, text, static_cast<wchar_t>(L',' + (plan & 3)));
    std::vector<int32_t> numbers;
    Utility::ParseIntList(text, numbers);
    Utility::TrimWhitespace(text);
    Utility::TrimLeadingWhitespace(text);
    Utility::TrimWhitespace(Utility::NarrowString(text));

    std::wistringstream in(text);
    std::wstring out;
    std::string narrow;
    for (int step = 0; step < 64 && in.good(); ++step) {
        switch ((plan >> (step % 4 * 2)) & 3) {
        case 0: Utility::ReadToken(in, out); break;
        case 1: Utility::ReadQuotedToken(in); break;
        case 2: Utility::ReadLine(in, out); in.clear(in.rdstate() & ~std::ios::failbit); break;
        default:
            if (step & 1) Utility::ReadQuotedString(in, narrow);
            else Utility::ExpectWordChecked(in, L"version");
            break;
        }
    }
    return 0;
}
