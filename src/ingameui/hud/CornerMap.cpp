// The corner map and the area information shown with the large map.
#include "ingameui/hud/CornerMap.h"

#include "ingame/ClientWorld.h"
#include "ingameui/FormatNumber.h"
#include "ingameui/hud/MinimapView.h"
#include "network/instance/InstanceSession.h"
#include "objects/vork/AreaDifficulty.h"
#include "stats/StatDescriptions.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace UI {

namespace {

const wchar_t kCornerBackgroundArt[] = L"Art/2DArt/UIImages/Map/CornerMapBackground";
const wchar_t kCornerForegroundArt[] = L"Art/2DArt/UIImages/Map/CornerMapForeground";
const wchar_t kMapInfoArt[] = L"Art/2DArt/UIImages/Map/MapInfoFrame";
constexpr uint32_t kTextShadow = 0xFF000000u;
constexpr uint32_t kModifierColour = 0xFF8888FFu;

// The raw pointer is read before release() empties the unique_ptr, since afterwards it could no
// longer be recovered. From the Append call on, the parent's child list holds the part, and the
// returned pointer is only for access: it must not be deleted by the caller.
template <class T> T* AddMapPart(Control& parent, std::unique_ptr<T> child)
{
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

// The area texts are written a little smaller than the normal size.
uint16_t AreaTextSize()
{
    // The fraction is dropped, not rounded: a normal size of 28 gives 23.8 and so 23. When the
    // constant is not defined the size comes out as 0.
    const float* normal = FindNumberConstant(L"$globalFontSizeNormal");
    return static_cast<uint16_t>(std::trunc(0.85f * (normal != nullptr ? *normal : 0.0f)));
}

// An undefined name yields 0 instead of an error, so a missing colour does not stop the map from
// being built.
uint32_t MapColourConstant(const wchar_t* name)
{
    const uint32_t* colour = FindColourConstant(name);
    return colour != nullptr ? *colour : 0u;
}

}  // namespace

// Builds the parts from the outside in, because a parent has to exist before AddMapPart can fill
// it: the two views, the block with its four labels, then the modifiers box with its label. The
// member pointers do not own the parts; they are shortcuts into the child lists.
CornerMap::CornerMap()
{
    SetPropagateProperties(false);

    overlay_ = AddMapPart(*this, std::make_unique<MinimapView>());
    overlay_->SetHorizontalAnchor(kAnchorCentre, 0.0f);

    corner_ = AddMapPart(*this, std::make_unique<MinimapView>());
    corner_->SetY(10.0f);
    corner_->SetHorizontalAnchor(kAnchorInsideRight, 10.0f);
    corner_->SetClip(true);
    corner_->scale = kCornerScale;
    // One reference supplies both the background and the size, so the small view is as large as
    // its art, and changing the art changes the view.
    const ImageReference background = GetImageReference(kCornerBackgroundArt);
    corner_->SetBackgroundImage(background);
    corner_->SetBackgroundDisplayType(kBackgroundStretch);
    corner_->SetSize(background.Width(), background.Height());

    // The foreground is a child of the small view, not of the map, so it spans and moves with that
    // view.
    foreground_ = AddMapPart(*corner_, std::make_unique<Frame>());
    foreground_->SetBackgroundImage(GetImageReference(kCornerForegroundArt));
    foreground_->SetAutoSpan(true, true);
    foreground_->ApplyAutoSpan();

    info_ = AddMapPart(*this, std::make_unique<Frame>());
    info_->SetPropagateProperties(false);
    const ImageReference infoArt = GetImageReference(kMapInfoArt);
    info_->SetBackgroundImage(infoArt);
    info_->SetSize(infoArt.Width(), infoArt.Height());
    info_->SetHorizontalAnchor(kAnchorInsideRight, 0.0f);

    areaName_ = AddMapPart(*info_, std::make_unique<AdvancedLabel>());
    areaName_->SetAutoSize(true, true);
    areaName_->SetForegroundColour(MapColourConstant(L"$globalTextColour"));
    areaName_->SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false, AreaTextSize(), 1.0f, false));
    areaName_->SetHorizontalAnchor(kAnchorInsideRight, 35.0f);
    areaName_->SetShadowColour(kTextShadow);
    // Copies the first label for the other three, so areaName_ must have its font, colour and
    // anchor before the first call. Clone returns a plain Control, and the cast relies on the copy
    // of an AdvancedLabel being one too.
    const auto cloneOfName = [this] {
        std::unique_ptr<Control> copy = areaName_->Clone();
        auto* label = static_cast<AdvancedLabel*>(copy.release());
        info_->Children().Append(label);
        label->SetShadowColour(kTextShadow);
        return label;
    };
    difficulty_ = cloneOfName();
    monsterLevel_ = cloneOfName();
    league_ = cloneOfName();

    modifiersBox_ = AddMapPart(*this, std::make_unique<Frame>());
    modifiersBox_->SetPropagateProperties(false);
    modifiersBox_->SetAutoSize(true, true);
    modifiersBox_->SetHorizontalAnchor(kAnchorInsideRight, 0.0f);

    modifiers_ = AddMapPart(*modifiersBox_, std::make_unique<AdvancedLabel>());
    modifiers_->SetTextAlign(kTopRight);
    modifiers_->SetForegroundColour(kModifierColour);
    modifiers_->SetBackgroundColour(MapColourConstant(L"$globalBackgroundColour"));
    modifiers_->SetFont(
        FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false, AreaTextSize(), 1.0f, false));
    modifiers_->SetShadowColour(kTextShadow);

    // The first layout is called by hand, and the events are connected only after it. Layout uses
    // the views, the block, the labels and the box without null checks, so all of them must exist
    // before an event can reach it.
    Layout();
    ScreenResized.Add(this, &CornerMap::OnLayoutEvent);
    corner_->Resized.Add(this, &CornerMap::OnLayoutEvent);
    corner_->VisibilityChanged.Add(this, &CornerMap::OnLayoutEvent);
    overlay_->VisibilityChanged.Add(this, &CornerMap::OnLayoutEvent);
}

// Undoes the constructor's four subscriptions one for one; a new Add there needs its Remove here.
// The views are still usable at this point, because the body runs before the base class is torn
// down.
CornerMap::~CornerMap()
{
    ScreenResized.Remove(this, &CornerMap::OnLayoutEvent);
    corner_->Resized.Remove(this, &CornerMap::OnLayoutEvent);
    corner_->VisibilityChanged.Remove(this, &CornerMap::OnLayoutEvent);
    overlay_->VisibilityChanged.Remove(this, &CornerMap::OnLayoutEvent);
}

void CornerMap::Layout()
{
    overlay_->CentreVertically();
    info_->SetY(kInfoTop);
    info_->SetVisible(overlay_->IsVisible());
    // The array order is the order on screen, from top to bottom. Slot i starts at 20 + 50 * i
    // inside the block and is 35 high, with the label centred in it: a label 21 high in slot 2
    // gets 20 + 100 + 7 = 127. One taller than its slot sticks out equally above and below.
    const std::array<AdvancedLabel*, 4> labels{areaName_, difficulty_, monsterLevel_, league_};
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->SetY(kFirstSlot + kSlotSpacing * float(i) + (kSlotHeight - labels[i]->GetHeight()) / 2.0f);
    modifiersBox_->SetVisible(overlay_->IsVisible());
    // Reads the block's position back, so it has to come after info_->SetY. With a block 220 high
    // the box starts at 50 + 220 + 5 = 275.
    modifiersBox_->SetY(info_->GetY() + info_->GetHeight() + kModifiersGap);
}

void CornerMap::SetArea(Network::InstanceSession* session)
{
    if (session != nullptr) {
        const InGame::ClientWorld& world = session->World();
        if (const Data::RowRef<Data::WorldAreas_Row> area = world.AreaRow()) {
            areaName_->SetText(std::wstring(area->Name));
            const Data::RowRef<Data::Difficulties_Row> difficulty = Game::GetAreaDifficultyRef(*area);
            // An area that names no difficulty has no line for it, rather than a bare word.
            difficulty_->SetText(difficulty ? std::wstring(difficulty->Id) + L" Difficulty" : std::wstring());
            // A town gets an empty text, but its slot remains: the league line below does not move
            // up.
            monsterLevel_->SetText(area->IsTown ? std::wstring() : L"Monster Level: " + FormatNumber(area->MonsterLevel));
            league_->SetText(session->LeagueName() + L" League");

            // A failed load leaves the function here, with the four labels already written and
            // both views still on their previous session.
            const Stats::StatDescriptionFileHandle descriptions =
                Stats::LoadStatDescriptions(kMapStatDescriptionsPath, Resource::GetDefaultResourceManager());
            const std::vector<std::wstring> lines = descriptions->DescribeAll(world.AreaStats());
            // The label is written again only when there is something to list, so without this an
            // area with no modifiers would keep the previous area's lines.
            modifiers_->SetText(L"");
            std::wstring joined;
            // The separator goes in front of every kept line but the first, so empty descriptions
            // leave no gaps: "a", "" and "b" become "a\nb" with no trailing break.
            for (const std::wstring& line : lines) {
                if (line.empty()) continue;
                if (!joined.empty()) joined += L'\n';
                joined += line;
            }
            modifiersBox_->SetVisible(!joined.empty());
            if (!joined.empty()) modifiers_->SetText(joined);
        }
        // Runs after the texts are set because the slots centre the labels by their current
        // heights.
        Layout();
    }
    overlay_->session = session;
    corner_->session = session;
}

}  // namespace UI
