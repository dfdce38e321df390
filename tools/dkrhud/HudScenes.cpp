// The HUD fixture scenes of `dkrhud scene`: the widgets drawn by a UI root from the
// sample HUD art (Art/2DArt/UIImages/SampleHud.dds, written by sample_hud_art.py) on a
// 1920 x 1080 layout scaled to the back buffer.
#include "HudScenes.h"

#include "PlayScene.h"
#include "SampleFlasks.h"
#include "SlotScript.h"
#include "WindowScenes.h"
#include "TradeVerbs.h"
#include "PassiveScene.h"
#include "PartyScenes.h"
#include "WorldScene.h"

#include "Resource/GraphicsResourceManager.h"
#include "ingameui/hud/ExperienceBar.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/PvPLobby.h"
#include "ingameui/hud/PvPMatch.h"
#include "ingameui/items/ItemPicture.h"
#include "ingameui/social/ChatChannels.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "items/ChatRecords.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemComponentTypes.h"
#include "objects/types/ComponentLookup.h"
#include "platform/System.h"
#include "settings/GameConfig.h"
#include "support/ui/StubPanels.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace HudScenes {

namespace {

using namespace Platform;

void Check(HRESULT result, const char* what)
{
    if (Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

// The regions of the sample HUD atlas, as sample_hud_art.py lays them out.
void DefineHudArt()
{
    const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
    const std::wstring atlas = L"Art/2DArt/UIImages/SampleHud.dds";
    struct Region {
        const wchar_t* name;
        uint16_t x, y, w, h;
    };
    const Region regions[] = {
        {L"OrbLifeBackground", 0, 0, 315, 315},   {L"OrbManaBackground", 0, 0, 315, 315},
        {L"OrbLifeContent", 316, 0, 315, 315},    {L"OrbManaContent", 632, 0, 315, 315},
        {L"OrbReservedLife", 0, 316, 315, 315},   {L"OrbReserved", 0, 316, 315, 315},
        {L"OrbLifeForeground", 316, 316, 315, 315}, {L"OrbManaForeground", 316, 316, 315, 315},
        {L"OrbReservedTrim", 632, 316, 315, 10},  {L"ExperienceBarFill", 632, 332, 32, 12},
        {L"ExperienceBarMarker", 672, 332, 4, 16},
    };
    for (const Region& r : regions) UI::RegisterImageDefinition(hud + r.name, atlas, r.x, r.y, r.w, r.h);
}

void DefineSkin()
{
    UI::ClearUiConstants();
    UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
    UI::DefineNumberConstant(L"$globalFontSizeNormal", 22);
    UI::DefineColourConstant(L"$globalTextColour", 0xFFC8B496u);
    UI::DefineColourConstant(L"$globalBackgroundColour", 0xE0202030u);
    UI::DefineNumberConstant(L"$flaskBarSquareSize", 64);
    UI::DefineNumberConstant(L"$numberOfExpBarSections", 10);
}

template <class T> T& Add(UI::Control& parent, std::unique_ptr<T> control, float x, float y)
{
    T& added = *control;
    added.SetPosition(x, y);
    parent.Children().Append(control.release());
    return added;
}

// A pool of 1000 with this much reserved and current.
template <class OrbType> void AddOrb(UI::Control& parent, float x, float y, int32_t flat, int32_t percent, int32_t current)
{
    auto& orb = Add(parent, std::make_unique<OrbType>(), x, y);
    const UI::OrbReservation r = UI::ComputeOrbReservation(1000, flat, percent);
    orb.ShowPool(r, 1000, current, L"");
}

// The PvP match timer 95 seconds from its end (red two wins, blue one, one draw of three
// rounds to win) above the match list of three matches, the last too small for a party.
void AddPvpScene(UI::Frame& top)
{
    UI::DefineNumberConstant(L"$globalFontSizeLarge", 40);
    UI::DefineNumberConstant(L"$globalFontSizeMediumLarge", 28);
    UI::DefineNumberConstant(L"$globalFontSizeSmall", 18);
    UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
    UI::DefineColourConstant(L"$numberColour", 0xFFF0E0A0u);
    UI::DefineColourConstant(L"$buttonTextGlowColour", 0xFF000000u);
    UI::DefineColourConstant(L"$globalTitleTextColour", 0xFFE8B860u);
    UI::DefineColourConstant(L"$globalLabelTextColour", 0xFFB0A890u);
    UI::DefineNumberConstant(L"$buttonWidth", 170);
    UI::DefineTextConstant(L"$buttonFontName", L"DejaVu Sans");
    UI::DefineNumberConstant(L"$buttonFontSize", 22);
    UI::DefineColourConstant(L"$buttonTextColour", 0xFFE0D0B0u);
    auto& timer = Add(top, std::make_unique<UI::PvPMatchTimer>(), 640, 40);
    timer.roundsToWin = 3;
    timer.redWins = 2;
    timer.blueWins = 1;
    timer.draws = 1;
    timer.StartTimer(95.0f);
    auto& list = Add(top, std::make_unique<UI::PvPMatchList>(), 610, 260);
    const auto match = [](const wchar_t* name, uint32_t queued, uint16_t party, uint16_t cap) {
        Network::PvpMatchRecord record;
        record.name = name;
        record.playersQueued = queued;
        record.maxPartySize = party;
        record.levelCap = cap;
        return record;
    };
    list.SetMatches({match(L"Open Arena", 12, 6, 0), match(L"Duel of Ages", 3, 1, 40), match(L"Closed Ring", 0, 0, 0)});
    list.Rebuild();
}

// The open chat: lines of the server, Local, Global, Party and a whisper, one from a
// moderator and one linking a flask, whose picture covers the blanks in front of its
// name (the sample has no item art files: the picture takes the sample flask art),
// above the input line on Global with a line being typed. (Trade is hidden by the
// default settings.)
UI::ChatWindow& AddChatScene(UI::Frame& top, const uint64_t& clock)
{
    UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
    UI::DefineNumberConstant(L"$globalFontSizeSmall", 18);
    UI::DefineColourConstant(L"$globalBorderColour", 0xFF8C7850u);
    UI::DefineColourConstant(L"$inputTextColour", 0xFFF0F0F0u);
    UI::DefineNumberConstant(L"$flask_width", 24);
    UI::DefineNumberConstant(L"$flask_bottom", 64);
    auto& chat = Add(top, std::make_unique<UI::ChatWindow>([&clock] { return clock; }), 60, 300);
    chat.SetSize(1040, 640);
    UI::ChatContext& context = chat.Chat();
    context.AddMessage(L"Welcome to Duskreach.", UI::kServerChannel);
    context.OnChatMessage(L"Mira", L"anyone for the crypt?", {}, 0);
    context.OnChatMessage(L"#Torv", L"selling a ring, ask me", {}, 0);
    context.OnChatMessage(L"%Pell", L"wait at the gate", {}, 0);
    context.OnChatMessage(L"@Anna", L"meet me in town", {}, 0);
    context.OnChatMessage(L"#Quill", L"no selling in this channel", {}, UI::kChatModerator);
    const std::wstring flaskPath = L"Metadata/Items/Flasks/SampleChatFlask";
    auto& manager = Resource::GetDefaultResourceManager();
    Items::ItemObjectTypeHandle type = manager.FindHandle<Items::ItemObjectTypeResource>(flaskPath);
    if (!type) {
        const Items::ItemComponentKind kinds[] = {Items::ItemComponentKind::Base};
        auto built = Items::BuildItemObjectType(flaskPath, kinds);
        auto* base = Game::FindComponentTypeAs<Items::BaseType>(*built, "Base");
        base->xSize = 1;
        base->ySize = 2;
        base->itemClass = 1;
        base->typeName = L"Small Life Flask";
        type = Items::ItemObjectTypeHandle(
            manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(built))));
    }
    Items::ChatLink flask;
    flask.key = 5;
    flask.item.item = std::make_shared<Items::Item>(type);
    context.OnChatMessage(L"#Torv", L"look _ here", {flask}, 0);
    chat.SelectChannel(UI::ChatWindow::Global);
    for (const wchar_t c : std::wstring(L"anyone seen a blue ring?")) {
        UI::KeyEvent key;
        key.character = c;
        chat.Input().OnKeyDown(key);
    }
    return chat;
}

// A documents folder of this process's own (scenes are drawn side by side) for as long
// as the object lives; the settings read before it are dropped, and so are its own.
class OwnDocuments {
public:
    OwnDocuments()
        : folder_(std::filesystem::temp_directory_path() /
                  ("dkrhud-scene-" + std::to_string(Platform::ProcessId())))
    {
        if (const char* before = std::getenv(kVariable)) before_ = before;
        setenv(kVariable, folder_.c_str(), 1);
        Settings::GameConfig::DropInstance();
    }
    ~OwnDocuments()
    {
        Settings::GameConfig::DropInstance();
        if (before_) setenv(kVariable, before_->c_str(), 1);
        else unsetenv(kVariable);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnDocuments(const OwnDocuments&) = delete;
    OwnDocuments& operator=(const OwnDocuments&) = delete;

private:
    static constexpr const char* kVariable = "DUSKREACH_DOCUMENTS";
    std::filesystem::path folder_;
    std::optional<std::string> before_;
};

}  // namespace

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names{"orbs", "bottom-bar", "play", "confirmation", "drop", "stash", "pvp",
                                                "chat", "instances", "vote", "social", "world", "trade", "passive",
                                                "passive-far", "party", "public-parties", "ingame",
                                                "ingame-hud", "ingame-passive", "ingame-skill"};
    return names;
}

uint32_t LayoutHeight(const std::string& name)
{
    return name == "trade" ? 1280 : 1080;
}

void Draw(Device& device, const std::string& name)
{
    if (name == "stash") {
        HudTool::DrawStashScene(device);
        return;
    }
    UI::UIManager& ui = UI::GetUIManager();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    if (name == "world" || name.starts_with("passive")) HudTool::LoadWorldSettings();
    Check(ui.OnDeviceCreated(device), "sprite batch creation");
    // The scenes of the in-game layout stand in the game's own units (the settings' base
    // resolution); the widget scenes on a layout of their own.
    if (name != "confirmation" && name != "drop" && !name.starts_with("ingame"))
        ui.SetBaseResolution(1920, LayoutHeight(name));
    Check(ui.OnDeviceReset(device, device.BackBuffer()), "sprite batch reset");
    DefineHudArt();
    DefineSkin();
    {
        std::unique_ptr<SampleFlasks> flasks;
        std::shared_ptr<PlayScene> play;
        std::shared_ptr<InGameScene> inGameScene;
        // Default key names and options, from the settings of a documents folder of the
        // scene's own: the in-game UI reads and writes the settings file there, never a
        // person's.
        const OwnDocuments documents;

        UI::UIRoot root;
        Check(root.OnScreenResized(&device), "screen resize");
        // The in-game UI of the confirmation scene, over its stub parts.
        std::unique_ptr<HudTest::StubPanels> parts;
        std::unique_ptr<HudTest::StubState> state;
        std::unique_ptr<UI::InGameUI> inGame;
        uint64_t chatClock = 1000;
        UI::ChatWindow* chat = nullptr;
        std::unique_ptr<HudTool::WindowScene> windowScene;
        UI::Frame& top = *root.GetRootFrame();
        top.SetBackgroundColour(0xFF303848u);
        if (name == "orbs") {
            // Life above, mana below: a quarter full; 60 % with 30 % reserved; full with 50 flat reserved.
            AddOrb<UI::LifeOrb>(top, 100, 100, 0, 0, 250);
            AddOrb<UI::LifeOrb>(top, 800, 100, 0, 30, 600);
            AddOrb<UI::LifeOrb>(top, 1500, 100, 50, 0, 1000);
            AddOrb<UI::ManaOrb>(top, 100, 600, 0, 0, 250);
            AddOrb<UI::ManaOrb>(top, 800, 600, 0, 30, 600);
            AddOrb<UI::ManaOrb>(top, 1500, 600, 50, 0, 1000);
        } else if (name == "play") {
            play = BuildPlayScene(top);
        } else if (name.starts_with("ingame")) {
            inGameScene = BuildInGameScene(root, name == "ingame-hud"       ? InGameView::Hud
                                                 : name == "ingame-passive" ? InGameView::Passive
                                                 : name == "ingame-skill"   ? InGameView::SkillPopup
                                                                            : InGameView::Panels);
        } else if (name == "confirmation" || name == "drop") {
            // The in-game layout and its owner; the shared confirmation window asks its
            // question over the dimmed backdrop, the action on the right: a long one, or
            // the short question of dropping a socketed item, which leaves the window at
            // its least width.
            if (!root.LoadLayout(UI::InGameUI::LayoutPath)) throw std::runtime_error("the in-game layout does not load");
            parts = std::make_unique<HudTest::StubPanels>();
            state = std::make_unique<HudTest::StubState>();
            inGame = std::make_unique<UI::InGameUI>(*state, root, *parts);
            root.GetRootFrame()->SetBackgroundColour(0xFF70A0D0u);
            auto* window = static_cast<UI::ConfirmationWindow*>(inGame->Window(UI::HudWindow::Confirmation));
            if (name == "drop")
                window->Show(L"Drop item with gem in it?", L"", L"Drop", L"Keep", false, nullptr);
            else
                window->Show(L"Destroy Item", L"Are you sure you want to destroy the item on your cursor?",
                             L"Destroy", L"Keep", false, nullptr);
        } else if (name == "pvp") {
            AddPvpScene(top);
        } else if (name == "chat") {
            chat = &AddChatScene(top, chatClock);
        } else if (name == "instances") {
            windowScene = HudTool::AddInstancesScene(top);
        } else if (name == "vote") {
            windowScene = HudTool::AddVoteScene(top);
        } else if (name == "social") {
            windowScene = HudTool::AddSocialScene(top);
        } else if (name == "world") {
            windowScene = HudTool::AddWorldScene(top);
        } else if (name == "trade") {
            windowScene = HudTool::AddTradeScene(top);
        } else if (name == "passive" || name == "passive-far") {
            windowScene = HudTool::AddPassiveScene(top, name == "passive" ? 100 : 40);
        } else if (name == "party") {
            windowScene = HudTool::AddPartyScene(top);
        } else if (name == "public-parties") {
            windowScene = HudTool::AddPublicPartiesScene(top);
        } else {
            flasks = std::make_unique<SampleFlasks>(std::initializer_list<int32_t>{0, 2});
            AddOrb<UI::LifeOrb>(top, 20, 750, 0, 20, 700);
            AddOrb<UI::ManaOrb>(top, 1585, 750, 0, 0, 400);
            auto& bar = Add(top, std::make_unique<UI::ExperienceBar>(), 0, 1050);
            bar.SetFillImage(UI::ExperienceBar::FillArt);
            // Level L from (L - 1) x 1000: halfway through level 2.
            Data::ExperienceThresholds levels{};
            for (uint32_t level = 0; level < levels.size(); ++level) levels[level] = level * 1000;
            bar.SetExperienceTable(levels);
            bar.SetExperience(1500);
            auto& flaskBar = Add(top, std::make_unique<UI::FlaskBar>(), 400, 960);
            flaskBar.SetBackgroundColour(0xFF504030u);
            flaskBar.SetConfig(&Settings::GameConfig::Instance());
            flaskBar.SetSession(&flasks->session);
        }
        root.Update(0);
        if (name == "social" || name == "party" || name == "public-parties") {
            // The friends' rows are bound at the list's first update; sizes settle from
            // the rows up, a level a frame.
            for (int frame = 0; frame < 12; ++frame) root.Update(16);
        }
        if (name == "trade") {
            // Into the second of the accept delay: "Accept (1)" under the red glow.
            for (int frame = 0; frame < 12; ++frame) root.Update(100);
        }
        if (chat != nullptr) {
            // The opening fade runs its course.
            for (int frame = 0; frame < 4; ++frame) {
                chatClock += 100;
                root.Update(100);
            }
            for (UI::ItemPicture* picture : chat->LogLinkPictures())
                picture->SetArt(UI::GetImageReference(L"Art/2DArt/UIImages/Items/SampleFlask"));
        }
        if (inGameScene) {
            // The chat's background fades in; the panels' rows settle.
            for (int frame = 0; frame < 12; ++frame) AdvanceInGameScene(*inGameScene, root, 100);
        }
        if (play) {
            // Two seconds of UI time: the notices rise into place; the labels are laid out
            // once their texts are measured.
            for (int frame = 0; frame < 20; ++frame) {
                root.Update(100);
                LayOutPlaySceneLabels(*play);
            }
        }
        for (int frame = 0; frame < 3; ++frame) {
            Check(device.BeginScene(), "BeginScene");
            Check(device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0), "Clear");
            root.Render();
            Check(device.EndScene(), "EndScene");
            Check(device.Present(), "Present");
        }
        inGame.reset();
        inGameScene.reset();
        root.GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
        windowScene.reset();
    }
    UI::ClearImageDefinitions();
    ui.OnDeviceLost();
    ui.OnDeviceDestroyed();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
}

}  // namespace HudScenes
