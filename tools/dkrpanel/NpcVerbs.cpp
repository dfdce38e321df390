// dkrpanel npc-menu and npc-duration: the NPC dialogue's menu and a speech's scroll time,
// through the panel's own rules.
#include "NpcVerbs.h"

#include "support/ToolArgs.h"
#include "support/UiScreenshot.h"
#include "data/QuestTables.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "platform/Text.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <array>
#include <cstdio>
#include <iostream>

namespace PanelTool {

namespace {

// CATEGORY:NUMBER:HASQUEST:FLAG, every part a whole number (HASQUEST 0 or 1).
bool ParseTalk(const std::string& text, UI::NpcMenuTalk& talk)
{
    // Wider than the 32-bit fields, so the range check sees the full value before it is narrowed.
    std::array<long long, 4> parts{};
    size_t start = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t colon = text.find(':', start);
        // A colon must follow every part but the last: "1:2:0" fails at the third part, and
        // "1:2:0:4:5" at the fourth.
        if ((colon == std::string::npos) != (i + 1 == parts.size())) return false;
        // The third part may be only 0 or 1; the others may use the full 32 bits, so the casts
        // below lose nothing.
        const auto value = Tools::WholeNumber(text.substr(start, colon == std::string::npos ? std::string::npos
                                                                                             : colon - start),
                                              0, i == 2 ? 1 : 0xFFFFFFFFLL);
        if (!value) return false;
        parts[i] = *value;
        // After the last part colon is npos and this wraps to 0, but the loop ends there and start
        // is not read again.
        start = colon + 1;
    }
    // Written only once all four parts are good, so a refused text leaves talk untouched.
    talk.category = static_cast<uint32_t>(parts[0]);
    talk.number = static_cast<uint32_t>(parts[1]);
    talk.hasQuest = parts[2] != 0;
    talk.optionFlag = static_cast<uint32_t>(parts[3]);
    return true;
}

// The panel showing the menu on a 1280 x 720 screen, drawn by the platform's device.
void DrawMenu(const std::vector<UI::NpcMenuEntry>& menu, const std::string& png)
{
    Tools::DrawUiScreenshot(1280, 720, [&](Platform::Device& device) {
        Tools::OnUiDevice(device, true, [&](UI::UIRoot& root) {
            auto panel = std::make_unique<UI::NpcDialoguePanel>();
            // Taken before release() empties the pointer. The panel then belongs to the root
            // frame's children, and it is positioned and filled only once it is in the tree.
            UI::NpcDialoguePanel& shown = *panel;
            root.GetRootFrame()->Children().Append(panel.release());
            shown.SetPosition(80, 60);
            shown.ShowMenu(L"Aria", menu);
        });
    }, png);
    // Clears the shared UI state after the drawing has returned, when the callbacks no longer use
    // the root or the panel.
    UI::ClearImageDefinitions();
    UI::GetUIManager().Reset();
}

}  // namespace

int NpcMenuVerb(const std::vector<std::string>& args)
{
    std::vector<UI::NpcMenuTalk> talks;
    // Starts with every quest flag clear; repeated --flags lists add to each other.
    std::array<uint8_t, Data::QuestFlagSetBytes> flags{};
    std::string screenshot;
    for (size_t i = 0; i < args.size(); ++i) {
        // Every option takes a value, so this one check keeps each ++i below within the arguments.
        if (i + 1 >= args.size()) return 2;
        if (args[i] == "--talk") {
            UI::NpcMenuTalk talk;
            if (!ParseTalk(args[++i], talk)) return 2;
            // The option carries no text of its own, so one is made from the number: 7 becomes
            // "Talk 7". It appears in the picture, not in the printed lines.
            talk.text = L"Talk " + std::to_wstring(talk.number);
            talks.push_back(talk);
        } else if (args[i] == "--flags") {
            const auto ids = Tools::WholeNumberList(args[++i], 1, Data::MaxQuestFlagId);
            if (!ids) return 2;
            // Ids start at 1 and fill each byte from its lowest bit: id 1 is bit 0 of byte 0, and
            // id 10 is bit 1 of byte 1.
            for (long long id : *ids) flags[size_t(id - 1) / 8] |= static_cast<uint8_t>(1u << (size_t(id - 1) % 8));
        } else if (args[i] == "--screenshot") {
            screenshot = args[++i];
        } else {
            return 2;
        }
    }
    // Built once, so the picture and the printed lines show the same entries in the same order.
    const std::vector<UI::NpcMenuEntry> menu = UI::BuildNpcMenu(talks, flags);
    if (!screenshot.empty()) DrawMenu(menu, screenshot);
    for (const UI::NpcMenuEntry& entry : menu) {
        switch (entry.kind) {
        case UI::NpcMenuEntry::Talk:
            std::cout << "option " << entry.number << (entry.greyed ? " grey" : " normal") << "\n";
            break;
        case UI::NpcMenuEntry::Divider: std::cout << "divider\n"; break;
        case UI::NpcMenuEntry::Goodbye: std::cout << "goodbye\n"; break;
        }
    }
    return 0;
}

int NpcDurationVerb(const std::vector<std::string>& args)
{
    // The leading "--" is required, so a speech that itself starts with dashes is still taken as
    // text.
    if (args.size() != 2 || args[0] != "--") return 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", UI::SpeechDuration(Platform::WideFromUtf8(args[1]), 0.0));
    std::cout << "duration " << text << "\n";
    return 0;
}

}  // namespace PanelTool
