// One frame's update of the heads-up display: both orbs, the flask bar with five flasks
// and the experience bar under a UI root, against the same tree whose widgets have empty
// update bodies (the orbs' already are). Goal: at most 2 times the empty tree.
#include "BenchRatio.h"
#include "UiBench.h"

#include "SampleFlasks.h"

#include "ingameui/hud/ExperienceBar.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/Orb.h"
#include "settings/GameConfig.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

class QuietFlaskBar final : public UI::FlaskBar {
public:
    void Update(float, float) override {}
};

class QuietExperienceBar final : public UI::ExperienceBar {
public:
    void Update(float, float) override {}
};


struct Hud {
    Hud(bool quiet, HudScenes::SampleFlasks& flasks, Settings::GameConfig& config)
    {
        UI::Frame& top = *root.GetRootFrame();
        auto add = [&](std::unique_ptr<UI::Control> control, float x, float y) -> UI::Control& {
            control->SetPosition(x, y);
            UI::Control& added = *control;
            top.Children().Append(control.release());
            return added;
        };
        auto& life = static_cast<UI::Orb&>(add(std::make_unique<UI::LifeOrb>(), 20, 750));
        auto& mana = static_cast<UI::Orb&>(add(std::make_unique<UI::ManaOrb>(), 1585, 750));
        for (UI::Orb* orb : {&life, &mana}) {
            const UI::OrbReservation r = UI::ComputeOrbReservation(1000, 0, 20);
            orb->ShowPool(r, 1000, 600, UI::OrbManaText(r, 1000, 600));
        }
        std::unique_ptr<UI::FlaskBar> flaskBar;
        std::unique_ptr<UI::ExperienceBar> experience;
        if (quiet) {
            flaskBar = std::make_unique<QuietFlaskBar>();
            experience = std::make_unique<QuietExperienceBar>();
        } else {
            flaskBar = std::make_unique<UI::FlaskBar>();
            experience = std::make_unique<UI::ExperienceBar>();
        }
        flaskBar->SetConfig(&config);
        flaskBar->SetSession(&flasks.session);
        experience->SetFillImage(UI::ExperienceBar::FillArt);
        experience->SetSession(&flasks.session);
        add(std::move(flaskBar), 400, 960);
        add(std::move(experience), 0, 1050);
    }
    UI::UIRoot root;
};

struct Scene {
    Scene()
    {
        Bench::UseFullHdScreen();
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        for (const wchar_t* name :
             {L"OrbLifeBackground", L"OrbManaBackground", L"OrbLifeContent", L"OrbManaContent", L"OrbReservedLife",
              L"OrbReserved", L"OrbLifeForeground", L"OrbManaForeground", L"OrbReservedTrim", L"ExperienceBarFill",
              L"ExperienceBarMarker"})
            UI::RegisterImageDefinition(hud + name, L"Art/Bench.dds", 0, 0, 64, 64);
        UI::DefineNumberConstant(L"$flaskBarSquareSize", 64);
        UI::DefineNumberConstant(L"$numberOfExpBarSections", 10);
    }
    ~Scene()
    {
        std::error_code ignored;
        std::filesystem::remove(configPath, ignored);
    }
    std::filesystem::path configPath = std::filesystem::temp_directory_path() / "bench-hud-frame-config.ini";
    Settings::GameConfig config{configPath.wstring()};
    HudScenes::SampleFlasks flasks{0, 1, 2, 3, 4};
    Hud full{false, flasks, config};
    Hud quiet{true, flasks, config};
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void Frame(benchmark::State& state, UI::UIRoot& root)
{
    for (auto _ : state) {
        root.Update(16);
        benchmark::ClobberMemory();
    }
}

void HudFrame(benchmark::State& state)
{
    Frame(state, GetScene().full.root);
}
BENCHMARK(HudFrame);

void EmptyUpdateBodies(benchmark::State& state)
{
    Frame(state, GetScene().quiet.root);
}
BENCHMARK(EmptyUpdateBodies);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "HudFrame", "EmptyUpdateBodies",
                              "one HUD frame (orbs, five flasks, experience bar)", 2.0)
               ? 0
               : 1;
}
