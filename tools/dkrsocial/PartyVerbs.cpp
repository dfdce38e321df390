// dkrsocial parties and party-description.
#include "PartyVerbs.h"

#include "SocialStage.h"
#include "ingameui/social/CreatePartyView.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"

#include <iostream>
#include <memory>
#include <optional>

namespace SocialTool {

namespace {

std::string Utf8(const std::wstring& text) { return Platform::Utf8FromWide(text); }

}  // namespace

// Options come as word and value pairs, and 2 is returned for a word without a value, an unknown
// word or a second --keywords, while --party may repeat. With "--party A --party", the second pass
// has at = 2 and at + 1 = 3 = args.size(), so it returns 2.
int PartiesVerb(const std::vector<std::string>& args)
{
    std::optional<std::wstring> keywords;
    std::vector<std::wstring> descriptions;
    for (size_t at = 0; at < args.size(); at += 2) {
        if (at + 1 >= args.size()) return 2;
        const std::wstring value = Platform::WideFromUtf8(args[at + 1]);
        if (args[at] == "--keywords" && !keywords)
            keywords = value;
        else if (args[at] == "--party")
            descriptions.push_back(value);
        else
            return 2;
    }
    // The session outlives the list, which leaves it when the stage goes.
    HudTest::RecordingSession recording;
    Stage stage;
    Network::InstanceSession& session = recording.Session();
    auto* search = new UI::PublicPartySearchBox();
    auto* list = new UI::PublicPartyList(&session);
    stage.Root().GetRootFrame()->Children().Append(search);
    stage.Root().GetRootFrame()->Children().Append(list);
    // Connected before the keywords are set below, so that change can reach the list's filter.
    search->KeywordsChanged.AddFixed([list](const std::wstring& text) { list->SetFilterText(text); });
    if (keywords) search->KeywordsBox().SetText(*keywords);
    auto message = std::make_unique<Network::PublicPartyListMessage>();
    for (size_t i = 0; i < descriptions.size(); ++i) {
        Network::PublicPartyRecord record;
        // Ids count from 1 in the order of the --party options: the first gets 1, the second 2.
        record.partyId = static_cast<uint32_t>(i + 1);
        record.description = descriptions[i];
        message->parties.push_back(record);
    }
    // The filter is already set when the parties arrive through the session's own message
    // handling.
    session.OnMessage(*session.Stream(), std::move(message));
    for (const UI::PublicPartyEntry* entry : list->EntryList())
        std::cout << (entry->IsVisible() ? "shown " : "hidden ") << Utf8(entry->GetDescription()) << "\n";
    const bool empty = list->EmptyLabel().IsVisible();
    std::cout << "empty-text " << (empty ? Utf8(list->EmptyLabel().GetText()) : std::string("none")) << "\n";
    return 0;
}

int PartyDescriptionVerb(const std::vector<std::string>& args)
{
    // The text must follow "--", so a description that itself starts with dashes is still taken as
    // text.
    if (args.size() != 2 || args[0] != "--") return 2;
    Stage stage;
    HudTest::RecordingSession recording;
    auto* box = new UI::CreatePartyView();
    stage.Root().GetRootFrame()->Children().Append(box);
    box->SetSession(&recording.Session());
    // Drops anything sent while the view was set up, so the output holds only what the edit and
    // Enter send.
    recording.TakeSends();
    box->DescriptionBox().SetText(Platform::WideFromUtf8(args[1]));
    PressEnter(box->DescriptionBox());
    const std::vector<std::string> sends = recording.TakeSends();
    if (sends.empty()) std::cout << "none\n";
    for (const std::string& hex : sends) std::cout << hex << "\n";
    // The recording is declared after the stage and so destroyed before it; the view must let go
    // of the session first.
    box->SetSession(nullptr);
    return 0;
}

}  // namespace SocialTool
