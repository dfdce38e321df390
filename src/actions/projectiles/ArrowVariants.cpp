// The arrow variants.
#include "actions/projectiles/ArrowVariants.h"

#include "objects/Actor.h"
#include "objects/AnimationController.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

namespace Actions {

// An orb starts in AttachFuseOrb, which has AddWatcher clone the arrow, hands the clone to the
// actor, and ties it to the target's life. A fuse started by SetFuseTarget is counted down by
// Update until Detonate.
FuseArrow::FuseArrow(Game::Actor& actor_, Skill* skill_) : ProjectileAttack(actor_, skill_, NameId16("FuseArrow")) {}

// The life listener is left out on purpose: the copy's own lifePart_ must refer to the copy, and
// lifeListening starts at 0 because nothing is registered yet.
FuseArrow::FuseArrow(const FuseArrow& other)
    : ProjectileAttack(other), orbCount(other.orbCount), fuseTime(other.fuseTime)
{
}

FuseArrow::~FuseArrow()
{
    // The life is found again through the target, so the target must still be the object whose
    // life was joined.
    if (!lifeListening || !target) return;
    if (Game::Life* life = Game::GetLifeComponent(*target)) life->RemoveListener(&lifePart_);
}

std::unique_ptr<ProjectileAction> FuseArrow::Clone() const { return std::unique_ptr<ProjectileAction>(new FuseArrow(*this)); }

void FuseArrow::Update(float elapsed)
{
    // Zero means no burning fuse, both before one is set and after it has gone off.
    if (!(fuseTime > 0.0f)) return;
    fuseTime -= elapsed;
    if (fuseTime <= 0.0f) {
        // Reset before Detonate, so the fuse does not fire again on the next update.
        fuseTime = 0.0f;
        Detonate();
    }
}

void FuseArrow::OnProjectileFinished(bool arrived)
{
    if (!arrived) return;
    if (Game::AnimationController* controller = ProjectileController()) controller->Stop();
}

// Does not set the target; the caller must set it to the owner of this life, or the destructor
// cannot find the listener to remove.
void FuseArrow::AttachToLife(Game::Life& life)
{
    life.AddListener(&lifePart_);
    lifeListening = 1;
}

void FuseArrow::SetFuseTarget(Game::GameObject* object, Utility::Point point)
{
    SetTargetObject(object);
    // The position is read once, here; the target point does not follow an object that moves
    // later.
    targetPoint = object ? static_cast<Game::Positioned&>(object->GetPositioned()).Position() : point;
    fuseTime = static_cast<float>(Stat(ArrowStat::FuseMilliseconds)) * 0.001f;
}

void FuseArrow::AttachFuseOrb(Game::GameObject& object)
{
    Game::Life* life = Game::GetLifeComponent(object);
    if (life == nullptr) return;
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    const auto orbBuff = table->FindById(L"fuse_arrow_orb");
    // A fuse buff of another volley, or one stacked above a single orb, keeps its place:
    // the buff's first 16-bit value is the volley's sequence id, its 32-bit value the count.
    for (const Game::BuffEntry& entry : life->Buffs())
        if (entry.buff && orbBuff && entry.buff->definition == orbBuff &&
            (entry.buff->value3 != sequenceId || static_cast<int32_t>(entry.buff->value2) > 1))
            return;
    // Reached when the life has no fuse buff, or only this volley's with a count of at most 1.
    FuseArrow& orb = AddWatcher();
    orb.AttachToLife(*life);
    orb.SetTargetObject(&object);
}

FuseArrow& FuseArrow::AddWatcher()
{
    // Clone is virtual, so a derived arrow gets a watcher of its own type.
    std::unique_ptr<ProjectileAction> copy = Clone();
    auto& watcher = static_cast<FuseArrow&>(*copy);
    // Index 2 with 3 earlier copies gives 2 x 15 + 3 = 33. Only the low 8 bits are kept, so 256
    // becomes 0.
    watcher.childIndex =
        static_cast<uint8_t>((static_cast<uint32_t>(childIndex) * 15u + static_cast<uint32_t>(orbCount)) & 0xffu);
    // Raised after the index is formed, so the next copy gets a different one.
    ++orbCount;
    watcher.isChild = 1;
    // The copy must not share the projectile object of the arrow it came from.
    watcher.projectileObject = nullptr;
    // Ownership passes to the actor; the reference taken above still names the same object.
    actor->AddBackgroundAction(std::move(copy));
    return watcher;
}

// An area stat of 50, 2 per orb and 3 orbs give 150 x 21 = 3150, so 31.5. The product is unsigned,
// so an overflow wraps, and is then read as signed.
double FuseArrow::GetFuseExplosionRadius(int32_t orbs) const
{
    const uint32_t area = static_cast<uint32_t>(Stat(SkillStat::AreaOfEffect)) + 100u;
    const uint32_t reach = static_cast<uint32_t>(Stat(ArrowStat::FuseRadiusPerOrb)) * static_cast<uint32_t>(orbs) + 15u;
    return static_cast<double>(static_cast<int32_t>(area * reach)) * 0.01;
}

IceShot::IceShot(Game::Actor& actor_, Skill* skill_, uint16_t typeId_) : ProjectileAttack(actor_, skill_, typeId_) {}

std::unique_ptr<ProjectileAction> IceShot::Clone() const { return std::unique_ptr<ProjectileAction>(new IceShot(*this)); }

std::wstring IceShot::GetProjectileObjectPath() const
{
    return Stat(AttackStat::GoldenStatue) == 1 ? L"Metadata/Projectiles/SerethIceArrow" : L"Metadata/Projectiles/IceArrow";
}

void IceShot::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    // Recorded before the base launch can move the projectile; without a position the old value
    // stays.
    if (const Game::Positioned* place = ProjectilePositioned()) launchPosition = place->Position();
    ProjectileAction::LaunchProjectile(destination, height, speed, layer);
}

LightningArrow::LightningArrow(Game::Actor& actor_, Skill* skill_, uint16_t typeId_)
    : ProjectileAttack(actor_, skill_, typeId_)
{
}

std::unique_ptr<ProjectileAction> LightningArrow::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new LightningArrow(*this));
}

StrikeProjectile::StrikeProjectile(Game::Actor& actor_, Skill* skill_)
    : ProjectileAttack(actor_, skill_, NameId16("LightingStrikeProjectile"))
{
}

std::unique_ptr<ProjectileAction> StrikeProjectile::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new StrikeProjectile(*this));
}

void StrikeProjectile::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    (void)layer;
    // Entered before the launch, so the strike's target is already excluded when the flight
    // begins. The id is stored, not the pointer.
    if (struckTarget) AddToHitSet(struckTarget->Id());
    ProjectileAction::LaunchProjectile(destination, height, speed, 0);
}

bool StrikeProjectile::IsHitAvoided(const Game::Positioned& touched)
{
    // When the strike landed, the base check is not run at all.
    return strikeLanded == 0 && ProjectileAttack::IsHitAvoided(touched);
}

}  // namespace Actions
