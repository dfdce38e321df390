// The Render component of world objects: it owns the object's world transform (eased
// facing and height, scale, tilt), feeds it to the shown animated object's
// AnimatedRender and takes that into and out of the scene; it keeps the name label, the
// selection box and the spot light of rare monsters.
#pragma once

#include "animation/AnimatedRender.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/components/Inventories.h"
#include "objects/types/ObjectType.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/Light.h"
#include "scripting/BodySegments.h"
#include "scripting/BuffVisuals.h"
#include "scripting/HitReactions.h"

#include <array>
#include <limits>
#include <memory>
#include <string>

namespace Renderer {
class CullingQuadtree;
class DecalGrid;
class Scene;
}  // namespace Renderer

namespace Animation {
class ParticleEffect;
class ParticleEffects;
class SkinMesh;
}

namespace Game {

class GameObject;
class AnimatedObject;
class AttachedAnimatedObject;

// Objects attached as equipment: the first visual of slot kind k at 2k, the second at
// 2k + 1. Entries do not keep their objects alive: the attachment does.
struct SharedRefList {
    std::vector<std::weak_ptr<AnimatedObject>> entries;

    // The first visual of hand 0 ("R_Weapon") or 1 ("L_Weapon"): empty when the list is
    // shorter or the object is gone.
    static std::shared_ptr<AnimatedObject> At(const SharedRefList& list, uint32_t hand);
};

class RenderType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Render";
    static constexpr float Unset = std::numeric_limits<float>::infinity();

    explicit RenderType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;
    bool SetFloat(const std::string& key, float value) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    // "height_offset" also as an integer.
    bool SetInt(const std::string& key, int32_t value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // Finds the siblings and takes what the actor's blood, the monster's variety, a
    // chest's row and a player's class give the type (later ones overwrite).
    void Finalise() override;

    ObjectType& Owner() const { return *owner_; }

    bool hasLight = false;
    bool dampenHeight = true;
    bool tiltToTarget = false;
    bool fadeArrows = false;
    bool allowAttachedArrows = true;
    std::wstring displayText;
    std::wstring mainHand;
    std::wstring offHand;
    // The "segments" key text as given; its groups and the monster variety's make
    // segmentGroups at Finalise.
    std::wstring segments;
    SegmentGroups segmentGroups;
    ExtraMeshGroups extraMeshes;
    int32_t extraMeshChance = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float heightOffset = 0.0f;
    float selectionHeightOverride = Unset;
    // From the monster variety's thousandths columns; 0 without a variety.
    float lightColour[3] = {0.0f, 0.0f, 0.0f};
    int32_t positionedIndex = -1;
    int32_t animatedIndex = -1;

private:
    ObjectType* owner_;
    // The actor's blood effects, kept loaded while the type lives.
    std::vector<Resource::Handle<Animation::ParticleEffect>> bloodEffects_;
};

class Render : public WorldComponent,
               private LifeListener,
               private AnimatedListener,
               private PositionListener,
               private AnimationControllerListener,
               private VisibleEquipmentListener,
               private ActorListener,
               private PlayerListener {
public:
    // Turns reach a new target facing in a fifth of a second.
    static constexpr float TurnRate = 5.0f;
    static constexpr float HeightRate = 18.0f;

    Render(ObjectInstance& owner, RenderType& type);
    ~Render() override;

    // The rare monster's light, the area transition's label, the first placement and
    // the animated object already shown; then listens to the position (once, however
    // often it runs).
    void OnCreated() override;

    // The per-frame step: facing, height, light, selection centre, world transform.
    void Update(float elapsed);

    // Remembers the scene, applies the transform, adds the light and the shown
    // object's AnimatedRender; Remove takes both out and forgets the scene.
    void AddToScene(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Renderer::DecalGrid* decals);
    void RemoveFromScene();
    bool InScene() const { return tree_ != nullptr; }

    // The outline of the shown object (hover highlighting).
    void SetHighlightColour(const Platform::D3DXVECTOR4& colour);
    void ClearHighlight();
    // The colour a tile object's placement gives it (red, green, blue, alpha): the shown
    // object is drawn in it, and so is every object shown after it.
    void SetTint(const std::array<float, 4>& rgba);
    const std::array<float, 4>& Tint() const { return tint_; }
    bool Tinted() const { return tinted_; }

    const std::wstring& DisplayText() const { return displayText_; }
    void SetDisplayText(std::wstring text) { displayText_ = std::move(text); }
    bool hovered = false;

    float Facing() const { return facing_; }
    float TurnSpeed() const { return turnSpeed_; }
    float CurrentHeight() const { return height_; }
    float SelectionHalfX() const { return selectionHalf_[0]; }
    float SelectionHalfY() const { return selectionHalf_[1]; }
    float SelectionHeight() const { return selectionHeight_; }
    const Platform::D3DXVECTOR3& SelectionCentre() const { return selectionCentre_; }
    const Renderer::SpotLight* Light() const { return light_.get(); }
    const Platform::D3DXMATRIX& WorldTransform() const { return world_; }

    // Set by skill visuals and other callers.
    float extraHeightOffset = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tilt = 0.0f;
    // Replaces the facing rotation while set.
    bool useRotation = false;
    Platform::D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};

    RenderType& Type() const { return *type_; }

    // Adds (or removes) an item's body mesh to the shown object's "SkinMesh" and counts
    // its hidden segments up (or down) on the body model, the first mesh; a segment shows
    // while its counter is 0. A name the body lacks raises std::runtime_error.
    void ApplyItemBody(const std::wstring& meshFile, std::wstring_view hiddenSegments, bool add);
    // Hides the segment of that exact name in the first mesh that has one, showing that
    // mesh's others; false when no mesh has it.
    bool HideSegmentByName(const std::wstring& name);
    // Shows the body model's segments but its last `count` (all of them for 0); false
    // without a skinned body.
    bool HideLastSegments(size_t count);
    const SegmentHideCounters& HideCounters() const { return hideCounters_; }

    // Attaches the file to the named bone of the shown object's skeleton (copying the
    // transform, taking over effects); the object is not kept.
    void AttachToBone(const std::wstring& file, const std::string& bone);
    // The same, kept at the list index; a non-empty effect pack is applied to it.
    void AttachEquipment(const std::string& bone, uint32_t index, const std::wstring& file, std::wstring_view effectPack);
    // Detaches and forgets the object at the index, if any.
    void DetachEquipment(uint32_t index);
    const SharedRefList& Equipment() const { return equipment_; }
    // The item's weapon, hit effect and body looks; and their removal.
    void Equip(const VisibleEquipmentSlot& slot);
    void Unequip(const VisibleEquipmentSlot& slot);
    // Writes the actor's armour class - 1 into the shown object's sound classification
    // (no armour leaves the armour value unset); nothing without Actor or SoundEvents.
    void OnArmourSurfaceChanged() override;
    const Resource::Handle<Animation::ParticleEffect>& MainHandHitEffect() const { return mainHandHit_; }
    const Resource::Handle<Animation::ParticleEffect>& OffHandHitEffect() const { return offHandHit_; }
    // The level-up flourish: MiscAnimated row 7 attached to the shown object, and the
    // stereo sound for the local player's character, the sound at the object for
    // everybody else's. A sound that cannot be loaded is reported and left out.
    void OnLevelUp();

    // The buffs' effect packs and charge orbs.
    const BuffVisuals& Buffs() const { return buffs_; }
    // The reaction on the target of a hit this object's actor dealt (its hit event).
    // Self-stuns and self-knockbacks raise std::runtime_error.
    // The reaction finds the target's bone nearest to the impact when there is one,
    // else to a point at the target's middle.
    void OnHitDealt(const HitRecord* record, const Stats::StatLookup* statSource, const HitImpact* impact);
    // Nothing for bone -1 or without particle effects.
    static void SpawnAtHitBone(int32_t bone, Animation::ParticleEffects* effects,
                               const Resource::Handle<Animation::ParticleEffect>& effect,
                               const Platform::D3DXVECTOR3& point);
    // An arrow that landed in the object sticks at its nearest bone, unless the type
    // allows none, the object is squashed (x scale other than 1) or has no skeleton.
    void AttachArrow(const std::shared_ptr<AnimatedObject>& arrow);
    void DetachMatchingArrows(const ObjectType& type);
    void DetachAllArrows();
    const StuckArrows& Arrows() const { return arrows_; }

private:
    // Life: the buffs' looks.
    void OnBuffAdded(Life& life, const BuffEntry& entry) override;
    void OnBuffRemoved(Life& life, const BuffEntry& entry) override;
    void OnBuffReplaced(Life& life, const BuffEntry& entry) override;
    AnimatedObject* ShownObject() const;
    AttachedAnimatedObject* ShownAttachments() const;
    // Life: the light goes with the monster's death.
    void OnDeath(Life& life, uint32_t killer) override;
    // Animated: a new object shown, the old one going, and the frame's update.
    void OnAnimatedObjectAttached(Animated& animated) override;
    void OnAnimatedObjectDetached(Animated& animated) override;
    void OnAnimatedTick(float elapsed) override { Update(elapsed); }
    // AnimationController: a sound event (a footstep) disturbs the ground cover at the
    // object.
    void OnAnimationEvent(const AnimationEventBase& event) override;
    // Positioned: a placement snaps facing and height.
    void OnPositionChanged(GameObject& object, int32_t x, int32_t y) override;
    // Inventories: the slots' visuals follow what is equipped.
    void OnSlotSet(const VisibleEquipmentSlot& slot) override { Equip(slot); }
    void OnSlotCleared(const VisibleEquipmentSlot& old) override { Unequip(old); }
    // Player: a level reached after creation (the level read with the object's first
    // state is none) is a level-up.
    void OnLevelChanged(int32_t level) override;
    // Every shown slot equipped (or unequipped) again.
    void ApplyAllSlots(bool equip);
    // The item rows' body meshes and hidden segments for the player's class.
    void ApplyClassBodies(const VisibleEquipmentSlot& slot, bool add);

    GameObject& Object() const;
    Positioned* GetPositioned() const;
    Animated* GetAnimated() const;
    Animation::AnimatedRender* ShownRender() const;
    // The AnimatedRender of the object the Animated component shows, kept while shown.
    void FindShownRender();
    float TargetHeight() const;
    void ApplyWorldTransform();
    void DropLight();
    void ListenToController(bool listen);
    Animation::SkinMesh* ShownSkinMesh() const;
    // The tint onto the shown object, when one was given.
    void ApplyTint();
    // The type's segment choice and extra meshes, once, at construction.
    void ApplySegmentChoice();

    RenderType* type_;
    std::unique_ptr<Renderer::SpotLight> light_;
    std::wstring displayText_;
    float selectionHalf_[2] = {0.0f, 0.0f};
    float selectionHeight_ = 0.0f;
    Platform::D3DXVECTOR3 selectionCentre_{0.0f, 0.0f, 0.0f};
    float facing_ = 0.0f;
    float lastTarget_ = 0.0f;
    float turnSpeed_ = 0.0f;
    float height_ = 0.0f;
    std::array<float, 4> tint_{1.0f, 1.0f, 1.0f, 1.0f};
    bool tinted_ = false;
    Platform::D3DXMATRIX world_;
    Renderer::CullingQuadtree* tree_ = nullptr;
    Renderer::Scene* scene_ = nullptr;
    Renderer::DecalGrid* decals_ = nullptr;
    Positioned* positioned_ = nullptr;
    Animation::AnimatedRender* shown_ = nullptr;
    Life* life_ = nullptr;
    Animated* animated_ = nullptr;
    Positioned* positionedListened_ = nullptr;
    AnimationController* controller_ = nullptr;
    bool registered_ = false;
    SegmentHideCounters hideCounters_;
    SharedRefList equipment_;
    Resource::Handle<Animation::ParticleEffect> mainHandHit_;
    Resource::Handle<Animation::ParticleEffect> offHandHit_;
    Inventories* inventories_ = nullptr;
    Actor* actor_ = nullptr;
    Player* player_ = nullptr;
    int32_t level_ = 0;
    BuffVisuals buffs_;
    StuckArrows arrows_;
};

// Where a hit shows on an object: the point it is struck from (by default 150 units
// above its own feet), the bone of its shown skeleton nearest to that point (-1 without
// a skeleton or render) and the shown object's particle effects (null without).
struct HitBone {
    int32_t bone = -1;
    Animation::ParticleEffects* effects = nullptr;
    Platform::D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
};
// 150 units above where the object is drawn, at its height (or the ground's); the
// origin for an object without a place.
Platform::D3DXVECTOR3 HitPointOf(const GameObject& object);
HitBone FindHitBone(const GameObject& target);
// The bone nearest to a point elsewhere, e.g. above the one who strikes.
HitBone FindHitBone(const GameObject& target, const Platform::D3DXVECTOR3& from);
// Starts the particle effect at the object's hit bone, aimed at the point; without a
// bone or particle effects nothing is shown and the file is not loaded. Load errors are
// reported and passed on.
void SpawnHitParticleAtNearestBone(const GameObject& target, const std::wstring& path);
void SpawnHitParticleAtNearestBone(const GameObject& target, const std::wstring& path,
                                   const Platform::D3DXVECTOR3& from);

// The object's Render component, or null.
Render* GetRenderComponent(const ObjectInstance& object);

}  // namespace Game
