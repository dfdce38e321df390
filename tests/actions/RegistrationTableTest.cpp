// The start-up registration table: its order, the rows of the classes built, the type
// ids their actions carry and the values the factories set.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/monsters/MonsterAnimations.h"
#include "actions/monsters/MonsterProjectiles.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/SpellProjectile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

namespace {

// A main hand that is neither bow nor wand, so lookups with it go to the ordinary side.
constexpr uint32_t SwordClass = 3;

// The order holds 124 names registered once with kind 0, then four names registered twice, as kind
// 1 and kind 2: 124 + 8 = 132 slots, but 124 + 4 = 128 names.
TEST(RegistrationOrder, HundredAndThirtyTwoRegistrationsOfHundredAndTwentyEightNames)
{
    const auto& order = Actions::RegistrationOrder;
    std::set<std::string_view> names;
    std::set<uint16_t> ids;
    for (const Actions::RegistrationSlot& slot : order) {
        names.insert(slot.name);
        ids.insert(Actions::NameId16(slot.name));
    }
    EXPECT_EQ(names.size(), 128u);
    // No two names share a key: none replaces another.
    EXPECT_EQ(ids.size(), 128u);
    EXPECT_EQ(order.front().name, "DoNothing");
    EXPECT_EQ(order[8].name, "BeThrown");
    EXPECT_EQ(order[123].name, "AxisClaimSoldierMinions");
    for (size_t i = 0; i < 124; ++i) EXPECT_EQ(order[i].kind, 0u) << order[i].name;
    const char* lastFour[] = {"Melee", "Frenzy", "ElementalHit", "Puncture"};
    // Each of the last four names takes two neighbouring slots, kind 1 before kind 2. For i = 2,
    // slots 128 and 129 both hold ElementalHit.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(order[124 + 2 * i].name, lastFour[i]);
        EXPECT_EQ(order[124 + 2 * i].kind, 1u);
        EXPECT_EQ(order[125 + 2 * i].name, lastFour[i]);
        EXPECT_EQ(order[125 + 2 * i].kind, 2u);
    }
    // A few names carry the type of another name, and a name without such a mapping, like Spark,
    // carries its own. Action type ids are hashed from the carried name, so these must agree with
    // what the factories set.
    EXPECT_EQ(Actions::CarriedTypeName("Emerge2"), "Emerge");
    EXPECT_EQ(Actions::CarriedTypeName("Emerge3"), "Emerge");
    EXPECT_EQ(Actions::CarriedTypeName("Puncture"), "Melee");
    EXPECT_EQ(Actions::CarriedTypeName("Spark"), "Spark");
}

TEST(RegistrationOrder, TheTableFollowsTheOrderAndAccountsForEverySlot)
{
    const auto rows = Actions::ActionRegistrations();
    const auto missing = Actions::MissingRegistrations();
    EXPECT_EQ(rows.size() + missing.size(), Actions::RegistrationOrder.size());
    // The index moves forward only, so the rows must be a subsequence of the order: slots without
    // a row may be skipped, but a row that comes too early or is unknown runs the index off the
    // end.
    size_t at = 0;
    for (const Actions::ActionRegistration& row : rows) {
        while (at < Actions::RegistrationOrder.size() &&
               (Actions::RegistrationOrder[at].name != row.name || Actions::RegistrationOrder[at].kind != row.kind))
            ++at;
        ASSERT_LT(at, Actions::RegistrationOrder.size()) << row.name << " out of order or unknown";
        // Stepping past the matched slot keeps a doubled row from matching the same slot twice.
        ++at;
    }
}

// The names whose classes are still being built; once each has its row this list is
// empty and every one of the 132 registrations has a row.
const std::set<std::string_view> StillBeingBuilt = {};

TEST(RegistrationOrder, OnlyTheNamesStillBeingBuiltLackARow)
{
    const auto missing = Actions::MissingRegistrations();
    std::string names;
    for (const Actions::RegistrationSlot& slot : missing) {
        names += std::string(slot.name) + ' ';
        EXPECT_TRUE(StillBeingBuilt.count(slot.name)) << slot.name << " has no row";
        // Just kind 0 names may be missing; a default attack that lacked one of its two sides
        // would fail here.
        EXPECT_EQ(slot.kind, 0u) << slot.name;
    }
    // This catches the opposite mistake to the loop: a name left in StillBeingBuilt after its row
    // was added.
    EXPECT_EQ(missing.size(), StillBeingBuilt.size());
    EXPECT_EQ(Actions::ActionRegistrations().size() + missing.size(), 132u);
    RecordProperty("missing", names);
    std::printf("%zu of 132 registrations have a row; missing: %s\n", Actions::ActionRegistrations().size(),
                names.c_str());
}

TEST(RegistrationOrder, ASecondRegistrationLeavesWhatLaterRegistrationsPut)
{
    // The registry is one shared instance, so this call makes sure the table is in it whichever
    // test ran first.
    Actions::RegisterActionTypes();
    auto& registry = Actions::ActionFactoryRegistry::Instance();
    const uint16_t id = Actions::NameId16("DoNothing");
    const Actions::ActionFactory shared = registry.Find(id, SwordClass);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(registry.HasSameFactoryOnBothSides(id));
    // This factory is compared by address and not called; its null result doesn't matter.
    const Actions::ActionFactory client = [](Game::Actor&, Actions::Skill*) -> std::unique_ptr<Actions::Action> {
        return nullptr;
    };
    // Kind 0 replaces the factory on both sides. The second RegisterActionTypes call must then
    // leave the replacement in place, or a late repeat of the call would undo registrations made
    // after the first.
    registry.Register("DoNothing", client, 0);
    Actions::RegisterActionTypes();
    EXPECT_EQ(registry.Find(id, SwordClass), client);
    // The shared factory goes back because the registry outlives this test. The checks after the
    // replacement are EXPECTs, which don't leave the function, so a failure there still reaches
    // this line.
    registry.Register("DoNothing", shared, 0);
}

class RegistrationTable : public ProjectileTests::ProjectileWorld {};

TEST_F(RegistrationTable, EveryRowMakesItsClassUnderTheTypeItsNameCarries)
{
    // The kind is part of the key because Melee, Frenzy, ElementalHit and Puncture each have two
    // rows; by name alone the second would overwrite the first.
    std::map<std::pair<std::string_view, uint32_t>, std::string> classes;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        const std::unique_ptr<Actions::Action> made = row.factory(*actor_, nullptr);
        ASSERT_NE(made, nullptr) << row.name;
        EXPECT_EQ(made->typeId, Actions::NameId16(Actions::CarriedTypeName(row.name))) << row.name;
        // typeid of a reference to a polymorphic object gives the class actually made, not Action.
        const Actions::Action& action = *made;
        classes[{row.name, row.kind}] = typeid(action).name();
    }
    // Shared classes: one between the names, two for Frenzy's sides.
    EXPECT_EQ(classes.at({"Emerge", 0}), classes.at({"Emerge3", 0}));
    EXPECT_EQ(classes.at({"MassPower", 0}), classes.at({"MassFrenzy", 0}));
    EXPECT_EQ(classes.at({"RaiseSkeleton", 0}), classes.at({"SummonWaterElementals", 0}));
    EXPECT_NE(classes.at({"Frenzy", 1}), classes.at({"Frenzy", 2}));
    EXPECT_EQ(classes.at({"Melee", 2}), classes.at({"Puncture", 2}));
    EXPECT_EQ(classes.at({"EnduringCry", 0}), classes.at({"TotemTaunt", 0}));
    EXPECT_EQ(classes.at({"ImmortalCall", 0}), classes.at({"BloodRage", 0}));
    EXPECT_NE(classes.at({"ImmortalCall", 0}), classes.at({"EnduringCry", 0}));
    EXPECT_NE(classes.at({"SerethFireForm", 0}), classes.at({"SerethIceForm", 0}));
}

TEST_F(RegistrationTable, WeaponProjectileNamesHaveClassesOfTheirOwnThatCopiesKeep)
{
    // Class and reported class name of every weapon projectile row, checked against a copy.
    std::map<std::pair<std::string_view, uint32_t>, std::pair<std::string, std::string>> classes;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        const std::unique_ptr<Actions::Action> made = row.factory(*actor_, nullptr);
        // The cast sorts the weapon projectiles out of all the rows; a null result means another
        // kind of action, which is skipped.
        const auto* shot = dynamic_cast<const Actions::WeaponProjectile*>(made.get());
        if (shot == nullptr) continue;
        // Projectile actions make their children through Clone. A class that inherits its parent's
        // Clone would turn into the parent here, and the typeid check would tell.
        const std::unique_ptr<Actions::ProjectileAction> copy = shot->Clone();
        const Actions::ProjectileAction& copied = *copy;
        EXPECT_EQ(typeid(copied), typeid(*shot)) << row.name;
        classes[{row.name, row.kind}] = {typeid(*shot).name(), row.className};
    }
    // The count ties the rows to WeaponProjectileMembers: adding a member without a row, or a row
    // without a member, fails here.
    ASSERT_EQ(classes.size(), std::size(Actions::WeaponProjectileMembers));
    // The bow side of the default attacks is one class, the ranged attack.
    for (const char* name : {"Melee", "ElementalHit", "Puncture"}) {
        EXPECT_EQ(classes.at({name, 2}).first, typeid(Actions::RangedAttack).name()) << name;
        EXPECT_EQ(classes.at({name, 2}).second, "RangedAttack") << name;
    }
    // Frenzy's bow side and every other name: a class and a class name of its own.
    std::set<std::string> types, names;
    for (const auto& [key, identity] : classes) {
        if (identity.second == "RangedAttack") continue;
        // insert reports false for a value already present, so two names that share a class, or a
        // class name, fail at the second one.
        EXPECT_TRUE(types.insert(identity.first).second) << key.first;
        EXPECT_TRUE(names.insert(identity.second).second) << key.first;
        EXPECT_NE(identity.first, typeid(Actions::RangedAttack).name()) << key.first;
    }
    EXPECT_EQ(types.size(), 7u);
    EXPECT_EQ(classes.at({"Frenzy", 2}).second, "RangedFrenzy");
    EXPECT_EQ(classes.at({"StatueSpearThrow", 0}).second, "StatueSpearThrow");
}

TEST_F(RegistrationTable, FactoriesSetTheirClassesValues)
{
    // These checks go through the registry instead of calling the rows' factories, so the table
    // has to be registered first. Repeating the call does no harm.
    Actions::RegisterActionTypes();
    auto make = [&](const char* name, uint32_t mainHand = SwordClass) {
        const Actions::ActionFactory factory =
            Actions::ActionFactoryRegistry::Instance().Find(Actions::NameId16(name), mainHand);
        // ASSERT_NE can't be used in a lambda that returns a value, so the null case is reported
        // here and handled on the next line.
        EXPECT_NE(factory, nullptr) << name;
        return factory ? factory(*actor_, nullptr) : nullptr;
    };
    // The three names make the same class with the same type id; only animationKind tells them
    // apart.
    for (const auto& [name, kind] : std::vector<std::pair<const char*, int32_t>>{
             {"Emerge", 30}, {"Emerge2", 36}, {"Emerge3", 37}}) {
        const auto made = make(name);
        EXPECT_EQ(static_cast<Actions::Emerge&>(*made).animationKind, kind);
        EXPECT_EQ(made->typeId, Actions::NameId16("Emerge"));
    }
    // Puncture strikes and shoots as Melee.
    EXPECT_EQ(make("Puncture")->typeId, Actions::NameId16("Melee"));
    EXPECT_EQ(make("Puncture", Actions::WeaponKind::Bow)->typeId, Actions::NameId16("Melee"));
    struct Flags {
        const char* name;
        uint8_t hitFlags;
    };
    // The loop below casts without a check, so a name added to this list must make a
    // ProjectileAction.
    const Flags flags[] = {{"SeaWitchWave", 5}, {"IceSpear", 5}, {"FreezingPulse", 5}, {"TotemFireSpray", 5},
                           {"IncaBossSpray", 0}, {"IncaBossSummon", 0}, {"BallLightning", 0}, {"Spark", 3},
                           {"SkeletonProjectileCold", 1}};
    for (const Flags& f : flags)
        EXPECT_EQ(static_cast<Actions::ProjectileAction&>(*make(f.name)).hitFlags, f.hitFlags) << f.name;
    const auto demon = make("RangedDemonFemaleProjectile");
    EXPECT_EQ(static_cast<Actions::RangedDemonFemaleProjectile&>(*demon).sideFlag, 1);
    // The temporary action lives until the end of the full expression, long enough for its field
    // to be read.
    EXPECT_EQ(static_cast<Actions::Fireball&>(*make("Fireball")).visualValue, 8);
}

}  // namespace
