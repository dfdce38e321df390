/*
 * Parses short metadata texts and checks what a good text yields and which message a bad one
 * raises. Parsing goes through one helper, which fixes the resource name; a second helper wraps it
 * and turns an exception into its details text for the table of failing inputs. The id test pins
 * the 16-bit values that parsed events carry.
 */
#include "Resource/Exception.h"
#include "objects/AnimationMetadata.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::unique_ptr<Game::AnimationMetadata> ReadMetadata(const std::wstring& text)
{
    std::wistringstream in(text);
    return std::make_unique<Game::AnimationMetadata>(L"Art/Thing.amd", nullptr, in);
}

// The closing text stands for a parse that raised nothing, so an input that is wrongly accepted
// shows up as a mismatch of messages.
std::wstring MetadataError(const std::wstring& text)
{
    try {
        ReadMetadata(text);
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Art/Thing.amd");
        return error.Details();
    }
    return L"no error";
}

}  // namespace

TEST(AnimationMetadata, ReadsAnimationsEventsAndLinks)
{
    const auto metadata = ReadMetadata(L"version 1 4\r\n"
                               L"\"idle\" loop 1500 0\r\n"
                               L"\"attack\" once 800 2 \"hit\" 500 1 2 3 \"contact\" 200 0 0 0.5\r\n"
                               L"\"walk\" loopnoint 1000 0\r\n"
                               L"\"idle\" LOOP 100 0\r\n");
    const auto& animations = metadata->Animations();
    ASSERT_EQ(animations.size(), 4u);
    EXPECT_TRUE(animations[0].looping);
    EXPECT_FALSE(animations[1].looping);
    EXPECT_TRUE(animations[2].looping);
    EXPECT_FALSE(animations[3].looping);  // case matters
    // A repeated name maps to the later animation.
    EXPECT_EQ(metadata->FindAnimation("idle"), 3);
    EXPECT_EQ(metadata->FindAnimation("walk"), 2);
    EXPECT_EQ(metadata->FindAnimation("run"), -1);
    const auto& attack = animations[1];
    ASSERT_EQ(attack.events.size(), 2u);
    // The text lists hit at 500 before contact at 200; events are kept in order of time, and
    // milliseconds become seconds, so 200 gives 0.2.
    EXPECT_EQ(attack.events[0].name, "contact");
    EXPECT_FLOAT_EQ(attack.events[0].time, 0.2f);
    EXPECT_FLOAT_EQ(attack.events[0].values[2], 0.5f);
    EXPECT_EQ(attack.events[1].name, "hit");
    EXPECT_EQ(attack.events[0].next, &attack.events[1]);
    // The last event links to the animation's own end marker, which has id 0 and the clip's length
    // as its time: 800 gives 0.8.
    EXPECT_EQ(attack.events[1].next, &attack.end);
    EXPECT_EQ(attack.end.id, 0);
    EXPECT_FLOAT_EQ(attack.end.time, 0.8f);
    EXPECT_EQ(attack.events[1].id, 0xe876);
}

TEST(AnimationMetadata, EventIdsAreFoldedFnvWithBit15)
{
    EXPECT_EQ(Game::EventNameId16("hit"), 0xe876);
    EXPECT_EQ(Game::EventNameId16("contact"), 0x9b8d);
    EXPECT_EQ(Game::EventNameId16(""), 0x8000);
}

TEST(AnimationMetadata, ErrorsNameWhatFailed)
{
    // A count of 4000000000 with one animation present gives the same message as a count of 2, so
    // reading stops where the text runs out, whatever the count promises.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"Expected version"},
        {L"versio 1 0", L"Expected version"},
        {L"version 2 0", L"Expeced version number 1"},
        {L"version 1", L"Unable to get a number of animations"},
        {L"version 1 -1", L"Unable to get a number of animations"},
        {L"version 1 1 idle loop 10 0", L"Unable to get the number of events"},
        {L"version 1 1 \"idle\" loop ten 0", L"Unable to get the number of events"},
        {L"version 1 1 \"idle\" loop 10", L"Unable to get the number of events"},
        {L"version 1 2 \"idle\" loop 10 0", L"Unable to get the number of events"},
        {L"version 1 1 \"idle\" loop 10 1 \"hit\" 5 1 2", L"Loading of animation metadata failed."},
        {L"version 1 1 \"idle\" loop 10 1 \"hit\" x 1 2 3", L"Loading of animation metadata failed."},
        {L"version 1 4000000000 \"idle\" loop 10 0", L"Unable to get the number of events"},
        {L"version 1 1 \"idle\" loop 10 4000000000 \"hit\" 1 1 1 1", L"Loading of animation metadata failed."},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(MetadataError(text), message) << std::string(text.begin(), text.end());
}
