// The passive skill panel: points, refund mode, zoom, dragging and edge scrolling.
#include "ingameui/panels/PassiveSkillPanel.h"

#include "actions/CharacterPassiveSkills.h"
#include "app/Log.h"
#include "ingameui/FormatNumber.h"
#include "items/Components.h"
#include "items/InventoryGrid.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Window.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Slider.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Strength, dexterity and intelligence, in the order of the attribute labels.
constexpr std::array<Stats::StatId, 3> kPassiveAttributeStats = {584, 590, 587};
constexpr const wchar_t* kRefundText = L"Refund A Skill";
constexpr const wchar_t* kCancelRefundText = L"Cancel Refund";

std::wstring Count(uint32_t value)
{
    return FormatNumber(static_cast<long double>(value));
}

}  // namespace

std::wstring PassivePointsText(int32_t points)
{
    if (points == 0) return {};
    if (points == 1) return L"1 Point Left";
    return Count(static_cast<uint32_t>(points)) + L" Points Left";
}

std::wstring PassiveRespecText(uint32_t points)
{
    if (points == 1) return L"1 Respec Point Left";
    return Count(points) + L" Respec Points Left";
}

std::wstring ItemRequirementText(const std::array<uint32_t, 3>& need, const std::array<int32_t, 3>& have)
{
    static constexpr const wchar_t* kShort[3] = {L" more Strength required", L" more Dexterity required",
                                                 L" more Intelligence required"};
    std::wstring text;
    for (size_t a = 0; a < 3; ++a) {
        // Both sides are widened to a signed 64-bit value first, because the need is unsigned and
        // a surplus has to come out negative. Needs of 50, 20, 0 against 40, 20, 5 give 10, 0 and
        // -5, so only the strength line is written.
        const int64_t shortBy = int64_t(need[a]) - int64_t(have[a]);
        if (shortBy >= 1) text += L"\n" + FormatNumber(static_cast<long double>(shortBy)) + kShort[a];
    }
    // The heading is added only when a line exists, so an empty result tells
    // UpdateItemRequirementWarning to keep the box hidden.
    return text.empty() ? text : L"Item Requirements:" + text;
}

std::array<uint32_t, 3> WornItemRequirements(const Game::InventorySet& inventories)
{
    std::array<uint32_t, 3> need{};
    // Takes the maximum, not the sum, because each item has to be met on its own: items needing 60
    // and 45 strength give 60. A socketed item counts with its general requirement and, if it is a
    // skill gem, with the gem's own as well.
    const auto raise = [&need](const Items::Item& item) {
        for (uint32_t a = 0; a < 3; ++a) need[a] = std::max(need[a], Items::AttributeRequirement(item, a));
        if (const auto* gem = item.Get<Items::SkillGem>())
            for (uint32_t a = 0; a < 3; ++a) need[a] = std::max(need[a], gem->AttributeRequirement(a, 0));
    };
    for (const Game::InventorySet::Entry& entry : inventories.Entries()) {
        if (!entry.grid || !entry.grid->IsEquipment()) continue;
        for (const auto& [id, placed] : entry.grid->Placements()) {
            (void)id;
            if (!placed || !placed->item) continue;
            const Items::Item& item = *placed->item;
            for (uint32_t a = 0; a < 3; ++a) need[a] = std::max(need[a], Items::AttributeRequirement(item, a));
            const auto* sockets = item.Get<Items::Sockets>();
            // An item without sockets has already added its own requirement above, so skipping the
            // rest loses nothing.
            if (sockets == nullptr) continue;
            // The loop is bounded by the socket count, by six and by the length of the item list,
            // so a list shorter than the socket count is not read past its end. Empty sockets are
            // skipped.
            const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), 6);
            for (uint32_t i = 0; i < count && i < sockets->items.size(); ++i)
                if (sockets->items[i]) raise(*sockets->items[i]);
        }
    }
    return need;
}

EdgeFadeFrame::EdgeFadeFrame()
{
    corner_ = GetImageReference(L"Art/2DArt/UIImages/FadeCorner");
    side_ = GetImageReference(L"Art/2DArt/UIImages/FadeSide");
    // The frame lies over the whole area it darkens, so it must not take the mouse from the
    // controls under it.
    SetMouseEnabled(false);
}

// One corner image and one side image make the whole border: the corner is mirrored into the other
// three places, and the side art's height serves as the strip thickness on all four sides. Strips
// run only between the corners. At a width of 1000 with corners 100 wide, the top strip starts at
// 100, is 800 wide and ends at 900, where the right corner begins.
void EdgeFadeFrame::DrawBorder(const DrawContext& context)
{
    const PointF size = GetSize();
    const float w = size.x, h = size.y, cw = corner_.Width(), ch = corner_.Height(), sh = side_.Height();
    DrawImageRegionSized({}, corner_, {}, context, 0, 0, cw, ch, 0, false, false);
    DrawImageRegionSized({}, corner_, {}, context, w - cw, 0, cw, ch, 0, true, false);
    DrawImageRegionSized({}, corner_, {}, context, 0, h - ch, cw, ch, 0, false, true);
    DrawImageRegionSized({}, corner_, {}, context, w - cw, h - ch, cw, ch, 0, true, true);
    DrawImageRegionSized({}, side_, {}, context, cw, 0, w - 2 * cw, sh, 0, false, false);
    DrawImageRegionSized({}, side_, {}, context, cw, h - sh, w - 2 * cw, sh, 0, false, true);
    DrawImageTiledEx(side_, context, 0, ch, sh, h - 2 * ch, false, false, true);
    DrawImageTiledEx(side_, context, w - sh, ch, sh, h - 2 * ch, true, false, true);
}

PassiveSkillPanel::PassiveSkillPanel() : InGamePanel(PanelPlacement::FullScreen, L"Skills", L"", true, true)
{
    SetName(L"PassiveSkillPanel");
    graph_ = Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager());
    SetBackgroundColour(0xFF000000u);

    // The view is built from the dereferenced graph handle, so graph_ has to be set first. As with
    // the other controls here, a raw pointer is kept for later use and the object itself is handed
    // to the child list.
    auto view = std::make_unique<PassiveSkillGraphView>(*graph_);
    view_ = view.get();
    Children().Append(view.release());

    auto fade = std::make_unique<EdgeFadeFrame>();
    viewFade_ = fade.get();
    viewFade_->SetScaleMode(view_->GetScaleMode());
    view_->Children().Append(fade.release());
    // Keeps the fade as large as the view and centred on the origin of the view's children. A view
    // of 2000 by 1000 puts it at -1000, -500. It is called once by hand because Resized reports
    // only later changes.
    const auto fitFade = [this](Control*) {
        viewFade_->SetSize(view_->GetSize());
        viewFade_->SetPosition(-view_->GetSize().x * 0.5f, -view_->GetSize().y * 0.5f);
    };
    fitFade(nullptr);
    view_->Resized.AddFixed(fitFade);

    auto screenFade = std::make_unique<EdgeFadeFrame>();
    screenFade->SetScaleMode(kScaleBoth);
    screenFade->SetAutoSpan(true, true);
    // The pointer is taken before release() empties the unique_ptr, since the span is applied
    // after the frame has joined the panel.
    EdgeFadeFrame* screenFadeMade = screenFade.get();
    Children().Append(screenFade.release());
    screenFadeMade->ApplyAutoSpan();

    auto title = std::make_unique<Picture>();
    title->SetImageByName(L"Art/2DArt/UIImages/PassiveSkillScreen/TitleBar", true);
    title->SetMouseEnabled(true);
    title->SetHorizontalAnchor(kAnchorCentre, 0);
    title->SetY(0);
    auto icon = std::make_unique<Picture>();
    icon->SetImageByName(L"Art/2DArt/UIImages/IconPassivesScreen", true);
    icon->SetY(17);
    icon->SetHorizontalAnchor(kAnchorCentre, 0);
    title->Children().Append(icon.release());
    Children().Append(title.release());
    if (AdvancedLabel* label = TitleLabel()) {
        label->SetVisible(true);
        label->SetSize(244, 42);
        label->SetHorizontalAnchor(kAnchorCentre, 0);
        label->SetY(80);
        Children().MoveToBack(label);
    }

    auto row = std::make_unique<Frame>();
    pointsRow_ = row.get();
    pointsRow_->SetAutoSize(true, true);
    pointsRow_->SetHorizontalAnchor(kAnchorCentre, 0);
    pointsRow_->SetY(150);
    Children().Append(row.release());
    const FontDescription font(GetConstantText(L"$fontName").second, false, false,
                               uint16_t(PassiveConstant(L"$globalFontSizeNormal")), 1.0f, false);
    // Builds one background with a centred label and hands both back through the reference
    // parameters. Horizontal positions are left to UpdatePointsText, since they depend on which
    // boxes are shown.
    const auto box = [&](Picture*& picture, Label*& label) {
        auto p = std::make_unique<Picture>();
        p->SetImageByName(L"Art/2DArt/UIImages/PassiveSkillScreen/PointsBackground", true);
        p->SetMouseEnabled(true);
        auto l = std::make_unique<Label>();
        l->SetFont(font);
        l->SetForegroundColour(0xFFFFFFFFu);
        l->SetAutoSize(true, true);
        l->SetHorizontalAnchor(kAnchorCentre, 0);
        label = l.get();
        p->Children().Append(l.release());
        picture = p.get();
        pointsRow_->Children().Append(p.release());
    };
    box(pointsBackground_, pointsLabel_);
    box(respecBackground_, respecLabel_);

    auto refund = std::make_unique<Button>();
    refundButton_ = refund.get();
    refundButton_->SetSize(270, PassiveConstant(L"$buttonHeight"));
    refundButton_->Clicked.AddFixed([this](Control*) { ToggleRefundMode(); });
    pointsRow_->Children().Append(refund.release());
    // Uses both view_ and refundButton_, so it has to come after they are created. It also gives
    // the button its first text.
    SetRefundMode(PassiveSkillGraphView::kAllocate);

    if (ButtonBase* close = CloseButton()) {
        close->SetY(77);
        close->SetHorizontalAnchor(kAnchorCentre, 440);
        close->SetVisible(true);
        Children().MoveToBack(close);
    }

    const PointF size = GetSize();
    // Left, top, right and bottom of the inner area in unscaled panel units; the mouse outside it
    // makes Update scroll. A panel of 1600 by 1200 gives 16, 26, 1584 and 1174.
    edgeScrollRect_ = {16.0f, 26.0f, size.x - 16.0f, size.y - 26.0f};

    minZoom_ = PassiveConstant(L"$PSMinZoom");
    maxZoom_ = PassiveConstant(L"$PSMaxZoom");
    const float defaultZoom = PassiveConstant(L"$PSDefaultZoom");
    // Limits of 0 (undefined) or crossed cannot be zoomed between: the scale stays.
    zoomValid_ = minZoom_ > 0.0f && maxZoom_ > 0.0f && minZoom_ <= maxZoom_;
    if (!zoomValid_)
        Utility::LogMessage(L"Passive skill panel: zoom limits " + std::to_wstring(minZoom_) + L" to " +
                                std::to_wstring(maxZoom_) + L" cannot be used; the graph keeps its scale",
                            0, Utility::LogLevel::Warn);
    auto slider = std::make_unique<Slider>();
    zoomSlider_ = slider.get();
    zoomSlider_->SetSize(228, 100);
    // Centres the slider on a band 44 high that starts at 76: (44 - 100) / 2 + 76 = 48, so its
    // middle is at 98, the same as the band's.
    zoomSlider_->SetY((44.0f - zoomSlider_->GetSize().y) / 2.0f + 76.0f);
    zoomSlider_->SetHorizontalAnchor(kAnchorCentre, zoomSlider_->GetSize().x / 2.0f - 390.0f);
    // The slider works in whole percent, so limits of 0.5 and 1.5 become 50 and 150.
    // OnZoomSliderChanged turns the value back into a factor.
    zoomSlider_->SetRange(int32_t(minZoom_ * 100.0f), int32_t(maxZoom_ * 100.0f));
    zoomSlider_->ValueChanged.AddFixed([this] { OnZoomSliderChanged(); });
    Children().Append(slider.release());

    auto warning = std::make_unique<Frame>();
    warningBox_ = warning.get();
    warningBox_->SetBackgroundColour(0xDC000000u);
    warningBox_->SetBorder(MakeFrameBorder(
        {L"Art/2DArt/UIImages/Borders/OrnateTopLeft", L"Art/2DArt/UIImages/Borders/OrnateTop",
         L"Art/2DArt/UIImages/Borders/OrnateTopRight", L"Art/2DArt/UIImages/Borders/OrnateLeft",
         L"Art/2DArt/UIImages/Borders/OrnateRight", L"Art/2DArt/UIImages/Borders/OrnateBottomLeft",
         L"Art/2DArt/UIImages/Borders/OrnateBottom", L"Art/2DArt/UIImages/Borders/OrnateBottomRight"}));
    warningBox_->SetHorizontalAnchor(kAnchorCentre, 0);
    warningBox_->SetVisible(false);
    auto warningLabel = std::make_unique<Label>();
    warningLabel_ = warningLabel.get();
    warningLabel_->SetFont(font);
    warningLabel_->SetForegroundColour(0xFFFF0000u);
    warningLabel_->SetPosition(10, 10);
    warningLabel_->SetWidth(492);
    warningLabel_->SetAutoSize(false, true);
    warningLabel_->SetTextAlign(1);
    warningBox_->Children().Append(warningLabel.release());
    Children().Append(warning.release());

    // The slider may already stand at the starting value, which would report no change:
    // the zoom follows it in any case. With unusable limits it shows the kept scale.
    if (zoomValid_) {
        // The starting zoom is capped at 100 percent even if the default is larger: 1.25 starts at
        // 100, 0.5 at 50.
        zoomSlider_->SetValue(int32_t(std::min(defaultZoom * 100.0f, 100.0f)), false);
        OnZoomSliderChanged();
    } else {
        zoomSlider_->SetValue(100, false);
    }
}

PassiveSkillPanel::~PassiveSkillPanel()
{
    // Takes the panel off the listener lists of the player, the stats and the allocation, which
    // could otherwise call a destroyed panel. The child controls still exist at this point, which
    // matters because SetSession uses view_.
    SetSession(nullptr);
}

// Moves the panel from one session to another; null only detaches. The objects of the previous
// session must still be alive, because the listeners are removed through the stored pointers.
// Binding the same session again is fine, as everything is removed before it is added.
void PassiveSkillPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        if (player_ != nullptr) player_->RemoveListener(this);
        if (stats_ != nullptr) stats_->RemoveListener(this);
        if (passives_ != nullptr) passives_->RemoveListener(this);
    }
    // Clearing these matters beyond tidiness: BindPassives does nothing while passives_ is set,
    // and without a local player the other two must stay null.
    player_ = nullptr;
    stats_ = nullptr;
    passives_ = nullptr;
    session_ = session;
    view_->SetSession(session);
    if (session == nullptr) return;
    if (Game::GameObject* local = session->World().LocalPlayer()) {
        stats_ = Game::GetStatsComponent(*local);
        player_ = Game::GetPlayerComponent(*local);
    }
    if (stats_ != nullptr) stats_->AddListener(this);
    BindPassives();
    if (player_ != nullptr) player_->AddListener(this);
    ReadAttributes();
    UpdateItemRequirementWarning();
    UpdatePointsText();
    view_->CentreOnClassStart();
}

// Returns true only in the call that makes the binding. Callers can therefore poll it cheaply and
// do a full refresh just once, when the allocation appears.
bool PassiveSkillPanel::BindPassives()
{
    if (session_ == nullptr || passives_ != nullptr || session_->PassiveSkills() == nullptr) return false;
    // The session hands out its allocation as const, while adding a listener needs a mutable
    // object.
    passives_ = const_cast<Actions::CharacterPassiveSkills*>(session_->PassiveSkills());
    passives_->AddListener(this);
    // The class start backdrop follows the allocation's class.
    view_->SetSession(session_);
    return true;
}

void PassiveSkillPanel::ReadAttributes()
{
    if (stats_ == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) view_->SetAttributeText(i, std::to_wstring(stats_->GetStat(kPassiveAttributeStats[size_t(i)])));
}

void PassiveSkillPanel::StatChanged(const Stats::StatLookup& source, Stats::StatId statId)
{
    // The position in the array is also the label index: stat 590 is found at 1 and updates the
    // second label. Other stats return here, before the inventories are walked for the warning.
    const auto found = std::find(kPassiveAttributeStats.begin(), kPassiveAttributeStats.end(), statId);
    if (found == kPassiveAttributeStats.end()) return;
    view_->SetAttributeText(int32_t(found - kPassiveAttributeStats.begin()), std::to_wstring(source.GetStat(statId)));
    UpdateItemRequirementWarning();
}

// The common refresh for level, allocation and point changes. It lays out the row, rebuilds the
// graph view and puts the panel back in allocate mode. Without an allocation both point counts are
// 0, which hides the points box and the refund button but keeps the respec box.
void PassiveSkillPanel::UpdatePointsText()
{
    if (session_ == nullptr) return;
    BindPassives();
    const Actions::CharacterPassiveSkills* cps = session_->PassiveSkills();
    // The height and the vertical offsets left by the last centring are reset first, so that they
    // do not influence the new row height. The centring at the end needs that height to be final.
    pointsRow_->SetHeight(0);
    pointsBackground_->SetY(0);
    respecBackground_->SetY(0);
    refundButton_->SetY(0);
    const int32_t points = cps != nullptr ? int32_t(cps->PointsLeft()) : 0;
    pointsBackground_->SetVisible(points != 0);
    if (points != 0) {
        pointsLabel_->SetText(PassivePointsText(points));
        pointsLabel_->CentreVertically();
    }
    const uint32_t respec = cps != nullptr ? cps->RespecPoints() : 0;
    refundButton_->SetVisible(respec != 0);
    respecLabel_->SetText(PassiveRespecText(respec));
    respecLabel_->CentreVertically();
    // Places the boxes from left to right with gaps of 15. With a points box at 0 that is 200
    // wide, the respec box goes to 215, and if that one is 180 wide the button goes to 410.
    // Without points they move to 0 and 195.
    const float respecX =
        pointsBackground_->IsVisible() ? pointsBackground_->GetX() + pointsBackground_->GetWidth() + 15.0f : 0.0f;
    respecBackground_->SetX(respecX);
    if (refundButton_->IsVisible()) refundButton_->SetX(respecX + respecBackground_->GetWidth() + 15.0f);

    view_->Rebuild(cps);
    // Every refresh ends refund mode, so after a skill is refunded the button has to be pressed
    // again for the next one.
    SetRefundMode(PassiveSkillGraphView::kAllocate);

    // Used when the automatic sizing has left the row at 0: the tallest of the three then sets the
    // height.
    if (pointsRow_->GetHeight() == 0.0f)
        pointsRow_->SetHeight(std::max({respecBackground_->GetHeight(), pointsBackground_->GetHeight(),
                                        refundButton_->GetSize().y}));
    pointsBackground_->CentreVertically();
    respecBackground_->CentreVertically();
    refundButton_->CentreVertically();
}

// Changes the view's mode and the button text together, so that the two cannot disagree.
// ToggleRefundMode reads the mode back from the view, and no separate flag is kept here.
void PassiveSkillPanel::SetRefundMode(int32_t mode)
{
    view_->SetMode(mode);
    refundText_ = mode == PassiveSkillGraphView::kRefund ? kCancelRefundText : kRefundText;
    refundButton_->SetText(refundText_);
}

void PassiveSkillPanel::ToggleRefundMode()
{
    SetRefundMode(view_->GetMode() == PassiveSkillGraphView::kRefund ? PassiveSkillGraphView::kAllocate
                                                                      : PassiveSkillGraphView::kRefund);
}

void PassiveSkillPanel::UpdateItemRequirementWarning()
{
    // Nothing is computed while the panel is hidden; OnVisibilityChanged calls this again when it
    // is shown.
    if (!IsVisible()) return;
    // Hidden first, so that each early return below leaves no outdated warning on screen.
    warningBox_->SetVisible(false);
    if (session_ == nullptr || stats_ == nullptr) return;
    std::array<int32_t, 3> have{};
    for (size_t a = 0; a < 3; ++a) have[a] = stats_->GetStat(kPassiveAttributeStats[a]);
    const std::wstring text = ItemRequirementText(WornItemRequirements(session_->Inventories(0)), have);
    if (text.empty()) return;
    warningLabel_->SetText(text);
    // The 20 is the label's offset of 10 repeated on the opposite side, so a label 492 wide gets a
    // box 512 wide.
    warningBox_->SetSize(warningLabel_->GetSize().x + 20.0f, warningLabel_->GetSize().y + 20.0f);
    warningBox_->SetY(205);
    warningBox_->SetVisible(true);
}

void PassiveSkillPanel::OnVisibilityChanged()
{
    InGamePanel::OnVisibilityChanged();
    if (!IsVisible()) return;
    // The allocation may have arrived while the panel was hidden. The points are refreshed only if
    // it was bound just now, but the warning is always worked out again because hidden updates
    // skip it.
    if (BindPassives()) UpdatePointsText();
    UpdateItemRequirementWarning();
    view_->CentreOnClassStart();
}

void PassiveSkillPanel::OnScreenResized(ScreenSize size)
{
    InGamePanel::OnScreenResized(size);
    // Returns to the class start, so an earlier pan is not kept across a resize.
    view_->CentreOnClassStart();
}

void PassiveSkillPanel::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
}

// --- navigation ---

RectF PassiveSkillPanel::PanelInViewUnits() const
{
    // Divides the panel's pixel rectangle by the view's scale, so that it can be compared directly
    // with the view's own rectangle. A right edge at 1920 pixels is 3840 units at scale 0.5.
    const RectF pixels = GetScreenRect();
    const PointF scale = view_->GetScale();
    return {pixels.left / scale.x, pixels.top / scale.y, pixels.right / scale.x, pixels.bottom / scale.y};
}

// Scales the view while the anchor, a point in view units, stays at the same pixel. With a view
// 1000 wide at pixel 0, an anchor of 250 and a change from scale 1 to 2, the width grows by 1000
// pixels; a quarter of that over the new scale gives a shift of -125 units. The anchor is then at
// -250 + 500 = 250 pixels, as before. PanBy may still correct this at the panel's edges.
void PassiveSkillPanel::SetZoom(float zoom, PointF anchor)
{
    // Also protects the clamp, which requires the lower limit not to exceed the upper one.
    if (!zoomValid_) return;
    zoom = std::clamp(zoom, minZoom_, maxZoom_);
    const PointF size = view_->GetSize();
    const PointF frac{size.x != 0 ? anchor.x / size.x : 0.0f, size.y != 0 ? anchor.y / size.y : 0.0f};
    const PointF s0 = view_->GetScale();
    // Position and size in pixels must be read before the scale changes. They are read again
    // afterwards, so a move caused by the scaling itself is compensated too.
    const PointF p0{view_->GetScreenPosition().x * s0.x, view_->GetScreenPosition().y * s0.y};
    const PointF z0{size.x * s0.x, size.y * s0.y};
    view_->SetScaleFactor(zoom, true, false);
    const PointF s1 = view_->GetScale();
    const PointF p1{view_->GetScreenPosition().x * s1.x, view_->GetScreenPosition().y * s1.y};
    const PointF z1{size.x * s1.x, size.y * s1.y};
    PanBy({-(p1.x - p0.x) / s1.x - frac.x * (z1.x - z0.x) / s1.x, -(p1.y - p0.y) / s1.y - frac.y * (z1.y - z0.y) / s1.y});
}

void PassiveSkillPanel::OnZoomSliderChanged()
{
    const UIManager& manager = GetUIManager();
    const PointF scale = view_->GetScale();
    const PointF screen = view_->GetScreenPosition();
    // Anchors at the screen's centre: pixels become view units, and subtracting the view's
    // position gives the point inside the view. At a width of 1920, scale 0.5 and a view at -500,
    // that is 1920 + 500 = 2420.
    const PointF anchor{float(int32_t(manager.ScreenWidth() / 2)) / scale.x - screen.x,
                        float(int32_t(manager.ScreenHeight() / 2)) / scale.y - screen.y};
    SetZoom(float(zoomSlider_->GetValue()) * 0.01f, anchor);
}

void PassiveSkillPanel::OnMouseWheel(MouseEvent& event)
{
    event.handled = true;
    if (zoomValid_) {
        // Each notch changes the zoom by 10 percentage points, and positive notches make it
        // smaller: from 80, a value of -1 leads to 90.
        float z = view_->GetScaleFactor() * 100.0f - float(event.wheelNotches) * 10.0f;
        z = std::clamp(z, minZoom_ * 100.0f, maxZoom_ * 100.0f);
        const int32_t value = std::clamp(int32_t(z), zoomSlider_->minimum, zoomSlider_->maximum);
        if (value != zoomSlider_->GetValue()) zoomSlider_->SetValue(value, false);
        // Read only after the slider was set, because its change handler may already have scaled
        // and moved the view. The last call then applies the unrounded zoom at the cursor.
        const PointF scale = view_->GetScale();
        const PointF screen = view_->GetScreenPosition();
        SetZoom(z * 0.01f, {event.window.x / scale.x - screen.x, event.window.y / scale.y - screen.y});
    }
    InGamePanel::OnMouseWheel(event);
}

void PassiveSkillPanel::PanBy(PointF delta)
{
    view_->SetPosition(view_->GetX() + delta.x, view_->GetY() + delta.y);
    const RectF panel = PanelInViewUnits();
    const RectF view = view_->GetScreenRectUnits();
    if (view_->GetAnchorMode() == kAnchorNone) {
        // Only the edge that trails the movement can leave a gap, so only that one is checked.
        // After a move to the left, a view ending at 1900 in a panel ending at 1920 is pushed back
        // by 20. The horizontal correction applies only to an unanchored view.
        if (delta.x < 0.0f) {
            if (view.right < panel.right) view_->SetX(view_->GetX() + (panel.right - view.right));
        } else if (view.left > panel.left) {
            view_->SetX(view_->GetX() + (panel.left - view.left));
        }
    }
    if (delta.y < 0.0f) {
        if (view.bottom < panel.bottom) view_->SetY(view_->GetY() + (panel.bottom - view.bottom));
    } else if (view.top > panel.top) {
        view_->SetY(view_->GetY() + (panel.top - view.top));
    }
}

void PassiveSkillPanel::OnChildMoved(Control* child)
{
    InGamePanel::OnChildMoved(child);
    if (child == view_) KeepViewOnScreen();
}

void PassiveSkillPanel::KeepViewOnScreen()
{
    // Setting the position below can report the move through OnChildMoved and lead back here; the
    // flag stops that recursion.
    if (keeping_) return;
    keeping_ = true;
    const RectF panel = PanelInViewUnits();
    const RectF view = view_->GetScreenRectUnits();
    // A view at least as wide as the panel can have a gap on one side at most, and that edge is
    // aligned. A narrower one cannot cover both sides, so it is centred. The same goes for the
    // height.
    if (view.right - view.left >= panel.right - panel.left) {
        if (view.left > panel.left) view_->SetX(view_->GetX() + (panel.left - view.left));
        else if (view.right < panel.right) view_->SetX(view_->GetX() + (panel.right - view.right));
    } else {
        view_->CentreHorizontally();
    }
    if (view.bottom - view.top >= panel.bottom - panel.top) {
        if (view.top > panel.top) view_->SetY(view_->GetY() + (panel.top - view.top));
        else if (view.bottom < panel.bottom) view_->SetY(view_->GetY() + (panel.bottom - view.bottom));
    } else {
        view_->CentreVertically();
    }
    keeping_ = false;
}

void PassiveSkillPanel::OnMouseDown(MouseEvent& event)
{
    InGamePanel::OnMouseDown(event);
    if (event.button != kMouseLeft) return;
    lastMouse_ = event.local;
    dragging_ = true;
    // The view is disabled for the length of the drag and the mouse is captured, so moves and the
    // release reach this panel even when the cursor leaves it. OnMouseUp must undo both.
    view_->SetEnabled(false);
    if (GetRoot() != nullptr) GetRoot()->SetCapture(this);
}

void PassiveSkillPanel::OnMouseUp(MouseEvent& event)
{
    InGamePanel::OnMouseUp(event);
    if (event.button != kMouseLeft) return;
    dragging_ = false;
    view_->SetEnabled(true);
    // Released only if this panel still holds the capture, so that another control's capture is
    // left alone.
    if (GetRoot() != nullptr && GetRoot()->GetCapture() == this) GetRoot()->ReleaseCapture();
}

void PassiveSkillPanel::OnMouseMove(MouseEvent& event)
{
    InGamePanel::OnMouseMove(event);
    if (dragging_) {
        const PointF panelScale = GetScale(), viewScale = view_->GetScale();
        // Goes from panel units through pixels to view units, which keeps the graph under the
        // cursor: 10 units at panel scale 1.5 are 15 pixels, or 30 units at view scale 0.5.
        PanBy({(event.local.x - lastMouse_.x) * panelScale.x / viewScale.x,
               (event.local.y - lastMouse_.y) * panelScale.y / viewScale.y});
    }
    lastMouse_ = event.local;
}

void PassiveSkillPanel::Update(float now, float elapsed)
{
    InGamePanel::Update(now, elapsed);
    // Comes before the visibility check, so a late allocation is bound even while the panel is
    // hidden.
    if (BindPassives()) UpdatePointsText();
    UIRoot* root = GetRoot();
    if (!IsVisible() || root == nullptr || dragging_ || !Platform::IsForeground()) return;
    bool over = false;
    // Climbs from the hovered control to its parents, so the graph and other children count as
    // being over the panel, while a control outside it prevents scrolling.
    for (const Control* c = root->GetHover(); c != nullptr && !over; c = c->GetParent()) over = c == this;
    if (!over) return;
    const PointF mouse = root->GetMousePosition();
    const RectF panel = GetScreenRect();
    if (mouse.x < panel.left || mouse.y < panel.top || mouse.x >= panel.right || mouse.y >= panel.bottom) return;
    const PointF scale = GetScale();
    const float left = edgeScrollRect_[0] * scale.x, top = edgeScrollRect_[1] * scale.y;
    const float right = edgeScrollRect_[2] * scale.x, bottom = edgeScrollRect_[3] * scale.y;
    if (mouse.x >= left && mouse.x < right && mouse.y >= top && mouse.y < bottom) return;
    // The graph is about to slide under a resting mouse, so a tooltip shown for the old spot would
    // no longer fit.
    root->SetTooltipOwner(nullptr);
    // The step is a share of the view's width times the elapsed time, used for both axes: 4000 *
    // 0.25 * 0.02 gives 20 units.
    const float v = view_->GetSize().x * kEdgeScrollSpeed * elapsed;
    // At the left or top edge the view moves right or down to uncover what lies beyond, and the
    // other way round at the opposite edges. In a corner both axes move.
    const PointF delta{mouse.x < left ? v : mouse.x >= right ? -v : 0.0f, mouse.y < top ? v : mouse.y >= bottom ? -v : 0.0f};
    PanBy(delta);
}

}  // namespace UI
