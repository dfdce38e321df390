// What both text boxes share: the key and character tables (a box supplies its caret,
// anchor and editing operations; the tables decide what each key and typed character
// does), the character filter, the clipboard text and the colour interfaces.
#pragma once

#include "platform/Clipboard.h"
#include "ui/ControlInterfaces.h"
#include "ui/InputEvents.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <optional>
#include <string>

namespace UI::TextEditing {

inline constexpr int32_t kBackspaceKey = 8;
inline constexpr int32_t kShiftKey = 16;
inline constexpr int32_t kCtrlKey = 17;
inline constexpr int32_t kEndKey = 35;
inline constexpr int32_t kHomeKey = 36;
inline constexpr int32_t kLeftKey = 37;
inline constexpr int32_t kRightKey = 39;
inline constexpr int32_t kDeleteKey = 46;
inline constexpr int32_t kF2Key = 0x71;
inline constexpr int32_t kF11Key = 0x7A;

// A colour constant of the skin; 0 when it is missing.
inline uint32_t ColourConstant(const wchar_t* name)
{
    const uint32_t* colour = FindColourConstant(name);
    return colour ? *colour : 0u;
}

// The filter of typed and pasted characters: no 0 or control character, no white space
// unless allowed, digits only in the numeric mode (2).
inline bool IsAcceptedCharacter(wchar_t character, int32_t mode, bool allowWhiteSpace)
{
    if (character == 0 || std::iswcntrl(static_cast<wint_t>(character))) return false;
    if (!allowWhiteSpace && std::iswspace(static_cast<wint_t>(character))) return false;
    if (mode == 2 && (character < L'0' || character > L'9')) return false;
    return true;
}

// Puts text[start, end) on the clipboard as its Unicode text.
inline void CopyToClipboard(const std::wstring& text, int32_t start, int32_t end)
{
    if (!Platform::OpenClipboard(nullptr)) return;
    Platform::EmptyClipboard();
    std::u16string units;
    for (int32_t i = std::max(start, 0); i < end && i < static_cast<int32_t>(text.size()); ++i)
        units.push_back(static_cast<char16_t>(text[static_cast<size_t>(i)]));
    Platform::SetClipboardText(units);
    Platform::CloseClipboard();
}

// The clipboard's Unicode text up to its first 0 unit; nothing when it cannot be opened
// or holds no text. The clipboard is open while `use` runs.
template <class Use> void WithClipboardText(Use&& use)
{
    if (!Platform::OpenClipboard(nullptr)) return;
    if (const auto units = Platform::GetClipboardText()) {
        std::wstring text;
        for (char16_t unit : *units) {
            if (unit == 0) break;
            text.push_back(static_cast<wchar_t>(unit));
        }
        use(text);
    }
    Platform::CloseClipboard();
}

// The caret and selection box colours, and the selected text colour, of a box's
// caret_colour_, selection_box_colour_ and selected_text_colour_.
template <class Box> class CaretColours final : public CaretColourInterface {
public:
    explicit CaretColours(Box& box) : box_(box) {}
    uint32_t GetCaretColour() const override { return box_.caret_colour_; }
    void SetCaretColour(uint32_t colour) override { box_.caret_colour_ = colour; }
    uint32_t GetSelectionBoxColour() const override { return box_.selection_box_colour_; }
    void SetSelectionBoxColour(uint32_t colour) override { box_.selection_box_colour_ = colour; }

private:
    Box& box_;
};
template <class Box> class SelectionColour final : public SelectionColourInterface {
public:
    explicit SelectionColour(Box& box) : box_(box) {}
    uint32_t GetSelectionColour() const override { return box_.selected_text_colour_; }
    void SetSelectionColour(uint32_t colour) override { box_.selected_text_colour_ = colour; }

private:
    Box& box_;
};

// Box needs: Caret(), Anchor(), SetAnchor(i), TextEnd(), SetCaretPosition(i),
// StepCaretLeft(), MoveCaretRight(), PreviousStop(i), NextStop(i), DeleteSelection(),
// RemoveAtCaret(), SelectAll(), CopySelection(), Paste(), IsAcceptedCharacter(c),
// InsertCharacter(i, c), RestartBlink(), ShiftHeld(), CtrlHeld(), RaiseKeyDown(event).
template <class Box> void HandleCharacter(Box& box, KeyEvent& event)
{
    const wchar_t character = static_cast<wchar_t>(event.character);
    const bool ctrl = event.ctrl || box.CtrlHeld();
    switch (character) {
    case 0: return;
    case 1: box.SelectAll(); return;
    case 3:
        if (ctrl) box.CopySelection();
        event.handled = true;
        return;
    case 22:
        if (ctrl) box.Paste();
        event.handled = true;
        return;
    case 24:
        // Copying does nothing in password mode, so the cut only deletes there.
        if (ctrl) {
            box.CopySelection();
            box.DeleteSelection();
        }
        event.handled = true;
        return;
    default:
        break;
    }
    if (character < 30) return;
    event.handled = true;
    if (!box.IsAcceptedCharacter(character)) return;
    if (box.Anchor() != box.Caret()) box.DeleteSelection();
    // At the maximum length nothing is inserted, yet the caret still moves on.
    box.InsertCharacter(box.Caret(), character);
    box.MoveCaretRight();
    box.SetAnchor(box.Caret());
    box.RestartBlink();
}

template <class Box> void HandleKey(Box& box, KeyEvent& event)
{
    const int32_t key = event.key;
    const bool shift = event.shift || box.ShiftHeld(), ctrl = event.ctrl || box.CtrlHeld();
    if (key >= kF2Key && key <= kF11Key) {
        // Left to the game's key bindings.
        event.handled = false;
        return;
    }
    switch (key) {
    case kBackspaceKey:
        if (box.Anchor() != box.Caret()) {
            box.DeleteSelection();
        } else if (box.Caret() > 0) {
            box.StepCaretLeft();
            box.SetAnchor(box.Caret());
            box.RemoveAtCaret();
        }
        box.RestartBlink();
        break;
    case kCtrlKey: break;
    case kEndKey:
    case kHomeKey:
        box.SetCaretPosition(key == kEndKey ? box.TextEnd() : 0);
        if (!shift) box.SetAnchor(box.Caret());
        break;
    case kLeftKey:
        if (ctrl) box.SetCaretPosition(box.PreviousStop(box.Caret()));
        else if (box.Caret() > 0) box.StepCaretLeft();
        if (!shift) box.SetAnchor(box.Caret());
        break;
    case kRightKey:
        if (ctrl) box.SetCaretPosition(box.NextStop(box.Caret()));
        else box.MoveCaretRight();
        if (!shift) box.SetAnchor(box.Caret());
        break;
    case kDeleteKey:
        if (box.Anchor() != box.Caret()) {
            box.DeleteSelection();
        } else {
            box.SetAnchor(box.Caret());
            box.RemoveAtCaret();
        }
        box.RestartBlink();
        break;
    default:
        box.RaiseKeyDown(event);
        HandleCharacter(box, event);
        return;
    }
    event.handled = true;
}

}  // namespace UI::TextEditing
