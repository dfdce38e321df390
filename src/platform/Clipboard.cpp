// The headless clipboard.
#include "platform/Clipboard.h"

#include <mutex>

namespace Platform {

namespace {

struct ClipboardStore {
    std::mutex lock;
    bool open = false;
    std::optional<std::u16string> text;
};

ClipboardStore& Store()
{
    static ClipboardStore store;
    return store;
}

}  // namespace

bool OpenClipboard(Window*)
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (store.open) return false;
    store.open = true;
    return true;
}

bool CloseClipboard()
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    const bool wasOpen = store.open;
    store.open = false;
    return wasOpen;
}

bool EmptyClipboard()
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (!store.open) return false;
    store.text.reset();
    return true;
}

bool SetClipboardText(const std::u16string& units)
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (!store.open) return false;
    store.text = units.substr(0, units.find(u'\0'));
    return true;
}

std::optional<std::u16string> GetClipboardText()
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    if (!store.open) return std::nullopt;
    return store.text;
}

bool IsClipboardFormatAvailable(uint32_t format)
{
    ClipboardStore& store = Store();
    std::lock_guard guard(store.lock);
    return format == CF_UNICODETEXT && store.text.has_value();
}

uint32_t GetCaretBlinkTime()
{
    return 530;
}

}  // namespace Platform
