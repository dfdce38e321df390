// A map location's pin: what the player knows of it decides its icon.
#include "ingameui/social/MapPin.h"

#include "objects/Player.h"
#include "ui/DrawHelpers.h"
#include "ui/SpriteBatch.h"

#include <array>
#include <cmath>
#include <cwchar>

namespace UI {

namespace {

const std::array<uint8_t, Data::QuestFlagSetBytes> kNoFlags{};

// The pin's icons: loaded when the pin is made so that a missing one fails there, and
// kept for the changes of its icon.
constexpr std::array<const wchar_t*, MapPin::kIcons> kPinArt{
    L"VisitedWaypointPinIcon", L"ActivatedWaypointPinIcon", L"ActivatedWaypointHighlightedPinIcon",
    L"VisitedPinIcon",         L"RevealedPinIcon",          L"VisitedQuestLocationIcon",
    L"RevealedQuestLocationIcon", L"PlayerIcon",            L"TownPinIcon",
    L"TownHighlightedPinIcon",
};

}  // namespace

Data::QuestFlagSet PlayerFlagsIn(const Game::Player* player, uint32_t difficulty)
{
    // Difficulties count from 1 to FlagSets. With no player or a number outside that range the
    // result has no flags set, and FlagSet is not called.
    if (player == nullptr || difficulty < 1 || difficulty > Game::Player::FlagSets) return Data::QuestFlagSet(kNoFlags);
    return player->FlagSet(difficulty);
}

const Data::RowRef<Data::WorldAreas_Row>& PinWaypointArea(uint32_t difficulty, const Data::MapPins_Row& row)
{
    return Data::PinAreaFor(row, difficulty);
}

bool IsPinRevealed(const Data::MapPins_Row& row, const Game::Player* player, uint32_t difficulty)
{
    if (player == nullptr) return false;
    // Evaluated as if the waypoint were not activated; IsPinVisited and Update pass the real
    // activation.
    return Data::PinStateOf(row, row.Act, difficulty, PlayerFlagsIn(player, difficulty), false).revealed;
}

bool IsPinVisited(uint32_t difficulty, const Game::Player* player, const Data::MapPins_Row& row,
                  const Data::WaypointSet& set)
{
    if (player == nullptr) return false;
    // Activation is looked up for the pin's area in this difficulty and then goes into the pin
    // rules as one of their inputs.
    const bool activated = Data::IsWaypointActivated(PinWaypointArea(difficulty, row), set);
    return Data::PinStateOf(row, row.Act, difficulty, PlayerFlagsIn(player, difficulty), activated).visited;
}

namespace {

// The image name of a pin in that state ("" while hidden).
const wchar_t* PinImageOf(uint32_t difficulty, const Data::MapPins_Row& row, const Data::PinState& state,
                          bool activated)
{
    // The order decides the icon. A pin that is revealed but not visited shows the plain revealed
    // icon, even for a town or a waypoint. Among visited pins the town test comes first, so a town
    // with a waypoint area shows the town icon whether or not the waypoint is activated.
    if (!state.revealed && !state.visited) return L"";
    if (!state.visited) return L"RevealedPinIcon";
    if (Data::IsTownPin(row, difficulty)) return L"TownPinIcon";
    if (PinWaypointArea(difficulty, row)) return activated ? L"ActivatedWaypointPinIcon" : L"VisitedWaypointPinIcon";
    return L"VisitedPinIcon";
}

}  // namespace

std::wstring PinImageName(uint32_t difficulty, Data::QuestFlagSet flags, const Data::MapPins_Row& row,
                          const Data::WaypointSet& set)
{
    // Takes the flags themselves, so it needs no player, and picks the name by the same rules as
    // Update.
    const bool activated = Data::IsWaypointActivated(PinWaypointArea(difficulty, row), set);
    return PinImageOf(difficulty, row, Data::PinStateOf(row, row.Act, difficulty, flags, activated), activated);
}

MapPin::MapPin(float centreX, float centreY, Data::RowRef<Data::MapPins_Row> row, uint32_t difficulty)
    : centreX_(centreX), centreY_(centreY), pinRow_(std::move(row)), difficulty_(difficulty)
{
    for (size_t i = 0; i < kPinArt.size(); ++i) pinArt_[i] = WorldArt(kPinArt[i]);
    // These three are also in pinArt_; the separate members let DrawForeground use them without a
    // lookup by name.
    questVisited_ = WorldArt(L"VisitedQuestLocationIcon");
    questRevealed_ = WorldArt(L"RevealedQuestLocationIcon");
    playerIcon_ = WorldArt(L"PlayerIcon");
    if (pinRow_) {
        // Named by its location, so that a walk or a testing master can find it.
        SetName(std::wstring(pinRow_->Id));
        // Evaluated without any flags, just to read ladder and noAreas. Both are taken once here
        // and Update does not refresh them.
        const Data::PinState state = Data::PinStateOf(*pinRow_, pinRow_->Act, difficulty_, Data::QuestFlagSet(kNoFlags), false);
        if (state.ladder) ladder_ = WorldArt(L"ladder");
        noAreas_ = state.noAreas;
    } else {
        // A pin without a row counts as having no areas, and Update returns early for it.
        noAreas_ = true;
    }
    SetMouseEnabled(true);
    // Hidden until Update finds the pin revealed or visited.
    SetVisible(false);
}

MapPin::~MapPin() = default;

ImageReference WorldArt(const wchar_t* name)
{
    return GetImageReference(std::wstring(kWorldPanelArt) + name);
}

ImageReference MapPin::Art(const wchar_t* name) const
{
    // Names are compared by content, so equal text matches whichever literal it came from. A name
    // outside kPinArt is loaded on the spot.
    for (size_t i = 0; i < kPinArt.size(); ++i)
        if (std::wcscmp(kPinArt[i], name) == 0) return pinArt_[i];
    return WorldArt(name);
}

void MapPin::Show(const wchar_t* name)
{
    imageName_ = name;
    SetImage(Art(name), true);
}

void MapPin::Update(float now, float elapsed)
{
    Picture::Update(now, elapsed);
    // Without a player or a row the picture, the cached state and the visibility stay as they
    // were.
    if (player_ == nullptr || !pinRow_) return;
    if (pulse_) {
        // Swings between 0.6 and 1.0: the sine's absolute value runs from 0 to 1, is scaled by 0.4
        // and raised by 0.6. Taking the absolute value makes the pulse repeat every pi / 2.2,
        // about 1.43 units of now.
        const float brightness = std::fabs(std::sin(now * 2.2f)) * 0.4f + 0.6f;
        if (brightness != GetBrightness()) SetBrightness(brightness);
    }
    // One evaluation of the rules a frame: what the pin shows follows from it.
    const bool activated = Data::IsWaypointActivated(PinWaypointArea(difficulty_, *pinRow_), activatedWaypoints_);
    const Data::PinState state =
        Data::PinStateOf(*pinRow_, pinRow_->Act, difficulty_, PlayerFlagsIn(player_, difficulty_), activated);
    const bool revealed = state.revealed;
    const bool visited = state.visited;
    // Skips the work while nothing has changed. Activation is not compared, so a newly activated
    // waypoint that leaves revealed and visited the same changes the icon only if dirty_ is set.
    if (GetImage().HasTexture() && !dirty_ && revealed == cachedRevealed_ && visited == cachedVisited_) return;
    dirty_ = false;
    cachedRevealed_ = revealed;
    cachedVisited_ = visited;
    if (!revealed && !visited) {
        // A hidden pin shows no image: its name goes with it.
        imageName_.clear();
        SetVisible(false);
        return;
    }
    Show(PinImageOf(difficulty_, *pinRow_, state, activated));
    // Show has just put up the plain icon. Were the flag left true, the next SetHighlighted(true)
    // would return early and the highlight would be missing.
    highlighted_ = false;
    const PointF size = GetSize();
    const float x = centreX_ - size.x / 2.0f, y = centreY_ - size.y / 2.0f;
    // Places the pin's centre on its map point: centre 100 and width 30 give x = 85. A pin with an
    // anchor mode keeps its horizontal place, while y is set in both cases.
    if (GetAnchorMode() == kAnchorNone) SetX(x);
    SetY(y);
    SetVisible(true);
}

void MapPin::SetHighlighted(bool on)
{
    if (on == highlighted_) return;
    highlighted_ = on;
    static constexpr std::array<std::array<const wchar_t*, 2>, 2> kSwaps{{
        {L"ActivatedWaypointPinIcon", L"ActivatedWaypointHighlightedPinIcon"},
        {L"TownPinIcon", L"TownHighlightedPinIcon"},
    }};
    // Turning on swaps the plain name for the highlighted one, turning off does the reverse.
    // imageName_ has to follow the swap, or the way back would find no match. A pin with another
    // icon, such as RevealedPinIcon, changes just its flag.
    for (const auto& swap : kSwaps) {
        const wchar_t* from = swap[on ? 0 : 1];
        const wchar_t* to = swap[on ? 1 : 0];
        if (imageName_ == from) {
            imageName_ = to;
            SetImage(Art(to), false);
            return;
        }
    }
}

void MapPin::SetTravelPulse(const Data::WaypointSet& set, uint32_t currentAreaKey)
{
    if (!pinRow_) return;
    const Data::RowRef<Data::WorldAreas_Row>& area = PinWaypointArea(difficulty_, *pinRow_);
    if (!area) return;
    // Pulses for an activated waypoint on a visited pin outside the current area. The result holds
    // until the next call or StopPulse, since Update reads pulse_ but does not work it out again.
    pulse_ = Data::IsWaypointActivated(area, set) && area->Hash != currentAreaKey &&
             IsPinVisited(difficulty_, player_, *pinRow_, set);
    // Update stops writing the brightness once pulse_ is false, so without this the pin would stay
    // at whatever level the pulse had reached, say 0.7.
    if (!pulse_ && GetBrightness() != 1.0f) SetBrightness(1.0f);
}

void MapPin::StopPulse()
{
    pulse_ = false;
    if (GetBrightness() != 1.0f) SetBrightness(1.0f);
}

void MapPin::DrawBackground(const DrawContext& context)
{
    Picture::DrawBackground(context);
    // The state pushed here stays in force until DrawForeground pops it, so the two calls must
    // come as a pair and test the same condition.
    if (noAreas_ && context.batch != nullptr) context.batch->PushState(0xFFFF0000u);
}

void MapPin::DrawForeground(const DrawContext& context)
{
    Picture::DrawForeground(context);
    const float w = GetWidth(), h = GetHeight();
    if (questLocation_) {
        // Uses the state cached by the last Update. Visited wins over revealed, and a pin that is
        // neither gets no quest icon.
        const ImageReference* icon = cachedVisited_ ? &questVisited_ : cachedRevealed_ ? &questRevealed_ : nullptr;
        if (icon != nullptr)
            DrawImageAt(context, *icon, (w - icon->Width()) / 2.0f, (h - icon->Height()) / 2.0f);
    }
    // ladder_ has an image only if the constructor found the ladder state. The negative y draws it
    // from above the pin's top edge.
    if (cachedVisited_ && ladder_.HasTexture()) DrawImageAt(context, ladder_, 15.0f, -21.0f);
    if (playerHere_)
        DrawImageAt(context, playerIcon_, (w - playerIcon_.Width()) / 2.0f, h / 2.0f - playerIcon_.Height() + 10.0f);
    // Popped last, so the icons above are still drawn under the state pushed in DrawBackground.
    if (noAreas_ && context.batch != nullptr) context.batch->PopState();
}

}  // namespace UI
