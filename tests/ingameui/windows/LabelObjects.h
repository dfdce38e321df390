// World objects the labels are shown over: ground items of a rarity with or without an
// allocation, chests small and large, an area transition and another targetable object,
// written as client object types; and the label settings and the highlight key, restored
// after each test.
#pragma once

#include "ClientObjectFixture.h"
#include "ItemTypeFixture.h"
#include "ItemVisualFixture.h"
#include "TableFixtures.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "items/Components.h"
#include "items/Item.h"
#include "objects/components/WorldItem.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"

#include <filesystem>
#include <string>

namespace LabelTest {

class LabelObjects : public TestSupport::ClientObjectFixture {
protected:
    static constexpr int32_t kHighlightKey = 'H';

    LabelObjects()
    {
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        bindings_ = config.GetActionKeys();
        alwaysHighlight_ = config.GetAlwaysHighlight();
        keyPickup_ = config.GetKeyPickup();
        filterWhite_ = config.GetFilterWhiteItems();
        keys_ = Platform::GetKeyboardState();
    }
    ~LabelObjects() override
    {
        world_.GetObjectManager().Clear();
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        config.SetActionKeys(bindings_);
        config.SetAlwaysHighlight(alwaysHighlight_);
        config.SetKeyPickup(keyPickup_);
        config.GetConfigFile().SetBool(L"UI", L"filter_white_items", filterWhite_);
        Platform::SetKeyboardState(keys_);
    }

    // The options and the highlight key: `key` 0 unbinds it.
    static void Options(bool always, bool filterWhite, bool keyPickup, int32_t key, bool held)
    {
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        config.SetAlwaysHighlight(always);
        config.GetConfigFile().SetBool(L"UI", L"filter_white_items", filterWhite);
        config.SetKeyPickup(keyPickup);
        config.SetActionKeys({{13, key}});
        Platform::KeyboardState state = Platform::GetKeyboardState();
        state[kHighlightKey] = held ? Platform::kKeyPressed : 0;
        Platform::SetKeyboardState(state);
    }

    // An item of that rarity, width in cells and name; a map when asked; with these
    // socket colours in one link group (none: no sockets).
    std::unique_ptr<Items::Item> Item(int32_t rarity, uint32_t width = 1, const std::wstring& name = L"Plain Band",
                                      bool map = false, const std::vector<int32_t>& sockets = {})
    {
        std::vector<Items::ItemComponentKind> kinds{Items::ItemComponentKind::Base, Items::ItemComponentKind::Mods,
                                                    Items::ItemComponentKind::Sockets};
        if (map) kinds.push_back(Items::ItemComponentKind::Map);
        const std::wstring path =
            L"Metadata/Items/Label/Kind" + std::to_wstring(width) + (map ? L"Map" : L"") + L"/" + name;
        auto type = types_.Add(path, kinds, name);
        Items::Testing::TypeOf<Items::BaseType>(type).xSize = static_cast<int32_t>(width);
        auto item = std::make_unique<Items::Item>(type);
        item->Get<Items::Mods>()->mods.rarity = static_cast<uint8_t>(rarity);
        item->Get<Items::Mods>()->mods.identified = true;
        auto& held = *item->Get<Items::Sockets>();
        for (size_t i = 0; i < sockets.size() && i < held.colours.size(); ++i) held.colours[i] = sockets[i];
        if (!sockets.empty()) held.groups = {static_cast<uint8_t>(sockets.size())};
        return item;
    }
    // The item on the ground, allocated to `to` (0 nobody) for `duration` milliseconds
    // from `now`.
    Game::GameObject& Drop(std::unique_ptr<Items::Item> item, uint32_t to = 0, uint32_t duration = 0, uint32_t now = 0)
    {
        Game::GameObject& object =
            Object(Next("ground"), L"Positioned { } WorldItem { }\r\n", L"Render { }\r\nTargetable { }\r\n");
        Ground(object).ShowDrop(duration, std::move(item), false, to, now);
        return object;
    }
    Game::GameObject& GroundItem(int32_t rarity, uint32_t to = 0, uint32_t duration = 0, uint32_t now = 0)
    {
        return Drop(Item(rarity), to, duration, now);
    }
    Game::GameObject& Chest(bool large)
    {
        return Object(Next("chest"), large ? L"Chest { large = true }\r\n" : L"Chest { }\r\n",
                         L"Render { display_text = \"Crate\" }\r\nTargetable { }\r\n");
    }
    Game::GameObject& Transition()
    {
        return Object(Next("door"), L"Positioned { } AreaTransition { }\r\n",
                         L"Render { display_text = \"Cellar\" }\r\nTargetable { }\r\n");
    }
    Game::GameObject& Other(const std::wstring& text = L"Well")
    {
        return Object(Next("other"), L"Positioned { }\r\n",
                      L"Render { display_text = \"" + text + L"\" }\r\nTargetable { }\r\n");
    }
    Game::GameObject& Monster()
    {
        return Object(Next("monster"), L"Stats { }\r\nLife { }\r\n", L"Render { }\r\nTargetable { }\r\n");
    }
    static Game::WorldItem& Ground(Game::GameObject& object)
    {
        return *dynamic_cast<Game::WorldItem*>(object.GetComponent(Game::WorldItemType::ComponentName));
    }

    Items::Testing::ItemTypes types_;
    // The world new objects go into (null: the fixture's own).
    Game::World* into_ = nullptr;
    // Chest types read their table when they load, area transitions name their area from
    // theirs: no row configures these objects.
    // Held only while the test runs: other tests of the program put visual tables of their own.
    TestObjects::ItemVisualTables visualTables_;
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Data::TableHandle<Data::WorldAreas_Row> areas_ =
        tables_.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({Data::Testing::AreaRow{L"Cellar", 3}}));
    Data::TableHandle<Data::Chests_Row> chests_ = tables_.Get<Data::Chests_Row>();

    // Runs `use` in the fixture's folder, where the types are written, whatever the
    // current folder is (the UI harness works in the content).
    template <class Use> decltype(auto) InFolder(Use&& use)
    {
        struct Back {
            std::filesystem::path to;
            ~Back() { std::filesystem::current_path(to); }
        } back{std::filesystem::current_path()};
        std::filesystem::current_path(Dir());
        return use();
    }
    Game::GameObject& Object(const std::string& name, const std::wstring& ot, const std::wstring& otc)
    {
        return InFolder([&]() -> Game::GameObject& {
            return into_ != nullptr ? Game::GameObject::CreateLocal(*into_, Type(name, ot, otc)) : Make(Type(name, ot, otc));
        });
    }

private:
    std::string Next(const char* kind) { return std::string(kind) + std::to_string(made_++); }

    int made_ = 0;
    std::vector<Settings::ActionKeyBinding> bindings_;
    bool alwaysHighlight_ = false, keyPickup_ = false, filterWhite_ = false;
    Platform::KeyboardState keys_{};
};

}  // namespace LabelTest
