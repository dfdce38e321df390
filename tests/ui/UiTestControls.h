// Controls and settings shared by the UI tests: a frame that records what it is told,
// and the screen scales set for one test.
#pragma once

#include "ui/Frame.h"
#include "ui/UIManager.h"

#include <string>
#include <vector>

namespace UiTest {

// A frame with an extra type id (when given) that logs its notifications.
class LoggingFrame : public UI::Frame {
public:
    explicit LoggingFrame(std::wstring name = L"", int32_t extraTypeId = -1, std::vector<std::string>* log = nullptr)
        : log_(log)
    {
        SetName(name);
        if (extraTypeId >= 0) AddTypeId(extraTypeId);
    }
    std::unique_ptr<UI::Control> Clone() const override { return std::unique_ptr<UI::Control>(new LoggingFrame(*this)); }

    void OnChildAdded(UI::Control* child) override
    {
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

    void SetLog(std::vector<std::string>* log) { log_ = log; }

protected:
    LoggingFrame(const LoggingFrame& source) : Frame(source), log_(nullptr) {}

private:
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
    void Note(const std::string& line)
    {
        if (log_) log_->push_back(line);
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
        manager.Reset();
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(static_cast<uint32_t>(static_cast<float>(manager.BaseWidth()) * x),
                              static_cast<uint32_t>(static_cast<float>(manager.BaseHeight()) * y));
        manager.UpdateScale();
    }
    ~ScopedScales() { UI::GetUIManager().Reset(); }
    ScopedScales(const ScopedScales&) = delete;
    ScopedScales& operator=(const ScopedScales&) = delete;
};

}  // namespace UiTest
