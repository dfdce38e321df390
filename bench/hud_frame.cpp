// One frame's update of the heads-up display: the buff bar with 20 buffs, both orbs, the
// flask bar with five flasks and the experience bar under a UI root, against the same tree
// whose widgets have empty update bodies (the orbs' already are). Goal: at most 2 times
// the empty tree.
#include "BenchRatio.h"
#include "UiBench.h"

#include "SampleFlasks.h"
#include "WorkFolder.h"

#include "data/AllTables.h"
#include "data/TableWriter.h"
#include "ingameui/hud/BuffBar.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/ObjectTypeRegistry.h"

#include "ingameui/hud/ExperienceBar.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/Orb.h"
#include "platform/System.h"
#include "settings/GameConfig.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Overrides nothing but the update, so construction, session binding and icons stay those of the
// real bar and the two trees differ only in update work. The other two quiet widgets follow the
// same pattern.
class QuietBuffBar final : public UI::BuffBar {
public:
    void Update(float, float) override {}
};

class QuietFlaskBar final : public UI::FlaskBar {
public:
    void Update(float, float) override {}
};

class QuietExperienceBar final : public UI::ExperienceBar {
public:
    void Update(float, float) override {}
};


// Turns rows built in memory into a table handle, with no table file needed. A writer to which no
// row was added, as for stats and visuals below, gives a table without rows.
template <class Row> Data::TableHandle<Row> Load(const Data::TableWriter& writer)
{
    const auto bytes = writer.Bytes();
    return Data::GetTableFromBytes<Row>(Resource::GetDefaultResourceManager(), bytes);
}

// The local player of the flasks' session with a life holding 20 buffs that expire, every
// fourth counting stacks.
struct Buffs {
    // The body runs after all members below are initialised, so the work folder exists and the
    // object types are registered by the time the hero's type is written and looked up.
    explicit Buffs(InGame::ClientWorld& world)
    {
        // The Life section is what gives the player the life component that is fetched further
        // down to hold the buffs.
        const std::vector<uint8_t> hero =
            Bench::TextFile(L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Life { }");
        // An ofstream doesn't create folders, so this comes first. The stream is a temporary that
        // closes at the end of its statement, so the whole file is on disk before the type is
        // looked up.
        std::filesystem::create_directories(folder.Path() / "Metadata");
        std::ofstream(folder.Path() / "Metadata/Hero.ot", std::ios::binary)
            .write(reinterpret_cast<const char*>(hero.data()), static_cast<std::streamsize>(hero.size()));
        stats = Load<Data::Stats_Row>(Data::TableWriter(Data::Stats_Row::RowBytes));
        visuals = Load<Data::MiscAnimated_Row>(Data::TableWriter(Data::MiscAnimated_Row::RowBytes));
        Data::TableWriter rows(Data::BuffDefinitions_Row::RowBytes);
        for (uint32_t i = 0; i < kBuffs; ++i) {
            const uint32_t row = rows.AddRow();
            rows.String(row, 0, L"bench_buff_" + std::to_wstring(i));
            rows.String(row, 10, L"Buff " + std::to_wstring(i));
            rows.String(row, 14, L"Art/Icons/Buff" + std::to_wstring(i) + L".dds");
            // Sets the flag for rows 0, 4, 8, 12 and 16, so five of the 20 buffs count stacks.
            rows.U8(row, 35, i % 4 == 0 ? 1 : 0);
            rows.Ref(row, 37, Data::NoRowIndex);
            rows.Ref(row, 45, Data::NoRowIndex);
            rows.Ref(row, 54, Data::NoRowIndex);
        }
        definitions = Load<Data::BuffDefinitions_Row>(rows);
        Game::GameObject& player = Game::GameObject::CreateLocal(world, Game::GetGameObjectType(L"Metadata/Hero", Resource::GetDefaultResourceManager(), reg));
        world.GetObjectManager().FlushPending();
        // The plain world's binding: no area environment is looked for.
        static_cast<Game::World&>(world).SetLocalPlayer(&player);
        Game::Life* life = Game::GetLifeComponent(player);
        // Ids start at 1 while rows start at 0. The times are staggered from 30 for the first buff
        // to 49 for the last, so no two are equal.
        for (uint32_t i = 0; i < kBuffs; ++i)
            life->AddBuff(i + 1, std::make_unique<Game::Buff>(definitions->RowAt(i), 30.0f + float(i), i, uint16_t(0),
                                                              uint16_t(0), uint16_t(0), nullptr, Game::BuffReservation{},
                                                              std::vector<int32_t>{}));
    }
    static constexpr uint32_t kBuffs = 20;
    Bench::WorkFolder folder{"bench-hud-frame-"};
    Data::TableHandle<Data::Stats_Row> stats;
    Data::TableHandle<Data::MiscAnimated_Row> visuals;
    Data::TableHandle<Data::BuffDefinitions_Row> definitions;
    // Must stay above objectTypes, which is constructed with a reference to it; members are
    // initialised in the order they are declared.
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
};

// One complete widget tree under its own root. The quiet flag only chooses the classes of three
// widgets; positions, session, config and experience table are the same for both trees.
struct Hud {
    Hud(bool quiet, HudScenes::SampleFlasks& flasks, Settings::GameConfig& config)
    {
        UI::Frame& top = *root.GetRootFrame();
        // Places a control and gives up its ownership to the top frame's child list. The reference
        // is taken before release() empties the pointer, and it stays usable because the object
        // itself does not move.
        auto add = [&](std::unique_ptr<UI::Control> control, float x, float y) -> UI::Control& {
            control->SetPosition(x, y);
            UI::Control& added = *control;
            top.Children().Append(control.release());
            return added;
        };
        auto& life = static_cast<UI::Orb&>(add(std::make_unique<UI::LifeOrb>(), 20, 750));
        auto& mana = static_cast<UI::Orb&>(add(std::make_unique<UI::ManaOrb>(), 1585, 750));
        // Both orbs get the same fixed pool, in both trees, so they add equally to the two times.
        for (UI::Orb* orb : {&life, &mana}) {
            const UI::OrbReservation r = UI::ComputeOrbReservation(1000, 0, 20);
            orb->ShowPool(r, 1000, 600, UI::OrbManaText(r, 1000, 600));
        }
        // Base class pointers let the setup after the branch be written once for the real and the
        // quiet widgets.
        std::unique_ptr<UI::BuffBar> buffBar;
        std::unique_ptr<UI::FlaskBar> flaskBar;
        std::unique_ptr<UI::ExperienceBar> experience;
        if (quiet) {
            buffBar = std::make_unique<QuietBuffBar>();
            flaskBar = std::make_unique<QuietFlaskBar>();
            experience = std::make_unique<QuietExperienceBar>();
        } else {
            buffBar = std::make_unique<UI::BuffBar>();
            flaskBar = std::make_unique<UI::FlaskBar>();
            experience = std::make_unique<UI::ExperienceBar>();
        }
        buffBar->SetSession(&flasks.session);
        // Read before the bar is moved into the tree, which leaves buffBar null. No update has run
        // yet, so the icons counted here come from SetSession; main checks this number.
        icons = buffBar->Icons().size();
        flaskBar->SetConfig(&config);
        flaskBar->SetSession(&flasks.session);
        experience->SetFillImage(UI::ExperienceBar::FillArt);
        Data::ExperienceThresholds levels{};
        // Evenly rising thresholds: index 0 needs 0, index 1 needs 1000, index 5 needs 5000.
        for (uint32_t level = 0; level < levels.size(); ++level) levels[level] = level * 1000;
        experience->SetExperienceTable(levels);
        experience->SetSession(&flasks.session);
        add(std::move(buffBar), 20, 20);
        add(std::move(flaskBar), 400, 960);
        add(std::move(experience), 0, 1050);
    }
    UI::UIRoot root;
    size_t icons = 0;
};

// The screen, the HUD's art names and the constants the widgets read.
struct Skin {
    Skin()
    {
        Bench::UseFullHdScreen();
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        // The names all share one 64 x 64 piece of the same art file.
        for (const wchar_t* name :
             {L"OrbLifeBackground", L"OrbManaBackground", L"OrbLifeContent", L"OrbManaContent", L"OrbReservedLife",
              L"OrbReserved", L"OrbLifeForeground", L"OrbManaForeground", L"OrbReservedTrim", L"ExperienceBarFill",
              L"ExperienceBarMarker", L"BuffFrame", L"BuffTimer", L"BuffNumber"})
            UI::RegisterImageDefinition(hud + name, L"Art/Bench.dds", 0, 0, 64, 64);
        // The flasks' grid draws the item cell and its glow border.
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/InventorySquare", L"Art/Bench.dds", 0, 0, 32, 32);
        for (const wchar_t* glow : {L"TopLeft", L"Top", L"TopRight", L"Left", L"Right", L"BottomLeft", L"Bottom",
                                    L"BottomRight"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Borders/InventoryGlow") + glow,
                                        L"Art/Bench.dds", 0, 0, 16, 16);
        UI::DefineNumberConstant(L"$flaskBarSquareSize", 64);
        UI::DefineNumberConstant(L"$numberOfExpBarSections", 10);
    }
};

// Member order matters here. The skin's images and constants come before the widgets that use
// them, the config path before the config, and the flasks' world before the buffs. The buffs must
// also precede both HUDs, whose icons are counted while they are built. Destruction runs in
// reverse, so the HUDs go before the session they point to.
struct Scene {
    ~Scene()
    {
        // The error_code overload reports a failure without throwing, so a file that can't be
        // removed doesn't end the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove(configPath, ignored);
    }
    Skin skin;
    // The process id keeps runs at the same time from sharing one config file.
    std::filesystem::path configPath = std::filesystem::temp_directory_path() /
                                       ("bench-hud-frame-config-" + std::to_string(Platform::ProcessId()) + ".ini");
    Settings::GameConfig config{configPath.wstring()};
    HudScenes::SampleFlasks flasks{0, 1, 2, 3, 4};
    Buffs buffs{flasks.world};
    Hud full{false, flasks, config};
    Hud quiet{true, flasks, config};
};

// Built on the first call, which main makes before any benchmark runs, so the setup is never part
// of a measured time.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// The timed loop for both trees, so they differ only in the root passed in. ClobberMemory makes
// the compiler treat the memory written by the update as read, so those writes are kept.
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
// The function's name becomes the run's name, which main passes to CompareRuns as text; the two
// must be changed together.
BENCHMARK(HudFrame);

void EmptyUpdateBodies(benchmark::State& state)
{
    Frame(state, GetScene().quiet.root);
}
BENCHMARK(EmptyUpdateBodies);

}  // namespace

int main(int argc, char** argv)
{
    // Both trees must show every buff before the times mean anything.
    Scene& scene = GetScene();
    // A bar with missing icons would have less to update and make the ratio meaningless, so a
    // wrong count in either tree ends the program with 1 before anything is timed.
    if (scene.full.icons != Buffs::kBuffs || scene.quiet.icons != Buffs::kBuffs) {
        std::printf("the buff bars show %zu and %zu icons, not %u\n", scene.full.icons, scene.quiet.icons, Buffs::kBuffs);
        return 1;
    }
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // With 10 microseconds for the quiet tree, the full one may take up to 20. The result becomes
    // the exit code, 0 when the goal is met.
    return Bench::CompareRuns(reporter, "HudFrame", "EmptyUpdateBodies",
                              "one HUD frame (20 buffs, orbs, five flasks, experience bar)", 2.0)
               ? 0
               : 1;
}
