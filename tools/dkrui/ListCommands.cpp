// The list commands of dkrui.
#include "ListCommands.h"

#include "LayoutCommands.h"
#include "Scenes.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "ui/Frame.h"
#include "ui/UIRoot.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ListBox.h"

#include <functional>
#include <iostream>
#include <stdexcept>

namespace ListCommands {

namespace {

// One size serves both the layout and the device's back buffer, so the two cannot drift apart.
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// One key as the window sends it: the arrows as key presses, Enter as its press and its
// character, anything else as the one character typed.
struct Key {
    // Zero in either field means that the message is not sent. An arrow has just a key, a typed
    // letter just a character, and Enter has both.
    Platform::WPARAM key = 0;
    wchar_t character = 0;
};

// With `characters` false, as for list boxes, anything but Up and Down is rejected. Names are
// matched before single characters and with their case, so "Enter" is the key, "a" is typed as a
// letter, and "up" is refused because it has two characters. An empty word is refused too.
Key ParseKey(const std::string& word, bool characters)
{
    if (word == "Up") return {Platform::VK_UP, 0};
    if (word == "Down") return {Platform::VK_DOWN, 0};
    if (!characters) throw BadKey{};
    if (word == "Enter") return {Platform::VK_RETURN, L'\r'};
    const std::wstring wide = Platform::WideFromUtf8(word);
    if (wide.size() != 1) throw BadKey{};
    return {0, wide[0]};
}

// Keeps the order in which a window delivers a key press: down, character, up. The update
// afterwards lets the control take in this key before the next one arrives.
void Send(UI::UIRoot& root, const Key& key)
{
    if (key.key != 0) root.HandleMessage(nullptr, Platform::WM_KEYDOWN, key.key, 0);
    if (key.character != 0) root.HandleMessage(nullptr, Platform::WM_CHAR, key.character, 0);
    if (key.key != 0) root.HandleMessage(nullptr, Platform::WM_KEYUP, key.key, 0);
    root.Update(16);
}

// The layout on a headless device with the content's fonts, the control at the path
// focused and one update run; then the command's own steps.
template <class T>
int WithControl(const std::string& file, const std::string& path, const std::vector<std::string>& words,
                bool characters, const char* kind,
                const std::function<void(UI::UIRoot&, T&, const std::vector<Key>&)>& run)
{
    // The keys are parsed before the layout is loaded, so a bad one throws before any file is
    // opened or anything is printed.
    std::vector<Key> keys;
    for (const std::string& word : words) keys.push_back(ParseKey(word, characters));
    return LayoutCommands::WithLayout(file, kWidth, kHeight, [&](std::unique_ptr<UI::UIRoot>& root) {
        Platform::Device device;
        if (Platform::Failed(device.Reset(Platform::SurfaceDescription{kWidth, kHeight, Platform::D3DFMT_A8R8G8B8, 0})))
            throw std::runtime_error("device reset failed");
        const UiScenes::DeviceScope scope(device);
        // The fonts load now that the device is there.
        if (Platform::Failed(root->OnScreenResized(&device))) throw std::runtime_error("screen resize failed");
        // A null from the lookup stays null through dynamic_cast, so a missing path and a control
        // of another type end in the same error. It is thrown inside the callback and therefore
        // leaves WithLayout uncaught.
        auto* control = dynamic_cast<T*>(root->GetRootFrame()->FindChildByPath(Platform::WideFromUtf8(path)));
        if (!control) throw std::runtime_error(std::string("no ") + kind + " " + path);
        root->SetFocus(control);
        root->Update(0);
        run(*root, *control, keys);
        // The root belongs to WithLayout and would outlive the device and scope, which are local
        // to this lambda, so it is released here first.
        root.reset();
        return 0;
    });
}

}  // namespace

// Gives one word more than there are commas: "a," finds the comma at 1, stores "a", moves `from`
// to 2 and then adds the empty rest. Without the early return, empty text would give one empty
// word.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> words;
    if (text.empty()) return words;
    size_t from = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', from)) {
        words.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    words.push_back(text.substr(from));
    return words;
}

int Combo(const std::string& file, const std::string& path, const std::vector<std::wstring>& items,
          const std::vector<std::string>& keys)
{
    return WithControl<UI::ComboBox>(
        file, path, keys, true, "combo box", [&](UI::UIRoot& root, UI::ComboBox& combo, const std::vector<Key>& sent) {
            // Each item carries its own index as its number, so entries with equal text still
            // differ.
            for (size_t i = 0; i < items.size(); ++i) combo.AddItem(items[i], static_cast<int32_t>(i));
            root.Update(16);
            // This opening key is not part of `sent`. The update before it lets the box take in
            // its items, and the list line is printed before the caller's keys can move or close
            // anything.
            Send(root, {Platform::VK_DOWN, 0});
            const UI::IntRect& list = combo.ListRect();
            std::cout << "list " << list.top << " " << list.bottom << " page " << combo.ListScrollbar()->page
                      << " scrollbar " << (combo.ListScrollbar()->IsVisible() ? 1 : 0) << "\n";
            for (const Key& key : sent) Send(root, key);
            std::cout << "highlight " << combo.GetHighlightedIndex() << " selected " << combo.GetSelectedIndex()
                      << " open " << (combo.IsOpen() ? 1 : 0) << "\n";
        });
}

int List(const std::string& file, const std::string& path, const std::vector<std::wstring>& items,
         const std::vector<std::string>& keys)
{
    // Passing false limits the keys to Up and Down; a list box has nothing to open, so the keys
    // follow straight after the items' update.
    return WithControl<UI::ListBox>(
        file, path, keys, false, "list box", [&](UI::UIRoot& root, UI::ListBox& list, const std::vector<Key>& sent) {
            for (size_t i = 0; i < items.size(); ++i) list.AddItem(items[i], static_cast<int32_t>(i));
            root.Update(16);
            for (const Key& key : sent) Send(root, key);
            // Read after the last key; with no keys given, this shows the state right after
            // filling.
            std::cout << "list page " << list.ListScrollbar()->page << " position " << list.ListScrollbar()->position
                      << " current " << list.current_index << "\n";
        });
}

}  // namespace ListCommands
