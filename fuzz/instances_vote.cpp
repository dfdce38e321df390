// Feeds arbitrary bytes through the readers of the instance list and the vote state, in
// arbitrary chunks, and each message read into the instance manager and vote windows over
// the sample content: nothing may crash, hang or read out of bounds, a list for an area
// without a row shows nothing, and a vote without a type leaves the window hidden.
#include "PiecewiseFeed.h"
#include "SampleUi.h"

#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/VoteWindow.h"
#include "network/MessageDispatcher.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Device.h"
#include "Resource/ResourceManager.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Stage {
    Platform::Device device;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    // After the session: the windows go first and drop it.
    std::unique_ptr<UI::UIRoot> root;
    Data::TableHandle<Data::WorldAreas_Row> areas;
    UI::InstanceManagerWindow* instances = nullptr;
    UI::VoteWindow* vote = nullptr;

    Stage()
    {
        root = FuzzSupport::StartSampleUi(device);
        areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
        session = FuzzSupport::OfflineSession(world);
        instances = new UI::InstanceManagerWindow();
        root->GetRootFrame()->Children().Append(instances);
        instances->SetClock([] { return int64_t{1363276800}; });
        vote = new UI::VoteWindow();
        root->GetRootFrame()->Children().Append(vote);
        vote->BindSession(session.get());
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

struct IntoWindows : Network::MessageCallback {
    Stage& stage;
    explicit IntoWindows(Stage& s) : stage(s) {}
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override
    {
        if (!message) return;
        if (const auto* list = dynamic_cast<const Network::InstanceListMessage*>(message.get())) {
            const Data::RowRef<Data::WorldAreas_Row> area = stage.areas->FindByKey32(list->areaHash);
            stage.instances->SetVisible(false);
            stage.instances->Show(area, list->instances);
            if (!area && stage.instances->IsVisible()) std::abort();
            if (area && stage.instances->InstanceTable()->Rows().size() < list->instances.size()) std::abort();
            stage.instances->Update(0.0f, 0.6f);
        } else if (const auto* state = dynamic_cast<const Network::VoteStateMessage*>(message.get())) {
            stage.vote->OnVoteState(state->vote);
            if (state->vote.voteType == 0 && stage.vote->IsVisible()) std::abort();
        }
    }
};

}  // namespace

// The stage (fonts, layouts, tables) is built before the first input, so its cost does not
// count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheStage();
    return 0;
}

// The first byte plans the cuts; the second chooses message 67 or 80 as the first id.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    Stage& stage = TheStage();
    std::vector<uint8_t> bytes(data + 1, data + size);
    bytes[0] = (bytes[0] & 1) != 0 ? Network::GameMessageId::kVoteState : Network::GameMessageId::kInstanceList;
    IntoWindows into(stage);
    Network::GameMessageFactory factory(into);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    try {
        const size_t piece = data[0] % 16 + 1;
        FuzzSupport::FeedInPieces(bytes, dispatcher, [piece] { return piece; }, [](const Network::SocketStream&) {});
    } catch (const Network::DeserialisationFailure&) {
        // A malformed message stops the stream, as it stops the session.
    }
    return 0;
}
