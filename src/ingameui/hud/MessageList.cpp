// Message and MessageList.
#include "ingameui/hud/MessageList.h"

#include "platform/System.h"
#include "ui/Colour.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

namespace UI {

// --- Message ---

Message::Message(const std::wstring& text, float width)
{
    AddTypeId(TypeId);
    SetAutoSize(true, true);
    ApplyAutoLayout();
    SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false, kFontSize, 1.0f, false));

    auto label = std::make_unique<Label>();
    label_ = label.get();
    Children().Append(label.release());
    label_->SetAutoSize(false, true);
    label_->AutoSizeToChildren(false, true);
    label_->SetName(L"message_label");
    label_->SetTextAlign(kTopLeft);
    label_->SetWidth(width);
    label_->SetShadowColour(0xFF000000u);
    // Cuts the text to kMaxLineLength characters; a shorter or empty text passes whole, since
    // substr stops at the end.
    label_->SetText(text.substr(0, MessageList::kMaxLineLength));
}

Message::~Message() = default;

std::unique_ptr<Control> Message::Clone() const
{
    auto copy = std::make_unique<Message>(label_->GetText(), label_->GetWidth());
    copy->SetForegroundColour(GetForegroundColour());
    return copy;
}

void Message::OnForegroundColourChanged()
{
    Frame::OnForegroundColourChanged();
    // label_ stays null until the constructor has made the label, so a colour change before that
    // reaches the frame alone.
    if (label_ != nullptr) label_->SetForegroundColour(GetForegroundColour());
}

// --- MessageList ---

MessageList::MessageList() : ticks_(&Platform::TickCount)
{
    AddTypeId(TypeId);
    SetFont(GlobalUiFont());
    SetForegroundColour(0xFFFFFFFFu);
}

MessageList::~MessageList() = default;

std::unique_ptr<Control> MessageList::Clone() const
{
    auto copy = std::make_unique<MessageList>();
    copy->SetFont(GetFont());
    copy->SetForegroundColour(GetForegroundColour());
    copy->SetTickSource(ticks_);
    return copy;
}

void MessageList::AddMessage(const std::wstring& text)
{
    const uint32_t expiry = ticks_() + kHoldMilliseconds;
    auto owned = std::make_unique<Message>(text, GetWidth());
    Message* line = owned.get();
    Children().Append(owned.release());
    line->SetPosition(0.0f, 0.0f);
    line->SetForegroundColour(ScaleColourRGB(GetForegroundColour(), 1.0f));
    // A line that changes height later shifts the ones above it, so each resize places the whole
    // stack again.
    line->Resized.Add(this, &MessageList::Restack);
    entries_.push_back(Entry{expiry, line});
    // Lay the line out now (in the list's font) so that it is placed at once, not a
    // frame later.
    line->ApplyAutoLayout();
    Restack(line);
}

void MessageList::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // A removal needs no Restack: while the clock runs forward the oldest lines go first, and
    // those stand at the top with nothing above them to move.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        // The difference read as signed keeps the order right across the counter's wrap.
        const uint32_t age = ticks_() - entry->expiry;
        // A line added at tick 1000 has expiry 8000: at 5000 the age reads as -3000 and it holds,
        // at 10500 it is 2500 and the opacity 0.75, at 18000 it is 10000 and the line goes.
        if (static_cast<int32_t>(age) < 0) {
            ++entry;
        } else if (age < kFadeMilliseconds) {
            const float opacity = 1.0f - static_cast<float>(age) / static_cast<float>(kFadeMilliseconds);
            if (opacity != entry->line->GetOpacity()) entry->line->SetOpacity(opacity);
            ++entry;
        } else {
            // The control goes first, while the entry still has its pointer; erase then yields the
            // next entry to look at.
            Children().Delete(entry->line);
            entry = entries_.erase(entry);
        }
    }
}

void MessageList::Restack(Control*)
{
    float top = 0.0f;
    // Walks from the newest entry, whose lower edge rests on y 0: heights of 40 and then 60 give
    // tops of -40 and -100.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        top -= entry->line->GetHeight();
        entry->line->SetPosition(0.0f, top);
    }
}

}  // namespace UI
