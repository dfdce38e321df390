// The slot script: the in-game UI's panel slots and companion windows, line by line.
#include "SlotScript.h"

#include "Resource/GraphicsResourceManager.h"
#include "audio/AudioDevice.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/InGamePanel.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "items/InventoryGrid.h"
#include "network/game/GameMessages.h"
#include "ui/InputEvents.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TimerControl.h"
#include "platform/Device.h"
#include "support/ToolArgs.h"
#include "support/ui/StubPanels.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <array>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace HudTool {

namespace {

// Indexed by the value of UI::HudPanel, so the order must match that enum. A name too few would
// leave a null pointer that the script's name comparison would read.
constexpr std::array<const char*, UI::kHudPanelCount> kPanelNames{
    "Options", "Microtransaction", "Social", "World", "Character", "PassiveSkill", "Inventory", "Stash"};

struct WindowName {
    const char* name;
    UI::HudWindow window;
};
// These names serve both as script arguments and in the printed "win=" list, which keeps this
// order.
constexpr std::array<WindowName, 5> kWindows{{{"Reward", UI::HudWindow::Reward},
                                              {"Purchase", UI::HudWindow::Purchase},
                                              {"Sell", UI::HudWindow::Sell},
                                              {"Trade", UI::HudWindow::Trade},
                                              {"MapReceptacle", UI::HudWindow::MapReceptacle}}};

// Gives "-" for an empty side, the panel's name with "*" added when it opened automatically, or
// "?" for a panel that none of the HudPanel values yields.
std::string PanelText(const UI::InGameUI& ui, const UI::InGamePanel* panel, bool autoOpened)
{
    if (panel == nullptr) return "-";
    for (int32_t i = 0; i < UI::kHudPanelCount; ++i)
        if (ui.Panel(UI::HudPanel(i)) == panel) return std::string(kPanelNames[size_t(i)]) + (autoOpened ? "*" : "");
    return "?";
}

// An empty list prints "-" so that the field is never blank; "a" and "b" give "a,b".
std::string Joined(const std::vector<std::string>& items)
{
    if (items.empty()) return "-";
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

std::string Fixed(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

}  // namespace

// Runs the commands against one UI, so state carries over from line to line. Each command that
// succeeds prints one line of resulting state; blank lines and lines starting with "#" print
// nothing. A bad line throws, which ends the run with the earlier output already written.
void RunSlotScript(const SlotScreen& screen, std::istream& script, std::ostream& out)
{
    HeadlessScreen stage(screen);
    if (!stage.root.LoadLayout(UI::InGameUI::LayoutPath))
        throw std::runtime_error("the layout Metadata/UI/InGameState/InGameState.ui does not load");
    HudTest::StubPanels parts;
    HudTest::StubState state;
    HudTest::RecordingSession session;
    // Declared after the parts, state and session it works with, so that it is destroyed before
    // them.
    UI::InGameUI ui(state, stage.root, parts);
    ui.BindPlayer(&session.Session(), nullptr);
    // Discards the requests recorded while binding the player; otherwise the first command's
    // "sent=" would list them.
    session.TakeRequests();

    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        // getline leaves the carriage return of a CRLF file on the line, where it would become
        // part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Builds the error without throwing it, so callers write "throw bad()". The number counts
        // skipped lines too and thus matches the script file.
        const auto bad = [&] { return LabelScriptError("line " + std::to_string(number) + ": " + line); };
        std::istringstream words(line);
        std::string verb, argument, extra;
        words >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        words >> argument;
        // One argument is the limit, so even a trailing "#" remark after it is an error.
        if (words >> extra) throw bad();
        // Looked up when a verb asks for it, so a missing or unknown name fails there, and verbs
        // without a panel never reach it.
        const auto panel = [&]() -> UI::InGamePanel* {
            for (size_t i = 0; i < kPanelNames.size(); ++i)
                if (argument == kPanelNames[i]) return ui.Panel(UI::HudPanel(i));
            throw bad();
        };
        const auto window = [&]() -> UI::Control* {
            for (const WindowName& w : kWindows)
                if (argument == w.name) return ui.Window(w.window);
            throw bad();
        };
        const auto number32 = [&](int64_t low, int64_t high) {
            const auto value = Tools::WholeNumber(argument, low, high);
            if (!value) throw bad();
            return *value;
        };
        // "closeside" followed by an argument matches no branch and ends in the error at the
        // bottom, as an unknown verb does.
        if (verb == "open") ui.OpenPanel(panel(), false);
        else if (verb == "close") ui.ClosePanel(panel(), false);
        else if (verb == "toggle") ui.TogglePanel(panel());
        else if (verb == "closeside" && argument.empty()) ui.CloseSidePanels();
        else if (verb == "show") window()->SetVisible(true);
        else if (verb == "hide") window()->SetVisible(false);
        else if (verb == "trade") parts.tradeValue = number32(-1, std::numeric_limits<uint32_t>::max());
        else if (verb == "dead") state.lifeMode = static_cast<int32_t>(number32(0, 2));
        else throw bad();

        // Read back after the command has run, so windows that the UI itself showed or hid are
        // reported too. The five windows must exist, since the pointers are not tested.
        std::vector<std::string> shown;
        for (const WindowName& w : kWindows)
            if (ui.Window(w.window)->IsVisible()) shown.push_back(w.name);
        const UI::InGameUI::Area& area = ui.FreeArea();
        // Taking the requests here empties the record, so "sent=" covers just this command.
        out << "L=" << PanelText(ui, ui.LeftPanel(), ui.LeftPanelAutoOpened())
            << " R=" << PanelText(ui, ui.RightPanel(), ui.RightPanelAutoOpened()) << " free=" << Fixed(area.x) << ' '
            << Fixed(area.width) << ' ' << Fixed(area.height) << " sent=" << Joined(session.TakeRequests())
            << " win=" << Joined(shown) << '\n';
    }
}

// Sets up the graphics resources and the sprite batch on the device, builds a stash with one tab
// under edit, presents it and takes the device objects down again. A failed device call throws
// with the name of its step.
void DrawStashScene(Platform::Device& device)
{
    Audio::SetAudioFlags(true, false);
    UI::UIManager& manager = UI::GetUIManager();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    const auto check = [](Platform::HRESULT result, const char* what) {
        if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
    };
    check(manager.OnDeviceCreated(device), "sprite batch creation");
    check(manager.OnDeviceReset(device, device.BackBuffer()), "sprite batch reset");
    {
        // The inner block ends the UI and its root before the device teardown below, so no widget
        // outlives the resources it draws with.
        UI::UIRoot root;
        root.OnScreenResized(&device);
        if (!root.LoadLayout(UI::InGameUI::LayoutPath))
            throw std::runtime_error("the layout Metadata/UI/InGameState/InGameState.ui does not load");
        HudTest::StubPanels parts;
        HudTest::StubState state;
        HudTest::RecordingSession session;
        UI::InGameUI ui(state, root, parts);
        // Four tabs, one hidden; the first one's contents (an empty 12 x 12 tab) are in.
        Items::InventoryGrid::Header header;
        header.width = 12;
        header.height = 12;
        // The id 500 is what the contents message further down names as its inventory; the two
        // must agree.
        session.Session().Inventories(0).ApplyAdd(500, std::make_shared<Items::InventoryGrid>(header), 0, 0);
        const auto tab = [](const wchar_t* name, uint16_t order, bool removeOnly, bool customisable, uint32_t colour) {
            Network::StashTabRecord record;
            record.name = name;
            record.position = order;
            record.removeOnly = removeOnly ? 1 : 0;
            record.customisable = customisable ? 1 : 0;
            record.colour = colour;
            return record;
        };
        // Listed out of position order on purpose of the data: "Guild" is third here but has
        // position 1, ahead of "Maps" at 2.
        std::vector<Network::StashTabRecord> tabs{tab(L"Currency", 0, false, true, 0xFFBF5E00u),
                                                  tab(L"Maps", 2, false, true, 0),
                                                  tab(L"Guild", 1, true, false, 0), tab(L"Spare", 3, false, true, 0)};
        // Index 3 is "Spare"; it must be marked before ReplaceStashTabs is given the list.
        tabs[3].hidden = 1;
        session.Session().ReplaceStashTabs(tabs);
        ui.BindPlayer(&session.Session(), nullptr);
        auto contents = std::make_unique<Network::StashTabUpdateMessage>();
        contents->tab = 0;
        contents->inventoryId = 500;
        // Delivered through the session's message handler, after the player is bound and before
        // the panel opens; it ties tab 0 to inventory 500.
        session.Session().OnMessage(*session.Session().Stream(), std::move(contents));
        auto* stash = static_cast<UI::StashPanel*>(ui.Panel(UI::HudPanel::Stash));
        ui.OpenPanel(stash, false);
        // A step of zero time lets the opened panel update before its tab button is pressed.
        root.Update(0);
        // The first tab is being renamed and recoloured: its button already shows the edit.
        stash->OnTabButtonPressed(0, 2);
        auto* editor = static_cast<UI::StashTabEditWindow*>(ui.Window(UI::HudWindow::StashTabEdit));
        editor->NameBox().SetText(L"Orbs and shards");
        UI::MouseEvent left;
        left.button = UI::kMouseLeft;
        // Calls the swatch's handler directly with a left-button event, so no pointer position is
        // needed. Index 22 requires at least 23 children in the palette.
        editor->Palette().OnSwatchMouseDown(editor->Palette().Children().At(22), &left);
        root.Update(16);
        // Nothing is updated between the frames, so the three presents show the same state.
        for (int frame = 0; frame < 3; ++frame) {
            check(device.BeginScene(), "BeginScene");
            check(device.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER, 0xFF202830u, 1.0f, 0), "Clear");
            root.Render();
            check(device.EndScene(), "EndScene");
            check(device.Present(), "Present");
        }
    }
    // Teardown mirrors the setup: the manager goes before the resources it was created after, and
    // for both "lost" comes before "destroyed".
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
}

}  // namespace HudTool
