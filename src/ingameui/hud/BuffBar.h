// The buff bar: the buffs on the local player as a row of icons, each with its remaining
// time and, for buffs that count stacks, a number plate. Hovering shows the buff's name
// and description; right-clicking a buff that may be cancelled asks the server to end it.
// Every buff notification rebuilds the row from the player's list, so the icons always
// stand in the list's order; each frame only rewrites the timers and numbers.
#pragma once

#include "objects/Life.h"
#include "ui/Frame.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class HorizontalLayout;
class Label;
class Picture;
class Popup;
class VerticalLayout;

// One buff: its picture on the buff frame art, the timer and the stack number beneath.
class BuffIcon : public Frame {
public:
    BuffIcon();
    // Made and filled by the bar only.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    Picture& IconPicture() const { return *picture_; }
    Label& TimerLabel() const { return *timer_; }
    Frame& NumberFrame() const { return *numberFrame_; }
    Label& NumberLabel() const { return *number_; }
    Popup& Tooltip() const { return *tooltip_; }

    bool cancellable = false;
    uint32_t buffId = 0;
    float remaining = 0.0f;  // seconds; +infinity for a buff that does not expire
    // What the timer and the stack number last showed (whole seconds, -1 for no timer), so
    // a frame that changes neither formats nothing.
    double shownSeconds = std::numeric_limits<double>::quiet_NaN();
    int32_t shownCount = std::numeric_limits<int32_t>::min();

private:
    // Keeps the number in the middle of its plate.
    void CentreStackNumber(Control*);

    Picture* picture_ = nullptr;
    Label* timer_ = nullptr;
    Frame* numberFrame_ = nullptr;
    Label* number_ = nullptr;
    Popup* tooltip_ = nullptr;
    VerticalLayout* column_ = nullptr;
    Frame* plate_ = nullptr;
};

class BuffBar : public Frame, public Game::LifeListener {
public:
    BuffBar();
    ~BuffBar() override;
    // One lives in the HUD: the bar is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the previous session's player and binds to the local player's life of the
    // new session (null: unbound).
    void SetSession(Network::InstanceSession* session);

    void OnBuffAdded(Game::Life&, const Game::BuffEntry&) override { OnBuffsChanged(); }
    void OnBuffRemoved(Game::Life&, const Game::BuffEntry&) override { OnBuffsChanged(); }
    void OnBuffReplaced(Game::Life&, const Game::BuffEntry&) override { OnBuffsChanged(); }
    void OnBuffsChanged() { Rebuild(); }

    // The row again from the life's buff list; shown while it holds an icon.
    void Rebuild();
    void ClearIcons();
    // The timers and stack numbers of the icons shown.
    void Update(float now, float elapsed) override;

    // A right click on a cancellable buff sends its cancellation.
    void OnIconMouseDown(Control* icon, MouseEvent* event);

    const std::deque<BuffIcon*>& Icons() const { return icons_; }
    HorizontalLayout& Row() const { return *row_; }

private:
    void AddIcon(const Game::BuffEntry& entry, float remaining);
    // The bound life while it is still the session's local player's: a player object
    // that went away with its world is never touched again.
    Game::Life* BoundLife() const;

    Network::InstanceSession* session_ = nullptr;
    Game::Life* life_ = nullptr;
    HorizontalLayout* row_ = nullptr;
    std::deque<BuffIcon*> icons_;
};

// Whether the definition's icon path stays inside the content (a relative path without
// steps out of it and without a drive); the bar refuses any other with one log line.
bool IsBuffIconPathAllowed(const std::wstring& path);

}  // namespace UI
