// dkrsocial: the chat's sending path and line colouring, from a shell.
//   dkrsocial chat-send [--suppression on] [--known NAME]... [--link OFFSET:LENGTH]... -- LINE
//       runs LINE through the chat's local commands and sending, over a session that
//       knows those character names, the links at those offsets of the typed text.
//       Prints "whisper-target NAME" when the line set the whisper partner; then one
//       of "local hidechat", "local showchat", "local cls", "local notice TEXT",
//       "dropped", or one "sent HEX" per message the session wrote (its plain bytes).
//   dkrsocial chat-line --sender S --flags F -- TEXT
//       the line a received message makes: one "RUN COLOUR TEXT" per colour run,
//       RUN its number from 0, COLOUR eight hex digits (ARGB), TEXT the run's text.
//   dkrsocial invite friends|party|public -- TEXT
//       the social panel's invite box holding TEXT (set, not typed), then Enter on that
//       tab: "sent HEX" per message the session wrote (the Public Parties request
//       included), or "none".
//   dkrsocial status [--own TEXT] -- TEXT
//       the status box holding TEXT, then Enter (the own status set before when given):
//       "sent HEX" per message, or "none".
//   dkrsocial cut WIDTH -- TEXT
//       the account line's info text for the status TEXT in an info label WIDTH wide,
//       in the sample content's fonts.
//   dkrsocial info LEVEL CLASS
//       the character bar's info text, or "hidden".
// The panel verbs and cut read the sample content (the UI settings, constants and fonts
// are read from it: the working folder's own, else the build's pack).
//   dkrsocial pin ... | pins ...   the world map's pins (MapVerbs.cpp)
//   dkrsocial parties [--keywords TEXT] [--party DESCRIPTION]...
//       the public party list from one list message with those descriptions (ids 1, 2,
//       ... in order), TEXT set in the search box: "shown DESCRIPTION" or "hidden
//       DESCRIPTION" per entry in list order, then "empty-text TEXT" or "empty-text none".
//   dkrsocial party-description -- TEXT
//       the description box holding TEXT (set, not typed), Enter without a party: the
//       request's bytes in hex, or "none" (PartyVerbs.cpp).
// Exit status: 0 done, 1 failure (a content error), 2 bad usage.
#include "MapVerbs.h"
#include "PartyVerbs.h"
#include "SocialStage.h"
#include "file/FileAccess.h"
#include "ingameui/social/ChatCommands.h"
#include "ingameui/social/SocialPanel.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/social/StatusMessageBox.h"
#include "items/CharacterTables.h"
#include "platform/Fonts.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"
#include "support/HeadlessScreen.h"
#include "support/ToolArgs.h"
#include "support/ui/StubPanels.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrsocial", {
    {"chat-send [--suppression on|off] [--known NAME]... [--link OFFSET:LENGTH]... -- LINE",
     "a typed chat line through the local commands and sending"},
    {"chat-line --sender S --flags F -- TEXT", "a received line's colour runs"},
    {"invite friends|party|public -- TEXT", "the social panel's invite box sent"},
    {"status [--own TEXT] -- TEXT", "the status box sent"},
    {"cut WIDTH -- TEXT", "the account line's info text cut to a width"},
    {"info LEVEL CLASS", "the character bar's info text"},
    {"pin --difficulty D --areas N [--town] [--waypoint-bit I] [--reveal ID,...] [--visit ID] [--flags ID,...] "
     "[--waypoints I,...]",
     "one world map pin's image"},
    {"pins --act N --difficulty D [--flags ID,...] [--waypoints I,...]", "the world map pins of an act"},
    {"parties [--keywords TEXT] [--party DESCRIPTION]...", "the public party list, shown and hidden"},
    {"party-description -- TEXT", "the request the party description box sends"},
});

int Usage()
{
    return kUsage.Bad();
}

// A verb of another file returns 2 for bad words; the usage is this file's.
int Told(int status)
{
    return status == 2 ? Usage() : status;
}

std::string Utf8(const std::wstring& text) { return Platform::Utf8FromWide(text); }

int ChatSend(const std::vector<std::string>& args)
{
    bool suppression = false;
    std::vector<std::string> known;
    std::vector<UI::ItemLink> links;
    size_t at = 0;
    for (; at < args.size() && args[at] != "--"; ++at) {
        const std::string& word = args[at];
        if (at + 1 >= args.size()) return Usage();
        const std::string& value = args[++at];
        if (word == "--suppression" && (value == "on" || value == "off")) {
            suppression = value == "on";
        } else if (word == "--known" && !value.empty()) {
            known.push_back(value);
        } else if (word == "--link") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos) return Usage();
            const auto offset = Tools::WholeNumber(value.substr(0, colon), 0, UI::kMaxChatLineLength);
            const auto length = Tools::WholeNumber(value.substr(colon + 1), 1, UI::kMaxChatLineLength);
            if (!offset || !length) return Usage();
            UI::ItemLink link;
            link.offset = static_cast<size_t>(*offset);
            link.length = static_cast<size_t>(*length);
            link.ownInventory = true;
            link.inventoryId = 1;
            link.itemId = static_cast<uint32_t>(links.size() + 1);
            links.push_back(link);
        } else {
            return Usage();
        }
    }
    if (at + 2 != args.size()) return Usage();
    const std::wstring line = Platform::WideFromUtf8(args[at + 1]);
    std::sort(links.begin(), links.end(), [](const UI::ItemLink& a, const UI::ItemLink& b) { return a.offset < b.offset; });
    for (size_t k = 1; k < links.size(); ++k)
        if (links[k].offset < links[k - 1].offset + links[k - 1].length) return Usage();
    if (!links.empty() && links.back().offset + links.back().length > line.size()) return Usage();
    if (links.size() > UI::ItemLinkSet::kMaxLinks) return Usage();

    HudTest::RecordingSession recording;
    Network::InstanceSession& session = recording.Session();
    for (const std::string& name : known) {
        Network::KnownPlayerRecord record;
        record.playerName = Platform::WideFromUtf8(name) + L"'s account";
        record.online = 1;
        record.characterName = Platform::WideFromUtf8(name);
        session.UpsertKnownPlayer(record);
    }
    recording.TakeSends();
    UI::ChatContext chat;
    chat.SetSession(&session);
    chat.suppression = suppression;
    static constexpr wchar_t kUnset[] = L"\x1F";   // never a typed whisper name
    chat.whisperTarget = kUnset;

    const UI::ChatOutcome outcome = chat.Submit({UI::SubmittedText(line, !links.empty()), links});
    if (chat.whisperTarget != kUnset) std::cout << "whisper-target " << Utf8(chat.whisperTarget) << "\n";
    switch (outcome) {
    case UI::ChatOutcome::HideChat: std::cout << "local hidechat\n"; break;
    case UI::ChatOutcome::ShowChat: std::cout << "local showchat\n"; break;
    case UI::ChatOutcome::Cleared: std::cout << "local cls\n"; break;
    case UI::ChatOutcome::Dropped: std::cout << "dropped\n"; break;
    case UI::ChatOutcome::Notice:
        chat.log.Update(0, false, 255);
        if (!chat.log.Lines().empty()) std::cout << "local notice " << Utf8(chat.log.Lines().back().text) << "\n";
        break;
    case UI::ChatOutcome::Sent:
        for (const std::string& hex : recording.TakeSends()) std::cout << "sent " << hex << "\n";
        break;
    }
    return 0;
}

int ChatLine(const std::vector<std::string>& args)
{
    std::wstring sender;
    std::optional<long long> flags;
    bool haveSender = false;
    size_t at = 0;
    for (; at < args.size() && args[at] != "--"; ++at) {
        if (at + 1 >= args.size()) return Usage();
        const std::string& word = args[at];
        const std::string& value = args[++at];
        if (word == "--sender") {
            sender = Platform::WideFromUtf8(value);
            haveSender = true;
        } else if (word == "--flags") {
            flags = Tools::WholeNumber(value, 0, 255);
            if (!flags) return Usage();
        } else {
            return Usage();
        }
    }
    if (!haveSender || !flags || at + 2 != args.size()) return Usage();
    UI::ChatContext chat([] { return uint64_t{0}; });
    chat.OnChatMessage(sender, Platform::WideFromUtf8(args[at + 1]), {}, static_cast<uint8_t>(*flags));
    chat.log.Update(0, false, 255);
    const UI::ChatLine& line = chat.log.Lines().back();
    const std::vector<UI::ChatRun> runs = line.Runs();
    for (size_t index = 0; index < runs.size(); ++index) {
        const UI::ChatRun& run = runs[index];
        char colour[9];
        std::snprintf(colour, sizeof colour, "%08X", run.colour);
        std::cout << index << " " << colour << " " << Utf8(line.text.substr(run.start, run.length)) << "\n";
    }
    return 0;
}

// The words before "--" as option pairs, and the one text after it; false for anything else.
bool SplitText(const std::vector<std::string>& args, size_t from, std::vector<std::pair<std::string, std::string>>& options,
               std::wstring& text)
{
    size_t at = from;
    for (; at < args.size() && args[at] != "--"; at += 2) {
        if (at + 1 >= args.size()) return false;
        options.emplace_back(args[at], args[at + 1]);
    }
    if (at + 2 != args.size()) return false;
    text = Platform::WideFromUtf8(args[at + 1]);
    return true;
}

int Invite(const std::vector<std::string>& args)
{
    std::vector<std::pair<std::string, std::string>> options;
    std::wstring text;
    if (args.empty() || !SplitText(args, 1, options, text) || !options.empty()) return Usage();
    const std::string& tab = args[0];
    if (tab != "friends" && tab != "party" && tab != "public") return Usage();
    SocialTool::Stage stage;
    HudTest::RecordingSession recording;
    auto* panel = new UI::SocialPanel();
    stage.Root().GetRootFrame()->Children().Append(panel);
    panel->SetSession(&recording.Session());
    recording.TakeSends();
    panel->Tabs().SelectTab(tab == "friends" ? panel->FriendsTab()
                            : tab == "party" ? panel->PartyTab()
                                             : panel->PublicPartiesTab());
    panel->InviteNameBox().SetText(text);
    SocialTool::PressEnter(panel->InviteNameBox());
    SocialTool::PrintSends(recording);
    panel->SetSession(nullptr);
    return 0;
}

int Status(const std::vector<std::string>& args)
{
    std::vector<std::pair<std::string, std::string>> options;
    std::wstring text;
    if (!SplitText(args, 0, options, text) || options.size() > 1) return Usage();
    if (!options.empty() && options[0].first != "--own") return Usage();
    SocialTool::Stage stage;
    HudTest::RecordingSession recording;
    auto* box = new UI::StatusMessageBox();
    stage.Root().GetRootFrame()->Children().Append(box);
    if (!options.empty()) recording.Session().SetStatusText(Platform::WideFromUtf8(options[0].second));
    box->SetSession(&recording.Session());
    recording.TakeSends();
    box->Box().SetText(text);
    SocialTool::PressEnter(box->Box());
    SocialTool::PrintSends(recording);
    box->SetSession(nullptr);
    return 0;
}

int Cut(const std::vector<std::string>& args)
{
    std::vector<std::pair<std::string, std::string>> options;
    std::wstring text;
    if (args.empty() || !SplitText(args, 1, options, text) || !options.empty()) return Usage();
    const auto width = Tools::WholeNumber(args[0], 0, 100000);
    if (!width) return Usage();
    SocialTool::Stage stage;
    UI::AccountLine line(L"", nullptr, 0);
    const UI::Label& label = line.InfoLabel();
    const auto measure = [&](const std::wstring& part) {
        return UI::MeasureText(label.GetFormatFlags() & ~0x10u, label.GetFont(), 0.0f, part).x;
    };
    std::cout << Utf8(UI::CutToWidth(text, static_cast<float>(*width), measure)) << "\n";
    return 0;
}

int Info(const std::vector<std::string>& args)
{
    if (args.size() != 2) return Usage();
    const auto level = Tools::WholeNumber(args[0], 0, 0xFFFFFFFFll);
    const auto characterClass = Tools::WholeNumber(args[1], 0, 255);
    if (!level || !characterClass) return Usage();
    // The class names of the sample content's Characters table when it is at hand.
    try {
        Items::InitCharacterTables();
    } catch (const std::exception&) {
    }
    const std::wstring info = UI::CharacterInfoText(static_cast<uint32_t>(*level),
                                                    static_cast<uint32_t>(*characterClass), Items::CharacterClassNames());
    std::cout << (info.empty() ? std::string("hidden") : Utf8(info)) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "chat-send") return ChatSend(args);
    if (command == "chat-line") return ChatLine(args);
    try {
        if (command == "invite") return Invite(args);
        if (command == "status") return Status(args);
        if (command == "cut") return Cut(args);
        if (command == "info") return Info(args);
        if (command == "pin") return Told(SocialTool::PinVerb(args));
        if (command == "pins") return Told(SocialTool::PinsVerb(args));
        if (command == "parties") return Told(SocialTool::PartiesVerb(args));
        if (command == "party-description") return Told(SocialTool::PartyDescriptionVerb(args));
    } catch (const std::exception& error) {
        std::cerr << "dkrsocial: " << error.what() << "\n";
        return 1;
    }
    return Usage();
}
