// Spell projectiles, Fireball and BallLightning.
#include "actions/projectiles/SpellProjectile.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/HitRolls.h"

#include <algorithm>

namespace Actions {

// Cast projectiles share their start check, avoidance roll and hit handling here, and seven
// projectile skills get their registration rows. A fireball's hit arrives through OnProjectileHit
// and applies the strike straight away. The ball lightning ignores that callback: each Update
// searches around its flying object and sends what it finds through Zap to ApplyProjectileHit. Its
// zapCooldowns list carries over between updates and spaces out the strikes on one object.
std::wstring VariantPath(int32_t variant, std::initializer_list<const wchar_t*> paths)
{
    // With five paths, variant 4 picks the last one, while 0, 5 and negative values fall back to
    // the first. The list must therefore hold at least one path.
    if (variant >= 1 && static_cast<size_t>(variant) < paths.size()) return *(paths.begin() + variant);
    return *paths.begin();
}

SpellProjectile::SpellProjectile(Game::Actor& actor_, Skill* skill_, uint16_t typeId_, uint32_t castKind)
    : ProjectileAction(actor_, skill_, typeId_), castKind_(castKind)
{
}

// A nonzero stat refuses the start before the general check runs. The qualified call goes straight
// to Action's version, without virtual dispatch.
bool SpellProjectile::DoCanStart() { return Stat(SkillStat::CannotCast) == 0 && Action::CanStart(); }

bool SpellProjectile::IsHitAvoided(const Game::Positioned& touched)
{
    // The roll's result is inverted: false from RollAvoidChance counts as avoided. Passing the
    // child index gives bolts of one volley different roll arguments.
    return !Game::RollAvoidChance(touched.Object(), sequenceId, childIndex, strikeIndex);
}

void SpellProjectile::OnProjectileHit(Game::GameObject*, bool) { ApplyProjectileHit(); }

Fireball::Fireball(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("Fireball"), SpellProjectileKind::Fire)
{
}

// The copy constructor is protected, so std::make_unique could not call it; the new expression
// inside a member can.
std::unique_ptr<ProjectileAction> Fireball::Clone() const { return std::unique_ptr<ProjectileAction>(new Fireball(*this)); }

std::wstring Fireball::GetProjectileObjectPath() const
{
    return VariantPath(Stat(ProjectileVariantStat),
                       {L"Metadata/Projectiles/Fireball", L"Metadata/Projectiles/GoldenFireball",
                        L"Metadata/Projectiles/DragonFireball", L"Metadata/Projectiles/PyroFireball",
                        L"Metadata/Projectiles/PyroPoisonFireball"});
}

int32_t BallLightningRadius(int32_t areaIncrease)
{
    // The product is formed before the division, so an increase of 55 gives 155 x 30 = 4650 and a
    // radius of 46.
    return Utility::WrappingMul(Utility::WrappingAdd(areaIncrease, 100), 30) / 100;
}

BallLightning::BallLightning(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("BallLightning"), SpellProjectileKind::Lightning)
{
    // The ball touches nothing: it always flies to its end.
    hitFlags = 0;
}

std::unique_ptr<ProjectileAction> BallLightning::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new BallLightning(*this));
}

void BallLightning::Update(float elapsed)
{
    // Cooldowns stand still too while there is no projectile object or once the flight has
    // finished.
    if (projectileObject == nullptr || finished != 0) return;
    // Waits run down before the search, so an object whose wait ends in this update can be struck
    // in the same one.
    for (auto& [id, left] : zapCooldowns)
        if (left > 0.0f) left -= elapsed;
    const int32_t radius = BallLightningRadius(Stat(SkillStat::AreaOfEffect));
    ZapAround(ProjectilePositioned()->Position(), static_cast<uint32_t>(radius), OwnerTeam());
}

void BallLightning::ZapAround(Utility::Point center, uint32_t radius, uint8_t team)
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    // Gathered first: a strike may change what lies in the cells.
    std::vector<Game::GameObject*> found;
    GatherTargetsInRadius(*map, center, radius, team, HostileVariant::Attack,
                          [&](Game::GameObject& object) { found.push_back(&object); });
    for (Game::GameObject* object : found) Zap(*object);
}

void BallLightning::Zap(Game::GameObject& object)
{
    const uint32_t id = object.Id();
    auto entry = std::find_if(zapCooldowns.begin(), zapCooldowns.end(), [id](const auto& e) { return e.first == id; });
    if (entry != zapCooldowns.end() && entry->second > 0.0f) return;
    // An expired entry is reused, which keeps one entry per object id. With updates of 0.3 s the
    // wait goes 0.8, 0.5, 0.2, -0.1, so the next strike comes on the third update.
    if (entry != zapCooldowns.end()) entry->second = ZapInterval;
    else zapCooldowns.emplace_back(id, ZapInterval);
    ApplyProjectileHit(object);
}

// The object is not used here; the strike goes to the inherited overload without arguments, which
// the using-declaration in the class keeps visible.
void BallLightning::ApplyProjectileHit(Game::GameObject&) { ApplyProjectileHit(); }

namespace {

// Registered to hit hostile objects and fly on through them.
template <class Made> std::unique_ptr<Action> MakePassingThrough(Game::Actor& actor, Skill* skill)
{
    auto made = std::make_unique<Made>(actor, skill);
    // Assigned after construction, so this replaces whatever flags the constructor left.
    made->hitFlags = HitFlag::Hostile | HitFlag::PassThrough;
    return made;
}

}  // namespace

void AppendSpellProjectileRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"Fireball", 0, "Fireball", &MakeAction<Fireball>});
    rows.push_back({"BallLightning", 0, "BallLightning", &MakeAction<BallLightning>});
    rows.push_back({"IceSpear", 0, "IceSpear", &MakeAction<IceSpear>});
    rows.push_back({"FreezingPulse", 0, "FreezingPulse", &MakePassingThrough<FreezingPulse>});
    rows.push_back({"TotemFireSpray", 0, "TotemFireSpray", &MakePassingThrough<TotemFireSpray>});
    rows.push_back({"ShadowProjectiles", 0, "ShadowProjectiles", &MakeAction<ShadowProjectiles>});
    rows.push_back({"ArcticBreath", 0, "ArcticBreath", &MakeAction<ArcticBreath>});
}

}  // namespace Actions
