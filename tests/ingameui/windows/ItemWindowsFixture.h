// The fixture of the windows that hold item grids: the windows fixture with a recording
// session whose inventories the test adds, the stash tabs it seeds and the messages it
// delivers, and an in-game host that records what the windows do to the game cursor.
#pragma once

#include "WindowsFixture.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/InventoryGrid.h"
#include "network/game/GameMessages.h"
#include "support/ui/StubPanels.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace WindowsTest {

// The in-game interface as grids and windows see it: the holds it was told of, and the
// cursor mode the test gives it.
class CursorHost final : public UI::ItemGridHost {
public:
    CursorHost()
    {
        UI::SetItemGridHost(this);
        UI::SetHeldCursorSource(this, [this] {
            UI::HeldCursor held;
            held.mode = mode;
            return held;
        });
    }
    ~CursorHost() override
    {
        UI::ClearHeldCursorSource(this);
        UI::ClearItemGridHost(this);
    }
    void HoldItem(uint32_t inventoryId, int32_t heldMode, bool, uint32_t itemId, bool, uint32_t) override
    {
        holds.push_back({inventoryId, heldMode, itemId});
    }
    bool InventoryPanelOpen() const override { return false; }
    void LinkItemInChat(bool, uint32_t, uint32_t) override {}
    void PlayCharacterAudio(const std::wstring&) override {}
    UI::GridRequestContext RequestContext() const override { return {}; }

    struct Hold {
        uint32_t inventoryId;
        int32_t mode;
        uint32_t itemId;
        bool operator==(const Hold&) const = default;
    };
    std::vector<Hold> holds;
    int32_t mode = 0;
};

class ItemWindows : public Fixture {
protected:
    ItemWindows() { recording_.TakeHex(); }
    ~ItemWindows() override
    {
        ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        Session().Inventories(0).Clear();
        Session().Inventories(1).Clear();
    }

    Network::InstanceSession& Session() { return recording_.Session(); }
    // An empty inventory of w x h cells in the own set (0) or the other party's (1).
    void AddInventory(uint32_t id, uint32_t w, uint32_t h, size_t set = 0)
    {
        Items::InventoryGrid::Header header;
        header.width = w;
        header.height = h;
        Session().Inventories(set).ApplyAdd(id, std::make_shared<Items::InventoryGrid>(header), 0, 0);
    }
    // A message as the server's arrives.
    void Deliver(std::unique_ptr<Network::Message> message)
    {
        Session().OnMessage(*Session().Stream(), std::move(message));
    }
    // Message 86: the tab's contents are in that inventory.
    void ContentsArrive(uint16_t tab, uint32_t inventoryId)
    {
        auto update = std::make_unique<Network::StashTabUpdateMessage>();
        update->tab = tab;
        update->inventoryId = inventoryId;
        Deliver(std::move(update));
    }
    std::string Sent() { return recording_.TakeHex(); }

    // A message's bytes as the recording shows them: the id, then each field big-endian
    // in `widths` bytes.
    static std::string Hex(uint8_t id, std::initializer_list<std::pair<uint32_t, int>> fields = {})
    {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", id);
        std::string hex = byte;
        for (const auto& [value, width] : fields)
            for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
                std::snprintf(byte, sizeof byte, " %02x", (value >> shift) & 0xFF);
                hex += byte;
            }
        return hex;
    }

    HudTest::RecordingSession recording_;
    CursorHost host_;
};

}  // namespace WindowsTest
