// dkrhud timeleft, created, fps, shield, vote-text, report and instances.
#include "WindowVerbs.h"

#include "SlotScript.h"
#include "WindowScenes.h"

#include "data/QuestTables.h"
#include "data/CharacterTables.h"
#include "data/TableWriter.h"
#include "data/WorldAreas.h"
#include "ingameui/hud/PerformanceOverlay.h"
#include "ingameui/hud/ShieldOrbOverlay.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/InstanceTimes.h"
#include "ingameui/windows/ReportWindow.h"
#include "network/Exceptions.h"
#include "network/MessageDispatcher.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "support/ToolArgs.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>

namespace HudTool {

// Shield and Instances look for their switches at fixed positions, so the order given here is
// binding for them. Only vote-text takes its options in any order.
const char* const WindowVerbsUsage =
    "       dkrhud timeleft SECONDS\n"
    "       dkrhud created T NOW\n"
    "       dkrhud fps MS\n"
    "       dkrhud shield CUR MAX MAXLIFE --images WxH,WxH,WxH,WxH --trim WxH --pct P1,P2,P3,P4 --overlap EDGE "
    "TRIMEDGE TOP\n"
    "       dkrhud vote-text QUESTION --points N [--stat VALUE KIND TEXT] [--none]\n"
    "       dkrhud report VALUE TEXT TARGETHEX\n"
    "       dkrhud instances --area NAME --town 0|1 --now T HEX   (run in the content)\n";

namespace {

// Turns a failed parse or a value outside low to high into invalid_argument carrying the text.
// Callers cast the result to narrower types, and the range they pass is what keeps those casts
// from changing the value.
long long Whole(const std::string& text, long long low, long long high)
{
    const auto value = Tools::WholeNumber(text, low, high);
    if (!value) throw std::invalid_argument(text);
    return *value;
}

// The whole text has to be a finite number. from_chars ignores the locale and skips no leading
// blanks; the pointer check rejects a tail as in "1.5x", and isfinite rejects "inf" and "nan",
// which from_chars does parse.
double Real(const std::string& text)
{
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw std::invalid_argument(text);
    return value;
}

// Starts with one empty part, so N separators give N + 1 parts and empty ones are kept: "1,,2"
// gives "1", "" and "2", and an empty text gives one empty part. The callers' count checks rely on
// this.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

// "WxH" into two numbers.
std::array<float, 2> Size(const std::string& text)
{
    // Both "10" and "10x20x30" fail the count. Whole numbers up to 65535 fit a float exactly, so
    // the conversion below loses nothing.
    const std::vector<std::string> parts = Split(text, 'x');
    if (parts.size() != 2) throw std::invalid_argument(text);
    return {float(Whole(parts[0], 0, 65535)), float(Whole(parts[1], 0, 65535))};
}

// The largest float has 39 digits before the point; with sign, point, three decimals and the
// terminator that makes 45 characters, within the buffer.
std::string Fixed3(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", double(value));
    return buffer;
}

// Exit code 2 stands for a wrong command shape. A malformed number is not reported here: Whole and
// Real throw, and the exception leaves the verb.
int Usage()
{
    std::cerr << "usage:\n" << WindowVerbsUsage;
    return 2;
}

int TimeLeft(const std::vector<std::string>& args)
{
    // args[0] is the verb itself, so one operand makes a size of 2. The other verbs count the same
    // way.
    if (args.size() != 2) return Usage();
    const std::wstring text = UI::FormatTimeLeft(Real(args[1]));
    std::cout << Platform::Utf8FromWide(text) << '\n';
    return 0;
}

int Created(const std::vector<std::string>& args)
{
    if (args.size() != 3) return Usage();
    // The full 64-bit range is allowed, so negative times and a T later than NOW reach the
    // formatter too.
    const long long low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    const std::wstring text = UI::FormatCreationTime(Whole(args[1], low, high), Whole(args[2], low, high));
    std::cout << Platform::Utf8FromWide(text) << '\n';
    return 0;
}

int Fps(const std::vector<std::string>& args)
{
    if (args.size() != 2) return Usage();
    // The calculation is a static function of the overlay, so no overlay or screen has to be made.
    // The result is printed in the stream's default format, with up to six significant digits, not
    // through Fixed3.
    const float fps = UI::PerformanceOverlay::FramesPerSecond(static_cast<float>(Real(args[1])));
    std::cout << "fps " << fps << '\n';
    return 0;
}

int Shield(const std::vector<std::string>& args)
{
    // The 14 are the verb, three numbers, four switches, a list or size after each of the first
    // three, and three numbers after --overlap.
    if (args.size() != 14 || args[4] != "--images" || args[6] != "--trim" || args[8] != "--pct" ||
        args[10] != "--overlap")
        return Usage();
    const uint32_t current = uint32_t(Whole(args[1], 0, UINT32_MAX));
    const uint32_t maximum = uint32_t(Whole(args[2], 0, UINT32_MAX));
    const int32_t life = int32_t(Whole(args[3], INT32_MIN, INT32_MAX));
    UI::ShieldArt art;
    const std::vector<std::string> images = Split(args[5], ','), percents = Split(args[9], ',');
    if (images.size() != 4 || percents.size() != 4) return Usage();
    for (size_t i = 0; i < 4; ++i) {
        const std::array<float, 2> size = Size(images[i]);
        // Each image starts at the origin, so its size fills the last two values: "64x32" gives
        // {0, 0, 64, 32}. The image and the percentage at the same place in their lists belong
        // together.
        art.images[i] = {0.0f, 0.0f, size[0], size[1]};
        art.trimPercents[i] = static_cast<float>(Real(percents[i]));
    }
    const std::array<float, 2> trim = Size(args[7]);
    art.trimWidth = trim[0];
    art.trimHeight = trim[1];
    art.edgeOverlap = static_cast<float>(Real(args[11]));
    art.trimEdgeOverlap = static_cast<float>(Real(args[12]));
    art.trimTopOverlap = static_cast<float>(Real(args[13]));
    UI::ShieldGeometry g;
    // False means there is no new geometry, so g is not read. That is a valid answer for the given
    // values and exits with 0.
    if (!UI::ComputeShieldGeometry(current, maximum, life, art, g)) {
        std::cout << "unchanged\n";
        return 0;
    }
    std::cout << "image Shield" << g.image << " src " << Fixed3(g.source.left) << ' ' << Fixed3(g.source.top) << ' '
              << Fixed3(g.source.right) << ' ' << Fixed3(g.source.bottom) << " shield " << Fixed3(g.shieldX) << ' '
              << Fixed3(g.shieldY) << " trim " << Fixed3(g.trimX) << ' ' << Fixed3(g.trimY) << ' '
              << Fixed3(g.trimWidth) << ' ' << Fixed3(g.trimHeight) << '\n';
    return 0;
}

// Builds the few tables a vote's text is made from out of the arguments, then prints what the
// game's own VoteText returns for them.
int VoteText(const std::vector<std::string>& args)
{
    if (args.size() < 2) return Usage();
    const std::wstring question = Platform::WideFromUtf8(args[1]);
    int32_t points = 0;
    bool havePoints = false, haveStat = false, none = false;
    int32_t statValue = 0;
    uint32_t statKind = 0;
    std::wstring statText;
    // Each option moves i past its own values. The size tests come first, so an option short of
    // values falls through to Usage: --stat at index 4 needs indexes 5 to 7, hence at least 8
    // arguments. When an option is repeated, the last one counts.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--points" && i + 1 < args.size()) {
            points = int32_t(Whole(args[++i], INT32_MIN, INT32_MAX));
            havePoints = true;
        } else if (args[i] == "--stat" && i + 3 < args.size()) {
            statValue = int32_t(Whole(args[++i], INT32_MIN, INT32_MAX));
            statKind = uint32_t(Whole(args[++i], 0, UINT32_MAX));
            statText = Platform::WideFromUtf8(args[++i]);
            haveStat = true;
        } else if (args[i] == "--none") {
            none = true;
        } else {
            return Usage();
        }
    }
    // Points are required unless --none is given. With both, the points go unused, since no reward
    // row is written.
    if (!havePoints && !none) return Usage();

    // The tables, in the default manager where the rewards find the stat and the
    // difficulty they name: one difficulty, the stat, the reward of flag 1 for that
    // difficulty (none with --none) and the vote type.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const std::vector<uint8_t> difficultyBytes = [] {
        Data::TableWriter w(Data::Difficulties_Row::RowBytes);
        w.String(w.AddRow(), 0, L"Normal");
        return w.Bytes();
    }();
    const auto difficulties = Data::GetTableFromBytes<Data::Difficulties_Row>(manager, difficultyBytes);
    Data::TableWriter stats(Data::Stats_Row::RowBytes);
    // The second argument of each write is the field's offset in the row, which need not be
    // aligned, as 7 and 19 show. These numbers have to agree with the row layout that reads them
    // back.
    const uint32_t s = stats.AddRow();
    stats.String(s, 0, L"stat");
    stats.U32(s, 7, statKind);
    stats.String(s, 12, statText);
    // NoRowIndex marks a reference that points at no row; 0 would mean the table's first row.
    stats.U32(s, 19, Data::NoRowIndex);
    stats.U32(s, 23, Data::NoRowIndex);
    const auto statTable = Data::GetTableFromBytes<Data::Stats_Row>(manager, stats.Bytes());
    Data::TableWriter rewards(Data::QuestStaticRewards_Row::RowBytes);
    // With --none the table is still made, but without rows, so VoteText runs with no reward to
    // find.
    if (!none) {
        const uint32_t r = rewards.AddRow();
        rewards.U32(r, 0, 1);
        rewards.I32(r, 4, points);
        // Row 0 is the stat written above. That row exists even without --stat, so the reward has
        // to name NoRowIndex to stay free of it. The 0 at offset 20 is likewise the one
        // difficulty.
        rewards.Ref(r, 8, haveStat ? 0 : Data::NoRowIndex);
        rewards.I32(r, 16, statValue);
        rewards.Ref(r, 20, 0);
    }
    const auto rewardTable = Data::GetTableFromBytes<Data::QuestStaticRewards_Row>(manager, rewards.Bytes());
    Data::TableWriter types(Data::VoteType_Row::RowBytes);
    const uint32_t t = types.AddRow();
    types.String(t, 0, L"vote");
    types.String(t, 4, question);
    types.String(t, 8, L"");
    types.String(t, 12, L"");
    types.U32(t, 16, 1);
    const auto typeTable = Data::GetTableFromBytes<Data::VoteType_Row>(manager, types.Bytes());
    std::cout << Platform::Utf8FromWide(Data::VoteText(typeTable->Rows()[0], *rewardTable, *difficulties, 1)) << '\n';
    return 0;
}

int Report(const std::vector<std::string>& args)
{
    if (args.size() != 4) return Usage();
    // The choice is an index into ReportReasons. 0 is refused, and the highest value is the last
    // entry.
    const long long value = Whole(args[1], 1, static_cast<long long>(UI::ReportReasons.size()) - 1);
    const std::string& hex = args[3];
    // 64 digits make the target's 32 bytes. The length is checked first because the loop reads two
    // digits per byte without testing for the end.
    if (hex.size() != 64) throw std::invalid_argument(hex);
    UI::ReportWindow::Target target{};
    for (size_t i = 0; i < 32; ++i) {
        unsigned byte = 0;
        // Each pair must be used up whole: "1g" would parse as 1, but the pointer then stops
        // before the 'g' and the text is refused.
        const auto result = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
        if (result.ec != std::errc{} || result.ptr != hex.data() + 2 * i + 2) throw std::invalid_argument(hex);
        target[i] = static_cast<uint8_t>(byte);
    }
    // The form's own message: what a submitted window sends for this choice and text.
    const Network::ReportPlayerMessage report =
        UI::ReportWindow::MakeReport(target, static_cast<int32_t>(value), Platform::WideFromUtf8(args[2]));
    // The message is written to an in-memory stream, sent, and read back from the peer, so the
    // output is what the other end receives. Send has to come before the read.
    auto stream = Network::SocketStream::InMemory();
    report.Write(*stream);
    stream->Send(true);
    // This refers to bytes held by the stream's peer, so the stream must stay alive until they are
    // printed.
    const std::vector<uint8_t>& sent = stream->Peer()->sent;
    for (size_t i = 0; i < sent.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", sent[i]);
        std::cout << (i == 0 ? "" : " ") << byte;
    }
    std::cout << '\n';
    return 0;
}

// Keeps the one instance list the reader hands over.
struct KeepInstanceList : Network::MessageCallback {
    // Null until a message is delivered. Holding it here keeps the list alive after the dispatch,
    // for Instances to read.
    std::unique_ptr<Network::Message> message;
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> read) override
    {
        if (read) message = std::move(read);
    }
};

// A line of text with its line breaks written as "\n".
std::string OneLine(const std::wstring& text)
{
    // Working byte by byte is sound in UTF-8, where a line break's byte never occurs inside a
    // longer character.
    std::string line;
    for (const char c : Platform::Utf8FromWide(text)) {
        if (c == '\n') line += "\\n";
        else line += c;
    }
    return line;
}

// The text of the first label in a cell, wherever it sits inside it; empty for none.
std::wstring FirstLabelText(const UI::Control& control)
{
    // Searches depth first, in child order. A label that is a direct child ends the search at this
    // level even when its text is empty, while an empty result from a deeper level lets the search
    // go on with the next child.
    for (const UI::Control* child : control.Children().List()) {
        if (const auto* label = dynamic_cast<const UI::AdvancedLabel*>(child)) return label->GetText();
        if (const std::wstring inner = FirstLabelText(*child); !inner.empty()) return inner;
    }
    return {};
}

// Errors in the message go to standard output as the verb's result, with exit code 1; a wrong
// command line goes to standard error with 2.
int InstanceError(const std::string& text)
{
    std::cout << "error " << text << '\n';
    return 1;
}

// The instance manager as it fills itself from a whole instance list message (its id
// first) for an area of that name, at the clock's T.
int Instances(const std::vector<std::string>& args)
{
    if (args.size() != 8 || args[1] != "--area" || args[3] != "--town" || args[5] != "--now") return Usage();
    if (args[4] != "0" && args[4] != "1") return Usage();
    const std::wstring name = Platform::WideFromUtf8(args[2]);
    const bool town = args[4] == "1";
    const int64_t now = Whole(args[6], std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    std::vector<uint8_t> bytes;
    if (!Platform::BytesFromHex(args[7], bytes)) throw std::invalid_argument(args[7]);

    // Tested before the stream is filled with these bytes. A message of exactly kRingSize bytes is
    // refused as well.
    if (bytes.size() >= Network::SocketStream::kRingSize) return InstanceError("message longer than the stream's ring");
    KeepInstanceList kept;
    // The parts are chained: DispatchOne reads from the stream, the dispatcher passes the message
    // to the factory, and the factory hands it to kept. kept is declared first and so outlives
    // both.
    Network::GameMessageFactory factory(kept);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    const std::unique_ptr<Network::SocketStream> stream = Network::SocketStream::InMemory(bytes);
    try {
        // The first byte is the message id. It is tested before the dispatch, so another kind of
        // message is refused without being decoded; the empty test guards the access.
        if (bytes.empty() || bytes[0] != Network::GameMessageId::kInstanceList)
            return InstanceError("not an instance list message");
        if (!Network::DispatchOne(*stream, dispatcher)) return InstanceError("cut message");
    } catch (const Network::DeserialisationFailure& failure) {
        return InstanceError(failure.what());
    }
    // The cast of a null pointer is null, so this one check covers both no message and one of
    // another type.
    const auto* list = dynamic_cast<const Network::InstanceListMessage*>(kept.message.get());
    if (list == nullptr) return InstanceError("not an instance list message");
    // The input has to be exactly one message, so leftover bytes are an error although the list
    // itself was read.
    if (stream->Unread() != 0) return InstanceError("bytes after the message");

    // The screen and the content's constants come only after the message has passed, so the errors
    // above need neither.
    HeadlessScreen screen({1920, 1080, 1920, 1080});
    LoadCommonConstants();
    // The area: one row of that name, a town or not.
    Data::TableWriter areaRows(Data::WorldAreas_Row::RowBytes);
    const uint32_t r = areaRows.AddRow();
    areaRows.String(r, 0, name);
    areaRows.String(r, 4, name);
    areaRows.U8(r, 12, town ? 1 : 0);
    areaRows.U32List(r, 14, {});
    // The row takes its hash from the message, so the area and the list agree whatever hash was
    // sent.
    areaRows.U32(r, 31, list->areaHash);
    areaRows.RefList(r, 35, {});
    areaRows.String(r, 51, L"");
    areaRows.String(r, 63, L"");
    areaRows.RefList(r, 71, {});
    areaRows.U32(r, 79, Data::NoRowIndex);
    areaRows.Ref(r, 83, Data::NoRowIndex);
    areaRows.RefList(r, 107, {});
    areaRows.RefList(r, 115, {});
    const auto areas =
        Data::GetTableFromBytes<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager(), areaRows.Bytes());

    // Filled in the same order as in AddInstancesScene, with the clock before Show, but no session
    // is bound: the decoded list goes straight to Show.
    auto* window = new UI::InstanceManagerWindow();
    screen.root.GetRootFrame()->Children().Append(window);
    window->SetClock([now] { return now; });
    window->Show(areas->RowAt(0), list->instances);
    window->Update(0.0f, 0.0f);

    std::cout << "description " << OneLine(window->Description()->GetText()) << '\n';
    // Read only after Show and Update have run on the window.
    const std::vector<UI::TableRow*>& rows = window->InstanceTable()->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<UI::Frame*>& cells = rows[i]->Cells();
        // The first cell's text comes from a button that must be the cell's first child; any other
        // control there prints as an empty text. The other four cells are searched for a label at
        // any depth.
        const auto* button = dynamic_cast<const UI::Button*>(cells[0]->Children().At(0));
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%08X", rows[i]->GetBackgroundColour());
        std::cout << "row " << i << ' ' << OneLine(button != nullptr ? button->GetText() : L"") << '|'
                  << OneLine(FirstLabelText(*cells[1])) << '|' << OneLine(FirstLabelText(*cells[2])) << '|'
                  << OneLine(FirstLabelText(*cells[3])) << '|' << OneLine(FirstLabelText(*cells[4])) << '|' << colour
                  << '\n';
    }
    return 0;
}

}  // namespace

// True means a verb of that name ran, whether it succeeded or not, and its result is in exitCode.
// On false exitCode is left untouched, so the caller can tell an unknown verb from a failed one.
// Exceptions from bad values pass through.
bool RunWindowVerb(const std::vector<std::string>& args, int& exitCode)
{
    struct Verb {
        const char* name;
        int (*run)(const std::vector<std::string>&);
    };
    // A new verb needs an entry here and a line in WindowVerbsUsage; nothing ties the two
    // together.
    static constexpr Verb kVerbs[] = {{"timeleft", TimeLeft}, {"created", Created},   {"fps", Fps},
                                      {"shield", Shield},     {"vote-text", VoteText}, {"report", Report},
                                      {"instances", Instances}};
    if (args.empty()) return false;
    for (const Verb& verb : kVerbs)
        if (args[0] == verb.name) {
            // The verb gets the whole list, its own name included, which is why operands start at
            // index 1.
            exitCode = verb.run(args);
            return true;
        }
    return false;
}

}  // namespace HudTool
