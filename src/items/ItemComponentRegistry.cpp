// The sixteen item component factories, one row each.
#include "items/ItemComponentRegistry.h"

#include "items/ItemComponentTypes.h"
#include "items/ItemRegistration.h"

namespace Items {

namespace {

using Data::TableHandle;
using Tables = ItemComponentTables;

// Makes the component types of item types and fills them from data tables. Each kind is one row of
// function pointers: hold fetches the tables, create makes the component type, and configure
// copies in what the tables say about a path. The registry turns every row into a factory that
// keeps its own table handles, so a configure function may use only tables its own row's hold has
// filled. Casts to the concrete type are unchecked, so create and configure in a row must name the
// same class. BuildItemObjectType uses the create step alone and therefore needs no tables.
template <class T> T& As(Game::ComponentType& type) { return static_cast<T&>(type); }

// The owner is ignored here; only ModsType and UsableType take it in their constructors. Their
// specialisations have to stay above the factory rows, because a specialisation must be declared
// before the first use that would instantiate the general template.
template <class T> std::unique_ptr<Game::ComponentType> New(Game::ObjectType&) { return std::make_unique<T>(); }
template <> std::unique_ptr<Game::ComponentType> New<ModsType>(Game::ObjectType& owner)
{
    return std::make_unique<ModsType>(owner);
}
template <> std::unique_ptr<Game::ComponentType> New<UsableType>(Game::ObjectType& owner)
{
    return std::make_unique<UsableType>(owner);
}

// Rows without tables point at these two empty functions, because the factory calls hold and
// configure without testing for null.
void HoldNone(Tables&, Resource::ResourceManager&) {}
void ConfigureNone(Game::ComponentType&, const std::wstring&, const Tables&) {}

// The table a factory holds as its own, beside BaseItemTypes for those keyed by it.
template <auto Member, auto Getter> void Hold(Tables& tables, Resource::ResourceManager& manager)
{
    // Member selects the handle and Getter its source at compile time, so each pairing is an
    // ordinary function whose address fits the row's hold pointer.
    tables.*Member = Getter(manager);
}
template <auto Member, auto Getter> void HoldWithBase(Tables& tables, Resource::ResourceManager& manager)
{
    tables.*Member = Getter(manager);
    // RowOf dereferences this handle as well as the table's own, so a row whose configure function
    // calls RowOf must use HoldWithBase; plain Hold would leave it null.
    tables.baseItemTypes = Data::GetBaseItemTypesTable(manager);
}

// The row of a table keyed by base item type for the path, or null.
template <class Row> Data::RowRef<Row> RowOf(const TableHandle<Row>& table, const Tables& tables, const std::wstring& path)
{
    return Data::RowForItemType(*table, *tables.baseItemTypes, path);
}

void ConfigureArmour(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    // This table is searched by the path itself, so the factory needs no base item table. A path
    // without a row keeps the starting values or whatever was set before.
    const auto row = tables.armour->FindById(path);
    if (!row) return;
    auto& armour = As<ArmourType>(type);
    armour.reductionRating = row->Armour;
    armour.evasionRating = row->Evasion;
    armour.energyShield = row->EnergyShield;
    armour.fourth = row->Value16;
}

void ConfigureAttributeRequirements(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    const auto row = tables.attributeRequirements->FindById(path);
    if (!row) return;
    auto& requirements = As<AttributeRequirementsType>(type);
    requirements.strength = row->Strength;
    requirements.dexterity = row->Dexterity;
    requirements.intelligence = row->Intelligence;
}

void ConfigureBase(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    // BaseItemTypes is the table being read here, not a helper for finding another row, so this
    // factory uses plain Hold.
    if (const auto row = tables.baseItemTypes->FindById(path)) As<BaseType>(type).Configure(row);
}

void ConfigureCharges(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    const auto row = tables.charges->FindById(path);
    if (!row) return;
    As<ChargesType>(type).maxCharges = row->MaxCharges;
    As<ChargesType>(type).chargesPerUse = row->ChargesPerUse;
}

void ConfigureSkillGem(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    if (const auto row = RowOf(tables.skillGems, tables, path)) As<SkillGemType>(type).Configure(row);
}

void ConfigureStack(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    if (const auto row = RowOf(tables.currencyItems, tables, path)) As<StackType>(type).Configure(row);
}

void ConfigureUsable(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    // Reads the same CurrencyItems row as ConfigureStack, through this factory's own handle. An
    // item with both components has each filled separately, and neither depends on the other
    // having run.
    if (const auto row = RowOf(tables.currencyItems, tables, path)) As<UsableType>(type).Configure(*row);
}

void ConfigureWeapon(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    const auto row = RowOf(tables.weaponTypes, tables, path);
    if (!row) return;
    // The class and the minimum distance stay as the files set them.
    auto& weapon = As<WeaponType>(type).settings;
    weapon.criticalChance = row->Critical;
    weapon.weaponSpeed = row->Speed;
    weapon.minimumDamage = row->DamageMin;
    weapon.maximumDamage = row->DamageMax;
    weapon.maximumAttackDistance = row->RangeMax;
    weapon.last = row->Value28;
    weapon.accuracyRating = row->Accuracy;
}

void ConfigureFlask(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    if (const auto row = RowOf(tables.flasks, tables, path)) Data::ApplyFlaskRow(*row, As<FlaskType>(type).flask);
}

void ConfigureShield(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    if (const auto row = RowOf(tables.shieldTypes, tables, path)) As<ShieldType>(type).blockPercentage = row->Block;
}

void ConfigureMap(Game::ComponentType& type, const std::wstring& path, const Tables& tables)
{
    // The map type keeps the row handle itself instead of copied fields; the local is not const so
    // that the handle can be moved into it.
    if (auto row = RowOf(tables.maps, tables, path)) As<MapType>(type).map = std::move(row);
}

using K = ItemComponentKind;

}  // namespace

// Name, kind, tables held, the component type made, what the tables give it.
const std::array<ItemComponentFactoryRow, 16> ItemComponentFactoryRows = {{
    {"Armour", K::Armour, Hold<&Tables::armour, Data::GetComponentArmourTable>, New<ArmourType>, ConfigureArmour},
    {"AttributeRequirements", K::AttributeRequirements,
     Hold<&Tables::attributeRequirements, Data::GetComponentAttributeRequirementsTable>,
     New<AttributeRequirementsType>, ConfigureAttributeRequirements},
    {"Base", K::Base, Hold<&Tables::baseItemTypes, Data::GetBaseItemTypesTable>, New<BaseType>, ConfigureBase},
    {"Charges", K::Charges, Hold<&Tables::charges, Data::GetComponentChargesTable>, New<ChargesType>,
     ConfigureCharges},
    {"Mods", K::Mods, HoldNone, New<ModsType>, ConfigureNone},
    {"Quality", K::Quality, HoldNone, New<QualityType>, ConfigureNone},
    {"SkillGem", K::SkillGem, HoldWithBase<&Tables::skillGems, Data::GetSkillGemsTable>, New<SkillGemType>,
     ConfigureSkillGem},
    {"Sockets", K::Sockets, HoldNone, New<SocketsType>, ConfigureNone},
    {"Stack", K::Stack, HoldWithBase<&Tables::currencyItems, Data::GetCurrencyItemsTable>, New<StackType>,
     ConfigureStack},
    {"Usable", K::Usable, HoldWithBase<&Tables::currencyItems, Data::GetCurrencyItemsTable>, New<UsableType>,
     ConfigureUsable},
    {"Weapon", K::Weapon, HoldWithBase<&Tables::weaponTypes, Data::GetWeaponTypesTable>, New<WeaponType>,
     ConfigureWeapon},
    {"LocalStats", K::LocalStats, HoldNone, New<LocalStatsType>, ConfigureNone},
    {"Flask", K::Flask, HoldWithBase<&Tables::flasks, Data::GetFlasksTable>, New<FlaskType>, ConfigureFlask},
    {"Shield", K::Shield, HoldWithBase<&Tables::shieldTypes, Data::GetShieldTypesTable>, New<ShieldType>,
     ConfigureShield},
    {"Quest", K::Quest, HoldNone, New<QuestType>, ConfigureNone},
    {"Map", K::Map, HoldWithBase<&Tables::maps, Data::GetMapsTable>, New<MapType>, ConfigureMap},
}};

ItemComponentFactory::ItemComponentFactory(Game::ComponentRegistry& registry, const ItemComponentFactoryRow& row,
                                           Resource::ResourceManager& manager)
    : Game::ComponentFactory(registry), row_(&row)
{
    // The tables are fetched before the name is entered, so a factory found by name can already
    // configure. If fetching raises, Register is not reached.
    row.hold(tables_, manager);
    Register();
}

std::unique_ptr<Game::ComponentType> ItemComponentFactory::Create(Game::ObjectType& owner) const
{
    return row_->create(owner);
}

void ItemComponentFactory::Configure(Game::ComponentType& type, const std::wstring& path) const
{
    // Uses the handles taken at construction; no table is fetched per item type.
    row_->configure(type, path, tables_);
}

ItemComponentRegistry::ItemComponentRegistry() : ItemComponentRegistry(Resource::GetDefaultResourceManager()) {}

ItemComponentRegistry::ItemComponentRegistry(Resource::ResourceManager& manager)
{
    // The row must be bound by reference: the factory stores its address, which stays valid
    // because the rows are a static array, whereas a loop copy would be gone after each pass.
    for (const ItemComponentFactoryRow& row : ItemComponentFactoryRows) Emplace<ItemComponentFactory>(row, manager);
}

std::unique_ptr<ItemObjectType> BuildItemObjectType(const std::wstring& path, std::span<const ItemComponentKind> kinds)
{
    auto type = std::make_unique<ItemObjectType>(path, ItemObjectType::Unloaded{});
    for (ItemComponentKind kind : kinds) {
        // The kind is used directly as an index, so the rows must stay in enum order: Mods has the
        // value 4 and finds the fifth row. RenderItem has the value 16, one past the last row, and
        // must not be passed in.
        const ItemComponentFactoryRow& row = ItemComponentFactoryRows[static_cast<size_t>(kind)];
        // row.name is the very pointer that the factory's Name returns, which matters because
        // components are keyed by the address of the name and not by its text. Configure is not
        // called, so the component keeps its starting values.
        type->AddComponent(row.create(*type), row.name);
    }
    return type;
}

}  // namespace Items
