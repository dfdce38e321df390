/*
 * Builds the controls that show one item outside a grid. A picture reads the item once, in its
 * constructor, for art, size, stack count and mirroring, then paints the art in its border pass
 * through a virtual call that the flask variant replaces with two layered draws. The preview puts
 * such a picture beside a tooltip, which may hold back its content until it is on screen, so the
 * preview lays itself out again when it becomes visible. Child controls belong to the child lists;
 * the member pointers only refer to them.
 */
#include "ingameui/items/ItemPicture.h"

#include "ingameui/items/ItemTooltip.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/Item.h"
#include "ui/DrawHelpers.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <string>

namespace UI {

namespace {

float NumberOrZero(const wchar_t* name)
{
    // A missing constant counts as 0, which leaves an empty flask rectangle instead of a null
    // dereference.
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

}  // namespace

ItemPicture::ItemPicture(float cellSize, const Items::Item& item)
{
    auto stack = std::make_unique<Label>();
    stackLabel_ = stack.get();
    Children().Append(stack.release());
    if (stackLabel_->GetAnchorMode() == kAnchorNone) stackLabel_->SetX(8.0f);
    stackLabel_->SetY(0.0f);
    stackLabel_->SetFont(GlobalUiFont());
    stackLabel_->SetForegroundColour(0xffffffffu);
    stackLabel_->SetTextAlign(0);
    stackLabel_->SetMouseEnabled(false);

    art_ = ItemArt(item);

    auto sockets = std::make_unique<SocketDisplay>(false);
    socketDisplay_ = sockets.get();
    Children().Append(sockets.release());
    stackLabel_->SetVisible(false);

    // The label depends on the maximum stack, not the present one: a single item of a stackable
    // type still shows "1", while a type that cannot stack shows nothing.
    if (const auto* stackType = item.TypeOf<Items::StackType>(); stackType != nullptr && stackType->maxStackSize > 1) {
        stackLabel_->SetText(std::to_wstring(item.StackSize()));
        stackLabel_->SetVisible(true);
    }
    if (const auto* mods = item.Get<Items::Mods>()) mirrored_ = mods->mirrored;

    // A picture takes no input: its sockets neither glow nor take clicks.
    socketDisplay_->SetItem(nullptr, 0, &item, false);
    socketDisplay_->SetCellSize(cellSize);
    // The size follows the item's cells: at a cell size of 78, an item 2 wide and 4 high gives 156
    // by 312.
    SetSize(cellSize * static_cast<float>(item.Width()), cellSize * static_cast<float>(item.Height()));
    socketDisplay_->ApplyAutoLayout();
}

ItemPicture::~ItemPicture() = default;

void ItemPicture::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    DrawItemArt(context, art_, {0.0f, 0.0f}, {GetWidth(), GetHeight()}, mirrored_);
}

void ItemPicture::DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                              bool mirrored)
{
    DrawImageRegionSized({}, image, {}, context, position.x, position.y, size.x, size.y, 0.0f, mirrored, false);
}

void ItemPicture::ShowSockets()
{
    socketDisplay_->SetVisible(true);
    socketDisplay_->DimIncompatible(5);
}

FlaskItemPicture::FlaskItemPicture(float cellSize, const Items::Item& item) : ItemPicture(cellSize, item)
{
    ComputeFlaskRects();
}

void FlaskItemPicture::ComputeFlaskRects()
{
    const float w = NumberOrZero(L"$flask_width");
    const float b = NumberOrZero(L"$flask_bottom");
    glassRect_ = {0.0f, 0.0f, w, b};
    // The third value is a right edge, not a width: with a width of 100 and a bottom of 200 the
    // content spans x from 100 to 200.
    contentRect_ = {w, 0.0f, 2.0f * w, b};
}

void FlaskItemPicture::DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position,
                                   PointF size, bool mirrored)
{
    const RectF destination{position.x, position.y, size.x, size.y};
    // Both halves fill the same destination, so the content has to be drawn first for the glass to
    // lie over it.
    DrawImagePart(context, image, contentRect_, destination, mirrored);
    DrawImagePart(context, image, glassRect_, destination, mirrored);
}

ItemPreview::ItemPreview(Network::InstanceSession* owner, const Items::Item& item, bool live,
                         bool hideUnusableWarning)
{
    SetAutoSize(true, true);
    SetPropagateProperties(false);

    std::unique_ptr<ItemPicture> picture;
    if (IsFlaskClass(item.ItemClass()))
        picture = std::make_unique<FlaskItemPicture>(CellSize, item);
    else
        picture = std::make_unique<ItemPicture>(CellSize, item);
    picture_ = picture.get();
    Children().Append(picture.release());
    picture_->ShowSockets();
    picture_->SetBackgroundDisplayType(kBackgroundStretch);
    picture_->SetMouseEnabled(false);
    picture_->SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Items/Background" +
                                                   std::to_wstring(item.Width()) + L"x" +
                                                   std::to_wstring(item.Height())));

    const uint32_t flags =
        (live ? ItemTooltip::Live : 0u) | (hideUnusableWarning ? ItemTooltip::HideUnusableWarning : 0u);
    auto tooltip = std::make_unique<ItemTooltip>(owner, &item, nullptr, flags);
    tooltip_ = tooltip.get();
    Children().Append(tooltip.release());
    // The offset needs the picture's final width, so the picture is built before the tooltip is
    // placed.
    if (tooltip_->GetAnchorMode() == kAnchorNone) tooltip_->SetX(picture_->GetX() + picture_->GetWidth());
}

ItemPreview::~ItemPreview() = default;

void ItemPreview::OnVisibilityChanged()
{
    Frame::OnVisibilityChanged();
    if (!IsVisible()) return;
    // Composing comes before the layout because the tooltip's size is not settled until its lines
    // exist.
    tooltip_->ComposePending();
    ApplyAutoLayout();
}

std::unique_ptr<ItemPreview> CreateItemPreview(Network::InstanceSession* owner, const Items::Item& item, bool live,
                                               bool hideUnusableWarning)
{
    auto preview = std::make_unique<ItemPreview>(owner, item, live, hideUnusableWarning);
    preview->ApplyAutoLayout();
    return preview;
}

}  // namespace UI
