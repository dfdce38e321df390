// Item controls: updating and drawing 60 item controls with their sockets shown (four
// linked sockets each) against the same 480 pictures they draw (the art, four sockets,
// three links each) as plain picture controls at the same places (goal: the median frame
// at most 2 times). The sample content's cap in a 12 x 5 grid, with the sample flask art
// standing in for the cap's, with the UI of the source tree.
//
// The old baseline, 60 plain pictures of the art alone at the same places, is printed
// beside without a goal: it leaves out the seven socket and link pictures of each item
// that a shown socket display is asked to draw.
// Each frame is recorded whole on the headless device (scene, draws and present), as the
// game records it.
#include "BenchMedian.h"
#include "ItemBench.h"
#include "QuadBench.h"

#include "Resource/ResourceManager.h"
#include "ingameui/items/ItemControls.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/Components.h"
#include "items/Item.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kCell = 39.0f;
constexpr int kColumns = 12;

struct Stage : Bench::ItemUiStage {
    std::shared_ptr<Items::InventoryGrid> grid;
    UI::ImageReference art;

    Stage()
    {
        art = UI::GetImageReference(L"Art/2DArt/UIImages/Items/SampleFlask");
        const auto type =
            Items::GetItemObjectType(L"Metadata/Items/Armours/Helmets/LeatherCap", Resource::GetDefaultResourceManager());
        Items::InventoryGrid::Header header;
        header.width = kColumns * 2;
        header.height = 10;
        grid = std::make_shared<Items::InventoryGrid>(header);
        for (uint32_t id = 1; id <= 60; ++id) {
            auto item = std::make_shared<Items::Item>(type);
            auto* sockets = item->Get<Items::Sockets>();
            sockets->groups = {4};
            sockets->colours = {1, 2, 3, 4, 5, 5};
            auto placed = std::make_shared<Items::PlacedItem>();
            placed->itemId = id;
            placed->item = std::move(item);
            placed->PlaceAt(static_cast<int32_t>((id - 1) % kColumns) * 2, static_cast<int32_t>((id - 1) / kColumns) * 2);
            if (!grid->PlaceItem(placed)) throw std::runtime_error("the grid is full");
        }
    }
    ~Stage()
    {
        Stop([this] { grid.reset(); });
    }
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}

using Bench::Median;

// The 60 items' places, from the grid.
std::vector<UI::PointF> Places(const Stage& stage)
{
    std::vector<UI::PointF> places;
    for (const auto& [id, placed] : stage.grid->Placements())
        places.push_back({static_cast<float>(placed->x0) * kCell, static_cast<float>(placed->y0) * kCell});
    return places;
}

void DrawPictures(benchmark::State& state)
{
    Stage& stage = GetStage();
    auto* frame = new UI::Frame();
    stage.root->GetRootFrame()->Children().Append(frame);
    for (const UI::PointF place : Places(stage)) {
        auto* picture = new UI::Picture();
        picture->SetImage(stage.art, true);
        picture->SetSize(2 * kCell, 2 * kCell);
        picture->SetPosition(place.x, place.y);
        frame->Children().Append(picture);
    }
    Median(state, [&] {
        stage.root->Update(16);
        Bench::RecordFrame(stage.device, *stage.root);
    });
    stage.root->GetRootFrame()->Children().Delete(frame);
}
BENCHMARK(DrawPictures)->UseManualTime();

// Each item's art with its four sockets (two rows, the second right to left) and the
// three links between them, as plain pictures.
void DrawSamePicturesAsPictures(benchmark::State& state)
{
    Stage& stage = GetStage();
    auto* frame = new UI::Frame();
    stage.root->GetRootFrame()->Children().Append(frame);
    const UI::ImageReference link = UI::GetImageReference(L"Art/2DArt/UIImages/Items/SocketConnection");
    const wchar_t* colours[] = {L"Red", L"Green", L"Blue", L"White"};
    const auto add = [&](const UI::ImageReference& image, float x, float y, float w, float h) {
        auto* picture = new UI::Picture();
        picture->SetImage(image, true);
        picture->SetSize(w, h);
        picture->SetPosition(x, y);
        frame->Children().Append(picture);
    };
    for (const UI::PointF place : Places(stage)) {
        add(stage.art, place.x, place.y, 2 * kCell, 2 * kCell);
        const UI::PointF sockets[] = {{0, 0}, {kCell, 0}, {kCell, kCell}, {0, kCell}};
        for (size_t k = 0; k < 4; ++k)
            add(UI::GetImageReference(std::wstring(L"Art/2DArt/UIImages/Items/Socket") + colours[k]),
                place.x + sockets[k].x, place.y + sockets[k].y, kCell, kCell);
        for (size_t k = 0; k + 1 < 4; ++k)
            add(link, place.x + (sockets[k].x + sockets[k + 1].x) / 2, place.y + (sockets[k].y + sockets[k + 1].y) / 2,
                link.Width(), link.Height());
    }
    Median(state, [&] {
        stage.root->Update(16);
        Bench::RecordFrame(stage.device, *stage.root);
    });
    stage.root->GetRootFrame()->Children().Delete(frame);
}
BENCHMARK(DrawSamePicturesAsPictures)->UseManualTime();

void DrawItemControlsWithSockets(benchmark::State& state)
{
    Stage& stage = GetStage();
    auto* frame = new UI::Frame();
    stage.root->GetRootFrame()->Children().Append(frame);
    const auto places = Places(stage);
    uint32_t id = 1;
    for (const UI::PointF place : places) {
        auto control = UI::CreateItemControl(nullptr, stage.grid, id++);
        control->SetArt(stage.art);
        control->SetCellSize(kCell);
        control->SetPosition(place.x, place.y);
        control->ShowSockets(true, 2);
        frame->Children().Append(control.release());
    }
    Median(state, [&] {
        stage.root->Update(16);
        Bench::RecordFrame(stage.device, *stage.root);
    });
    stage.root->GetRootFrame()->Children().Delete(frame);
}
BENCHMARK(DrawItemControlsWithSockets)->UseManualTime();


}  // namespace

int main(int argc, char** argv)
{
    Bench::MedianReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "DrawItemControlsWithSockets/manual_time", "DrawPictures/manual_time",
                              "60 item controls with sockets shown");
    return Bench::CompareRuns(reporter, "DrawItemControlsWithSockets/manual_time",
                              "DrawSamePicturesAsPictures/manual_time", "60 item controls with sockets shown", 2.0)
               ? 0
               : 1;
}
