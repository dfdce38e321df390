// Controls and settings shared by the UI tests: a frame that records what it is told,
// and the screen scales set for one test.
#pragma once

#include "ui/Frame.h"
#include "ui/UIManager.h"

#include <set>
#include <string>
#include <vector>

namespace UiTest {

// A frame with an extra type id (when given) that logs its notifications.
class LoggingFrame : public UI::Frame {
public:
    // A negative extraTypeId adds no id, so the default of -1 leaves the type ids as Frame made
    // them. The log is borrowed: it must outlive the frame or be taken away with SetLog(nullptr),
    // and a null log makes the frame silent.
    explicit LoggingFrame(std::wstring name = L"", int32_t extraTypeId = -1, std::vector<std::string>* log = nullptr)
        : log_(log)
    {
        SetName(name);
        if (extraTypeId >= 0) AddTypeId(extraTypeId);
    }
    std::unique_ptr<UI::Control> Clone() const override { return std::unique_ptr<UI::Control>(new LoggingFrame(*this)); }

    void OnChildAdded(UI::Control* child) override
    {
        // Written before the base handler runs, so whatever Frame does in response appears later
        // in the log. Swapping the two lines would change the order that tests compare.
        Note("added " + Narrow(child->GetName()));
        Frame::OnChildAdded(child);
    }
    void OnChildRemoved(UI::Control* child) override
    {
        Note("removed " + Narrow(child->GetName()));
        Frame::OnChildRemoved(child);
    }
    void OnChildResized(UI::Control* child) override
    {
        Note("child resized " + Narrow(child->GetName()));
        Frame::OnChildResized(child);
    }
    void OnResized() override
    {
        Note("resized " + Narrow(GetName()));
        Frame::OnResized();
    }
    void OnVisibilityChanged() override
    {
        Note("visibility " + Narrow(GetName()));
        Frame::OnVisibilityChanged();
    }
    // Unlike the handlers for added, removed or resized children, this one does not pass the call
    // on to Frame. The same holds for capture loss and the two size limits below.
    void OnChildVisibilityChanged(UI::Control* child) override { Note("child visibility " + Narrow(child->GetName())); }
    void OnCaptureLost() override { Note("capture lost " + Narrow(GetName())); }
    void OnFocusLost() override
    {
        Note("focus lost " + Narrow(GetName()));
        Frame::OnFocusLost();
    }
    void OnFontChanged() override
    {
        Note("font " + Narrow(GetName()));
        Frame::OnFontChanged();
    }
    void OnMoved() override
    {
        Note("moved " + Narrow(GetName()));
        Frame::OnMoved();
    }
    void OnMinSizeChanged() override { Note("min " + Narrow(GetName())); }
    void OnMaxSizeChanged() override { Note("max " + Narrow(GetName())); }

    // Lets a test begin logging after the setup, or give a log to a clone, which starts without
    // one.
    void SetLog(std::vector<std::string>* log) { log_ = log; }

protected:
    // A clone gets Frame's settings but no log, so copying a logged frame does not mix the copy's
    // notifications into the source's log.
    LoggingFrame(const LoggingFrame& source) : Frame(source), log_(nullptr) {}

private:
    // Cuts each wide character to a char, so it suits ASCII names.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
    void Note(const std::string& line)
    {
        if (log_) log_->push_back(line);
    }
    std::vector<std::string>* log_;
};

// A mouse-enabled frame that writes what reaches it into a log ("name event ...") and
// handles the events named in `handles` ("down", "up", "double", "wheel", "key", "keyup").
// Moves are logged only with logMoves.
class EventFrame : public UI::Frame {
public:
    EventFrame(std::vector<std::string>* log = nullptr, bool acceptsFocus = false) : log_(log)
    {
        SetMouseEnabled(true);
        SetAcceptsFocus(acceptsFocus);
        // One flag drives both: a frame that takes focus is a tab stop too.
        SetTabStop(acceptsFocus);
    }
    ~EventFrame() override
    {
        // Lets a test see that its frame was deleted. The bool it points to must outlive the
        // frame.
        if (destroyed) *destroyed = true;
    }

    // The comma runs Note first, so the event is logged, and perhaps already marked handled,
    // before Frame sees it. The other mouse handlers keep this order.
    void OnMouseEnter(UI::MouseEvent& e) override { Note("enter", e), Frame::OnMouseEnter(e); }
    void OnMouseLeave(UI::MouseEvent& e) override { Note("leave", e), Frame::OnMouseLeave(e); }
    void OnMouseMove(UI::MouseEvent& e) override
    {
        // Note also does the marking, so "move" in `handles` has an effect only while logMoves is
        // set.
        if (logMoves) Note("move", e);
        Frame::OnMouseMove(e);
    }
    void OnMouseDown(UI::MouseEvent& e) override { Note("down " + std::to_string(e.button), e), Frame::OnMouseDown(e); }
    void OnMouseUp(UI::MouseEvent& e) override { Note("up " + std::to_string(e.button), e), Frame::OnMouseUp(e); }
    void OnDoubleClick(UI::MouseEvent& e) override { Note("double", e), Frame::OnDoubleClick(e); }
    void OnMouseWheel(UI::MouseEvent& e) override
    {
        Note("wheel " + std::to_string(e.wheelNotches) + " " + std::to_string(e.wheelLines), e);
        Frame::OnMouseWheel(e);
    }
    void OnKeyDown(UI::KeyEvent& e) override
    {
        Write("key " + std::to_string(e.key) + " char " + std::to_string(e.character));
        // Note takes mouse events, so the key handlers write their line and check `handles`
        // themselves.
        if (handles.contains("key")) e.handled = true;
        Frame::OnKeyDown(e);
    }
    void OnKeyUp(UI::KeyEvent& e) override
    {
        Write("keyup " + std::to_string(e.key));
        if (handles.contains("keyup")) e.handled = true;
        Frame::OnKeyUp(e);
    }
    void OnFocusGained() override { Write("focus"), Frame::OnFocusGained(); }
    void OnFocusLost() override { Write("blur"), Frame::OnFocusLost(); }
    void OnCaptureLost() override { Write("capture lost"), Frame::OnCaptureLost(); }
    void OnTooltipShown(bool shown) override { Write(shown ? "shown" : "hidden"); }

    std::set<std::string> handles;
    bool logMoves = false;
    bool* destroyed = nullptr;

private:
    void Write(const std::string& line)
    {
        // A frame named "box" that the mouse enters writes "box enter".
        if (log_) log_->push_back(std::string(GetName().begin(), GetName().end()) + " " + line);
    }
    void Note(const std::string& event, UI::MouseEvent& e)
    {
        Write(event);
        // The event's first word is the key looked up in `handles`: "down 0" gives "down", so a
        // press is handled whichever button made it. Without a space, as in "double", find returns
        // npos and the whole text is used.
        const std::string word = event.substr(0, event.find(' '));
        if (handles.contains(word)) e.handled = true;
    }
    std::vector<std::string>* log_;
};

// Sets the screen so that the UI manager's scales are (x, y) at a 1920 x 1080 base
// resolution; restores the defaults afterwards.
class ScopedScales {
public:
    ScopedScales(float x, float y)
    {
        UI::UIManager& manager = UI::GetUIManager();
        // Starts from the defaults, so settings left by earlier code do not leak into the scales.
        manager.Reset();
        manager.SetBaseResolution(1920, 1080);
        // The screen is the base size times the scale, cut to whole pixels: 0.5 by 0.5 gives 960 x
        // 540.
        manager.SetScreenSize(static_cast<uint32_t>(static_cast<float>(manager.BaseWidth()) * x),
                              static_cast<uint32_t>(static_cast<float>(manager.BaseHeight()) * y));
        // Must come last, after both sizes are set, because the scales relate one to the other.
        manager.UpdateScale();
    }
    // Goes back to the defaults, not to the values found on entry, so two of these must not be
    // nested: the inner one's end would take the outer one's scales away.
    ~ScopedScales() { UI::GetUIManager().Reset(); }
    ScopedScales(const ScopedScales&) = delete;
    ScopedScales& operator=(const ScopedScales&) = delete;
};

}  // namespace UiTest
