// The loading and waiting states.
#include "app/LoadingState.h"

#include "app/Log.h"

namespace App {

void ScreenState::Update(uint64_t, uint32_t elapsed)
{
    const float seconds = static_cast<float>(elapsed) * 0.001f;
    screen_->clock += seconds;
    screen_->Update(screen_->clock, seconds);
}

HRESULT ScreenState::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription&)
{
    const HRESULT result = screen_->OnScreenResized(device);
    return Platform::Failed(result) ? result : Platform::S_OK;
}

bool ScreenState::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam)
{
    return screen_->HandleMessage(window, message, wParam, lParam);
}

LoadingState::LoadingState() : ScreenState(L"LoadingState", false, true, false) {}

void LoadingState::Render(Platform::Device& device, double, double)
{
    device.SetRenderState(Platform::D3DRS_SRGBWRITEENABLE, 1);
    screen_->Render(device);
}

void LoadingState::OnEnter()
{
    layoutLoaded_ = screen_->LoadLayout(kLayout);
    Utility::LogMessage(L"Entered LoadingState", 0x1030, Utility::LogLevel::Info);
}

void LoadingState::OnExit()
{
    screen_->Reset();
    layoutLoaded_ = false;
}

WaitingState::WaitingState() : ScreenState(L"WaitingState", false, false, true) {}

void WaitingState::Render(Platform::Device& device, double, double)
{
    screen_->Render(device);
}

void WaitingState::OnEnter()
{
    if (!screen_->LoadLayout(kLayout)) return;
    const std::vector<std::wstring> background{L"waitingStateBackgroundFrame"};
    if (!screen_->HasControl(background)) return;
    background_ = background;
    const std::vector<std::wstring> notice{L"waitingStateBackgroundFrame", L"noticeFrame", L"notice"};
    if (!screen_->HasControl(notice)) return;
    notice_ = notice;
    screen_->SetText(notice_, kNotice);
}

void WaitingState::OnExit()
{
    screen_->Reset();
    background_.clear();
    notice_.clear();
}

}  // namespace App
