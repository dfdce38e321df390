/*
 * Builds in-game windows already filled with fixed data, ready to be drawn. Each Add function
 * loads the common constants, creates a scene, appends a new window to the caller's frame, gives
 * it the scene's session and feeds it data through the window's or session's own calls. The
 * returned scene owns the session and its world while the window holds only a raw pointer to the
 * session, so the caller must keep the scene for as long as the window uses it.
 */
#include "WindowScenes.h"

#include "data/QuestTables.h"
#include "data/TableWriter.h"
#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/VoteWindow.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "Resource/ResourceManager.h"
#include "ui/Frame.h"
#include "ingameui/social/SocialPanel.h"
#include "network/game/GameMessages.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace HudTool {

namespace {

// The world is declared before the session because members are initialised in order and the
// session's constructor takes the world. Destruction runs the other way, so the session goes
// first.
struct SessionScene : WindowScene {
    std::vector<Resource::ResourceHandle> tables;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session = std::make_unique<Network::InstanceSession>(
        world, Network::SocketStream::InMemory(), 1, L"Hero", Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
    Data::TableHandle<Data::WorldAreas_Row> areas;
};

constexpr int64_t kNow = 1363276800;  // 14 March 2013, 16:00 UTC

}  // namespace

void LoadCommonConstants()
{
    // A throwaway frame does the load. It is never put in the scene's tree and is gone on return.
    UI::Frame constants;
    constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
}

std::unique_ptr<WindowScene> AddInstancesScene(UI::Frame& top)
{
    // The 1 replaces a TZ that is already set, and tzset makes the C library take it up. Both act
    // on the whole process and must come before the window formats its times.
    setenv("TZ", "UTC", 1);
    tzset();
    LoadCommonConstants();
    auto scene = std::make_unique<SessionScene>();
    scene->areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    Data::RowRef<Data::WorldAreas_Row> area;
    // The `!area` test stops the loop at the first row that is no town.
    for (uint32_t i = 0; i < scene->areas->RowCount() && !area; ++i)
        if (!scene->areas->Rows()[i].IsTown) area = scene->areas->RowAt(i);
    if (!area) throw std::runtime_error("the sample content has no area outside towns");
    auto* window = new UI::InstanceManagerWindow();
    top.Children().Append(window);
    window->SetPosition(115.0f, 90.0f);
    window->BindSession(scene->session.get());
    // The clock is set before Show and Update, so the times shown are measured from kNow and not
    // from the moment of the run.
    window->SetClock([] { return kNow; });
    std::vector<Network::InstanceEntry> entries(3);
    // Counted back from kNow, the three were created on 14 March at 14:05:09 (6891 s is 1 h 54 min
    // 51 s), on 11 March at 16:00 and on 2 February at 16:00.
    entries[0] = {uint64_t(kNow - 6891), 510, 1, {}};
    entries[1] = {uint64_t(kNow - 3 * 86400), 600, 1, {L"Anna", L"Bo", L"Cyrus"}};
    entries[2] = {uint64_t(kNow - 40 * 86400), 42, 0, {}};
    window->Show(area, entries);
    window->Update(0.0f, 0.0f);
    return scene;
}

std::unique_ptr<WindowScene> AddVoteScene(UI::Frame& top)
{
    LoadCommonConstants();
    auto scene = std::make_unique<SessionScene>();
    // The vote of the sample content's tables (tools/dkrsocial/sample_world.py): skipping
    // the waves for the first reward, and its voters' three states.
    auto* window = new UI::VoteWindow();
    top.Children().Append(window);
    window->SetPosition(510.0f, 300.0f);
    window->BindSession(scene->session.get());
    Network::VoteState state;
    state.voteType = 1;
    state.voters = {{L"Anna", 1}, {L"Bo", 2}, {L"Cyrus", 3}};
    window->OnVoteState(state);
    // A vote the window leaves hidden becomes an error here instead of a picture without it.
    if (!window->IsVisible()) {
        window->BindSession(nullptr);  // the session goes with the scene, before the window
        throw std::runtime_error("the scene's vote does not show");
    }
    return scene;
}

std::unique_ptr<WindowScene> AddSocialScene(UI::Frame& top)
{
    LoadCommonConstants();
    auto scene = std::make_unique<SessionScene>();
    Network::InstanceSession& session = *scene->session;
    // An offline player's character, level and class are not copied: Cyrus is passed class 7, but
    // his record keeps the default.
    const auto player = [&](const wchar_t* account, bool online, const wchar_t* character, uint32_t level,
                            uint8_t characterClass, const wchar_t* status) {
        Network::KnownPlayerRecord record;
        record.playerName = account;
        record.statusText = status;
        record.online = online ? 1 : 0;
        if (online) {
            record.characterName = character;
            record.level = level;
            record.characterClass = characterClass;
        }
        session.UpsertKnownPlayer(record);
    };
    player(L"Anna", true, L"Ashwin", 12, 1, L"Clearing the marsh, back in ten");
    player(L"Bo", true, L"Merrow", 47, 3, L"");
    player(L"Cyrus", false, L"", 0, 7, L"On holiday");
    player(L"Dee", true, L"Deedee", 3, 2, L"Looking for a party");
    session.SetStatusText(L"Trading sample rings");
    auto* panel = new UI::SocialPanel();
    top.Children().Append(panel);
    panel->SetVisible(true);
    // The panel gets its session before the friend messages below, and the player records they
    // name are already in it.
    panel->SetSession(&session);
    // The friend entries arrive as the server's friend-list messages do.
    for (const auto& [name, flags] : std::vector<std::pair<std::wstring, uint32_t>>{
             {L"Anna", 1}, {L"Bo", 1}, {L"Cyrus", 1}, {L"Dee", 2}}) {
        auto entry = std::make_unique<Network::FriendEntryMessage>();
        entry->flags = flags;
        entry->name = name;
        session.OnMessage(*session.Stream(), std::move(entry));
    }
    // The scene's controls are deleted before the scene: the panel leaves the session itself.
    return scene;
}

}  // namespace HudTool
