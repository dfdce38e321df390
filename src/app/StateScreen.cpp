// The empty screen used until the UI toolkit installs its root.
#include "app/StateScreen.h"

namespace App {

namespace {

// Holds no controls and loads no layout (the UI toolkit is not plugged in): a state
// with it behaves as with a layout that failed to load.
class EmptyScreen : public StateScreen {
public:
    bool LoadLayout(const std::wstring&) override { return false; }
    void Reset() override {}
    void Update(float, float) override {}
    void Render(Platform::Device&) override {}
    Platform::HRESULT OnScreenResized(Platform::Device&) override { return Platform::S_OK; }
    bool HandleMessage(Platform::Window*, uint32_t, Platform::WPARAM, Platform::LPARAM) override { return false; }
    bool HasControl(const std::vector<std::wstring>&) const override { return false; }
    bool SetText(const std::vector<std::wstring>&, const std::wstring&) override { return false; }
};

StateScreenFactory g_factory = nullptr;

}  // namespace

void SetStateScreenFactory(StateScreenFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<StateScreen> CreateStateScreen()
{
    if (g_factory) {
        if (auto screen = g_factory()) return screen;
    }
    return std::make_unique<EmptyScreen>();
}

}  // namespace App
