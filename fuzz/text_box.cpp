// Fuzz target: a text box and a rich text box fed the same random keys and characters
// (navigation and editing keys with Shift and Ctrl, typed and control characters, the
// clipboard's copy, cut and paste, maximum lengths, modes, caret moves asked by an owner).
// Findings: a crash, a read outside the text, or a caret, anchor or first visible
// character outside 0 ... the text's length.
#include "Resource/GraphicsResourceManager.h"
#include "platform/Clipboard.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/TextBox.h"

#include <cstdint>
#include <string>

namespace {

struct Setup {
    Setup()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(1920, 1080);
        manager.UpdateScale();
        root = std::make_unique<UI::UIRoot>();
        box = new UI::TextBox();
        rich = new UI::AdvancedTextBox();
        float y = 10;
        for (UI::Frame* control : {static_cast<UI::Frame*>(box), static_cast<UI::Frame*>(rich)}) {
            control->SetPosition(10, y);
            control->SetSize(120, 24);
            control->SetFont(UI::FontDescription(L"DejaVu Sans", false, false, 14, 1.0f, false));
            root->GetRootFrame()->Children().Append(control);
            y += 40;
        }
    }
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    UI::TextBox* box = nullptr;
    UI::AdvancedTextBox* rich = nullptr;
};

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Keys the tables know, and a few they pass on.
constexpr int32_t kKeys[] = {8, 17, 35, 36, 37, 39, 46, 0x74, 13, 9, 38, 40, 65, 67, 86, 88};

// Made once, before the first input: its time is no input's (nor under -timeout).
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    if (size < 2) return 0;
    UI::TextBox& box = *setup.box;
    UI::AdvancedTextBox& rich = *setup.rich;
    box.SetText(L"");
    rich.SetText(L"");
    box.max_length = rich.max_length = data[0] < 200 ? data[0] : 65535;
    box.mode = rich.mode = data[1] % 3;
    box.allow_white_space = rich.allow_white_space = (data[1] & 4) == 0;
    if (Platform::OpenClipboard(nullptr)) {
        Platform::EmptyClipboard();
        Platform::SetClipboardText(u"clip 12 <b>{x}");
        Platform::CloseClipboard();
    }
    for (size_t i = 2; i + 2 < size; i += 3) {
        const uint8_t op = data[i];
        const uint16_t value = uint16_t(data[i + 1] | data[i + 2] << 8);
        UI::KeyEvent event;
        event.shift = (op & 0x10) != 0;
        event.ctrl = (op & 0x20) != 0;
        switch (op & 0x0F) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            // A character arrives with the last key's code: a letter key.
            event.key = 65;
            event.character = value;
            break;
        case 6: case 7: case 8: case 9: case 10: case 11: case 12:
            event.key = kKeys[value % std::size(kKeys)];
            event.character = event.ctrl && event.key >= 65 ? uint16_t(event.key - 64) : 0;
            break;
        case 13:
            box.SetCaretPosition(int16_t(value));
            rich.SetCaretPosition(int16_t(value));
            break;
        case 14:
            box.RemoveCharacters(value % 8, value >> 8 & 7);
            rich.RemoveCharacters(value % 8, value >> 8 & 7);
            break;
        default:
            box.OnTabFocus();
            rich.OnTabFocus();
            break;
        }
        if (event.key != 0) {
            UI::KeyEvent copy = event;
            box.OnKeyDown(event);
            rich.OnKeyDown(copy);
        }
        const int32_t length = box.TextLength();
        Check(box.Caret() >= 0 && box.Caret() <= length);
        Check(box.Anchor() >= 0 && box.Anchor() <= length);
        Check(box.FirstVisible() >= 0 && box.FirstVisible() <= length);
        const int32_t plain = rich.PlainLength();
        Check(rich.Caret() >= 0 && rich.Caret() <= plain);
        Check(rich.Anchor() >= 0 && rich.Anchor() <= plain);
        Check(rich.FirstVisible() >= 0 && rich.FirstVisible() <= plain);
    }
    // Each input leaves the boxes empty, as it found them: what one input does never rests
    // on the text and layout the one before left (the glyph and shaping caches still grow).
    box.SetText(L"");
    rich.SetText(L"");
    return 0;
}
