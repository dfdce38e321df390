// ZombieBossExtract: the zombie boss pulls out its sword (a throw animation) and then
// stands in its "WithSword" stance. It uses no skill data, has no range limit and is
// never interrupted.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Actions {

struct ActionRegistration;

class ZombieBossExtract : public Action {
public:
    static constexpr uint32_t ThrowKind = 27;

    ZombieBossExtract(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return std::numeric_limits<int32_t>::max(); }
    bool IsInterruptible() const override { return false; }
    bool IsUninterruptible() const override { return true; }
    // The "contact" moment; nothing happens there yet.
    virtual void OnContact() {}
};

// Appends the monster actions' rows to the registration table.
void AppendMonsterActionRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
