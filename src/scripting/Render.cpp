// The Render component and its type.
#include "scripting/Render.h"

#include "animation/GraphicsResources.h"
#include "animation/ParticleEffect.h"
#include "animation/ClientAnimationController.h"
#include "animation/EffectPack.h"
#include "animation/SkinMesh.h"
#include "animation/SoundEvents.h"
#include "objects/AttachedAnimatedObject.h"
#include "data/MonsterVarieties.h"
#include "data/WorldAreas.h"
#include "objects/Actor.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Monster.h"
#include "objects/Player.h"
#include "objects/World.h"
#include "objects/components/AreaTransition.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/types/ComponentLookup.h"
#include "renderer/Scene.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace Game {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Up is negative z here: the light sits 400 units above the object's height and points along +z,
// so its range of 600 ends 200 units below that height.
constexpr float LightDepth = -400.0f;
constexpr float LightRange = 600.0f;

}  // namespace

std::unique_ptr<Component> RenderType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Render>(owner, *this);
}

// Maps the key to its field. An unknown key changes nothing and gives false, so the caller can
// tell that the key was not taken; SetFloat, SetString and SetInt answer the same way.
bool RenderType::SetBool(const std::string& key, bool value)
{
    bool* target = key == "has_light"               ? &hasLight
                   : key == "dampen_height"         ? &dampenHeight
                   : key == "tilt_to_target"        ? &tiltToTarget
                   : key == "fade_arrows"           ? &fadeArrows
                   : key == "allow_attached_arrows" ? &allowAttachedArrows
                                                    : nullptr;
    if (target == nullptr) return false;
    *target = value;
    return true;
}

bool RenderType::SetFloat(const std::string& key, float value)
{
    float* target = key == "r"                           ? &colour[0]
                    : key == "g"                         ? &colour[1]
                    : key == "b"                         ? &colour[2]
                    : key == "a"                         ? &colour[3]
                    : key == "height_offset"             ? &heightOffset
                    : key == "selection_height_override" ? &selectionHeightOverride
                                                         : nullptr;
    if (target == nullptr) return false;
    *target = value;
    return true;
}

// These are the type's own values and may not last: for a type with a monster variety, Finalise
// replaces display_text, main_hand and off_hand, while segments is kept and the variety's groups
// are added to it.
bool RenderType::SetString(const std::string& key, const std::wstring& value)
{
    std::wstring* target = key == "display_text" ? &displayText
                           : key == "main_hand"  ? &mainHand
                           : key == "off_hand"   ? &offHand
                           : key == "segments"   ? &segments
                                                 : nullptr;
    if (target == nullptr) return false;
    *target = value;
    return true;
}

// A height offset given as a whole number ends up in the same float field that SetFloat writes, so
// whichever of the two comes last counts.
bool RenderType::SetInt(const std::string& key, int32_t value)
{
    if (key != "height_offset") return false;
    heightOffset = static_cast<float>(value);
    return true;
}

void RenderType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("Positioned");
    names.emplace_back("Animated");
}

// Works out what depends on the owner's other component types, so the keys must have been set
// before. The display text goes to the last one that applies: the type's own key, then the
// monster's name, the chest's label, the player's class name.
void RenderType::Finalise()
{
    positionedIndex = owner_->FindComponentByText("Positioned");
    animatedIndex = owner_->FindComponentByText("Animated");
    // Emptied first because both the type's own groups and the variety's are appended; a second
    // run would otherwise hold them twice.
    segmentGroups.clear();
    AppendSegmentGroups(segmentGroups, segments);
    if (const auto* actor = FindComponentTypeAs<ActorType>(*owner_, "Actor"); actor != nullptr && actor->bloodType) {
        bloodEffects_.clear();
        const Data::BloodTypes_Row& blood = *actor->bloodType;
        for (const std::wstring_view path :
             {blood.SmallHitEffect, blood.MediumHitEffect, blood.LargeHitEffect, blood.CriticalHitEffect})
            if (!path.empty()) bloodEffects_.push_back(Animation::GetParticleEffect(std::wstring(path)));
    }
    // The variety's name and weapons replace the type's keys even when they are empty, so a
    // variety without a weapon leaves the hand bare.
    if (const auto* monster = FindComponentTypeAs<MonsterComponentType>(*owner_, "Monster");
        monster != nullptr && monster->variety) {
        const Data::MonsterVarieties_Row& variety = *monster->variety;
        displayText = variety.Name;
        mainHand = variety.MainHand;
        offHand = variety.OffHand;
        AppendSegmentGroups(segmentGroups, variety.Segments);
        extraMeshes = ParseExtraMeshGroups(variety.ExtraMeshes);
        // Limited while still unsigned, so 250 becomes 100 and a value too large for int32_t
        // cannot turn negative in the cast.
        extraMeshChance = static_cast<int32_t>(std::min<uint32_t>(variety.ExtraMeshChance, 100));
        lightColour[0] = Data::PermilleFraction(variety.Permille1);
        lightColour[1] = Data::PermilleFraction(variety.Permille2);
        lightColour[2] = Data::PermilleFraction(variety.Permille3);
    }
    if (const auto* chest = FindComponentTypeAs<ChestComponentType>(*owner_, "Chest");
        chest != nullptr && chest->fromTable)
        displayText = chest->label;
    if (const auto* player = FindComponentTypeAs<PlayerComponentType>(*owner_, "Player")) displayText = player->className;
    // Loads the files of the extra meshes once for the type, so each Render only picks among ready
    // handles. An alternative without a file keeps an empty handle, which ApplySegmentChoice
    // skips.
    for (auto& group : extraMeshes)
        for (ExtraMeshAlternative& alternative : group)
            if (!alternative.mesh && !alternative.file.empty())
                alternative.mesh = Animation::GetSkinnedMeshData(alternative.file);
}

// Looks up the components this one follows and signs on with all of them but Positioned and
// Player, which wait for OnCreated. animated_ has to be set before FindShownRender,
// ApplySegmentChoice and the weapons, since they reach the shown object through it.
Render::Render(ObjectInstance& owner, RenderType& type)
    : WorldComponent(owner), type_(&type), displayText_(type.displayText)
{
    Platform::D3DXMatrixIdentity(&world_);
    // Positioned comes first in every world object, so it exists already.
    positioned_ = type_->positionedIndex < 0 || type_->positionedIndex >= int32_t(owner.ComponentCount())
                      ? nullptr
                      : dynamic_cast<Positioned*>(&owner.GetComponent(static_cast<uint32_t>(type_->positionedIndex)));
    life_ = GetLifeComponent(owner);
    // The listeners get a bare pointer to this object, so each one added here or in OnCreated has
    // its removal in the destructor.
    if (life_ != nullptr) life_->AddListener(this);
    animated_ = GetAnimated();
    if (animated_ != nullptr) animated_->AddListener(this);
    FindShownRender();
    ApplySegmentChoice();
    inventories_ = FindComponentAs<Inventories>(owner, InventoriesType::ComponentName);
    if (inventories_ != nullptr) inventories_->AddListener(this);
    actor_ = FindComponentAs<Actor>(owner, ActorType::ComponentName);
    if (actor_ != nullptr) actor_->AddListener(this);
    if (actor_ != nullptr) actor_->hitEvent.Add(this, &Render::OnHitDealt);
    if (!type_->mainHand.empty()) AttachToBone(type_->mainHand, "R_Weapon");
    if (!type_->offHand.empty()) AttachToBone(type_->offHand, "L_Weapon");
}

// Entries come in pairs, two for each slot, as Equip fills them: hand 0 reads entry 0 and hand 1
// reads entry 2. Null when the list is too short or the object no longer exists.
std::shared_ptr<AnimatedObject> SharedRefList::At(const SharedRefList& list, uint32_t hand)
{
    const size_t index = size_t{hand} * 2;
    return index < list.entries.size() ? list.entries[index].lock() : nullptr;
}

namespace {

// The shown object's attachment component and the bone's index in its skeleton (the
// bone count when the skeleton lacks it, 0 without a skeleton).
AttachedAnimatedObject* AttachmentsOf(AnimatedObject* shown, const std::string& bone, int32_t& point)
{
    point = 0;
    if (shown == nullptr) return nullptr;
    if (const auto* controller = FindComponentAs<Animation::ClientAnimationController>(
            *shown, Animation::ClientAnimationControllerType::ComponentName);
        controller != nullptr)
        point = static_cast<int32_t>(controller->Skeleton().FindBone(bone));
    return FindComponentAs<AttachedAnimatedObject>(*shown, AttachedAnimatedObjectType::ComponentName);
}

}  // namespace

// Hangs the type's own weapon on the bone. The new child is not noted in equipment_, so Unequip
// and DetachEquipment never touch it. Without a shown object or an attachment component nothing
// happens.
void Render::AttachToBone(const std::wstring& file, const std::string& bone)
{
    int32_t point = 0;
    AttachedAnimatedObject* attachments =
        AttachmentsOf(animated_ != nullptr ? animated_->GetAnimatedObject() : nullptr, bone, point);
    if (attachments != nullptr) attachments->AttachFromFile(file, point, true, 1);
}

// Hangs an item's object on the bone and notes it under index, so that DetachEquipment can find it
// again. The index is slot x 2 for the first object and slot x 2 + 1 for the second.
void Render::AttachEquipment(const std::string& bone, uint32_t index, const std::wstring& file,
                             std::wstring_view effectPack)
{
    int32_t point = 0;
    AttachedAnimatedObject* attachments =
        AttachmentsOf(animated_ != nullptr ? animated_->GetAnimatedObject() : nullptr, bone, point);
    if (attachments == nullptr) return;
    const std::shared_ptr<AnimatedObject> child = attachments->AttachFromFile(file, point, true, 1);
    // The list grows only as far as needed: index 3 in an empty list makes four entries, the first
    // three of them empty.
    if (equipment_.entries.size() <= index) equipment_.entries.resize(size_t{index} + 1);
    equipment_.entries[index] = child;
    if (effectPack.empty()) return;
    // The pack goes on the item's own object, not on the character that carries it; an item
    // without an EffectPack component is left plain.
    if (auto* pack = FindComponentAs<Animation::EffectPack>(*child, Animation::EffectPackType::ComponentName))
        Animation::EffectPack::Apply(*pack, Animation::GetEffectPack(std::wstring(effectPack)));
}

// Undoes AttachEquipment for one index. An index that was never filled, or a child that has gone
// in the meantime, is passed over.
void Render::DetachEquipment(uint32_t index)
{
    if (index >= equipment_.entries.size()) return;
    const std::shared_ptr<AnimatedObject> child = equipment_.entries[index].lock();
    // The entry is emptied before the checks, so it does not linger when there is no shown object
    // to detach from. The local pointer keeps the child alive until the detach is done.
    equipment_.entries[index].reset();
    if (!child || animated_ == nullptr || animated_->GetAnimatedObject() == nullptr) return;
    auto* attachments = FindComponentAs<AttachedAnimatedObject>(*animated_->GetAnimatedObject(),
                                                                AttachedAnimatedObjectType::ComponentName);
    if (attachments != nullptr && attachments->IsAttached(child)) attachments->Detach(child);
}

namespace {

// Cuts each character to a char, which is only right for plain ASCII text such as the bone names
// it is used for.
std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

// Shows one slot's item in up to three ways: objects on a bone, the hand's hit effect and class
// body meshes. A slot without a bone skips only the first. For slot 1 the two objects get the
// indexes 2 and 3.
void Render::Equip(const VisibleEquipmentSlot& slot)
{
    const uint32_t kind = slot.slotIndex;
    const int32_t itemClass = slot.extra;
    const std::wstring_view bone = EquipmentBone(kind);
    if (!bone.empty()) {
        const std::wstring_view pack = slot.effect ? EffectPackForClass(*slot.effect, itemClass) : std::wstring_view{};
        if (slot.identity && !slot.identity->Text24.empty())
            AttachEquipment(Narrow(bone), kind * 2, std::wstring(slot.identity->Text24), pack);
        if (slot.secondIdentity && !slot.secondIdentity->Text24.empty())
            AttachEquipment(Narrow(bone), kind * 2 + 1, std::wstring(slot.secondIdentity->Text24), pack);
    }
    if (slot.effect && !slot.effect->Text52.empty()) {
        const HitEffectHand hand = HitEffectHandFor(kind, itemClass);
        if (hand == HitEffectHand::Main) mainHandHit_ = Animation::GetParticleEffect(std::wstring(slot.effect->Text52));
        if (hand == HitEffectHand::Off) offHandHit_ = Animation::GetParticleEffect(std::wstring(slot.effect->Text52));
    }
    ApplyClassBodies(slot, true);
}

// Takes back what Equip did, working it out again from the slot. The slot must therefore still
// hold the rows it was equipped with, or the wrong objects and body meshes would be looked for.
void Render::Unequip(const VisibleEquipmentSlot& slot)
{
    const uint32_t kind = slot.slotIndex;
    if (!EquipmentBone(kind).empty()) {
        if (slot.identity && !slot.identity->Text24.empty()) DetachEquipment(kind * 2);
        if (slot.secondIdentity && !slot.secondIdentity->Text24.empty()) DetachEquipment(kind * 2 + 1);
    }
    if (slot.effect) {
        const HitEffectHand hand = HitEffectHandFor(kind, slot.extra);
        if (hand == HitEffectHand::Main) mainHandHit_ = {};
        if (hand == HitEffectHand::Off) offHandHit_ = {};
    }
    ApplyClassBodies(slot, false);
}

// Body meshes depend on the character's class, so this applies to players only. A row that has no
// mesh for the class is skipped whole, its hidden segments included.
void Render::ApplyClassBodies(const VisibleEquipmentSlot& slot, bool add)
{
    const auto* player = GetPlayerComponent(Owner());
    if (player == nullptr) return;
    const int32_t characterClass = player->Type().characterClass;
    for (const auto* row : {slot.identity.Get(), slot.secondIdentity.Get()}) {
        if (row == nullptr) continue;
        const std::wstring_view mesh = ClassBodyMesh(*row, characterClass);
        if (!mesh.empty()) ApplyItemBody(std::wstring(mesh), ClassHiddenSegments(*row, characterClass), add);
    }
}

// Puts every filled slot on the shown object or takes it off, for when the shown object changes
// under equipment that stays the same. Slots without an identity are skipped.
void Render::ApplyAllSlots(bool equip)
{
    if (inventories_ == nullptr) return;
    for (uint32_t i = 0; i < Inventories::SlotCount; ++i) {
        const VisibleEquipmentSlot& slot = inventories_->Slot(i);
        if (!slot.identity) continue;
        if (equip)
            Equip(slot);
        else
            Unequip(slot);
    }
}

Animation::SkinMesh* Render::ShownSkinMesh() const
{
    if (animated_ == nullptr || animated_->GetAnimatedObject() == nullptr) return nullptr;
    return FindComponentAs<Animation::SkinMesh>(*animated_->GetAnimatedObject(), Animation::ComponentNames::SkinMesh);
}

namespace {

// Null until the mesh and its raw data are there. The pointer leads into that data, so it must not
// be kept longer than the mesh.
const std::vector<Mesh::SkinnedSegment>* SegmentsOf(const Animation::SkinMesh::MeshState& state)
{
    if (!state.mesh || !state.mesh->rawData) return nullptr;
    return &state.mesh->rawData->segments;
}

}  // namespace

// Decides the look of this one object: sets up the hide counters, picks from the type's segment
// groups and extra meshes, then applies the picks. The extra meshes are added after the masks, so
// the chosen segments do not limit them.
void Render::ApplySegmentChoice()
{
    Animation::SkinMesh* skin = ShownSkinMesh();
    if (skin == nullptr) return;
    // The first state counts as the body throughout this component. The counters have one place
    // for each of its segments, which ApplyItemBody later turns into the body's mask.
    if (!skin->States().empty())
        if (const auto* body = SegmentsOf(skin->States().front())) hideCounters_ = SegmentHideCounters(body->size());
    if (type_->segmentGroups.empty() && type_->extraMeshes.empty()) return;
    const SegmentChoice choice = ChooseSegments(type_->segmentGroups, type_->extraMeshes, type_->extraMeshChance);
    if (!type_->segmentGroups.empty()) {
        // The bits first, then apply: applying runs the object's change wrapper.
        std::vector<std::pair<Resource::Handle<Mesh::SkinnedMeshData>, std::vector<bool>>> masks;
        for (const auto& state : skin->States())
            if (const auto* segments = SegmentsOf(state))
                masks.emplace_back(state.mesh, ChosenSegmentMask(*segments, choice.chosen));
        for (const auto& [mesh, mask] : masks) skin->SetVisibleSegments(mesh, mask);
    }
    for (size_t group = 0; group < choice.extras.size(); ++group) {
        const int32_t picked = choice.extras[group];
        // A negative pick means that the group adds no mesh to this object.
        if (picked < 0) continue;
        const auto& mesh = type_->extraMeshes[group][static_cast<size_t>(picked)].mesh;
        if (mesh) skin->AddMesh(mesh);
    }
}

// Adds or removes an item's mesh and the body segments it hides. What is hidden is carried in
// hideCounters_ from item to item, so the mask set at the end reflects all the items and not just
// this one.
void Render::ApplyItemBody(const std::wstring& meshFile, std::wstring_view hiddenSegments, bool add)
{
    Animation::SkinMesh* skin = ShownSkinMesh();
    if (skin == nullptr) return;
    const std::vector<std::wstring> names = SplitHiddenSegments(hiddenSegments);
    const std::vector<Mesh::SkinnedSegment> none;
    const auto* body = skin->States().empty() ? nullptr : SegmentsOf(skin->States().front());
    // A copy of the handle, because AddMesh and RemoveMesh change the list of states and the
    // body's mask is set only after them.
    const Resource::Handle<Mesh::SkinnedMeshData> bodyMesh = skin->States().empty() ? Resource::Handle<Mesh::SkinnedMeshData>()
                                                                                   : skin->States().front().mesh;
    // Counted before the mesh changes, so a bad name leaves the body as it was.
    hideCounters_.Apply(body != nullptr ? *body : none, names, add);
    if (!meshFile.empty()) {
        const Resource::Handle<Mesh::SkinnedMeshData> mesh = Animation::GetSkinnedMeshData(meshFile);
        if (add) {
            skin->AddMesh(mesh);
        } else {
            // The latest state of that mesh: an item may show the body's own file.
            const auto& states = skin->States();
            for (auto it = states.rbegin(); it != states.rend(); ++it)
                if (it->mesh.Get() == mesh.Get()) {
                    skin->RemoveMesh(*it);
                    // Removing changes the list being walked, so the walk has to end here. It also
                    // means one removal for one item when the same mesh is shown twice.
                    break;
                }
        }
    }
    if (bodyMesh) skin->SetVisibleSegments(bodyMesh, hideCounters_.VisibleMask());
}

// Hides the segment in the first mesh that has it and reports whether one was found. The mask
// starts out all visible, so it does not carry over segments hidden in that mesh before.
bool Render::HideSegmentByName(const std::wstring& name)
{
    Animation::SkinMesh* skin = ShownSkinMesh();
    if (skin == nullptr) return false;
    for (const auto& state : skin->States()) {
        const auto* segments = SegmentsOf(state);
        if (segments == nullptr) continue;
        const size_t index = Mesh::FindSegmentByName(*segments, name);
        // An index at or past the end is how the search says that this mesh lacks the name; the
        // next mesh is tried.
        if (index >= segments->size()) continue;
        std::vector<bool> mask(segments->size(), true);
        mask[index] = false;
        // Held by copy, since setting the mask may change the state that the loop refers to.
        const Resource::Handle<Mesh::SkinnedMeshData> mesh = state.mesh;
        skin->SetVisibleSegments(mesh, mask);
        return true;
    }
    return false;
}

// Counts from the end of the body's segments: with 5 segments, a count of 2 leaves the first 3
// visible. A count above 5 hides them all, and 0 shows them all and still returns true.
bool Render::HideLastSegments(size_t count)
{
    Animation::SkinMesh* skin = ShownSkinMesh();
    if (skin == nullptr || skin->States().empty()) return false;
    const Animation::SkinMesh::MeshState& body = skin->States().front();
    const auto* segments = SegmentsOf(body);
    if (segments == nullptr) return false;
    std::vector<bool> mask(segments->size(), true);
    std::fill(mask.end() - static_cast<std::ptrdiff_t>(std::min(count, mask.size())), mask.end(), false);
    const Resource::Handle<Mesh::SkinnedMeshData> mesh = body.mesh;
    skin->SetVisibleSegments(mesh, mask);
    return true;
}

// The scene, controller, buffs and arrows are let go first, while shown_ and animated_ still lead
// to the shown object. Then this object is taken off every listener list, as those hold bare
// pointers to it.
Render::~Render()
{
    RemoveFromScene();
    ListenToController(false);
    buffs_.Clear(ShownObject());
    DetachAllArrows();
    if (positionedListened_ != nullptr) positionedListened_->RemoveListener(this);
    if (animated_ != nullptr) animated_->RemoveListener(this);
    if (life_ != nullptr) life_->RemoveListener(this);
    if (inventories_ != nullptr) inventories_->RemoveListener(this);
    if (actor_ != nullptr) actor_->RemoveListener(this);
    if (player_ != nullptr) player_->RemoveListener(this);
    if (actor_ != nullptr) actor_->hitEvent.Remove(this, &Render::OnHitDealt);
}

// Tells the shown object's sounds what material is hit. Armour types count from 1 and the sound
// category from 0, so type 3 becomes 2; type 0 means no armour and selects the wildcard.
void Render::OnArmourSurfaceChanged()
{
    if (actor_ == nullptr || animated_ == nullptr || animated_->GetAnimatedObject() == nullptr) return;
    auto* sounds = FindComponentAs<Animation::SoundEvents>(*animated_->GetAnimatedObject(),
                                                           Animation::SoundEventsType::ComponentName);
    if (sounds == nullptr) return;
    const uint32_t armour = actor_->ArmourSurfaceType();
    const auto category = Audio::SoundCategory::TargetMaterial;
    sounds->Classification()[static_cast<size_t>(category)] = armour == 0 ? Audio::SoundCategoryWildcard(category) : armour - 1;
}

GameObject& Render::Object() const
{
    return static_cast<GameObject&>(Owner());
}

Positioned* Render::GetPositioned() const
{
    return positioned_;
}

Animated* Render::GetAnimated() const
{
    if (type_->animatedIndex < 0) return nullptr;
    return dynamic_cast<Animated*>(&Owner().GetComponent(static_cast<uint32_t>(type_->animatedIndex)));
}

Animation::AnimatedRender* Render::ShownRender() const
{
    return shown_;
}

// shown_ is a stored pointer into the shown object, so this must run again whenever that object
// changes; OnAnimatedObjectDetached clears it in between.
void Render::FindShownRender()
{
    shown_ = nullptr;
    if (animated_ == nullptr || animated_->GetAnimatedObject() == nullptr) return;
    shown_ = FindComponentAs<Animation::AnimatedRender>(*animated_->GetAnimatedObject(),
                                                        Animation::ComponentNames::AnimatedRender);
}

// Brings light, label, position and shown object up to date, and on the first run also signs on
// with Positioned and Player. registered_ is set last because OnAnimatedObjectAttached, called
// from here, reads it to tell the first run from later ones.
void Render::OnCreated()
{
    if (type_->hasLight && life_ != nullptr && life_->IsAlive())
        if (const auto* properties = GetObjectMagicPropertiesComponent(Object());
            properties != nullptr && properties->Rarity() != 0 && properties->Rarity() != 1) {
            const Positioned* positioned = GetPositioned();
            const Utility::PointF at = positioned != nullptr ? positioned->Drawn() : Utility::PointF{};
            const auto& c = type_->lightColour;
            // The scene was given the old light by reference, so it must let go of it before the
            // assignment destroys it.
            if (light_ && scene_ != nullptr) scene_->RemoveDrawable(*light_);
            // Starting values only: Update moves the light with the object, adds the object's
            // height and sets other cone angles.
            light_ = std::make_unique<Renderer::SpotLight>(Platform::D3DXVECTOR3{at.x, at.y, LightDepth},
                                                           Platform::D3DXVECTOR3{0.0f, 0.0f, 1.0f},
                                                           Platform::D3DXVECTOR3{c[0], c[1], c[2]}, LightRange,
                                                           Pi / 8.0f, Pi / 7.0f, false);
        }
    if (const auto* transition = FindComponentAs<AreaTransition>(Owner(), ComponentNames::AreaTransition)) {
        const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
        const auto target = areas->FindById(transition->TargetArea());
        if (!target) {
            // An id that is not in the table is shown as it stands rather than leaving the label
            // empty.
            displayText_ = transition->TargetArea();
        } else {
            // Without a current area there is no difficulty to differ from.
            const auto current = Object().GetWorld().AreaRow();
            displayText_ = current ? Data::AreaTransitionLabel(*target, current.Get()) : std::wstring(target->Name);
        }
    }
    if (Positioned* positioned = GetPositioned()) {
        const Utility::Point at = positioned->Position();
        // Called by hand because this component is not yet among Positioned's listeners; it sets
        // the facing and height that Update starts from.
        OnPositionChanged(Object(), at.x, at.y);
    }
    if (animated_ != nullptr && animated_->GetAnimatedObject() != nullptr) OnAnimatedObjectAttached(*animated_);
    // The rest runs once, so a repeated call adds no listener twice.
    if (registered_) return;
    if (Positioned* positioned = GetPositioned()) {
        positioned->AddListener(this);
        positionedListened_ = positioned;
    }
    // After the first state: the level it brought is no level-up.
    player_ = GetPlayerComponent(Owner());
    if (player_ != nullptr) {
        level_ = player_->Level();
        player_->AddListener(this);
    }
    registered_ = true;
}

// A change of position is a jump: facing and height take their targets at once, with neither the
// turning nor the damping of Update. The coordinates passed in are not used.
void Render::OnPositionChanged(GameObject&, int32_t, int32_t)
{
    const Positioned* positioned = GetPositioned();
    if (positioned == nullptr) return;
    facing_ = positioned->Rotation();
    // Keeps the rotation as Positioned gives it, because Update compares it with that same value.
    // Only facing_ is brought into 0 to 2 Pi: a rotation of -Pi/2 is kept here as it is while
    // facing_ becomes 3 Pi/2.
    lastTarget_ = facing_;
    height_ = TargetHeight();
    if (facing_ < 0.0f) facing_ += 2.0f * Pi;
}

// Offsets are subtracted because up is negative z: z -20 with a type offset of 10 and an extra
// offset of 5 gives -35, which is 15 units higher.
float Render::TargetHeight() const
{
    const Positioned* positioned = GetPositioned();
    float h = positioned != nullptr ? positioned->GetZ() : 0.0f;
    h -= type_->heightOffset;
    h -= extraHeightOffset;
    return h;
}

// Ties a new shown object to this component. FindShownRender comes first since the tint, the
// bounds and the scene all go through shown_. The equipment and buffs are put on again here
// because OnAnimatedObjectDetached took them off the previous object.
void Render::OnAnimatedObjectAttached(Animated&)
{
    FindShownRender();
    ApplyTint();
    const Positioned* positioned = GetPositioned();
    // A SizeLessOne of 0 gives about 5.4 units and 2 gives about 27.2.
    const float half = (static_cast<float>(positioned != nullptr ? positioned->SizeLessOne() : 0) + 0.5f) * 250.0f / 23.0f;
    selectionHalf_[0] = half;
    selectionHalf_[1] = half;
    Animation::AnimatedRender* render = ShownRender();
    if (type_->selectionHeightOverride != RenderType::Unset) {
        selectionHeight_ = type_->selectionHeightOverride;
    } else if (render != nullptr) {
        const Animation::Bounds& box = render->ModelBounds();
        const float scale = positioned != nullptr ? positioned->Type().Scale() * positioned->Scale() : 1.0f;
        // Half the model's extent in z, since Update uses it to find the middle: a box from -180
        // to 0 at scale 1.2 gives 108.
        selectionHeight_ = 0.5f * (box[5] - box[2]) * scale;
    } else {
        selectionHeight_ = 0.0f;
    }
    // The object may arrive when this component is already in a scene; AddToScene will not run
    // again for it, so it joins here.
    if (render != nullptr && InScene()) render->AddToScene(*tree_, *scene_, decals_);
    ListenToController(true);
    OnArmourSurfaceChanged();
    // Before the first registration the slots' own notices have equipped the shown
    // object already (the create message reads them first); applying them again would
    // hang every item twice.
    if (!registered_) return;
    ApplyAllSlots(true);
    if (life_ != nullptr)
        for (const BuffEntry& entry : life_->Buffs()) OnBuffAdded(*life_, entry);
}

// The reverse of OnAnimatedObjectAttached, run while the old object can still be reached. shown_
// is cleared last, because leaving the scene needs it.
void Render::OnAnimatedObjectDetached(Animated&)
{
    if (registered_) ApplyAllSlots(false);
    buffs_.Clear(ShownObject());
    DetachAllArrows();
    if (Animation::AnimatedRender* render = ShownRender(); render != nullptr && InScene()) render->RemoveFromScene();
    ListenToController(false);
    shown_ = nullptr;
}

// The old controller is dropped in either case, so calling with true moves the listener to the
// present object's controller and never adds it twice.
void Render::ListenToController(bool listen)
{
    if (controller_ != nullptr) {
        controller_->RemoveListener(this);
        controller_ = nullptr;
    }
    if (!listen || animated_ == nullptr || animated_->GetAnimatedObject() == nullptr) return;
    controller_ = GetAnimationControllerComponent(*animated_->GetAnimatedObject());
    if (controller_ != nullptr) controller_->AddListener(this);
}

// Turns towards the target rotation, ages buffs and arrows, follows the target height and moves
// the light and selection box. The world matrix comes last because it is built from this frame's
// facing_ and height_.
void Render::Update(float elapsed)
{
    const Positioned* positioned = GetPositioned();
    if (positioned == nullptr) return;
    const float target = positioned->Rotation();
    // Finds the shorter way round. Adding 2 Pi first means the loop only has to subtract: facing
    // 6.2 and target 0.1 give about 0.18, a small step forward instead of 6.1 back.
    float diff = target - facing_ + 2.0f * Pi;
    while (diff > Pi) diff -= 2.0f * Pi;
    if (target != lastTarget_) {
        lastTarget_ = target;
        // Set only when the target changes, in proportion to the angle then left. The speed stays
        // constant during the turn, so small and large turns both take about 1 / TurnRate seconds.
        turnSpeed_ = std::fabs(diff * TurnRate);
    }
    // Never more than the angle left, so a long frame ends on the target instead of swinging past
    // it.
    const float step = std::fmin(turnSpeed_ * elapsed, std::fabs(diff));
    facing_ += diff >= 0.0f ? step : -step;
    if (facing_ >= 2.0f * Pi)
        facing_ -= 2.0f * Pi;
    else if (facing_ < 0.0f)
        facing_ += 2.0f * Pi;

    buffs_.Update(elapsed, life_, ShownObject(), facing_, selectionHeight_);
    if (type_->fadeArrows) arrows_.Fade(ShownAttachments(), elapsed);

    float h = TargetHeight();
    // Covers a share of the remaining distance: from 0 towards -10 with a share of 0.25 gives
    // -2.5. The cap of 1 keeps a long frame from overshooting.
    if (type_->dampenHeight) h = height_ + (h - height_) * std::fmin(HeightRate * elapsed, 1.0f);
    height_ = h;

    const Utility::PointF at = positioned->Drawn();
    if (light_) {
        const auto& c = type_->lightColour;
        light_->Set({at.x, at.y, height_ + LightDepth}, {0.0f, 0.0f, 1.0f}, {c[0], c[1], c[2]}, LightRange, Pi / 9.0f,
                    Pi / 6.0f);
    }
    selectionCentre_ = {at.x, at.y, height_ - selectionHeight_};
    ApplyWorldTransform();
}

// Builds the matrix as scale, then turn, then translation, and hands it to the shown object. With
// another order the offset would be scaled or turned as well.
void Render::ApplyWorldTransform()
{
    const Positioned* positioned = GetPositioned();
    if (positioned == nullptr) return;
    const float s = positioned->Type().Scale() * positioned->Scale();
    Platform::D3DXMATRIX scaling;
    Platform::D3DXMatrixScaling(&scaling, scaleX * s, scaleY * s, s);
    // Mirrors the model by negating its x scale.
    if ((positioned->Flags() & Positioned::Flipped) != 0) scaling.m[0][0] = -scaling.m[0][0];
    Platform::D3DXMATRIX turn;
    if (useRotation)
        Platform::D3DXMatrixRotationQuaternion(&turn, &rotation);
    else
        Platform::D3DXMatrixRotationZ(&turn, facing_);
    float pitch = 0.0f;
    // A tilt set from outside wins over the one worked out from the movement.
    if (tilt != 0.0f) {
        pitch = tilt;
    } else if (type_->tiltToTarget && positioned->InterpolationRate() != 0.0f) {
        const Utility::PointF delta = positioned->MovementDelta();
        const float dz = positioned->MovementDeltaZ() == NoZ ? 0.0f : positioned->MovementDeltaZ();
        const float flat = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        // Movement of (3, 4) with a z change of -5 has a flat length of 5, which gives Pi/4.
        // Purely vertical movement gets no pitch, which avoids dividing by zero.
        pitch = flat != 0.0f ? -std::atan(dz / flat) : 0.0f;
    }
    if (pitch != 0.0f) {
        Platform::D3DXMATRIX tiltMatrix;
        Platform::D3DXMatrixRotationX(&tiltMatrix, pitch);
        // The tilt is on the left so that it acts first, about the model's own x axis, and the
        // facing then turns the tilted model.
        Platform::D3DXMatrixMultiply(&turn, &tiltMatrix, &turn);
    }
    const Utility::PointF at = positioned->Drawn();
    Platform::D3DXMATRIX translation;
    Platform::D3DXMatrixTranslation(&translation, at.x, at.y, height_);
    Platform::D3DXMatrixMultiply(&world_, &scaling, &turn);
    Platform::D3DXMatrixMultiply(&world_, &world_, &translation);
    if (Animation::AnimatedRender* render = ShownRender()) render->SetWorldTransform(world_);
}

// An object is in one scene at a time, so the old one is left first. The tree, scene and decals
// are kept as bare pointers and must stay alive until RemoveFromScene. The world matrix is set
// beforehand so the object joins at its present place.
void Render::AddToScene(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Renderer::DecalGrid* decals)
{
    if (InScene()) RemoveFromScene();
    tree_ = &tree;
    scene_ = &scene;
    decals_ = decals;
    ApplyWorldTransform();
    if (light_) scene.AddDrawable(*light_);
    if (Animation::AnimatedRender* render = ShownRender()) render->AddToScene(tree, scene, decals);
}

// Does nothing outside a scene, so it can be called again. The light and the shown object leave
// before the pointers are cleared, since scene_ is needed for that.
void Render::RemoveFromScene()
{
    if (!InScene()) return;
    if (light_) scene_->RemoveDrawable(*light_);
    if (Animation::AnimatedRender* render = ShownRender()) render->RemoveFromScene();
    tree_ = nullptr;
    scene_ = nullptr;
    decals_ = nullptr;
}

// The light leaves the scene before it is destroyed, as the scene still refers to it.
void Render::DropLight()
{
    if (!light_) return;
    if (scene_ != nullptr) scene_->RemoveDrawable(*light_);
    light_.reset();
}

// The light does not outlast its owner's life; OnCreated makes one only for a living object.
void Render::OnDeath(Life&, uint32_t)
{
    DropLight();
}

void Render::OnAnimationEvent(const AnimationEventBase& event)
{
    // Kind 1: the sound events of the shown object.
    if (event.kind != 1 || positioned_ == nullptr) return;
    if (Terrain::TileMap* map = Object().GetWorld().GetTileMap())
        map->DisturbGround(positioned_->Drawn().x, positioned_->Drawn().y);
}

// The colour is only passed on and not kept, unlike the tint, so a shown object attached later
// does not receive it from here.
void Render::SetHighlightColour(const Platform::D3DXVECTOR4& colour)
{
    if (Animation::AnimatedRender* render = ShownRender()) render->SetOutline(colour);
}

void Render::ClearHighlight()
{
    if (Animation::AnimatedRender* render = ShownRender()) render->ClearOutline();
}

// The tint is remembered so that OnAnimatedObjectAttached can put it on a new shown object; it may
// also be set before there is one.
void Render::SetTint(const std::array<float, 4>& rgba)
{
    tint_ = rgba;
    tinted_ = true;
    ApplyTint();
}

// Until SetTint has been called the object's drawing is left alone, so white set on purpose and no
// tint at all are kept apart by tinted_.
void Render::ApplyTint()
{
    Animation::AnimatedRender* render = ShownRender();
    if (!tinted_ || render == nullptr) return;
    // White draws the object as it is: its draws keep their programs.
    if (tint_ == std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}) render->ClearTint();
    else render->SetTint(tint_);
}

Render* GetRenderComponent(const ObjectInstance& object)
{
    return FindComponentAs<Render>(object, RenderType::ComponentName);
}

}  // namespace Game
