/*
 * Keeps a grid child over the session's flask inventory and reads item ids through it. SetSession
 * builds that grid, and without one no flask can be used and no label drawn. FlaskIn is the lookup
 * shared by UseFlask and KeyLabels, so an empty slot means 0 to both. Key names are cached per
 * slot and change only through RefreshKeyName, which has to run again after a key is rebound.
 * Labels are worked out afresh on each draw, so they follow the inventory with no notification.
 */
#include "ingameui/hud/FlaskBar.h"

#include "ingameui/ClientItemRegistration.h"
#include "ingameui/items/GridRequests.h"
#include "ingameui/items/ItemGrids.h"
#include "network/instance/InstanceSession.h"
#include "settings/GameConfig.h"
#include "ui/Colour.h"
#include "ui/DrawHelpers.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <cmath>
#include <memory>

namespace UI {

namespace {

// The base item type's own sound, which its RenderItem type holds.
Audio::SoundHandle RenderItemUseSound(const Items::Item& item)
{
    const RenderItem* render = item.Get<RenderItem>();
    return render != nullptr ? render->Type().BaseItemSound() : Audio::SoundHandle();
}

// Cuts toward zero, so 163.7 becomes 163 and label edges fall on whole units.
float Truncated(float value)
{
    return std::trunc(value);
}

}  // namespace

FlaskBar::FlaskBar() : useSound_(RenderItemUseSound)
{
    const FontDescription font = GlobalUiFont();
    if (font.MakeKey() != GetFont().MakeKey()) SetFont(font);
    SetPropagateProperties(false);
    SetAutoSize(true, true);
}

FlaskBar::~FlaskBar() = default;

void FlaskBar::SetSession(Network::InstanceSession* session)
{
    // The old grid was built on the old session, so it goes before session_ changes. The child
    // list owns it and container_ only points at it.
    if (container_ != nullptr) {
        Children().Delete(container_);
        container_ = nullptr;
    }
    session_ = session;
    if (session_ == nullptr) return;
    const uint32_t inventory = session_->Inventories(0).InventoryOfKind(FlaskInventoryKind);
    auto container = std::make_unique<FlaskBarGrid>(*session_, inventory);
    container_ = container.get();
    Children().Append(container.release());
    const float* size = FindNumberConstant(L"$flaskBarSquareSize");
    container_->SetCellSize(size != nullptr ? *size : 0.0f);
    // An anchored grid keeps the x its anchor gives it; y is zeroed in either case.
    if (container_->GetAnchorMode() == kAnchorNone && container_->GetX() != 0.0f) container_->SetX(0.0f);
    if (container_->GetY() != 0.0f) container_->SetY(0.0f);
    for (uint32_t slot = 0; slot < SlotCount; ++slot) RefreshKeyName(slot);
}

void FlaskBar::RefreshKeyName(uint32_t slot)
{
    if (slot >= SlotCount) return;
    Settings::GameConfig& config = config_ != nullptr ? *config_ : Settings::GameConfig::Instance();
    std::wstring name;
    // The slot number is passed unchanged as the action index, so slots 0 to 4 rely on the flask
    // actions having indexes 0 to 4.
    if (config.GetActionKeyShortName(static_cast<int32_t>(slot), name)) keyNames_[slot] = std::move(name);
}

uint32_t FlaskBar::FlaskIn(uint32_t slot) const
{
    if (container_ == nullptr || container_->Columns() <= slot || container_->Rows() < 1) return 0;
    return container_->Inventory()->ItemIdAt(static_cast<int32_t>(slot), 0);
}

void FlaskBar::UseFlask(uint32_t slot)
{
    const uint32_t itemId = FlaskIn(slot);
    if (itemId == 0) return;
    if (!session_->UseItem(container_->InventoryId(), itemId)) return;
    // Looked up only after the request went out; an item no longer found simply plays nothing.
    const Items::Item* item = container_->Inventory()->FindItem(itemId);
    if (item == nullptr) return;
    const Audio::SoundHandle sound = useSound_ ? useSound_(*item) : Audio::SoundHandle();
    if (UseSounds(*item) && sound) Audio::GetAudioDevice().PlayUnpositioned(sound);
}

std::vector<FlaskBar::KeyLabel> FlaskBar::KeyLabels() const
{
    std::vector<KeyLabel> labels;
    const float w = GetWidth();
    const float h = GetHeight();
    // Written as !(w > 0) so that a NaN size is turned away along with zero and negative ones.
    if (session_ == nullptr || container_ == nullptr || !(w > 0.0f) || !(h > 0.0f)) return labels;
    const float s = static_cast<float>(GetFont().PointSize());
    const float z = container_->CellSize();
    const uint32_t bright = GetConstantColour(L"$globalTextColour").second;
    // Halves the colour channels, then forces the alpha to FF so the dimmed name stays opaque.
    const uint32_t dim = (ScaleColourRGB(bright, 0.5f) & 0x00FFFFFFu) | 0xFF000000u;
    for (uint32_t slot = 0; slot < SlotCount; ++slot) {
        if (keyNames_[slot].empty()) continue;
        KeyLabel label;
        label.text = keyNames_[slot];
        // Each slot takes a fifth of the width: at width 400, slot 2 starts at 400 * 0.2 * 2 + 3 =
        // 163.
        label.rect.left = Truncated(w * 0.2f * static_cast<float>(slot) + 3.0f);
        label.rect.top = Truncated(h - s);
        label.rect.right = Truncated(label.rect.left + z);
        label.rect.bottom = Truncated(h - 3.0f);
        const bool filled = FlaskIn(slot) != 0;
        label.colour = filled ? bright : dim;
        label.outline = filled ? 0xFF000000u : 0u;
        labels.push_back(std::move(label));
    }
    return labels;
}

void FlaskBar::DrawForeground(const DrawContext& context)
{
    for (const KeyLabel& label : KeyLabels())
        DrawText(context, GetFont(), label.text, -1, label.rect, 0, label.colour, label.outline, 0);
}

}  // namespace UI
