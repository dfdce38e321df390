#include "SessionFixture.h"
#include "actions/Action.h"
#include "app/CrashInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;
using TestSessions::Sessions;

constexpr uint32_t kFieldsHash = 0x0A0B0C0Du;

}  // namespace

TEST_F(Sessions, PredictedActionsAreReportedWithTheirTargetOrTheCursorPoint)
{
    Game::GameObject& local = EnterGame();
    session_->SetCursorGroundPosition(1000.0f, -250.0f);
    Actions::Action atCursor;
    atCursor.typeId = 0x1234;
    atCursor.sequenceId = 5;
    atCursor.flags = 1;
    session_->OnActionStarting(atCursor);
    TestPeers::ByteWriter at;
    at.U8(14).U32(92).U32(static_cast<uint32_t>(-23)).U16(0x1234).U16(5).U8(1);
    EXPECT_EQ(Sent(), at.Take());
    EXPECT_EQ(atCursor.targetPoint, (Utility::Point{92, -23}));

    Actions::Action unpredicted;
    unpredicted.sequenceId = 0x8005;
    session_->OnActionStarting(unpredicted);
    EXPECT_EQ(Sent(), Bytes{});

    Actions::Action onTarget;
    onTarget.typeId = 0x0042;
    onTarget.sequenceId = 6;
    onTarget.SetTargetObject(&local);
    session_->OnActionStarting(onTarget);
    TestPeers::ByteWriter on;
    on.U8(13).U32(local.Id()).U16(0x42).U16(6).U8(0);
    EXPECT_EQ(Sent(), on.Take());
    onTarget.SetTargetObject(nullptr);
}

TEST_F(Sessions, SkillRequestsDoNothingInTownsOrWithoutALocalActor)
{
    PutAreas({{L"Camp", kFieldsHash, Data::NoRowIndex, {}, {}, Data::NoRowIndex, 0, true}});
    int started = 0;
    session_->LocalActionStarted.AddFixed([&] { ++started; });
    session_->StartSkill(0, 1, 0);   // no local player yet
    Game::GameObject& local = EnterGame();
    session_->StartInteraction(local);   // the local player has no actor
    world_.SetAreaRow(areas_->RowAt(0));
    session_->StartSkill(0, local.Id(), 0);
    session_->StartSkillAtLocation(0, {10.0f, 10.0f}, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Sessions, AnInstanceTransferNamesItsAreaOrFails)
{
    PutAreas({{L"Fields", kFieldsHash}});
    EnterGame();
    std::vector<std::wstring> seen;
    session_->InstanceTransfer.AddFixed(
        [&](const Network::InstanceTicket& ticket, const std::wstring& name, Data::RowRef<Data::WorldAreas_Row> area) {
            seen.push_back(std::to_wstring(ticket.ticket) + L" " + std::to_wstring(ticket.addresses.size()) + L" " +
                           std::to_wstring(ticket.keyBlock.bytes[63]) + L" [" + name + L"] " + std::wstring(area->Id));
        });
    const auto transfer = [&](uint32_t area) {
        TestPeers::ByteWriter message;
        message.U8(16).U32(77).U32(1).U32(area).U8(1);
        const auto address = Network::SockAddr::FromIpv4({127, 0, 0, 1}, 6112).bytes;
        message.Raw(Bytes(address.begin(), address.end()));
        message.Raw(Bytes(63, 0)).U8(9);
        Receive(message);
    };
    transfer(kFieldsHash);
    Tick();
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"77 1 9 [] Fields"}));
    transfer(kFieldsHash + 1);
    try {
        Tick();
        FAIL() << "an unknown area went through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Server sent area hash for area that doesn't exist");
    }
}
