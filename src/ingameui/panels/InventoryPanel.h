// The inventory panel: the local player's equipment slots, flasks and main inventory as
// item grids bound to the session's own inventory set, the two weapon swap buttons
// above the weapon grids and the row of level-up buttons of its ready gems. The grids are made at every binding to a session and bound to
// the inventory ids that fill the slots at that moment.
#pragma once

#include "ingameui/windows/InGamePanel.h"

#include <array>
#include <cstdint>

namespace Network {
class InstanceSession;
}

namespace UI {

class ButtonBase;
class GemLevelUpButtonList;
class ItemContainer;

class InventoryPanel : public InGamePanel {
public:
    static constexpr int32_t GridCount = 12;
    static constexpr uint32_t SocketDisplayMask = 14;
    static constexpr const wchar_t* MainBorderName = L"12x5";
    static constexpr const wchar_t* SwapImage1 = L"Art/2DArt/UIImages/InventoryPanel/WeaponSwap1";
    static constexpr const wchar_t* SwapImage2 = L"Art/2DArt/UIImages/InventoryPanel/WeaponSwap2";

    // Slots of the inventory set's slot table.
    enum Slot : int32_t {
        MainInventory = 0, BodyArmour = 1, MainHand = 2, OffHand = 3, Helmet = 4, Amulet = 5, LeftRing = 6,
        RightRing = 7, Gloves = 8, Boots = 9, Belt = 10, Flasks = 11,
    };

    InventoryPanel();
    ~InventoryPanel() override;

    // Leaves the old session (its grids go) and, with a session, makes the twelve grids.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    void Layout();

    ItemContainer* Grid(Slot slot) const { return grids_[static_cast<size_t>(slot)]; }
    ButtonBase& LeftSwapButton() const { return *leftSwap_; }
    ButtonBase& RightSwapButton() const { return *rightSwap_; }
    GemLevelUpButtonList& GemLevelUpList() const { return *gemList_; }
    // The weapon-set image the buttons show now.
    static const wchar_t* SwapImageFor(uint8_t weaponSet);

private:
    void UpdateWeaponSwapButton(ButtonBase& button, uint8_t weaponSet);
    void OnWeaponSetChanged(const uint8_t& weaponSet);
    void OnWeaponSwapClicked(Control*);
    void OnLayoutNeeded(Control*) { Layout(); }

    std::array<ItemContainer*, GridCount> grids_{};
    GemLevelUpButtonList* gemList_ = nullptr;
    ButtonBase* leftSwap_ = nullptr;
    ButtonBase* rightSwap_ = nullptr;
    Network::InstanceSession* session_ = nullptr;
};

}  // namespace UI
