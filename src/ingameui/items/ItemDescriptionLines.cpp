/*
 * Builds the content of an item tooltip's column out of structured description lines and cost
 * entries. The text is first composed as tagged markup, such as "<default>{...}", and then handed
 * to centred labels, while a progress line becomes an experience bar. New controls go to their
 * parent through AppendChild, and the code keeps working on them through references. Where a
 * position or margin depends on the size of a text, UpdateLayout has to run between setting the
 * text and reading the size; the cost rows and the experience bar both rely on that order.
 */
#include "ingameui/items/ItemDescriptionLines.h"

#include "ingameui/ClientItemRegistration.h"
#include "ingameui/FormatNumber.h"
#include "ingameui/items/RarityTags.h"
#include "items/Item.h"
#include "objects/components/InventoryGrid.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"

#include <algorithm>

namespace UI {

namespace {

AdvancedLabel& AppendCentredLabel(Control& column, const std::wstring& text)
{
    auto& label = AppendChild(column, std::make_unique<AdvancedLabel>());
    label.SetHorizontalAnchor(kAnchorCentre, 0.0f);
    label.SetText(text);
    return label;
}

std::wstring JoinValues(const std::vector<Items::DescriptionValue>& values)
{
    std::wstring text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i != 0) text += L", ";
        text += ValueText(values[i]);
    }
    return text;
}

// "%" and one digit naming a value become that value's tagged text; the search goes on
// after the inserted text. A "%" at the end, or before anything that names no value,
// stays as it is.
std::wstring FillPlaceholders(const std::wstring& pattern, const std::vector<Items::DescriptionValue>& values)
{
    // With two values, "%0 to %1 (%2)" gets the first and second value, while "%2" stays as
    // written because index 2 is not below 2. Only one digit is read, so "%10" gives value 1
    // followed by a plain 0.
    std::wstring text;
    text.reserve(pattern.size() + 32 * values.size());
    for (size_t at = 0; at < pattern.size(); ++at) {
        const wchar_t c = pattern[at];
        if (c == L'%' && at + 1 < pattern.size() && pattern[at + 1] >= L'0' && pattern[at + 1] <= L'9') {
            const size_t index = size_t(pattern[at + 1] - L'0');
            if (index < values.size()) {
                text += ValueText(values[index]);
                ++at;
                continue;
            }
        }
        text += c;
    }
    return text;
}

}  // namespace

void UpdateLayout(Control& control)
{
    // Both casts are tried, so a control that is a layout frame as well as a frame has its
    // children laid out before its own size is applied. A control that is neither is left alone.
    if (auto* layout = dynamic_cast<LayoutFrame*>(&control)) layout->RequestLayout();
    if (auto* frame = dynamic_cast<Frame*>(&control)) frame->ApplyAutoLayout();
}

// --- the experience bar ---

ItemExperienceBar::ItemExperienceBar()
{
    SetAutoSize(true, true);
    auto& row = AppendChild(*this, std::make_unique<HorizontalLayout>());
    row_ = &row;
    row.SetAutoSize(true, true);
    row.SetPropagateProperties(false);
    left_ = &AppendChild(row, std::make_unique<AdvancedLabel>());
    auto& bar = AppendChild(row, std::make_unique<Frame>());
    bar_ = &bar;
    const ImageReference barArt = GetImageReference(BarArt);
    bar.SetBackgroundImage(barArt);
    bar.SetSize(barArt.Width(), barArt.Height());
    bar.SetMargin(8.0f, 0.0f, 8.0f, 0.0f);
    auto& fill = AppendChild(bar, std::make_unique<Frame>());
    fill_ = &fill;
    const ImageReference fillArt = GetImageReference(FillArt);
    fill.SetBackgroundImage(fillArt);
    fill.SetBackgroundDisplayType(kBackgroundStretch);
    // The 4 on the left matches the 8 that SetProgress takes off the bar's width, so a full bar
    // also ends 4 short of the right edge.
    fill.SetPosition(4.0f, 0.0f);
    fill.SetSize(0.0f, fillArt.Height());
    right_ = &AppendChild(row, std::make_unique<AdvancedLabel>());
}

void ItemExperienceBar::OnFontChanged()
{
    Frame::OnFontChanged();
    // The constructor makes the left label first and the right one last, so a font change during
    // construction could find either pointer still null.
    if (left_ == nullptr || right_ == nullptr) return;
    left_->SetFont(GetFont());
    right_->SetFont(GetFont());
}

void ItemExperienceBar::SetProgress(float fraction, const std::wstring& valueText, const std::wstring& leftText)
{
    fraction_ = fraction;
    // The row's layout is held while the texts, the fill and the margins change, and runs once at
    // the end with the final values.
    row_->LockLayout();
    left_->SetText(leftText);
    right_->SetText(valueText);
    UpdateLayout(*left_);
    UpdateLayout(*right_);
    // For a bar 208 wide, a fraction of 0.5 gives a fill of 100 and a fraction of 1 gives 200. The
    // fraction is used as given; AddPropertyLines limits it to 0 to 1 before the call.
    fill_->SetWidth((bar_->GetWidth() - 8.0f) * fraction);
    const float tallest = std::max({bar_->GetHeight(), right_->GetHeight(), left_->GetHeight()});
    for (Frame* part : {static_cast<Frame*>(left_), bar_, static_cast<Frame*>(right_)}) {
        if (part->GetHeight() >= tallest) continue;
        const Insets margin = part->GetMargin();
        // The top margin centres a lower part against the tallest one: a bar 20 high beside a
        // label 30 high gets 15 - 10 = 5. The side margins are kept, so the gap of 8 around the
        // bar stays.
        part->SetMargin(margin.left, tallest / 2.0f - part->GetHeight() / 2.0f, margin.right, margin.bottom);
    }
    row_->UnlockLayout();
    // The row comes first because this control sizes itself to the row.
    UpdateLayout(*row_);
    UpdateLayout(*this);
}

// --- property and requirement lines ---

std::wstring PropertyLineText(const Items::DescriptionLine& line)
{
    if (line.kind == Items::DescriptionLine::Template) return L"<default>{" + FillPlaceholders(line.label, line.values) + L"}";
    std::wstring text = L"<default>{";
    // A Plain line puts the label first, as in "Label: a, b", or the label alone without a colon
    // when it has no values. The kinds left after Template put the values first, as in "a, b
    // Label".
    if (line.kind == Items::DescriptionLine::Plain && !line.label.empty()) {
        text += line.label;
        if (!line.values.empty()) text += L": ";
    }
    text += JoinValues(line.values);
    if (line.kind != Items::DescriptionLine::Plain && !line.label.empty()) text += L" " + line.label;
    return text + L"}";
}

void AddPropertyLines(VerticalLayout& column, const std::vector<Items::DescriptionLine>& lines)
{
    for (const Items::DescriptionLine& line : lines) {
        if (line.kind != Items::DescriptionLine::Progress) {
            AppendCentredLabel(column, PropertyLineText(line));
            continue;
        }
        auto& bar = AppendChild(column, std::make_unique<ItemExperienceBar>());
        bar.SetHorizontalAnchor(kAnchorCentre, 0.0f);
        // NaN counts as empty.
        const float fraction = line.progress > 0.0f ? std::min(line.progress, 1.0f) : 0.0f;
        // Only the first value is shown, to the right of the bar; the line's label and further
        // values are not used.
        bar.SetProgress(fraction, line.values.empty() ? std::wstring() : ValueText(line.values[0]), L"");
    }
}

std::wstring RequirementLineText(const std::vector<Items::DescriptionLine>& lines)
{
    std::wstring text = L"<default>{Requires ";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Items::DescriptionLine& line = lines[i];
        if (i != 0) text += L", ";
        // Each line chooses its own order, without the colon of a property line: a Plain "Level"
        // with 20 and a value-first "Str" with 50 give "Requires Level 20, 50 Str".
        const bool labelFirst = line.kind == Items::DescriptionLine::Plain || line.kind == Items::DescriptionLine::Progress;
        if (labelFirst && !line.label.empty()) text += line.label + L" ";
        text += JoinValues(line.values);
        if (!labelFirst && !line.label.empty()) text += L" " + line.label;
    }
    return text + L"}";
}

void AddRequirementLine(VerticalLayout& column, const std::vector<Items::DescriptionLine>& lines)
{
    AppendCentredLabel(column, RequirementLineText(lines));
}

// --- the cost block ---

void AddCostBlock(VerticalLayout& costLayout, const std::vector<Items::CostEntry>& costs,
                  const Game::InventorySet* inventories, const FontDescription& font)
{
    costLayout.SetAutoSize(true, true);
    costLayout.SetHorizontalAnchor(kAnchorCentre, 0.0f);
    auto& caption = AppendChild(costLayout, std::make_unique<AdvancedLabel>());
    caption.SetFont(font);
    caption.SetHorizontalAnchor(kAnchorCentre, 0.0f);
    caption.SetText(L"<default>{Cost:}");
    for (const Items::CostEntry& entry : costs) AddCostEntry(costLayout, inventories, font, entry);
}

void AddCostEntry(VerticalLayout& costLayout, const Game::InventorySet* inventories, const FontDescription& font,
                  const Items::CostEntry& entry)
{
    std::wstring name;
    ItemArtHandle art;
    // Without a type or its base data the name and art stay empty, but the row is still added with
    // its count.
    if (const Items::BaseType* base = entry.type ? GetBaseComponentData(entry.type->Type()) : nullptr) {
        name = base->baseItemType ? std::wstring(base->baseItemType->Name) : base->typeName;
        if (base->baseItemType)
            if (const auto identity = CopyBaseItemTypeRow(*base->baseItemType); identity && !identity->VisualFile.empty())
                art = LoadItemVisualResource(std::wstring(identity->VisualFile), Resource::GetDefaultResourceManager());
    }
    std::vector<Game::StackTake> taken;
    // Only whether the result is non-zero matters here; the stacks gathered in the list are not
    // used afterwards.
    const bool affordable =
        inventories != nullptr && entry.type && inventories->CollectFromStacks(entry.type->Type(), entry.quantity, taken) != 0;
    // The count and the name go through the same wrapper, so they share one colour.
    const auto wrap = [affordable](const std::wstring& text) {
        return (affordable ? L"<currencyitem>{" : L"<unmet>{") + text + L"}";
    };

    auto& row = AppendChild(costLayout, std::make_unique<Frame>());
    row.SetAutoSize(true, false);
    row.SetHeight(50.0f);
    row.SetMargin(0.0f, 5.0f, 0.0f, 0.0f);

    auto& count = AppendChild(row, std::make_unique<AdvancedLabel>());
    count.SetTextAlign(kMiddleRight);
    count.SetFont(font);
    count.SetText(wrap(FormatNumber(entry.quantity) + L"x"));
    // The count must be measured now, because the picture is placed from its width and height.
    UpdateLayout(count);

    auto& picture = AppendChild(row, std::make_unique<Picture>());
    if (art) picture.SetImage(ImageReference::FromTexture(art->Image()), false);
    // The size is set even without art, so the name starts at the same place either way.
    picture.SetSize(50.0f, 50.0f);
    // The picture's middle sits at half the count's height. A count at x 0 that is 40 wide and 20
    // high puts the picture at x 45 and y 10 - 25 = -15, and the name then starts at 45 + 50 + 5 =
    // 100.
    picture.SetPosition(count.GetX() + count.GetWidth() + 5.0f, count.GetHeight() / 2.0f - 25.0f);

    auto& label = AppendChild(row, std::make_unique<AdvancedLabel>());
    label.SetTextAlign(kMiddleLeft);
    label.SetFont(font);
    label.SetX(picture.GetX() + picture.GetWidth() + 5.0f);
    label.SetText(wrap(name));
    // The label is measured before the row, whose width follows its children.
    UpdateLayout(label);
    UpdateLayout(row);
}

}  // namespace UI
