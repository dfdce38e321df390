// The flask bar: the row of five flask slots at the bottom of the screen. It shows the
// local player's flask inventory as a grid of item cells, writes under each cell the
// short name of the key that drinks it (bright over a flask, dimmed over an empty slot),
// and drinks a flask for the hotkeys, playing the flask's use sound when the request went
// out and the flask had the charges for a use.
#pragma once

#include "audio/AudioDevice.h"
#include "items/Item.h"
#include "ui/Frame.h"
#include "ui/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}
namespace Settings {
class GameConfig;
}

namespace UI {

class FlaskBarGrid;

class FlaskBar : public Frame {
public:
    static constexpr uint32_t SlotCount = 5;
    static constexpr uint32_t FlaskInventoryKind = 11;

    // One key name to draw: its text, rectangle (units, in the bar), colour and outline.
    struct KeyLabel {
        std::wstring text;
        RectF rect;
        uint32_t colour = 0;
        uint32_t outline = 0;
    };
    // The use sound of an item (default: its RenderItem type's base item sound), empty when
    // it has none.
    using UseSoundSource = std::function<Audio::SoundHandle(const Items::Item&)>;

    FlaskBar();
    ~FlaskBar() override;
    // One lives in the HUD: the bar is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Builds the flask grid anew for the session's flask inventory (none for null) and
    // reads the five key names.
    virtual void SetSession(Network::InstanceSession* session);
    // The settings the key names come from (default: the program's).
    void SetConfig(Settings::GameConfig* config) { config_ = config; }
    // A name the settings give replaces key name i; without one the previous stays.
    void RefreshKeyName(uint32_t slot);
    // Drinks the flask in the slot (0 to 4): the session's use request, then the use
    // sound when it went out and the flask had the charges for one use.
    void UseFlask(uint32_t slot);
    void SetUseSoundSource(UseSoundSource source) { useSound_ = std::move(source); }

    void DrawForeground(const DrawContext& context) override;
    // What DrawForeground draws: the non-empty key names; none without a grid or size.
    std::vector<KeyLabel> KeyLabels() const;

    FlaskBarGrid* Container() const { return container_; }
    const std::array<std::wstring, SlotCount>& KeyNames() const { return keyNames_; }

private:
    // The item id in the slot's cell of the flask inventory, 0 when none.
    uint32_t FlaskIn(uint32_t slot) const;

    Network::InstanceSession* session_ = nullptr;
    FlaskBarGrid* container_ = nullptr;
    std::array<std::wstring, SlotCount> keyNames_;
    Settings::GameConfig* config_ = nullptr;
    UseSoundSource useSound_;
};

}  // namespace UI
