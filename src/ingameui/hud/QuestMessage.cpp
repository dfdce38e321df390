// QuestMessage.
#include "ingameui/hud/QuestMessage.h"

#include "ui/Colour.h"
#include "ui/DrawHelpers.h"
#include "ui/SpriteBatch.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace UI {

namespace {

// Keeps one waiting message and one shown message, and moves the first into the second from
// Update. ShowMessage just stores the text, sound and delay; Update starts the delay on its next
// run and calls ShowPending when it is over, then times the hold and the fade. fade_ runs from 0
// (fully shown) towards 1 (gone) and also tells DrawBorder whether to paint the background.
const wchar_t kBackground[] = L"Art/2DArt/UIImages/HUD/QuestMessageBackgroundHalf";
constexpr float kLabelCentreY = 58.0f;

uint16_t LargeFontSize() { return static_cast<uint16_t>(std::max<int16_t>(GetConstantInt16(L"$globalFontSizeLarge").second, 0)); }

}  // namespace

QuestMessage::QuestMessage() : background_(GetImageReference(kBackground))
{
    SetPropagateProperties(false);
    // The image is one half of the banner and DrawBorder paints it twice side by side, so the
    // frame is twice as wide.
    SetSize(2.0f * background_.Width(), background_.Height());
    auto label = std::make_unique<AdvancedLabel>();
    label_ = label.get();
    Children().Append(label.release());
    label_->SetFont(FontDescription(GetConstantText(L"$buttonFontName").second, false, false, LargeFontSize(), 1.0f, false));
    label_->SetTextAlign(kMiddleLeft);
    label_->SetForegroundColour(0xFFFFC784u);
    label_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    label_->Resized.Add(this, &QuestMessage::LabelResized);
}

QuestMessage::~QuestMessage() = default;

std::unique_ptr<Control> QuestMessage::Clone() const { return std::make_unique<QuestMessage>(); }

void QuestMessage::LabelResized(Control*)
{
    const float y = kLabelCentreY - label_->GetHeight() / 2.0f;
    if (label_->GetY() != y) label_->SetY(y);
}

void QuestMessage::ShowMessage(const std::wstring& text, const Audio::SoundHandle& sound, float delayMilliseconds)
{
    if (!text.empty()) {
        // No clock is at hand here, so the flag leaves it to Update to turn the delay into a due
        // time.
        pending_ = Pending{text, sound, delayMilliseconds * 0.001f};
        pendingFlag_ = true;
        return;
    }
    if (!label_->GetText().empty()) label_->SetText(L"");
    fade_ = 1.0f;
    pending_ = Pending{};
    dueTime_ = 0.0f;
}

void QuestMessage::Update(float now, float elapsed)
{
    if (!pending_.text.empty()) {
        if (pendingFlag_) {
            dueTime_ = now + pending_.delay;
            pendingFlag_ = false;
        }
        if (now >= dueTime_) ShowPending();
    }
    if (!label_->GetText().empty()) {
        if (justShown_) {
            fadeStart_ = now + kHoldSeconds;
            justShown_ = false;
        }
        if (now >= fadeStart_) {
            const float t = std::min(now - fadeStart_, kFadeSeconds);
            if (t < kFadeSeconds) {
                // Halfway through, at 1.5 seconds, fade_ is 0.5 and the opacity 0.52.
                fade_ = t * 0.33333334f;
                SetOpacity(1.0f - fade_ * 0.96f);
            } else if (pending_.text.empty()) {
                // Clearing would also drop a waiting message, so while one waits the faded text
                // stays until ShowPending replaces it.
                ShowMessage(L"", Audio::SoundHandle(), 0.0f);
            }
        }
    }
    Frame::Update(now, elapsed);
}

void QuestMessage::ShowPending()
{
    fade_ = 0.0f;
    SetOpacity(1.0f);
    // Back to the full size first, since the previous message may have shrunk the font.
    label_->SetFontSize(LargeFontSize());
    FontDescription font = label_->GetFont();
    font.ShrinkToFit(kMinimumFontSize, pending_.text, kFitWidth);
    label_->SetFont(font);
    label_->SetText(pending_.text);
    const float y = anchorHeight - GetHeight() / 2.0f;
    if (GetY() != y) SetY(y);
    justShown_ = true;
    if (pending_.sound) Audio::GetAudioDevice().PlayUnpositioned(pending_.sound);
    // Emptied last, because the text and sound are read from it above.
    pending_ = Pending{};
}

void QuestMessage::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    if (fade_ == 1.0f || context.batch == nullptr) return;
    const float shown = 1.0f - fade_;
    context.batch->PushState(PackColourARGB(shown, shown, shown, shown));
    const float w = background_.Width(), h = background_.Height();
    DrawImageRegionSized({}, background_, PointF{}, context, 0.0f, 0.0f, w, h, 0.0f, true, false);
    DrawImageRegionSized({}, background_, PointF{}, context, w, 0.0f, w, h, 0.0f, false, false);
    context.batch->PopState();
}

}  // namespace UI
