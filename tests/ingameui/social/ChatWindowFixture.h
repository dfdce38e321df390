// A chat window under a UI root, bound to a recording session that knows the online
// player Anna, with a clock the test moves and the items of the local player's own
// inventory 40 that lines may link.
#pragma once

#include "ItemTypeFixture.h"
#include "ingameui/social/ChatChannels.h"
#include "ingameui/social/ChatWindow.h"
#include "items/Components.h"
#include "items/InventoryGrid.h"
#include "items/InventoryRecords.h"
#include "network/instance/InstanceSession.h"
#include "support/ui/StubPanels.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/ComboBox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ChatTest {

constexpr int32_t kReturn = 0x0D, kTab = 0x09, kSpace = 0x20, kUp = 0x26, kDown = 0x28, kBackspace = 0x08,
                  kHome = 0x24, kEnd = 0x23;
constexpr uint32_t kOwnBag = 40;

struct WindowChat {
    WindowChat() : window(Adopt())
    {
        window.SetSize(1040, 640);
        window.SetSession(&session.Session());
        Network::KnownPlayerRecord anna;
        anna.playerName = L"AnnaAccount";
        anna.online = 1;
        anna.characterName = L"Anna";
        session.Session().UpsertKnownPlayer(anna);
        window.playSound = [this](const std::wstring& path) { sounds.push_back(path); };
        session.TakeHex();
    }
    void Key(int32_t key, wchar_t character = 0)
    {
        UI::KeyEvent event;
        event.key = key;
        event.character = character;
        window.Input().OnKeyDown(event);
    }
    void Type(const std::wstring& text)
    {
        for (const wchar_t c : text) Key(0, c);
    }
    // The open input holding exactly `text`, caret at its end.
    void Start(const std::wstring& text)
    {
        window.OpenInput();
        Type(text);
    }
    void Frame(uint64_t ms)
    {
        now += ms;
        window.Update(0, 0);
    }
    std::wstring Text() const { return window.Input().Text(); }
    int32_t Caret() { return window.Input().Caret(); }
    std::wstring Channel() { return window.ChannelList().GetSelectedText(); }
    std::vector<std::wstring> LogTexts()
    {
        Frame(0);
        std::vector<std::wstring> texts;
        for (const UI::ChatLine& line : window.Chat().log.Lines()) texts.push_back(line.text);
        return texts;
    }

    // An item of `w` x `h` cells of that class, named `name`, made anew (not placed).
    std::shared_ptr<Items::Item> MakeItem(int32_t w, int32_t h, int32_t itemClass, const std::wstring& name)
    {
        const std::wstring path = L"Metadata/Items/Chat/" + name + std::to_wstring(w) + L"x" + std::to_wstring(h) +
                                  L"c" + std::to_wstring(itemClass);
        auto type = types.Add(path, {Items::ItemComponentKind::Base}, name);
        auto& base = Items::Testing::TypeOf<Items::BaseType>(type);
        base.xSize = w;
        base.ySize = h;
        base.itemClass = itemClass;
        return std::make_shared<Items::Item>(type);
    }
    // The same item placed in the player's own inventory 40 under `id`.
    void Own(uint32_t id, int32_t w, int32_t h, int32_t itemClass, const std::wstring& name)
    {
        if (!bag) {
            Items::InventoryGrid::Header header;
            header.width = 12;
            header.height = 5;
            bag = std::make_shared<Items::InventoryGrid>(header);
            session.Session().Inventories(0).ApplyAdd(kOwnBag, bag, 0, 0);
        }
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        placed->item = MakeItem(w, h, itemClass, name);
        placed->PlaceAt(int32_t(2 * (id % 6)), 0);
        bag->PlaceItem(placed);
    }

    UI::ChatWindow& Adopt()
    {
        auto made = std::make_unique<UI::ChatWindow>([this] { return now; });
        UI::ChatWindow& adopted = *made;
        ui.RootFrame().Children().Append(made.release());
        return adopted;
    }

    // The item types outlive every item: the session's, the log's and the pictures'.
    Items::Testing::ItemTypes types;
    HudTest::RecordingSession session;
    std::shared_ptr<Items::InventoryGrid> bag;
    uint64_t now = 1000;
    std::vector<std::wstring> sounds;
    UiTest::UiHarness ui;
    UI::ChatWindow& window;
};

}  // namespace ChatTest
