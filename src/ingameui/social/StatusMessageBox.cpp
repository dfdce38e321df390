// StatusMessageBox: reading and setting the account's own status.
#include "ingameui/social/StatusMessageBox.h"

#include "app/Strings.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TextBox.h"

namespace UI {

namespace {

// Keeps one text box in step with the status held by the session. Refresh writes the status or the
// hint into the box, each text change leads to UpdateState, and Enter or the button leads to Send.
// The box is only a view: losing focus rewrites it from the session, so a text lasts only if Send
// passed it on first.
constexpr int32_t kStatusEscape = 27, kStatusEnter = 13;

}  // namespace

// Replaces only the alpha byte: 0xFF102030 becomes 0x80102030 when dimmed.
uint32_t InputTextColour(bool dimmed)
{
    const uint32_t colour = WindowColour(L"$inputTextColour");
    return dimmed ? (colour & 0x00FFFFFFu) | 0x80000000u : colour;
}

StatusMessageBox::StatusMessageBox()
{
    SetPropagateProperties(false);
    box_ = AppendNew<TextBox>(*this);
    box_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    FontDescription font = WindowFont(L"$fontName", L"$globalFontSizeNormal");
    box_->SetFont(font);
    box_->SetFontItalic(true);
    box_->SetPosition(200.0f, 14.0f);
    box_->SetSize(650.0f, 41.0f);
    box_->SetPixelBorderColour(0xFF000000u);
    box_->max_length = kMaxLength;
    // The text handler ends in UpdateState, which uses send_, so the first text waits for Refresh
    // at the end of the constructor.
    box_->TextChanged.Add(this, &StatusMessageBox::OnBoxTextChanged);
    box_->FocusGained.Add(this, &StatusMessageBox::OnBoxFocusGained);
    box_->FocusLost.Add(this, &StatusMessageBox::OnBoxFocusLost);
    box_->KeyDown.Add(this, &StatusMessageBox::OnBoxKeyDown);
    box_->KeyUp.Add(this, &StatusMessageBox::OnBoxKeyUp);

    icon_ = AppendNew<Frame>(*this);
    icon_->SetPosition(92.0f, 12.0f);
    icon_->SetSize(46.0f, 45.0f);
    icon_->SetBackgroundImage(SocialImage(L"Art/2DArt/UIImages/Social/AccountIconOnline"));
    icon_->SetBackgroundDisplayType(kBackgroundCentre);
    icon_->SetMouseEnabled(false);

    send_ = AppendNew<ButtonBase>(*this, false);
    SetButtonArt(*send_, kButtonArt + L"RoundButtonSend");
    send_->SetPosition(868.0f, 8.0f);
    send_->SetEnabled(false);
    send_->Clicked.AddFixed([this](Control*) { Send(); });
    auto popup = std::make_unique<Popup>();
    popup->SetText(L"Click to set your new status message");
    send_->SetTooltipPart(1, popup.release());

    const ImageReference line = SocialImage(L"Art/2DArt/UIImages/Social/StatusLine");
    SetBackgroundImage(line);
    SetSize(line.Width(), line.Height());
    Refresh();
}

StatusMessageBox::~StatusMessageBox()
{
    // With the session cleared first, Refresh takes its empty branch and makes no call on the
    // session.
    session_ = nullptr;
    Refresh();
}

void StatusMessageBox::SetSession(Network::InstanceSession* session)
{
    session_ = session;
    Refresh();
}

std::wstring StatusMessageBox::OwnStatus() const { return session_ != nullptr ? session_->OwnStatusText() : std::wstring(); }

void StatusMessageBox::Refresh()
{
    // Without a session the box is blank, without even the hint, and the icon is removed.
    if (session_ == nullptr) {
        box_->SetText(L"");
        icon_->SetBackgroundImage(ImageReference());
        return;
    }
    const std::wstring own = OwnStatus();
    box_->SetText(own.empty() ? placeholder_ : own);
    icon_->SetBackgroundImage(SocialImage(L"Art/2DArt/UIImages/Social/AccountIconOnline"));
}

void StatusMessageBox::UpdateState()
{
    const std::wstring typed = Utility::TrimWhitespace(box_->GetText());
    const std::wstring own = OwnStatus();
    // Clearing the box counts as a change: with the status "Hi", an empty text enables the button,
    // while with no status it does not.
    send_->SetEnabled(typed != own && typed != placeholder_);
    // Full strength means the box shows the non-empty current status. With the status "Hi", typing
    // "Hi all" gives dimmed, upright text.
    box_->SetForegroundColour(InputTextColour(!(typed == own && !typed.empty())));
    box_->SetFontItalic(typed == placeholder_ || typed == own);
}

void StatusMessageBox::OnBoxFocusGained(Control*)
{
    // Only the hint is cleared; an existing status stays in the box for editing.
    if (Utility::TrimWhitespace(box_->GetText()) == placeholder_) box_->SetText(L"");
}

void StatusMessageBox::OnBoxFocusLost(Control*)
{
    // An edit that was not sent is dropped.
    const std::wstring own = OwnStatus();
    box_->SetText(own.empty() ? placeholder_ : own);
}

void StatusMessageBox::OnBoxKeyDown(Control*, KeyEvent* event)
{
    // Escape stays unhandled here and in OnBoxKeyUp; other keys are marked handled.
    if (event->key == kStatusEscape) return;
    event->handled = true;
    if (event->key == kStatusEnter) Send();
}

void StatusMessageBox::OnBoxKeyUp(Control*, KeyEvent* event)
{
    if (event->key != kStatusEscape) event->handled = true;
}

void StatusMessageBox::Send()
{
    const std::wstring typed = Utility::TrimWhitespace(box_->GetText());
    // The hint is never sent as a status, but an empty text is. This must come before DropFocus,
    // because the focus handler overwrites the box.
    if (typed != placeholder_ && session_ != nullptr) session_->SetStatusText(typed);
    send_->SetEnabled(false);
    box_->SetForegroundColour(InputTextColour(false));
    box_->SetFontItalic(true);
    box_->DropFocus();
}

}  // namespace UI
