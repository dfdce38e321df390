// The waypoint pop-up's texts, icons and layout.
#include "ingameui/social/WaypointPopup.h"

#include "ingameui/social/MapPin.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"

namespace UI {

namespace {

// Fills and draws a card for one map pin. SetPin does the work in a fixed order: it picks the art
// and takes the card's size from it, sets the texts, lets the labels measure themselves and then
// centres them. The icons are not child controls; DrawBackground paints them at positions worked
// out from the title's current width. A quest flag change runs SetPin again with the stored row
// and travel mode, so the card follows the player's progress.
constexpr float kTitleLine = 33.5f;
constexpr float kSubtitleLine = 72.5f;
constexpr float kIconGap = 10.0f;

void CentreOn(Control& label, float line)
{
    const float y = line - label.GetHeight() / 2.0f;
    if (label.GetY() != y) label.SetY(y);
}

}  // namespace

std::wstring WaypointSubtitle(const Data::MapPins_Row& row, uint32_t difficulty)
{
    const auto areas = Data::PinAreasFor(row, difficulty);
    if (areas.empty()) return L"<red>{HAS NO AREAS}";
    // The waypoint's area takes precedence; the first area stands in when the pin has no waypoint.
    // If the chosen reference is null, the subtitle is empty.
    const Data::RowRef<Data::WorldAreas_Row>& waypoint = PinWaypointArea(difficulty, row);
    const Data::RowRef<Data::WorldAreas_Row>& area = waypoint ? waypoint : areas[0];
    if (!area) return {};
    return Data::AreaLevelLine(*area);
}

std::wstring WaypointDescription(const Data::MapPins_Row& row, uint32_t difficulty, bool travel)
{
    std::wstring description(row.Text2);
    const Data::RowRef<Data::WorldAreas_Row>& waypoint = PinWaypointArea(difficulty, row);
    // The travel line needs a waypoint area as well as travel mode, since it names that area. The
    // line break is added only after existing text.
    if (waypoint && travel) {
        if (!description.empty()) description += L"\n";
        description += L"Click to travel to " + std::wstring(waypoint->Name);
    }
    return description;
}

WaypointPopup::WaypointPopup(uint32_t difficulty) : difficulty_(difficulty)
{
    SetPropagateProperties(false);
    titleLabel_ = AppendNew<AdvancedLabel>(*this);
    titleLabel_->SetX(40.0f);
    titleLabel_->SetAutoSize(true, true);
    titleLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    titleLabel_->SetForegroundColour(WindowColour(L"$buttonTextColour"));

    subtitleLabel_ = AppendNew<AdvancedLabel>(*this);
    subtitleLabel_->SetX(40.0f);
    subtitleLabel_->SetAutoSize(true, true);
    subtitleLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeSmall"));
    subtitleLabel_->SetForegroundColour(0xFFFFFFFFu);

    infoFrame_ = AppendNew<Frame>(*this);
    infoFrame_->SetPosition(25.0f, 92.0f);
    infoFrame_->SetWidth(474.0f);
    infoFrame_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    separator_ = AppendNew<Picture>(*infoFrame_);
    separator_->SetImage(GetImageReference(L"Art/2DArt/UIImages/Separator"), true);
    separator_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    descriptionLabel_ = AppendNew<AdvancedLabel>(*infoFrame_);
    descriptionLabel_->SetPosition(13.0f, 13.0f);
    descriptionLabel_->SetWidth(464.0f);
    // The width is fixed and the height follows the wrapped text; SetPin reads that height to size
    // the frame.
    descriptionLabel_->SetAutoSize(false, true);
    descriptionLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeSmall"));
    descriptionLabel_->SetForegroundColour(WindowColour(L"$globalBorderColour"));
    // The handler moves separator_, so it is attached after the separator exists. The direct call
    // that follows places it for the starting height.
    infoFrame_->Resized.Add(this, &WaypointPopup::PlaceSeparator);
    PlaceSeparator(infoFrame_);
}

WaypointPopup::~WaypointPopup()
{
    infoFrame_->Resized.Remove(this, &WaypointPopup::PlaceSeparator);
    // Takes this card off the player's listener list, so the player keeps no pointer to a
    // destroyed card.
    SetPlayer(nullptr);
}

void WaypointPopup::PlaceSeparator(Control*)
{
    separator_->SetY(infoFrame_->GetHeight() - 11.0f);
}

void WaypointPopup::SetPlayer(Game::Player* player)
{
    // Removing before adding keeps a single registration when the same player is set again.
    if (player_ != nullptr) player_->RemoveListener(this);
    player_ = player;
    if (player_ != nullptr) player_->AddListener(this);
}

// The row is taken by value because OnQuestFlagsChanged passes pinRow_ itself, which is then
// assigned from the copy. A null row is stored, but the texts and art stay as they were.
void WaypointPopup::SetPin(Data::RowRef<Data::MapPins_Row> row, bool travel)
{
    pinRow_ = std::move(row);
    travelTarget_ = travel;
    if (!pinRow_) return;
    const Data::MapPins_Row& pin = *pinRow_;

    const std::wstring own = std::wstring(kWaypointPopupArt) + std::wstring(pin.Text3);
    const ImageDefinition* definition = FindImageDefinition(own);
    ImageReference art = definition != nullptr ? ImageReference::FromDefinition(*definition) : ImageReference{};
    // The default art is used both when the pin's own image has no definition and when its
    // definition yields no texture.
    background_ = art.HasTexture() ? art : GetImageReference(std::wstring(kWaypointPopupArt) + L"1_default");
    SetSize(background_.Width(), background_.Height());

    titleLabel_->SetText(std::wstring(pin.Text1));
    townIcon_ = Data::IsTownPin(pin, difficulty_) ? WorldArt(L"TownPinIcon")
                                                  : ImageReference{};
    waypointIcon_ = PinWaypointArea(difficulty_, pin)
                        ? GetImageReference(std::wstring(kWaypointPopupArt) + L"WaypointIcon")
                        : ImageReference{};
    const std::wstring description = WaypointDescription(pin, difficulty_, travel);
    // An empty description leaves the old text in the label, which is not seen because the frame
    // is hidden and gets height 0.
    if (!description.empty()) descriptionLabel_->SetText(description);
    infoFrame_->SetVisible(!description.empty());
    infoFrame_->ApplyAutoLayout();
    // The label sits at y 13, so a text 40 high gives 13 + 40 + 13 = 66, and the separator moves
    // to 55.
    infoFrame_->SetHeight(description.empty() ? 0.0f : descriptionLabel_->GetY() + descriptionLabel_->GetHeight() + 13.0f);
    subtitleLabel_->SetText(WaypointSubtitle(pin, difficulty_));
    // Both labels are measured here because CentreOn and the icon positions depend on their new
    // sizes.
    titleLabel_->ApplyAutoLayout();
    subtitleLabel_->ApplyAutoLayout();
    CentreOn(*titleLabel_, kTitleLine);
    CentreOn(*subtitleLabel_, kSubtitleLine);
}

float WaypointPopup::TownIconX() const
{
    return townIcon_.HasTexture() ? titleLabel_->GetX() + titleLabel_->GetWidth() + kIconGap : -1.0f;
}

float WaypointPopup::WaypointIconX() const
{
    if (!waypointIcon_.HasTexture()) return -1.0f;
    float x = titleLabel_->GetX() + titleLabel_->GetWidth() + kIconGap;
    // With the title at x 40 and 120 wide, the first icon starts at 170. If a town icon 24 wide is
    // there, the waypoint icon moves on to 204.
    if (townIcon_.HasTexture()) x += townIcon_.Width() + kIconGap;
    return x;
}

void WaypointPopup::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
    DrawImageAt(context, background_, 0.0f, 0.0f);
    if (townIcon_.HasTexture()) DrawImageAt(context, townIcon_, TownIconX(), kTitleLine - townIcon_.Height() / 2.0f);
    if (waypointIcon_.HasTexture())
        DrawImageAt(context, waypointIcon_, WaypointIconX(), kTitleLine - waypointIcon_.Height() / 2.0f);
}

}  // namespace UI
