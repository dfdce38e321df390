// Projectile actions: firing, spawning, flight and impact.
#include "actions/projectiles/ProjectileAction.h"

#include "actions/NameIds.h"
#include "actions/TargetSearch.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationMetadata.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cfloat>

namespace Actions {

using namespace Projectiles;

namespace {

// The elevation value a launching event carries: its third value.
float EventElevation(const Game::AnimationEventBase& event)
{
    // Only an event of kind 0 is read as an AnimationEvent with a values array; the cast would not
    // be valid for other kinds, so they launch at elevation 0.
    return event.kind == 0 ? static_cast<const Game::AnimationEvent&>(event).values[2] : 0.0f;
}

// Whether the touched object is one the hit flags' bits 0 and 1 allow, as a mask.
uint8_t QualifyingBits(const Game::GameObject& object, uint8_t projectileTeam)
{
    const TargetFacts facts = ReadTargetFacts(object);
    uint8_t bits = 0;
    const auto* chest = Game::FindComponentAs<Game::Chest>(object, Game::ChestComponentType::ComponentName);
    if (chest) {
        // Chests are judged by their state alone, with no regard to team. A closed chest that
        // opens on damage and survives opening gets both bits, 0x03; once open it keeps only
        // LastingChests.
        if (chest->Type().openOnDamage && !chest->IsOpen()) bits |= HitFlag::Hostile;
        if (!chest->Type().openingDestroys || chest->IsOpen()) bits |= HitFlag::LastingChests;
    } else if (facts.hasActor) {
        // Life without an actor is tested by team alone in the next branch; an actor must also
        // lack the NPC flag.
        if (!SameSide(facts.team, projectileTeam) && !facts.npcFlag) bits |= HitFlag::Hostile;
    } else if (facts.hasLife && !SameSide(facts.team, projectileTeam)) {
        bits |= HitFlag::Hostile;
    }
    return bits;
}

}  // namespace

void DiscardObject(Game::GameObject& object)
{
    Game::WorldObjectManager& manager = object.GetWorld().GetObjectManager();
    const uint32_t id = object.Id();
    // The wake state is read before the removal request, and an object already due to sleep is not
    // put to sleep a second time.
    const bool awake = manager.IsAwake(id) && !manager.HasPendingSleep(id);
    // This also ends the recursion when putting the object to sleep raises its asleep event, whose
    // handler calls this function again.
    if (object.PendingRemoval()) return;
    object.RequestRemoval();
    if (manager.Depth() != 0 && awake) manager.Sleep(id);
}

Data::RowRef<Data::Projectiles_Row> FindProjectileRow(const std::wstring& path)
{
    const auto table = Data::GetProjectilesTable(Resource::GetDefaultResourceManager());
    // A missing table gives the same empty reference as a missing row, so callers need only one
    // test.
    return table ? table->FindById(path) : Data::RowRef<Data::Projectiles_Row>{};
}

int32_t BaseSpeedOf(const Data::Projectiles_Row& row)
{
    const auto& b = row.Bytes16;
    // The bytes are joined lowest first, in unsigned arithmetic so that the top byte can reach the
    // sign bit. E8 03 00 00 gives 1000 and FF FF FF FF gives -1.
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

ProjectileAction::ProjectileAction(Game::Actor& actor_, Skill* skill_, uint16_t typeId_)
    : SkillAction(actor_, skill_, typeId_)
{
}

// The listener base and animationListener_ are built anew, so the copy hears its own object and
// not the one of the action it came from. stopped_ starts false, even when the source has already
// stopped.
ProjectileAction::ProjectileAction(const ProjectileAction& other)
    : SkillAction(*other.actor, other.skill.get(), other.typeId), PositionListener()
{
    CopyRepeatingFrom(other);
    hitFlags = other.hitFlags;
    projectileRow = other.projectileRow;
    launchStart = other.launchStart;
    chainCount = other.chainCount;
    hasForked = other.hasForked;
    hasSplit = other.hasSplit;
}

ProjectileAction::~ProjectileAction()
{
    if (projectileObject == nullptr) return;
    Game::GameObject& object = *projectileObject;
    // Detaching comes first, so that the discarded object's events cannot call back into an action
    // that is being destroyed.
    DetachProjectileObject();
    DiscardObject(object);
}

void ProjectileAction::DoAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) Fire(event);
}

uint32_t ProjectileAction::DoGetMaximumDistance() const
{
    // Range is a percentage on a base of 128, multiplied before the division to keep precision: 0
    // gives 128, 25 gives 16000 / 100 = 160, and 30 gives 166 with the fraction dropped.
    return static_cast<uint32_t>(Utility::WrappingMul(128, Utility::WrappingAdd(100, Stat(ProjectileStat::Range))) / 100);
}

int32_t ProjectileAction::DoGetLineOfSightLevel() const
{
    // The row kept from an earlier shot is used when there is one; before the first shot it is
    // looked up without being stored. The level is one above the size that CreateProjectileObject
    // sets: a Value25 of 3 gives size 4 and level 5.
    const auto row = projectileRow ? projectileRow : FindProjectileRow(GetProjectileObjectPath());
    // Without a row the projectile cannot fly: the plain line of sight is asked for.
    return row ? Utility::WrappingAdd(row->Value25, 2) : 1;
}

void ProjectileAction::Fire(const Game::AnimationEventBase& event)
{
    // The row is looked up again for each volley, and the children receive it through Clone.
    projectileRow = FindProjectileRow(GetProjectileObjectPath());
    const Terrain::TileMap* map = Map();
    if (!projectileRow || map == nullptr) {
        // With nothing to fire the action is completed here, rather than played on without a
        // projectile.
        actor->CompleteAction();
        return;
    }
    const auto& own = static_cast<Game::Positioned&>(OwnerObject().GetPositioned());
    // The seed is made from the action's indices and counters and the owner's id, not drawn from
    // the random generator.
    const FireGeometry g =
        AimAndStart(targetPoint, own.Drawn(), DirectionSeed(childIndex, sequenceId, chainCount, repeatsLeft, OwnerObject().Id()));
    // The adjusted target replaces the requested one; FindImpactTarget later measures its
    // distances from targetPoint.
    targetPoint = g.target;
    const Utility::Point startWorld = ToWorld(g.start);
    if (!map->Contains(startWorld.x, startWorld.y)) {
        actor->CompleteAction();
        return;
    }
    // The stat counts extra projectiles, so a stat of 2 fires three and a stat of -1 fires none.
    const int32_t count =
        Utility::WrappingAdd(Stat(UsesBowStats() ? ProjectileStat::BowAdditionalProjectiles : ProjectileStat::AdditionalProjectiles), 1);
    // The 0 is the ignored id and means that no object is exempt from this volley.
    SpawnProjectiles(count, EventElevation(event), ElevationAt(g.start), ElevationAt(g.aim), 0, g.start, g.aim);
}

float ProjectileAction::ElevationAt(Utility::PointF p) const
{
    const Terrain::TileMap* map = Map();
    // The map's height is negated: a height of 40 gives an elevation of -40. Without a map the
    // ground counts as 0.
    return map ? -map->GetHeightAt(p.x, p.y) : 0.0f;
}

ProjectileAction& ProjectileAction::SpawnChild(uint8_t index)
{
    std::unique_ptr<ProjectileAction> child = Clone();
    // The reference is taken before ownership moves to the actor. It stays good only until the
    // actor removes the background action.
    ProjectileAction& made = *child;
    made.childIndex = index;
    made.isChild = 1;
    actor->AddBackgroundAction(std::move(child));
    return made;
}

Game::GameObject& ProjectileAction::CreateProjectileObject(const Game::GameObjectTypeHandle& type, float scale)
{
    Game::GameObject& object = Game::GameObject::CreateLocal(OwnerObject().GetWorld(), type);
    // The object's own top bit is kept and the owner's team fills the lower seven: 0x80 with owner
    // team 2 gives 0x82. TestCollision later compares this team with that of the touched object.
    object.SetTeam(static_cast<uint8_t>((object.Team() & 0x80) | (OwnerTeam() & 0x7f)));
    auto& place = static_cast<Game::Positioned&>(object.GetPositioned());
    // The collision radius is the size that distance tests add.
    place.SetSize(Utility::WrappingAdd(projectileRow->Value25, 1));
    place.SetScale(scale);
    return object;
}

void ProjectileAction::SpawnProjectiles(int32_t count, float eventElevation, float startElevation,
                                        float aimElevation, uint32_t ignoredId, Utility::PointF start,
                                        Utility::PointF aim)
{
    // A call that did not come through Fire may have no row yet.
    if (!projectileRow) projectileRow = FindProjectileRow(GetProjectileObjectPath());
    // The plan gives each projectile its child index and destination, and names a further index
    // for a hit set owner when the volley is to share one set.
    const VolleyPlan plan = PlanVolley(childIndex, count, HasOwnHitSet(), start, aim);
    if (!projectileRow || plan.projectiles.empty()) return;
    const Game::GameObjectTypeHandle type =
        Game::GetGameObjectType(std::wstring(projectileRow->Id), Resource::GetDefaultResourceManager());
    const bool bow = UsesBowStats();
    // The size stat is a percentage on top of the full size: 50 gives a scale of 1.5.
    const float scale = 1.0f + static_cast<float>(Stat(ProjectileStat::ProjectileSize)) * 0.01f;
    const int32_t speedStat = Stat(bow ? ProjectileStat::BowProjectileSpeed : ProjectileStat::ProjectileSpeed);

    Game::WorldObjectManager& manager = OwnerObject().GetWorld().GetObjectManager();
    {
        // A projectile that ends as it starts must not take its object away under the
        // launch that is telling it.
        Game::WorldObjectManager::Iteration guard(manager);
        ProjectileAction* owner = nullptr;
        if (plan.hitSetOwner) {
            // The owner is a child action that gets no projectile object; it only holds the ids
            // that the volley has hit.
            owner = &SpawnChild(*plan.hitSetOwner);
            // Held while the volley is launched, so that an early stop cannot end it.
            owner->hitSetUsers = 1;
        }
        for (const auto& [index, destination] : plan.projectiles) {
            Game::GameObject& object = CreateProjectileObject(type, scale);
            ProjectileAction& child = SpawnChild(index);
            // The order matters, since the launch can already touch something or end the child.
            // The object and the shared set must be in place first, and the ignored id must come
            // after the set is linked so that it lands in the set the child will consult.
            child.AttachProjectileObject(object);
            if (owner) {
                child.sharedHitSetOwner = owner;
                ++owner->hitSetUsers;
            }
            if (ignoredId != 0) child.AddToHitSet(ignoredId);
            child.LaunchProjectileObject(eventElevation, start, startElevation, aimElevation, speedStat, destination);
        }
        // The volley's own hold is dropped. With three projectiles the count went 1 + 3 = 4 and is
        // now 3, less those that have already stopped; if all have, the owner goes here.
        if (owner && --owner->hitSetUsers == 0) actor->RemoveBackgroundAction(*owner);
    }
    // The flush stands after the guard's scope, so that removals put off during the launch are
    // carried out once this walk is over. Child references from the loop may be dead afterwards.
    manager.FlushPending();
}

void ProjectileAction::LaunchProjectileObject(float eventElevation, Utility::PointF start, float startElevation,
                                              float aimElevation, int32_t speedStat, Utility::PointF aim)
{
    Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr || !projectileRow) return;
    const Flight flight = PlanFlight(eventElevation, start, startElevation, aimElevation, aim, projectileRow->Byte24 != 0);
    // The stat is a percentage on the scaled base speed: a base of 1000 gives 92, and a stat of 50
    // raises that to 138.
    const float speed = static_cast<float>(BaseSpeedOf(*projectileRow)) * 0.092f *
                        (1.0f + static_cast<float>(speedStat) * 0.01f);
    // The height is passed with an absolute elevation, the event's value added to the ground's.
    // Projectiles without height get the NoHeight marker and FLT_MAX instead.
    if (UsesHeight()) place->SetHeight(flight.startHeight, eventElevation + startElevation);
    else place->SetHeight(Game::NoHeight, FLT_MAX);
    float angle;
    if (projectileRow->Byte29 != 0) {
        // The full turn is cut into 1024 steps, so a draw of 256 gives about 1.5708, a quarter
        // turn. FacesWalk is cleared as well, since this angle has nothing to do with the
        // direction of flight.
        angle = static_cast<float>(Utility::RandomBelow(1024)) * 6.28318f * (1.0f / 1024.0f);
        place->SetFlags(place->Flags() & ~static_cast<uint32_t>(Game::Positioned::FacesWalk));
    } else {
        angle = Game::FacingAngle(flight.start, flight.destination);
    }
    place->SetRotation(Game::ReduceRotation(angle));
    // Kept for ForkPoints, which needs to know where this flight began when the projectile stops.
    launchStart = flight.start;
    if (!place->SetPosition(flight.start, 0, start)) {
        // Nowhere to place it: the projectile ends where it is.
        OnProjectileStopped(false);
        return;
    }
    place->AddListener(this);
    // Awake, the object is drawn and its clips advance with the world.
    Game::WorldObjectManager& manager = projectileObject->GetWorld().GetObjectManager();
    if (manager.IsAsleep(projectileObject->Id())) manager.Wake(projectileObject->Id());
    PlayFlightAnimation(Utility::NarrowString(projectileRow->FlightAnimation));
    // The launch comes last, because a flight that ends at once may take this action with it.
    LaunchProjectile(flight.destination, UsesHeight() ? flight.destinationHeight : Game::NoHeight, speed, 1);
}

void ProjectileAction::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr) return;
    // Each object the walk touches is put to TestCollision, and the walk's end comes back through
    // the OnWalk methods.
    place->MoveTo(destination, height, speed, layer,
                  [this](const Game::Positioned& touched) { return TestCollision(touched); });
}

Game::Positioned* ProjectileAction::ProjectilePositioned() const
{
    return projectileObject ? &static_cast<Game::Positioned&>(projectileObject->GetPositioned()) : nullptr;
}

Utility::PointF ProjectileAction::ProjectileDrawn() const
{
    const Game::Positioned* place = ProjectilePositioned();
    return place ? place->Drawn() : Utility::PointF{};
}

void ProjectileAction::AttachProjectileObject(Game::GameObject& object)
{
    projectileObject = &object;
    object.destroyedEvent.Add(this, &ProjectileAction::OnProjectileObjectDestroyed);
    object.asleepEvent.Add(this, &ProjectileAction::OnProjectileObjectAsleep);
    // A stop target belongs to one flight and must not carry over to a newly attached object.
    stopTarget = nullptr;
}

void ProjectileAction::DetachProjectileObject()
{
    if (projectileObject == nullptr) return;
    // Both listeners are reached through projectileObject, so they must be taken off before the
    // pointer is cleared. A second call does nothing.
    RemoveAnimationListener();
    if (Game::Positioned* place = ProjectilePositioned()) place->RemoveListener(this);
    projectileObject->destroyedEvent.Remove(this, &ProjectileAction::OnProjectileObjectDestroyed);
    projectileObject->asleepEvent.Remove(this, &ProjectileAction::OnProjectileObjectAsleep);
    projectileObject = nullptr;
}

Game::GameObject* ProjectileAction::ReleaseProjectileObject()
{
    Game::GameObject* object = projectileObject;
    DetachProjectileObject();
    return object;
}

void ProjectileAction::OnProjectileObjectDestroyed(Game::GameObject*)
{
    DetachProjectileObject();
    // The object went before any stop was handled, so the hold on the shared set is released here.
    // No hit is resolved and OnProjectileFinished is not called; after a normal stop FinishStopped
    // has already let the set go.
    if (!stopped_) {
        stopped_ = true;
        if (sharedHitSetOwner && --sharedHitSetOwner->hitSetUsers == 0) actor->RemoveBackgroundAction(*sharedHitSetOwner);
        sharedHitSetOwner = nullptr;
    }
    // This may destroy the action, so it stays the last statement.
    actor->RemoveBackgroundAction(*this);
}

void ProjectileAction::OnProjectileObjectAsleep(Game::GameObject* object)
{
    // A sleeping projectile is not kept for later: it is discarded, and its destruction removes
    // the action.
    if (object != nullptr) DiscardObject(*object);
}

Game::AnimationController* ProjectileAction::ProjectileController() const
{
    return projectileObject ? Game::GetShownAnimationController(*projectileObject) : nullptr;
}

void ProjectileAction::AddAnimationListener()
{
    Game::AnimationController* controller = ProjectileController();
    // The flag stops a second registration, so that one removal is enough to undo it.
    if (controller == nullptr || animationListening != 0) return;
    controller->AddListener(&animationListener_);
    animationListening = 1;
}

void ProjectileAction::RemoveAnimationListener()
{
    if (animationListening == 0) return;
    if (Game::AnimationController* controller = ProjectileController()) controller->RemoveListener(&animationListener_);
    animationListening = 0;
}

void ProjectileAction::PlayFlightAnimation(std::string_view name)
{
    if (Game::AnimationController* controller = ProjectileController()) controller->PlayByName(name, 1.0f);
}

bool ProjectileAction::PlayImpactAnimation()
{
    Game::AnimationController* controller = ProjectileController();
    if (controller == nullptr) return false;
    // Listening starts before the clip does and even when the row names none; in that case
    // FinishStopped ends the flight, and detaching takes the listener off again.
    AddAnimationListener();
    if (!projectileRow || projectileRow->ImpactAnimation.empty()) return false;
    return controller->PlayByName(Utility::NarrowString(projectileRow->ImpactAnimation), 1.0f);
}

void ProjectileAction::OnProjectileAnimationFinished()
{
    // The object's destruction then ends the action.
    if (projectileObject != nullptr) DiscardObject(*projectileObject);
}

std::vector<uint32_t>& ProjectileAction::HitSet()
{
    // The shared set is used only when the class does not keep its own and an owner has been
    // linked. Otherwise the action falls back to its own vector.
    return (HasOwnHitSet() || sharedHitSetOwner == nullptr) ? hitSet : sharedHitSetOwner->hitSet;
}

const std::vector<uint32_t>& ProjectileAction::HitSet() const
{
    return (HasOwnHitSet() || sharedHitSetOwner == nullptr) ? hitSet : sharedHitSetOwner->hitSet;
}

void ProjectileAction::AddToHitSet(uint32_t objectId)
{
    std::vector<uint32_t>& set = HitSet();
    // The set is kept sorted and free of duplicates, which the binary search in IsInHitSet relies
    // on: adding 7 to {3, 9} gives {3, 7, 9}, and adding 9 again changes nothing.
    const auto at = std::lower_bound(set.begin(), set.end(), objectId);
    if (at == set.end() || *at != objectId) set.insert(at, objectId);
}

bool ProjectileAction::IsInHitSet(uint32_t objectId) const
{
    const std::vector<uint32_t>& set = HitSet();
    return std::binary_search(set.begin(), set.end(), objectId);
}

bool ProjectileAction::TestCollision(const Game::Positioned& touched)
{
    // With no hit flags the projectile touches nothing and flies to its destination.
    if (hitFlags == 0 || projectileObject == nullptr) return false;
    const Game::GameObject& object = touched.Object();
    if (&object == projectileObject || &object == &OwnerObject()) return false;
    // An object already hit, avoided or ignored is passed over, so one projectile does not meet it
    // twice.
    if (IsInHitSet(object.Id())) return false;
    if (const Game::StatsComponent* stats = Game::GetStatsComponent(object))
        if (stats->GetStat(SkillStat::IsMine) != 0 || stats->GetStat(SkillStat::IsTrap) != 0) return false;
    if ((QualifyingBits(object, projectileObject->Team()) & hitFlags) == 0) return false;
    if (IsHitAvoided(touched)) {
        // An avoided hit is recorded too; otherwise the next touch in the same flight would test
        // it again.
        AddToHitSet(object.Id());
        return false;
    }
    // PassThrough skips the pierce roll. In both cases the hit is resolved at once and the flight
    // goes on.
    if ((hitFlags & HitFlag::PassThrough) != 0 || RollPierce(touched)) {
        AddToHitSet(object.Id());
        ResolveImpact(&touched.Object(), true);
        return false;
    }
    // The hit is not resolved here: returning true stops the walk, and OnProjectileStopped then
    // picks up this target.
    stopTarget = &touched;
    return true;
}

bool ProjectileAction::RollPierce(const Game::Positioned& touched) const
{
    const Game::StatsComponent* stats = Game::GetStatsComponent(touched.Object());
    // The target's own stat adds to the shooter's chance: 20 on the target and 30 on the shooter
    // roll against 50. A target without stats adds nothing.
    const int32_t against = stats ? stats->GetStat(ProjectileStat::PierceChanceAgainst) : 0;
    const int32_t chance =
        Utility::WrappingAdd(against, Stat(UsesBowStats() ? ProjectileStat::BowPierceChance : ProjectileStat::PierceChance));
    // The roll is given the target's id and the action's indices instead of a random number drawn
    // here.
    return RollsPierce(touched.Object().Id(), sequenceId, childIndex, strikeIndex, chance);
}

void ProjectileAction::OnWalkArrived(Game::GameObject&) { OnProjectileStopped(true); }

void ProjectileAction::OnWalkBlocked(Game::GameObject&) { OnProjectileStopped(false); }

void ProjectileAction::OnWalkStopped(Game::GameObject&) { OnProjectileStopped(false); }

void ProjectileAction::OnProjectileStopped(bool arrived)
{
    if (stopped_) return;
    // Set before the hit is resolved, so that any further stop raised on the way is ignored.
    stopped_ = true;
    bool ended = true;
    // When the owner is about to be removed the projectile still finishes, but without a hit or
    // any new projectiles.
    if (!OwnerObject().PendingRemoval()) {
        Game::GameObject* stoppedAt = stopTarget ? &stopTarget->Object() : nullptr;
        // The target is recorded before the impact is resolved, so that the search for further
        // targets sees it as already hit.
        if (stoppedAt) AddToHitSet(stoppedAt->Id());
        ended = ResolveImpact(stoppedAt, false);
    }
    // When new projectiles have taken over, the flag is true even if the flight was blocked.
    FinishStopped(ended ? arrived : true);
}

void ProjectileAction::FinishProjectile(bool flag)
{
    if (stopped_) return;
    stopped_ = true;
    FinishStopped(flag);
}

void ProjectileAction::FinishStopped(bool flag)
{
    const bool impact = PlayImpactAnimation();
    OnProjectileFinished(flag);
    // The shared set is let go only after OnProjectileFinished, which can still consult it. The
    // last user removes the owner.
    if (sharedHitSetOwner && --sharedHitSetOwner->hitSetUsers == 0) actor->RemoveBackgroundAction(*sharedHitSetOwner);
    sharedHitSetOwner = nullptr;
    // The projectile stays while its impact clip plays, and goes when the clip ends. One
    // that plays none goes now: a flight clip left playing (no impact clip named, or
    // none of that name) loops and would hold the projectile where it stopped for as
    // long as it stays awake.
    const Game::AnimationController* controller = ProjectileController();
    if (!impact || controller == nullptr || controller->CurrentIndex() == -1) EndFlight();
}

void ProjectileAction::EndFlight()
{
    // The actor may destroy this action at once: nothing follows the removal.
    if (projectileObject != nullptr) {
        Game::GameObject& object = *projectileObject;
        // Detached first, so that the discard does not raise this action's destroyed or asleep
        // handlers and remove it a second time.
        DetachProjectileObject();
        DiscardObject(object);
    }
    actor->RemoveBackgroundAction(*this);
}

bool ProjectileAction::ResolveImpact(Game::GameObject* hit, bool pierced)
{
    // A stop with no target and a pierced target are only reported; neither makes new projectiles.
    if (hit == nullptr || pierced) {
        OnProjectileHit(hit, pierced);
        return true;
    }
    const Terrain::TileMap* map = Map();
    const Game::Positioned* place = ProjectilePositioned();
    if (map == nullptr || place == nullptr) {
        OnProjectileHit(hit, false);
        return true;
    }
    const auto& hitPlace = static_cast<const Game::Positioned&>(hit->GetPositioned());
    const Utility::Point hitAt = hitPlace.Position();
    const int32_t chains = Stat(ProjectileStat::Chains);

    // Fork, split, chain and return are tried in this order and the first that applies ends the
    // method. A projectile that has chained can no longer fork or split.
    if (Stat(ProjectileStat::Fork) != 0 && hasForked == 0 && chainCount == 0) {
        const Utility::PointF pf = place->Drawn();
        const float ground = ElevationAt(pf);
        // The launch adds the ground back to this difference, so the new projectile starts at the
        // old one's height: Z -150 over ground -100 gives -50, and -50 + -100 is -150 again.
        const float relative = place->GetZ() - ground;
        const auto points = ForkPoints(place->Position(), launchStart, hitAt);
        // Set before spawning, since the clones copy it and so cannot fork again. The split flag
        // and the chain count below follow the same rule.
        hasForked = 1;
        for (const Utility::PointF q : points) SpawnProjectiles(1, relative, ground, ElevationAt(q), hit->Id(), pf, q);
        OnProjectileHit(hit, true);
        return false;
    }
    // From here on the new projectiles start at the target's position, while a fork starts at the
    // projectile's own.
    const Utility::PointF tf = hitPlace.Drawn();
    const float ground = ElevationAt(tf);
    const float relative = place->GetZ() - ground;
    if (Stat(ProjectileStat::Split) != 0 && hasSplit == 0 && chainCount == 0) {
        // The hit object comes first, so that each search leaves it out along with those already
        // found. Found targets therefore begin at index 1.
        std::vector<Game::GameObject*> excluded{hit};
        while (excluded.size() < 6) {
            Game::GameObject* found = FindImpactTarget(hitAt, excluded);
            if (found == nullptr) break;
            excluded.push_back(found);
        }
        hasSplit = 1;
        const Utility::Point offset =
            OffsetAlong(SeededAngle(DirectionSeed(childIndex, sequenceId, chainCount, repeatsLeft, OwnerObject().Id())), 60.0f);
        // Projectiles without a target of their own share one point 60 units from the hit. With
        // two targets found, the first two fly to them and the other two to that point.
        for (size_t i = 0; i < 4; ++i) {
            const Utility::Point destination =
                i + 1 < excluded.size()
                    ? static_cast<const Game::Positioned&>(excluded[i + 1]->GetPositioned()).Position()
                    : Utility::Point{Utility::WrappingAdd(hitAt.x, offset.x), Utility::WrappingAdd(hitAt.y, offset.y)};
            const Utility::PointF d = ToDrawn(destination);
            SpawnProjectiles(1, relative, ground, ElevationAt(d), hit->Id(), tf, d);
        }
        OnProjectileHit(hit, true);
        return false;
    }
    // With Chains at 2, the stops at counts 0 and 1 each send on a projectile, and the one that
    // carries count 2 chains no more.
    if (chains > chainCount) {
        Game::GameObject* const excluded[] = {hit};
        Game::GameObject* next = FindImpactTarget(hitAt, excluded);
        if (next == nullptr) {
            // With no next target the chains count as used up and the projectile ends here.
            chainCount = chains;
            OnProjectileHit(hit, false);
            return true;
        }
        const Utility::PointF nf = static_cast<const Game::Positioned&>(next->GetPositioned()).Drawn();
        chainCount = Utility::WrappingAdd(chainCount, 1);
        SpawnProjectiles(1, relative, ground, ElevationAt(nf), hit->Id(), tf, nf);
        OnProjectileHit(hit, true);
        return false;
    }
    // Reached once the chains are spent, or at the first stop when Chains is 0. The count then
    // rises above Chains, so the returning projectile neither chains nor returns again.
    if (Stat(ProjectileStat::ReturnsToShooter) != 0 && chains == chainCount) {
        // The aim is where the shooter stands now; the flight does not follow later movement, and
        // TestCollision lets the owner be passed.
        const Utility::PointF aim = static_cast<const Game::Positioned&>(OwnerObject().GetPositioned()).Drawn();
        chainCount = Utility::WrappingAdd(chainCount, 1);
        SpawnProjectiles(1, relative, ground, ElevationAt(aim), hit->Id(), tf, aim);
        OnProjectileHit(hit, true);
        return false;
    }
    OnProjectileHit(hit, false);
    return true;
}

Game::GameObject* ProjectileAction::FindImpactTarget(Utility::Point center, std::span<Game::GameObject* const> exclusions)
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return nullptr;
    Game::GameObject* best = nullptr;
    bool bestHit = false;
    uint32_t bestDistance = 0;
    // The radius of 60 is taken around the given centre, while candidates are compared by their
    // distance to the action's target point.
    GatherTargetsInRadius(*map, center, 60, OwnerTeam(), HostileVariant::Attack, [&](Game::GameObject& object) {
        if (std::find(exclusions.begin(), exclusions.end(), &object) != exclusions.end()) return;
        const Utility::Point p = static_cast<const Game::Positioned&>(object.GetPositioned()).Position();
        // Unsigned arithmetic wraps without undefined behaviour and still squares negative
        // differences correctly: -3 becomes 0xFFFFFFFD, whose square modulo 2^32 is 9.
        const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(targetPoint.x);
        const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(targetPoint.y);
        const uint32_t distance = dx * dx + dy * dy;
        const bool hitBefore = IsInHitSet(object.Id());
        if (best == nullptr || (bestHit && !hitBefore) || distance < bestDistance) {
            best = &object;
            bestHit = hitBefore;
            bestDistance = distance;
        }
    });
    return best;
}

void ProjectileAction::ApplyProjectileHit()
{
    // The hits land where the projectile is.
    const Game::Positioned* place = ProjectilePositioned();
    // Without an object there is no place to give, but the strike is still finished, so the line's
    // hits are not left pending.
    if (place == nullptr) {
        FinishStrike();
        return;
    }
    const Utility::PointF at = place->Drawn();
    const Game::HitImpact impact{at.x, at.y, place->GetZ()};
    FinishStrike(&impact);
}

void ProjectileAction::PlayActionAnimation(uint32_t kind, float duration)
{
    FaceTarget();
    PlayKind(kind, duration);
}

void ProjectileAction::PlayCastAnimation(uint32_t kind)
{
    const float castSeconds = static_cast<float>(skill ? skill->castTimeMs : 0u) * 0.001f;
    // Cast speed divides the time: 1000 ms at a stat of 25 plays for 0.8 seconds. Without a skill
    // the duration is 0.
    PlayActionAnimation(kind, castSeconds * (1.0f / (1.0f + static_cast<float>(Stat(SkillStat::CastSpeed)) * 0.01f)));
}

}  // namespace Actions
