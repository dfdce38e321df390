// InvitationNotice.
#include "ingameui/windows/InvitationNotice.h"

#include "ui/DrawHelpers.h"
#include "ui/controls/ClickableFrame.h"

namespace UI {

namespace {

// The notice's child list takes over the button, and the returned pointer is for wiring it up. An
// empty text is replaced by the fallback, so the button does not end up blank.
Button* AddButton(Frame& owner, float x, const std::wstring& text, const wchar_t* fallback)
{
    auto button = std::make_unique<Button>(true);
    Button* added = button.get();
    owner.Children().Append(button.release());
    added->SetPosition(x, 4.0f);
    added->SetWidth(InvitationNotice::kButtonWidth);
    added->SetText(text.empty() ? std::wstring(fallback) : text);
    return added;
}

}  // namespace

InvitationNotice::InvitationNotice(const std::wstring& acceptText, const std::wstring& declineText)
{
    SetPropagateProperties(false);
    plate_ = GetImageReference(PlateArt);
    accept_ = AddButton(*this, 10.0f, acceptText, L"Accept");
    accept_->Clicked.Add(this, &InvitationNotice::AcceptClicked);
    decline_ = AddButton(*this, 313.0f, declineText, L"Decline");
    decline_->Clicked.Add(this, &InvitationNotice::DeclineClicked);
    // The notice is exactly as large as its plate, so the image must be fetched first.
    SetSize(plate_.Width(), plate_.Height());
}

InvitationNotice::~InvitationNotice() = default;

// Draws the plate at the notice's own origin, in the border step.
void InvitationNotice::DrawBorder(const DrawContext& context)
{
    DrawImageAt(context, plate_, 0.0f, 0.0f);
}

// Hands the notice's enabled state to both buttons explicitly, so neither can be left enabled when
// the notice is disabled.
void InvitationNotice::OnEnabledChanged()
{
    Frame::OnEnabledChanged();
    accept_->SetEnabled(IsEnabled());
    decline_->SetEnabled(IsEnabled());
}

}  // namespace UI
