// Buff effect packs and charge orbs.
#include "scripting/BuffVisuals.h"

#include "animation/EffectPack.h"
#include "app/Random.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

// Definition kind 4 lays its orbs out wide.
constexpr uint32_t WideOrbKind = 4;

// Buff events change the effect pack on the shown object at once, but orbs are only recorded as an
// entry and built later by Update, which knows the charge count. LookOfBuff serves both adding and
// removing, so the same buff resolves to the same files each time. A removal clears the entry's id
// and gives its orbs staggered delays; later Update calls count these down, finish the orbs and
// drop the entry. Between those steps Update rewrites each orb's transform in place to move it.
AttachedAnimatedObject* AttachmentsOf(AnimatedObject* shown)
{
    if (shown == nullptr) return nullptr;
    return FindComponentAs<AttachedAnimatedObject>(*shown, AttachedAnimatedObjectType::ComponentName);
}

Animation::EffectPack* EffectPackOf(AnimatedObject* shown)
{
    if (shown == nullptr) return nullptr;
    return FindComponentAs<Animation::EffectPack>(*shown, Animation::EffectPackType::ComponentName);
}

// Plays the orb's finishing animation and leaves it to its parent until that ends; an
// orb that cannot play one goes at once.
void FinishOrb(AttachedAnimatedObject* parent, Orb& orb)
{
    if (parent == nullptr || !orb.object || !parent->IsAttached(orb.object)) return;
    AnimationController* controller = GetAnimationControllerComponent(*orb.object);
    if (controller == nullptr || !controller->PlayByName("orb_finish", 1.0f)) {
        parent->Detach(orb.object);
        return;
    }
    parent->DetachWhenAnimationEnds(orb.object);
}

// The buff's charge count in Life, 0 when Life no longer lists it.
uint32_t ChargesOf(const Life* life, uint32_t id)
{
    if (life == nullptr) return 0;
    // The count is tested as a signed number, so 0xFFFFFFFF reads as -1 and gives 0 instead of a
    // huge count. A listed entry without a buff is passed over.
    for (const BuffEntry& entry : life->Buffs())
        if (entry.id == id && entry.buff) return static_cast<int32_t>(entry.buff->value2) > 0 ? entry.buff->value2 : 0;
    return 0;
}

}  // namespace

bool BuffIsAlternate(const Buff& buff)
{
    return buff.flag != 0;
}

// Dereferences entry.buff without a test, so callers check that pointer first, as OnAdded and
// OnRemoved do.
bool BuffShowsNothing(const BuffEntry& entry)
{
    return entry.state != BuffEntry::Active && !BuffIsAlternate(*entry.buff);
}

// The returned views borrow the definition row's text, so a caller that keeps a name must copy it,
// as OnAdded does with orbFile.
BuffLook LookOfBuff(const Buff& buff)
{
    BuffLook look;
    if (!buff.definition) return look;
    const Data::BuffDefinitions_Row& row = *buff.definition;
    const bool alternate = BuffIsAlternate(buff);
    // An alternate buff with an empty Text62 falls back to the ordinary pack.
    look.effectPack = alternate && !row.Text62.empty() ? row.Text62 : row.EffectPack;
    // Byte 67 switches the orbs of the alternate look on.
    const bool orbsOff = alternate && row.Bytes66[1] == 0;
    if (row.Visual && !orbsOff) look.orbFile = row.Visual->AnimatedObjectFile;
    look.wide = row.StackingKind == WideOrbKind;
    return look;
}

void BuffVisuals::OnAdded(const BuffEntry& entry, AnimatedObject* shown)
{
    if (!entry.buff || BuffShowsNothing(entry)) return;
    const BuffLook look = LookOfBuff(*entry.buff);
    if (!look.effectPack.empty())
        if (Animation::EffectPack* pack = EffectPackOf(shown))
            Animation::EffectPack::Apply(*pack, Animation::GetEffectPack(std::wstring(look.effectPack)));
    if (look.orbFile.empty()) return;
    // The entry is recorded even when shown is null or has no effect pack component; Update builds
    // its orbs once there is an object to hold them.
    Entry added;
    added.buff = entry.id;
    added.definition = entry.buff->definition;
    added.orbFile = look.orbFile;
    added.wide = look.wide;
    entries_.push_back(std::move(added));
}

void BuffVisuals::OnRemoved(const BuffEntry& entry, AnimatedObject* shown)
{
    if (!entry.buff || BuffShowsNothing(entry)) return;
    // The look is worked out again, not remembered, so the buff must still have the definition and
    // flag it was added with for the same pack to come off.
    const BuffLook look = LookOfBuff(*entry.buff);
    if (!look.effectPack.empty())
        if (Animation::EffectPack* pack = EffectPackOf(shown))
            Animation::EffectPack::Remove(*pack, Animation::GetEffectPack(std::wstring(look.effectPack)));
    if (look.orbFile.empty()) return;
    // Entries already fading have no id and cannot match, so a buff added again under an old id is
    // told apart from its earlier entry.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.buff == entry.id; });
    if (found == entries_.end()) return;
    // Three orbs get delays of 0.05, 0.2 and 0.35, so they finish one after another in list order.
    float fade = FirstFade;
    for (auto& orb : found->orbs) {
        orb->fade = fade;
        fade += FadeStep;
    }
    found->buff.reset();
}

// Follows the entry's state: Active applies the definition's pack and any other state removes it.
// Alternate buffs are left out because BuffShowsNothing is false for them in either state, so
// OnAdded and OnRemoved already handle their pack. Orb entries are not touched.
void BuffVisuals::OnReplaced(const BuffEntry& entry, AnimatedObject* shown)
{
    if (!entry.buff || BuffIsAlternate(*entry.buff) || !entry.buff->definition) return;
    const std::wstring_view file = entry.buff->definition->EffectPack;
    Animation::EffectPack* pack = EffectPackOf(shown);
    if (file.empty() || pack == nullptr) return;
    if (entry.state == BuffEntry::Active)
        Animation::EffectPack::Apply(*pack, Animation::GetEffectPack(std::wstring(file)));
    else
        Animation::EffectPack::Remove(*pack, Animation::GetEffectPack(std::wstring(file)));
}

void BuffVisuals::AddOrb(Entry& entry, AnimatedObject& shown, float selectionHeight)
{
    AttachedAnimatedObject* parent = AttachmentsOf(&shown);
    if (parent == nullptr) return;
    auto orb = std::make_unique<Orb>();
    const float r1 = static_cast<float>(Utility::RandomBelow(256));
    const float r2 = static_cast<float>(Utility::RandomBelow(256));
    const float r3 = static_cast<float>(Utility::RandomBelow(256));
    // For draws from 0 to 255, w runs from 1 to just under 2 and t from 0 to just under 10, which
    // spreads the orbs' bobbing rates and starting angles.
    orb->w = r1 / 256.0f + 1.0f;
    orb->t = r2 / 256.0f * 10.0f;
    orb->wide = entry.wide;
    // With a selection height of 100, a draw of 0 gives -50 wide or -90 tight, and a draw of 128
    // gives 0 or -100.
    orb->h = entry.wide ? (r3 / 128.0f - 1.0f) * WideSpread : -selectionHeight - (r3 / 128.0f - 1.0f) * TightSpread;
    Platform::D3DXMatrixIdentity(&orb->transform);
    const AnimatedObjectTypeHandle type =
        GetAnimatedObjectTypeResource(entry.orbFile, Resource::GetDefaultResourceManager());
    orb->object = std::make_shared<AnimatedObject>(AsObjectType(type));
    parent->Attach(orb->object, -2, &orb->transform.m[0][0], false, 0);
    // Moving the unique_ptr leaves the Orb at its address, so the pointer just given to Attach
    // holds even when the vector grows.
    entry.orbs.push_back(std::move(orb));
}

void BuffVisuals::Update(float elapsed, const Life* life, AnimatedObject* shown, float facing, float selectionHeight)
{
    AttachedAnimatedObject* parent = AttachmentsOf(shown);
    for (Entry& entry : entries_) {
        if (entry.buff) {
            // A count of 250 is cut to 100 orbs. The adding loop also tests shown and parent:
            // AddOrb adds nothing without a parent, so the loop would otherwise never end.
            const size_t charges = std::min<size_t>(ChargesOf(life, *entry.buff), MaxOrbs);
            while (entry.orbs.size() < charges && shown != nullptr && parent != nullptr) AddOrb(entry, *shown, selectionHeight);
            while (entry.orbs.size() > charges) {
                FinishOrb(parent, *entry.orbs.back());
                entry.orbs.pop_back();
            }
        }
        for (size_t i = 0; i < entry.orbs.size();) {
            Orb& orb = *entry.orbs[i];
            if (!entry.buff) {
                orb.fade -= elapsed;
                if (orb.fade <= 0.0f) {
                    FinishOrb(parent, orb);
                    // Erasing moves the next orb into slot i, so i must not advance here.
                    entry.orbs.erase(entry.orbs.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
            }
            orb.t += elapsed;
            const float radius = orb.wide ? WideRadius : TightRadius;
            const float bob = orb.wide ? WideBob : TightBob;
            // The angle grows by two radians per unit of elapsed time, and facing turns the whole
            // ring with the object. Height swings around h: a tight orb with h at -100 moves
            // between -102 and -98.
            const float theta = 2.0f * orb.t + facing;
            Platform::D3DXMatrixTranslation(&orb.transform, std::sin(theta) * radius, std::cos(theta) * radius,
                                            std::sin(orb.w * orb.t) * bob + orb.h);
            ++i;
        }
    }
    // A buff that still has its id keeps its entry with no orbs, since charges may come later.
    std::erase_if(entries_, [](const Entry& entry) { return !entry.buff && entry.orbs.empty(); });
}

// Orbs go at once here, without the finishing animation or the delays. Effect packs stay as they
// are.
void BuffVisuals::Clear(AnimatedObject* shown)
{
    // The attachments refer to the orbs' transforms: they go with the orbs.
    AttachedAnimatedObject* parent = AttachmentsOf(shown);
    for (Entry& entry : entries_)
        for (auto& orb : entry.orbs)
            if (parent != nullptr && orb->object && parent->IsAttached(orb->object)) parent->Detach(orb->object);
    entries_.clear();
}

}  // namespace Game
