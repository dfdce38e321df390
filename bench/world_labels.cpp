// World labels: one update of the labels of 500 items lying on the ground in view of the
// game's camera on the full HD screen (the label rule of each, its place over its object,
// the overlap layout of those on screen), against projecting the same 500 points with the
// camera. Goal: at most 20 times the projection. The projection places nothing, so a
// second baseline does the update's own work plainly: the same points projected, a plain
// frame of each label's size stood over its point as the label stands, and the same
// overlap layout over those on screen; the update is compared with it too. Each round of the labels the camera
// follows a point a little further along, as it follows a walking player, so every label
// moves (the camera's own update is a small part of the round). The items
// are the sample content's, on its sample ground item, under the UI of the source tree.
#include "BenchRatio.h"
#include "SampleDrops.h"
#include "UiBench.h"

#include "ingame/CameraFollow.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/items/WorldObjectPopup.h"
#include "items/Components.h"
#include "items/Item.h"
#include "items/ItemRegistration.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/components/WorldItem.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/types/ComponentLookup.h"
#include "platform/System.h"
#include "renderer/Camera.h"
#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "scripting/ClientObjectTypes.h"
#include "scripting/Render.h"
#include "ui/ControlTypes.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kItems = kColumns * kRows;
// Grid units between neighbouring items, and the corner of the patch they lie on.
constexpr int kStepX = 5, kStepY = 4;
constexpr int kCornerX = 40, kCornerY = 40;
constexpr float kScreenWidth = 1920.0f, kScreenHeight = 1080.0f;

struct Stage {
    Platform::Device device;
    // First: the working folder moves to the sample content, where the types below load.
    std::unique_ptr<UI::UIRoot> root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
    Game::AnimatedObjectTypeRegistration animatedTypes;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> clientAnimatedTypes =
        Animation::RegisterClientAnimatedObjectTypes();
    // The hero is a plain object type (no client file); the ground items are client types.
    Game::TypeRegister heroReg;
    Game::ObjectTypeRegistration heroTypes{heroReg};
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    Game::ClientComponentFactories clientComponents{objectTypes.Registry()};
    Game::ClientObjectTypeRegistration clientTypes{reg};
    Items::ItemObjectTypes itemTypes;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    Renderer::PerspectiveCamera camera{InGame::kDefaultCameraOffset};
    UI::WorldLabels* labels = nullptr;
    std::vector<Game::GameObject*> items;
    // The centre of the patch, in space units: the point the camera follows.
    Platform::D3DXVECTOR3 centre{};
    uint32_t round = 0;

    Stage()
    {
        if (!root) throw std::runtime_error("no UI settings");
        UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeSmall", 16);
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        world.CreateTileMap(12, 10);
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Hero",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
        Game::GameObject& hero =
            Game::GameObject::CreateLocal(world, Game::GetGameObjectType(L"Metadata/Sample/PartyMember", resources, heroReg));
        world.GetObjectManager().FlushPending();
        static_cast<Game::World&>(world).SetLocalPlayer(&hero);
        Drop(resources, hero.Id());

        camera.SetViewport(static_cast<uint32_t>(kScreenWidth), static_cast<uint32_t>(kScreenHeight));
        centre = {(kCornerX + kColumns * kStepX * 0.5f) * Game::SpaceUnitsPerWorldUnit,
                  (kCornerY + kRows * kStepY * 0.5f) * Game::SpaceUnitsPerWorldUnit, 0.0f};
        Follow();
        labels = new UI::WorldLabels();
        root->GetRootFrame()->Children().Append(labels);
        labels->SetPosition(0, 0);
        labels->SetSize(kScreenWidth, kScreenHeight);
        labels->SetShowAll(true);
        labels->Bind(nullptr, session.get(), &camera);
        // As the in-game state hands over the objects that arrive.
        for (Game::GameObject* object : items) labels->QueueEntity(*object);
        // The first update makes the labels; the rounds measured only keep them up to date.
        labels->Update(0.0f, 0.016f);
        if (labels->LabelCount() != kItems) throw std::runtime_error("the labels were not made");
    }
    ~Stage()
    {
        root->GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
        world.GetObjectManager().Clear();
        root.reset();
        session.reset();
        UI::ClearUiConstants();
        Bench::StopUiDevice();
    }

    // The sample items, rare, magic and plain, some with sockets, every fifth allocated
    // to the hero for ten minutes, on a grid of ground items.
    void Drop(Resource::ResourceManager& resources, uint32_t heroId)
    {
        const Game::GameObjectTypeHandle ground = Game::GetGameObjectType(L"Metadata/Sample/GroundItem", resources, reg);
        for (int i = 0; i < kItems; ++i) {
            std::unique_ptr<Items::Item> item =
                HudScenes::MakeSampleDrop(HudScenes::SampleDrops()[size_t(i) % HudScenes::SampleDrops().size()], resources);
            Game::GameObject& object = Game::GameObject::CreateLocal(world, ground);
            world.GetObjectManager().FlushPending();
            auto& place = static_cast<Game::Positioned&>(object.GetPositioned());
            if (!place.Teleport({kCornerX + (i % kColumns) * kStepX, kCornerY + (i / kColumns) * kStepY}))
                throw std::runtime_error("a ground item found no place");
            auto* held = Game::FindComponentAs<Game::WorldItem>(object, Game::WorldItemType::ComponentName);
            if (held == nullptr) throw std::runtime_error("the sample ground item holds no item");
            held->ShowDrop(i % 5 == 0 ? 600000 : 0, std::move(item), false, i % 5 == 0 ? heroId : 0,
                           Platform::TickCount());
            items.push_back(&object);
        }
    }

    // The camera a round further along: it drifts over eight space units and back.
    void Follow()
    {
        const float drift = static_cast<float>(round++ % 8);
        camera.Update({centre.x + drift, centre.y + drift * 0.5f, centre.z}, InGame::kDefaultCameraOffset, 0.0f);
    }

    // The labels' points as the labels take them: drawn place, height less selection height.
    std::vector<Platform::D3DXVECTOR3> Points() const
    {
        std::vector<Platform::D3DXVECTOR3> points;
        for (Game::GameObject* object : items) {
            const auto& place = static_cast<const Game::Positioned&>(object->GetPositioned());
            const Game::Render& render = *Game::GetRenderComponent(*object);
            points.push_back({place.Drawn().x, place.Drawn().y, render.CurrentHeight() - render.SelectionHeight()});
        }
        return points;
    }
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}

void LabelsUpdate(benchmark::State& state)
{
    Stage& stage = GetStage();
    for (auto _ : state) {
        stage.Follow();
        stage.labels->Update(0.0f, 0.016f);
    }
    // Every label is still there and shown, and the layout holds those on screen (all but
    // the few past the screen's margins).
    size_t shown = 0;
    for (Game::GameObject* object : stage.items)
        if (const UI::Control* label = stage.labels->LabelOf(*object); label != nullptr && label->IsVisible()) ++shown;
    size_t laidOut = stage.labels->Layout().Pending().size();
    for (const UI::LabelGroup& group : stage.labels->Layout().Groups()) laidOut += group.members.size();
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["laid_out"] = static_cast<double>(laidOut);
    state.counters["groups"] = static_cast<double>(stage.labels->Layout().Groups().size());
    state.counters["rounds"] = static_cast<double>(stage.labels->Layout().LastSettleRounds());
    if (shown != kItems || laidOut < kItems * 9 / 10) state.SkipWithError("the labels are not all there");
}
BENCHMARK(LabelsUpdate);

// A plain frame for each label on screen, of its size and with its anchor point.
struct PlainLabels {
    std::vector<Platform::D3DXVECTOR3> points;
    std::vector<UI::PointF> anchors;
    // The labels' scale: they stand in screen pixels, their layout works in their units.
    std::vector<UI::PointF> scales;
    std::vector<std::unique_ptr<UI::Frame>> frames;
    UI::LabelLayout layout;

    explicit PlainLabels(Stage& stage) : points(stage.Points())
    {
        for (Game::GameObject* object : stage.items) {
            const UI::Control* label = stage.labels->LabelOf(*object);
            const auto* popup = dynamic_cast<const UI::WorldObjectPopup*>(label);
            if (popup == nullptr) throw std::runtime_error("a ground item's label is no popup");
            const UI::PointF centre = popup->GetNameRowCentre();
            const UI::PointF scale = label->GetScale();
            anchors.push_back({std::floor(centre.x) * scale.x, std::floor(centre.y) * scale.y});
            scales.push_back(scale);
            auto frame = std::make_unique<UI::Frame>();
            frame->SetSize(label->GetWidth(), label->GetHeight());
            frames.push_back(std::move(frame));
        }
    }
};

void ProjectAndLayOutPlainly(benchmark::State& state)
{
    Stage& stage = GetStage();
    PlainLabels plain(stage);
    const float marginX = UI::WorldLabels::kScreenMargin * kScreenWidth;
    const float marginY = UI::WorldLabels::kScreenMargin * kScreenHeight;
    for (auto _ : state) {
        stage.Follow();
        for (size_t i = 0; i < plain.points.size(); ++i) {
            const Platform::D3DXVECTOR2 at = stage.camera.WorldToScreen(plain.points[i]);
            UI::Frame& frame = *plain.frames[i];
            const UI::PointF scale = plain.scales[i];
            const float x = at.x - plain.anchors[i].x, y = at.y - plain.anchors[i].y;
            frame.SetPosition(x / scale.x, y / scale.y);
            if (kScreenWidth + marginX > x && kScreenHeight + marginY > y && x + frame.GetWidth() * scale.x >= -marginX &&
                y + frame.GetHeight() * scale.y >= -marginY)
                plain.layout.UpdateLabelOf(&frame, frame);
        }
        plain.layout.Layout();
    }
    size_t laidOut = plain.layout.Pending().size();
    for (const UI::LabelGroup& group : plain.layout.Groups()) laidOut += group.members.size();
    state.counters["laid_out"] = static_cast<double>(laidOut);
    state.counters["groups"] = static_cast<double>(plain.layout.Groups().size());
}
BENCHMARK(ProjectAndLayOutPlainly);

void ProjectPoints(benchmark::State& state)
{
    Stage& stage = GetStage();
    const std::vector<Platform::D3DXVECTOR3> points = stage.Points();
    std::vector<Platform::D3DXVECTOR2> projected(points.size());
    stage.Follow();
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) projected[i] = stage.camera.WorldToScreen(points[i]);
        benchmark::DoNotOptimize(projected.data());
    }
}
BENCHMARK(ProjectPoints);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // The goal stands against the projection; the plain layout's ratio is printed beside it.
    Bench::CompareWithoutGoal(reporter, "LabelsUpdate", "ProjectAndLayOutPlainly",
                              "the same update against the same layout done plainly");
    return Bench::CompareRuns(reporter, "LabelsUpdate", "ProjectPoints",
                              "an update of the labels of 500 ground items", 20.0)
               ? 0
               : 1;
}
