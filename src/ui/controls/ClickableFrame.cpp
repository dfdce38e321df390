// ClickableFrame, ButtonBase and Button: states, clicks, auto repeat, pulse, click
// sounds, the three-image skin and the caption.
#include "ui/controls/ClickableFrame.h"

#include "audio/SoundResources.h"
#include "platform/gfx/D3DXFont.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <cmath>
#include <cwctype>

namespace UI {

namespace {

// Turns mouse, Enter key and clock input into button states and clicks, and draws the skin that
// belongs to the state. A press stores the pressed state, and the release decides whether it
// counts as a click; hiding, disabling or losing the capture drops the press without one. Update
// uses the times stored by a mouse press to repeat clicks while the button is held. Button adds a
// child label for its caption and keeps it centred by listening to the label's own resizing.
constexpr int32_t kEnterKey = 13;

std::wstring ConstantText(const std::wstring& name)
{
    return GetConstantText(name).second;
}

uint32_t ConstantColour(const std::wstring& name)
{
    return GetConstantColour(name).second;
}

uint16_t ConstantFontSize(const std::wstring& name)
{
    const float* value = FindNumberConstant(name);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // The cap below keeps the cast in range: 12.7 gives 12 and 70000 gives 65535.
    if (!value || !(*value > 0.0f)) return 0;
    return *value >= 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(*value);
}

}  // namespace

Resource::ResourceManager& ButtonSoundManager()
{
    // Built on first use and shared by all buttons, so they draw their click sounds from one
    // manager.
    static Resource::ResourceManager manager;
    return manager;
}

void DiscardUnheldButtonSounds()
{
    Resource::ResourceManager& manager = ButtonSoundManager();
    for (Resource::LoadedResource* resource : manager.Resources()) manager.DestroyUnheld(resource);
}

Resource::Handle<Audio::SoundResource> LoadButtonSound(const std::wstring& path)
{
    // The loader has reported a failure through the error callback; a button without
    // its click is still a button.
    try {
        return Audio::GetSoundResource(path, ButtonSoundManager());
    } catch (const std::exception&) {
        return {};
    }
}

void PlayClickSound(const Resource::Handle<Audio::SoundResource>& sound)
{
    // An empty handle is what LoadButtonSound returns after a failure, so such a button is simply
    // silent.
    if (sound) Audio::GetAudioDevice().PlayUnpositioned(sound);
}

void SaturateForEnabled(Control& control)
{
    control.SetSaturation(control.IsEnabled() ? 1.0f : 0.0f);
}

// --- ClickableFrame ---

ClickableFrame::ClickableFrame()
{
    SetMouseEnabled(true);
    SetAcceptsFocus(false);
    SetPropagateProperties(false);
}

ClickableFrame::ClickableFrame(const ClickableFrame& source)
    : Frame(source),
      auto_repeat(source.auto_repeat),
      repeat_interval(source.repeat_interval),
      pulse(source.pulse),
      press_sound(source.press_sound),
      release_sound(source.release_sound),
      state_(source.state_)
{
}

ClickableFrame::~ClickableFrame() = default;

void ClickableFrame::SetEnabled(bool enabled)
{
    Control::SetEnabled(enabled);
    // Must follow the base call, since the saturation is chosen from the enabled flag as it then
    // stands: full colour when enabled, grey when not.
    SaturateForEnabled(*this);
}

void ClickableFrame::ResetPress()
{
    // Writes the state directly, so OnStateChanged does not run for a dropped press. Clearing the
    // start time as well keeps a later Enter press from starting auto repeat.
    state_ = kButtonNormal;
    repeat_start_time_ = next_repeat_time_ = 0.0f;
    repeating_ = false;
}

void ClickableFrame::OnVisibilityChanged()
{
    Frame::OnVisibilityChanged();
    if (!IsVisible()) ResetPress();
}

void ClickableFrame::OnEnabledChanged()
{
    Frame::OnEnabledChanged();
    if (!IsEnabled()) ResetPress();
}

void ClickableFrame::OnCaptureLost()
{
    Frame::OnCaptureLost();
    // A capture lost to something else cancels the press. When the button is giving it up itself,
    // the release handler has already chosen the new state, and a reset would turn hover back into
    // normal.
    if (!endingCapture_) ResetPress();
}

void ClickableFrame::EndOwnCapture()
{
    UIRoot* root = GetRoot();
    if (!root) return;
    // The flag covers just the release call, during which OnCaptureLost may run and must leave the
    // state alone.
    endingCapture_ = true;
    root->ReleaseCapture();
    endingCapture_ = false;
}

void ClickableFrame::OnMouseDown(MouseEvent& event)
{
    Frame::OnMouseDown(event);
    // A button already held, for instance by Enter, ignores a second press, so its start time and
    // capture are not set again.
    if (state_ == kButtonPressed || event.button != kMouseLeft || !ContainsPoint(event.window.x, event.window.y)) return;
    PlayClickSound(press_sound);
    event.handled = true;
    UIRoot* root = GetRoot();
    // Auto repeat may begin 0.45 after the press on the root's clock: a press at 10.0 waits until
    // 10.45. The Enter key sets no start time, so holding it never repeats.
    repeat_start_time_ = (root ? root->Clock() : 0.0f) + 0.45f;
    state_ = kButtonPressed;
    if (root) root->SetCapture(this);
    OnStateChanged();
}

void ClickableFrame::OnMouseUp(MouseEvent& event)
{
    Frame::OnMouseUp(event);
    UIRoot* root = GetRoot();
    if (state_ == kButtonPressed && event.button == kMouseLeft && root && root->GetCapture() == this) {
        PlayClickSound(release_sound);
        event.handled = true;
        if (ContainsPoint(event.window.x, event.window.y)) {
            state_ = kButtonHover;
            // Once auto repeat has begun, Update raises the clicks and the release adds no extra
            // one. The repeating flag is therefore cleared at the end of this method, after the
            // test.
            if (!(auto_repeat && repeating_)) OnClicked();
        } else {
            state_ = kButtonNormal;
        }
        EndOwnCapture();
        OnStateChanged();
    }
    repeat_start_time_ = next_repeat_time_ = 0.0f;
    repeating_ = false;
}

void ClickableFrame::OnMouseEnter(MouseEvent& event)
{
    Frame::OnMouseEnter(event);
    // A press survives the pointer leaving and coming back; where the button is released decides
    // between a click and none.
    if (state_ == kButtonPressed) return;
    event.handled = true;
    state_ = kButtonHover;
    OnStateChanged();
}

void ClickableFrame::OnMouseLeave(MouseEvent& event)
{
    Frame::OnMouseLeave(event);
    if (state_ == kButtonPressed) return;
    event.handled = true;
    state_ = kButtonNormal;
    OnStateChanged();
}

void ClickableFrame::OnKeyDown(KeyEvent& event)
{
    Frame::OnKeyDown(event);
    if (state_ == kButtonPressed || !IsShownOnScreen() || event.key != kEnterKey) return;
    event.handled = true;
    state_ = kButtonPressed;
    OnStateChanged();
}

void ClickableFrame::OnKeyUp(KeyEvent& event)
{
    Frame::OnKeyUp(event);
    UIRoot* root = GetRoot();
    // While a mouse press holds the capture, letting go of Enter must not end it, so that press is
    // left to OnMouseUp.
    if (state_ != kButtonPressed || (root && root->GetCapture() == this) || event.key != kEnterKey) return;
    event.handled = true;
    state_ = kButtonNormal;
    if (IsShownOnScreen()) OnClicked();
    OnStateChanged();
}

void ClickableFrame::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (!auto_repeat || state_ != kButtonPressed) {
        repeating_ = false;
    } else if (repeating_) {
        if (now >= next_repeat_time_) {
            // The next click is timed from now, not from the moment it was due, so a slow frame
            // delays clicks instead of bunching them. With an interval of 0.2, a click at 10.5
            // allows the next from 10.7.
            next_repeat_time_ = now + repeat_interval;
            OnClicked();
        }
    } else if (repeat_start_time_ != 0.0f && now >= repeat_start_time_) {
        // Zero makes the next update click at once; this one just enters the repeating phase.
        next_repeat_time_ = 0.0f;
        repeating_ = true;
    }
    if (pulse) {
        // The brightness swings between 0.6 and 1.0, and the absolute value halves the sine's
        // period to about 1.43 on the clock.
        const float value = std::fabs(std::sin(2.2f * now)) * 0.4f + 0.6f;
        SetBrightness(value);
    }
}

// --- ButtonBase ---

ButtonBase::ButtonBase(bool defaultArt)
{
    press_sound = LoadButtonSound(kClickDownSound);
    release_sound = LoadButtonSound(kClickUpSound);
    // Without the default art a button still has its click sounds, but its images stay empty and
    // its height is left alone. CheckBox is built this way.
    if (!defaultArt) return;
    static const wchar_t* const kStates[] = {L"Normal", L"Hover", L"Pressed"};
    ButtonImageSet* sets[] = {&normal_images_, &hover_images_, &pressed_images_};
    for (size_t i = 0; i < 3; ++i) {
        const std::wstring base = std::wstring(L"Art/2DArt/UIImages/Buttons/GenericButton") + kStates[i];
        sets[i]->left = GetImageReference(base + L"Left");
        sets[i]->middle = GetImageReference(base + L"Middle");
        sets[i]->right = GetImageReference(base + L"Right");
    }
    SetHeight(normal_images_.middle.Height());
}

ButtonBase::~ButtonBase() = default;

void ButtonBase::SetButtonImage(const std::wstring& name, ButtonImageSlot slot)
{
    if (slot < kButtonNormal || slot > kButtonPressed) return;
    // Replaces the middle image alone, leaving the end images as they were; an empty name clears
    // it. The cast needs the slots to be numbered like the states.
    Images(static_cast<ButtonState>(slot)).middle = name.empty() ? ImageReference() : GetImageReference(name);
}

const ButtonImageSet& ButtonBase::Images(ButtonState state) const
{
    return state == kButtonHover ? hover_images_ : state == kButtonPressed ? pressed_images_ : normal_images_;
}

ButtonImageSet& ButtonBase::Images(ButtonState state)
{
    return state == kButtonHover ? hover_images_ : state == kButtonPressed ? pressed_images_ : normal_images_;
}

void ButtonBase::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
    const float w = GetWidth(), h = GetHeight();
    float angle = 0.0f;
    PointF origin{0.0f, 0.0f}, size{w, h};
    // The origin is the corner where the turned image's top left lands, and quarter turns swap the
    // size. Case 3 on a 100 by 30 button starts at (100, 0) with a size of 30 by 100, which covers
    // the button again once turned.
    switch (rotation) {
    case 1: angle = 3.141593f; origin = {w, h}; break;
    case 2: angle = 4.712389f; origin = {0.0f, h}; size = {h, w}; break;
    case 3: angle = 1.570796f; origin = {w, 0.0f}; size = {h, w}; break;
    default: break;
    }
    const ButtonState state = GetState();
    if (state < kButtonNormal || state > kButtonPressed) return;
    const ButtonImageSet& set = Images(state);
    // Each image drawn as a region at a size in the turned frame of the button.
    const auto drawSized = [&](const ImageReference& image, float x, float y, float width, float height) {
        // The scale below divides by the image's size, so an empty image must be skipped. An image
        // 20 wide drawn 60 wide gets a scale of 3.
        if (!image.Texture() || image.Width() == 0 || image.Height() == 0) return;
        DrawImage({}, image, {-x, -y}, context, origin,
                  {width / image.Width(), height / image.Height()}, angle, false, false);
    };
    switch (draw_mode) {
    case kDrawModeStretched: drawSized(set.middle, 0.0f, 0.0f, size.x, size.y); break;
    case kDrawModeTiled:
        if (angle == 0.0f) DrawImageTiled(set.middle, context, 0.0f, 0.0f, size.x, size.y);
        else DrawImageTiledRotated(set.middle, context, origin.x, origin.y, size.x, size.y, 0.0f, angle);
        break;
    case kDrawModeThreeImages: {
        const float leftWidth = set.left.Width(), rightWidth = set.right.Width();
        drawSized(set.left, 0.0f, 0.0f, leftWidth, size.y);
        const float rightX = w - rightWidth;
        drawSized(set.right, rightX, 0.0f, rightWidth, size.y);
        // The middle fills what the ends leave: at width 100 with ends of 12 it runs from 12 for
        // 76. It is tiled when unturned and at its natural height, otherwise stretched; when the
        // ends meet or overlap it is not drawn.
        if (rightX > leftWidth && set.middle.Texture()) {
            if (static_cast<int32_t>(size.y) == set.middle.Height() && angle == 0.0f)
                DrawImageTiled(set.middle, context, leftWidth, 0.0f, rightX - leftWidth, size.y);
            else drawSized(set.middle, leftWidth, 0.0f, rightX - leftWidth, size.y);
        }
        break;
    }
    default: break;
    }
}

// --- Button ---

Button::Button(bool defaultArt) : ButtonBase(defaultArt)
{
    AddTypeId(kButtonTypeId);
    draw_mode = kDrawModeThreeImages;
    SetForegroundColour(ConstantColour(L"$buttonTextColour"));
    text_glow_colour_ = ConstantColour(L"$buttonTextGlowColour");
    SetFont(FontDescription(ConstantText(L"$buttonFontName"), false, false, ConstantFontSize(L"$buttonFontSize"), 1.0f,
                            false));
    auto label = std::make_unique<AdvancedLabel>();
    label_ = label.get();
    // The child list takes over the label; label_ is a plain pointer that the destructor does not
    // delete.
    Children().Append(label.release());
    label_->SetFont(GetFont());
    // The copy constructor finds the cloned label by this name, so the two must stay the same.
    label_->SetName(L"label");
    label_->SetAutoSize(false, true);
    label_->SetTextAlign(kTopCentre);
    label_->SetForegroundColour(GetForegroundColour());
    label_->Resized.Add(this, &Button::CentreLabel);
    label_->SetShadowColour(text_glow_colour_);
}

Button::Button(const Button& source)
    : ButtonBase(source), label_padding(source.label_padding), text_glow_colour_(source.text_glow_colour_)
{
    label_ = dynamic_cast<AdvancedLabel*>(FindChildByPath(L"label"));
    // The clone's label must report to the clone, so the handler is added again for this button.
    // With no such label the pointer is null, which the other methods check for.
    if (label_) label_->Resized.Add(this, &Button::CentreLabel);
}

Button::~Button()
{
    // Unhooked first, so that a label resized during the rest of the teardown cannot call into a
    // Button that is already gone.
    if (label_) label_->Resized.Remove(this, &Button::CentreLabel);
}

std::wstring Button::GetText() const
{
    return label_ ? label_->GetText() : std::wstring();
}

void Button::SetText(const std::wstring& text)
{
    if (!label_) return;
    std::wstring lower = text;
    // Lowers A to Z alone and leaves other letters as they are; GetText then returns the lowered
    // caption, not the text passed in.
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    label_->SetText(lower);
}

void Button::Align::SetTextAlign(int32_t align)
{
    if (button_.label_) button_.label_->SetTextAlign(align);
}

int32_t Button::Align::GetTextAlign() const
{
    return button_.label_ ? button_.label_->GetTextAlign() : 0;
}

void Button::CentreLabel(Control*)
{
    // With automatic height the button takes its height from the label, so there is nothing to
    // centre.
    if (!label_ || !label_->GetFont().LoadedFont() || GetAutoSize().height) return;
    float descent = 1.0f;
    Platform::TEXTMETRICW metrics;
    if (Platform::GetTextMetricsW(label_->GetFont().LoadedFont()->GetDC(), &metrics))
        descent = static_cast<float>(metrics.tmDescent);
    // Adding the descent puts the label half a descent below the true middle. Height 40, descent 4
    // and a label of 20 give 22 - 10 = 12 instead of 10.
    const float y = (GetHeight() + descent) * 0.5f - label_->GetHeight() * 0.5f;
    if (y != label_->GetY()) label_->SetY(y);
}

void Button::OnResized()
{
    ButtonBase::OnResized();
    if (!label_) return;
    // Setting an equal width would not resize the label, so it is centred directly; otherwise the
    // label's Resized event does it.
    if (label_->GetWidth() == GetWidth()) CentreLabel();
    else label_->SetWidth(GetWidth());
}

void Button::OnFontChanged()
{
    ButtonBase::OnFontChanged();
    CentreLabel();
}

void Button::AutoSizeToChildren(bool width, bool height)
{
    if (label_) {
        // The padding is added to the label's size, so a label 80 wide with 10 on each side gives
        // 100. An axis not asked for keeps its size.
        if (width) SetWidth(label_->GetWidth() + label_padding.left + label_padding.right);
        if (height) SetHeight(label_->GetHeight() + label_padding.top + label_padding.bottom);
    }
    ClearAutoSizePending();
}

void Button::OnAutoSizeChanged()
{
    if (!label_) return;
    const AutoSizeInterface::Flags flags = GetAutoSize();
    // With automatic width the label measures itself and the button follows; otherwise the label
    // spans the button. Its height follows the text in both cases, which CentreLabel relies on.
    label_->SetAutoSize(flags.width, true);
    label_->SetAutoSpan(!flags.width, false);
}

}  // namespace UI
