// The presentation classes registered over the shared factories: which class a name and a
// main-hand weapon give, the type each carries, and the names known afterwards.
#include "WorldFixture.h"
#include "actions/ActionRegistration.h"
#include "objects/ClientActor.h"
#include "skillvisuals/PresentationClasses.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

namespace {

using Actions::NameId16;
using Actions::WeaponKind::Bow;
using Actions::WeaponKind::Wand;
// Asks the process-wide factory registry for actions by name and main-hand weapon, and checks the
// exact class that comes back, the type it carries and whether its clones keep the class. Create
// writes the weapon kinds into the actor's action table, sets the skill's type and calls the
// registry. The shared action types are registered first and the presentation classes over them.
// Each fixture test repeats both registrations on the same registry, so repeating them must be
// harmless, which the last test checks. Sword serves as a weapon kind that is neither Bow nor
// Wand.
constexpr uint32_t Sword = 3;

class NoComponentActorType : public Game::ActorType {
public:
    using ActorType::ActorType;
    // The type exists only so that a ClientActor can be built on it; no component is ever created
    // from it.
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

// An actor holding the given weapon kinds, acting through the process-wide registry
// after start-up's two registrations.
class SkillVisuals : public ::testing::Test {
protected:
    // Registering on every construction lets each test run alone or in any order.
    SkillVisuals()
        : object_(world_.Make(world_.Type("Metadata/Caster", L"Positioned { }\r\n"))),
          actorType_(object_.Type()),
          actor_(object_, actorType_)
    {
        Actions::RegisterActionTypes();
        Skills::SkillVisualRegistration();
    }

    std::unique_ptr<Actions::Action> Create(const char* name, uint32_t mainHand, uint32_t offHand = 38)
    {
        // Set before the action is created, so that the actor already holds the weapons when the
        // factory is chosen and run.
        actor_.GetActionTable().SetWeaponKinds(mainHand, offHand);
        skill_.actionType = NameId16(name);
        return Actions::CreateActionFromRegistry(NameId16(name), actor_, &skill_);
    }

    // Members are initialised in the order of their declaration: the object needs the world, the
    // type needs the object, and the actor needs both. Moving one of these lines would use a
    // member before it exists.
    TestObjects::WorldFixture world_;
    Game::GameObject& object_;
    NoComponentActorType actorType_;
    Game::ClientActor actor_;
    Actions::Skill skill_;
};

template <class T> bool Is(const Actions::Action* action)
{
    // typeid compares the exact class, so an object of a class derived from T fails. A
    // dynamic_cast would accept it and could not tell a presentation class from a base it extends.
    return action != nullptr && typeid(*action) == typeid(T);
}

TEST_F(SkillVisuals, TheMainHandWeaponChoosesBetweenTheRangedAndTheMeleePresentation)
{
    struct Case {
        const char* name;
        uint32_t mainHand, offHand;
        bool (*is)(const Actions::Action*);
        const char* carries;
    };
    // The carried type can differ from the name asked for: Puncture comes back carrying Melee,
    // with a bow as with a sword.
    const Case cases[] = {
        {"Melee", Bow, 38, &Is<Skills::ClientMelee>, "Melee"},
        {"Melee", Wand, 38, &Is<Skills::ClientMelee>, "Melee"},
        {"ElementalHit", Bow, 38, &Is<Skills::ClientMelee>, "ElementalHit"},
        {"Puncture", Bow, 38, &Is<Skills::ClientPunctureProjectile>, "Melee"},
        {"Frenzy", Wand, 38, &Is<Skills::ClientFrenzy>, "Frenzy"},
        // Other weapons keep the shared strikes; Puncture strikes as the client's own class.
        {"Melee", Sword, 38, &Is<Actions::MeleeStrike>, "Melee"},
        {"ElementalHit", Sword, 38, &Is<Actions::MeleeStrike>, "ElementalHit"},
        {"Frenzy", Sword, 38, &Is<Actions::MeleeStrike>, "Frenzy"},
        {"Puncture", Sword, 38, &Is<Skills::ClientPuncture>, "Melee"},
        // A bow in the off hand changes nothing.
        {"Melee", Sword, Bow, &Is<Actions::MeleeStrike>, "Melee"},
        {"Puncture", Sword, Bow, &Is<Skills::ClientPuncture>, "Melee"},
        // One class serves two names, each with its own type.
        {"TotemTaunt", Sword, 38, &Is<Skills::ClientEnduringCry>, "TotemTaunt"},
        {"EnduringCry", Sword, 38, &Is<Skills::ClientEnduringCry>, "EnduringCry"},
        {"BloodRage", Sword, 38, &Is<Skills::ClientBloodRage>, "BloodRage"},
        {"TemporalChains", Bow, 38, &Is<Skills::ClientTemporalChains>, "TemporalChains"},
        {"ViperStrike", Sword, 38, &Is<Skills::ClientViperStrike>, "ViperStrike"},
        {"FuseArrow", Bow, 38, &Is<Skills::ClientFuseArrow>, "FuseArrow"},
        {"LightningArrow", Bow, 38, &Is<Skills::ClientLightningArrow>, "LightningArrow"},
        {"IceShot", Bow, 38, &Is<Skills::ClientIceShot>, "IceShot"},
        {"RainOfArrows", Bow, 38, &Is<Skills::ClientRainOfArrows>, "RainOfArrows"},
        {"PowerShot", Wand, 38, &Is<Skills::ClientPowerShot>, "PowerShot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " main " + std::to_string(c.mainHand) + " off " + std::to_string(c.offHand));
        const auto made = Create(c.name, c.mainHand, c.offHand);
        ASSERT_NE(made, nullptr);
        const Actions::Action& action = *made;
        // On failure the class that was really made is printed, since the predicate itself only
        // says yes or no.
        EXPECT_TRUE(c.is(&action)) << typeid(action).name();
        EXPECT_EQ(made->typeId, NameId16(c.carries));
    }
}

TEST_F(SkillVisuals, RowsWithoutAPresentationKeepTheSharedFactory)
{
    for (const char* name : {"SummonSpawn", "ScavengerThrowFire", "StatueSpearThrow", "TotemFireSpray"}) {
        const Actions::ActionRegistration* shared = nullptr;
        // Takes the factory from the shared registration table, so the check compares against the
        // source and not against another registry lookup.
        for (const Actions::ActionRegistration& row : Actions::ActionRegistrations())
            if (std::string(row.name) == name) shared = &row;
        ASSERT_NE(shared, nullptr) << name;
        // Both sides are tried because the registry holds a separate entry for a bow in the main
        // hand; a presentation put over just one side would be caught.
        for (const uint32_t main : {Sword, Bow})
            EXPECT_EQ(Actions::ActionFactoryRegistry::Instance().Find(NameId16(name), main), shared->factory) << name;
        EXPECT_STREQ(Skills::PresentationClassOf(shared->factory), "shared") << name;
    }
}

TEST_F(SkillVisuals, IceSpearAndFreezingPulseFlyOnThroughWhatTheyHit)
{
    struct Case {
        const char* name;
        uint8_t flags;
    };
    // 5 is 4 + 1, so the first two carry the bit of value 4 on top of what the other two have. The
    // whole value is compared, and any further bit fails too.
    for (const Case& c : {Case{"IceSpear", 5}, Case{"FreezingPulse", 5}, Case{"Fireball", 1}, Case{"ArcticBreath", 1}}) {
        const auto made = Create(c.name, Sword);
        const auto* projectile = dynamic_cast<const Actions::ProjectileAction*>(made.get());
        ASSERT_NE(projectile, nullptr) << c.name;
        EXPECT_EQ(projectile->hitFlags, c.flags) << c.name;
    }
}

TEST_F(SkillVisuals, CopiesKeepThePresentationClass)
{
    // Ongoing copies are clones; a clone of the shared class would lose what is shown.
    const auto melee = Create("Melee", Bow);
    const auto puncture = Create("Puncture", Bow);
    const auto fireShield = Create("FireShield", Sword);
    const auto arc = Create("Arc", Sword);
    // The lines below dereference all four pointers, so a missing one must end the test at this
    // point.
    ASSERT_TRUE(melee && puncture && fireShield && arc);
    // Clone is called through the concrete class. The copy is a temporary that lives until the end
    // of the statement, long enough for Is to look at it but not to keep the pointer.
    EXPECT_TRUE(Is<Skills::ClientMelee>(static_cast<Skills::ClientMelee&>(*melee).Clone().get()));
    EXPECT_TRUE(Is<Skills::ClientPunctureProjectile>(
        static_cast<Skills::ClientPunctureProjectile&>(*puncture).Clone().get()));
    EXPECT_TRUE(Is<Skills::ClientFireShield>(static_cast<Skills::ClientFireShield&>(*fireShield).Clone().get()));
    EXPECT_TRUE(Is<Skills::ClientArc>(static_cast<Skills::ClientArc&>(*arc).Clone().get()));
}

TEST(SkillVisualRegistration, HundredAndFortyFourNamesAndASecondCallChangesNothing)
{
    // This test has no fixture, so it makes both registrations itself, in the same order.
    Actions::RegisterActionTypes();
    Skills::SkillVisualRegistration();
    Actions::ActionFactoryRegistry& registry = Actions::ActionFactoryRegistry::Instance();
    const size_t entries = registry.Size();
    std::set<uint16_t> ids;
    for (const Actions::RegistrationSlot& slot : Actions::RegistrationOrder) ids.insert(NameId16(slot.name));
    std::set<std::string> added;
    // insert reports true only for an id not seen before, so a row that re-presents a shared name
    // adds nothing, and neither does a second row for the same name.
    for (const Skills::SkillVisualRow& row : Skills::SkillVisualRows())
        if (ids.insert(NameId16(row.name)).second) added.insert(row.name);
    // The ids are 16 bits wide and two names with the same id would count once. With the sixteen
    // added below, 144 leaves 128 from the shared registration order.
    EXPECT_EQ(ids.size(), 144u);
    EXPECT_EQ(added, (std::set<std::string>{"ShockNova", "ViperStrike", "PhaseRun", "FuseArrow", "IncaBossExplosion",
                                            "IncaBossLaser", "IncaBossRocks", "HeavyStrike", "ConversionStrike",
                                            "RainOfArrows", "FireStorm", "LightningShield", "FireShield",
                                            "LightningArrow", "RighteousFire", "IceShot"}));
    // Every name has its entries: the sixteen added names on both sides.
    EXPECT_EQ(entries, 2u * 144u);
    // The entry is kept as well as the size, because a second call that replaced a factory would
    // leave the size unchanged.
    const auto before = registry.Find(NameId16("Melee"), Bow);
    Skills::SkillVisualRegistration();
    EXPECT_EQ(registry.Size(), entries);
    EXPECT_EQ(registry.Find(NameId16("Melee"), Bow), before);
    // Far more rows than the sixteen new names: the rest present names that the shared
    // registrations already hold, or repeat a name.
    EXPECT_EQ(Skills::SkillVisualRows().size(), 86u);
}

}  // namespace
