// The loading and waiting states over a screen that records what it is asked.
#include "app/LoadingState.h"

#include <gtest/gtest.h>

using namespace App;

namespace {

struct ScreenLog {
    std::vector<std::wstring> layouts;
    std::wstring text;
    int resets = 0;
    float lastClock = 0, lastElapsed = 0;
    bool loads = true;
    bool hasControls = true;
    bool handles = false;
};
ScreenLog g_screen;

class FakeScreen : public StateScreen {
public:
    bool LoadLayout(const std::wstring& path) override
    {
        g_screen.layouts.push_back(path);
        return g_screen.loads;
    }
    void Reset() override { ++g_screen.resets; }
    void Update(float c, float e) override
    {
        g_screen.lastClock = c;
        g_screen.lastElapsed = e;
    }
    void Render(Platform::Device&) override {}
    Platform::HRESULT OnScreenResized(Platform::Device&) override { return Platform::E_FAIL; }
    bool HandleMessage(Platform::Window*, uint32_t, Platform::WPARAM, Platform::LPARAM) override
    {
        return g_screen.handles;
    }
    bool HasControl(const std::vector<std::wstring>&) const override { return g_screen.hasControls; }
    bool SetText(const std::vector<std::wstring>& path, const std::wstring& text) override
    {
        if (path.size() != 3 || path[2] != L"notice") return false;
        g_screen.text = text;
        return true;
    }
};

struct FakeScreens : testing::Test {
    void SetUp() override
    {
        g_screen = ScreenLog{};
        SetStateScreenFactory([]() -> std::unique_ptr<StateScreen> { return std::make_unique<FakeScreen>(); });
    }
    void TearDown() override { SetStateScreenFactory(nullptr); }
};

}  // namespace

TEST_F(FakeScreens, LoadingStateLoadsItsLayoutAndAdvancesItsClock)
{
    LoadingState state;
    EXPECT_EQ(state.GetName(), L"LoadingState");
    EXPECT_FALSE(state.BlocksUpdate());
    EXPECT_TRUE(state.BlocksRendering());
    EXPECT_FALSE(state.BlocksInput());
    state.OnEnter();
    EXPECT_EQ(g_screen.layouts, std::vector<std::wstring>{L"Metadata/UI/LoadingState/LoadingScreen.ui"});
    EXPECT_TRUE(state.LayoutLoaded());
    state.Update(0, 250);
    state.Update(0, 500);
    EXPECT_FLOAT_EQ(g_screen.lastClock, 0.75f);
    EXPECT_FLOAT_EQ(g_screen.lastElapsed, 0.5f);
    Platform::Device device;
    state.Render(device, 0, 0);
    EXPECT_EQ(device.RenderState(Platform::D3DRS_SRGBWRITEENABLE), 1u);
    EXPECT_EQ(state.OnDeviceReset(device, {}), Platform::E_FAIL);
    g_screen.handles = true;
    EXPECT_TRUE(state.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0, 0));
    state.OnExit();
    EXPECT_EQ(g_screen.resets, 1);
}

TEST_F(FakeScreens, WaitingStateSaysContactingServerWhenItsControlsExist)
{
    WaitingState state;
    EXPECT_EQ(state.GetName(), L"WaitingState");
    EXPECT_TRUE(state.BlocksInput());
    EXPECT_FALSE(state.BlocksRendering());
    state.OnEnter();
    EXPECT_EQ(g_screen.layouts, std::vector<std::wstring>{L"Metadata/UI/LoadingState/WaitingState.ui"});
    EXPECT_EQ(g_screen.text, L"Contacting Server...");
    EXPECT_TRUE(state.HasBackground());
    EXPECT_TRUE(state.HasNotice());
    Platform::Device device;
    state.Render(device, 0, 0);
    EXPECT_EQ(device.RenderState(Platform::D3DRS_SRGBWRITEENABLE), 0u);
    state.OnExit();
    EXPECT_FALSE(state.HasBackground());
    EXPECT_FALSE(state.HasNotice());
}

TEST_F(FakeScreens, LayoutThatDoesNotLoadLeavesTheStatesEmpty)
{
    g_screen.loads = false;
    WaitingState waiting;
    waiting.OnEnter();
    EXPECT_FALSE(waiting.HasBackground());
    EXPECT_TRUE(g_screen.text.empty());
    LoadingState loading;
    loading.OnEnter();
    EXPECT_FALSE(loading.LayoutLoaded());
}

TEST(StateScreen, WithoutAToolkitLayoutsDoNotLoad)
{
    SetStateScreenFactory(nullptr);
    WaitingState state;
    state.OnEnter();
    EXPECT_FALSE(state.HasBackground());
    Platform::Device device;
    EXPECT_EQ(state.OnDeviceReset(device, {}), Platform::S_OK);
    EXPECT_FALSE(state.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0, 0));
}
