// The world map of one act: pins, connections, blockages, quest routes, the legend and
// the travel requests.
#include "ingameui/social/WorldMapView.h"

#include "ingame/ClientWorld.h"
#include "ingameui/social/MapPin.h"
#include "ingameui/social/QuestDetailPanel.h"
#include "ingameui/social/WaypointPopup.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Window.h"
#include "Resource/ResourceManager.h"
#include "ui/SpriteBatch.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace UI {

namespace {

// Builds the pins of one act once and then keeps them in step with three inputs: the session with
// its player, the waypoint message and the selected quest. Changes of player, quest or quest flags
// meet in OnQuestFlagsChanged, which finds the quest state first and derives the lit route and the
// pin marks from it. Lines between pins are not controls; they are drawn and hit-tested straight
// from the connection table, using the same visibility tests. Hovering a pin decides whether it
// can be travelled to, and a click acts only on a pin accepted that way.
constexpr float kHalfPi = 1.5707964f;
// Distance from the middle of a blocked line to each of its halves, so the opening for the icon is
// 16 wide.
constexpr float kBlockageGap = 8.0f;
// Offset of the blockage text from the middle of the line, to the right and upwards.
constexpr float kBlockageReach = 15.0f;

// The y value is the row's centre line, on which both icon and text are centred.
struct LegendRow {
    float y;
    const wchar_t* icon;
    const wchar_t* text;
};
constexpr LegendRow kLegendRows[] = {
    {105, L"PlayerIcon", L"Current Location"},
    {161, L"TownPinIcon", L"Town"},
    {217, L"RevealedPinIcon", L"Unknown Area"},
    {273, L"VisitedPinIcon", L"Visited Area"},
    {329, L"VisitedWaypointPinIcon", L"Area with Inactive Waypoint"},
    {385, L"ActivatedWaypointPinIcon", L"Area with Active Waypoint"},
    {441, L"VisitedQuestLocationIcon", L"Quest Location"},
    {497, L"Connection", L"Connection"},
    {553, L"BrokenConnectionIcon", L"Blockage (Hover for Info)"},
};

// The broken icon's turn: the line's angle taken modulo pi.
float BlockageAngle(float dx, float dy, float ux, float uy)
{
    // Each branch gives acos a value from 0 to 1, so it returns at most a quarter turn, and the
    // half pi covers the other quadrants. The direction (0.6, 0.8) and its reverse (-0.6, -0.8)
    // both give about 0.93, so swapping the ends of such a line does not turn the icon.
    if (dx >= 0.0f && dy >= 0.0f) return std::acos(ux);
    if (dx < 0.0f && dy >= 0.0f) return std::acos(uy) + kHalfPi;
    if (dx < 0.0f) return std::acos(-ux);
    return std::acos(-uy) + kHalfPi;
}

}  // namespace

WorldMapView::WorldMapView(int32_t act, uint32_t difficulty)
    : mapPins_(Data::GetMapPinsTable(Resource::GetDefaultResourceManager())),
      mapConnections_(Data::GetMapConnectionsTable(Resource::GetDefaultResourceManager())),
      act_(act),
      difficulty_(difficulty)
{
    SetPropagateProperties(false);
    SetMouseEnabled(true);
    static constexpr const wchar_t* kActArt[] = {L"MapAct1", L"MapAct2", L"MapAct3", L"MapMaelstrom"};
    // Any other act number leaves the map without art and without a size taken from it; the array
    // index depends on this test.
    if (act >= 1 && act <= 4) {
        const ImageReference art = WorldArt(kActArt[act - 1]);
        SetBackgroundImage(art);
        SetSize(art.Width(), art.Height());
    }
    connection_ = WorldArt(L"Connection");
    connectionHighlighted_ = WorldArt(L"ConnectionHighlighted");
    broken_ = WorldArt(L"BrokenConnectionIcon");
    brokenHighlighted_ = WorldArt(L"BrokenConnectionHighlightedIcon");
    legendIcon_ = WorldArt(L"LegendIcon");

    pinLayer_ = AppendNew<Frame>(*this);
    pinLayer_->SetAutoSpan(true, true);
    pinLayer_->SetSize(GetWidth(), GetHeight());
    // Pins near the edge are cut off at the layer's bounds.
    pinLayer_->SetClip(true);
    for (uint32_t i = 0; i < mapPins_->RowCount(); ++i) {
        Data::RowRef<Data::MapPins_Row> row = mapPins_->RowAt(i);
        // Only MapPin controls are put into this layer. Pins() casts its children without a check,
        // so nothing else may be added to it.
        if (!row || row->Act != act_) continue;
        auto* pin = AppendNew<MapPin>(*pinLayer_, float(row->X), float(row->Y), row, difficulty_);
        pin->MouseEnter.Add(this, &WorldMapView::OnPinEnter);
        pin->MouseLeave.Add(this, &WorldMapView::OnPinLeave);
        pin->MouseDown.Add(this, &WorldMapView::OnPinDown);
    }
    waypointPopup_ = AppendNew<WaypointPopup>(*this, difficulty_);
    waypointPopup_->SetVisible(false);
    blockagePopup_ = AppendNew<Popup>(*this);
    blockagePopup_->SetVisible(false);
    // Comes after the art has set the map's size, because the legend copies the map's height.
    BuildLegend();
}

WorldMapView::~WorldMapView()
{
    // Runs first, while the pins and the card still exist, because it passes the null player on to
    // them and removes this map from the session's and the player's listeners.
    SetPlayerSession(nullptr);
    for (MapPin* pin : Pins()) {
        pin->MouseEnter.Remove(this, &WorldMapView::OnPinEnter);
        pin->MouseLeave.Remove(this, &WorldMapView::OnPinLeave);
        pin->MouseDown.Remove(this, &WorldMapView::OnPinDown);
    }
    legendPicture_->MouseEnter.Remove(this, &WorldMapView::ShowLegend);
    legendPicture_->MouseLeave.Remove(this, &WorldMapView::HideLegend);
}

void WorldMapView::BuildLegend()
{
    legend_ = AppendNew<Frame>(*this);
    legend_->SetVisible(false);
    legend_->SetPropagateProperties(false);
    legend_->SetHeight(GetHeight());
    legend_->SetAutoSize(true, false);
    legend_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    legend_->SetPadding(0.0f, 0.0f, 10.0f, 0.0f);
    auto* title = AppendNew<AdvancedLabel>(*legend_);
    title->SetAutoSize(true, true);
    title->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    title->SetForegroundColour(WindowColour(L"$globalTextColour"));
    title->SetText(L"Map Legend");
    title->SetPosition(80.0f, 13.0f);
    for (const LegendRow& row : kLegendRows) {
        auto* icon = AppendNew<Picture>(*legend_);
        // The image is set first so that the icon has its size when it is centred. An icon 30 by
        // 20 in the Town row lands at x 25, y 151.
        icon->SetImage(WorldArt(row.icon), true);
        icon->SetPosition(40.0f - icon->GetWidth() / 2.0f, row.y - icon->GetHeight() / 2.0f);
        auto* label = AppendNew<AdvancedLabel>(*legend_);
        label->SetAutoSize(true, true);
        label->SetFont(WindowFont(L"$fontName", L"$globalFontSizeSmall"));
        label->SetForegroundColour(WindowColour(L"$globalBorderColour"));
        label->SetText(row.text);
        // The label's height is known only after its layout has run, and the next line centres
        // with it.
        label->ApplyAutoLayout();
        label->SetPosition(80.0f, row.y - label->GetHeight() / 2.0f);
    }
    // The legend's width follows its contents, so it is laid out after the last row is added.
    legend_->ApplyAutoLayout();
    legendPicture_ = AppendNew<Picture>(*this);
    legendPicture_->SetImage(legendIcon_, true);
    legendPicture_->SetPosition(0.0f, 0.0f);
    legendPicture_->MouseEnter.Add(this, &WorldMapView::ShowLegend);
    legendPicture_->MouseLeave.Add(this, &WorldMapView::HideLegend);
}

void WorldMapView::ShowLegend(Control*, MouseEvent*)
{
    legend_->SetVisible(true);
}

void WorldMapView::HideLegend(Control*, MouseEvent*)
{
    legend_->SetVisible(false);
}

std::vector<MapPin*> WorldMapView::Pins() const
{
    std::vector<MapPin*> pins;
    for (int32_t i = 0; i < pinLayer_->Children().Count(); ++i)
        pins.push_back(static_cast<MapPin*>(pinLayer_->Children().At(i)));
    return pins;
}

// Compares row addresses, not contents. A row of another act gives null, because this map made no
// pin for it.
MapPin* WorldMapView::PinOf(const Data::MapPins_Row& row) const
{
    for (MapPin* pin : Pins())
        if (pin->Row().Get() == &row) return pin;
    return nullptr;
}

// Uses the set from the last waypoint message; until one arrives the set is empty.
bool WorldMapView::WaypointActivated(const Data::MapPins_Row& row) const
{
    return Data::IsWaypointActivated(PinWaypointArea(difficulty_, row), activatedWaypoints_);
}

bool WorldMapView::KnownPin(const Data::MapPins_Row& row) const
{
    return IsPinRevealed(row, player_, difficulty_) || IsPinVisited(difficulty_, player_, row, activatedWaypoints_);
}

// The area the player stands in is left out, as are pins without a waypoint and those whose
// waypoint is not active.
bool WorldMapView::TravelTarget(const Data::MapPins_Row& row) const
{
    const Data::RowRef<Data::WorldAreas_Row>& area = PinWaypointArea(difficulty_, row);
    return travelMode_ && area && WaypointActivated(row) && area->Hash != currentAreaKey_;
}

bool WorldMapView::AnyPinRevealed() const
{
    for (MapPin* pin : Pins())
        if (IsPinRevealed(*pin->Row(), player_, difficulty_)) return true;
    return false;
}

bool WorldMapView::AnyWaypointActivated() const
{
    for (MapPin* pin : Pins())
        if (WaypointActivated(*pin->Row())) return true;
    return false;
}

void WorldMapView::SetPlayerSession(Network::InstanceSession* session)
{
    // The old session and player are released before the new ones are stored, so passing the same
    // session again does not register twice. The current pin is dropped too and is searched for
    // anew below.
    if (session_ != nullptr) {
        session_->WaypointStateReceived.Remove(this, &WorldMapView::OnWaypointState);
        if (player_ != nullptr) player_->RemoveListener(this);
        player_ = nullptr;
        currentPin_ = {};
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->WaypointStateReceived.Add(this, &WorldMapView::OnWaypointState);
        player_ = session_ != nullptr ? session_->World().LocalPlayerComponent() : nullptr;
        if (player_ != nullptr) player_->AddListener(this);
    }
    const Data::RowRef<Data::WorldAreas_Row> here =
        session_ != nullptr ? session_->World().AreaRow() : Data::RowRef<Data::WorldAreas_Row>{};
    for (MapPin* pin : Pins()) {
        pin->SetPlayer(player_);
        pin->SetPlayerHere(false);
        // The first pin that contains the player's area becomes the current one. The loop still
        // visits the rest, because each pin needs the new player and its old "here" mark removed.
        // currentPin_ is set nowhere else, so it reflects the area at the time of this call.
        if (currentPin_ || session_ == nullptr || !here) continue;
        for (const auto& area : Data::PinAreasFor(*pin->Row(), difficulty_))
            if (area == here) {
                currentPin_ = pin->Row();
                pin->SetPlayerHere(true);
                break;
            }
    }
    waypointPopup_->SetPlayer(player_);
    // Needs both the new player and the new current pin, so it comes last.
    OnQuestFlagsChanged();
}

void WorldMapView::OnWaypointState(uint32_t value, uint32_t currentAreaKey, std::array<uint64_t, 3> set)
{
    // The value is not interpreted here; it is kept and handed back to the session in the travel
    // request.
    waypointValue_ = value;
    currentAreaKey_ = currentAreaKey;
    activatedWaypoints_ = set;
    for (MapPin* pin : Pins()) pin->SetWaypoints(set);
}

void WorldMapView::SetTravelMode(bool on)
{
    travelMode_ = on;
    if (on) {
        // The pulses are given the set and area key received so far, so the waypoint message
        // should arrive before travel mode is turned on.
        for (MapPin* pin : Pins()) pin->SetTravelPulse(activatedWaypoints_, currentAreaKey_);
        return;
    }
    waypointPopup_->SetVisible(false);
    for (MapPin* pin : Pins()) pin->StopPulse();
}

void WorldMapView::SetSelectedQuest(Data::RowRef<Data::Quest_Row> quest)
{
    selectedQuest_ = std::move(quest);
    OnQuestFlagsChanged();
}

void WorldMapView::OnQuestFlagsChanged()
{
    // Must come before the two calls below, which both read questState_. Without a quest or a
    // player it becomes empty, and those calls then clear the old route and marks.
    questState_ = selectedQuest_ && player_ != nullptr ? FindCurrentQuestState(player_, selectedQuest_, difficulty_)
                                                       : Data::RowRef<Data::QuestStates_Row>{};
    RebuildQuestRoute();
    UpdateQuestLocations();
}

void WorldMapView::UpdateQuestLocations()
{
    for (MapPin* pin : Pins()) {
        // Starts as false for each pin, so marks from an earlier quest state go away even when
        // there is no state now.
        bool target = false;
        if (questState_)
            for (const auto& location : questState_->MapPins)
                if (location == pin->Row()) target = true;
        pin->SetQuestLocation(target);
    }
}

void WorldMapView::RebuildQuestRoute()
{
    // Cleared before the early return, so no old route stays lit when the quest, the player or the
    // current pin is missing.
    highlighted_.clear();
    if (!currentPin_ || !questState_ || player_ == nullptr) return;
    // Routes follow the flags of the difficulty the player is in, whichever map this is.
    const Data::QuestFlagSet flags = PlayerFlagsIn(player_, player_->CurrentFlagSet());
    std::multimap<const Data::MapPins_Row*, const Data::MapConnections_Row*> pinConnections;
    for (const Data::MapConnections_Row& c : mapConnections_->Rows()) {
        if (!c.MapPin1 || !c.MapPin2 || c.MapPin1->Act != act_ || c.MapPin2->Act != act_) continue;
        if (!Data::ConnectionInRouteGraph(c, flags)) continue;
        // Each connection is entered under both of its ends, so it can be found from either pin.
        pinConnections.emplace(c.MapPin1.Get(), &c);
        pinConnections.emplace(c.MapPin2.Get(), &c);
    }
    for (const auto& target : questState_->MapPins) {
        if (!target) continue;
        // The same flags are used for the search and for the multimap above, so both judge a
        // connection by the same quest progress.
        const std::vector<const Data::MapPins_Row*> route =
            Data::FindPinRoute(*mapConnections_, act_, *currentPin_, *target, flags);
        for (const Data::MapPins_Row* pin : route) {
            const auto [first, last] = pinConnections.equal_range(pin);
            for (auto it = first; it != last; ++it) {
                const Data::MapConnections_Row& c = *it->second;
                const Data::MapPins_Row* other = c.MapPin1.Get() == pin ? c.MapPin2.Get() : c.MapPin1.Get();
                // A connection is lit when both of its ends are on the route. For a route A, B, C
                // the connection A-B is found from A and again from B, and the set keeps it once.
                // An empty route lights nothing.
                if (std::find(route.begin(), route.end(), other) != route.end()) highlighted_.insert(&c);
            }
        }
    }
}

bool WorldMapView::ConnectionDrawn(const Data::MapConnections_Row& c) const
{
    if (player_ == nullptr || !c.MapPin1 || !c.MapPin2) return false;
    if (c.MapPin1->Act != act_ || c.MapPin2->Act != act_) return false;
    // A line appears only when both ends are known, so it never points to a place the player has
    // not discovered.
    return KnownPin(*c.MapPin1) && KnownPin(*c.MapPin2);
}

bool WorldMapView::ConnectionBlocked(const Data::MapConnections_Row& c) const
{
    // Uses the flags of this map's difficulty, unlike the route. The callers here test
    // ConnectionDrawn first, which is false without a player.
    return Data::ConnectionOffersText(c, PlayerFlagsIn(player_, difficulty_));
}

void WorldMapView::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
    if (player_ == nullptr || context.batch == nullptr) return;
    const PointF screen = GetScreenPosition();
    const PointF scale = GetScale();
    RectF clip{};
    // The clip rectangle is in screen units, so the local size is multiplied by the scale. For a
    // map 1000 wide at x 50 and scale 0.5, it runs from 50 to 550.
    context.batch->PushClipRect(clip, RectF{screen.x, screen.y, screen.x + GetWidth() * scale.x,
                                            screen.y + GetHeight() * scale.y},
                                true);
    for (const Data::MapConnections_Row& c : mapConnections_->Rows()) {
        // Skipped connections use continue, never return, so the clip rectangle pushed above is
        // always popped after the loop.
        if (!ConnectionDrawn(c)) continue;
        const float ax = float(c.MapPin1->X), ay = float(c.MapPin1->Y);
        const float bx = float(c.MapPin2->X), by = float(c.MapPin2->Y);
        // Works by address: the set holds pointers to rows of this same table.
        const bool lit = highlighted_.contains(&c);
        const ImageReference& line = lit ? connectionHighlighted_ : connection_;
        if (!ConnectionBlocked(c)) {
            DrawImageSegment(line, context, ax, ay, bx, by, 0);
            continue;
        }
        const float dx = bx - ax, dy = by - ay;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two pins at the same spot have no direction, and the division below would be by zero.
        if (length <= 0.0f) continue;
        const float ux = dx / length, uy = dy / length;
        const float mx = (ax + bx) / 2.0f, my = (ay + by) / 2.0f;
        // From (100, 100) to (200, 100) the middle is x 150, so the halves end at 142 and start
        // again at 158, with the icon centred between them.
        DrawImageSegment(line, context, ax, ay, mx - kBlockageGap * ux, my - kBlockageGap * uy, 0);
        DrawImageSegment(line, context, mx + kBlockageGap * ux, my + kBlockageGap * uy, bx, by, 0);
        const ImageReference& icon = lit ? brokenHighlighted_ : broken_;
        DrawImage({}, icon, {icon.Width() / 2.0f, icon.Height() / 2.0f}, context, {mx, my}, {1.0f, 1.0f},
                  BlockageAngle(dx, dy, ux, uy), false, false);
    }
    context.batch->PopClipRect();
}

void WorldMapView::TestBlockageAt(PointF local)
{
    if (player_ != nullptr)
        for (const Data::MapConnections_Row& c : mapConnections_->Rows()) {
            if (!ConnectionDrawn(c) || !ConnectionBlocked(c)) continue;
            // The first match in table order wins, so where blocked lines lie close together only
            // one text is shown.
            if (!Data::PointerNearConnection(*c.MapPin1, *c.MapPin2, local.x, local.y)) continue;
            const float mx = (float(c.MapPin1->X) + float(c.MapPin2->X)) / 2.0f;
            const float my = (float(c.MapPin1->Y) + float(c.MapPin2->Y)) / 2.0f;
            blockagePopup_->SetText(std::wstring(c.Text));
            // For a middle at (150, 100) and a font size of 20, the text goes to (165, 65).
            blockagePopup_->SetPosition(mx + kBlockageReach,
                                        my - kBlockageReach - float(blockagePopup_->GetFont().PointSize()));
            blockagePopup_->SetVisible(true);
            return;
        }
    // Reached when no blocked line is near or there is no player, which also removes a text left
    // from an earlier move.
    blockagePopup_->SetVisible(false);
}

void WorldMapView::OnMouseMove(MouseEvent& event)
{
    Frame::OnMouseMove(event);
    TestBlockageAt(event.local);
}

void WorldMapView::OnMouseLeave(MouseEvent& event)
{
    Frame::OnMouseLeave(event);
    // Tests the leave position in the same way as a move, so the text goes only if that point is
    // not near a blocked line.
    TestBlockageAt(event.local);
}

void WorldMapView::OnPinEnter(Control* control, MouseEvent*)
{
    // The blockage text gives way to the pin, even when the pin is not visited and gets no card.
    blockagePopup_->SetVisible(false);
    auto* pin = static_cast<MapPin*>(control);
    if (player_ == nullptr || !IsPinVisited(difficulty_, player_, *pin->Row(), activatedWaypoints_)) return;
    const bool travel = TravelTarget(*pin->Row());
    waypointPopup_->SetPin(pin->Row(), travel);
    waypointPopup_->SetPosition(float(pin->Row()->X) + 20.0f, float(pin->Row()->Y) - 51.0f);
    waypointPopup_->SetVisible(true);
    // A visited pin that is no travel target shows its card but is not highlighted. hoveredPin_
    // therefore only holds a pin that passed TravelTarget, and OnPinDown relies on this.
    if (!travel) return;
    if (hoveredPin_ != nullptr) hoveredPin_->SetHighlighted(false);
    hoveredPin_ = pin;
    hoveredPin_->SetHighlighted(true);
}

void WorldMapView::OnPinLeave(Control*, MouseEvent*)
{
    if (hoveredPin_ != nullptr) hoveredPin_->SetHighlighted(false);
    hoveredPin_ = nullptr;
    waypointPopup_->SetVisible(false);
}

void WorldMapView::OnPinDown(Control* control, MouseEvent*)
{
    // The mode is tested again because SetTravelMode does not clear hoveredPin_ when it turns
    // travel off.
    if (!travelMode_ || session_ == nullptr || control == nullptr || control != hoveredPin_) return;
    const Data::RowRef<Data::WorldAreas_Row>& area = PinWaypointArea(difficulty_, *hoveredPin_->Row());
    if (!area) return;
    // The Ctrl key is read once, at the click.
    const bool newInstance = Platform::GetKeyState(Platform::VK_CONTROL) < 0;
    session_->TravelToArea(area->Hash, waypointValue_, newInstance ? 1 : 0);
}

}  // namespace UI
