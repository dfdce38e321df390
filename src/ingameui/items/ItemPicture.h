// An item shown outside the item grids: its picture (art stretched over its cells, stack
// count and sockets; flasks drawn from two halves of their texture) and the preview that
// sets the picture on the cell background of the item's size with the full tooltip to
// its right (chat links, items on the ground).
#pragma once

#include "ingameui/items/ItemControls.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Items {
class Item;
}

namespace Network {
class InstanceSession;
}

namespace UI {

class ItemTooltip;
class Label;
class SocketDisplay;

class ItemPicture : public Frame {
public:
    ItemPicture(float cellSize, const Items::Item& item);
    ~ItemPicture() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void DrawBorder(const DrawContext& context) override;
    virtual void DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                             bool mirrored);
    // Shows the sockets, none dimmed.
    void ShowSockets();
    // Other art than the item's (an item without art files of its own).
    void SetArt(const ImageReference& art) { art_ = art; }

    Label& StackLabel() const { return *stackLabel_; }
    SocketDisplay& Sockets() const { return *socketDisplay_; }
    const ImageReference& Art() const { return art_; }
    bool Mirrored() const { return mirrored_; }

private:
    ImageReference art_;
    bool mirrored_ = false;
    Label* stackLabel_ = nullptr;
    SocketDisplay* socketDisplay_ = nullptr;
};

class FlaskItemPicture final : public ItemPicture {
public:
    FlaskItemPicture(float cellSize, const Items::Item& item);
    void DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                     bool mirrored) override;
    // Glass (0, 0, W, B) and content (W, 0, 2W, B) of "$flask_width" and "$flask_bottom".
    void ComputeFlaskRects();
    const std::array<float, 4>& GlassRect() const { return glassRect_; }
    const std::array<float, 4>& ContentRect() const { return contentRect_; }

private:
    std::array<float, 4> glassRect_{};
    std::array<float, 4> contentRect_{};
};

class ItemPreview final : public Frame {
public:
    static constexpr float CellSize = 78.0f;

    ItemPreview(Network::InstanceSession* owner, const Items::Item& item, bool live, bool hideUnusableWarning);
    ~ItemPreview() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void OnVisibilityChanged() override;

    ItemPicture& Picture() const { return *picture_; }
    ItemTooltip& Tooltip() const { return *tooltip_; }

private:
    ItemPicture* picture_ = nullptr;
    ItemTooltip* tooltip_ = nullptr;
};

// A preview, laid out.
std::unique_ptr<ItemPreview> CreateItemPreview(Network::InstanceSession* owner, const Items::Item& item, bool live,
                                               bool hideUnusableWarning);

}  // namespace UI
