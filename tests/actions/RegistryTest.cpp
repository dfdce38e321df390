// The factory registry's sides, replacement and the both-sides question.
#include <gtest/gtest.h>

#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"

#include <set>

namespace {

// These two stand in for real factories and are told apart by address; the tests don't call them,
// so the null results don't matter.
std::unique_ptr<Actions::Action> MakeA(Game::Actor&, Actions::Skill*) { return nullptr; }
std::unique_ptr<Actions::Action> MakeB(Game::Actor&, Actions::Skill*) { return nullptr; }

using Actions::WeaponKind::Bow;
using Actions::WeaponKind::Wand;
constexpr uint32_t Sword = 3;

TEST(ActionFactoryRegistry, TheMainHandAloneChoosesTheSide)
{
    // A local registry starts empty and leaves the shared instance alone.
    Actions::ActionFactoryRegistry registry;
    registry.Register("Melee", MakeA, 1);
    registry.Register("Melee", MakeB, 2);
    const uint16_t melee = Actions::NameId16("Melee");
    EXPECT_EQ(registry.Find(melee, Bow), MakeB);
    EXPECT_EQ(registry.Find(melee, Wand), MakeB);
    EXPECT_EQ(registry.Find(melee, Sword), MakeA);  // a wand in the off hand plays no part
    EXPECT_FALSE(registry.HasSameFactoryOnBothSides(melee));
    EXPECT_EQ(registry.Find(Actions::NameId16("Unknown"), Sword), nullptr);
}

TEST(ActionFactoryRegistry, RegistrationsReplaceByKey)
{
    struct Case {
        std::vector<std::pair<Actions::ActionFactory, uint32_t>> registrations;
        Actions::ActionFactory ordinary, ranged;
        bool same;
    };
    // Each row gives the registrations in order, then what a sword and a bow must find, then the
    // both-sides answer. With kind 3 both lookups are null and the answer is still false: two
    // empty sides don't count as the same factory.
    const Case cases[] = {
        {{{MakeA, 0}, {MakeB, 2}}, MakeA, MakeB, false},  // the later kind 2 keeps side 0
        {{{MakeA, 0}, {MakeB, 0}}, MakeB, MakeB, true},   // twice with kind 0: the second
        {{{MakeA, 1}}, MakeA, nullptr, false},            // no other side is tried
        {{{MakeA, 3}}, nullptr, nullptr, false},          // an unknown kind registers nothing
        {{{MakeA, 1}, {MakeA, 2}}, MakeA, MakeA, true},
    };
    const uint16_t id = Actions::NameId16("Frenzy");
    for (const Case& c : cases) {
        // A new registry for each case, or the factories of the case before would fill sides that
        // should be empty.
        Actions::ActionFactoryRegistry registry;
        for (const auto& [factory, kind] : c.registrations) registry.Register("Frenzy", factory, kind);
        EXPECT_EQ(registry.Find(id, Sword), c.ordinary);
        EXPECT_EQ(registry.Find(id, Bow), c.ranged);
        EXPECT_EQ(registry.HasSameFactoryOnBothSides(id), c.same);
    }
}

TEST(ActionRegistrations, EveryRowHasAClassAFactoryAKnownKindAndItsOwnId)
{
    std::set<std::pair<uint16_t, uint32_t>> keys;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        EXPECT_NE(row.factory, nullptr) << row.name;
        EXPECT_NE(std::string(row.className), "") << row.name;
        EXPECT_LE(row.kind, 2u) << row.name;
        // Rows are keyed by hashed name and kind, so the two sides of one attack may share an id,
        // but two names whose hashes fold to the same 16 bits under one kind would fail.
        EXPECT_TRUE(keys.insert({Actions::NameId16(row.name), row.kind}).second) << row.name;
    }
}

TEST(ActionRegistrations, NamesOnlyThePresentationRegistersMakeNoAction)
{
    // The visuals' registration is not built: these names have no shared factory.
    Actions::RegisterActionTypes();
    // The names must be absent from the table and, after registration, from both sides of the
    // shared registry. Another test that registers one of them there without removing it would
    // break this one.
    for (const char* name : {"FireShield", "LightningShield", "RighteousFire", "PhaseRun", "ShockNova", "FireStorm",
                             "IncaBossRocks", "IncaBossExplosion", "IncaBossLaser"}) {
        for (const Actions::ActionRegistration& row : Actions::ActionRegistrations())
            EXPECT_NE(std::string(row.name), name);
        for (const uint32_t main : {Sword, Bow})
            EXPECT_EQ(Actions::ActionFactoryRegistry::Instance().Find(Actions::NameId16(name), main), nullptr) << name;
    }
}

TEST(NameId16, FoldsTheNameHash)
{
    // 32-bit FNV-1 from 0, folded: h ^ (h >> 16).
    uint32_t h = 0;
    // FNV-1 multiplies before the XOR; the other order gives different ids. From 0, the first
    // round leaves just the letter's code, 77 for M. The cast keeps a char above 127 from being
    // sign-extended.
    for (const char c : std::string("Melee")) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
    EXPECT_EQ(Actions::NameId16("Melee"), static_cast<uint16_t>(h ^ (h >> 16)));
    EXPECT_EQ(Actions::NameId16(""), 0);
    // Case counts, so a name must be spelled exactly as it was registered.
    EXPECT_NE(Actions::NameId16("Melee"), Actions::NameId16("melee"));
}

}  // namespace
