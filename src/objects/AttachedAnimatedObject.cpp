// Attached animated objects.
#include "objects/AttachedAnimatedObject.h"

#include "app/Strings.h"

#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace Game {

namespace {

// Hangs child animated objects on an owner and can drop them again when their animation completes.
// The type collects pairs of point and path from its settings, and OnCreated makes a child from
// each. Every way of attaching ends in Attach, which records the child under its raw pointer and
// tells the attachment listener. A controlled child also has controlled_ listening to its
// animation controller: completion only queues the child, and the next Advance of this component
// detaches it.
bool EndsWith(const std::wstring& text, std::wstring_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::unique_ptr<Component> AttachedAnimatedObjectType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<AttachedAnimatedObject>(owner, *this);
}

bool AttachedAnimatedObjectType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "attached_object") return false;
    std::wistringstream in(value);
    int32_t point = 0;
    // The value "3 props/lid.ao" gives point 3 and the path "props/lid.ao". Without a leading
    // integer nothing is added.
    if (!(in >> point)) return false;
    std::wstring path;
    // Takes the whole rest of the line, so a path may contain spaces; the blank after the number
    // comes along and is trimmed next.
    std::getline(in, path);
    path = Utility::TrimLeadingWhitespace(path);
    entries_.push_back({path, point});
    return true;
}

void AttachedAnimatedObjectType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (entries_.empty()) return;
    out << Utility::WidenString(name) << L"\r\n{\r\n";
    for (const auto& entry : entries_)
        out << L"\tattached_object = \"" << entry.point << L' ' << entry.path << L"\"\r\n";
    out << L"}\r\n";
}

AttachedAnimatedObject::AttachedAnimatedObject(ObjectInstance& owner, AttachedAnimatedObjectType& type)
    : AnimatedComponent(owner), type_(&type)
{
    controlledChildren_.max_load_factor(1.0f);
    // At least eight buckets at a load factor of 1 let eight controlled children fit without
    // rehashing.
    controlledChildren_.rehash(8);
}

// Releases the queue, the controlled children and the attachments without telling
// the listener. A controlled child that someone else still holds must not keep
// calling into this component.
AttachedAnimatedObject::~AttachedAnimatedObject()
{
    for (auto& [controller, child] : controlledChildren_) controller->RemoveListener(&controlled_);
}

void AttachedAnimatedObject::OnCreated()
{
    for (const auto& entry : type_->Entries()) AttachFromFile(entry.path, entry.point, true, 1);
}

void AttachedAnimatedObject::Attach(std::shared_ptr<AnimatedObject> child, int32_t point, const float* transform,
                                    bool copyTransform, int32_t flag)
{
    // Attaching a child that is already attached rewrites its one record and tells the listener
    // again. The raw pointer has to be read before child is moved from below.
    Attachment& attachment = attachments_[child.get()];
    attachment.child = std::move(child);
    attachment.point = point;
    attachment.flag = flag;
    attachment.renderIndex = attachment.child->Type().FindComponentByText("AnimatedRender");
    // A copied transform lives in the record itself. Otherwise the pointer is borrowed: the
    // caller's 16 floats must outlive the attachment, and later changes to them show through.
    if (transform != nullptr && copyTransform) {
        std::memcpy(attachment.ownTransform, transform, sizeof attachment.ownTransform);
        // This points into the record's own map node, which std::map never moves. A copy of the
        // Attachment would still point at the original's matrix.
        attachment.transform = attachment.ownTransform;
    } else {
        attachment.transform = transform;
    }
    if (listener_ != nullptr) listener_->OnAttached(attachment);
}

void AttachedAnimatedObject::Detach(const std::shared_ptr<AnimatedObject>& child)
{
    const auto found = attachments_.find(child.get());
    if (found == attachments_.end()) throw std::invalid_argument("Tried to detach an animated object that is not attached");
    // Told before the erase, while the record is still valid; the erase may release the last hold
    // on the child.
    if (listener_ != nullptr) listener_->OnDetached(found->second);
    attachments_.erase(found);
}

std::shared_ptr<AnimatedObject> AttachedAnimatedObject::AttachFromFile(const std::wstring& path, int32_t point,
                                                                       bool copyTransform, int32_t flag)
{
    AnimatedObjectTypeHandle type;
    // Dropping three characters keeps the dot, so "lid.fmt" is paired with "lid.ao".
    if (EndsWith(path, L".fmt"))
        type = GetFixedMeshObjectType(path, path.substr(0, path.size() - 3) + L"ao");
    else
        type = GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager());
    auto child = std::make_shared<AnimatedObject>(AsObjectType(type));
    Attach(child, point, nullptr, copyTransform, flag);
    return child;
}

void AttachedAnimatedObject::Control(const std::shared_ptr<AnimatedObject>& child)
{
    AnimationController* controller = GetAnimationControllerComponent(*child);
    if (controller == nullptr) throw std::invalid_argument("A controlled animated object needs an animation controller");
    // The shared pointer keeps the child alive while its controller serves as the key.
    controlledChildren_[controller] = child;
    controller->AddListener(&controlled_);
}

std::shared_ptr<AnimatedObject> AttachedAnimatedObject::AttachControlled(const AnimatedObjectTypeHandle& type,
                                                                         int32_t animation, float speed)
{
    auto child = std::make_shared<AnimatedObject>(AsObjectType(type));
    // Control throws for a child without an animation controller, so it runs before anything is
    // attached. Play comes last, so the child is already attached when its start is announced.
    Control(child);
    Attach(child, -1, nullptr, true, 0);
    GetAnimationControllerComponent(*child)->Play(speed, false, animation);
    return child;
}

void AttachedAnimatedObject::DetachWhenAnimationEnds(const std::shared_ptr<AnimatedObject>& child)
{
    const auto found = attachments_.find(child.get());
    if (found == attachments_.end()) throw std::invalid_argument("Only an attached animated object can be controlled");
    Attachment& attachment = found->second;
    // A borrowed matrix might not last until the animation ends, so it is copied now and later
    // changes by the caller no longer count. The second test avoids copying the record's matrix
    // onto itself.
    if (attachment.transform != nullptr && attachment.transform != attachment.ownTransform) {
        std::memcpy(attachment.ownTransform, attachment.transform, sizeof attachment.ownTransform);
        attachment.transform = attachment.ownTransform;
    }
    Control(child);
}

bool AttachedAnimatedObject::IsAttached(const std::shared_ptr<AnimatedObject>& child) const
{
    return attachments_.count(child.get()) != 0;
}

void AttachedAnimatedObject::Controlled::OnAnimationComplete(AnimationController& controller, int32_t)
{
    // Detaching here would destroy the controller that is telling us.
    const auto found = owner_.controlledChildren_.find(&controller);
    if (found != owner_.controlledChildren_.end()) owner_.pending_.push_back(found->second);
}

void AttachedAnimatedObject::Advance(float)
{
    std::vector<std::shared_ptr<AnimatedObject>> pending;
    // Emptying the queue first means that children queued during the loop wait for the next
    // Advance and can't disturb the iteration. The local vector also keeps each child alive until
    // the loop is over, after both maps have let go of it.
    pending.swap(pending_);
    for (const auto& child : pending) {
        if (AnimationController* controller = GetAnimationControllerComponent(*child))
            controlledChildren_.erase(controller);
        // The child may have been detached by other means since it was queued, or be queued twice,
        // and Detach would throw for it.
        if (IsAttached(child)) Detach(child);
    }
}

}  // namespace Game
