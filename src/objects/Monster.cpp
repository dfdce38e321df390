// Monster types: the variety's set-up of the other component types, the level from the
// type's path, the level's skills and the base stats.
#include "objects/Monster.h"

#include "Resource/Exception.h"
#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "data/GameConstants.h"
#include "data/SkillTables.h"
#include "objects/Actor.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Animated.h"
#include "objects/Positioned.h"
#include "objects/StatsAccess.h"

#include <cctype>
#include <limits>
#include <stdexcept>

namespace Game {

namespace {

// Base-10 with leading white space and a sign, trailing characters ignored, as the
// standard integer conversion reads it.
int32_t ParseLevel(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && Utility::IsWhitespace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const size_t digits = at;
    // Accumulated in 64 bits so that the range test below sees the true value instead of a wrapped
    // one.
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        // The test runs after each digit, so a long run of digits stops here before it can
        // overflow 64 bits. One more than the maximum is let through because the sign is applied
        // later: 2147483648 is valid with a minus.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            throw std::out_of_range("stoi argument out of range");
    }
    // No digit was consumed: the text was empty, blank, a lone sign or began with another
    // character.
    if (at == digits) throw std::invalid_argument("invalid stoi argument");
    if (negative) value = -value;
    // Settles the one magnitude the loop let through: -2147483648 passes, +2147483648 is refused.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

// A negative value becomes itself plus 2^32. Sums and products survive the way back to signed, but
// a division in between does not keep the sign, so scaled inputs are expected to be non-negative.
uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace

uint32_t MonsterLevelFromPath(const std::wstring& path)
{
    // The last "@" counts, so an earlier one stays part of the path. With nothing after it,
    // ParseLevel gets an empty text and throws std::invalid_argument.
    const size_t at = path.rfind(L'@');
    if (at == std::wstring::npos)
        throw Resource::Exception(path) << L"Attempting to create a monster type without a level";
    const int32_t level = ParseLevel(Utility::NarrowString(path.substr(at + 1)));
    // Compared unsigned: 0 and every negative number are refused with the rest.
    if (U(level) - 1u >= 100u) throw Resource::Exception(path) << L"Unable to spawn monster at level " << level;
    return U(level);
}

uint32_t UnarmedWeaponClass(uint32_t itemClass)
{
    switch (itemClass) {
    case 7: return 12;
    case 8: return 10;
    case 9: return 6;
    case 10: return 0;
    case 11: return 1;
    case 12: return 7;
    case 13: return 3;
    case 14: return 9;
    case 15: return 11;
    case 16: return 2;
    case 17: return 8;
    case 18: return 4;
    case 33: return 3;  // sceptres fight as one-hand maces
    // Also reached by 37, the default mainHandUnarmedType of MonsterStatInputs.
    default: return 14;
    }
}

uint32_t MonsterLevelFactor(int32_t improvementPercent, uint32_t level)
{
    double base = 1.0 + static_cast<double>(improvementPercent) * 0.01;
    double result = 1.0;
    // Power by repeated squaring: base holds the 1st, 2nd, 4th... power, and each set bit of the
    // level multiplies one in. With 10 percent at level 5 (binary 101), 1.1 x 1.4641 = 1.61051,
    // which returns 161. Level 0 skips the loop and returns 100.
    for (uint32_t e = level; e != 0; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
    }
    // The growth is exponential: 100 percent at level 100 gives 2^100, far beyond 32 bits, where a
    // plain cast would be undefined.
    return Utility::CheckedFloatToInt<uint32_t>(result * 100.0);
}

std::vector<std::pair<uint32_t, uint32_t>> MonsterBaseStats(const MonsterStatInputs& in)
{
    const uint32_t level = in.level;
    const uint32_t weapon = UnarmedWeaponClass(in.mainHandUnarmedType);
    // Multiplied before dividing, so that a percentage below 100 does not truncate to 0: a base of
    // 150 at 120 percent gives 180. The product itself has to fit 32 bits.
    const uint32_t life = U(in.useAlternateBase ? in.stat124BaseAlternate : in.stat124Base) * U(in.stat124Percent) / 100u;
    // Built on the life just computed, so the variety's life percentage raises the shield too.
    // Life 180 with a ratio of 30 gives 54, and at 50 percent 27. Each division truncates
    // separately; merging them could change results.
    const uint32_t shield = (life * U(in.energyShieldRatioOfLife) / 100u) * U(in.stat134Percent) / 100u;
    const uint32_t factor = MonsterLevelFactor(in.monsterLevelImprovement, level);
    // At level 10 with 100 percent and a factor of 110: 50 + 50 + 30 = 130, then 143.
    const uint32_t stat120 = ((level * U(in.stat120Percent) * 5u / 100u) + level * 5u + 30u) * factor / 100u;
    // Same level and factor, but scaled by value20 as well. At level 10 with 100 percent, value20
    // of 50 and a factor of 110: 10 + 5 + 17 = 32, then 16, then 17 (17.6 truncated).
    const uint32_t stat833 =
        (((U(in.stat120Percent) * level / 100u) + level / 2u + 17u) * U(in.value20) / 100u) * factor / 100u;
    // One percentage of the level scales the four type values at the end of the list: a base of 40
    // at 150 percent gives 60.
    const uint32_t percent = U(in.typeStatPercent);
    return {
        {329, U(in.stat329)},
        {331, U(in.stat331)},
        {333, U(in.stat333)},
        {3, weapon},
        {4, weapon},
        {124, life},
        {134, shield},
        {120, stat120},
        {833, stat833},
        {145, U(in.stat145Base) * percent / 100u},
        {147, U(in.stat147Base) * percent / 100u},
        {149, U(in.stat149Base) * percent / 100u},
        {151, U(in.stat151Base) * percent / 100u},
    };
}

std::unique_ptr<Component> MonsterComponentType::CreateInstance(ObjectInstance& owner)
{
    // The instance keeps a pointer to this type, so the type has to outlive it.
    return std::make_unique<Monster>(owner, *this);
}

void MonsterComponentType::GetRequiredComponents(std::vector<std::string>& names) const
{
    // Appended, so names already gathered from other component types are kept.
    names.insert(names.end(), {"ObjectMagicProperties", "Life", "Actor"});
}

bool ApplyMonsterVariety(MonsterComponentType& type, const Data::RowRef<Data::MonsterVarieties_Row>& variety)
{
    if (!variety) return false;
    // OnLoaded throws while this row is null, so it has to be set before the type's path is
    // loaded.
    type.variety = variety;
    const ObjectType& owner = type.Owner();
    const Data::MonsterTypeSetup setup = Data::MonsterTypeSetupOf(*variety);
    if (auto* positioned = FindComponentTypeAs<PositionedType>(owner, PositionedType::ComponentName)) {
        positioned->SetInt("scale", variety->Scale);
        positioned->SetInt("object_size", variety->ObjectSize);
    }
    // Found by its text name rather than by a typed lookup; a negative index means the type has no
    // such component.
    if (const int32_t index = owner.FindComponentByText("Pathfinding"); index >= 0)
        owner.GetComponentType(static_cast<uint32_t>(index)).SetInt("base_speed", setup.baseSpeed);
    if (auto* actor = FindComponentTypeAs<ActorType>(owner, ActorType::ComponentName)) {
        actor->actorFile = std::wstring(setup.actorFile);
        actor->actorSize = setup.actorSize;
        actor->bloodType = setup.bloodType;
        actor->mainHandValue = U(setup.actorTypeValue);
        actor->armourSurfaceType = U(setup.armourSurfaceType);
    }
    if (auto* animated = FindComponentTypeAs<AnimatedType>(owner, AnimatedType::ComponentName))
        animated->SetString("animated_object", std::wstring(setup.animatedObjectFile));
    // Component types the object lacks are skipped silently, so true only says that the row was
    // not null.
    return true;
}

void MonsterComponentType::OnLoaded(const std::wstring& path)
{
    // Comes first because both the skill versions and the row of default stats are chosen by it.
    // Errors from the path pass straight to the caller.
    level = MonsterLevelFromPath(path);
    // A type without its variety row, or a row without its monster type or its level's
    // default stats, cannot be given stats: it is refused rather than read through null.
    if (!variety) throw Resource::Exception(path) << L"Monster type has no variety";
    if (!variety->MonsterType) throw Resource::Exception(path) << L"Monster variety has no monster type";

    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    auto* actor = FindComponentTypeAs<ActorType>(*owner_, ActorType::ComponentName);
    // Without an Actor type there is nowhere to put the skills, and without skills the table is
    // not fetched.
    if (actor && !variety->GrantedEffects.empty()) {
        const auto levels = Data::GetGrantedEffectsPerLevelTable(manager);
        for (const auto& effect : variety->GrantedEffects)
            actor->grantedEffects.push_back(Data::NearestLevelForMonster(*levels, effect, level));
    }

    const auto defaults = Data::GetDefaultMonsterStatsTable(manager);
    // Rows count from 0 and levels from 1: level 1 reads row 0, level 100 row 99.
    // MonsterLevelFromPath refuses 0, so the subtraction cannot wrap.
    const Data::RowRef<Data::DefaultMonsterStats_Row> levelRow = defaults->RowAt(level - 1);
    if (!levelRow) throw Resource::Exception(path) << L"No default monster stats for level " << level;
    const Data::DefaultMonsterStats_Row& d = *levelRow;
    const Data::MonsterTypes_Row& t = *variety->MonsterType;
    const Data::GameConstantValues& constants = Data::GetGameConstantValues();

    MonsterStatInputs in;
    in.level = level;
    in.stat329 = variety->Stat329Value;
    in.stat331 = variety->Stat331Value;
    in.stat333 = variety->Stat333Value;
    in.stat124Percent = variety->Stat124Percent;
    in.stat145Base = t.Stat145Base;
    in.stat147Base = t.Stat147Base;
    in.stat149Base = t.Stat149Base;
    in.stat151Base = t.Stat151Base;
    in.value20 = t.Value20;
    in.useAlternateBase = t.UseAlternateBase;
    in.stat120Percent = t.Stat120Percent;
    in.stat134Percent = t.Stat134Percent;
    in.stat124Base = d.Stat124Base;
    in.stat124BaseAlternate = d.Stat124BaseAlternate;
    in.typeStatPercent = d.TypeStatPercent;
    in.energyShieldRatioOfLife = constants.energyShieldRatioOfLife;
    in.monsterLevelImprovement = constants.monsterLevelImprovement;
    // Without an Actor type the default of 37 stays, which UnarmedWeaponClass turns into 14.
    if (actor) in.mainHandUnarmedType = actor->mainHandUnarmedType;
    // A type without Stats still loads, just without base stats. The cast back to signed restores
    // unscaled negative values: -5 in stat 329 travels as 4294967291 and arrives as -5.
    if (StatsType* stats = FindStatsType(*owner_))
        for (const auto& [stat, value] : MonsterBaseStats(in))
            AddBaseStat(*stats, static_cast<Stats::StatId>(stat), static_cast<int32_t>(value));
}

}  // namespace Game
