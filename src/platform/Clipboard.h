// The clipboard of the game window: CF_UNICODETEXT data (UTF-16 units) opened, emptied,
// filled and read as the system's is. With a desktop (an SDL window) it is the one other
// programs share; without, one store of the process's own. Also the caret blink time, a
// fixed 530 ms here.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

constexpr uint32_t CF_UNICODETEXT = 13;

// Fails while the clipboard is already open.
bool OpenClipboard(Window* owner);
bool CloseClipboard();
// Fails unless open; drops the data.
bool EmptyClipboard();
// Fails unless open; the units are stored up to their first 0.
bool SetClipboardText(const std::u16string& units);
// Nothing unless open and text is there.
std::optional<std::u16string> GetClipboardText();
bool IsClipboardFormatAvailable(uint32_t format);

// Milliseconds between caret blinks.
uint32_t GetCaretBlinkTime();

}  // namespace Platform
