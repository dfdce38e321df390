// The patch window drawn through a device.
#include "patching/PatchWindowPainter.h"

#include "app/Log.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "platform/gfx/gl/GlContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Patching {

using namespace Platform;

void PatchWindowState::Apply(const PatchWindowChange& change)
{
    using Kind = PatchWindowChange::Kind;
    switch (change.kind) {
    case Kind::Title: title = change.text; break;
    case Kind::Status: status = change.text; break;
    case Kind::Marquee: marquee = true; break;
    case Kind::Range:
        marquee = false;
        range = change.value;
        break;
    case Kind::Position: position = change.value; break;
    case Kind::Progress:
        position = change.value;
        title = status = change.text;
        break;
    case Kind::LaunchEnabled: launchEnabled = true; break;
    case Kind::Flash: break;
    case Kind::Notes:
        notesShown = true;
        notes = change.text;
        break;
    case Kind::Closed: closed = true; break;
    }
}

namespace {

// A texture of the picture's pixels (A8R8G8B8), or nothing when the device refuses.
ComPtr<IDirect3DTexture9> PictureTexture(Device& device, const PatchPicture& picture)
{
    ComPtr<IDirect3DTexture9> texture;
    if (Failed(device.CreateTexture(picture.width, picture.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.Receive())))
        return {};
    D3DLOCKED_RECT locked;
    if (Failed(texture->LockRect(0, &locked, nullptr, 0))) return {};
    for (uint32_t y = 0; y < picture.height; ++y) {
        auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        const uint8_t* from = picture.rgba.data() + size_t(y) * picture.width * 4;
        for (uint32_t x = 0; x < picture.width; ++x) {
            row[x * 4 + 0] = from[x * 4 + 2];
            row[x * 4 + 1] = from[x * 4 + 1];
            row[x * 4 + 2] = from[x * 4 + 0];
            row[x * 4 + 3] = from[x * 4 + 3];
        }
    }
    texture->UnlockRect(0);
    return texture;
}

D3DXVECTOR3 At(int32_t x, int32_t y)
{
    return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

}  // namespace

PatchWindowPainter::PatchWindowPainter(Device& device, std::optional<PatchPicture> background,
                                       std::optional<PatchPicture> button)
    : device_(device)
{
    if (background) {
        background_ = PictureTexture(device, *background);
        backgroundWidth_ = background->width;
        backgroundHeight_ = background->height;
    }
    if (button) {
        button_ = PictureTexture(device, *button);
        buttonWidth_ = button->width;
        buttonHeight_ = button->height;
    }
    // Plain fills are the white texture's corner tinted; no fill is larger than the window.
    PatchPicture white{PatchWindowLayout::kWidth, PatchWindowLayout::kHeight, {}};
    white.rgba.assign(size_t(white.width) * white.height * 4, 0xFF);
    white_ = PictureTexture(device, white);
    ready_ = white_ && !Failed(D3DXCreateSprite(&device, sprite_.Receive())) &&
             !Failed(D3DXCreateFontW(&device, -13, 0, 400, 1, false, 0, 0, 0, 0, L"Tahoma", notesFont_.Receive())) &&
             !Failed(D3DXCreateFontW(&device, -20, 0, FW_BOLD, 1, false, 0, 0, 0, 0, L"Tahoma", statusFont_.Receive()));
}

PatchWindowPainter::~PatchWindowPainter() = default;

void PatchWindowPainter::Fill(const RECT& rect, uint32_t colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    const RECT source{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    const D3DXVECTOR3 position = At(rect.left, rect.top);
    sprite_->Draw(white_.Get(), &source, nullptr, &position, colour);
}

// One pixel inside the rectangle's edges (its right and bottom are outside it).
void PatchWindowPainter::Outline(const RECT& r, uint32_t colour)
{
    Fill({r.left, r.top, r.right, r.top + 1}, colour);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    Fill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
    Fill({r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
}

void PatchWindowPainter::DrawBar(const PatchWindowState& state, float marqueePhase)
{
    const RECT& bar = PatchWindowLayout::kBar;
    Fill(bar, 0xFFBCBCBCu);
    const RECT inside{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    Fill(inside, 0xFFE6E6E6u);
    const int32_t width = inside.right - inside.left;
    constexpr uint32_t kFill = 0xFF06B025u;
    if (state.marquee) {
        // A block of a fifth of the bar passes from left to right.
        const int32_t block = width / 5;
        const float phase = std::clamp(marqueePhase, 0.0f, 1.0f);
        const int32_t start = inside.left - block + static_cast<int32_t>(std::lround(phase * float(width + block)));
        Fill({std::max(start, inside.left), inside.top, std::min(start + block, inside.right), inside.bottom}, kFill);
    } else if (state.range > 0) {
        const uint64_t shown = std::min(state.position, state.range);
        const auto filled = static_cast<int32_t>(uint64_t(width) * shown / state.range);
        Fill({inside.left, inside.top, inside.left + filled, inside.bottom}, kFill);
    }
}

HRESULT PatchWindowPainter::Draw(const PatchWindowState& state, PatchButtonInput input, float marqueePhase)
{
    if (!ready_) return D3DERR_INVALIDCALL;
    if (HRESULT r = device_.BeginScene(); Failed(r)) return r;
    device_.Clear(D3DCLEAR_TARGET, kPatchFaceColour, 1.0f, 0);
    sprite_->Begin(D3DXSPRITE_ALPHABLEND);
    if (background_) {
        // The upper half before the notes, the lower half once they are shown.
        const int32_t half = static_cast<int32_t>(backgroundHeight_ / 2);
        const RECT source{0, state.notesShown ? half : 0, static_cast<int32_t>(backgroundWidth_),
                          state.notesShown ? 2 * half : half};
        const D3DXVECTOR3 origin = At(0, 0);
        sprite_->Draw(background_.Get(), &source, nullptr, &origin, 0xFFFFFFFFu);
    } else {
        // Without a picture the text boxes are not see-through.
        Fill(PatchWindowLayout::kNotes, kPatchBoxColour);
        Fill(PatchWindowLayout::kStatus, kPatchBoxColour);
    }
    if (state.notesShown) Outline(PatchWindowLayout::kNotesFrame, kPatchFrameColour);
    DrawBar(state, marqueePhase);
    if (button_) {
        // The cells fill the left 95/128 of the sheet, each 35/128 of its height.
        const int32_t cellWidth = static_cast<int32_t>(buttonWidth_ * 95 / 128);
        const int32_t cellHeight = static_cast<int32_t>(buttonHeight_ * 35 / 128);
        const int32_t cell = (!state.launchEnabled || input.pressed) ? 2 : input.hover ? 1 : 0;
        const RECT source{0, cell * cellHeight, cellWidth, (cell + 1) * cellHeight};
        const D3DXVECTOR3 position = At(PatchWindowLayout::kButton.left, PatchWindowLayout::kButton.top);
        sprite_->Draw(button_.Get(), &source, nullptr, &position, 0xFFFFFFFFu);
    }
    if (state.notesShown && !state.notes.empty()) {
        RECT box = PatchWindowLayout::kNotes;
        box.left += 2;
        box.top += 1;
        box.right -= 2;
        notesFont_->DrawTextW(sprite_.Get(), state.notes, -1, &box, DT_LEFT | DT_WORDBREAK, kPatchTextColour);
    }
    if (!state.status.empty()) {
        RECT line = PatchWindowLayout::kStatus;
        line.left += 2;
        statusFont_->DrawTextW(sprite_.Get(), state.status, -1, &line, DT_LEFT | DT_SINGLELINE, kPatchTextColour);
    }
    sprite_->End();
    if (HRESULT r = device_.EndScene(); Failed(r)) return r;
    return device_.Present();
}

DrawnPatchWindow::DrawnPatchWindow() : person_(Platform::Gl::OpenBackend() == Platform::Gl::Backend::Window) {}

DrawnPatchWindow::~DrawnPatchWindow() = default;

bool DrawnPatchWindow::Enter()
{
    if (entered_) return !failed_;
    entered_ = true;
    if (!Platform::Gl::MakeCurrent()) {
        Utility::LogMessage(L"The patch window cannot draw: the OpenGL context cannot be taken", 0x6103,
                            Utility::LogLevel::Warn);
        failed_ = true;
        return false;
    }
    device_ = std::make_unique<Device>();
    if (!Failed(device_->Reset(SurfaceDescription{PatchWindowLayout::kWidth, PatchWindowLayout::kHeight,
                                                  D3DFMT_A8R8G8B8, 0})))
        painter_ = std::make_unique<PatchWindowPainter>(*device_, LoadPatchPicture(kBackgroundPicture),
                                                        LoadPatchPicture(kButtonPicture));
    if (!painter_ || !painter_->Ready()) {
        Utility::LogMessage(L"The patch window cannot draw: the device failed", 0x6103, Utility::LogLevel::Warn);
        failed_ = true;
        return false;
    }
    Utility::LogMessage(L"The patch window draws on OpenGL", 0x6104, Utility::LogLevel::Info);
    return true;
}

void DrawnPatchWindow::Redraw()
{
    if (!Enter()) return;
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start_).count();
    if (Failed(painter_->Draw(state_, input_, std::fmod(seconds / 1.5f, 1.0f)))) return;
    ++frames_;
}

void DrawnPatchWindow::Apply(const PatchWindowChange& change)
{
    state_.Apply(change);
    if (change.kind == PatchWindowChange::Kind::Title && person_) Platform::Gl::SetWindowTitle(Utf8FromWide(change.text));
}

void DrawnPatchWindow::Shown()
{
    Redraw();
}

PatchWindowFace::Action DrawnPatchWindow::Poll()
{
    Action action = Action::None;
    // The window's events reach the message queue as the device presents.
    Message message;
    while (person_ && PeekMessage(message, true)) {
        const int x = static_cast<int16_t>(message.lParam & 0xFFFF), y = static_cast<int16_t>(message.lParam >> 16);
        switch (message.message) {
        case WM_CLOSE: action = Action::Close; break;
        case WM_MOUSEMOVE: input_.hover = PatchWindowLayout::InButton(x, y); break;
        case WM_LBUTTONDOWN: input_.pressed = PatchWindowLayout::InButton(x, y); break;
        case WM_LBUTTONUP:
            if (input_.pressed && PatchWindowLayout::InButton(x, y) && state_.launchEnabled && action == Action::None)
                action = Action::Launch;
            input_.pressed = false;
            break;
        default: break;
        }
    }
    // A person sees the marquee move and the button follow the mouse.
    if (person_) Redraw();
    return action;
}

void DrawnPatchWindow::Leave()
{
    painter_.reset();
    device_.reset();
    if (entered_ && !failed_) Platform::Gl::ReleaseCurrent();
}

}  // namespace Patching
