/*
 * Builds the tooltip's fixed children once, then keeps their texts in step with the skill's stats.
 * The constructor fills in the first figures and subscribes to the skill's stat list; later
 * changes arrive through StatChanged. Costly work is deferred by two flags: statLinesDirty_ leads
 * to RebuildStatLines, which itself ends in Layout, and needsLayout_ leads to Layout alone.
 * Refresh and Update both work these off, but Update does nothing while refreshPending_ is set.
 */
#include "ingameui/hud/SkillPopup.h"

#include "actions/Skill.h"
#include "data/Tables.h"
#include "ingameui/hud/SkillIcon.h"
#include "network/LayeredStatList.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <cmath>
#include <sstream>

namespace UI {

namespace {

constexpr wchar_t kFilterFile[] = L"Metadata/skillpopup_stat_filters.txt";

std::wstring Decimal(int32_t value)
{
    return std::to_wstring(value);
}

// The default stream float format: at most six significant digits, no trailing zeros.
std::wstring DefaultFloat(float value)
{
    std::wostringstream out;
    out << value;
    return out.str();
}

// A size constant that isn't found gives point size 0 instead of failing; a fractional one is cut
// to whole points.
FontDescription ConstantFont(const wchar_t* face, const wchar_t* size)
{
    const float* points = FindNumberConstant(size);
    return FontDescription(GetConstantText(face).second, false, false,
                           static_cast<uint16_t>(points != nullptr ? std::trunc(*points) : 0.0f), 1.0f, false);
}

uint32_t ConstantColour(const wchar_t* name)
{
    return GetConstantColour(name).second;
}

// Ownership passes to the parent's child list; the returned pointer is only for access and is good
// only while the child stays there.
template <class T> T* AddChild(Control& parent, std::unique_ptr<T> child)
{
    T* made = child.get();
    parent.Children().Append(child.release());
    return made;
}

Frame* AddRowFrame(Control& parent)
{
    Frame* frame = AddChild(parent, std::make_unique<Frame>());
    frame->SetPixelBorderColour(ConstantColour(L"$globalBorderColour"));
    frame->SetBorderPosition(kBorderInside);
    return frame;
}

// The height always follows the text. With autoWidth false the caller has to set the width, as the
// constructor and Layout do for the description.
AdvancedLabel* AddLabel(Control& parent, const wchar_t* name, const FontDescription& font, bool autoWidth)
{
    AdvancedLabel* label = AddChild(parent, std::make_unique<AdvancedLabel>());
    label->SetName(name);
    label->SetFont(font);
    label->SetAutoSize(autoWidth, true);
    return label;
}

// Decides both the cost caption and which stat changes the cost: 871 for a reserving skill, 796
// for any other.
bool IsReserving(const Actions::Skill& skill)
{
    return skill.HasActiveSkillType16();
}

}  // namespace

int32_t SkillStat(const Actions::Skill& skill, Stats::StatId statId)
{
    return skill.stats != nullptr ? skill.stats->GetStat(statId) : 0;
}

int32_t SkillStatLookup::GetStat(Stats::StatId statId) const
{
    const auto table = Data::GetStatsTable(Resource::GetDefaultResourceManager());
    // Stat ids count from 1 and table rows from 0, so stat 691 is read from row 690. An id below 1
    // or a missing table leaves the row null and falls through to the skill's own part.
    const Data::Stats_Row* row = statId >= 1 && table ? table->RowPointer(static_cast<uint32_t>(statId - 1)) : nullptr;
    if (row != nullptr && row->Bytes16[2] != 0) return skill_.stats != nullptr ? skill_.stats->GetStat(statId) : 0;
    return skill_.statList ? skill_.statList->OwnDelta(statId) : 0;
}

std::wstring SkillTimeText(int32_t rate)
{
    if (rate <= 0) return std::wstring();
    // Cuts to hundredths instead of rounding: a rate of 150 gives 66.67, cut to 66, shown as "0.66
    // secs". Only a rate of exactly 100 gets the singular.
    const float seconds = std::trunc(100.0f / static_cast<float>(rate) * 100.0f) * 0.01f;
    return DefaultFloat(seconds) + (rate == 100 ? L" sec" : L" secs");
}

int32_t SkillShownCost(int32_t baseCost, int32_t change)
{
    // A negative change lowers the cost: base 50 with -20 gives a reduction of 1000, and 50 - 1000
    // / 100 = 40; with +20 it gives 60. A change of -100 or lower makes it free. The negation is
    // done in 64 bits because the lowest int32_t has no positive counterpart.
    if (-static_cast<int64_t>(change) >= 100) return 0;
    const int64_t reduction = static_cast<int64_t>(baseCost) * -static_cast<int64_t>(change);
    return static_cast<int32_t>(static_cast<uint32_t>(baseCost - static_cast<int32_t>(static_cast<uint32_t>(reduction)) / 100));
}

SkillPopupFigures ComputeSkillPopupFigures(const Actions::Skill& skill)
{
    SkillPopupFigures figures;
    figures.costCaption = IsReserving(skill) ? L"Mana Reserved" : L"Mana Cost";
    const int32_t cost = SkillShownCost(skill.manaCost, SkillStat(skill, IsReserving(skill) ? 871 : 796));
    figures.costShown = cost >= 1;
    if (figures.costShown) figures.costValue = Decimal(cost) + (skill.HasActiveSkillType17() ? L"%" : L"");
    // Stat 443 tells a cast from an attack, which selects the caption and the rate stat together,
    // 695 or 691.
    const bool cast = SkillStat(skill, 443) != 0;
    figures.timeCaption = cast ? L"Cast Time" : L"Attack Time";
    figures.timeValue = SkillTimeText(SkillStat(skill, cast ? 695 : 691));
    // The integer division drops the last digit before scaling: 12345 becomes 1234, shown as
    // 123.4. Values below 10 come out as 0 and hide the row.
    const float dps = static_cast<float>(SkillStat(skill, 692) / 10) * 0.1f;
    figures.dpsShown = dps > 0.001f;
    if (figures.dpsShown) figures.dpsValue = DefaultFloat(dps);
    return figures;
}

Stats::SkillStatListHandle GetSkillStatList()
{
    return Stats::LoadSkillStatList(kFilterFile, Resource::GetDefaultResourceManager());
}

SkillPopup::SkillPopup(std::weak_ptr<Actions::Skill> skill) : skill_(std::move(skill))
{
    SetBackgroundColour(ConstantColour(L"$globalBackgroundColour"));
    SetPixelBorderColour(ConstantColour(L"$globalBorderColour"));
    const std::shared_ptr<Actions::Skill> shown = skill_.lock();
    const Data::ActiveSkills_Row* active = shown && shown->levelRow && shown->levelRow->ActiveSkill
                                               ? &*shown->levelRow->ActiveSkill
                                               : nullptr;

    icon_ = AddChild(*this, std::make_unique<SkillIcon>(skill_));
    icon_->SetSize(80.0f, 80.0f);
    icon_->SetPixelBorderColour(ConstantColour(L"$globalBorderColour"));

    const FontDescription small = ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeSmall");
    const FontDescription normal = ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal");
    headerFrame_ = AddRowFrame(*this);
    headerFrame_->SetHeight(80.0f);
    nameLabel_ = AddLabel(*headerFrame_, L"skill_name", ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeMediumLarge"), true);
    if (active != nullptr) nameLabel_->SetText(std::wstring(active->DisplayedName));

    costRow_ = AddRowFrame(*this);
    costRow_->SetHeight(80.0f);
    costCaption_ = AddLabel(*costRow_, L"mana_cost_desc", small, true);
    costValue_ = AddLabel(*costRow_, L"mana_cost", normal, true);
    timeRow_ = AddRowFrame(*this);
    timeRow_->SetHeight(80.0f);
    timeCaption_ = AddLabel(*timeRow_, L"cast_time_desc", small, true);
    timeValue_ = AddLabel(*timeRow_, L"cast_time", normal, true);
    dpsRow_ = AddRowFrame(*this);
    dpsRow_->SetHeight(80.0f);
    dpsCaption_ = AddLabel(*dpsRow_, L"label_dps_desc", small, true);
    dpsCaption_->SetText(L"DPS");
    dpsValue_ = AddLabel(*dpsRow_, L"dps", normal, true);
    // Stays hidden until RebuildStatLines works out the damage; the constructor doesn't use the
    // DPS part of the figures.
    dpsRow_->SetVisible(false);

    descriptionFrame_ = AddRowFrame(*this);
    descriptionLabel_ = AddLabel(*descriptionFrame_, L"description", normal, false);
    // A provisional wrapping width; Layout replaces it with one taken from the pop-up's own width.
    descriptionLabel_->SetWidth(800.0f);
    if (active != nullptr) descriptionLabel_->SetText(std::wstring(active->Text8));
    statLinesFrame_ = AddRowFrame(*this);

    if (shown) {
        const SkillPopupFigures figures = ComputeSkillPopupFigures(*shown);
        costCaption_->SetText(figures.costCaption);
        costValue_->SetText(figures.costValue);
        costRow_->SetVisible(figures.costShown);
        timeCaption_->SetText(figures.timeCaption);
        timeValue_->SetText(figures.timeValue);
        if (shown->statList) {
            shown->statList->AddListener(this);
            // Remembers the very list subscribed to, so the destructor can unsubscribe even when
            // the skill itself has gone. Being weak, it doesn't keep the list alive.
            listened_ = shown->statList;
        }
    }
    // Makes the first Refresh or Update build the lines; the layout comes with it.
    statLinesDirty_ = true;
}

SkillPopup::~SkillPopup()
{
    // The list was given a plain pointer to this pop-up, so it must be withdrawn here if the list
    // still exists.
    if (const std::shared_ptr<Network::LayeredStatList> stats = listened_.lock()) stats->RemoveListener(this);
}

void SkillPopup::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    OnStatChanged(statId);
}

void SkillPopup::UpdateTime(const Actions::Skill& skill)
{
    const bool cast = SkillStat(skill, 443) != 0;
    const std::wstring value = SkillTimeText(SkillStat(skill, cast ? 695 : 691));
    // A rate of 0 or less keeps the last caption and time on show.
    if (value.empty()) return;
    timeCaption_->SetText(cast ? L"Cast Time" : L"Attack Time");
    timeValue_->SetText(value);
}

void SkillPopup::OnStatChanged(Stats::StatId statId)
{
    const std::shared_ptr<Actions::Skill> skill = skill_.lock();
    if (!skill) return;
    // Set for every stat, since any of them may feed a line. It also covers the damage row and the
    // header's arrangement, because RebuildStatLines updates the first and ends in Layout.
    statLinesDirty_ = true;
    if (statId == 691 || statId == 695) UpdateTime(*skill);
    // Only the stat that applies to this kind of skill may touch the cost; the other one would put
    // a wrong figure in the row.
    if ((statId == 796 && !IsReserving(*skill)) || (statId == 871 && IsReserving(*skill))) {
        shownCost_ = SkillShownCost(skill->manaCost, SkillStat(*skill, statId));
        if (shownCost_ != 0) {
            costValue_->SetText(Decimal(shownCost_) + (skill->HasActiveSkillType17() ? L"%" : L""));
            costRow_->SetVisible(true);
        } else {
            costRow_->SetVisible(false);
        }
    }
    // While not on screen, the pop-up only collects flags, and any number of changes costs one
    // rebuild later.
    if (IsShownOnScreen()) Refresh();
}

void SkillPopup::Refresh()
{
    // Cleared first so that Update works again from now on. The base update at the end is given
    // zero elapsed time, so the children are brought up to date without time advancing.
    refreshPending_ = false;
    if (needsLayout_) Layout();
    if (statLinesDirty_) RebuildStatLines();
    Frame::Update(0.0f, 0.0f);
}

void SkillPopup::Update(float now, float elapsed)
{
    // Skips the children's update too, so a pop-up that isn't shown costs next to nothing.
    // Refresh, run when the tooltip appears, ends this state.
    if (refreshPending_) return;
    if (needsLayout_) Layout();
    if (statLinesDirty_) RebuildStatLines();
    Frame::Update(now, elapsed);
}

void SkillPopup::OnTooltipShown(bool shown)
{
    if (shown)
        Refresh();
    else
        refreshPending_ = true;
}

void SkillPopup::OnResized()
{
    Frame::OnResized();
    // Only the width matters, because the height is a result of Layout. The tolerance ignores
    // float noise.
    if (std::fabs(GetWidth() - lastLaidOutWidth_) > 0.001f) needsLayout_ = true;
}

void SkillPopup::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    // Asks for a new layout even if the width stays the same, which OnResized would not do.
    needsLayout_ = true;
}

// Each label gets a container frame of its own, which Layout reaches through GetParent to position
// the line and to make both halves of a pair equally tall.
AdvancedLabel* SkillPopup::AddLineLabel(const std::wstring& text)
{
    Frame* container = AddChild(*statLinesFrame_, std::make_unique<Frame>());
    AdvancedLabel* label = AddChild(*container, std::make_unique<AdvancedLabel>());
    label->SetAutoSize(false, true);
    label->SetForegroundColour(0xFF8888FFu);
    label->SetFont(ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    label->SetTextAlign(1);
    label->SetText(text);
    return label;
}

void SkillPopup::RebuildStatLines()
{
    const std::shared_ptr<Actions::Skill> skill = skill_.lock();
    // With the skill gone, the old lines stay and the dirty flag remains set.
    if (!skill) return;
    statLinesDirty_ = false;
    while (statLinesFrame_->Children().Count() > 0) statLinesFrame_->Children().Delete(statLinesFrame_->Children().At(0));
    // Both lists point at labels inside the containers just deleted, so they must be emptied
    // before anything walks them.
    pairedLines_.clear();
    singleLines_.clear();

    const Stats::SkillStatListHandle filters = GetSkillStatList();
    // The active skill's id selects both the description file and the list of stats to describe.
    const std::wstring key =
        skill->levelRow && skill->levelRow->ActiveSkill ? std::wstring(skill->levelRow->ActiveSkill->Id) : std::wstring();
    const Stats::StatDescriptionFileHandle descriptions =
        Stats::LoadStatDescriptions(filters->TextFor(key), Resource::GetDefaultResourceManager());
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    descriptions->DescribeByIdentifiers(SkillStatLookup(*skill), filters->ListFor(key), lines);

    // The same arithmetic as in ComputeSkillPopupFigures; the two must be changed together.
    const float dps = static_cast<float>(SkillStat(*skill, 692) / 10) * 0.1f;
    dpsRow_->SetVisible(dps > 0.001f);
    if (dps > 0.001f) dpsValue_->SetText(DefaultFloat(dps));

    statLinesFrame_->SetVisible(!lines.empty());
    const bool main = skill->CanUseWithHand(true);
    const bool off = skill->CanUseWithHand(false);
    for (const auto& [mainText, offText] : lines) {
        // A second text means the line differs by hand. Usable in both hands, the texts become a
        // pair side by side; in one hand, only that hand's text is shown; in neither, the line is
        // dropped. A line without a second text is shown whatever the hands.
        const bool handed = !offText.empty();
        if (handed && main && off)
            pairedLines_.emplace_back(AddLineLabel(mainText), AddLineLabel(offText));
        else if (handed && off)
            singleLines_.push_back(AddLineLabel(offText));
        else if (!handed || main)
            singleLines_.push_back(AddLineLabel(mainText));
    }
    // Needed even if the width is unchanged: the new labels have no place yet, and the damage row
    // may have appeared or gone.
    Layout();
}

void SkillPopup::Layout()
{
    const float width = GetWidth();
    // Without a usable width nothing is placed and needsLayout_ keeps its value, so a pending
    // layout is tried again later.
    if (width < 1.0f) return;
    for (AdvancedLabel* label : {nameLabel_, costCaption_, costValue_, timeCaption_, timeValue_, dpsCaption_, dpsValue_,
                                 descriptionLabel_})
        label->ApplyAutoLayout();

    headerFrame_->SetPosition(icon_->GetX() + icon_->GetWidth(), icon_->GetY());
    headerFrame_->SetWidth(width - icon_->GetWidth());
    nameLabel_->SetPosition(15.0f, (headerFrame_->GetHeight() - nameLabel_->GetHeight()) * 0.5f);

    // Places a row so that it ends at the given right edge. A caption 100 wide makes a row of 130
    // with the caption at x 15; with the edge at 920 the row starts at 790. The value sits on the
    // row's bottom.
    const auto placeRow = [](Frame& row, AdvancedLabel& caption, AdvancedLabel& value, float right) {
        row.SetWidth(caption.GetWidth() + 30.0f);
        row.SetPosition(right - row.GetWidth(), 0.0f);
        caption.SetPosition((row.GetWidth() - caption.GetWidth()) * 0.5f, 0.0f);
        value.SetPosition((row.GetWidth() - value.GetWidth()) * 0.5f, row.GetHeight() - value.GetHeight());
    };
    // Works from right to left, each row ending where its neighbour starts, so the order matters.
    // A hidden cost row is passed over and the damage row then adjoins the time row.
    placeRow(*timeRow_, *timeCaption_, *timeValue_, width);
    placeRow(*costRow_, *costCaption_, *costValue_, timeRow_->GetX());
    placeRow(*dpsRow_, *dpsCaption_, *dpsValue_, costRow_->IsVisible() ? costRow_->GetX() : timeRow_->GetX());
    const float rightMargin = timeRow_->GetWidth() + (costRow_->IsVisible() ? costRow_->GetWidth() : 0.0f) +
                              (dpsRow_->IsVisible() ? dpsRow_->GetWidth() : 0.0f);
    headerFrame_->SetMargin(icon_->GetWidth(), 0.0f, rightMargin, 0.0f);

    descriptionLabel_->SetPosition(15.0f, 12.0f);
    // The wrapping width must be set before the label is measured, as the frame's height and
    // everything below it depend on the result.
    descriptionLabel_->SetWidth(width - 30.0f);
    descriptionLabel_->ApplyAutoLayout();
    descriptionFrame_->SetPosition(0.0f, icon_->GetY() + icon_->GetHeight());
    descriptionFrame_->SetSize(width, descriptionLabel_->GetHeight() + 30.0f);

    statLinesFrame_->SetPosition(0.0f, descriptionFrame_->GetY() + descriptionFrame_->GetHeight());
    statLinesFrame_->SetWidth(width);
    float y = 5.0f;
    const float half = width * 0.5f;
    // Leaves y alone so that both halves of a pair can be placed at the same height. A width of
    // 920 gives half columns of 460 with labels of 436, 12 in from each side.
    const auto place = [&y](AdvancedLabel& label, float columnWidth, float x) {
        Control& container = *label.GetParent();
        label.SetWidth(columnWidth - 24.0f);
        label.ApplyAutoLayout();
        label.SetPosition(12.0f, 0.0f);
        container.SetSize(columnWidth, label.GetHeight());
        container.SetPosition(x, y);
    };
    for (const auto& [mainLabel, offLabel] : pairedLines_) {
        place(*mainLabel, half, 0.0f);
        place(*offLabel, half, half);
        // Both halves take the taller one's height, so the next line starts below both.
        const float tallest = std::max(mainLabel->GetParent()->GetHeight(), offLabel->GetParent()->GetHeight());
        mainLabel->GetParent()->SetHeight(tallest);
        offLabel->GetParent()->SetHeight(tallest);
        y += tallest;
    }
    for (AdvancedLabel* label : singleLines_) {
        place(*label, width, 0.0f);
        y += label->GetParent()->GetHeight();
    }
    // With no lines the frame collapses to 0 and the pop-up ends at the description. Otherwise
    // lines totalling 60 give 5 + 60 + 14 = 79.
    statLinesFrame_->SetHeight(statLinesFrame_->IsVisible() ? y + 14.0f : 0.0f);
    SetHeight(statLinesFrame_->GetY() + statLinesFrame_->GetHeight());
    // Must follow SetHeight: a resize reported through OnResized would still be compared with the
    // old width and could set the flag again.
    needsLayout_ = false;
    lastLaidOutWidth_ = width;
}

}  // namespace UI
