// The item component types' keys and what their table rows give them.
#include "items/ItemComponentTypes.h"

#include "Resource/ResourceManager.h"
#include "Resource/Exception.h"
#include "app/Strings.h"
#include "data/QuestFlags.h"
#include "items/Components.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>

namespace Items {

namespace {

// Sets the integer named by the key, if it is one of the table's.
bool SetNamed(std::initializer_list<std::pair<std::string_view, int32_t*>> table, const std::string& key,
              int32_t value)
{
    // The table holds addresses of the caller's own fields, so a match writes straight into the
    // object. A key that is not listed changes nothing and gives false, which is how a caller
    // learns that the key is not an integer setting of the type. The value is stored as given,
    // with no range check.
    for (const auto& [name, field] : table)
        if (key == name) {
            *field = value;
            return true;
        }
    return false;
}

void SortByRow(std::vector<Data::RowRef<Data::Tags_Row>>& tags)
{
    // Tags of the same row keep the order they were added in, and duplicates stay in the list.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const auto& a, const auto& b) { return a.Index() < b.Index(); });
}

}  // namespace

// The kind given at construction picks the class of the instance, so a type needs its own override
// only when its instances take more than the owner, as ModsType does.
std::unique_ptr<Game::Component> ItemComponentType::CreateInstance(Game::ObjectInstance& owner)
{
    return CreateItemComponent(owner, kind_);
}

bool ArmourType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"evasion_rating", &evasionRating},
                     {"reduction_rating", &reductionRating},
                     {"energy_shield", &energyShield}},
                    key, value);
}

bool AttributeRequirementsType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"strength_requirement", &strength},
                     {"dexterity_requirement", &dexterity},
                     {"intelligence_requirement", &intelligence}},
                    key, value);
}

bool BaseType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"x_size", &xSize},
                     {"y_size", &ySize},
                     {"base_level", &baseLevel},
                     {"world_object_size", &worldObjectSize}},
                    key, value);
}

// The two text keys replace the earlier value, while each "tag" adds to the list.
bool BaseType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "description_text") {
        descriptionText = value;
        return true;
    }
    if (key == "type_name") {
        typeName = value;
        return true;
    }
    if (key != "tag") return false;
    // The value is a Tags row Id. An unknown one gives false and leaves the list as it was.
    auto tag = Data::GetTagsTable(Resource::GetDefaultResourceManager())->FindById(value);
    if (!tag) return false;
    tags.push_back(std::move(tag));
    // Sorting after each addition keeps the list in row order whatever order the keys come in:
    // rows 7, 2 and 5 end as 2, 5, 7.
    SortByRow(tags);
    return true;
}

// The plain fields are overwritten, so whichever of this and the keys runs last decides them. The
// tags are appended instead, so a second call with the same row would list them twice.
void BaseType::Configure(const Data::RowRef<Data::BaseItemTypes_Row>& row)
{
    xSize = row->Width;
    ySize = row->Height;
    baseLevel = row->DropLevel;
    worldObjectSize = row->WorldObjectSize;
    itemClass = static_cast<int32_t>(row->ItemClass);
    typeName = std::wstring(row->Name);
    for (const auto& tag : row->Tags) tags.push_back(tag);
    SortByRow(tags);
    baseItemType = row;
}

bool ChargesType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"max_charges", &maxCharges}, {"charges_per_use", &chargesPerUse}}, key, value);
}

bool ModsType::SetString(const std::string& key, const std::wstring& value)
{
    // The position in this list is the bit number, so the order must stay that of RarityBits.
    static constexpr std::array<std::wstring_view, 4> Rarities = {L"normal", L"magic", L"rare", L"unique"};
    if (key == "stat_description_list") {
        statDescriptions = Stats::LoadStatDescriptions(value, Resource::GetDefaultResourceManager());
        return true;
    }
    if (key == "enable_rarity" || key == "disable_rarity") {
        const auto found = std::find(Rarities.begin(), Rarities.end(), value);
        if (found == Rarities.end()) return false;
        // "rare" is at index 2 and gives 1 << 2 = 4, which is RarityBits::Rare. Enabling it on a
        // mask of 3 gives 7, and disabling it again gives 3. The other bits are kept either way.
        const auto bit = static_cast<uint8_t>(1u << (found - Rarities.begin()));
        allowedRarities = key == "enable_rarity" ? static_cast<uint8_t>(allowedRarities | bit)
                                                 : static_cast<uint8_t>(allowedRarities & ~bit);
        return true;
    }
    if (key != "inventory_type") return false;
    // The names in the list are lower case, so the value is lowered first and its case does not
    // matter, unlike that of the rarity names above.
    const std::string name = Utility::NarrowString(Utility::ToLower(value));
    const auto found = std::find(InventoryTypeNames.begin(), InventoryTypeNames.end(), name);
    // The index is stored before the check. A name that is not found gives the distance to the
    // end, 14, which equals NoInventoryType, so a bad value clears an earlier one as well as
    // returning false.
    inventoryType = static_cast<uint32_t>(found - InventoryTypeNames.begin());
    return found != InventoryTypeNames.end();
}

// Replaces the general creation by kind because the instance's ModSet has to be built on this
// type's stat descriptions. The descriptions are therefore to be loaded before items of the type
// are made.
std::unique_ptr<Game::Component> ModsType::CreateInstance(Game::ObjectInstance& owner)
{
    auto mods = std::make_unique<Mods>(owner, ItemComponentKind::Mods);
    mods->mods = ModSet(statDescriptions);
    return mods;
}

void ModsType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("LocalStats");
}

// Looks at the owner's other components, so it gives the right level only after they have been
// added and Base has its level. An armour with base level 4 gets 0, one with level 5 gets 5.
void ModsType::Finalise()
{
    // Cleared first so that each early way out leaves 0, also when the method runs again.
    minimumLevel = 0;
    if (owner_->FindComponentByText("Armour") < 0 && owner_->FindComponentByText("Weapon") < 0) return;
    const auto* base = Game::FindComponentTypeAs<BaseType>(*owner_, "Base");
    if (base != nullptr && base->baseLevel >= 5) minimumLevel = base->baseLevel;
}

bool QualityType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"max_quality", &maxQuality}}, key, value);
}

bool SocketsType::SetString(const std::string& key, const std::wstring& value)
{
    // The key is tested first, so another key never reaches the parser and socketInfo stays
    // untouched.
    return key == "socket_info" && Sockets::SetSocketInfo(socketInfo, value);
}

bool StackType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"max_stack_size", &maxStackSize}}, key, value);
}

// Replaces a stack size set by key earlier; a key read afterwards replaces the row's.
void StackType::Configure(const Data::RowRef<Data::CurrencyItems_Row>& row)
{
    maxStackSize = row->StackSize;
    text = std::wstring(row->Text32);
    currency = row;
}

bool UsableType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "action") {
        action = value;
        return true;
    }
    // Only these two spellings are accepted, with their case, since Appliable() compares the text
    // exactly. Anything else leaves the present use type.
    if (key != "use_type" || (value != L"Appliable" && value != L"Usable")) return false;
    useType = value;
    return true;
}

void UsableType::Configure(const Data::CurrencyItems_Row& row)
{
    useType = std::wstring(Data::CurrencyUseType(row));
    action = std::wstring(row.Action);
    // The description belongs to the Base component of the same object type. It is written only if
    // Base is already there, and it replaces a text set before.
    if (auto* base = Game::FindComponentTypeAs<BaseType>(*owner_, "Base")) base->descriptionText = row.Directions;
}

void SkillGemType::Configure(const Data::RowRef<Data::SkillGems_Row>& row)
{
    auto& manager = Resource::GetDefaultResourceManager();
    gem = row;
    grantedEffect = row->GrantedEffect;
    // Without a granted effect the default value stays.
    if (grantedEffect) effectValue = grantedEffect->Colour;
    weights = {static_cast<int32_t>(row->Strength), static_cast<int32_t>(row->Dexterity),
               static_cast<int32_t>(row->Intelligence)};
    experienceLevels = Data::GetItemExperiencePerLevelTable(manager);
    effectLevels = Data::GetGrantedEffectsPerLevelTable(manager);
    // Both counts need the tables fetched just above and the effect taken from the row, so these
    // lines come last.
    maxLevel = Data::HighestLevel(*experienceLevels, row->BaseItemType);
    maxEffectLevel = Data::HighestLevel(*effectLevels, grantedEffect);
}

bool FlaskType::SetInt(const std::string& key, int32_t value)
{
    // These three keys have fixed stat ids and are tried before the Stats table, so that table is
    // not needed for them.
    static constexpr std::pair<std::string_view, uint32_t> Named[] = {
        {"local_flask_life_to_recover", 13},
        {"local_flask_mana_to_recover", 15},
        {"local_flask_deciseconds_to_recover", 18}};
    for (const auto& [name, stat] : Named)
        if (key == name) {
            Data::SetSortedStat(flask.stats, stat, value);
            return true;
        }
    const auto row = Data::GetStatsTable(Resource::GetDefaultResourceManager())->FindById(Utility::WidenString(key));
    if (!row) return false;
    // Stat ids count from 1 while row indexes count from 0: row 41 is stat 42.
    Data::SetSortedStat(flask.stats, row.Index() + 1, value);
    return true;
}

// Returns 0 for an absent stat, so callers can add or test the result without asking first whether
// it is set.
int32_t FlaskType::FlaskStat(uint32_t statId) const
{
    for (const auto& [id, value] : flask.stats)
        if (id == statId) return value;
    return 0;
}

bool QuestType::SetString(const std::string& key, const std::wstring& value)
{
    // Picks the field first, so that an unknown key is answered with false while a bad flag name
    // under a known key raises. The field is written only after the name has resolved, so a raised
    // error leaves the old flag.
    int32_t* flag = key == "remove_flag" ? &removeFlag
                    : key == "grant_flag" ? &grantFlag
                    : key == "extra_flag" ? &extraFlag
                                          : nullptr;
    if (flag == nullptr) return false;
    const uint32_t id = Data::QuestFlagIdFromName(value);
    if (id == Data::NoQuestFlag) {
        Resource::Exception error{std::wstring()};
        error << L"Quest item has invalid quest flag specified: " << value;
        throw error;
    }
    *flag = static_cast<int32_t>(id);
    return true;
}

bool WeaponType::Settings::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"minimum_damage", &minimumDamage},
                     {"maximum_damage", &maximumDamage},
                     {"weapon_speed", &weaponSpeed},
                     {"critical_chance", &criticalChance},
                     {"accuracy_rating", &accuracyRating},
                     {"minimum_attack_distance", &minimumAttackDistance},
                     {"maximum_attack_distance", &maximumAttackDistance}},
                    key, value);
}

bool WeaponType::Settings::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "weapon_class") return false;
    const std::string name = Utility::NarrowString(value);
    // The search leaves out the last name, "NotWeapon". That text and an unknown one both end at
    // index 15, which is NotWeapon, and return false, with the class already changed to it. "Wand"
    // gives 6 and true.
    const auto found = std::find(ClassNames.begin(), ClassNames.end() - 1, name);
    weaponClass = static_cast<int32_t>(found - ClassNames.begin());
    return weaponClass != NotWeapon;
}

void WeaponType::GetRequiredComponents(std::vector<std::string>& names) const
{
    // The names are appended, so those already gathered by the caller stay.
    names.insert(names.end(), {"AttributeRequirements", "Mods", "LocalStats"});
}

bool WeaponType::TwoHandedClass() const
{
    // Indexes into ClassNames: TwoHandSword, TwoHandMace, TwoHandAxe, Bow and Staff. They must be
    // changed along with that list.
    static constexpr std::array<int32_t, 5> TwoHanded = {2, 4, 8, 9, 11};
    return std::find(TwoHanded.begin(), TwoHanded.end(), settings.weaponClass) != TwoHanded.end();
}

bool ShieldType::SetInt(const std::string& key, int32_t value)
{
    return SetNamed({{"block_percentage", &blockPercentage}}, key, value);
}

}  // namespace Items
