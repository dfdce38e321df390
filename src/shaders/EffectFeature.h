// An effect feature: a named modifier of how draw calls are shaded. It points to its
// class's fragment set, carries parameter slots of its own (ascending by id) that
// follow a draw call's own slots, and forwards the four group operations of draw
// calls to the draw calls recorded as its users.
#pragma once

#include "shaders/FragmentSet.h"

#include <vector>

namespace Renderer {

class EffectFeature;
class ParameterSlot;
// The records of a class's editable parameters; features without any return an
// empty range. The records themselves arrive with the parameter text reader.
struct ParameterDescriptor;

// The first four operations of a draw call. An effect feature has the same four, so
// it can stand for the group of draw calls it forwards them to.
class DrawCallGroup {
public:
    // Kind 0 is the draw call's own hiding; kind 1 reaches only batches.
    virtual void Hide(int kind) = 0;
    virtual void Show(int kind) = 0;
    virtual void AddFragmentSet(EffectFeature& feature) = 0;
    virtual void RemoveFragmentSet(EffectFeature& feature) = 0;

protected:
    DrawCallGroup() = default;
    ~DrawCallGroup() = default;
    DrawCallGroup(const DrawCallGroup&) = default;
    DrawCallGroup& operator=(const DrawCallGroup&) = default;
};

// Links a slot into an id-sorted list, behind every slot whose id is lower or equal,
// so slots of equal id keep the order they were linked in.
template <class Head, class Slot> void LinkSlotById(Head*& head, Slot& slot)
{
    Head* added = &slot;
    Head** link = &head;
    while (*link != nullptr && (*link)->Id() <= added->Id()) link = &(*link)->next;
    added->next = *link;
    *link = added;
}

class EffectFeature : public DrawCallGroup {
public:
    // The set is the class's and outlives every instance.
    explicit EffectFeature(const FragmentSet& set) : set_(&set) {}
    // Frees the users list only: the owner takes the feature off its draw calls first.
    virtual ~EffectFeature() = default;
    EffectFeature(const EffectFeature&) = delete;
    EffectFeature& operator=(const EffectFeature&) = delete;

    // Each forwards to every user once, in the order the users were recorded.
    void Hide(int kind) override
    {
        for (DrawCallGroup* user : users) user->Hide(kind);
    }
    void Show(int kind) override
    {
        for (DrawCallGroup* user : users) user->Show(kind);
    }
    void AddFragmentSet(EffectFeature& feature) override
    {
        for (DrawCallGroup* user : users) user->AddFragmentSet(feature);
    }
    void RemoveFragmentSet(EffectFeature& feature) override
    {
        for (DrawCallGroup* user : users) user->RemoveFragmentSet(feature);
    }

    virtual const ParameterDescriptor* ParameterDescriptorsBegin() const { return nullptr; }
    virtual const ParameterDescriptor* ParameterDescriptorsEnd() const { return nullptr; }

    const FragmentSet& GetFragmentSet() const { return *set_; }
    // Set by the roof-fade class only.
    bool IsRoof() const { return roof_; }

    // Head of the feature's own slot list (null when it has none), walked after the
    // draw call's own slots.
    ParameterSlot* slots = nullptr;
    // The draw calls the group operations go to. Attaching a feature to a draw call
    // does not record it here: whoever wants the forwarding fills the list.
    std::vector<DrawCallGroup*> users;

protected:
    // For the constructors of classes with slots (their members, so the slot type is
    // complete there).
    template <class Slot> void LinkSlot(Slot& slot) { LinkSlotById(slots, slot); }

    bool roof_ = false;

private:
    const FragmentSet* set_;
};

}  // namespace Renderer
