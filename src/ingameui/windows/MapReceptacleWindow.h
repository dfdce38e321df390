// The map receptacle window: the receptacle artwork with one item grid over the map
// device's inventory, into which the player places the items of a map, and "Activate",
// which asks the server to activate the device (94).
#pragma once

#include "ingameui/windows/InGameWindow.h"

#include <memory>

namespace Network {
class InstanceSession;
}

namespace UI {

class Button;
class InventoryGridControl;

class MapReceptacleWindow : public InGameWindow {
public:
    static constexpr float kWidth = 582.0f;
    static constexpr float kHeight = 662.0f;
    static constexpr float kGridX = 214.0f;
    static constexpr float kGridY = 297.0f;
    static constexpr float kButtonX = 197.0f;
    static constexpr float kButtonY = 526.0f;
    static constexpr float kButtonWidth = 190.0f;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    MapReceptacleWindow();
    ~MapReceptacleWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Replaces the grid by one over the new session's map device inventory; none
    // without a session.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    // "Activate": 94, then hidden.
    void OnActivateClicked(Control* clicked);

    // Null without a session.
    InventoryGridControl* Grid() const { return grid_; }
    Button& ActivateButton() const { return *activateButton_; }

private:
    Network::InstanceSession* session_ = nullptr;
    InventoryGridControl* grid_ = nullptr;
    Button* activateButton_ = nullptr;
};

}  // namespace UI
