/*
 * Turns command line numbers into item requests and prints the bytes that go out, using in-memory
 * streams instead of a real connection. One verb looks a request up by name in a table, builds its
 * message and writes it straight to a stream. The other opens the split dialog over a session,
 * feeds it key presses and prints its labels after each, then the bytes sent on the enter key.
 * Both parse numbers with the same strict decimal reader and show bytes through the same hex
 * formatter. Arguments are checked before any stream or UI exists, and exceptions from the later
 * work become exit code 1.
 */
#include "RequestCommands.h"
#include "VerbUsage.h"

#include "TooltipCommand.h"
#include "support/ToolPack.h"

#include "ingame/ClientWorld.h"
#include "ingameui/windows/TickDialog.h"
#include "network/MessageShapes.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/controls/Slider.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ItemTool {

namespace {

namespace Id = Network::GameMessageId;
using Fields = std::vector<uint32_t>;

// A decimal number of at most 32 bits.
std::optional<uint32_t> Decimal(const std::string& text)
{
    // Ten digits are enough for 4294967295 and far too few to overflow the 64-bit parse.
    // 9999999999 passes this test and is refused by the range test below. Signs and spaces are
    // refused, since strtoull would accept them.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Keeps the low 8 bits without complaint: 255 stays 255, 256 becomes 0 and 300 becomes 44.
uint8_t Low8(uint32_t value)
{
    return static_cast<uint8_t>(value);
}

// Keeps the low 16 bits: 65535 stays as it is and 65537 becomes 1.
uint16_t Low16(uint32_t value)
{
    return static_cast<uint16_t>(value);
}

// The requests by name: how many arguments and the message that carries them, in the
// order the session's operations send them.
struct RequestKind {
    const char* name;
    // Must cover the highest index that make reads, because the makers index the fields unchecked.
    // Request compares the argument count with it before calling make.
    size_t arguments;
    std::function<std::unique_ptr<Network::Message>(const Fields&)> make;
};

// The table is built on the first call and then kept for the life of the process, so Request may
// hold a pointer into it.
const std::vector<RequestKind>& RequestKinds()
{
    using namespace Network;
    static const std::vector<RequestKind> kinds = {
        {"pickup", 2,
         [](const Fields& f) {
             // The item comes first here and the inventory second, whereas apply and quickmove
             // take the inventory first.
             auto pick = std::make_unique<PickUpItemMessage>();
             pick->itemId = f[0];
             pick->inventoryId = f[1];
             return pick;
         }},
        {"place", 3, [](const Fields& f) { return std::make_unique<TripleU32Message>(Id::kPlaceItemAtCell, f[0], f[1], f[2]); }},
        {"unsocket", 3, [](const Fields& f) { return std::make_unique<TripleU32Message>(Id::kUnsocketGem, f[0], f[1], f[2]); }},
        {"socket", 3, [](const Fields& f) { return std::make_unique<TripleU32Message>(Id::kSocketGem, f[0], f[1], f[2]); }},
        {"merge", 2, [](const Fields& f) { return std::make_unique<TwoU32Message>(Id::kMergeStack, f[0], f[1]); }},
        {"apply", 4,
         [](const Fields& f) {
             // Two inventory and item pairs: first what is applied, then its target.
             auto apply = std::make_unique<ApplyItemMessage>();
             apply->appliedInventoryId = f[0];
             apply->appliedItemId = f[1];
             apply->targetInventoryId = f[2];
             apply->targetItemId = f[3];
             return apply;
         }},
        {"take", 5,
         [](const Fields& f) {
             return std::make_unique<FourU32ByteMessage>(Id::kPlaceOfferedItem, f[0], f[1], f[2], f[3], Low8(f[4]));
         }},
        {"socketref", 5,
         [](const Fields& f) {
             return std::make_unique<FourU32ByteMessage>(Id::kSocketOfferedGem, f[0], f[1], f[2], f[3], Low8(f[4]));
         }},
        {"quickmove", 4,
         [](const Fields& f) {
             auto offer = std::make_unique<OfferTradeItemMessage>();
             offer->inventoryId = f[0];
             offer->itemId = f[1];
             offer->x = Low8(f[2]);
             offer->y = Low8(f[3]);
             return offer;
         }},
        {"withdraw", 1, [](const Fields& f) { return std::make_unique<U32Message>(Id::kWithdrawTradeItem, f[0]); }},
        {"tostash", 2,
         [](const Fields& f) { return std::make_unique<U16U32Message>(Id::kMoveItemToStashTab, Low16(f[0]), f[1]); }},
        {"fromstash", 2,
         [](const Fields& f) { return std::make_unique<U16U32Message>(Id::kMoveItemFromStashTab, Low16(f[0]), f[1]); }},
        {"reclaim", 2,
         [](const Fields& f) { return std::make_unique<TwoU32Message>(Id::kReclaimCosmeticEffect, f[0], f[1]); }},
        {"split", 3, [](const Fields& f) { return std::make_unique<TripleU32Message>(Id::kSplitStack, f[0], f[1], f[2]); }},
    };
    return kinds;
}

// Formats the bytes from the given index on, separated by spaces: 10 and 255 give "0a ff". When
// the index equals the size the result is empty, which Split uses to tell that nothing was sent.
std::string Hex(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    std::string text;
    char digits[4];
    for (size_t i = from; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

}  // namespace

int Request(const std::vector<std::string>& args)
{
    if (args.empty()) return VerbUsage("request");
    const RequestKind* kind = nullptr;
    for (const RequestKind& k : RequestKinds())
        if (args[0] == k.name) kind = &k;
    // The extra one is the request's name in args[0].
    if (kind == nullptr || args.size() != kind->arguments + 1) return VerbUsage("request");
    Fields fields;
    for (size_t i = 1; i < args.size(); ++i) {
        const auto value = Decimal(args[i]);
        if (!value) return VerbUsage("request");
        fields.push_back(*value);
    }
    try {
        auto stream = Network::SocketStream::InMemory();
        Network::MemoryPeer& peer = *stream->Peer();
        // The message is written to the stream first, and Send passes it on, so the peer's bytes
        // are read only after both.
        kind->make(fields)->Write(*stream);
        stream->Send(false);
        std::cout << Hex(peer.sent) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int Split(const std::vector<std::string>& args)
{
    if (args.size() != 4) return VerbUsage("split");
    const auto inventory = Decimal(args[0]), item = Decimal(args[1]), stack = Decimal(args[2]);
    if (!inventory || !item || !stack) return VerbUsage("split");
    std::vector<int32_t> keys;
    // Cuts the list at commas. "5,7" gives 5 and 7, while "5,," and "5," fail, because an empty
    // part is not a decimal number. After a trailing comma start equals the length, for which
    // substr returns an empty text.
    for (size_t start = 0;;) {
        const size_t comma = args[3].find(',', start);
        const auto key = Decimal(args[3].substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!key || *key > 255) return VerbUsage("split");
        keys.push_back(static_cast<int32_t>(*key));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    try {
        const Tools::ProcessPackScope scope(L"");
        RunOnUi("", [&](UI::UIRoot& root) {
            // A session that records: its login goes out, then its cipher is taken off so
            // that the requests after it stay readable.
            InGame::ClientWorld world;
            auto stream = Network::SocketStream::InMemory();
            // Taken before the move below, after which this function's stream pointer no longer
            // holds the stream.
            Network::MemoryPeer& peer = *stream->Peer();
            Network::InstanceSession session(world, std::move(stream), 1, L"Tool",
                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
            session.Stream()->SetFilter(nullptr);
            // Marks where the login ends in the record; only bytes from here on count as sent by
            // the dialog.
            const size_t login = peer.sent.size();

            auto* dialog = new UI::TickDialog();
            root.GetRootFrame()->Children().Append(dialog);
            dialog->SetVisible(false);
            dialog->SetSession(&session);
            dialog->Open(*inventory, *item, *stack);
            // Runs an update before the first labels are read, so that the open line shows the
            // dialog after its layout pass.
            root.Update(0);
            // Reads the label texts anew at each call, so every printed line shows the state after
            // the key just pressed.
            const auto labels = [&] {
                return "left " + Platform::Utf8FromWide(dialog->RemainderLabel().GetText()) + " right " +
                       Platform::Utf8FromWide(dialog->AmountLabel().GetText());
            };
            std::printf("open %s\n", labels().c_str());
            for (const int32_t key : keys) {
                // A new event for each key, so a handled mark from the last one cannot carry over.
                UI::KeyEvent event;
                event.key = key;
                dialog->AmountSlider().OnKeyDown(event);
                // Enter ends the run and any keys after it are never pressed. It prints the bytes
                // recorded since the login, or "-" if there are none. A list without this key
                // prints no sent line.
                if (key == UI::TickDialog::kEnterKey) {
                    const std::string sent = Hex(peer.sent, login);
                    std::printf("enter sent %s\n", sent.empty() ? "-" : sent.c_str());
                    break;
                }
                std::printf("key %d%s %s\n", key, event.handled ? "" : " unhandled", labels().c_str());
            }
            std::fflush(stdout);
            // The dialog holds a pointer to the session, a local of this lambda, so it is removed
            // while the session still lives and not left in the root's tree.
            root.GetRootFrame()->Children().Delete(dialog);
        });
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace ItemTool
