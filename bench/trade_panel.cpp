// Trade panel: the panel's update on a trade update (buttons, status, glows, the count of
// viewed items) with both offers full, 12 x 5 scrolls each and every partner item seen,
// against one update of both offer grids (goal: the median at most 3 times). Over a
// session that sends nothing, with the UI of the source tree.
#include "BenchMedian.h"
#include "ItemBench.h"

#include "Resource/ResourceManager.h"
#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/TradePanel.h"
#include "items/Item.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace {

constexpr uint32_t kColumns = 12;
constexpr uint32_t kRows = 5;
// These ids name the offer inventories and also seed the item ids: offer * 100 + at gives 4000 to
// 4059 and 4100 to 4159, which cannot collide while an offer holds fewer than 100 items.
constexpr uint32_t kOwnOffer = 40;
constexpr uint32_t kPartnerOffer = 41;

// Built in dependency order: session, two filled offers, the record naming them, then the panel.
// The constructor throws if an offer cannot be filled or an item does not count as viewed, so no
// time is taken on a half-built scene.
struct Stage : Bench::ItemUiStage {
    // Declared ahead of the session, which is constructed with it, so it is destroyed after the
    // session.
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    Network::TradeRequestRecord record;
    UI::TradePanel* panel = nullptr;

    Stage()
    {
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Bench",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        const auto type =
            Items::GetItemObjectType(L"Metadata/Items/Currency/ScrollOfWisdom", Resource::GetDefaultResourceManager());
        for (const uint32_t offer : {kOwnOffer, kPartnerOffer}) {
            Items::InventoryGrid::Header header;
            header.width = kColumns;
            header.height = kRows;
            auto grid = std::make_shared<Items::InventoryGrid>(header);
            // Fills row by row: at = 13 lands in column 1, row 1, and the last, at = 59, in column
            // 11, row 4.
            for (uint32_t at = 0; at < kColumns * kRows; ++at) {
                auto placed = std::make_shared<Items::PlacedItem>();
                placed->itemId = offer * 100 + at;
                placed->item = std::make_shared<Items::Item>(type);
                placed->PlaceAt(static_cast<int32_t>(at % kColumns), static_cast<int32_t>(at / kColumns));
                if (!grid->PlaceItem(placed)) throw std::runtime_error("the offer is full");
            }
            session->Inventories(1).ApplyAdd(offer, grid, 0, 0);
        }
        record.requestId = 5;
        // The same ids the grids were added under above; the panel's two offers are found through
        // them.
        record.value1 = kOwnOffer;
        record.value2 = kPartnerOffer;
        record.flags = UI::TradeFlags::HasRoom | UI::TradeFlags::Active;
        record.text = L"Ada";
        panel = new UI::TradePanel(*session, record, L"Place items you want to trade here", {true, true, true, true},
                                   [](const std::wstring&) {});
        root->GetRootFrame()->Children().Append(panel);
        root->Update(16);
        // Makes each partner item active in turn, which is what enters it in Viewed(); the check
        // below expects all 60. The item controls are looked up only after the root has been
        // updated once.
        for (uint32_t at = 0; at < kColumns * kRows; ++at)
            panel->PartnerGrid().SetActiveItem(panel->PartnerGrid().ItemControl(kPartnerOffer * 100 + at));
        if (panel->PartnerGrid().Viewed().size() != kColumns * kRows) throw std::runtime_error("items not seen");
    }
    ~Stage()
    {
        // The inventories are cleared while the session that holds them still exists, and the
        // session is released here, ahead of the member destructors.
        Stop([this] {
            session->Inventories(1).Clear();
            session.reset();
        });
    }
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}

using Bench::Median;

void UpdateBothGrids(benchmark::State& state)
{
    Stage& stage = GetStage();
    // Runs on across samples, so each update sees a later time: 1.016, then 1.032. Both grids get
    // the same time within one sample.
    float now = 1.0f;
    Median(state, [&] {
        now += 0.016f;
        stage.panel->OwnGrid().Update(now, 0.016f);
        stage.panel->PartnerGrid().Update(now, 0.016f);
    });
}
BENCHMARK(UpdateBothGrids)->UseManualTime();

void UpdatePanel(benchmark::State& state)
{
    Stage& stage = GetStage();
    // Accepted and withdrawn in turn, so that every update changes the button.
    uint32_t flip = 0;
    Median(state, [&] {
        // A fresh copy each time, so the accepted flag never sticks to the stage's record: odd
        // calls set it, even calls leave it off.
        Network::TradeRequestRecord record = stage.record;
        if ((++flip & 1u) != 0) record.flags |= UI::TradeFlags::LocalAccepted;
        stage.panel->Apply(record, false);
        // Accepting must be possible in both states; a disabled button would mean the panel is not
        // in the state this benchmark is about.
        if (!stage.panel->AcceptButton().IsEnabled()) throw std::runtime_error("accepting is not possible");
    });
}
// Manual timing puts "/manual_time" in the reported name, and main looks the runs up by that full
// name.
BENCHMARK(UpdatePanel)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    Bench::MedianReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool made = Bench::CompareRuns(reporter, "UpdatePanel/manual_time", "UpdateBothGrids/manual_time",
                                         "a trade panel's update with two full offers", 3.0);
    // The exit code is 0 only when the goal is met; a failed run has already returned 1 above.
    return made ? 0 : 1;
}
