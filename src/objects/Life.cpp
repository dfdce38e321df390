// Pools, recovery, buffs, death and revival of the Life component.
#include "objects/Life.h"

#include "app/Log.h"
#include "app/MathHelpers.h"
#include "app/Wrapping.h"
#include "data/ObjectRules.h"
#include "network/SocketStream.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/Stats.h"
#include "objects/World.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Game {

namespace {

// Turns a rate per minute into one per second: a stat of 600 over a tick of 0.5 seconds gives 5
// points.
constexpr float PerMinute = 1.0f / 60.0f;

// Saturates at the 32-bit limits, so sums made in 64 bits cannot wrap round when stored.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- pools ---------------------------------------------------------------------

int32_t LifePool::Unreserved() const
{
    // The percent share is rounded up: a maximum of 101 with 50 percent reserved loses 51 and
    // leaves 50, before the flat part is taken.
    const double percent = std::ceil(static_cast<double>(maximum_) * reservedPercent_ * 0.01);
    const int64_t left = static_cast<int64_t>(maximum_) - Utility::CheckedFloatToInt<int64_t>(percent) - reservedFlat_;
    return Clamp32(std::max<int64_t>(0, left));
}

int32_t LifePool::GetPercent() const
{
    if (maximum_ == 0) return 0;
    if (current_ > maximum_) return 100;
    // The division truncates, so 1 of 300 gives 0 percent even though the pool is not empty. The
    // product is made in 64 bits to avoid overflow.
    return Clamp32(static_cast<int64_t>(current_) * 100 / maximum_);
}

bool LifePool::IsUsable() const
{
    if (maximum_ <= 0) return false;
    // Life needs at least one unreserved point. The other pools stay usable when fully reserved,
    // since Unreserved never goes below 0.
    return kind_ == Kind::Life ? Unreserved() > 0 : Unreserved() >= 0;
}

void LifePool::SetCurrent(int32_t value)
{
    // Unreserved is never negative, which keeps the clamp's bounds in order. The carried fraction
    // is left as it is.
    const int32_t clamped = std::clamp(value, 0, Unreserved());
    if (clamped == current_) return;
    current_ = clamped;
    owner_->MarkPoolsChanged();
    owner_->SetChanged(true);
}

void LifePool::ResetRechargeDelay()
{
    // The base delay is 6 seconds; a stat of 50 gives a speed of 1.5 and a delay of 4 seconds.
    const float speed = 1.0f + static_cast<float>(owner_->Stat(LifeStats::RechargeFaster)) * 0.01f;
    // A speed of 0 or less (stats can be negative) would give no finite delay.
    rechargeDelay_ = speed > 0.0f ? 6.0f / speed : 6.0f;
}

void LifePool::ReduceRechargeDelay(float elapsed)
{
    rechargeDelay_ -= elapsed;
    // Only the end of the wait is marked as a change. Tick tests the delay before it calls this,
    // so recharge starts on the following tick at the earliest.
    if (rechargeDelay_ <= 0.0f) owner_->MarkPoolsChanged();
}

// The whole-number path. Unlike ApplyDamage, a loss larger than the energy shield stops at 0 here
// and does not carry on into life.
void LifePool::Change(int32_t delta, uint32_t killer)
{
    const int32_t sum = Clamp32(static_cast<int64_t>(current_) + delta);
    switch (kind_) {
    case Kind::Mana:
        SetCurrent(sum);
        return;
    case Kind::EnergyShield:
        if (delta < 0) ResetRechargeDelay();
        SetCurrent(sum);
        return;
    case Kind::Life:
        // A dead pool ignores further changes, so healing cannot bring the object back and a
        // second blow cannot run Kill again.
        if (current_ <= 0) return;
        // Losing life also restarts the energy shield's wait, even when the shield itself was not
        // touched.
        if (delta < 0) owner_->EnergyShield().ResetRechargeDelay();
        // With CannotDie a lethal change asks for 1 point instead and returns before Kill can be
        // reached.
        if (sum <= 0 && owner_->Stat(LifeStats::CannotDie) != 0) {
            SetCurrent(1);
            return;
        }
        SetCurrent(sum);
        // Tested after the clamp, so a positive sum that the reservations cut down to 0 kills as
        // well.
        if (current_ <= 0) owner_->Kill(killer);
        return;
    }
}

// Whole points go to current_ and the rest is carried to the next call. With 10 points and a
// fraction of 0.5, -3.75 makes -3.25: 7 points stay and the fraction becomes -0.25. The unreserved
// limit is not applied here; AddFraction does that for gains.
float LifePool::ApplyGeneric(float amount)
{
    const float x = amount + fraction_;
    const float whole = std::trunc(x);
    const int64_t current = static_cast<int64_t>(current_) + Utility::CheckedFloatToInt<int32_t>(whole);
    // Subtracting infinity from itself would leave NaN in the fraction and spoil every later sum,
    // so a non-finite amount carries nothing.
    const float rest = std::isfinite(x) ? x - whole : 0.0f;
    float overflow = 0.0f;
    if (current <= 0) {
        // The part past 0 keeps its minus sign: 2 points hit by -5.5 leave -3 and a rest of -0.5,
        // so -3.5 is handed back.
        overflow = rest + static_cast<float>(current);
        current_ = 0;
        fraction_ = 0.0f;
    } else {
        current_ = Clamp32(current);
        fraction_ = rest;
    }
    owner_->MarkPoolsChanged();
    return overflow;
}

// Damage runs from the energy shield into life; mana's excess is only returned. A shield of 10
// with no fraction that takes -15 passes -5 on to life.
float LifePool::ApplyDamage(float amount, bool nonLethal)
{
    switch (kind_) {
    case Kind::Mana:
        return ApplyGeneric(amount);
    case Kind::EnergyShield: {
        const float overflow = ApplyGeneric(amount);
        if (overflow < 0.0f) return owner_->LifeOf().ApplyDamage(overflow, nonLethal);
        return 0.0f;
    }
    case Kind::Life:
        break;
    }
    // Life that is already gone absorbs nothing: the whole amount goes back and Kill is not run
    // twice.
    if (current_ <= 0) return amount;
    if ((owner_->Stat(LifeStats::CannotDie) != 0 || nonLethal) &&
        fraction_ + static_cast<float>(current_) + amount <= 1.0f) {
        // Applies only as much as brings the total to 1: with 5 points and a fraction of 0.25 that
        // is -4.25, whatever the damage was.
        ApplyGeneric(1.0f - (fraction_ + static_cast<float>(current_)));
        // The float sum may miss 1 by a rounding step; the rule is exactly 1.
        current_ = 1;
        fraction_ = 0.0f;
        return 0.0f;
    }
    const float overflow = ApplyGeneric(amount);
    // No killer is known on this path. Die takes 0 as the request to look for one among the buffs.
    if (current_ <= 0) owner_->Kill(0);
    return overflow;
}

// The gain side of ApplyGeneric, with the unreserved amount as its ceiling. At 99 of 100 with a
// fraction of 0.75, adding 0.5 makes 1.25: the pool fills to 100 and the remaining 0.25 is
// dropped, so a full pool stores no surplus.
void LifePool::AddFraction(float amount)
{
    const float x = amount + fraction_;
    const float whole = std::trunc(x);
    const int64_t current = static_cast<int64_t>(current_) + Utility::CheckedFloatToInt<int32_t>(whole);
    fraction_ = std::isfinite(x) ? x - whole : 0.0f;
    const int32_t unreserved = Unreserved();
    if (current >= unreserved) {
        current_ = unreserved;
        fraction_ = 0.0f;
    } else {
        current_ = Clamp32(current);
    }
    owner_->MarkPoolsChanged();
}

void LifePool::OnMaximumChanged(bool keepPercent)
{
    // Must be read before maximum_ is replaced, because the percent is measured against the old
    // maximum.
    const int32_t percent = GetPercent();
    maximum_ = owner_->Stat(maximumStat_);
    if (keepPercent) {
        // Half of 100 becomes 150 when the maximum rises to 300. Without keepPercent current_
        // stays as it was, even above the new maximum.
        current_ = Clamp32(static_cast<int64_t>(percent) * maximum_ / 100);
        if (kind_ == Kind::Life) {
            // Rescaling must not kill. Life that is wholly reserved gets 1 point, and so does life
            // that rounds down to nothing, such as 1 percent of a new maximum of 50.
            if (Unreserved() < 1 && maximum_ > 0) current_ = 1;
            else if (current_ < 1 && percent > 0) current_ = 1;
        }
    }
    owner_->MarkPoolsChanged();
}

void LifePool::SetFromServer(int32_t current, int32_t reservedFlat, uint8_t reservedPercent)
{
    // A repeat of the known values marks nothing, so it causes no needless message to the
    // listeners. Otherwise the values are stored without a clamp, and the carried fraction stays.
    if (current == current_ && reservedFlat == reservedFlat_ && reservedPercent == reservedPercent_) return;
    current_ = current;
    reservedFlat_ = reservedFlat;
    reservedPercent_ = reservedPercent;
    owner_->MarkPoolsChanged();
}

// ---- type ----------------------------------------------------------------------

std::unique_ptr<Component> LifeType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Life>(owner, *this);
}

bool LifeType::SetString(const std::string& key, const std::wstring& value)
{
    VorkScript* script = key == "on_death"          ? &onDeath_
                         : key == "on_spawned_dead" ? &onSpawnedDead_
                         : key == "on_revive"       ? &onRevive_
                                                    : nullptr;
    // An unknown key is turned down before anything is parsed, so no script is altered.
    if (script == nullptr) return false;
    ParseVorkScript(value, owner_, *script);
    return true;
}

bool LifeType::SetBool(const std::string& key, bool value)
{
    if (key != "corpse_usable") return false;
    corpseUsable_ = value;
    return true;
}

void LifeType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.push_back("Positioned");
    names.push_back("Stats");
}

void LifeType::Finalise()
{
    statsIndex_ = owner_->FindComponent(StatsType::ComponentName);
    positionedIndex_ = owner_->FindComponent(PositionedType::ComponentName);
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    // The rows follow the pool numbers that RecoveryBuffs takes: life, mana, energy shield. The
    // nullptr only fills the shorter row and is skipped below, as is an id that the table lacks.
    const wchar_t* const ids[3][2] = {{L"flask_effect_life", L"life_leech"},
                                      {L"flask_effect_mana", L"mana_leech"},
                                      {L"energy_shield_leech", nullptr}};
    for (uint32_t pool = 0; pool < 3; ++pool)
        for (const wchar_t* id : ids[pool])
            if (id != nullptr)
                if (auto row = table->FindById(id)) recoveryBuffs_[pool].push_back(std::move(row));
}

// ---- component -----------------------------------------------------------------

Life::Life(ObjectInstance& owner, LifeType& type)
    : NetworkedComponent(owner), type_(&type),
      life_(LifePool::Kind::Life, *this, LifeStats::MaximumLife, LifeStats::LifeRegeneration),
      mana_(LifePool::Kind::Mana, *this, LifeStats::MaximumMana, LifeStats::ManaRegeneration),
      energyShield_(LifePool::Kind::EnergyShield, *this, LifeStats::MaximumEnergyShield,
                    LifeStats::EnergyShieldRecharge),
      corpseUsable_(type.CorpseUsable())
{
}

Life::~Life()
{
    // The Stats component holds a pointer to statWatch_, which dies with this object. The
    // component stored by OnCreated is used, and it is null if none was registered.
    if (statsRegistered_ != nullptr) statsRegistered_->RemoveListener(&statWatch_);
}

GameObject& Life::Object() const
{
    // The cast is not checked at run time: a Life may only be owned by a GameObject.
    return static_cast<GameObject&>(Owner());
}

StatsComponent* Life::FindStats() const
{
    return dynamic_cast<StatsComponent*>(Owner().GetComponent(StatsType::ComponentName));
}

int32_t Life::Stat(uint32_t id) const
{
    const StatsComponent* stats = FindStats();
    // Without a Stats component each stat reads as 0, so the maximums become 0 and the rates do
    // nothing.
    return stats != nullptr ? stats->GetStat(static_cast<Stats::StatId>(id)) : 0;
}

bool LifePool::ReleaseReservation(int32_t flat, int32_t percent)
{
    // Both amounts are tested before either is reduced, so a refused release leaves the
    // reservations untouched.
    if (reservedFlat_ < flat || int32_t{reservedPercent_} < percent) return false;
    reservedFlat_ = Utility::WrappingSub(reservedFlat_, flat);
    reservedPercent_ = static_cast<uint8_t>(reservedPercent_ - percent);
    owner_->MarkPoolsChanged();
    return true;
}

void LifePool::Reserve(int32_t flat, int32_t percent)
{
    // current_ is not lowered here; it can stand above the new unreserved amount until SetCurrent
    // or AddFraction applies the limit.
    reservedFlat_ = Utility::WrappingAdd(reservedFlat_, flat);
    reservedPercent_ = static_cast<uint8_t>(reservedPercent_ + percent);
    owner_->MarkPoolsChanged();
}

void Life::MarkPoolsChanged()
{
    // Only raises a flag. Several changes within a tick thus end in one OnPoolsChanged call, made
    // by TellPoolsChanged.
    poolsChanged_ = true;
}

template <class Call> void Life::Tell(Call&& call)
{
    // Listeners may remove themselves (or others) while they are told.
    const std::vector<LifeListener*> listeners = listeners_;
    // The copy keeps the loop valid while listeners_ changes, and the search skips a listener
    // removed in the meantime, whose pointer may be dead. One added during the round is first told
    // in the next.
    for (LifeListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(*listener);
}

void Life::AddListener(LifeListener* listener)
{
    // Adding a listener twice has no effect, so it is told once and a single removal is enough.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void Life::RemoveListener(LifeListener* listener)
{
    std::erase(listeners_, listener);
}

void Life::StatWatch::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    // Only the maximums are cached in the pools and need this watch; the rates are read anew in
    // each Tick. Passing false keeps the current amount.
    for (LifePool* pool : {&owner_.life_, &owner_.mana_, &owner_.energyShield_})
        if (static_cast<Stats::StatId>(pool->MaximumStat()) == statId) pool->OnMaximumChanged(false);
}

void Life::OnCreated()
{
    if (StatsComponent* stats = FindStats()) {
        stats->AddListener(&statWatch_);
        statsRegistered_ = stats;
    }
    life_.OnMaximumChanged(false);
    mana_.OnMaximumChanged(false);
    energyShield_.OnMaximumChanged(false);
    poolsChanged_ = true;
    // An object that starts with no life runs its spawned-dead script, then Die with the flag set:
    // listeners hear of the death, but the on_death script stays silent.
    if (life_.Current() <= 0) {
        RunVorkScript(type_->OnSpawnedDead(), Object());
        Die(0, true);
    }
}

void Life::TellPoolsChanged()
{
    // Cleared before the calls, so a change that a listener makes raises the flag again and is not
    // lost.
    poolsChanged_ = false;
    Tell([&](LifeListener& l) { l.OnPoolsChanged(*this); });
}

void Life::Tick(float e)
{
    // Stat 541 slows the buffs' clocks: at 25, one second takes 0.75 from the time left.
    const float ageing = (1.0f - static_cast<float>(Stat(541)) * 0.01f) * e;
    // Entries suppressed under the sum rule wait with their time intact, while those suppressed
    // under the longest rule keep running down. An expired buff is not removed here; that takes
    // RemoveBuff.
    for (auto& entry : buffs_)
        if (entry.state != BuffEntry::SuppressedSum && entry.buff->timeLeft > 0.0f) entry.buff->timeLeft -= ageing;
    // The dead still age their buffs, but their pools stand still. This is tested once, so a tick
    // in which life runs out still finishes the steps below.
    if (life_.Current() <= 0) return;

    auto s = [&](uint32_t id) { return static_cast<float>(Stat(id)); };
    const float damageScale = (100.0f + s(553) + s(485)) * 0.01f;

    // Life: regeneration, then degeneration.
    if (life_.Current() < life_.Unreserved() && s(251) > 0.0f) life_.AddFraction(s(251) * PerMinute * e);
    // A nonzero stat 1232 moves this degeneration to the energy shield block below, and stat 141
    // switches it off in both places. With a rate of 600, stat 316 at 50 and a scale of 1, a tick
    // of 0.1 seconds costs 0.5 life.
    if (s(1232) == 0.0f && s(359) != 0.0f && s(141) == 0.0f) {
        const float damage = damageScale * (1.0f - s(316) * 0.01f) * s(359) * PerMinute * e;
        if (damage > 0.0f) {
            life_.ApplyDamage(-damage, false);
            energyShield_.ResetRechargeDelay();
        }
    }
    // This loss takes no scale, is not stopped by stat 141 and does not restart the energy
    // shield's wait.
    const float lifeLoss = s(1106) * PerMinute * e;
    if (lifeLoss > 0.0f) life_.ApplyDamage(-lifeLoss, false);

    // Energy shield: degeneration, regeneration, then recharge.
    if (s(141) == 0.0f) {
        // The sources are added up and applied in one call; whatever the shield cannot hold goes
        // on to life and can kill.
        float damage = 0.0f;
        if (s(363) != 0.0f) damage += (100.0f + s(557) + s(553) + s(485)) * 0.01f * s(363) * PerMinute * e;
        if (s(360) != 0.0f) damage += damageScale * (1.0f - s(314) * 0.01f) * s(360) * PerMinute * e;
        if (s(1232) != 0.0f) damage += damageScale * (1.0f - s(316) * 0.01f) * s(359) * PerMinute * e;
        if (damage > 0.0f) {
            energyShield_.ApplyDamage(-damage, false);
            energyShield_.ResetRechargeDelay();
        }
        const float h = (1.0f - s(314) * 0.01f) * s(907) * PerMinute * e;
        if (h > 0.0f) {
            // Applied apart from the sum above because it is non-lethal: it may run through the
            // shield into life, but leaves 1 point there.
            energyShield_.ApplyDamage(-(damageScale * h), true);
            energyShield_.ResetRechargeDelay();
        }
    }
    // Regeneration by stat 1082 does not wait for the recharge delay; only the recharge by stat
    // 253 below does.
    if (s(1082) > 0.0f && energyShield_.Current() < energyShield_.Unreserved())
        energyShield_.AddFraction(s(1082) * PerMinute * e);
    if (energyShield_.RechargeDelay() > 0.0f)
        energyShield_.ReduceRechargeDelay(e);
    else if (energyShield_.Current() < energyShield_.Unreserved() && s(253) > 0.0f)
        energyShield_.AddFraction(s(253) * PerMinute * e);

    // Mana: regeneration, then degeneration.
    if (mana_.Current() < mana_.Unreserved() && s(252) > 0.0f) mana_.AddFraction(s(252) * PerMinute * e);
    const float manaLoss = s(1105) * PerMinute * e;
    if (manaLoss > 0.0f) mana_.ApplyDamage(-manaLoss, false);

    // Comes last so that listeners see the pools after all of the tick's gains and losses.
    if (poolsChanged_) TellPoolsChanged();
}

void Life::Die(uint32_t killer, bool spawnedDead)
{
    SetChanged(true);
    // With no killer given, the first active buff whose definition carries a degeneration stat is
    // blamed and its owner becomes the killer. Suppressed buffs are passed over. If none fits,
    // killer stays 0.
    if (killer == 0) {
        static constexpr uint32_t degenerationStats[] = {360, 363, 460, 461, 523};
        for (const auto& entry : buffs_) {
            if (entry.state != BuffEntry::Active) continue;
            const bool degenerates = std::any_of(std::begin(degenerationStats), std::end(degenerationStats),
                                                 [&](uint32_t stat) { return entry.buff->DefinitionHasStat(stat); });
            if (!degenerates) continue;
            killer = entry.buff->ownerId;
            std::wostringstream line;
            line << L"Object: " << Object().Id() << L" died to degen from buff with owner (killer): " << killer
                 << L" and aura_owner: " << entry.buff->auraOwnerId;
            Utility::LogMessage(line.str(), 149, Utility::LogLevel::Info);
            break;
        }
    }
    // Listeners are told after the killer is settled and before the on_death script runs.
    Tell([&](LifeListener& l) { l.OnDeath(*this, killer); });
    if (spawnedDead) return;
    // A killer that is not found in the world is treated like none: the script still runs, only
    // without a triggerer.
    GameObject* triggerer = killer != 0 ? FindWorldObject(killer, Object()) : nullptr;
    if (triggerer != nullptr)
        RunVorkScriptWithTriggerer(type_->OnDeath(), Object(), *triggerer);
    else
        RunVorkScript(type_->OnDeath(), Object());
}

void Life::Revive()
{
    // No pool is touched here: the caller must already have given life back, as ReadPools does.
    Tell([&](LifeListener& l) { l.OnRevive(*this); });
    RunVorkScript(type_->OnRevive(), Object());
}

namespace {

bool Stacks(uint32_t kind) { return kind == Data::StackingLongestTime || kind == Data::StackingSumOfTimes; }

bool SameDefinition(const Buff& a, const Buff& b)
{
    // Both definitions are dereferenced, so they must be set; AddBuff turns away buffs without
    // one.
    return Data::SameBuffDefinition(*a.definition, *b.definition);
}

}  // namespace

// Among entries of one stacking definition the active one is the rival to beat; the loser stays in
// the list as suppressed so that RemoveBuff can bring it back later.
void Life::AddBuff(uint32_t id, std::unique_ptr<Buff> buff)
{
    if (!buff || !buff->definition) return;
    const uint32_t kind = buff->StackingKind();
    BuffEntry::State state = BuffEntry::Active;
    if (Stacks(kind)) {
        const auto rival = std::find_if(buffs_.begin(), buffs_.end(), [&](const BuffEntry& entry) {
            return entry.state == BuffEntry::Active && SameDefinition(*entry.buff, *buff);
        });
        if (rival != buffs_.end()) {
            const BuffEntry::State suppressed =
                kind == Data::StackingLongestTime ? BuffEntry::SuppressedLongest : BuffEntry::SuppressedSum;
            // The first value decides, not the time. An active 30 holds against a new 20 and also
            // against another 30, but yields to 40. A new buff without values always gives way.
            const bool rivalKeeps = buff->values.empty() ||
                                    (!rival->buff->values.empty() && rival->buff->values[0] >= buff->values[0]);
            if (rivalKeeps) {
                state = suppressed;
            } else {
                rival->state = suppressed;
                const size_t at = static_cast<size_t>(rival - buffs_.begin());
                // An index is used because a listener may add a buff and move the vector's
                // storage. The entry passed is the one just suppressed, while RemoveBuff passes
                // the one just activated, so a listener has to look at the state.
                Tell([&](LifeListener& l) { l.OnBuffReplaced(*this, buffs_[at]); });
            }
        }
    }
    buffs_.push_back({id, std::move(buff), state});
    const size_t added = buffs_.size() - 1;
    Tell([&](LifeListener& l) { l.OnBuffAdded(*this, buffs_[added]); });
}

void Life::RemoveBuff(uint32_t id)
{
    const auto found = std::find_if(buffs_.begin(), buffs_.end(), [&](const BuffEntry& e) { return e.id == id; });
    if (found == buffs_.end()) return;
    // Moved out before the erase, so listeners receive a live entry that Buffs() no longer lists.
    BuffEntry removed = std::move(*found);
    buffs_.erase(found);
    Tell([&](LifeListener& l) { l.OnBuffRemoved(*this, removed); });
    // A successor is needed only when the active entry of a stacking definition goes; losing a
    // suppressed one changes nothing for the others.
    if (!Stacks(removed.buff->StackingKind()) || removed.state != BuffEntry::Active) return;
    BuffEntry* choice = nullptr;
    // Picks the highest first value, the earlier entry winning a tie: of 10, 30 and 30 the second
    // is chosen. The search starts after the listeners were told, so their changes to the list are
    // taken into account.
    for (auto& entry : buffs_) {
        if (!SameDefinition(*entry.buff, *removed.buff)) continue;
        if (choice == nullptr) {
            choice = &entry;
            continue;
        }
        if (entry.buff->values.empty()) continue;
        // A first choice without values has nothing to compare: the first later entry
        // with values takes its place.
        if (choice->buff->values.empty() || entry.buff->values[0] > choice->buff->values[0]) choice = &entry;
    }
    if (choice == nullptr) return;
    choice->state = BuffEntry::Active;
    const size_t at = static_cast<size_t>(choice - buffs_.data());
    Tell([&](LifeListener& l) { l.OnBuffReplaced(*this, buffs_[at]); });
}

float Life::CombinedBuffValue(const BuffEntry& entry) const
{
    std::vector<float> times;
    // Suppressed entries count too, and so does the entry itself. The result is a time, combined
    // according to the stacking kind.
    for (const auto& other : buffs_)
        if (other.buff->definition == entry.buff->definition) times.push_back(other.buff->timeLeft);
    return Data::ShownBuffTimeLeft(entry.buff->StackingKind(), entry.buff->timeLeft, times);
}

LifePool& Life::GetCostPool()
{
    return Stat(LifeStats::LifeCostsInsteadOfMana) != 0 ? life_ : mana_;
}

// Each pool is stored as soon as its record is complete, so a message that ends early leaves the
// earlier pools updated. Only the energy shield's record carries a delay.
void Life::ReadPools(Network::SocketStream& stream, bool delta)
{
    for (LifePool* pool : {&life_, &mana_, &energyShield_}) {
        const int32_t current = stream.I32();
        const int32_t flat = stream.I32();
        const uint8_t percent = stream.U8();
        const float delay = pool == &energyShield_ ? stream.F32() : 0.0f;
        if (stream.Underflow()) return;
        const int32_t before = pool->Current();
        pool->SetFromServer(current, flat, percent);
        if (pool == &energyShield_ && pool->RechargeDelay() != delay) {
            pool->SetRechargeDelay(delay);
            MarkPoolsChanged();
        }
        // Only a delta can cross between life and death here; a full state just sets the amounts.
        // Comparing before and after keeps a repeated death from running Kill again.
        if (delta && pool == &life_) {
            if (before <= 0 && current > 0) Revive();
            else if (before > 0 && current <= 0) Kill(0);
        }
    }
    const uint8_t flags = stream.U8();
    if (stream.Underflow()) return;
    corpseUsable_ = (flags & 1) != 0;
    // Told even if nothing was marked, which also serves dead objects, since Tick returns before
    // its own call for them.
    TellPoolsChanged();
}

void Life::ReadFull(Network::SocketStream& stream)
{
    const uint32_t count = stream.U32();
    if (stream.Underflow()) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = stream.U32();
        std::unique_ptr<Buff> buff = stream.Underflow() ? nullptr : ReadBuff(stream);
        // Reading stops at the first incomplete buff: those already added stay, and the pools are
        // not read.
        if (!buff) return;
        AddBuff(id, std::move(buff));
    }
    ReadPools(stream, false);
}

void Life::ReadDelta(Network::SocketStream& stream)
{
    // Each changed buff takes at least its id and a 21-byte record, each removed id 4
    // bytes: counts beyond what is left are a short message.
    constexpr uint64_t MinimumBuffBytes = 4 + 21;
    // Everything about the buffs is read before any of it is applied, so a message cut short in
    // this part changes nothing.
    std::vector<std::pair<uint32_t, std::unique_ptr<Buff>>> changed;
    const uint32_t changedCount = stream.U32();
    // The product is made in 64 bits, so a huge count cannot wrap round and pass the test.
    if (stream.Underflow() || uint64_t(changedCount) * MinimumBuffBytes > stream.Remaining()) return;
    for (uint32_t i = 0; i < changedCount; ++i) {
        const uint32_t id = stream.U32();
        std::unique_ptr<Buff> buff = stream.Underflow() ? nullptr : ReadBuff(stream);
        if (!buff) return;
        changed.emplace_back(id, std::move(buff));
    }
    const uint32_t removedCount = stream.U32();
    // Checked before the vector is sized, so a false count cannot cause a huge allocation.
    if (stream.Underflow() || uint64_t(removedCount) * 4 > stream.Remaining()) return;
    std::vector<uint32_t> removed(removedCount);
    for (auto& id : removed) id = stream.U32();
    if (stream.Underflow()) return;

    // A known id is updated in place, keeping its state and telling no listener; a new id goes
    // through AddBuff and its stacking rules.
    for (auto& [id, buff] : changed) {
        const auto present =
            std::find_if(buffs_.begin(), buffs_.end(), [&, id = id](const BuffEntry& e) { return e.id == id; });
        if (present != buffs_.end())
            present->buff->UpdateFrom(std::move(*buff));
        else
            AddBuff(id, std::move(buff));
    }
    // Removal follows the additions, so a buff that arrived in the same message can succeed a
    // removed one. The pools come last: if they bring death, Die searches the final list of buffs.
    for (const uint32_t id : removed) RemoveBuff(id);
    ReadPools(stream, true);
}

std::optional<std::wstring> BuffSourceName(const Life& life, uint32_t buffId)
{
    for (const BuffEntry& entry : life.Buffs())
        if (entry.id == buffId && entry.buff->definition) return std::wstring(entry.buff->definition->Name);
    // No result is given for an unknown id or a buff without a definition. A found name is copied,
    // so it outlives the buff.
    return std::nullopt;
}

Life* GetLifeComponent(const ObjectInstance& object)
{
    // Gives null when the object has no Life component, so callers must test the result.
    return dynamic_cast<Life*>(object.GetComponent(LifeType::ComponentName));
}

}  // namespace Game
