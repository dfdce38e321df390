// Item grid: a 12 x 5 grid of 60 items made visible (its item controls made lazily on the
// first update, then laid out), the sample content's scroll in every cell, over a session
// that sends nothing, with the UI of the source tree and the game's fonts. Goal: the median
// at most 8 times 60 plain frames made and laid out at the same places, each holding what
// an item control holds at the least: its stack count in a label of the UI's font (measured
// with its text) and a frame for its sockets. Plain frames alone, the older baseline, leave
// out the count and the sockets each item shows; their ratio is still printed.
#include "BenchMedian.h"
#include "ItemBench.h"

#include "Resource/ResourceManager.h"
#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemGrids.h"
#include "items/Item.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace {

constexpr uint32_t kColumns = 12;
constexpr uint32_t kRows = 5;
constexpr float kCell = 78.0f;

struct Stage : Bench::ItemUiStage {
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;

    Stage()
    {
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Bench",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        const auto type =
            Items::GetItemObjectType(L"Metadata/Items/Currency/ScrollOfWisdom", Resource::GetDefaultResourceManager());
        Items::InventoryGrid::Header header;
        header.width = kColumns;
        header.height = kRows;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        for (uint32_t id = 1; id <= kColumns * kRows; ++id) {
            auto placed = std::make_shared<Items::PlacedItem>();
            placed->itemId = id;
            placed->item = std::make_shared<Items::Item>(type);
            placed->PlaceAt(static_cast<int32_t>((id - 1) % kColumns), static_cast<int32_t>((id - 1) / kColumns));
            if (!grid->PlaceItem(placed)) throw std::runtime_error("the grid is full");
        }
        session->Inventories(0).ApplyAdd(1, grid, 0, 0);
    }
    ~Stage()
    {
        Stop([this] {
            session->Inventories(0).Clear();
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

// 60 frames at the cells' places; with parts, each holds a count label and a socket frame.
void MakeFrames(benchmark::State& state, bool parts)
{
    Stage& stage = GetStage();
    Median(state, [&] {
        auto* frame = new UI::Frame();
        stage.root->GetRootFrame()->Children().Append(frame);
        frame->SetSize(kCell * kColumns, kCell * kRows);
        for (uint32_t at = 0; at < kColumns * kRows; ++at) {
            auto* cell = new UI::Frame();
            cell->SetSize(kCell, kCell);
            cell->SetPosition(kCell * static_cast<float>(at % kColumns), kCell * static_cast<float>(at / kColumns));
            frame->Children().Append(cell);
            if (!parts) continue;
            auto* count = new UI::Label();
            cell->Children().Append(count);
            count->SetFont(UI::GlobalUiFont());
            count->SetText(L"1");
            auto* sockets = new UI::Frame();
            cell->Children().Append(sockets);
            sockets->SetSize(kCell, kCell);
        }
        stage.root->Update(16);
        stage.root->GetRootFrame()->Children().Delete(frame);
    });
}
void MakePlainFrames(benchmark::State& state) { MakeFrames(state, false); }
void MakeFramesWithItemParts(benchmark::State& state) { MakeFrames(state, true); }
BENCHMARK(MakePlainFrames)->UseManualTime();
BENCHMARK(MakeFramesWithItemParts)->UseManualTime();

void ShowGrid(benchmark::State& state)
{
    Stage& stage = GetStage();
    Median(state, [&] {
        auto* grid = new UI::InventoryGridControl(*stage.session, true, 1);
        stage.root->GetRootFrame()->Children().Append(grid);
        stage.root->Update(16);
        if (grid->PendingCount() != 0) throw std::runtime_error("the grid made no controls");
        stage.root->GetRootFrame()->Children().Delete(grid);
    });
}
BENCHMARK(ShowGrid)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    Bench::MedianReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "ShowGrid/manual_time", "MakePlainFrames/manual_time",
                              "a 12 x 5 grid of 60 items made visible");
    const bool made = Bench::CompareRuns(reporter, "ShowGrid/manual_time", "MakeFramesWithItemParts/manual_time",
                                         "a 12 x 5 grid of 60 items made visible", 8.0);
    return made ? 0 : 1;
}
