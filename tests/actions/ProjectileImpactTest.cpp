// A projectile's clips and its end: the row's flight clip from the launch, the impact
// clip at the stop with the object kept until that clip ends, the ends without one, an
// object that goes or falls asleep first, and where its hits land.
#include "ProjectileFixture.h"
#include "actions/projectiles/ProjectileAction.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ProjectileTests;
using Utility::Point;

// A straight bolt of the given row that applies its line's hits at each hit.
class Bolt : public Actions::ProjectileAction {
public:
    Bolt(Game::Actor& actor, std::wstring path, std::vector<uint32_t>& hits)
        : ProjectileAction(actor, nullptr, Actions::NameId16("TestBolt")), path_(std::move(path)), hits_(&hits)
    {
    }
    std::unique_ptr<ProjectileAction> Clone() const override { return std::unique_ptr<ProjectileAction>(new Bolt(*this)); }
    std::wstring GetProjectileObjectPath() const override { return path_; }
    bool IsHitAvoided(const Game::Positioned&) override { return false; }
    void OnProjectileHit(Game::GameObject* target, bool) override
    {
        hits_->push_back(target ? target->Id() : 0u);
        ApplyProjectileHit();
    }

private:
    Bolt(const Bolt&) = default;
    std::wstring path_;
    std::vector<uint32_t>* hits_;
};

class ProjectileImpact : public ProjectileWorld {
protected:
    // Fires a bolt of the row at the target standing at (130, 100): the flying child.
    Bolt& FireAt(const std::wstring& path)
    {
        target_ = &Place(L"", {130, 100});
        action_ = std::make_unique<Bolt>(*actor_, path, hits_);
        action_->targetPoint = {180, 100};
        action_->Fire(Game::AnimationEvent{});
        EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
        Bolt* child = actor_->BackgroundActionCount() == 1 ? dynamic_cast<Bolt*>(actor_->BackgroundActions()[0].get())
                                                            : nullptr;
        EXPECT_NE(child, nullptr);
        object_ = child->projectileObject->Id();
        return *child;
    }
    // Ticks until the bolt has hit: the ticks taken, or none within 10 s.
    std::optional<int> TickUntilHit()
    {
        for (int tick = 1; tick <= 200; ++tick) {
            Tick();
            if (!hits_.empty()) return tick;
        }
        return std::nullopt;
    }
    void Tick() { world_.GetObjectManager().Tick(Step); }
    Game::GameObject* Object() { return world_.GetObjectManager().Find(object_); }
    Game::AnimationController* Controller() { return Object() ? Game::GetShownAnimationController(*Object()) : nullptr; }

    static constexpr float Step = 0.05f;
    std::vector<uint32_t> hits_;
    std::unique_ptr<Bolt> action_;
    Game::GameObject* target_ = nullptr;
    uint32_t object_ = 0;
};

TEST_F(ProjectileImpact, TheFlightClipPlaysFromTheLaunchAndTheImpactClipKeepsTheObjectUntilItEnds)
{
    FireAt(L"Metadata/Projectiles/Clipped");
    ASSERT_NE(Controller(), nullptr);
    EXPECT_EQ(Controller()->CurrentIndex(), Controller()->FindAnimation("fly"));
    ASSERT_TRUE(TickUntilHit());
    EXPECT_EQ(hits_, std::vector<uint32_t>{target_->Id()});
    // Stopped at the target: the impact clip plays, the object and its action stay.
    ASSERT_NE(Object(), nullptr);
    EXPECT_FALSE(Object()->PendingRemoval());
    EXPECT_EQ(Controller()->CurrentIndex(), Controller()->FindAnimation("burst"));
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    int ticks = 0;
    while (Object() != nullptr && ticks < 100) {
        Tick();
        ++ticks;
    }
    // Gone once the clip has played, with its action.
    EXPECT_EQ(Object(), nullptr);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    EXPECT_GE(static_cast<float>(ticks) * Step, ImpactSeconds - Step);
    EXPECT_LE(static_cast<float>(ticks) * Step, ImpactSeconds + 2 * Step);
}

TEST_F(ProjectileImpact, WithoutAnImpactClipToPlayTheProjectileGoesAtItsStop)
{
    // No Animated component; an Animated without a controller; no impact clip named; a
    // name the clips lack (the flight loop would otherwise hold the object where it
    // stopped).
    for (const wchar_t* path : {L"Metadata/Projectiles/Test", L"Metadata/Projectiles/Uncontrolled",
                                L"Metadata/Projectiles/Unnamed", L"Metadata/Projectiles/Misnamed"}) {
        SCOPED_TRACE(std::string(path, path + wcslen(path)));
        hits_.clear();
        FireAt(path);
        ASSERT_TRUE(TickUntilHit());
        EXPECT_EQ(hits_, std::vector<uint32_t>{target_->Id()});
        EXPECT_EQ(Object(), nullptr);
        EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
        target_->RequestRemoval();
    }
}

TEST_F(ProjectileImpact, AnObjectThatGoesOrFallsAsleepFirstEndsItsAction)
{
    const struct {
        const char* name;
        bool inFlight;
        bool asleep;
    } cases[] = {
        {"removed in flight", true, false},
        {"asleep in flight", true, true},
        {"removed during the impact", false, false},
        {"asleep during the impact", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hits_.clear();
        FireAt(L"Metadata/Projectiles/Clipped");
        if (c.inFlight) {
            Tick();
            ASSERT_TRUE(hits_.empty());
        } else {
            ASSERT_TRUE(TickUntilHit());
            ASSERT_NE(Object(), nullptr);
        }
        Game::WorldObjectManager& manager = world_.GetObjectManager();
        if (c.asleep)
            manager.Sleep(object_);
        else
            Object()->RequestRemoval();
        manager.FlushPending();
        Tick();
        EXPECT_EQ(Object(), nullptr);
        EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
        // A bolt taken away in flight hits nothing.
        EXPECT_EQ(hits_.size(), c.inFlight ? 0u : 1u);
        target_->RequestRemoval();
    }
}

TEST_F(ProjectileImpact, TheHitsOfAProjectileLandWhereItIs)
{
    struct Heard {
        void On(const Game::HitRecord* record, const Stats::StatLookup*, const Game::HitImpact* impact)
        {
            targets.push_back(record->target);
            impacts.push_back(impact ? std::optional<Game::HitImpact>(*impact) : std::nullopt);
        }
        std::vector<uint32_t> targets;
        std::vector<std::optional<Game::HitImpact>> impacts;
    } heard;
    actor_->hitEvent.Add(&heard, &Heard::On);
    Bolt& bolt = FireAt(L"Metadata/Projectiles/Clipped");
    Game::HitRecord record;
    record.sequence = bolt.sequenceId;
    record.childIndex = bolt.childIndex;
    record.target = target_->Id();
    record.ready = 1;
    actor_->AddPendingHit(record);
    ASSERT_TRUE(TickUntilHit());
    ASSERT_EQ(heard.targets, std::vector<uint32_t>{target_->Id()});
    ASSERT_TRUE(heard.impacts[0]);
    // The object stays through its impact clip where it stopped.
    const auto& place = static_cast<const Game::Positioned&>(Object()->GetPositioned());
    EXPECT_EQ(heard.impacts[0]->x, place.Drawn().x);
    EXPECT_EQ(heard.impacts[0]->y, place.Drawn().y);
    EXPECT_EQ(heard.impacts[0]->z, place.GetZ());
    // Short of the target, in front of the shooter.
    EXPECT_GT(place.Position().x, 100);
    EXPECT_LT(place.Position().x, 130);
    actor_->hitEvent.Remove(&heard, &Heard::On);
}

}  // namespace
