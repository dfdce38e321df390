// The game-state stack: walks with the blocking flags, device events, changes of the
// stack during a walk, and errors.
#include "app/GameState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace App;

namespace {

std::vector<std::string> g_log;

class RecordingState : public GameState {
public:
    RecordingState(const char* name, bool update, bool render, bool input)
        : GameState(std::wstring(name, name + std::char_traits<char>::length(name)), update, render, input), name_(name)
    {
    }
    void Update(uint64_t, uint32_t) override { Note("update"); if (onUpdate) onUpdate(); }
    void Render(Platform::Device&, double, double) override { Note("render"); if (onRender) onRender(); }
    HRESULT OnDeviceCreated(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        Note("created");
        return createdResult;
    }
    HRESULT OnDeviceReset(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        Note("reset");
        return Platform::S_OK;
    }
    void OnDeviceLost() override { Note("lost"); }
    void OnDeviceDestroyed() override { Note("destroyed"); }
    bool HandleMessage(Platform::Window*, uint32_t, Platform::WPARAM, Platform::LPARAM) override
    {
        Note("message");
        if (onMessage) onMessage();
        return handles;
    }
    void OnEnter() override { Note("enter"); }
    void OnExit() override { Note("exit"); }
    void OnCovered() override { Note("covered"); }
    void OnUncovered() override { Note("uncovered"); }

    bool handles = false;
    HRESULT createdResult = Platform::S_OK;
    std::function<void()> onUpdate, onRender, onMessage;

private:
    void Note(const char* what) { g_log.push_back(name_ + " " + what); }
    std::string name_;
};

std::shared_ptr<RecordingState> Make(const char* name, bool update, bool render, bool input)
{
    return std::make_shared<RecordingState>(name, update, render, input);
}

using CallLog = std::vector<std::string>;

}  // namespace

TEST(GameStateManager, UpdateRenderAndInputStopAtTheirBlockingStates)
{
    // Bottom to top: a blocks nothing, b blocks update and rendering and input (like
    // "InGameState"), c blocks input only (like "EscapeState"), d blocks rendering
    // only (like "LoadingState").
    struct Case {
        const char* what;
        std::vector<const char*> stack;
        CallLog update, render, message;
    };
    const std::vector<Case> cases{
        {"escape over in-game", {"a", "b", "c"},
         {"c update", "b update"}, {"b render", "c render"}, {"c message"}},
        {"loading on top", {"a", "c", "d"},
         {"d update", "c update", "a update"}, {"d render"}, {"d message", "c message"}},
        {"nothing blocks", {"a"}, {"a update"}, {"a render"}, {"a message"}},
        {"empty", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameStateManager manager;
        for (const char* name : c.stack) {
            const std::string n = name;
            PushState(manager, Make(name, n == "b", n == "b" || n == "d", n == "b" || n == "c"));
        }
        Platform::Device device;
        g_log.clear();
        manager.Update(10, 1);
        EXPECT_EQ(g_log, c.update);
        g_log.clear();
        manager.Render(device, 0.0, 0.0);
        EXPECT_EQ(g_log, c.render);
        g_log.clear();
        EXPECT_FALSE(manager.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0, 0));
        EXPECT_EQ(g_log, c.message);
    }
}

TEST(GameStateManager, HandledMessageEndsTheWalk)
{
    GameStateManager manager;
    auto bottom = Make("bottom", false, false, false);
    auto top = Make("top", false, false, false);
    PushState(manager, bottom);
    PushState(manager, top);
    top->handles = true;
    g_log.clear();
    EXPECT_TRUE(manager.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0, 0));
    EXPECT_EQ(g_log, CallLog{"top message"});
}

TEST(GameStateManager, DeviceEventsReachEveryStackedAndRegisteredStateOnce)
{
    GameStateManager manager;
    auto a = Make("a", true, true, true);
    auto b = Make("b", false, false, false);
    auto idle = Make("idle", false, false, false);
    RegisterState(manager, a);
    RegisterState(manager, b);
    RegisterState(manager, idle);
    PushState(manager, a);
    PushState(manager, b);
    PushState(manager, b);  // stacked twice, told once
    Platform::Device device;
    g_log.clear();
    EXPECT_EQ(manager.OnDeviceCreated(device, {}), Platform::S_OK);
    manager.OnDeviceReset(device, {});
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    const CallLog expected{"b created", "a created", "idle created", "b reset", "a reset", "idle reset",
                       "b lost", "a lost", "idle lost", "b destroyed", "a destroyed", "idle destroyed"};
    EXPECT_EQ(g_log, expected);

    a->createdResult = Platform::E_FAIL;
    g_log.clear();
    EXPECT_EQ(manager.OnDeviceCreated(device, {}), Platform::E_FAIL);
    EXPECT_EQ(g_log, (CallLog{"b created", "a created"}));
}

TEST(GameStateManager, PushPopAndSwitchCallEnterExitCoverUncover)
{
    GameStateManager manager;
    auto a = Make("a", false, false, false);
    auto b = Make("b", false, false, false);
    auto c = Make("c", false, false, false);
    g_log.clear();
    PushState(manager, a);
    PushState(manager, b);
    SwitchState(c, manager);
    SwitchState(c, manager);  // already on top: nothing
    PopStates(1, manager);
    PopStates(1, manager);  // stack of one: no uncovered
    const CallLog expected{"a enter", "a covered", "b enter", "b exit", "c enter", "c exit", "a uncovered", "a exit"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(manager.StackSize(), 0u);
    EXPECT_EQ(manager.Top(), nullptr);
}

TEST(GameStateManager, OutOfRangePopsAndLookupsAreErrors)
{
    GameStateManager manager;
    auto a = Make("a", false, false, false);
    PushState(manager, a);
    g_log.clear();
    EXPECT_THROW(PopStates(2, manager), std::out_of_range);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(manager.StackSize(), 1u);
    EXPECT_EQ(manager.GetAt(0), a);
    EXPECT_THROW(manager.GetAt(1), std::out_of_range);
    EXPECT_THROW(PushState(manager, nullptr), std::invalid_argument);
    EXPECT_EQ(manager.GetState(L"nobody"), nullptr);
}

TEST(GameStateManager, StatesPoppedOrPushedDuringAWalkFollowTheSnapshot)
{
    GameStateManager manager;
    auto bottom = Make("bottom", false, false, false);
    auto top = Make("top", false, false, false);
    auto pushed = Make("pushed", false, false, false);
    PushState(manager, bottom);
    PushState(manager, top);
    // The top pops both states and pushes a new one while it is updated.
    bool popped = false;
    top->onUpdate = [&] {
        if (popped) return;
        popped = true;
        PopStates(2, manager);
        PushState(manager, pushed);
    };
    bottom.reset();  // only the stack holds it now
    g_log.clear();
    manager.Update(0, 0);
    const CallLog expected{"top update", "top exit", "bottom uncovered", "bottom exit", "pushed enter", "bottom update"};
    EXPECT_EQ(g_log, expected);
    g_log.clear();
    manager.Update(0, 0);
    EXPECT_EQ(g_log, CallLog{"pushed update"});

    // The same during a message: the walk goes on over the states it started with.
    auto lower = Make("lower", false, false, false);
    PushState(manager, lower);
    lower->onMessage = [&] { PopStates(2, manager); };
    g_log.clear();
    EXPECT_FALSE(manager.HandleMessage(nullptr, Platform::WM_CHAR, 'x', 0));
    EXPECT_EQ(g_log, (CallLog{"lower message", "lower exit", "pushed uncovered", "pushed exit", "pushed message"}));
}

TEST(GameStateManager, RegistryReplacesByNameAndShutDownExitsTopDown)
{
    GameStateManager manager;
    auto first = Make("same", false, false, false);
    auto second = Make("same", false, false, false);
    RegisterState(manager, first);
    RegisterState(manager, second);
    EXPECT_EQ(manager.RegisteredCount(), 1u);
    EXPECT_EQ(manager.GetState(L"same"), second);
    auto a = Make("a", false, false, false);
    auto b = Make("b", false, false, false);
    PushState(manager, a);
    PushState(manager, b);
    g_log.clear();
    manager.ExitAll();
    manager.ClearRegistry();
    EXPECT_EQ(g_log, (CallLog{"b exit", "a exit"}));
    EXPECT_EQ(manager.StackSize(), 0u);
    EXPECT_EQ(manager.RegisteredCount(), 0u);
}

TEST(GameStateManager, InstanceIsOneSharedManager)
{
    EXPECT_EQ(GameStateManager::Instance(), GameStateManager::Instance());
    EXPECT_NE(GameStateManager::Instance(), nullptr);
}
