// The base of the purchase and reward windows: an in-game window with all four
// decorations, a caption under its title bar and the session it ends the interaction
// with. Closing it (its own button does, with the end request) hides it, drops its
// content and lets go of an offered item the cursor holds by reference.
#pragma once

#include "ingameui/windows/InGameWindow.h"

#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class Label;

class OfferWindow : public InGameWindow {
public:
    static constexpr float kSpacing = 10.0f;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    OfferWindow(const std::wstring& title, const std::wstring& iconArt, const std::wstring& caption);
    ~OfferWindow() override;

    // The in-game interface sets the session when it binds the player.
    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }

    // While shown: hides, drops the content, ends the interaction (46) with `sendEnd` and
    // a session, and empties the game cursor unless it holds an item of the cursor
    // inventory.
    void Close(bool sendEnd);

    Label& Caption() const { return *captionLabel_; }

protected:
    virtual void DropContent() = 0;
    // Places the caption under the title bar; the y just below it.
    float PlaceCaption();

    Network::InstanceSession* session_ = nullptr;

private:
    Label* captionLabel_ = nullptr;
};

}  // namespace UI
