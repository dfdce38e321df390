// The drawn face of the patch window: what the window shows (its state, built from the
// changes the window's thread applies) drawn through a device at 700 x 400: the
// background picture's half, the notes box and its frame, the status line, the progress
// bar and the launch button's cell.
#pragma once

#include "patching/PatchPictures.h"
#include "patching/PatchWindow.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXSprite.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Patching {

// What the window shows, as its changes leave it.
struct PatchWindowState {
    std::wstring title;
    std::wstring status;
    bool marquee = false;
    uint64_t range = 0;      // the bar's top (in units of 16 bytes)
    uint64_t position = 0;
    bool launchEnabled = false;
    bool notesShown = false;
    std::wstring notes;
    int32_t notesScroll = 0;   // pixels of the notes scrolled out at the top
    bool closed = false;

    void Apply(const PatchWindowChange& change);
};

// What the person is doing with the launch button.
struct PatchButtonInput {
    bool hover = false;
    bool pressed = false;
};

// The layout of the window's client area, in pixels.
struct PatchWindowLayout {
    static constexpr int kWidth = 700, kHeight = 400;
    static constexpr Platform::RECT kNotes{11, 11, 11 + 677, 11 + 288};
    static constexpr Platform::RECT kNotesFrame{10, 10, 690, 300};
    static constexpr Platform::RECT kStatus{10, 311, 10 + 583, 311 + 35};
    static constexpr Platform::RECT kBar{10, 350, 10 + 678, 350 + 40};
    static constexpr Platform::RECT kButton{595, 305, 595 + 95, 305 + 35};
    // The notes box's vertical scroll bar, at its right edge, shown when the notes are
    // taller than the box.
    static constexpr int kScrollBarWidth = 17;
    static constexpr Platform::RECT kScrollBar{kNotes.right - kScrollBarWidth, kNotes.top, kNotes.right,
                                               kNotes.bottom};
    static bool InButton(int x, int y)
    {
        return x >= kButton.left && x < kButton.right && y >= kButton.top && y < kButton.bottom;
    }
};

// Colours as the device takes them (A8R8G8B8).
constexpr uint32_t kPatchTextColour = 0xFFB99D65u;    // 185, 157, 101
constexpr uint32_t kPatchFrameColour = 0xFF5B3C19u;   // 91, 60, 25
constexpr uint32_t kPatchFaceColour = 0xFFF0F0F0u;    // the system's face colour without a picture
constexpr uint32_t kPatchBoxColour = 0xFFFFFFFFu;     // the text boxes, opaque without a picture

class PatchWindowPainter {
public:
    // Missing pictures are left out: the face colour instead of the background, nothing
    // where the button's cell would be.
    PatchWindowPainter(Platform::Device& device, std::optional<PatchPicture> background,
                       std::optional<PatchPicture> button);
    ~PatchWindowPainter();
    PatchWindowPainter(const PatchWindowPainter&) = delete;
    PatchWindowPainter& operator=(const PatchWindowPainter&) = delete;

    // Draws one frame and presents it; `marqueePhase` (0 to 1) places the marquee's
    // block. A device error is returned as it came.
    Platform::HRESULT Draw(const PatchWindowState& state, PatchButtonInput button, float marqueePhase);
    // Device objects made (false: the device failed; Draw then fails too).
    bool Ready() const { return ready_; }
    // How far the notes can scroll: their height beyond the box, 0 when they fit.
    int32_t NotesScrollLimit(const PatchWindowState& state);
    // The scroll bar's thumb for the state (empty when the notes fit).
    Platform::RECT NotesThumb(const PatchWindowState& state);

private:
    void Fill(const Platform::RECT& rect, uint32_t colour);
    void Outline(const Platform::RECT& rect, uint32_t colour);
    void DrawBar(const PatchWindowState& state, float marqueePhase);
    void DrawNotes(const PatchWindowState& state);
    // Draws the picture's source rectangle stretched over the target rectangle.
    void DrawScaled(Platform::IDirect3DTexture9* texture, const Platform::RECT& source, const Platform::RECT& target);
    int32_t NotesHeight(const PatchWindowState& state);

    Platform::Device& device_;
    Platform::ComPtr<Platform::ID3DXSprite> sprite_;
    Platform::ComPtr<Platform::ID3DXFont> notesFont_, statusFont_;
    Platform::ComPtr<Platform::IDirect3DTexture9> background_, button_, white_;
    uint32_t backgroundWidth_ = 0, backgroundHeight_ = 0, buttonWidth_ = 0, buttonHeight_ = 0;
    // The notes last measured, so that a frame measures them once.
    std::wstring measuredNotes_;
    int32_t measuredHeight_ = 0;
    bool ready_ = false;
};

// The face on the process's OpenGL context (DUSKREACH_PLATFORM gl or sdl): every batch of
// changes drawn by a PatchWindowPainter on the window's thread. The thread that holds the
// context lets go of it (Platform::Gl::ReleaseCurrent) before the window is made and
// takes it back after the window is gone. On sdl a person uses it: the window's close
// closes it, a click on the enabled button launches; the bar's marquee moves. A context
// that cannot be taken leaves the face drawing nothing (the window works on).
class DrawnPatchWindow final : public PatchWindowFace {
public:
    DrawnPatchWindow();
    ~DrawnPatchWindow() override;
    void Apply(const PatchWindowChange& change) override;
    void Shown() override;
    bool HasPerson() const override { return person_; }
    bool WantsPolls() const override { return true; }
    Action Poll() override;
    void Leave() override;

    // Frames presented so far, and whether drawing failed (for tests).
    uint64_t Frames() const { return frames_.load(); }
    bool DrawFailed() const { return failed_.load(); }

private:
    static constexpr int32_t kNotesLine = 16;   // pixels a line of the notes scrolls
    bool Enter();
    void Redraw();
    bool InNotes(int x, int y) const;
    void ScrollNotes(int32_t by);
    void PressScrollBar(int x, int y);
    void DragThumb(int y);

    bool person_;
    PatchWindowState state_;
    PatchButtonInput input_;
    int32_t thumbGrab_ = -1;   // where on the thumb a drag holds it, -1 when none
    int mouseX_ = -1, mouseY_ = -1;
    std::unique_ptr<Platform::Device> device_;
    std::unique_ptr<PatchWindowPainter> painter_;
    bool entered_ = false;
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> frames_{0};
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace Patching
