// ControlChildren: adding, removing, ordering and finding child controls.
#include "ui/ControlChildren.h"

#include "ui/Control.h"
#include "ui/ControlTypes.h"

#include <algorithm>

namespace UI {

// The any-type id makes Matches accept each child, so the false passed for includeDerived has no
// effect here.
ControlChildren::~ControlChildren()
{
    DeleteAllOfType(kAnyControlType, false);
}

// The exact test compares only the last id of the child's chain: for a child with ids 1 then 4,
// GetTypeId gives 4, so asking for 1 without includeDerived fails.
bool ControlChildren::Matches(const Control& child, int32_t typeId, bool includeDerived)
{
    if (typeId == kAnyControlType) return true;
    return includeDerived ? child.IsOfType(typeId) : child.GetTypeId() == typeId;
}

// Returns -1 for a control that isn't listed, which RemoveAt ignores; Delete relies on that.
int32_t ControlChildren::IndexOf(const Control* child) const
{
    const auto at = std::find(children_.begin(), children_.end(), child);
    return at == children_.end() ? -1 : static_cast<int32_t>(at - children_.begin());
}

void ControlChildren::Add(int32_t index, Control* child)
{
    if (!child) return;
    // Leaving the old parent comes before the index is clamped, because the list may shrink here.
    // With A, B, C, appending A passes index 3; the removal leaves B, C, the index becomes 2 and
    // the result is B, C, A.
    if (child->parent_) child->parent_->children_.Remove(child);
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), child);
    NoteGeometryChange();
    // Parent and root are set before the owner is told, so OnChildAdded sees the child fully in
    // place.
    child->parent_ = owner_;
    child->SetRoot(owner_->root_);
    owner_->OnChildAdded(child);
}

// The index must be in range; callers check it. The child is out of the list with parent and root
// cleared before OnChildRemoved runs, and deleting it is left to the caller.
Control* ControlChildren::Detach(size_t index)
{
    Control* child = children_[index];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    NoteGeometryChange();
    child->parent_ = nullptr;
    child->SetRoot(nullptr);
    owner_->OnChildRemoved(child);
    return child;
}

bool ControlChildren::Remove(Control* child)
{
    // A child is listed once; looked for from the top, where removals mostly happen, so
    // taking many children off the end costs each one little.
    const auto at = std::find(children_.rbegin(), children_.rend(), child);
    if (at == children_.rend()) return false;
    // Turns the reverse position into a forward index: the last of three children gives 3 - 0 - 1
    // = 2.
    Detach(static_cast<size_t>(children_.rend() - at - 1));
    return true;
}

bool ControlChildren::Reorder(const std::vector<Control*>& order)
{
    if (order.size() != children_.size()) return false;
    std::vector<Control*> given = order, held = children_;
    // Comparing sorted copies also rejects duplicates: A, A, B doesn't pass for A, B, C. std::less
    // gives unrelated pointers a total order, which a plain < doesn't promise.
    std::sort(given.begin(), given.end(), std::less<>());
    std::sort(held.begin(), held.end(), std::less<>());
    if (given != held) return false;
    if (order == children_) return true;
    children_ = order;
    NoteGeometryChange();
    return true;
}

void ControlChildren::RemoveAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return;
    Control* child = Detach(static_cast<size_t>(index));
    if (child->ownedByParent_) delete child;
}

void ControlChildren::Delete(Control* child)
{
    RemoveAt(IndexOf(child));
}

void ControlChildren::MoveToFront(Control* child)
{
    if (children_.size() < 2) return;
    const auto at = std::find(children_.begin(), children_.end(), child);
    if (at == children_.end()) return;
    // The others keep their relative order: moving C in A, B, C gives C, A, B.
    std::rotate(children_.begin(), at, at + 1);
    NoteGeometryChange();
}

void ControlChildren::MoveToBack(Control* child)
{
    if (children_.size() < 2) return;
    const auto at = std::find(children_.begin(), children_.end(), child);
    if (at == children_.end()) return;
    std::rotate(at, at + 1, children_.end());
    NoteGeometryChange();
}

void ControlChildren::DeleteAllOfType(int32_t typeId, bool includeDerived)
{
    // Handlers told of a removal may change the list, so the position is checked
    // against its current size every time.
    for (size_t at = 0; at < children_.size();) {
        if (!Matches(*children_[at], typeId, includeDerived)) {
            ++at;
            continue;
        }
        // The position stays put after a removal, since the next child has moved into it.
        Control* child = Detach(at);
        if (child->ownedByParent_) delete child;
    }
}

void ControlChildren::ForEach(const std::function<void(Control*)>& function) const
{
    ForEachOfType(kAnyControlType, false, function);
}

void ControlChildren::ForEachOfType(int32_t typeId, bool includeDerived,
                                    const std::function<void(Control*)>& function) const
{
    // The size is read again at every step: the function may add or remove children.
    for (size_t at = 0; at < children_.size(); ++at)
        if (Matches(*children_[at], typeId, includeDerived)) function(children_[at]);
}

Control* ControlChildren::FindByName(const std::wstring& name) const
{
    for (Control* child : children_)
        if (child->GetName() == name) return child;
    return nullptr;
}

}  // namespace UI
