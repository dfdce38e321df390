// The party frames.
#include "ingameui/hud/PartyFrames.h"

#include "data/WorldAreas.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/social/PlayerContextMenu.h"
#include "items/CharacterTables.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "ui/FontDescription.h"
#include "ui/SpriteBatch.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace UI {

namespace {

constexpr uint32_t kPartyBarShade = 0xC8000000u;
// A full bar runs from x 163 to 323; both fills use this origin and width.
constexpr float kPartyBarLeft = 163.0f, kPartyBarTop = 61.0f, kPartyBarWidth = 160.0f;
constexpr float kPartyNameCentreY = 23.5f;
constexpr float kPartyFrameGap = 5.0f;

// The team of the player's object; -1 for a player outside a game object.
int32_t PartyTeamOf(const Game::Player& player)
{
    const auto* object = dynamic_cast<const Game::GameObject*>(&player.Owner());
    return object != nullptr ? TeamNumber(*object) : -1;
}

uint16_t PartyConstantSize(const wchar_t* name)
{
    // A negative constant is raised to 0 before the cast, which would turn -1 into 65535.
    return static_cast<uint16_t>(std::max<int16_t>(GetConstantInt16(name).second, 0));
}

}  // namespace

// Keeps the low seven bits, so a value of 0x83 is team 3. The result is 0 to 127 and cannot meet
// the -1 that stands for no team.
int32_t TeamNumber(const Game::GameObject& object)
{
    return object.Team() & 0x7F;
}

// ---- one member

PartyMemberFrame::PartyMemberFrame(Game::Player& player) : player_(&player)
{
    SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false, PartyConstantSize(L"$globalFontSizeSmall"),
                            1.0f, false));
    SetForegroundColour(GetConstantColour(L"$globalTextColour").second);
    // The listener reports later changes, so the current values are read at once. Without a life
    // component nothing is registered.
    if (Game::Life* life = Game::GetLifeComponent(player.Owner())) {
        life->AddListener(this);
        OnPoolsChanged(*life);
    }

    auto name = std::make_unique<AdvancedLabel>();
    name_ = name.get();
    Children().Append(name.release());
    name_->SetForegroundColour(GetConstantColour(L"$globalLabelTextColour").second);
    // The server's name for the player, shown as it stands.
    name_->SetFormatter(std::make_shared<PlainTextFormatter>());
    name_->SetText(player.Name());

    background_ = GetImageReference(L"Art/2DArt/UIImages/HUD/LocalPlayerBackground");
    // A negative class number becomes 0 before the unsigned cast; -1 would otherwise be
    // 4294967295.
    classIcon_ = GetImageReference(L"Art/2DArt/UIImages/Social/Icon" +
                                   std::wstring(Items::ClassAttributeSuffix(static_cast<uint32_t>(
                                       std::max<int32_t>(player.Type().characterClass, 0)))));
    lifeFill_ = GetImageReference(L"Art/2DArt/UIImages/HUD/LocalPlayerLifeFill");
    shieldFill_ = GetImageReference(L"Art/2DArt/UIImages/HUD/LocalPlayerEnergyShieldFill");
    // The size has to be set before the name is fitted below, since the fitting uses GetWidth.
    SetSize(background_.Width(), background_.Height());

    auto hit = std::make_unique<Frame>();
    // Presses are handled on an area the size of the class icon, not on the whole frame.
    hitArea_ = hit.get();
    Children().Append(hit.release());
    hitArea_->SetSize(classIcon_.Width(), classIcon_.Height());
    hitArea_->SetMouseEnabled(true);
    hitArea_->MouseDown.Add(this, &PartyMemberFrame::OnRightPress);

    // Works on a copy, so the frame's own font keeps its size. The name is shrunk toward
    // kMinimumNameSize to fit the width right of kNameLeft.
    FontDescription font;
    font.CopyFrom(GetFont());
    font.ShrinkToFit(kMinimumNameSize, player.Name(), GetWidth() - kNameLeft);
    name_->SetFont(font);
    name_->SetX(kNameLeft);
    // Centres the name by its fitted size: 20 points gives y 13.5, so this must follow SetFont.
    name_->SetY(kPartyNameCentreY - static_cast<float>(name_->GetFont().PointSize()) / 2.0f);
}

// Reaches the life through the player, so the frame has to be destroyed before the player and its
// owner.
PartyMemberFrame::~PartyMemberFrame()
{
    if (Game::Life* life = Game::GetLifeComponent(player_->Owner())) life->RemoveListener(this);
}

void PartyMemberFrame::OnPoolsChanged(Game::Life& life)
{
    lifeFraction_ = EntityPoolFraction(life.LifeOf().Current(), life.LifeOf().Maximum());
    shieldFraction_ = EntityPoolFraction(life.EnergyShield().Current(), life.EnergyShield().Maximum());
}

void PartyMemberFrame::DrawBorder(const DrawContext& context)
{
    FillRect(kPartyBarShade, {148.0f, 57.0f, 337.0f, 97.0f}, context);
    DrawImageSized(lifeFill_, context, kPartyBarLeft, kPartyBarTop, lifeFraction_ * kPartyBarWidth, lifeFill_.Height());
    // The batch is flushed before each change of blend mode, so what was queued is drawn with the
    // old one. Only the shield fill is additive, laid over the life fill at the same place.
    // Without a batch the switches are skipped.
    if (context.batch != nullptr) {
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendAdditive);
    }
    DrawImageSized(shieldFill_, context, kPartyBarLeft, kPartyBarTop, shieldFraction_ * kPartyBarWidth, shieldFill_.Height());
    if (context.batch != nullptr) {
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendNormal);
    }
    DrawImageAt(context, background_, 0.0f, 0.0f);
    DrawImageAt(context, classIcon_, 0.0f, 0.0f);
}

void PartyMemberFrame::OnRightPress(Control*, MouseEvent* event)
{
    if (event == nullptr || event->button != kMouseRight || menu_ == nullptr) return;
    UIRoot* root = GetRoot();
    if (root == nullptr || root->GetRootFrame() == nullptr) return;
    // The frames share one menu, so each press points it at this frame's player before it is
    // shown.
    menu_->SetPlayer(L"", player_->Name(), false, false);
    root->GetRootFrame()->SetContextMenu(menu_);
    root->GetRootFrame()->ShowContextMenu(root->GetMousePosition(), true);
}

// ---- the panel

PartyFramesPanel::PartyFramesPanel()
{
    auto frames = std::make_unique<VerticalLayout>();
    frames_ = frames.get();
    Children().Append(frames.release());
    frames_->SetAutoSize(true, true);
}

// Unhooks the panel from the session and drops the frames; a session still bound must be alive
// here.
PartyFramesPanel::~PartyFramesPanel()
{
    SetSession(nullptr);
}

void PartyFramesPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        session_->World().GetObjectManager().RemoveListener(this);
        session_->PartyChanged.Remove(this, &PartyFramesPanel::OnPartyChanged);
        RemoveAllFrames();
    }
    session_ = session;
    if (session_ == nullptr) return;
    session_->World().GetObjectManager().AddListener(this);
    const Data::RowRef<Data::WorldAreas_Row> area = session_->World().AreaRow();
    // Read before any frame is added, because AddFrame chooses its membership rule by it. An area
    // without a row counts as not in team mode.
    teamMode_ = area && area->TeamMode;
    Rebuild();
    session_->PartyChanged.Add(this, &PartyFramesPanel::OnPartyChanged);
    Rebuild();
}

// Kept for frames made later and handed to those that already exist.
void PartyFramesPanel::SetPlayerMenu(PlayerContextMenu* menu)
{
    menu_ = menu;
    for (Control* child : frames_->Children().List())
        if (auto* frame = dynamic_cast<PartyMemberFrame*>(child)) frame->SetPlayerMenu(menu);
}

Game::Player* PartyFramesPanel::LocalPlayer() const
{
    return session_ != nullptr ? session_->World().LocalPlayerComponent() : nullptr;
}

int32_t PartyFramesPanel::LocalTeam() const
{
    Game::GameObject* local = session_ != nullptr ? session_->World().LocalPlayer() : nullptr;
    return local != nullptr ? TeamNumber(*local) : -1;
}

// Compares the player's address, not the name, so two players of one name stay apart.
PartyMemberFrame* PartyFramesPanel::FrameOf(const Game::Player& player) const
{
    for (Control* child : frames_->Children().List())
        if (auto* frame = dynamic_cast<PartyMemberFrame*>(child); frame != nullptr && &frame->Record() == &player)
            return frame;
    return nullptr;
}

// Refuses the local player, a player who already has a frame and one outside the team or party, so
// callers can offer any player.
void PartyFramesPanel::AddFrame(Game::Player& player)
{
    if (session_ == nullptr || &player == LocalPlayer() || FrameOf(player) != nullptr) return;
    if (teamMode_) {
        if (PartyTeamOf(player) != LocalTeam()) return;
    } else {
        const auto& players = session_->AreaPlayers();
        const bool member = std::any_of(players.begin(), players.end(), [&](const auto& entry) {
            return entry.player == &player && entry.inMyParty;
        });
        if (!member) return;
    }
    auto frame = std::make_unique<PartyMemberFrame>(player);
    frame->SetMargin(0.0f, 0.0f, 0.0f, kPartyFrameGap);
    frame->SetPlayerMenu(menu_);
    // Holds the layout while the new frame is appended and moved to its place, so it is not laid
    // out at the end first.
    frames_->LockLayout();
    frames_->Children().Append(frame.release());
    std::vector<Control*> order = frames_->Children().List();
    // Sorts by name, with equal names keeping their order. The casts rely on the layout holding
    // nothing but member frames.
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) {
        return static_cast<PartyMemberFrame*>(a)->Record().Name() < static_cast<PartyMemberFrame*>(b)->Record().Name();
    });
    // Only children out of place are moved. With A and C present and B appended, position 1 holds
    // C, so B is put there and C then matches at 2.
    for (int32_t i = 0; i < static_cast<int32_t>(order.size()); ++i)
        if (frames_->Children().At(i) != order[static_cast<size_t>(i)])
            frames_->Children().Add(i, order[static_cast<size_t>(i)]);
    frames_->RequestLayout();
    frames_->UnlockLayout();
}

void PartyFramesPanel::RemoveFrame(const Game::Player& player)
{
    if (PartyMemberFrame* frame = FrameOf(player)) frames_->Children().Delete(frame);
}

void PartyFramesPanel::RemoveAllFrames()
{
    frames_->LockLayout();
    while (frames_->Children().Count() > 0) frames_->Children().RemoveAt(frames_->Children().Count() - 1);
    frames_->UnlockLayout();
}

void PartyFramesPanel::Rebuild()
{
    frames_->LockLayout();
    RemoveAllFrames();
    if (session_ != nullptr) {
        // A copy: making a frame never changes the session's list, but the list is the
        // session's to change.
        const std::vector<Network::InstanceSession::AreaPlayer> players = session_->AreaPlayers();
        for (const auto& entry : players) AddFrame(*entry.player);
    }
    frames_->UnlockLayout();
    // The inner layout is sized first, because the panel takes its size from it.
    frames_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

void PartyFramesPanel::OnPartyChanged(const Network::PartyRecord&)
{
    // In team mode the party has no say in who is shown, and Update keeps the frames current.
    // Otherwise the record is not needed, as Rebuild reads the session's list.
    if (!teamMode_) Rebuild();
}

// In team mode the teams are compared on every update, since no handler here reports a change of
// team. If the local player goes from team 1 to 2, the frames of team 1 go and those of team 2
// come in the same call.
void PartyFramesPanel::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (!teamMode_ || session_ == nullptr) return;
    const int32_t team = LocalTeam();
    frames_->LockLayout();
    // The leaving frames are gathered first, because deleting them inside the loop would change
    // the list being walked.
    std::vector<Control*> leaving;
    for (Control* child : frames_->Children().List())
        if (auto* frame = dynamic_cast<PartyMemberFrame*>(child); frame != nullptr &&
                                                                  PartyTeamOf(frame->Record()) != team)
            leaving.push_back(child);
    for (Control* child : leaving) frames_->Children().Delete(child);
    const std::vector<Network::InstanceSession::AreaPlayer> players = session_->AreaPlayers();
    // Offers all teammates each time; AddFrame drops those already shown.
    for (const auto& entry : players)
        if (PartyTeamOf(*entry.player) == team) AddFrame(*entry.player);
    frames_->UnlockLayout();
}

// AddFrame decides whether the player belongs. One not yet marked as a party member is passed over
// here and can get a frame from a later Rebuild.
void PartyFramesPanel::OnObjectAdded(Game::GameObject& object)
{
    if (Game::Player* player = Game::GetPlayerComponent(object)) AddFrame(*player);
}

// The frame goes while the object is still valid, which its destructor needs to leave the life's
// listeners. A player without a frame is ignored.
void PartyFramesPanel::OnObjectRemoved(Game::GameObject& object)
{
    if (Game::Player* player = Game::GetPlayerComponent(object)) RemoveFrame(*player);
}

}  // namespace UI
