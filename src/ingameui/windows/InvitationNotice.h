// The accept and decline bar that ends several dialogs (invitations, reports, the terms of
// use): a decorated plate with an accept button on the left and a decline button on the
// right, each 261 units wide, firing the notice's Accepted and Declined events.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <memory>
#include <string>

namespace UI {

class Button;

class InvitationNotice : public Frame {
public:
    static constexpr const wchar_t* PlateArt = L"Art/2DArt/UIImages/Social/ButtonFrame";
    static constexpr float kButtonWidth = 261.0f;

    // Empty texts read "Accept" and "Decline". The plate art must be defined
    // (Resource::Exception otherwise); the notice takes its size.
    InvitationNotice(const std::wstring& acceptText, const std::wstring& declineText);
    ~InvitationNotice() override;

    // Each notice answers one dialog: it is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    // The plate at its own size, in place of a frame border.
    void DrawBorder(const DrawContext& context) override;
    // Both buttons follow the notice's own enabled state.
    void OnEnabledChanged() override;

    Button& AcceptButton() const { return *accept_; }
    Button& DeclineButton() const { return *decline_; }

    Utility::CallbackList<> Accepted;
    Utility::CallbackList<> Declined;

private:
    void AcceptClicked(Control*) { Accepted.Invoke(); }
    void DeclineClicked(Control*) { Declined.Invoke(); }

    ImageReference plate_;
    Button* accept_ = nullptr;
    Button* decline_ = nullptr;
};

}  // namespace UI
