// What the storms and the boss's stance-bound skills show: a falling rock or bolt at
// each strike of the schedule when its time comes (the strike itself lands later), the
// boss's explosion sized by the shared cast, its laser stretched to where the beam ends,
// and the boss hidden while it travels.
#pragma once

#include "actions/monsters/StanceBound.h"
#include "actions/monsters/Storms.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>

namespace Skills {

// The rock's row: for k = 0 to 3 a draw on [0, k] from a Mersenne twister seeded with
// the seed; the last k that drew 0 picks row 100 + k.
uint32_t RockRow(uint32_t seed);

// The laser's end before the line walk: 240 world units from the caster in the sum of
// both axes, towards the aim; the caster's own point when the aim is the caster.
Utility::Point LaserReach(Utility::Point caster, Utility::Point aim);
// The laser beam's length factor: drawn distance / 435.
inline constexpr float LaserLengthPerUnit = 0.0022988506f;

// Shows each scheduled point when its time comes, before the shared update lands it.
template <class Self, class Shared> class ScheduledFalls : public Presentation<Self, Shared> {
public:
    using Presentation<Self, Shared>::Presentation;

    void Update(float elapsed) override
    {
        // An ended copy is taken off the actor's list (and destroyed) by the shared update.
        if (this->ended) {
            Shared::Update(elapsed);
            return;
        }
        Shared::Update(elapsed);
        if (this->ended || !this->active) return;
        while (nextShown < this->schedule.size() && this->elapsed >= this->schedule[nextShown].time)
            static_cast<Self&>(*this).ShowFall(this->schedule[nextShown++].point);
    }

    uint32_t nextShown = 0;
};

class ClientIncaBossRocks : public ScheduledFalls<ClientIncaBossRocks, Actions::IncaBossRocks> {
public:
    static constexpr const char* ClassName = "ClientIncaBossRocks";
    using ScheduledFalls::ScheduledFalls;

    // 300 x (100 + s) / 100.
    uint32_t GetRadius() const override;
    // One of four rocks, the same for the same strike index and sequence id, randomly turned.
    void ShowFall(Utility::Point at);
};

class ClientFireStorm : public ScheduledFalls<ClientFireStorm, Actions::FireStorm> {
public:
    static constexpr const char* ClassName = "ClientFireStorm";
    using ScheduledFalls::ScheduledFalls;

    // 18 x (100 + s) / 100.
    uint32_t GetRadius() const override;
    // The falling bolt: row 58, 134 for look variant 1, none for look variant 2.
    void ShowFall(Utility::Point at);
    // Look variant 2 shows row 137 where the strike lands; then the shared strike.
    void Strike(Utility::Point at) override;
};

class ClientIncaBossExplosion : public Presentation<ClientIncaBossExplosion, Actions::IncaBossExplosion> {
public:
    static constexpr const char* ClassName = "ClientIncaBossExplosion";
    using Presentation::Presentation;

    uint32_t GetMinimumDistance() const override { return 10; }
    // Row 26 playing "animate", scaled size x 0.1.
    void ShowExplosion(Utility::Point at, int32_t size) override;
};

class ClientIncaBossLaser : public Presentation<ClientIncaBossLaser, Actions::IncaBossLaser> {
public:
    static constexpr const char* ClassName = "ClientIncaBossLaser";
    using Presentation::Presentation;

    // Usable only in the boss's "stance2".
    bool DoCanStart() override { return StanceStartCheck(L"stance2"); }
    // The beam from the event's firing point to where the laser ends, then the shared
    // strike along the line.
    void OnCast(const Game::AnimationEventBase& event) override;
    // Where the beam ends: 240 units towards the aim, shortened to the last open unit.
    Utility::Point BeamEnd() const;
};

class ClientIncaBossTravel : public Presentation<ClientIncaBossTravel, Actions::IncaBossTravel> {
public:
    static constexpr const char* ClassName = "ClientIncaBossTravel";
    using Presentation::Presentation;

    // A travel cut short brings the boss back first.
    ~ClientIncaBossTravel() override;
    // The boss can no longer be targeted and is not drawn.
    void OnCast(const Game::AnimationEventBase& event) override;
    // Targetable and drawn again, the shared arrival, then row 104 where it stands.
    void Arrive() override;

    // From the cast to the arrival.
    bool hidden = false;
};

}  // namespace Skills
