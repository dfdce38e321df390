// Hit records with arbitrary details bytes: the first ten bytes give the record's
// sequence and target and the target's life, maximum and current energy shield; the rest
// are the details. Short details read as nothing; read ones give a reaction whose blood
// and sounds follow the damage that got through and whose element effects are exactly
// those of the elements that did damage, each with a particle and a sound.
#include "scripting/HitReactions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10) return 0;
    const auto u16 = [&](size_t at) { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); };
    Game::HitRecord record;
    record.sequence = u16(0);
    record.target = u16(2);
    const Game::HitTargetState target{static_cast<int16_t>(u16(4)), static_cast<int16_t>(u16(6)),
                                      static_cast<int16_t>(u16(8)), nullptr};
    record.details.assign(data + 10, data + size);
    const auto hit = Game::ReadHitDetails(record);
    if (hit.has_value() != (record.details.size() >= Game::HitDetailsBytes)) std::abort();
    if (!hit) return 0;
    if (hit->target != record.target || hit->stunSeed != record.sequence) std::abort();
    Data::BloodTypes_Row blood{};
    blood.SmallHitEffect = L"s";
    blood.MediumHitEffect = L"m";
    blood.LargeHitEffect = L"l";
    blood.SmallHitEffect2 = L"s2";
    blood.MediumHitEffect2 = L"m2";
    blood.LargeHitEffect2 = L"l2";
    Game::HitTargetState bleeding = target;
    bleeding.blood = &blood;
    const Game::HitReaction reaction = Game::PlanHitReaction(*hit, bleeding, (size & 1) != 0);
    const int64_t damage = int64_t{hit->physical} + hit->cold + hit->fire + hit->lightning;
    if (reaction.through != (damage > target.energyShield)) std::abort();
    if (reaction.blood.empty() == reaction.through) std::abort();
    if (reaction.impactSound && !reaction.through) std::abort();
    if (reaction.interrupt && !reaction.stunned) std::abort();
    size_t elements = 0;
    for (const int32_t amount : {hit->fire, hit->cold, hit->lightning, hit->chaos}) elements += amount != 0 ? 1 : 0;
    if (reaction.elements.size() != elements) std::abort();
    for (const auto& element : reaction.elements)
        if (element.particle.empty() || element.sound.empty()) std::abort();
    return 0;
}
