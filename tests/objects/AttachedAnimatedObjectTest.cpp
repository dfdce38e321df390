/*
 * Attaches a child animated object to a parent in two ways, by a call at run time and by a setting
 * in the parent's type, and checks how the attachment is recorded, ended and written back. A
 * controlled child is released in two steps: the end of its animation only queues the detach, and
 * the parent's next advance carries it out and tells the listener.
 */
#include "objects/AttachedAnimatedObject.h"
#include "AnimationFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;

namespace {

class Attachments : public ::testing::Test, public AnimationFixture {};

class AttachRecorder : public Game::AttachmentListener {
public:
    void OnAttached(const Game::Attachment& a) override { calls.push_back("attached " + std::to_string(a.point)); }
    void OnDetached(const Game::Attachment& a) override { calls.push_back("detached " + std::to_string(a.point)); }
    std::vector<std::string> calls;
};

// One clip that plays once for 200 ms, so a single advance of 0.3 s is sure to pass its end.
const std::wstring BurstMetadata = L"version 1 1 \"burst\" once 200 0";

}  // namespace

TEST_F(Attachments, ControlledChildLeavesAtTheNextAdvanceAfterItsAnimation)
{
    const std::wstring child = WriteAo("child", BurstMetadata, L"");
    const std::wstring parent = WriteAo("parent", BurstMetadata, L"", L"AttachedAnimatedObject { }");
    Game::AnimatedObject owner(AsObjectType(Load(parent)));
    auto* attached = dynamic_cast<Game::AttachedAnimatedObject*>(
        owner.GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    ASSERT_NE(attached, nullptr);
    AttachRecorder recorder;
    // Set before the child is attached, because the expected calls begin with the attach itself.
    attached->SetAttachmentListener(&recorder);
    const auto made = attached->AttachControlled(Load(child), 0, 1.0f);
    EXPECT_TRUE(attached->IsAttached(made));
    Game::GetAnimationControllerComponent(*made)->Advance(0.3f);
    // Completed, but still attached: detaching inside the notification would destroy
    // the controller that is telling.
    EXPECT_TRUE(attached->IsAttached(made));
    EXPECT_EQ(attached->PendingDetaches(), 1u);
    // No time needs to pass: the queued detach is handled even by an advance of zero.
    attached->Advance(0.0f);
    EXPECT_FALSE(attached->IsAttached(made));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"attached -1", "detached -1"}));
    // The local handle is the last owner, which shows that the parent has let go of its share.
    EXPECT_EQ(made.use_count(), 1);
}

TEST_F(Attachments, TypeReadsPointAndPathAndWritesItsTextForm)
{
    const std::wstring child = WriteAo("child", BurstMetadata, L"");
    const std::wstring parent = WriteAo("parent", BurstMetadata, L"",
                                        L"AttachedAnimatedObject { attached_object = \"3 " + child + L"\" }");
    const auto type = Load(parent);
    Game::AnimatedObject owner(AsObjectType(type));
    auto* attached = dynamic_cast<Game::AttachedAnimatedObject*>(
        owner.GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    ASSERT_EQ(attached->Attachments().size(), 1u);
    const Game::Attachment& attachment = attached->Attachments().begin()->second;
    // The setting holds the point first and the path after it, so "3 " and the child's path give
    // point 3.
    EXPECT_EQ(attachment.point, 3);
    EXPECT_EQ(attachment.flag, 1);
    EXPECT_EQ(attachment.renderIndex, -1);
    EXPECT_EQ(attachment.child->TypeHandle()->Name(), child);
    std::wostringstream out;
    const int32_t index = type->Type().FindComponent(Game::AttachedAnimatedObjectType::ComponentName);
    type->Type().GetComponentType(static_cast<uint32_t>(index)).WriteSettings(out, "AttachedAnimatedObject");
    // The written form repeats the point and path as they were read, with CRLF line ends and a tab
    // before the key.
    EXPECT_EQ(out.str(), L"AttachedAnimatedObject\r\n{\r\n\tattached_object = \"3 " + child + L"\"\r\n}\r\n");
}
