// Fuzz target: item tooltip composition. The input is a list of entries separated by
// line ends; an entry's first byte picks the part of the description it fills (name,
// type line, mod, identified mod, effect, skill, flavour or description text; a
// property, requirement, secondary or next-level line, whose second byte is its kind and
// whose text splits at tabs into the label and the values; the rarity; a flag), the
// rest is its text. Bytes below 0x10 in a text stand for pieces of markup and patterns
// ("%0", "%9", "%", "<augmented>{", "{", "}", "<", ">", "<unknown tag>{") so that
// placeholders, braces and tags meet often. The description is composed by a shown
// tooltip and every label's markup is parsed. Findings: a crash, a hang, or any
// exception.
#include "ingameui/items/ItemTooltip.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void DefineArt()
{
    static bool done = false;
    if (done) return;
    done = true;
    UI::UIManager& manager = UI::GetUIManager();
    manager.SetBaseResolution(1920, 1080);
    manager.SetScreenSize(1920, 1080);
    manager.UpdateScale();
    const std::wstring items = L"Art/2DArt/UIImages/Items/";
    const std::wstring sheet = L"Art/2DArt/UIImages/SampleItemTooltip.dds";
    for (const wchar_t* word : {L"White", L"Magic", L"Rare", L"Unique", L"Gem", L"Currency", L"Quest"}) {
        for (const wchar_t* line : {L"", L"SingleLine"})
            for (const wchar_t* part : {L"Left", L"Middle", L"Right"})
                UI::RegisterImageDefinition(items + L"ItemHeader" + word + line + part, sheet, 0, 0, 16, 40);
        UI::RegisterImageDefinition(items + L"Separator" + word, sheet, 0, 0, 300, 4);
    }
    UI::RegisterImageDefinition(items + L"ExperienceBar", sheet, 0, 0, 200, 16);
    UI::RegisterImageDefinition(items + L"ExperienceFill", sheet, 0, 0, 32, 8);
    UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Serif");
    UI::DefineNumberConstant(L"$globalFontSizeNormal", 14);
}

std::wstring Expand(const uint8_t* data, size_t size)
{
    static const wchar_t* const pieces[] = {L"%0", L"%9", L"%", L"<augmented>{", L"{", L"}", L"<", L">",
                                            L"<unknown tag>{", L"%1", L"\n", L"<fire>{%0}", L"\t"};
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < std::size(pieces)) text += pieces[data[i]];
        else text += wchar_t(data[i]);
    }
    return text;
}

Items::DescriptionLine LineOf(int32_t kind, const std::wstring& text)
{
    Items::DescriptionLine line(kind, L"");
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t tab = text.find(L'\t', start);
        const std::wstring field = text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
        if (first) {
            line.label = field;
            first = false;
        } else {
            Items::DescriptionValue value(field, false, false);
            value.colourKind = int32_t(field.size() % 10) - 1;
            line.values.push_back(std::move(value));
        }
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    line.progress = float(int32_t(text.size() % 7) - 2) * 0.5f;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DefineArt();
    auto description = std::make_shared<Items::ItemDescription>();
    Items::ItemDescription& d = *description;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        if (end > start) {
            const uint8_t key = data[start] % 16;
            const std::wstring text = Expand(data + start + 1, end - start - 1);
            const int32_t kind = end - start > 1 ? int32_t(data[start + 1] % 5) : 0;
            switch (key) {
            case 0: d.name = text; break;
            case 1: d.typeLine = text; break;
            case 2: d.implicitTexts.push_back(text); break;
            case 3: d.explicitTexts.push_back(text); break;
            case 4: d.effectTexts.push_back(text); break;
            case 5: d.skillDescription = text; break;
            case 6: d.flavourText = text; break;
            case 7: d.descriptionText = text; break;
            case 8: d.properties.push_back(LineOf(kind, text)); break;
            case 9: d.requirements.push_back(LineOf(kind, text)); break;
            case 10: d.progress.push_back(LineOf(kind, text)); break;
            case 11: d.nextLevelRequirements.push_back(LineOf(kind, text)); break;
            case 12: d.rarity = kind + (text.size() % 2 == 0 ? 0 : 2); break;
            case 13: d.unusable = !d.unusable; break;
            case 14: d.unidentified = !d.unidentified; break;
            default: d.mirrored = !d.mirrored; break;
            }
        }
        start = end + 1;
    }
    UI::UIRoot root;
    auto* tooltip = new UI::ItemTooltip(nullptr, UI::DeferredItemDescription::Of(description), 0);
    root.GetRootFrame()->Children().Append(tooltip);
    root.Update(0);
    (void)tooltip->Lines();
    if (UI::VerticalLayout* column = tooltip->Column())
        for (UI::Control* child : column->Children().List())
            if (auto* label = dynamic_cast<UI::AdvancedLabel*>(child)) (void)label->GetPlainText();
    if (UI::AdvancedLabel* name = tooltip->NameLabel()) (void)name->GetPlainText();
    return 0;
}
