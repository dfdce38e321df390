// Feeds arbitrary senders, texts and flags to the chat's line building and colouring:
// the runs must cover the line's text once, in order, whatever markup the text looks
// like, and nothing is read past the text.
#include "ingameui/social/ChatCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t senderUnits = data[1] % 16;
    std::wstring sender, text;
    size_t at = 2;
    for (; at + 1 < size && sender.size() < senderUnits; at += 2) sender += static_cast<wchar_t>(data[at] | data[at + 1] << 8);
    for (; at + 1 < size; at += 2) text += static_cast<wchar_t>(data[at] | data[at + 1] << 8);

    UI::ChatContext chat([] { return uint64_t{0}; });
    chat.OnChatMessage(sender, text, {}, flags);
    chat.log.Update(0, false, 255);
    const UI::ChatLine& line = chat.log.Lines().back();
    // The body text stays as sent: the line ends with it.
    if (line.text.size() < text.size() || line.text.compare(line.text.size() - text.size(), text.size(), text) != 0)
        std::abort();
    // Without links the message's own text is the line's from where it begins.
    if (line.bodyStart > line.text.size() || line.text.compare(line.bodyStart, std::wstring::npos, text) != 0)
        std::abort();
    size_t covered = 0;
    for (const UI::ChatRun& run : line.Runs()) {
        if (run.start != covered || run.length == 0) std::abort();
        covered += run.length;
    }
    if (covered != line.text.size()) std::abort();
    return 0;
}
