// The registry of the sixteen item component names through which ".ot" files are read
// as item types, each factory with the tables it completes its component types from.
#pragma once

#include "data/BaseItemTypes.h"
#include "data/ItemComponentTables.h"
#include "items/ItemComponent.h"
#include "objects/types/ComponentRegistry.h"

#include <array>
#include <memory>
#include <span>
#include <string>

namespace Items {

// The tables a factory may hold; each factory holds the ones its row names, the others
// stay null.
struct ItemComponentTables {
    Data::TableHandle<Data::BaseItemTypes_Row> baseItemTypes;
    Data::TableHandle<Data::ComponentArmour_Row> armour;
    Data::TableHandle<Data::ComponentAttributeRequirements_Row> attributeRequirements;
    Data::TableHandle<Data::ComponentCharges_Row> charges;
    Data::TableHandle<Data::SkillGems_Row> skillGems;
    Data::TableHandle<Data::CurrencyItems_Row> currencyItems;
    Data::TableHandle<Data::WeaponTypes_Row> weaponTypes;
    Data::TableHandle<Data::Flasks_Row> flasks;
    Data::TableHandle<Data::ShieldTypes_Row> shieldTypes;
    Data::TableHandle<Data::Maps_Row> maps;
};

// One factory, described: its name, the tables it holds, the component type it makes
// (with its starting values) and what it takes from its tables for a path.
struct ItemComponentFactoryRow {
    // The static name string; object types key their components by its address.
    const char* name;
    ItemComponentKind kind;
    // Fills the handles of the tables this factory holds.
    void (*hold)(ItemComponentTables& tables, Resource::ResourceManager& manager);
    std::unique_ptr<Game::ComponentType> (*create)(Game::ObjectType& owner);
    // Nothing happens where a row is missing.
    void (*configure)(Game::ComponentType& type, const std::wstring& path, const ItemComponentTables& tables);
};

// The sixteen, in construction order.
extern const std::array<ItemComponentFactoryRow, 16> ItemComponentFactoryRows;

class ItemComponentFactory final : public Game::ComponentFactory {
public:
    // Takes its tables from the manager, then enters its name.
    ItemComponentFactory(Game::ComponentRegistry& registry, const ItemComponentFactoryRow& row,
                         Resource::ResourceManager& manager);
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override;
    const char* Name() const override { return row_->name; }
    void Configure(Game::ComponentType& type, const std::wstring& path) const override;

private:
    const ItemComponentFactoryRow* row_;
    ItemComponentTables tables_;
};

// The sixteen factories, made in row order with the tables of the default resource
// manager and destroyed last first, each taking its name out of the map.
class ItemComponentRegistry final : public Game::ComponentRegistry {
public:
    ItemComponentRegistry();
    explicit ItemComponentRegistry(Resource::ResourceManager& manager);
};

class ItemObjectType;

// An item type of these components in this order, put together without files or tables:
// each the component type of its row with its starting values. For tools and tests.
std::unique_ptr<ItemObjectType> BuildItemObjectType(const std::wstring& path, std::span<const ItemComponentKind> kinds);

}  // namespace Items
