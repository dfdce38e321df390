// ControlChildren: a control's children in drawing order (the last is drawn on top and
// hit-tested first), keeping each child's parent and root in line with the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace UI {

class Control;

class ControlChildren {
public:
    explicit ControlChildren(Control& owner) : owner_(&owner) {}
    // Lets every child go: owned children are deleted, the others detached.
    ~ControlChildren();
    ControlChildren(const ControlChildren&) = delete;
    ControlChildren& operator=(const ControlChildren&) = delete;

    // Inserts before index (an index past the end appends). A child that has a parent
    // leaves it first, so moving inside one parent counts the index after the removal.
    void Add(int32_t index, Control* child);
    void Append(Control* child) { Add(Count(), child); }
    // Takes the child out without deleting it; false when it is not a child.
    bool Remove(Control* child);
    // The same children in the order given, at once: none leaves the tree, so none is
    // told of a removal or an addition (focus and hover stay). False, with nothing
    // changed, when `order` is not the children in some order.
    bool Reorder(const std::vector<Control*>& order);
    // Takes out the child at index and deletes it when it is owned by its parent.
    void RemoveAt(int32_t index);
    // RemoveAt at the child's position; nothing when it is not a child.
    void Delete(Control* child);
    // First in drawing order (beneath its siblings) / last (on top). No notification.
    void MoveToFront(Control* child);
    void MoveToBack(Control* child);
    // Removes every child of the type (any type for the any-type id), deleting owned ones.
    void DeleteAllOfType(int32_t typeId, bool includeDerived);

    void ForEach(const std::function<void(Control*)>& function) const;
    void ForEachOfType(int32_t typeId, bool includeDerived, const std::function<void(Control*)>& function) const;
    // The first child with exactly this name, or null.
    Control* FindByName(const std::wstring& name) const;

    int32_t Count() const { return static_cast<int32_t>(children_.size()); }
    Control* At(int32_t index) const { return children_[static_cast<size_t>(index)]; }
    int32_t IndexOf(const Control* child) const;
    const std::vector<Control*>& List() const { return children_; }

    static bool Matches(const Control& child, int32_t typeId, bool includeDerived);

private:
    // Erases the child at index, clears its parent and root and tells the owner.
    Control* Detach(size_t index);

    Control* owner_;
    std::vector<Control*> children_;
};

}  // namespace UI
