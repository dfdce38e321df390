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

// Folds window changes into a state and draws that state as one sprite batch per frame.
// DrawnPatchWindow owns the state, the mouse input, the device and the painter; its Apply only
// records a change, and Shown or Poll draws it. The first draw takes the OpenGL context, then
// makes the device, then the painter, and Leave lets the painter go before the device it refers
// to. Mouse messages change the button input and the scroll offset, which the next frame shows.
// Drawing, wheel and thumb share one measured notes height, so they agree on how far the notes
// scroll.
void PatchWindowState::Apply(const PatchWindowChange& change)
{
    using Kind = PatchWindowChange::Kind;
    // New notes leave notesScroll as it was; the painter clamps it to the new text's limit
    // whenever it reads it.
    switch (change.kind) {
    case Kind::Title: title = change.text; break;
    case Kind::Status: status = change.text; break;
    case Kind::Marquee: marquee = true; break;
    // A known range ends the marquee. A range of 0 then draws an empty bar, since DrawBar fills
    // only for a range above 0.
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
    // A flash leaves no trace in the state; DrawnPatchWindow::Apply passes it to the window
    // itself.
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
        // Rows are found through Pitch, the texture's own row distance in bytes, which may be more
        // than width * 4. The picture's rows are packed, so its rgba must hold width * height * 4
        // bytes.
        auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        const uint8_t* from = picture.rgba.data() + size_t(y) * picture.width * 4;
        for (uint32_t x = 0; x < picture.width; ++x) {
            // A8R8G8B8 lies in memory as blue, green, red, alpha, so red and blue change places:
            // bytes 10 20 30 FF become 30 20 10 FF, read back as 0xFF102030.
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

// A picture that is absent or refused by the device does not stop the painter: Draw tests the
// texture pointers and leaves that part out. Only the white texture, the sprite and the two fonts
// decide ready_.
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
    // Every channel is 0xFF because the sprite multiplies texel by tint: opaque white gives back
    // exactly the colour passed to Fill.
    white.rgba.assign(size_t(white.width) * white.height * 4, 0xFF);
    white_ = PictureTexture(device, white);
    // The chain stops at the first failure, so later objects may be null while ready_ is false.
    // The negative font heights ask for character height rather than cell height.
    ready_ = white_ && !Failed(D3DXCreateSprite(&device, sprite_.Receive())) &&
             !Failed(D3DXCreateFontW(&device, -13, 0, 400, 1, false, 0, 0, 0, 0, L"Tahoma", notesFont_.Receive())) &&
             !Failed(D3DXCreateFontW(&device, -20, 0, FW_BOLD, 1, false, 0, 0, 0, 0, L"Tahoma", statusFont_.Receive()));
}

PatchWindowPainter::~PatchWindowPainter() = default;

// Source and target have the same size, so the white texture is copied unstretched. Like every
// drawing helper here, it works only between the sprite's Begin and End.
void PatchWindowPainter::Fill(const RECT& rect, uint32_t colour)
{
    // Empty or inverted rectangles draw nothing. DrawBar counts on this when no progress is made
    // or the marquee's block is wholly outside the bar.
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
    // The sides leave out the corner rows already drawn. For the frame {10, 10, 690, 300} the top
    // is row 10, the bottom row 299 and the sides rows 11 to 298.
    Fill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
    Fill({r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
}

// The source must not be empty, as its width and height are divisors; Draw checks this before each
// call.
void PatchWindowPainter::DrawScaled(IDirect3DTexture9* texture, const RECT& source, const RECT& target)
{
    const float sx = float(target.right - target.left) / float(source.right - source.left);
    const float sy = float(target.bottom - target.top) / float(source.bottom - source.top);
    const bool scaled = sx != 1.0f || sy != 1.0f;
    if (scaled) {
        // A picture of another size is filtered as it is stretched to its place.
        sprite_->Flush();
        // Sampler states act on a batch when it is sent, so the flush above keeps earlier sprites
        // on point filtering.
        device_.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    // Scales first, then moves: the translation stands in the last row, so a point x lands at x *
    // sx + target.left. The Draw below therefore passes no position of its own.
    D3DXMATRIX transform{{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 1, 0}, {float(target.left), float(target.top), 0, 1}}};
    sprite_->SetTransform(&transform);
    sprite_->Draw(texture, &source, nullptr, nullptr, 0xFFFFFFFFu);
    const D3DXMATRIX identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // Fill and the text place themselves in window pixels, so the identity has to be back before
    // anything else is drawn.
    sprite_->SetTransform(&identity);
    if (scaled) {
        // Sends the stretched picture while linear filtering is still set; only then may point
        // filtering return.
        sprite_->Flush();
        device_.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
}

int32_t PatchWindowPainter::NotesHeight(const PatchWindowState& state)
{
    if (!state.notesShown || state.notes.empty()) return 0;
    // The text alone is the key, since the box and the font never change. Only new notes pay for
    // measuring.
    if (state.notes != measuredNotes_) {
        // Measured as wrapped beside the scroll bar: only notes that need it are measured.
        RECT box = PatchWindowLayout::kNotes;
        box.left += 2;
        box.right -= 2;
        measuredHeight_ = notesFont_->DrawTextW(nullptr, state.notes, -1, &box, DT_LEFT | DT_WORDBREAK | DT_CALCRECT, 0);
        // The box shows 287 rows, its 288 less the one left free above the text. Notes of 280
        // pixels keep the full width of 673; notes of 300 need the bar and are measured again at
        // 656, where they can only grow taller.
        if (measuredHeight_ > PatchWindowLayout::kNotes.bottom - PatchWindowLayout::kNotes.top - 1) {
            box.right = PatchWindowLayout::kScrollBar.left - 2;
            measuredHeight_ =
                notesFont_->DrawTextW(nullptr, state.notes, -1, &box, DT_LEFT | DT_WORDBREAK | DT_CALCRECT, 0);
        }
        measuredNotes_ = state.notes;
    }
    return measuredHeight_;
}

int32_t PatchWindowPainter::NotesScrollLimit(const PatchWindowState& state)
{
    // Without ready_ the notes font may be null, so nothing is measured.
    if (!ready_) return 0;
    const int32_t visible = PatchWindowLayout::kNotes.bottom - PatchWindowLayout::kNotes.top - 1;
    return std::max(0, NotesHeight(state) - visible);
}

RECT PatchWindowPainter::NotesThumb(const PatchWindowState& state)
{
    const int32_t limit = NotesScrollLimit(state);
    if (limit == 0) return {0, 0, 0, 0};
    const RECT& bar = PatchWindowLayout::kScrollBar;
    // The track is what the two arrow buttons leave: 288 - 2 * 17 = 254 pixels.
    const int32_t track = bar.bottom - bar.top - 2 * PatchWindowLayout::kScrollBarWidth;
    const int32_t visible = PatchWindowLayout::kNotes.bottom - PatchWindowLayout::kNotes.top - 1;
    // The thumb takes the share of the track that the box shows of the notes. With a limit of 287
    // the notes are 574 high and the thumb is 254 * 287 / 574 = 127; very long notes stop at 17,
    // so there is still something to grab.
    const int32_t thumb = std::max(PatchWindowLayout::kScrollBarWidth, track * visible / (visible + limit));
    const int32_t scroll = std::clamp(state.notesScroll, 0, limit);
    // Scroll 0 puts the thumb at the track's top and scroll = limit at its end. With a thumb of
    // 127, limit 287 and scroll 100, the offset is 127 * 100 / 287 = 44 and the top 11 + 17 + 44 =
    // 72. The product is taken in 64 bits because long notes could overflow 32.
    const int32_t top = bar.top + PatchWindowLayout::kScrollBarWidth +
                        static_cast<int32_t>(int64_t(track - thumb) * scroll / limit);
    return {bar.left + 1, top, bar.right - 1, top + thumb};
}

void PatchWindowPainter::DrawNotes(const PatchWindowState& state)
{
    const int32_t limit = NotesScrollLimit(state);
    RECT box = PatchWindowLayout::kNotes;
    box.left += 2;
    box.top += 1;
    // These edges must match the ones NotesHeight measured with, or the lines would wrap
    // differently and the scroll limit would be wrong.
    box.right = limit > 0 ? PatchWindowLayout::kScrollBar.left - 2 : box.right - 2;
    box.top -= std::clamp(state.notesScroll, 0, limit);
    // The box clips what is scrolled out of it.
    sprite_->Flush();
    device_.SetScissorRect(PatchWindowLayout::kNotes);
    device_.SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    // DT_NOCLIP leaves the cutting to the scissor rectangle, as the box's top has been moved up by
    // the scroll offset.
    notesFont_->DrawTextW(sprite_.Get(), state.notes, -1, &box, DT_LEFT | DT_WORDBREAK | DT_NOCLIP, kPatchTextColour);
    // The queued text must be sent while the scissor test is on; sent later, it would spill over
    // the frame.
    sprite_->Flush();
    device_.SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    if (limit == 0) return;
    // The bar: a track between two arrow buttons, and the thumb.
    const RECT& bar = PatchWindowLayout::kScrollBar;
    const int32_t arrow = PatchWindowLayout::kScrollBarWidth;
    Fill(bar, 0xFFF0F0F0u);
    Fill({bar.left, bar.top, bar.right, bar.top + arrow}, 0xFFDADADAu);
    Fill({bar.left, bar.bottom - arrow, bar.right, bar.bottom}, 0xFFDADADAu);
    // The arrows' triangles, a row at a time.
    const int32_t middle = (bar.left + bar.right) / 2;
    // Row 0 is one pixel wide and row 3 seven, so the upper triangle widens downwards from y 17 to
    // 20 and the lower one upwards from y 292 to 289.
    for (int32_t row = 0; row < 4; ++row) {
        Fill({middle - row, bar.top + 6 + row, middle + row + 1, bar.top + 7 + row}, 0xFF606060u);
        Fill({middle - row, bar.bottom - 7 - row, middle + row + 1, bar.bottom - 6 - row}, 0xFF606060u);
    }
    Fill(NotesThumb(state), 0xFFC2C2C2u);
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
        // A position beyond the range counts as a full bar. At position 1 of 4 the fill is 676 * 1
        // / 4 = 169 pixels.
        const uint64_t shown = std::min(state.position, state.range);
        const auto filled = static_cast<int32_t>(uint64_t(width) * shown / state.range);
        Fill({inside.left, inside.top, inside.left + filled, inside.bottom}, kFill);
    }
}

// Later parts cover earlier ones, so the background comes first and the text last. A failed
// BeginScene or EndScene ends the frame before it is presented.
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
        if (half > 0 && backgroundWidth_ > 0)
            DrawScaled(background_.Get(), source, {0, 0, PatchWindowLayout::kWidth, PatchWindowLayout::kHeight});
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
        // Cell 2 serves both a disabled and a held button. Being held wins over hover, even after
        // the mouse has slid off the button.
        const int32_t cell = (!state.launchEnabled || input.pressed) ? 2 : input.hover ? 1 : 0;
        const RECT source{0, cell * cellHeight, cellWidth, (cell + 1) * cellHeight};
        if (cellWidth > 0 && cellHeight > 0) DrawScaled(button_.Get(), source, PatchWindowLayout::kButton);
    }
    if (state.notesShown && !state.notes.empty()) DrawNotes(state);
    if (!state.status.empty()) {
        RECT line = PatchWindowLayout::kStatus;
        line.left += 2;
        statusFont_->DrawTextW(sprite_.Get(), state.status, -1, &line, DT_LEFT | DT_SINGLELINE, kPatchTextColour);
    }
    // End sends what is still queued, so it has to come before EndScene.
    sprite_->End();
    if (HRESULT r = device_.EndScene(); Failed(r)) return r;
    return device_.Present();
}

// person_ holds only for the Window backend. It decides whether titles and flashes are passed on,
// messages read and frames drawn on every poll.
DrawnPatchWindow::DrawnPatchWindow() : person_(Platform::Gl::OpenBackend() == Platform::Gl::Backend::Window) {}

DrawnPatchWindow::~DrawnPatchWindow() = default;

// Setting up is tried once. Later calls return the first outcome, so a failure is logged a single
// time and the window goes on without a picture.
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
    // A failed Reset leaves painter_ null, which the check below treats like a painter that is not
    // ready.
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
    // The marquee takes 1.5 seconds a pass: after 2.25 seconds the quotient is 1.5 and the phase
    // 0.5. A failed frame is not counted, and the next call simply tries again.
    if (Failed(painter_->Draw(state_, input_, std::fmod(seconds / 1.5f, 1.0f)))) return;
    ++frames_;
}

void DrawnPatchWindow::Apply(const PatchWindowChange& change)
{
    state_.Apply(change);
    if (change.kind == PatchWindowChange::Kind::Title && person_) Platform::Gl::SetWindowTitle(Utf8FromWide(change.text));
    if (change.kind == PatchWindowChange::Kind::Flash && person_) Platform::Gl::FlashWindow();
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
        // The casts to 16 signed bits keep places left of or above the window negative: a low word
        // of 0xFFFE is x = -2, not 65534.
        const int x = static_cast<int16_t>(message.lParam & 0xFFFF), y = static_cast<int16_t>(message.lParam >> 16);
        switch (message.message) {
        // Closing wins over launching: it replaces a Launch from the same poll, and a release
        // after it no longer sets one.
        case WM_CLOSE: action = Action::Close; break;
        case WM_ACTIVATEAPP:
            // Whether the person is at the window: the flash of the run's end shows only when not.
            Utility::LogMessage(message.wParam ? L"The patch window is in front" : L"The patch window is behind",
                                0x6105, Utility::LogLevel::Info);
            break;
        case WM_MOUSEMOVE:
            input_.hover = PatchWindowLayout::InButton(x, y);
            mouseX_ = x;
            mouseY_ = y;
            if (thumbGrab_ >= 0 && painter_) DragThumb(y);
            break;
        case WM_MOUSEWHEEL:
            // Three lines a notch, over the notes (the wheel's place is where the mouse last was).
            if (InNotes(mouseX_, mouseY_))
                ScrollNotes(-static_cast<int16_t>(message.wParam >> 16) / 120 * 3 * kNotesLine);
            break;
        case WM_LBUTTONDOWN:
            // Remembers that the press began on the button; the release launches only if it is
            // there too. The button and the scroll bar do not overlap, so one press acts on one of
            // them at most.
            input_.pressed = PatchWindowLayout::InButton(x, y);
            PressScrollBar(x, y);
            break;
        case WM_LBUTTONUP:
            // A release ends the drag wherever the mouse is.
            thumbGrab_ = -1;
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

// The right and bottom edges are outside. The scroll bar lies within the box, so the wheel works
// over it as well.
bool DrawnPatchWindow::InNotes(int x, int y) const
{
    const RECT& box = PatchWindowLayout::kNotes;
    return state_.notesShown && x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

void DrawnPatchWindow::ScrollNotes(int32_t by)
{
    // There is no painter, and so no measured height, until the first draw has succeeded.
    if (!painter_) return;
    const int32_t limit = painter_->NotesScrollLimit(state_);
    state_.notesScroll = std::clamp(state_.notesScroll + by, 0, limit);
}

void DrawnPatchWindow::PressScrollBar(int x, int y)
{
    const RECT& bar = PatchWindowLayout::kScrollBar;
    if (!painter_ || !InNotes(x, y) || x < bar.left || painter_->NotesScrollLimit(state_) == 0) return;
    const int32_t arrow = PatchWindowLayout::kScrollBarWidth;
    const RECT thumb = painter_->NotesThumb(state_);
    // A page is 288 - 16 = 272 pixels, so one line of the old view stays visible.
    const int32_t page = bar.bottom - bar.top - kNotesLine;
    if (y < bar.top + arrow) ScrollNotes(-kNotesLine);
    else if (y >= bar.bottom - arrow) ScrollNotes(kNotesLine);
    else if (y < thumb.top) ScrollNotes(-page);
    else if (y >= thumb.bottom) ScrollNotes(page);
    else thumbGrab_ = y - thumb.top;
}

// Turns NotesThumb's placing round, from thumb position to scroll offset. It needs a painter and a
// held thumb, which Poll checks.
void DrawnPatchWindow::DragThumb(int y)
{
    const RECT& bar = PatchWindowLayout::kScrollBar;
    const RECT thumb = painter_->NotesThumb(state_);
    const int32_t limit = painter_->NotesScrollLimit(state_);
    const int32_t travel = bar.bottom - bar.top - 2 * PatchWindowLayout::kScrollBarWidth - (thumb.bottom - thumb.top);
    // A thumb that cannot move has no offset to work out, and travel is the divisor below.
    if (travel <= 0 || limit == 0) return;
    const int32_t top = y - thumbGrab_ - (bar.top + PatchWindowLayout::kScrollBarWidth);
    // With limit 287 and travel 127, a thumb held 10 pixels down and dragged to y 102 has top 102
    // - 10 - 28 = 64, giving 64 * 287 / 127 = 144. The clamp holds the ends when the mouse goes
    // beyond the track.
    state_.notesScroll = std::clamp(static_cast<int32_t>(int64_t(top) * limit / travel), 0, limit);
}

// The painter refers to the device, so it goes first. No draw may follow: entered_ stays set, so
// Enter would not make them again.
void DrawnPatchWindow::Leave()
{
    painter_.reset();
    device_.reset();
    if (entered_ && !failed_) Platform::Gl::ReleaseCurrent();
}

}  // namespace Patching
