/*
 * Builds two social panel scenes by feeding an instance session the messages a server would send,
 * so the panel is filled through the session's own handlers. Both scenes start alike: constants, a
 * hero scene with its session, the known players, then a panel bound to that session. The players
 * go in first because party messages name their members by account alone, without character or
 * level. The caller receives the scene that holds the session, while the panel is added to the
 * given frame and keeps using that session.
 */
#include "PartyScenes.h"

#include "WorldScene.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "ingameui/social/SocialPanel.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "ui/Frame.h"
#include "ui/controls/TabContainer.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace HudTool {

namespace {

// The message is handed over with the session's own stream, as if it had arrived there; the
// session takes ownership.
void Feed(Network::InstanceSession& session, std::unique_ptr<Network::Message> message)
{
    session.OnMessage(*session.Stream(), std::move(message));
}

// The players every party scene knows: account, character, level, class.
void KnowPlayers(Network::InstanceSession& session)
{
    const struct {
        const wchar_t* account;
        const wchar_t* character;
        uint32_t level;
        uint8_t characterClass;
    } players[] = {{L"HeroAcc", L"Hero", 31, 1},    {L"AnnaAcc", L"Ashwin", 28, 2}, {L"BoAcc", L"Merrow", 33, 3},
                   {L"LeaAcc", L"Leander", 40, 4}, {L"DeeAcc", L"Deedee", 35, 5}};
    for (const auto& p : players) {
        auto message = std::make_unique<Network::KnownPlayerMessage>();
        message->player.playerName = p.account;
        message->player.online = 1;
        message->player.characterName = p.character;
        message->player.level = p.level;
        message->player.characterClass = p.characterClass;
        Feed(session, std::move(message));
    }
}

// `ownIndex` is the local player's position in `members`: 0 in party 7, where HeroAcc comes first,
// and 1 in party 9. Party 4 passes 255, as HeroAcc is not among its members. In the state numbers
// 2 is the leader, 1 a member and 0 someone invited.
void Party(Network::InstanceSession& session, uint32_t id, const wchar_t* text, uint8_t ownIndex,
           const std::vector<std::pair<std::wstring, uint8_t>>& members)
{
    auto message = std::make_unique<Network::PartyStateMessage>();
    message->partyId = id;
    message->text = text;
    message->ownIndex = ownIndex;
    for (const auto& [name, state] : members) message->members.push_back({name, state});
    Feed(session, std::move(message));
}

// The frame's child list receives the raw pointer, so the returned reference is good only while
// the panel stays in that list.
UI::SocialPanel& AddPanel(UI::Frame& top, Network::InstanceSession& session)
{
    auto* panel = new UI::SocialPanel();
    top.Children().Append(panel);
    panel->SetVisible(true);
    panel->SetSession(&session);
    return *panel;
}

}  // namespace

std::unique_ptr<WindowScene> AddPartyScene(UI::Frame& top)
{
    LoadCommonConstants();
    std::unique_ptr<HeroScene> scene = MakeHeroScene({});
    Network::InstanceSession& session = scene->session;
    KnowPlayers(session);
    UI::SocialPanel& panel = AddPanel(top, session);
    // Hero leads the public party with Ashwin, Merrow invited; Leander's invitation waits.
    Party(session, 7, L"Maps and lab runs", 0, {{L"HeroAcc", 2}, {L"AnnaAcc", 1}, {L"BoAcc", 0}});
    Party(session, 9, L"", 1, {{L"LeaAcc", 2}, {L"HeroAcc", 0}});
    panel.Tabs().SelectTab(panel.PartyTab());
    // The panel leaves the session when the scene's controls go, before the scene.
    return scene;
}

std::unique_ptr<WindowScene> AddPublicPartiesScene(UI::Frame& top)
{
    LoadCommonConstants();
    std::unique_ptr<HeroScene> scene = MakeHeroScene({});
    Network::InstanceSession& session = scene->session;
    KnowPlayers(session);
    UI::SocialPanel& panel = AddPanel(top, session);
    panel.Tabs().SelectTab(panel.PublicPartiesTab());
    auto list = std::make_unique<Network::PublicPartyListMessage>();
    const auto summary = [](uint32_t id, const wchar_t* text, uint8_t members, uint8_t from, uint8_t to) {
        Network::PublicPartyRecord record;
        record.partyId = id;
        record.description = text;
        record.memberCount = members;
        record.levelFrom = from;
        record.levelTo = to;
        return record;
    };
    list->parties = {summary(3, L"Merciless maps, bring fire", 2, 20, 20), summary(4, L"Lab runs all evening", 3, 28, 40),
                     summary(5, L"Act two bosses", 1, 12, 12)};
    Feed(session, std::move(list));
    UI::PublicPartyList* parties = panel.PublicParties();
    // The entry exists only if the list message reached the panel, so a failure there is reported
    // here instead of as a null access on the next line.
    if (parties == nullptr || parties->EntryById(4) == nullptr) throw std::runtime_error("the public party list is missing");
    parties->EntryById(4)->Expand();
    // The details follow once entry 4 is open, and reuse its id and text. The three members listed
    // agree with the member count of 3 in its summary.
    Party(session, 4, L"Lab runs all evening", 255, {{L"LeaAcc", 2}, {L"BoAcc", 1}, {L"DeeAcc", 1}});
    return scene;
}

}  // namespace HudTool
