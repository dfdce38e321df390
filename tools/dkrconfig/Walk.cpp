// The options panel commands of dkrconfig.
#include "Walk.h"

#include "Resource/ResourceManager.h"
#include "Resource/GraphicsResourceManager.h"
#include "audio/AudioDevice.h"
#include "file/FileAccess.h"
#include "platform/Device.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "settings/options/GraphicsSource.h"
#include "settings/options/KeysOptionsTab.h"
#include "settings/options/OptionsPanel.h"
#include "support/ToolArgs.h"
#include "ui/ControlTypes.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Slider.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Table.h"
#include "ui/layout/UiConstants.h"

#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ConfigWalk {

namespace {

// The window, the device's back buffer and the UI manager's screen size are all set from this
// pair. Click depends on that: it posts a control's screen rectangle centre as window mouse
// coordinates without converting it.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
// Registered by the PanelSession constructor before the UI settings are loaded. The handles are
// kept so that the destructor can remove them.
constexpr const wchar_t* kFonts[] = {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                     L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                     L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

// A line the walk cannot carry out.
struct BadLine {};

// Turns a failed result code into an exception that names the step, for example "device reset
// failed". It is a runtime_error and not a BadLine, so it passes through Walk's line loop and ends
// the command.
void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

// What the tool shows: the panel in a root at 1280 x 720, on a device and a window of
// its own, over the content's UI settings, constants and fonts, with a loopback audio
// device so that the Sound page finds one. The Graphics page offers a made-up device
// with the settings in force.
class PanelSession {
public:
    // Each step builds on the ones before it: fonts, then UI settings and screen size, then the
    // device and the managers that draw on it, then the root and its window, and last the panel.
    // The session keeps a reference to the config and a handler on it, so the config must outlive
    // the session.
    explicit PanelSession(Settings::GameConfig& config) : config_(config)
    {
        Audio::SetAudioFlags(false, false);
        // The event reports later changes, so the volumes already in force are applied once by
        // hand before subscribing.
        ApplyVolumes(config.GetSoundEffectsVolume(), config.GetMusicVolume(), config.GetDialogueVolume());
        config_.SoundVolumesChanged.Add(this, &PanelSession::ApplyVolumes);
        for (const wchar_t* path : kFonts)
            fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
        UI::UIManager& manager = UI::GetUIManager();
        if (manager.LoadUISettings(L"Metadata/UI/UISettings.xml") != UI::kSettingsLoaded)
            throw std::runtime_error("cannot load the UI settings");
        manager.SetScreenSize(kWidth, kHeight);
        manager.UpdateScale();
        Check(device_.Reset(Platform::SurfaceDescription{kWidth, kHeight, Platform::D3DFMT_A8R8G8B8, 0}),
              "device reset");
        // The managers hear of the device as created first and as reset second, the resources
        // ahead of the UI manager. The destructor reports lost and destroyed with the UI manager
        // first.
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device_);
        resources.OnDeviceReset(device_);
        Check(manager.OnDeviceCreated(device_), "sprite batch creation");
        Check(manager.OnDeviceReset(device_, device_.BackBuffer()), "sprite batch reset");
        {
            // The frame lives just for this block. What the panel needs from the constants is
            // whatever loading them leaves outside the frame, so this must come before the panel
            // is built.
            UI::Frame constants;
            constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        }
        root_ = std::make_unique<UI::UIRoot>();
        Check(root_->OnScreenResized(&device_), "screen resize");
        Platform::SetMainWindow(&window_);
        // Mouse and key messages posted by Click and Key reach the UI through this procedure when
        // Pump dispatches them. It captures this and uses root_, so the destructor unhooks it
        // before the root goes.
        window_.SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                    Platform::LPARAM lParam) -> intptr_t {
            root_->HandleMessage(&window, message, wParam, lParam);
            return 0;
        });

        // Filled in before the panel exists, because the source below hands the panel a pointer to
        // this member instead of a copy.
        caps_.maxAnisotropy = 16;
        caps_.backBufferFormatUsable = true;
        caps_.displayModes = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
        caps_.multisamples = {{0, 0}, {1, 0}, {1, 1}, {1, 3}};
        Settings::GraphicsSource source;
        // Reads the config at the time of the call, so the panel gets the settings then in force
        // and not those at construction.
        source.applied = [this] { return config_.GetDisplaySettings(); };
        source.capabilities = [this]() -> const Renderer::DeviceCapabilities* { return &caps_; };
        source.adapters = [] { return std::vector<Settings::AdapterChoice>{{0, L"Headless Adapter", L"headless"}}; };
        auto panel = std::make_unique<Settings::OptionsPanel>(source);
        // Taken before release() empties the unique_ptr. The root frame's children own the panel
        // from then on, and panel_ is just a borrowed pointer that is good until root_ is reset.
        panel_ = panel.get();
        // Hidden while it joins the tree, so that the later SetVisible(true) is a real change from
        // hidden to shown, made with the parent and the close listener already in place.
        panel_->SetVisible(false);
        root_->GetRootFrame()->Children().Append(panel.release());
        panel_->CloseListeners.Add(this, &PanelSession::OnClose);
        panel_->SetVisible(true);
        root_->Update(16);
    }

    ~PanelSession()
    {
        // The config lives on after the session, and a volume change would otherwise call into an
        // audio device that is gone.
        config_.SoundVolumesChanged.Remove(this, &PanelSession::ApplyVolumes);
        window_.SetProcedure(nullptr);
        Platform::SetMainWindow(nullptr);
        // Reset by hand instead of being left to member order. The panel's source lambdas point at
        // caps_, which is declared after root_ and would be destroyed before it. The controls also
        // go while the device and the managers still work.
        root_.reset();
        UI::UIManager& manager = UI::GetUIManager();
        manager.OnDeviceLost();
        manager.OnDeviceDestroyed();
        Resource::CollectGarbage(0);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceLost();
        resources.OnDeviceDestroyed();
        // Last, when the controls that draw with these fonts are gone.
        for (const Platform::FontHandle font : fonts_) Platform::RemoveFontMemResource(font);
    }

    Settings::OptionsPanel& Panel() { return *panel_; }
    UI::UIRoot& Root() { return *root_; }
    Platform::Device& Device() { return device_; }

    // Empties the message queue through the window procedure, then runs one root update. Messages
    // that a handler posts meanwhile are taken by the same loop. Code that changes the panel
    // directly calls this afterwards to bring the root up to date.
    void Pump()
    {
        for (Platform::Message message; Platform::PeekMessage(message, true);) {
            Platform::TranslateMessage(message);
            Platform::DispatchMessage(message);
        }
        root_->Update(16);
    }

    // A left click at the control's centre; false when another control takes it there.
    bool Click(const UI::Control& control)
    {
        const UI::RectF rect = control.GetScreenRect();
        // The centre is cut to whole pixels: left 100 and right 201 give 150.5, so x is 150.
        const int x = static_cast<int>((rect.left + rect.right) * 0.5f);
        const int y = static_cast<int>((rect.top + rect.bottom) * 0.5f);
        Platform::PostMouse(&window_, Platform::WM_MOUSEMOVE, 0, x, y);
        Pump();
        const UI::Control* hover = root_->GetHover();
        // The move is pumped first so that the root knows what lies under the pointer. A child of
        // the control counts as a hit, such as a label inside a button. On a miss no button is
        // pressed, but the pointer stays where it was moved.
        if (!hover || (hover != &control && !hover->IsDescendantOf(&control))) return false;
        Platform::PostMouse(&window_, Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, x, y);
        Platform::PostMouse(&window_, Platform::WM_LBUTTONUP, 0, x, y);
        Pump();
        return true;
    }

    // Sends one edge of a key stroke. A key put down stays down across later script lines until an
    // "up" line releases it.
    void Key(Platform::WPARAM key, bool down)
    {
        Platform::PostKey(&window_, key, down, false);
        Pump();
    }

private:
    // Closing just hides the panel. The object stays in the tree, so later script lines and the
    // check for unsaved changes at the end of Walk can still use it.
    void OnClose(UI::Control* panel) { panel->SetVisible(false); }
    // The audio device follows the settings' volumes, as in the game.
    void ApplyVolumes(const float& effects, const float& music, const float& dialogue)
    {
        audio_.SetEffectsVolume(effects);
        audio_.SetMusicVolume(music);
        audio_.SetDialogueVolume(dialogue);
    }

    Settings::GameConfig& config_;
    std::vector<Platform::FontHandle> fonts_;
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    // Declared after audio_, so it is destroyed before the device it refers to.
    Audio::ScopedAudioDevice useAudio_{audio_};
    Platform::Window window_{L"Duskreach", int(kWidth), int(kHeight)};
    Platform::Device device_;
    std::unique_ptr<UI::UIRoot> root_;
    Renderer::DeviceCapabilities caps_;
    Settings::OptionsPanel* panel_ = nullptr;
};

// The match is exact and case-sensitive. RunLine turns -1 into a bad line, while Render refuses
// unknown names before it asks.
int32_t TabIndex(Settings::OptionsPanel& panel, const std::string& name)
{
    if (name == "Graphics") return panel.GraphicsIndex();
    if (name == "Sound") return panel.SoundIndex();
    if (name == "UI") return panel.UiIndex();
    if (name == "Keys") return panel.KeysIndex();
    return -1;
}

// The first control of the name under the panel, of the type asked for.
UI::Control* FindNamed(const UI::Control& parent, const std::wstring& name, int32_t typeId)
{
    // Depth first: a child is tested, then everything below it, then its next sibling. The parent
    // itself is not tested. A control with the right name but another type does not end the
    // search, and the type test is what allows RunLine to cast the result to a Slider.
    for (UI::Control* child : parent.Children().List()) {
        if (child->GetName() == name && child->IsOfType(typeId)) return child;
        if (UI::Control* found = FindNamed(*child, name, typeId)) return found;
    }
    return nullptr;
}

// Reads a whole number within the bounds or gives up on the line: "300" for a key limited to 1 to
// 254 throws BadLine.
int64_t Number(const std::string& word, int64_t low, int64_t high)
{
    const auto value = Tools::WholeNumber(word, low, high);
    if (!value) throw BadLine{};
    return *value;
}

void Dump(Settings::OptionsPanel& panel)
{
    std::cout << "button " << Platform::Utf8FromWide(panel.CloseCancelButton()->GetText()) << " save "
              << (panel.SaveButton()->IsEnabled() ? "on" : "off") << "\n";
    Settings::KeysOptionsTab& keys = *panel.Keys();
    // With no rows yet, the page is filled here so that a dump can list the bindings without a
    // "tab Keys" line before it.
    if (keys.RowCount() == 0) keys.Refresh();
    for (int32_t row = 0; row < keys.RowCount(); ++row) {
        const std::wstring text = keys.KeyLabel(row)->GetText();
        std::cout << "bind " << row << " " << keys.RowKeyCode(row) << " "
                  << (text.empty() ? std::string("-") : Platform::Utf8FromWide(text)) << "\n";
    }
}

// Carries out one script line. The words must not be empty, since the first is read at once. Each
// command checks its argument count before it touches an argument, and a BadLine thrown here is
// reported by Walk with the line's number. Commands that click go through real mouse messages and
// so fail when the control is not under the pointer.
void RunLine(PanelSession& session, const std::vector<std::string>& words)
{
    Settings::OptionsPanel& panel = session.Panel();
    const std::string& command = words[0];
    const size_t arguments = words.size() - 1;
    const auto expect = [&](size_t count) {
        if (arguments != count) throw BadLine{};
    };
    if (command == "tab") {
        expect(1);
        const int32_t index = TabIndex(panel, words[1]);
        if (index < 0) throw BadLine{};
        // The tab's button, clicked; the page already shown is only refreshed.
        if (index == panel.SelectedTab())
            panel.SelectTab(index);
        else if (!session.Click(*panel.TabContainer()->Tabs().at(static_cast<size_t>(index)).button))
            throw BadLine{};
        session.Pump();
    } else if (command == "row") {
        expect(1);
        Settings::KeysOptionsTab& keys = *panel.Keys();
        // The inner max keeps the upper bound from becoming -1 when the table is empty. Then "0"
        // still passes the range 0 to 0, and the next line rejects it.
        const auto row = static_cast<int32_t>(Number(words[1], 0, std::max(keys.RowCount() - 1, 0)));
        if (row >= keys.RowCount()) throw BadLine{};
        // A row below the table's visible part is scrolled into view first, as by its bar.
        if (UI::Scrollbar* bar = keys.Table()->VerticalBar(); bar && bar->IsVisible()) {
            // Click reads the row's rectangle, so the scroll has to be applied to the table and
            // pumped before the click.
            bar->ScrollIntoView(row);
            keys.Table()->ApplyScrollOffset();
            session.Pump();
        }
        if (!session.Click(*keys.Row(row))) throw BadLine{};
    } else if (command == "down" || command == "up") {
        expect(1);
        session.Key(static_cast<Platform::WPARAM>(Number(words[1], 1, 254)), command == "down");
    } else if (command == "slider") {
        expect(2);
        auto* slider = static_cast<UI::Slider*>(FindNamed(panel, Platform::WideFromUtf8(words[1]), UI::kSliderTypeId));
        // The value is set directly and not by a click, so nothing else would notice a slider on a
        // page that is not showing.
        if (!slider || !slider->IsShownOnScreen()) throw BadLine{};
        slider->SetValue(static_cast<int32_t>(Number(words[2], slider->minimum, slider->maximum)), true);
        session.Pump();
    } else if (command == "tick") {
        expect(1);
        // The box is clicked, not set, so the outcome depends on its state before the line.
        UI::Control* box = FindNamed(panel, Platform::WideFromUtf8(words[1]), UI::kCheckBoxTypeId);
        if (!box || !session.Click(*box)) throw BadLine{};
    } else if (command == "save" || command == "close") {
        expect(0);
        if (!session.Click(command == "save" ? *panel.SaveButton() : *panel.CloseCancelButton())) throw BadLine{};
    } else if (command == "defaults") {
        expect(0);
        // Called directly instead of through a button, so it needs its own Pump; Click already
        // ends with one.
        panel.RestoreDefaults();
        session.Pump();
    } else if (command == "reset-keys") {
        expect(0);
        if (!session.Click(*panel.Keys()->ResetButton())) throw BadLine{};
    } else if (command == "dump") {
        expect(0);
        Dump(panel);
    } else {
        throw BadLine{};
    }
}

// Splits at white space, with no quoting, so a control name containing a space cannot be given. A
// blank line yields no words.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

int Walk(const StartUp& startUp, const std::string& script, const PrintFile& printFile)
{
    // The script is read whole before startUp is called, so an unreadable script fails before the
    // settings object is made.
    std::ifstream in(script, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read " + script);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Binary mode leaves the carriage return of a CRLF script on the line; without this it
        // would end up in the error text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    Settings::GameConfig& config = startUp();
    int status = 0;
    {
        // The inner block ends the session before DropInstance, because its destructor still
        // removes a handler from the config.
        PanelSession session(config);
        for (size_t at = 0; at < lines.size() && status == 0; ++at) {
            const std::vector<std::string> words = Split(lines[at]);
            // An indented "#" also starts a comment, but one after a command does not: "tab UI #
            // x" has three arguments and is a bad line.
            if (words.empty() || words[0].starts_with("#")) continue;
            try {
                RunLine(session, words);
            } catch (const BadLine&) {
                std::cout.flush();
                std::cout << "error: line " << at + 1 << ": " << lines[at] << "\n";
                status = 1;
            }
        }
        // Printed after a bad line as well, and before unsaved changes are dropped from the
        // settings object.
        printFile(config.GetConfigFile().Path());
        // Leaving is no answer to the question: unsaved changes are not kept.
        if (session.Panel().SaveButton()->IsEnabled()) config.ReplaceFrom(session.Panel().Baseline());
    }
    Settings::GameConfig::DropInstance();
    return status;
}

int Render(const StartUp& startUp, const std::string& tab, const std::string& png)
{
    // Checked before the platform is chosen and the settings are made, so TabIndex cannot return
    // -1 below.
    if (tab != "Graphics" && tab != "Sound" && tab != "UI" && tab != "Keys")
        throw std::invalid_argument("no page " + tab);
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Settings::GameConfig& config = startUp();
    {
        PanelSession session(config);
        Settings::OptionsPanel& panel = session.Panel();
        // Selected directly, since a picture needs no click. The update that follows lets the root
        // take in the new page before it is drawn.
        panel.SelectTab(TabIndex(panel, tab));
        UI::UIRoot& root = session.Root();
        root.Update(16);
        Platform::Device& device = session.Device();
        Check(device.BeginScene(), "BeginScene");
        // Clears colour to an opaque dark grey, 16 of 255 in each channel, and depth to the far
        // value 1.0.
        Check(device.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0), "Clear");
        device.SetRenderState(Platform::D3DRS_SRGBWRITEENABLE, 1);
        root.Render();
        Check(device.EndScene(), "EndScene");
        Check(device.Present(), "Present");
        // Done inside the block, while the session's device still exists.
        if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(png))))
            throw std::runtime_error("cannot save " + png);
    }
    Settings::GameConfig::DropInstance();
    return 0;
}

}  // namespace ConfigWalk
