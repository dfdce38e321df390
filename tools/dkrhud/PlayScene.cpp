// The play scene: everything the widgets read comes from the sample content (the party
// member type, the world areas, the stats and the map modifier descriptions).
#include "PlayScene.h"
#include "SampleDrops.h"
#include "SampleFlasks.h"
#include "support/ui/StubPanels.h"

#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/LabelLayout.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/hud/PartyFrames.h"
#include "ingameui/items/WorldObjectPopup.h"
#include "ingameui/social/ChatLog.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "items/Components.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemRegistration.h"
#include "objects/components/WorldItem.h"
#include "platform/System.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "objects/AnimatedObjectType.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Player.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "stats/SortedStatList.h"
#include "ui/ControlTypes.h"
#include "ingameui/hud/SkillIcon.h"
#include "ingameui/hud/SkillsBar.h"
#include "ui/UIRoot.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace HudScenes {

namespace {

void DefinePlayRegions()
{
    const std::wstring atlas = L"Art/2DArt/UIImages/SampleHud.dds";
    struct Region {
        const wchar_t* name;
        uint16_t x, y, w, h;
    };
    const Region regions[] = {
        {L"Social/IconStrDexInt", 720, 640, 140, 96},
        {L"Buttons/CloseButtonNormal", 860, 640, 24, 24},
        {L"Buttons/CloseButtonDown", 860, 640, 24, 24},
        {L"Buttons/CloseButtonHover", 860, 640, 24, 24},
    };
    for (const Region& r : regions)
        UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/") + r.name, atlas, r.x, r.y, r.w, r.h);
}

void DefinePlayArt()
{
    DefinePlayRegions();
    UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
    UI::DefineNumberConstant(L"$globalFontSizeSmall", 20);
    UI::DefineNumberConstant(L"$globalFontSizeNormal", 24);
    UI::DefineColourConstant(L"$globalBackgroundColour", 0xE0101018u);
    UI::DefineColourConstant(L"$globalLabelTextColour", 0xFFE8DCC0u);
}

// Everything the widgets are bound to: a world with the local player and two party
// members, and its session. An acting hero is of the sample strength class, with the
// client's actor, and the session assigns it as the server does.
struct PlayWorld {
    explicit PlayWorld(bool actingHero = false)
    {
        Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
        const Game::GameObjectTypeHandle type = Game::GetGameObjectType(L"Metadata/Sample/PartyMember", resources, reg);
        Game::GameObjectTypeHandle heroType = type;
        if (actingHero) {
            heroTypes = std::make_unique<Game::ObjectTypeRegistration>();
            heroActors = std::make_unique<Game::ClientComponentFactories>(heroTypes->Registry());
            heroType = Game::GetGameObjectType(L"Metadata/Characters/Str/Str", resources);
        }
        const struct {
            const wchar_t* name;
            int32_t life, shield;
        } members[] = {{L"Hero", 200, 80}, {L"Aria", 150, 80}, {L"Brannoch the Unyielding", 60, 20}};
        for (const auto& m : members) {
            Game::GameObject& object = Game::GameObject::CreateLocal(world, players.empty() ? heroType : type);
            object.SetTeam(1);
            Name(object, m.name);
            Game::Life& life = *Game::GetLifeComponent(object);
            life.LifeOf().SetFromServer(m.life, 0, 0);
            life.EnergyShield().SetFromServer(m.shield, 0, 0);
            world.GetObjectManager().FlushPending();
            if (players.empty()) static_cast<Game::World&>(world).SetLocalPlayer(&object);
            players.push_back(&object);
        }
        for (const wchar_t* name : {L"Aria", L"Brannoch the Unyielding"}) {
            known.push_back({});
            known.back().characterName = name;
        }
        for (const Network::KnownPlayerRecord& record : known)
            party.members.push_back({Network::PartyRelation::Member, &record});
        session.SetParty(party);
        session.SetLeagueName(L"Hardcore");

        // The first area that is not a town, with two of the sample map modifiers.
        const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
        Data::RowRef<Data::WorldAreas_Row> field;
        for (uint32_t i = 0; i < areas->RowCount() && !field; ++i)
            if (!areas->RowAt(i)->IsTown) field = areas->RowAt(i);
        Stats::SortedStatList modifiers;
        modifiers.Set(280, 4);
        modifiers.Set(282, 1);
        const InGame::TerrainGenerator generator = InGame::GetTerrainGenerator();
        InGame::SetTerrainGenerator(nullptr);
        world.LoadArea(field, 1, modifiers);
        InGame::SetTerrainGenerator(generator);
        if (actingHero) session.OnPlayerAssigned(players.front()->Id(), InGame::ClientWorld::kNoEnvironment);
    }

    // The player's state as the server sends it, with this name.
    static void Name(Game::GameObject& object, const std::wstring& name)
    {
        auto out = Network::SocketStream::InMemory();
        out->WriteWideString(name);
        out->WriteU8(0);
        out->WriteU32(0);
        out->WriteI32(1);
        for (uint32_t i = 0; i < 3 * Data::QuestFlagSetBytes + 1; ++i) out->WriteU8(0);
        const auto waiting = out->SendBuffer();
        auto in = Network::SocketStream::InMemory(std::vector<uint8_t>(waiting.begin(), waiting.end()));
        Game::GetPlayerComponent(object)->ReadFull(*in);
    }

    // The sample ground item shows an animated object.
    Game::AnimatedObjectTypeRegistration animatedTypes;
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    // The game object register's types, the character classes among them, for an acting
    // hero.
    std::unique_ptr<Game::ObjectTypeRegistration> heroTypes;
    std::unique_ptr<Game::ClientComponentFactories> heroActors;
    InGame::ClientWorld world;
    Network::InstanceSession session{world, Network::SocketStream::InMemory(), 1, L"Hero",
                                     Network::SessionKeyBlock(std::array<uint8_t, 64>{})};
    std::vector<Game::GameObject*> players;
    std::vector<Network::KnownPlayerRecord> known;
    Network::PartyRecord party;
};

}  // namespace

struct PlayScene {
    explicit PlayScene(UI::Frame& top)
    {
        try {
            AddWidgets(top);
        } catch (...) {
            // The widgets made before the failure refer to the scene's world: they go first.
            top.Children().DeleteAllOfType(UI::kAnyControlType, true);
            throw;
        }
    }

    void AddWidgets(UI::Frame& top)
    {
        auto add = [&top](auto control, float x, float y) {
            auto* added = control.get();
            added->SetPosition(x, y);
            top.Children().Append(control.release());
            return added;
        };

        // Items dropped on one spot, their ground labels moved apart by the label layout;
        // the plain blade is still allocated to the hero, its countdown a third run.
        const std::array<UI::PointF, 5> places{{{820, 520}, {840, 525}, {830, 510}, {860, 530}, {800, 515}}};
        Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
        for (size_t i = 0; i < places.size(); ++i) {
            std::unique_ptr<Items::Item> item = MakeSampleDrop(SampleDrops().at(i), resources);
            auto popup = std::make_unique<UI::WorldObjectPopup>(&world.session, *item);
            UI::WorldObjectPopup* label = add(std::move(popup), places[i].x, places[i].y);
            label->Rebuild();
            labels.push_back(label);
            items.push_back(std::move(item));
        }
        // The allocation's clock: the sample ground item holding an item of a bare type,
        // given 60 s twenty seconds ago.
        Game::GameObject& ground = Game::GameObject::CreateLocal(
            world.world, Game::GetGameObjectType(L"Metadata/Sample/GroundItem", resources, world.reg));
        auto* held = Game::FindComponentAs<Game::WorldItem>(ground, Game::WorldItemType::ComponentName);
        clockType = Items::ItemObjectTypeHandle(resources.Add(std::make_unique<Items::ItemObjectTypeResource>(
            &resources, Items::BuildItemObjectType(L"Metadata/Sample/AllocationClock", {}))));
        held->ShowDrop(60000, std::make_unique<Items::Item>(clockType), false, world.players.front()->Id(),
                       Platform::TickCount() - 20000);
        static_cast<UI::WorldObjectPopup*>(labels.back())->SetAllocation(L"Hero", held, true);

        auto* partyFrames = add(std::make_unique<UI::PartyFramesPanel>(), 10, 228);
        partyFrames->SetSession(&world.session);
        // The frames show the pools from the members' next pool change: told now.
        for (Game::GameObject* player : world.players) {
            const auto* record = Game::GetPlayerComponent(*player);
            if (UI::PartyMemberFrame* frame = partyFrames->FrameOf(*record))
                frame->OnPoolsChanged(*Game::GetLifeComponent(*player));
        }

        corner = add(std::make_unique<UI::CornerMap>(), 0, 0);
        corner->SetSize(1920.0f, 1080.0f);
        corner->OverlayView().SetSize(900.0f, 700.0f);
        corner->OverlayView().SetBackgroundColour(0x60000000u);
        corner->SetArea(&world.session);
        // The large map is open: the HUD hides the corner one meanwhile.
        corner->CornerView().SetVisible(false);

        notices = add(std::make_unique<UI::NotificationStack>(), 1360, 700);
        notices->SetSize(540.0f, 300.0f);
        notices->AddTextNotification(L"Aria has joined the party.");
        notices->AddTextNotification(L"Brannoch the Unyielding has joined the party.");
    }

    // One pass of the labels over their current places.
    void LayOutLabels()
    {

        for (UI::Control* label : labels) layout.UpdateLabelOf(label, *label);
        layout.Layout();
    }

    Items::ItemObjectTypes itemTypes;
    PlayWorld world;
    Items::ItemObjectTypeHandle clockType;
    std::vector<std::unique_ptr<Items::Item>> items;
    UI::LabelLayout layout;
    std::vector<UI::Control*> labels;
    UI::CornerMap* corner = nullptr;
    UI::NotificationStack* notices = nullptr;
};

// The in-game UI in play: the in-game layout and its owner over the default parts, bound
// to the play world's session. The hero has his attributes, two flasks and the passives
// of a level 6 Warden; the party shows its two other members. Then, by the view: the
// character and inventory panels open, and the chat's input holding a line being typed
// under the line the server sent back; or the HUD alone with the large map open, its
// area block naming the league, and the closed chat showing the line sent back; or the
// passive panel open on the hero's graph.
struct InGameScene {
    InGameScene(UI::UIRoot& root, InGameView view)
    {
        if (!root.LoadLayout(UI::InGameUI::LayoutPath)) throw std::runtime_error("the in-game layout does not load");
        Game::GameObject& hero = *world.players.front();
        // Level 1 (L x L x 10,000 experience a level), so no refund note stands in front.
        for (uint32_t level = 0; level < levels.size(); ++level) levels[level] = level * level * 10000;
        Game::GetPlayerComponent(hero)->Type().thresholds = &levels;
        PlayWorld::Name(hero, L"Hero");
        Stats::StatSet& stats = Game::GetStatsComponent(hero)->Type().BaseStats();
        for (const auto& [stat, value] : {std::pair{584, 32}, {590, 14}, {587, 40}})
            stats.AddContribution(stat, Stats::BaseStatSource, value);
        // The hero's pools as the server states them: 200 life, 100 mana, 80 energy shield.
        auto statList = Network::SocketStream::InMemory();
        statList->WriteU16(3);
        for (const auto& [stat, value] : {std::pair<uint16_t, uint32_t>{248, 200}, {249, 100}, {250, 80}}) {
            statList->WriteU16(stat);
            statList->WriteU32(value);
        }
        const auto listed = statList->SendBuffer();
        auto statsIn = Network::SocketStream::InMemory(std::vector<uint8_t>(listed.begin(), listed.end()));
        Game::GetStatsComponent(hero)->ReadDelta(*statsIn);
        Game::Life& pools = *Game::GetLifeComponent(hero);
        pools.LifeOf().SetFromServer(200, 0, 0);
        pools.Mana().SetFromServer(90, 0, 0);
        pools.EnergyShield().SetFromServer(80, 0, 0);
        PutSampleFlasks(world.session, {0, 2});
        GiveSkillsAndMinions();
        // The Warden's path from Might through Grit to Stone, as the server tells it.
        auto passives = std::make_unique<Network::PassiveSkillsMessage>();
        passives->firstValue = 6;
        passives->nodes = {101, 102, 103};
        world.session.OnMessage(*world.session.Stream(), std::move(passives));
        ui = std::make_unique<UI::InGameUI>(state, root, parts);
        ui->BindPlayer(&world.session, &world.world);
        UI::ChatWindow& chat = *ui->GetChatWindow();
        chat.OnChatMessage(L"Hero", L"<b>{ready} when you are", {}, UI::kChatOwnMessage);
        if (view == InGameView::Passive) ui->OpenPanel(ui->Panel(UI::HudPanel::PassiveSkill), false);
        if (view == InGameView::Hud) {
            // The map button opens the large map, whose area block names the league.
            auto* map = dynamic_cast<UI::ClickableFrame*>(ui->MenuButton(L"mapButton"));
            if (map == nullptr) throw std::runtime_error("the in-game layout has no map button");
            map->Clicked.Invoke(map);
        }
        if (view == InGameView::SkillPopup) {
            auto* bar = dynamic_cast<UI::SkillsBar*>(ui->Window(UI::HudWindow::SkillsBar));
            if (bar == nullptr) throw std::runtime_error("the in-game UI has no skills bar");
            UI::Control* icon = bar->Slot(UI::SkillsBar::kMouseSlots + 1).icon;
            if (icon == nullptr) throw std::runtime_error("the skills bar has no slot for W");
            const UI::RectF slot = icon->GetScreenRect();
            root.SetMousePosition({(slot.left + slot.right) / 2.0f, (slot.top + slot.bottom) / 2.0f});
            icon->ShowTooltip(true);
        }
        if (view != InGameView::Panels) return;
        ui->OpenPanel(ui->Panel(UI::HudPanel::Character), false);
        ui->OpenPanel(ui->Panel(UI::HudPanel::Inventory), false);
        chat.OpenInput();
        for (const wchar_t c : std::wstring(L"to the crypt")) {
            UI::KeyEvent key;
            key.character = c;
            chat.Input().OnKeyDown(key);
        }
    }
    ~InGameScene() { ui->BindPlayer(nullptr, nullptr); }

    // As the server tells them: the hero's two sample skills (the first granted effect's
    // first level as skill 1, the second's as skill 2) on Q and W, and his minions, one
    // of skill 1 at half its life and three of skill 2.
    void GiveSkillsAndMinions()
    {
        Game::Actor* actor = world.session.LocalActor();
        if (actor == nullptr) throw std::runtime_error("the hero has no actor");
        const Game::GameObjectTypeHandle minionType =
            Game::GetGameObjectType(L"Metadata/Sample/Minion", Resource::GetDefaultResourceManager(), world.reg);
        std::vector<std::pair<uint32_t, uint16_t>> minions;
        for (const uint16_t skill : {1, 2, 2, 2}) {
            Game::GameObject& minion = Game::GameObject::CreateLocal(world.world, minionType);
            Game::GetLifeComponent(minion)->LifeOf().SetFromServer(skill == 1 ? 60 : 120, 0, 0);
            minions.emplace_back(minion.Id(), skill);
        }
        world.world.GetObjectManager().FlushPending();

        auto out = Network::SocketStream::InMemory();
        constexpr uint32_t kSkills = 1u << 5, kMinions = 1u << 9;
        for (int shift = 0; shift < 32; shift += 8) out->WriteU8(static_cast<uint8_t>((kSkills | kMinions) >> shift));
        out->WriteU8(2);
        for (const auto& [skill, levelRow] : {std::pair<uint16_t, uint16_t>{1, 0}, {2, 3}}) {
            out->WriteU16(skill);
            out->WriteU16(levelRow);
            out->WriteU32(0);
            out->WriteU16(0);
            out->WriteU8(0);
            out->WriteU16(0);
        }
        out->WriteU16(static_cast<uint16_t>(minions.size()));
        for (const auto& [id, skill] : minions) {
            out->WriteU32(id);
            out->WriteU16(skill);
        }
        const auto written = out->SendBuffer();
        auto in = Network::SocketStream::InMemory(std::vector<uint8_t>(written.begin(), written.end()));
        actor->ReadDelta(*in);
        if (actor->Minions().size() != minions.size()) throw std::runtime_error("the hero's state was not read whole");

        auto bar = std::make_unique<Network::StatusRecordMessage>();
        bar->block = {1, 0, 2, 0, 0, 0, 0, 0};
        world.session.OnMessage(*world.session.Stream(), std::move(bar));
    }

    // The default parts, but the chat's fades run on the scene's clock.
    struct SceneParts final : UI::HudParts {
        explicit SceneParts(const uint64_t& clock) : clock_(clock) {}
        std::unique_ptr<UI::ChatWindow> MakeChatWindow() override
        {
            return std::make_unique<UI::ChatWindow>([this] { return clock_; });
        }
        const uint64_t& clock_;
    };

    uint64_t clock = 1000;
    Items::ItemObjectTypes itemTypes;
    PlayWorld world{true};
    Data::ExperienceThresholds levels{};
    HudTest::StubState state;
    SceneParts parts{clock};
    std::unique_ptr<UI::InGameUI> ui;
};

std::shared_ptr<InGameScene> BuildInGameScene(UI::UIRoot& root, InGameView view)
{
    DefinePlayRegions();
    return std::make_shared<InGameScene>(root, view);
}

void AdvanceInGameScene(InGameScene& scene, UI::UIRoot& root, uint32_t milliseconds)
{
    scene.clock += milliseconds;
    root.Update(milliseconds);
}

std::shared_ptr<PlayScene> BuildPlayScene(UI::Frame& top)
{
    DefinePlayArt();
    return std::make_shared<PlayScene>(top);
}

void LayOutPlaySceneLabels(PlayScene& scene)
{
    scene.LayOutLabels();
}

}  // namespace HudScenes
