// NotificationPopup, ClosablePopup and NotificationStack.
#include "ingameui/hud/NotificationStack.h"

#include "ui/ImageReference.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

const wchar_t kCloseNormal[] = L"Art/2DArt/UIImages/Buttons/CloseButtonNormal";
const wchar_t kCloseDown[] = L"Art/2DArt/UIImages/Buttons/CloseButtonDown";
const wchar_t kCloseHover[] = L"Art/2DArt/UIImages/Buttons/CloseButtonHover";
// Space in pixels between the label's right edge and the close button.
constexpr float kCloseGap = 10.0f;

float Bottom(const Control& control) { return control.GetY() + control.GetHeight(); }

}  // namespace

// --- ClosablePopup ---

ClosablePopup::ClosablePopup(const std::wstring& text)
{
    SetAutoSize(true, true);
    SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
    SetForegroundColour(0xFFFFFFFFu);

    // A peer or a log can hand over any length; the cut keeps the measuring bounded.
    const std::wstring shown = text.substr(0, kMaxTextLength);
    auto label = std::make_unique<Label>();
    label_ = label.get();
    Children().Append(label.release());
    const FontDescription font = GlobalUiFont();
    label_->SetFont(font);
    // The text is measured with a width of 0 before the label gets its sizing mode. A text 900
    // wide fixes the label at 800 and lets only the height grow; one 300 wide leaves both sizes to
    // the text.
    const PointF size = MeasureText(label_->GetFormatFlags() & ~0x10u, font, 0.0f, shown);
    if (size.x > kMaxTextWidth) {
        label_->SetAutoSize(false, true);
        label_->SetWidth(kMaxTextWidth);
    } else {
        label_->SetAutoSize(true, true);
    }
    // The cut text goes into the label, so GetText and a clone built from it give at most
    // kMaxTextLength units.
    label_->SetText(shown);

    auto close = std::make_unique<ButtonBase>(false);
    close_ = close.get();
    Children().Append(close.release());
    close_->SetButtonImage(kCloseNormal, 0);
    close_->SetButtonImage(kCloseDown, 2);
    close_->SetButtonImage(kCloseHover, 1);
    const ImageReference normal = GetImageReference(kCloseNormal);
    close_->SetSize(normal.Width(), normal.Height());
    // Reads the label's width as it is now, so it has to follow SetText: a label at 0 and 300 wide
    // puts the button at 310. CentreChildren later moves both children only vertically.
    close_->SetX(label_->GetX() + label_->GetWidth() + kCloseGap);
    close_->SetMouseEnabled(true);
    close_->Clicked.Add(this, &ClosablePopup::CloseClicked);

    Resized.Add(this, &ClosablePopup::CentreChildren);
    CentreChildren(this);
}

ClosablePopup::~ClosablePopup() = default;

std::unique_ptr<Control> ClosablePopup::Clone() const
{
    std::wstring text;
    GetText(text);
    return std::make_unique<ClosablePopup>(text);
}

void ClosablePopup::GetText(std::wstring& text) const { text = label_->GetText(); }

void ClosablePopup::CentreChildren(Control*)
{
    // Centred on the taller of the two, which is the height the popup sizes itself to:
    // centring on a height not yet grown to them would lift both above the popup's top,
    // and the popup, sizing itself to what now lies below its top, would shrink further.
    const float height = std::max(label_->GetHeight(), close_->GetHeight());
    // A label 40 high beside a button 20 high gives y 0 for the label and 10 for the button.
    label_->SetY((height - label_->GetHeight()) / 2.0f);
    close_->SetY((height - close_->GetHeight()) / 2.0f);
}

// --- NotificationStack ---

NotificationStack::NotificationStack() { SetClip(true); }

NotificationStack::~NotificationStack() = default;

std::unique_ptr<Control> NotificationStack::Clone() const { return std::make_unique<NotificationStack>(); }

// Under a root this is the root's clock; otherwise it is the time of the last Update, 0 before the
// first one.
float NotificationStack::Now() const { return GetRoot() != nullptr ? GetRoot()->Clock() : now_; }

void NotificationStack::AddPopup(std::unique_ptr<NotificationPopup> owned)
{
    NotificationPopup* popup = owned.get();
    popup->SetHorizontalAnchor(kAnchorInsideRight, popup->GetAnchorOffset());
    const float height = GetHeight();
    // A popup starts at the lower edge, or under the last one if that still reaches the edge. In a
    // stack 600 high, a last bottom of 640 gives 640, and one of 500 gives 600.
    float y = height;
    if (!entries_.empty() && Bottom(*entries_.back().popup) >= height) y = Bottom(*entries_.back().popup);
    popup->SetY(y);
    // The entry keeps a bare pointer while the child list owns the popup. The 15 seconds run from
    // here, so the rise counts too: added at 100, it fades from 115 and goes after 115.25.
    entries_.push_back(Entry{popup, Now() + kShowSeconds, false});
    Children().Append(owned.release());
    popup->Closed.Add(this, &NotificationStack::OnPopupClosed);
    popup->Resized.Add(this, &NotificationStack::OnPopupResized);
}

void NotificationStack::AddTextNotification(const std::wstring& text) { AddPopup(std::make_unique<ClosablePopup>(text)); }

void NotificationStack::Update(float now, float elapsed)
{
    now_ = now;
    Frame::Update(now, elapsed);
    for (Entry& entry : entries_) {
        if (entry.done) continue;
        if (now > entry.expiry + kFadeSeconds) {
            entry.done = true;
            entry.popup->SetOpacity(0.0f);
            entry.popup->SetVisible(false);
        } else if (now >= entry.expiry) {
            // The factor 4 is one over kFadeSeconds and has to change with it. A tenth of a second
            // after expiry the opacity is 0.6.
            const float opacity = 1.0f - (now - entry.expiry) * 4.0f;
            if (opacity != entry.popup->GetOpacity()) entry.popup->SetOpacity(opacity);
        }
    }
    // Expired popups are unhooked before they are deleted. Their entries stay in the deque until
    // the loop is over, so that its iteration stays valid.
    for (Entry& entry : entries_) {
        if (!entry.done) continue;
        entry.popup->OnExpired();
        entry.popup->SetSession(nullptr);
        entry.popup->Closed.Remove(this, &NotificationStack::OnPopupClosed);
        entry.popup->Resized.Remove(this, &NotificationStack::OnPopupResized);
        Children().Delete(entry.popup);
        entry.popup = nullptr;
    }
    std::erase_if(entries_, [](const Entry& entry) { return entry.done; });

    if (entries_.empty()) return;
    const float height = GetHeight();
    const float last = Bottom(*entries_.back().popup);
    if (last <= height) return;
    // All popups move by one step, cut so that the last bottom lands on the edge. With 0.016 s
    // elapsed the step is -9.6; a last bottom of 605 in a height of 600 cuts it to -5.
    float dy = -kRiseSpeed * elapsed;
    if (last + dy < height) dy = height - last;
    if (std::fabs(dy) <= 0.01f) return;
    for (Entry& entry : entries_) entry.popup->SetY(entry.popup->GetY() + dy);
}

// Closing only brings the expiry forward: Update then fades and deletes the popup, so it is not
// destroyed inside its own click callback. One already fading keeps its expiry.
void NotificationStack::OnPopupClosed(NotificationPopup* popup)
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [popup](const Entry& e) { return e.popup == popup; });
    if (entry == entries_.end()) return;
    const float now = Now();
    if (entry->expiry > now) {
        entry->expiry = now;
        popup->SetEnabled(false);
    }
}

// Growth pushes every later popup down by the overlap: a bottom now at 250 over a neighbour at 220
// moves them by 30. Shrinking leaves the gap as it is.
void NotificationStack::OnPopupResized(Control* popup)
{
    if (entries_.size() < 2) return;
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [popup](const Entry& e) { return e.popup == popup; });
    if (entry == entries_.end() || entry + 1 == entries_.end()) return;
    const float overlap = Bottom(*popup) - (entry + 1)->popup->GetY();
    if (overlap < 0.0f) return;
    for (auto later = entry + 1; later != entries_.end(); ++later) later->popup->SetY(later->popup->GetY() + overlap);
}

}  // namespace UI

namespace UI {

// Removes the popups without a fade. The entries are dropped in the same call because their
// pointers dangle after Delete.
void NotificationStack::Clear()
{
    for (const Entry& entry : entries_) {
        entry.popup->Closed.Remove(this, &NotificationStack::OnPopupClosed);
        Children().Delete(entry.popup);
    }
    entries_.clear();
}

}  // namespace UI
