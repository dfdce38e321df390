// The animated-object component that hangs further animated objects on its owner:
// children attached from files or types, and controlled children detached once their
// animation ends.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Game {

struct Attachment {
    std::shared_ptr<AnimatedObject> child;
    int32_t renderIndex = -1;  // the child's "AnimatedRender" component, -1 when none
    int32_t point = -1;        // meaning given by the renderer
    const float* transform = nullptr;  // 4 x 4, or null
    int32_t flag = 0;
    float ownTransform[16] = {};
};

class AttachmentListener {
public:
    virtual ~AttachmentListener() = default;
    virtual void OnAttached(const Attachment& attachment) = 0;
    virtual void OnDetached(const Attachment& attachment) = 0;
};

class AttachedAnimatedObjectType : public ComponentType {
public:
    static constexpr char ComponentName[] = "AttachedAnimatedObject";

    struct Entry {
        std::wstring path;
        int32_t point;
    };

    explicit AttachedAnimatedObjectType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "attached_object": an integer point, white space, then the path to the end.
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "attached_object"; }
    void WriteSettings(std::wostream& out, std::string_view name) const override;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class AttachedAnimatedObject : public AnimatedComponent {
public:
    AttachedAnimatedObject(ObjectInstance& owner, AttachedAnimatedObjectType& type);
    ~AttachedAnimatedObject() override;

    // Attaches the type's entries, in order.
    void OnCreated() override;
    // Detaches the children whose animation completed, in queue order.
    void Advance(float elapsed) override;

    void Attach(std::shared_ptr<AnimatedObject> child, int32_t point, const float* transform, bool copyTransform,
                int32_t flag);
    // The child must be attached (std::invalid_argument otherwise).
    void Detach(const std::shared_ptr<AnimatedObject>& child);
    std::shared_ptr<AnimatedObject> AttachFromFile(const std::wstring& path, int32_t point, bool copyTransform,
                                                   int32_t flag);
    std::shared_ptr<AnimatedObject> AttachControlled(const AnimatedObjectTypeHandle& type, int32_t animation,
                                                     float speed);
    void DetachWhenAnimationEnds(const std::shared_ptr<AnimatedObject>& child);
    bool IsAttached(const std::shared_ptr<AnimatedObject>& child) const;

    void SetAttachmentListener(AttachmentListener* listener) { listener_ = listener; }
    const std::map<AnimatedObject*, Attachment>& Attachments() const { return attachments_; }
    size_t PendingDetaches() const { return pending_.size(); }

private:
    class Controlled : public AnimationControllerListener {
    public:
        explicit Controlled(AttachedAnimatedObject& owner) : owner_(owner) {}
        void OnAnimationComplete(AnimationController& controller, int32_t index) override;

    private:
        AttachedAnimatedObject& owner_;
    };

    void Control(const std::shared_ptr<AnimatedObject>& child);

    Controlled controlled_{*this};
    AttachedAnimatedObjectType* type_;
    std::map<AnimatedObject*, Attachment> attachments_;
    std::unordered_map<AnimationController*, std::shared_ptr<AnimatedObject>> controlledChildren_;
    std::vector<std::shared_ptr<AnimatedObject>> pending_;
    AttachmentListener* listener_ = nullptr;
};

}  // namespace Game
