// The base of every notice in the HUD's notice column: a frame with a closed event that
// tells the column to fade it out, its text, the session it follows, and what it does
// when the column lets it go (its time ran out, or it was closed and has faded).
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class NotificationPopup : public Frame {
public:
    using ClosedEvent = Utility::CallbackList<NotificationPopup*>;

    ~NotificationPopup() override = default;

    virtual void GetText(std::wstring& text) const = 0;
    virtual void SetSession(Network::InstanceSession* /*session*/) {}
    // Called by the column just before it removes the notice.
    virtual void OnExpired() {}

    ClosedEvent Closed;

protected:
    NotificationPopup() = default;
};

}  // namespace UI
