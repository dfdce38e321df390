// The message log: a list of text lines that stack upwards from the list's position,
// the newest lowest. Each line stays at full strength for 7 seconds, fades out over the
// next 10 and is then removed. A line is a Message: a frame around one wrapping label.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UI {

class Label;

class Message : public Frame {
public:
    static constexpr int32_t TypeId = 25;
    static constexpr uint16_t kFontSize = 35;

    // The label wraps the text at the width and the frame sizes itself to the label.
    Message(const std::wstring& text, float width);
    ~Message() override;

    std::unique_ptr<Control> Clone() const override;
    // Passes the text colour on as a frame does, and to the label in any case.
    void OnForegroundColourChanged() override;

    Label& TextLabel() const { return *label_; }

private:
    Label* label_ = nullptr;
};

class MessageList : public Frame {
public:
    static constexpr int32_t TypeId = 24;
    static constexpr uint32_t kHoldMilliseconds = 7000;
    static constexpr uint32_t kFadeMilliseconds = 10000;
    // Longer lines are cut: a log line comes from peers and errors of any length.
    static constexpr size_t kMaxLineLength = 65535;

    // Milliseconds of a clock that wraps at 32 bits.
    using TickSource = std::function<uint32_t()>;

    struct Entry {
        uint32_t expiry = 0;  // when the line starts to fade
        Message* line = nullptr;
    };

    MessageList();
    ~MessageList() override;

    // A new, empty list in the same font and colour.
    std::unique_ptr<Control> Clone() const override;
    // Fades and removes the lines whose time has come.
    void Update(float now, float elapsed) override;

    // Adds a line at the list's width, in the list's text colour, placed at once.
    void AddMessage(const std::wstring& text);
    // Places the lines upwards from the list's top edge, the newest lowest.
    void Restack(Control* resized = nullptr);

    // The system tick count unless replaced (tests and tools drive their own clock).
    void SetTickSource(TickSource source) { ticks_ = std::move(source); }
    // Oldest first.
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    TickSource ticks_;
};

}  // namespace UI
