/*
 * Feeds an NPC component its two-byte state and records the events it raises. The first byte is
 * talkable, the second the marker. Deltas raise events when a value changes, whereas a full state
 * sets both values silently.
 */
#include "support/MemoryStream.h"
#include "objects/NPC.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

class Npcs : public ::testing::Test, public WorldFixture {
protected:
    // The factory has to be registered before a type text with an NPC block is read, or the block
    // would have no component to belong to.
    Npcs() { ot_.Emplace<Game::SimpleComponentFactory<Game::NpcComponentType>>(); }

    Game::NPC& MakeNpc(const std::wstring& settings)
    {
        // The counter gives each NPC its own type path, so two calls in one test can use different
        // settings.
        object_ = &Make(Type("Metadata/Npc" + std::to_string(made_++),
                             L"NPC { " + settings + L" }\r\n"));
        const int32_t index = object_->Type().FindComponentByText("NPC");
        Game::NPC& npc = static_cast<Game::NPC&>(object_->GetComponent(static_cast<uint32_t>(index)));
        npc.markerChanged.Add(this, &Npcs::OnMarker);
        npc.talkEnded.Add(this, &Npcs::OnTalkEnded);
        return npc;
    }
    void OnMarker(Game::NPC*) { events_.push_back("marker"); }
    void OnTalkEnded(Game::NPC*) { events_.push_back("ended"); }

    static std::vector<uint8_t> State(uint8_t talkable, uint8_t marker) { return {talkable, marker}; }

    Game::GameObject* object_ = nullptr;
    std::vector<std::string> events_;
    int made_ = 0;
};

TEST_F(Npcs, DeltasFireMarkerChangesAndTheEndOfTalkOnce)
{
    Game::NPC& npc = MakeNpc(L"marker_enabled = false");
    EXPECT_TRUE(npc.Talkable());
    EXPECT_FALSE(npc.MarkerEnabled());
    struct Step {
        uint8_t talkable;
        uint8_t marker;
        std::vector<std::string> events;
    };
    // The steps build on each other, starting from talkable and no marker. Only the change from
    // talkable to not talkable ends a talk; the fourth step turns it back on and reports just the
    // marker. When both change, the marker comes first.
    const Step steps[] = {
        {1, 1, {"marker"}}, {0, 1, {"ended"}}, {0, 1, {}}, {1, 0, {"marker"}}, {0, 1, {"marker", "ended"}},
    };
    for (const Step& step : steps) {
        events_.clear();
        const auto bytes = State(step.talkable, step.marker);
        auto in = TestSupport::StreamOf(bytes);
        npc.ReadDelta(*in);
        EXPECT_EQ(events_, step.events) << int(step.talkable) << int(step.marker);
        auto out = TestSupport::WriteStream();
        npc.WriteDelta(*out);
        EXPECT_EQ(TestSupport::Written(*out), bytes);
    }
}

TEST_F(Npcs, FullStateAndShortStreamsFireNothing)
{
    Game::NPC& npc = MakeNpc(L"");
    const auto off = State(0, 0);
    auto full = TestSupport::StreamOf(off);
    npc.ReadFull(*full);
    EXPECT_FALSE(npc.Talkable());
    EXPECT_FALSE(npc.MarkerEnabled());
    const auto on = State(1, 1);
    // Only the talkable byte arrives. It must not be applied alone, so talkable stays off.
    auto cut = TestSupport::StreamOf(std::span<const uint8_t>(on.data(), 1));
    npc.ReadDelta(*cut);
    EXPECT_FALSE(npc.Talkable());
    EXPECT_TRUE(events_.empty());
}

TEST_F(Npcs, SilentNpcIsUnavailable)
{
    Game::NPC& npc = MakeNpc(L"");
    EXPECT_FALSE(Game::IsNpcUnavailable(npc));
    Game::NPC& quiet = MakeNpc(L"");
    // The marker stays on, which shows that talkable alone makes the NPC unavailable.
    const auto off = State(0, 1);
    auto in = TestSupport::StreamOf(off);
    quiet.ReadFull(*in);
    EXPECT_TRUE(Game::IsNpcUnavailable(quiet));
}

}  // namespace
