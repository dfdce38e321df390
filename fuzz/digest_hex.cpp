// Fuzz target: a stored password digest read back from arbitrary text (two bytes a
// UTF-16 unit). A text that reads writes back as its own trimmed digits in lower case;
// one that does not leaves the digest untouched. A crash or anything else is a finding.
#include <cstdint>
#include <string>

#include "pregame/PreGameStates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
    Network::PasswordDigest digest;
    digest.fill(0xA5);
    if (!States::ParseDigestHex(text, digest)) {
        for (const uint8_t byte : digest)
            if (byte != 0xA5) __builtin_trap();
        return 0;
    }
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) __builtin_trap();
    std::wstring digits = text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
    if (digits.size() != 64) __builtin_trap();
    for (wchar_t& c : digits)
        if (c >= L'A' && c <= L'F') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (States::DigestToHexString(digest) != digits) __builtin_trap();
    return 0;
}
