// Hit reactions: the hit's fields from the actor's event record, the reaction they call
// for, the reaction played through Render on another actor, and arrows stuck in an
// object with a skeleton.
#include "ClientObjectFixture.h"

#include "animation/ParticleEffects.h"
#include "animation/SoundEvents.h"
#include "audio/AudioDevice.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Life.h"
#include "objects/Stats.h"
#include "scripting/HitReactions.h"
#include "scripting/Render.h"

#include <limits>
#include <stdexcept>

using namespace TestSupport;

namespace {

// The details in the order the event records bring them, big-endian.
std::vector<uint8_t> Details(const Game::HitDetails& hit)
{
    std::vector<uint8_t> out;
    // High byte first: 0x1234 goes out as 0x12, 0x34. put32 is built on this and sends its upper
    // half first, so both sizes keep the same byte order.
    const auto put16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    const auto put32 = [&](uint32_t v) {
        put16(uint16_t(v >> 16));
        put16(uint16_t(v));
    };
    put16(hit.flags);
    put16(hit.stunDuration);
    // The order is fixed by the reader: the test below gets 1, 2, 3, -4 and 9 back as cold, fire,
    // lightning, chaos and physical. A negative amount keeps its bits through the cast, so -4 is
    // sent as FF FF FF FC. With the two 16-bit fields before and the unread value after, the
    // details come to 2 + 2 + 5 x 4 + 4 = 28 bytes.
    for (const int32_t v : {hit.cold, hit.fire, hit.lightning, hit.chaos, hit.physical}) put32(uint32_t(v));
    put32(hit.unread);
    return out;
}

// The bytes are spelled out by hand instead of coming from Details(), so a wrong field order
// shared by writer and reader could not cancel itself out here.
TEST(HitDetails, AreReadFromTheEventRecordAndShortDetailsAreNothing)
{
    Game::HitRecord record;
    record.sequence = 0x1234;
    record.target = 77;
    // Mask 0x401 (value 2 and value 7 present), value 2 = 7, value 7 = 9, value 8 = 1.
    record.details = {4, 1, 0, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 9, 0, 0, 0, 1};
    const auto hit = Game::ReadHitDetails(record);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->flags, 0x401);
    EXPECT_EQ(hit->stunDuration, 7);
    EXPECT_EQ(hit->cold, 1);
    EXPECT_EQ(hit->fire, 2);
    EXPECT_EQ(hit->lightning, 3);
    EXPECT_EQ(hit->chaos, -4);
    EXPECT_EQ(hit->physical, 9);
    EXPECT_EQ(hit->unread, 1u);
    // These two are not among the detail bytes: the seed of the stun draw is the record's sequence
    // number, and the target is the record's own target id.
    EXPECT_EQ(hit->stunSeed, 0x1234);
    EXPECT_EQ(hit->target, 77u);
    // Growing from 0 to 2 fills with zero bytes, so it is the length that is refused, whatever the
    // content. One byte less than the full size is refused too; there is no partly filled result.
    for (const size_t size : {size_t{0}, size_t{2}, Game::HitDetailsBytes - 1}) {
        record.details.resize(size);
        EXPECT_FALSE(Game::ReadHitDetails(record).has_value()) << size;
    }
}

// The columns set here hold different texts, so a test can tell from the text alone which column
// was picked: the size of the wound chooses small, medium or large, and gore moves the choice to
// the column ending in 2.
Data::BloodTypes_Row Blood()
{
    Data::BloodTypes_Row blood{};
    blood.SmallHitEffect = L"small";
    blood.MediumHitEffect = L"medium";
    blood.LargeHitEffect = L"large";
    blood.CriticalHitEffect = L"critical";
    blood.CriticalSound = L"Crit";
    blood.SmallHitEffect2 = L"small gore";
    blood.MediumHitEffect2 = L"medium gore";
    blood.LargeHitEffect2 = L"large gore";
    blood.CriticalHitEffect2 = L"critical gore";
    return blood;
}

// What gets through is the physical damage less the current shield, and it must be above zero: 50
// against 50 gives nothing, 60 against 50 leaves 10. The remainder is then weighed against maximum
// life: 10 of 100 is small, 125 - 50 = 75 is medium, 139 - 50 = 89 is large.
TEST(HitReaction, OnlyDamageBeyondTheEnergyShieldBleedsAndSounds)
{
    const Data::BloodTypes_Row blood = Blood();
    const struct {
        int32_t physical, chaos, shield, maximumLife;
        bool gore;
        bool through;
        std::wstring_view blood;
    } cases[] = {
        {40, 0, 50, 100, false, false, L""},
        {50, 0, 50, 100, false, false, L""},
        {60, 0, 50, 100, false, true, L"small"},
        {60, 0, 50, 100, true, true, L"small gore"},
        {125, 0, 50, 100, false, true, L"medium"},
        {139, 0, 50, 100, false, true, L"large"},
        // Chaos never gets through the shield.
        {0, 1000, 50, 100, false, false, L""},
        // A target without maximum life takes the strongest blood.
        {60, 0, 0, 0, false, true, L"large"},
    };
    for (const auto& c : cases) {
        Game::HitDetails hit;
        hit.physical = c.physical;
        hit.chaos = c.chaos;
        // The target is described by its maximum life, a second amount that counts with life in
        // the element shares (0 here), the current shield and the blood row. The row is passed by
        // address, so it has to outlive the call.
        const auto reaction = Game::PlanHitReaction(hit, {c.maximumLife, 0, c.shield, &blood}, c.gore);
        EXPECT_EQ(reaction.through, c.through) << c.physical;
        EXPECT_EQ(reaction.blood, c.blood) << c.physical;
        EXPECT_EQ(reaction.impactSound, c.through) << c.physical;
        EXPECT_EQ(reaction.goreSound, c.through && c.gore) << c.physical;
    }
    // Either quiet bit silences the impact and the weapon's hit effect, not the blood.
    for (const uint16_t quiet : {uint16_t{0x80}, uint16_t{0x100}}) {
        Game::HitDetails hit;
        hit.physical = 50;
        hit.flags = quiet | Game::HitFlag::MainHand;
        const auto reaction = Game::PlanHitReaction(hit, {100, 0, 0, &blood}, true);
        EXPECT_EQ(reaction.blood, L"small gore");
        EXPECT_FALSE(reaction.impactSound || reaction.goreSound);
        // -1 stands for no weapon effect, while 0 and 1 are both real choices of hand, so the
        // value cannot be tested as true or false.
        EXPECT_EQ(reaction.weaponHitEffect, -1);
    }
}

TEST(HitReaction, ChaosPlaysItsOwnParticleAndSound)
{
    Game::HitDetails hit;
    hit.chaos = 20;
    // A shield of 500 against 20 damage lets nothing through, yet the chaos element is still
    // listed: the elements do not wait for the shield to be beaten. The missing blood row is
    // accepted. 20 of 100 + 100 is a share of 10, in the lowest band, where the chaos file carries
    // a 1.
    const auto reaction = Game::PlanHitReaction(hit, {100, 100, 500, nullptr}, false);
    EXPECT_FALSE(reaction.through);
    ASSERT_EQ(reaction.elements.size(), 1u);
    EXPECT_EQ(reaction.elements[0].element, Game::HitElement::Chaos);
    EXPECT_EQ(reaction.elements[0].particle, L"Metadata/Particles/elemental_damages/default_chaos_damage1.pet");
    EXPECT_EQ(reaction.elements[0].sound, L"Audio/Sound Effects/Elemental/Chaos_Damage_0$(#).oggSG");
}

// The shares fall into three bands: up to 55, 56 to 88, and from 89. Fire counts upwards from a
// file without a number, but cold runs the other way: its highest band has the plain name and its
// lowest the 3. A common rule for the suffix would therefore give cold the wrong file.
TEST(HitReaction, ElementFilesFollowTheShareOfLifeAndShield)
{
    const std::wstring_view base = L"Metadata/Particles/elemental_damages/";
    const struct {
        Game::HitElement element;
        uint32_t share;
        std::wstring_view file;
    } cases[] = {
        {Game::HitElement::Fire, 55, L"default_fire_damage.pet"},
        {Game::HitElement::Fire, 56, L"default_fire_damage2.pet"},
        {Game::HitElement::Fire, 88, L"default_fire_damage2.pet"},
        {Game::HitElement::Fire, 89, L"default_fire_damage3.pet"},
        {Game::HitElement::Cold, 89, L"default_cold_damage.pet"},
        {Game::HitElement::Cold, 55, L"default_cold_damage3.pet"},
        {Game::HitElement::Lightning, 60, L"default_lightning_damage2.pet"},
        {Game::HitElement::Chaos, 100, L"default_chaos_damage3.pet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Game::ElementParticle(c.element, c.share), std::wstring(base) + std::wstring(c.file)) << c.share;
    // A fire hit of exactly 55 % of life and shield together, then 56 %: elements in the
    // order fire, cold, lightning, chaos.
    Game::HitDetails hit;
    hit.fire = 55;
    hit.lightning = 1;
    hit.cold = 1;
    // The share is taken of 60 + 40 = 100, so 55 fire stays in the lowest band. Against life alone
    // 55 of 60 would be 91 and choose the third file. Chaos is left at zero and gets no entry,
    // hence three elements and not four.
    auto reaction = Game::PlanHitReaction(hit, {60, 40, 0, nullptr}, false);
    ASSERT_EQ(reaction.elements.size(), 3u);
    EXPECT_EQ(reaction.elements[0].particle, std::wstring(base) + L"default_fire_damage.pet");
    EXPECT_EQ(reaction.elements[1].element, Game::HitElement::Cold);
    EXPECT_EQ(reaction.elements[2].element, Game::HitElement::Lightning);
    hit.fire = 56;
    reaction = Game::PlanHitReaction(hit, {60, 40, 0, nullptr}, false);
    EXPECT_EQ(reaction.elements[0].particle, std::wstring(base) + L"default_fire_damage2.pet");
    // With nothing to divide by, the share is the largest value there is instead of a division by
    // zero. That puts it above every band limit, which is why a target without maximum life gets
    // the strongest blood.
    EXPECT_EQ(Game::HitShare(10, 0), std::numeric_limits<uint32_t>::max());
}

// A stun needs a duration above zero. Without a shield it then succeeds; with one, the next value
// of the random step from the seed must be even, so seed 1 fails and seed 2 stuns. The draw
// depends on nothing but the seed, so the same hit gives the same answer wherever it is planned.
TEST(HitReaction, StunsWithoutShieldOrOnAnEvenDraw)
{
    // PMStep(1) = 16807 is odd, PMStep(2) = 33614 even.
    const struct {
        uint16_t duration, seed, flags;
        int32_t shield;
        bool stunned, interrupt, notifying;
    } cases[] = {
        {500, 1, 0, 0, true, true, false},
        {500, 1, 0, 10, false, false, false},
        {500, 2, 0, 10, true, true, false},
        {0, 2, 0, 0, false, false, false},
        // The notifying stun replaces the interruption and is asked for whatever the draw.
        {500, 1, 0x40, 10, false, false, true},
        {500, 2, 0x40, 10, true, false, true},
        {0, 1, 0x40, 0, false, false, true},
    };
    for (const auto& c : cases) {
        Game::HitDetails hit;
        hit.stunDuration = c.duration;
        hit.stunSeed = c.seed;
        hit.flags = c.flags;
        const auto reaction = Game::PlanHitReaction(hit, {100, 100, c.shield, nullptr}, false);
        // The three results are separate: an ordinary stun sets stunned and interrupt together,
        // the flag 0x40 clears interrupt but leaves stunned to the draw, and notifyingStun follows
        // the flag even when the duration is 0.
        EXPECT_EQ(reaction.stunned, c.stunned) << c.duration << " " << c.seed << " " << c.shield;
        EXPECT_EQ(reaction.interrupt, c.interrupt) << c.duration << " " << c.seed << " " << c.shield;
        EXPECT_EQ(reaction.notifyingStun, c.notifying) << c.duration << " " << c.seed << " " << c.shield;
        // The duration is converted from milliseconds whether or not the stun succeeded: 500 gives
        // 0.5 in the rows where stunned is false as well.
        EXPECT_FLOAT_EQ(reaction.stunSeconds, c.duration / 1000.0f);
    }
}

// The damage amounts stay at their defaults, so the flags alone decide. 0x200 changes the hand
// from 1 to 0. The physical particle needs 0x1 and is held back by 0x4: 0x0005 has both and shows
// none. 0x20 brings the critical particle and 0x800 the knockback.
TEST(HitReaction, FlagsChooseTheHandThePhysicalParticleAndTheCritical)
{
    const Data::BloodTypes_Row blood = Blood();
    const struct {
        uint16_t flags;
        int32_t hand;
        bool physical;
        std::wstring_view critical;
    } cases[] = {
        {0x0001, 1, true, L""},
        {0x0201, 0, true, L""},
        {0x0005, 1, false, L""},
        {0x0021, 1, true, L"critical"},
        {0x0820, 1, false, L"critical"},
    };
    for (const auto& c : cases) {
        Game::HitDetails hit;
        hit.flags = c.flags;
        const auto reaction = Game::PlanHitReaction(hit, {100, 0, 0, &blood}, false);
        EXPECT_EQ(reaction.weaponHitEffect, c.hand) << c.flags;
        EXPECT_EQ(reaction.physicalParticle, c.physical) << c.flags;
        EXPECT_EQ(reaction.criticalParticle, c.critical) << c.flags;
        // The critical sound and the critical particle come as a pair; one without the other fails
        // here.
        EXPECT_EQ(reaction.criticalSound.empty(), c.critical.empty()) << c.flags;
        EXPECT_EQ(reaction.knockback, (c.flags & 0x800) != 0) << c.flags;
    }
    Game::HitDetails critical;
    critical.flags = Game::HitFlag::Critical;
    // The table holds just the last part of the path, and the fixed folder is put in front of it.
    // Gore is on in this call and leaves the sound as it is.
    EXPECT_EQ(Game::PlanHitReaction(critical, {100, 0, 0, &blood}, true).criticalSound,
              L"Audio/Sound Effects/WeaponImpacts/Critical/Crit");
}

// Keeps what it is told in order of arrival, so a test can check the number of stuns as well as
// the duration and the attacker. The actor holds a plain pointer to it, so it must be removed
// before it goes out of scope.
class StunListener : public Game::ActorListener {
public:
    void OnStunned(float duration, Game::GameObject* attacker) override { told.emplace_back(duration, attacker); }
    std::vector<std::pair<float, Game::GameObject*>> told;
};

struct HitCounter {
    void OnHit(const Game::HitRecord*) { ++hits; }
    int hits = 0;
};

// Two actors of one type in one world. A test builds a record for a target and fires the
// attacker's hitEvent with it; the reaction looks the target up by id and plays on its visual, and
// the tests read the result from the target's events, particle effects and sound classification.
class HitOnTarget : public ClientObjectFixture {
protected:
    // The actors' tables come from the sample pack.
    HitOnTarget() : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
    {
        // Has to come before the first object is made, because making an actor needs the tables in
        // the pack.
        File::SetProcessPack(pack_.get());
        // A body with bones to bleed from.
        UseRiggedBody(L"BoneGroups { } ParticleEffects { } SoundEvents { }");
        const auto type = Type("fighter", L"Pathfinding { } Stats { } Life { } Actor { }\r\n", L"Render { }\r\n");
        attacker_ = &Make(type);
        target_ = &Make(type);
    }
    ~HitOnTarget() override
    {
        // The objects go first, while the pack and the audio device they may use still exist: this
        // body runs before the members are destroyed. The process pack is a plain pointer to
        // pack_, so it is cleared before pack_ is released.
        world_.GetObjectManager().Clear();
        File::SetProcessPack(nullptr);
    }
    static Game::Actor& ActorOf(const Game::GameObject& object)
    {
        return Get<Game::Actor>(object, Game::ActorType::ComponentName);
    }
    // Stores the seed as the sequence number and the id of the given object as the target, the
    // places ReadHitDetails takes them from. The details are turned into bytes at once, so later
    // changes to the hit do not reach a record already made.
    Game::HitRecord Record(const Game::GameObject& target, const Game::HitDetails& hit) const
    {
        Game::HitRecord record;
        record.target = target.Id();
        record.sequence = hit.stunSeed;
        record.details = Details(hit);
        return record;
    }

    // The impact sounds load their buffers on a device of their own, whatever the
    // process's audio driver is.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    // Declared after audio_, so it is destroyed before the device it refers to.
    Audio::ScopedAudioDevice useAudio_{audio_};
    // decltype does not evaluate its operand: no pack is opened here, the member merely takes the
    // pointer type that Open returns.
    decltype(File::PackFile::Open(L"", false)) pack_;
    Game::GameObject* attacker_ = nullptr;
    Game::GameObject* target_ = nullptr;
};

TEST_F(HitOnTarget, TheTargetHearsTheHitAndIsStunned)
{
    StunListener stuns;
    HitCounter received;
    ActorOf(*target_).AddListener(&stuns);
    ActorOf(*target_).hitReceivedEvent.Add(&received, &HitCounter::OnHit);
    Game::HitDetails hit;
    hit.physical = 5;
    hit.stunDuration = 250;
    hit.flags = Game::HitFlag::NotifyingStun;
    Game::HitRecord record = Record(*target_, hit);
    // The arguments are the record, the source of stats and the point of impact; the last two may
    // be null. The event is fired on the attacker although the effects are checked on the target.
    ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, nullptr);
    EXPECT_EQ(received.hits, 1);
    ASSERT_EQ(stuns.told.size(), 1u);
    EXPECT_FLOAT_EQ(stuns.told[0].first, 0.25f);
    // The attacker is not named in the record. It is the object whose hitEvent was fired.
    EXPECT_EQ(stuns.told[0].second, attacker_);

    // Short details, an unknown target and a target flagged for removal do nothing.
    Game::HitRecord shortRecord = record;
    // One byte less than the 28 is enough for the hit to be dropped as a whole: not even the hit
    // counter moves.
    shortRecord.details.pop_back();
    ActorOf(*attacker_).hitEvent.Invoke(&shortRecord, nullptr, nullptr);
    Game::HitRecord nobody = record;
    nobody.target = 999999;
    ActorOf(*attacker_).hitEvent.Invoke(&nobody, nullptr, nullptr);
    EXPECT_EQ(received.hits, 1);
    EXPECT_EQ(stuns.told.size(), 1u);
    // Both observers are locals and the target lives on until the fixture's destructor, so leaving
    // them registered would leave the actor with dangling pointers.
    ActorOf(*target_).RemoveListener(&stuns);
    ActorOf(*target_).hitReceivedEvent.Remove(&received, &HitCounter::OnHit);
}

// While it lives, the actor type bleeds the sample blood impact for every kind of hit.
class TargetBleeds {
public:
    // Makes a one-row table in memory and points the actor type at it. The four string columns
    // share one effect file, so a test can count effects without caring which size of wound was
    // chosen.
    explicit TargetBleeds(Game::ActorType& type) : type_(type)
    {
        Data::TableWriter rows(44);
        const uint32_t r = rows.AddRow();
        for (const uint32_t column : {4u, 8u, 12u, 16u})
            rows.String(r, column, L"Metadata/Particles/elemental_damages/blood_impacts/blood1_impact.pet");
        table_ = Data::GetTableFromBytes<Data::BloodTypes_Row>(own_, rows.Bytes());
        type_.bloodType = Data::RowRef<Data::BloodTypes_Row>(table_, &table_->Rows()[0]);
    }
    // The type outlives this object, so the reference is taken back before the table it points
    // into is released.
    ~TargetBleeds() { type_.bloodType = {}; }
    // The destructor clears the type's blood row, so destroying a copy would end the bleeding
    // while the first object is still in use.
    TargetBleeds(const TargetBleeds&) = delete;
    TargetBleeds& operator=(const TargetBleeds&) = delete;

private:
    Game::ActorType& type_;
    // Declared before table_, so the handle is released while its manager still exists.
    Resource::ResourceManager own_;
    Data::TableHandle<Data::BloodTypes_Row> table_;
};

// The expected numbers follow the plan for a shield of 50: 40 gives nothing, 60 gives one blood
// effect, and 0x80 keeps the blood but silences the impact. 1000 chaos shows its own particle
// without an impact. 0x21 makes three effects: the blood, the physical particle and the critical
// one.
TEST_F(HitOnTarget, OnlyWhatGetsThroughTheShieldBleedsButChaosAlwaysShows)
{
    const TargetBleeds bleeds(ActorOf(*target_).Type());
    Game::GetLifeComponent(*target_)->EnergyShield().SetFromServer(50, 0, 0);
    const auto& effects =
        Get<Animation::ParticleEffectsComponent>(*Game::GetAnimatedComponent(*target_)->GetAnimatedObject(),
                                                 Animation::ComponentNames::ParticleEffects)
            .Effects();
    // The impact sound classifies the target's sounds by the attacker's weapon first.
    auto& key = Get<Animation::SoundEvents>(*Game::GetAnimatedComponent(*target_)->GetAnimatedObject(),
                                            Animation::SoundEventsType::ComponentName)
                    .Classification();
    const size_t weapon = static_cast<size_t>(Audio::SoundCategory::WeaponKind);
    const uint32_t attackerWeapon = ActorOf(*attacker_).MainHandValue() - 1;
    const struct {
        int32_t physical, chaos;
        uint16_t flags;
        size_t effects;
        bool impact;
    } cases[] = {
        {40, 0, 0, 0, false},
        {60, 0, 0, 1, true},
        {60, 0, 0x80, 1, false},
        {0, 1000, 0x10, 1, false},
        {60, 0, 0x21, 3, true},
    };
    // Effects pile up on the visual from case to case, so each case is judged by the difference
    // and not by the total.
    size_t before = 0;
    for (const auto& c : cases) {
        // 99 is a marker. The impact sound overwrites it with the attacker's weapon, so finding 99
        // still there after the hit shows that no impact sound was started.
        key[weapon] = 99;
        Game::HitDetails hit;
        hit.physical = c.physical;
        hit.chaos = c.chaos;
        hit.flags = c.flags;
        Game::HitRecord record = Record(*target_, hit);
        ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, nullptr);
        EXPECT_EQ(effects.BoneEffects().size() - before, c.effects) << c.physical << " " << c.chaos;
        EXPECT_EQ(key[weapon], c.impact ? attackerWeapon : 99u) << c.physical << " " << c.flags;
        before = effects.BoneEffects().size();
    }
}

TEST_F(HitOnTarget, AHitWithAnImpactBleedsAtItsImpact)
{
    const TargetBleeds bleeds(ActorOf(*target_).Type());
    const auto& effects =
        Get<Animation::ParticleEffectsComponent>(*Game::GetAnimatedComponent(*target_)->GetAnimatedObject(),
                                                 Animation::ComponentNames::ParticleEffects)
            .Effects();
    Game::HitDetails hit;
    hit.physical = 60;
    Game::HitRecord record = Record(*target_, hit);
    // Without an impact the blood aims at the target's middle; with one, at the impact.
    ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, nullptr);
    ASSERT_EQ(effects.BoneEffects().size(), 1u);
    // A copy, not a reference: the second hit adds to the same list, which may move its entries.
    const Platform::D3DXVECTOR3 middle = effects.BoneEffects()[0].target;
    const Platform::D3DXVECTOR3 centre = Game::HitPointOf(*target_);
    // An offset of 3, -4 and 0 has the length 5, since 9 + 16 = 25. The test compares that length
    // and not the coordinates, so it holds even if the effect's target is kept in the visual's own
    // axes.
    const Game::HitImpact impact{centre.x + 3.0f, centre.y - 4.0f, centre.z};
    ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, &impact);
    ASSERT_EQ(effects.BoneEffects().size(), 2u);
    const Platform::D3DXVECTOR3 aimed = effects.BoneEffects()[1].target;
    // The target stands unturned and unscaled: 5 units from its middle.
    EXPECT_NEAR(std::hypot(aimed.x - middle.x, aimed.y - middle.y, aimed.z - middle.z), 5.0f, 1e-3f);
}

TEST_F(HitOnTarget, AnActorCannotStunOrKnockBackItself)
{
    Game::HitDetails hit;
    hit.stunDuration = 250;
    Game::HitRecord record = Record(*attacker_, hit);
    const Stats::StatLookup& stats = Get<Game::StatsComponent>(*attacker_, Game::StatsType::ComponentName).Lookup();
    // Written as try and catch so that the message can be compared as well as the type;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        ActorOf(*attacker_).hitEvent.Invoke(&record, &stats, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Actor is trying to stun itself.");
    }
    // Without a stat source the stun goes ahead; a knockback never does.
    EXPECT_NO_THROW(ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, nullptr));
    // The stun is taken out so that the error expected next can come from the knockback alone. The
    // record is then built again, because the old one still holds the bytes of the stun.
    hit.stunDuration = 0;
    hit.flags = Game::HitFlag::Knockback;
    record = Record(*attacker_, hit);
    EXPECT_THROW(ActorOf(*attacker_).hitEvent.Invoke(&record, nullptr, nullptr), std::runtime_error);
}

class StuckArrowsOnABody : public ClientObjectFixture {
protected:
    StuckArrowsOnABody()
    {
        UseRiggedBody(L"FixedMesh { fixed_mesh = \"" + Path("body.fmt") + L"\" }");
        arrow_ = WriteAo("arrow", BodyMetadata, L"", L"");
        WriteAoc("arrow", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") + L"\" }");
    }
    // The counter gives each call a type name of its own, since the Render keys differ from test
    // to test.
    Game::Render& Made(const std::wstring& keys)
    {
        auto& object = Make(Type("target" + std::to_string(++count_), L"", L"Render { " + keys + L" }\r\n"));
        return *Game::GetRenderComponent(object);
    }
    std::shared_ptr<Game::AnimatedObject> Arrow()
    {
        return std::make_shared<Game::AnimatedObject>(AsObjectType(Load(arrow_)));
    }
    // Arrows are tracked in two places: the list in Render, which knows their order, and this
    // component of the shown visual, which holds the attachments. The tests look at both, as they
    // have to agree.
    static Game::AttachedAnimatedObject& Attached(const Game::Render& render)
    {
        return Get<Game::AttachedAnimatedObject>(*Game::GetAnimatedComponent(render.Owner())->GetAnimatedObject(),
                                                 Game::AttachedAnimatedObjectType::ComponentName);
    }

    std::wstring arrow_;
    int count_ = 0;
};

// Ten arrows is the limit, and the oldest makes room: after eleven the list begins with arrows[1].
// The vector keeps the removed arrow alive, so its address cannot be reused by a later one and
// mistaken for it.
TEST_F(StuckArrowsOnABody, TheEleventhArrowRemovesTheFirst)
{
    Game::Render& render = Made(L"");
    std::vector<std::shared_ptr<Game::AnimatedObject>> arrows;
    for (int i = 0; i < 11; ++i) {
        arrows.push_back(Arrow());
        render.AttachArrow(arrows.back());
    }
    ASSERT_EQ(render.Arrows().Arrows().size(), 10u);
    EXPECT_FALSE(Attached(render).IsAttached(arrows[0]));
    for (int i = 1; i < 11; ++i) EXPECT_TRUE(Attached(render).IsAttached(arrows[i])) << i;
    EXPECT_EQ(render.Arrows().Arrows().front().object, arrows[1]);
    const Game::Attachment& stuck = Attached(render).Attachments().at(arrows[1].get());
    EXPECT_GE(stuck.point, 0);
    EXPECT_EQ(stuck.transform, stuck.ownTransform);
    // Empties the list and the attachments together; an arrow left in one of them would stay on
    // the visual without an owner, or be listed without being shown.
    render.DetachAllArrows();
    EXPECT_TRUE(render.Arrows().Arrows().empty());
    EXPECT_TRUE(Attached(render).Attachments().empty());
}

TEST_F(StuckArrowsOnABody, SquashedOrRefusingObjectsTakeNoArrows)
{
    Game::Render& squashed = Made(L"");
    squashed.scaleX = 0.5f;
    // A refusal is silent: no error is raised, and the caller has to look at the list to learn
    // that the arrow was not taken.
    squashed.AttachArrow(Arrow());
    EXPECT_TRUE(squashed.Arrows().Arrows().empty());
    Game::Render& refusing = Made(L"allow_attached_arrows = false");
    refusing.AttachArrow(Arrow());
    EXPECT_TRUE(refusing.Arrows().Arrows().empty());
    EXPECT_TRUE(Attached(refusing).Attachments().empty());
}

TEST_F(StuckArrowsOnABody, FadingArrowsGoThreeSecondsAfterArriving)
{
    Game::Render& render = Made(L"fade_arrows = true");
    const auto arrow = Arrow();
    render.AttachArrow(arrow);
    // The age of an arrow is the time passed to Update: 2.9 seconds are not enough, and 2.9 + 0.2
    // = 3.1 are past the limit.
    render.Update(2.9f);
    EXPECT_TRUE(Attached(render).IsAttached(arrow));
    render.Update(0.2f);
    EXPECT_FALSE(Attached(render).IsAttached(arrow));
    EXPECT_TRUE(render.Arrows().Arrows().empty());
    // Without "fade_arrows" they stay.
    Game::Render& keeping = Made(L"");
    // The same arrow can be used again because the first object has let go of it.
    keeping.AttachArrow(arrow);
    keeping.Update(10.0f);
    EXPECT_EQ(keeping.Arrows().Arrows().size(), 1u);
}

TEST(ArrowLocalTransform, LongTranslationsAreCutToTen)
{
    Platform::D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    const struct {
        float x;
        float expected;
    } cases[] = {{3.0f, 3.0f}, {7.0f, 7.0f}, {40.0f, 10.0f}};
    for (const auto& c : cases) {
        Platform::D3DXMATRIX arrow;
        // Arrow and object are both shifted by 100, so a result relative to the object is 3, 7 or
        // 40. Without taking the object's place out, the first case would be 103 and be cut to 10.
        Platform::D3DXMatrixTranslation(&arrow, c.x + 100.0f, 0.0f, 0.0f);
        Platform::D3DXMATRIX object;
        Platform::D3DXMatrixTranslation(&object, 100.0f, 0.0f, 0.0f);
        const Platform::D3DXMATRIX local = Game::ArrowLocalTransform(arrow, identity, object);
        // Row 3 of the matrix holds the translation. The cut applies there alone: the check of
        // m[0][0] shows that the axes are not shortened with it, even when 40 becomes 10.
        EXPECT_NEAR(local.m[3][0], c.expected, 1e-3f) << c.x;
        EXPECT_NEAR(local.m[0][0], 1.0f, 1e-5f) << c.x;
    }
}

}  // namespace
