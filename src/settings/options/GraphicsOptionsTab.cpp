// The Graphics page of the options panel.
#include "settings/options/GraphicsOptionsTab.h"

#include "settings/options/OptionsDialogs.h"
#include "settings/options/OptionsUi.h"
#include "ui/UIRoot.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Popup.h"

#include <algorithm>

namespace Settings {

namespace {

// Fills a table of combo and check boxes from the settings in effect and the device's
// capabilities, and turns the selected entries back into a DisplaySettings. The adapter,
// resolution and antialiasing boxes each have a vector running parallel to their items, so box and
// vector must change together. A changed choice only updates the Apply button; a click on it takes
// a snapshot of the configuration and parks the choice in pending_, which Update writes on a later
// frame. Revert loads the snapshot and queues the old settings the same way. Screen shake bypasses
// this and goes straight to config_.
constexpr int32_t kLongList = 600;
constexpr int32_t kShortList = 244;
// This and the next constant are item indices in the display mode box, so they must follow the
// order in which the constructor adds the entries.
constexpr int32_t kWindowedFullscreenEntry = 2;
constexpr int32_t kFullscreenEntry = 1;

// Selects the first entry whose value is the value, raising nothing.
void SelectValue(UI::ComboBox& box, int32_t value)
{
    // With duplicate values the first entry wins; if no entry has the value, the selection stays
    // as it was.
    for (size_t i = 0; i < box.items.size(); ++i)
        if (box.items[i].value == value) {
            box.SetSelectedIndex(static_cast<int32_t>(i));
            return;
        }
}

// The chosen entry's value, or the fallback without a choice.
int32_t ChosenValue(const UI::ComboBox& box, int32_t fallback)
{
    // The cast to unsigned covers both bounds in one test: an index of -1 becomes 4294967295,
    // which is past the end, and gives the fallback.
    const int32_t index = box.GetSelectedIndex();
    return static_cast<uint32_t>(index) < box.items.size() ? box.items[static_cast<size_t>(index)].value : fallback;
}

// Looks the selected index up in the vector parallel to the box, or gives null without a valid
// choice. The pointer goes into the vector, so it must not be kept across a Refresh.
template <class T>
const T* Chosen(const UI::ComboBox& box, const std::vector<T>& values)
{
    const int32_t index = box.GetSelectedIndex();
    return static_cast<uint32_t>(index) < values.size() ? &values[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

std::wstring FormatResolution(uint32_t width, uint32_t height)
{
    return std::to_wstring(width) + L"x" + std::to_wstring(height);
}

GraphicsOptionsTab::GraphicsOptionsTab(const GraphicsSource& source)
    : config_(GameConfig::Instance()), source_(source), alive_(std::make_shared<GraphicsOptionsTab*>(this))
{
    SetName(L"graphics_options");
    SetAutoSpan(true, true);
    SetPropagateProperties(false);
    table_ = BuildOptionsTable(*this);

    adapter_ = AddCombo(L"Adapter", L"adapter", kLongList);
    displayMode_ = AddCombo(L"Display Mode", L"display_mode", kLongList);
    // Windowed and Fullscreen share the value 0 because the value is only the window mode.
    // Fullscreen is told apart by its index, which is why this box is not selected through
    // SelectValue.
    displayMode_->AddItem(L"Windowed", 0);
    displayMode_->AddItem(L"Fullscreen", 0);
    displayMode_->AddItem(L"Windowed Fullscreen", 1);
    resolution_ = AddCombo(L"Resolution", L"resolution", kLongList);
    vsync_ = AddBox(L"VSync", L"vsync");
    shadowType_ = AddCombo(L"Shadow Type", L"shadow_type", kShortList);
    antialias_ = AddCombo(L"Antialiasing Quality", L"antialias", kShortList);
    textureQuality_ = AddCombo(L"Texture Quality", L"texture_quality", kShortList);
    textureFiltering_ = AddCombo(L"Texture Filtering", L"texture_filtering", kShortList);
    postProcessing_ = AddBox(L"Post Processing", L"post_processing");
    screenShake_ = AddBox(L"Screen Shake", L"screen_shake");

    const int32_t row = AddOptionRow(*table_);
    auto apply = std::make_unique<UI::Button>(true);
    apply->SetName(L"apply");
    apply->SetText(L"Apply Display Settings");
    apply->SetSize(kOptionControlWidth, OptionButtonHeight());
    auto tip = std::make_unique<UI::Popup>();
    tip->SetText(L"Click to apply your display settings changes");
    apply->SetTooltipPart(1, tip.release());
    apply_ = PlaceOptionControl(*table_, std::move(apply), row);
    apply_->SetEnabled(false);

    // Connected only after all the boxes exist: OnChoiceChanged ends in ReadChosenSettings, which
    // dereferences each display box, and in apply_.
    for (UI::ComboBox* box : {adapter_, displayMode_, resolution_, shadowType_, antialias_, textureQuality_,
                              textureFiltering_})
        box->SelectionChanged.Add(this, &GraphicsOptionsTab::OnChoiceChanged);
    vsync_->CheckedChanged.Add(this, &GraphicsOptionsTab::OnChoiceChanged);
    postProcessing_->CheckedChanged.Add(this, &GraphicsOptionsTab::OnChoiceChanged);
    // Has a handler of its own, since screen shake is not part of DisplaySettings and must not
    // affect the Apply button.
    screenShake_->CheckedChanged.Add(this, &GraphicsOptionsTab::OnScreenShakeToggled);
    apply_->Clicked.Add(this, &GraphicsOptionsTab::OnApplyClicked);

    config_.DisplaySettingsChanged.Add(this, &GraphicsOptionsTab::OnDisplaySettingsChanged);
    config_.SettingChanged.Add(this, &GraphicsOptionsTab::OnSettingChanged);
}

GraphicsOptionsTab::~GraphicsOptionsTab()
{
    // config_ refers to the shared GameConfig instance, not to something the tab owns, so a
    // handler left behind would be called on a destroyed tab.
    config_.DisplaySettingsChanged.Remove(this, &GraphicsOptionsTab::OnDisplaySettingsChanged);
    config_.SettingChanged.Remove(this, &GraphicsOptionsTab::OnSettingChanged);
    // The keep dialog stays in the root frame: its events then reach nobody.
    *alive_ = nullptr;
}

UI::ComboBox* GraphicsOptionsTab::AddCombo(const std::wstring& description, const std::wstring& name,
                                           int32_t listHeight)
{
    const int32_t row = AddOptionRow(*table_);
    SetOptionDescription(*table_, description, row);
    auto box = std::make_unique<UI::ComboBox>();
    box->SetName(name);
    box->SetSize(kOptionControlWidth, OptionButtonHeight());
    box->SetDropHeight(listHeight);
    return PlaceOptionControl(*table_, std::move(box), row);
}

UI::CheckBox* GraphicsOptionsTab::AddBox(const std::wstring& description, const std::wstring& name)
{
    const int32_t row = AddOptionRow(*table_);
    SetOptionDescription(*table_, description, row);
    auto box = std::make_unique<UI::CheckBox>();
    box->SetName(name);
    box->SetSize(OptionButtonHeight(), OptionButtonHeight());
    return PlaceOptionControl(*table_, std::move(box), row);
}

// Rebuilds the lists and selects what is in effect, so choices not yet applied are replaced.
// Without capabilities it returns before touching a box. source_.applied is called without a test
// for an empty function, unlike the other two, so a source has to provide it.
void GraphicsOptionsTab::Refresh()
{
    const Renderer::DeviceCapabilities* caps = source_.capabilities ? source_.capabilities() : nullptr;
    if (!caps) return;
    const DisplaySettings applied = source_.applied();

    adapter_->Clear();
    adapters_ = source_.adapters ? source_.adapters() : std::vector<AdapterChoice>{};
    // The entries follow the ordinals, and adapters with equal ordinals keep the order the source
    // gave them. It must come before the items are added, as an item's index is its place in this
    // vector.
    std::stable_sort(adapters_.begin(), adapters_.end(),
                     [](const AdapterChoice& a, const AdapterChoice& b) { return a.ordinal < b.ordinal; });
    for (size_t i = 0; i < adapters_.size(); ++i) adapter_->AddItem(adapters_[i].displayText, static_cast<int32_t>(i));
    // With fewer than two adapters there is nothing to choose.
    adapter_->SetEnabled(adapters_.size() >= 2);

    const auto modes = static_cast<int32_t>(displayMode_->items.size());
    // Fullscreen is tested first and outranks the window mode. Otherwise mode 0 selects entry 0
    // and mode 1 selects entry 2; another mode leaves the selection alone.
    if (applied.fullscreen) {
        if (modes >= 2) displayMode_->SetSelectedIndex(kFullscreenEntry);
    } else if (applied.windowMode == 0) {
        displayMode_->SetSelectedIndex(0);
    } else if (applied.windowMode == 1 && modes >= 3) {
        displayMode_->SetSelectedIndex(kWindowedFullscreenEntry);
    }

    // Comes after the display mode has been selected, because the resolution box is enabled or
    // disabled by that selection.
    FillResolutionChoices(caps->displayModes, applied);

    shadowType_->Clear();
    for (const ShadowTypeRow& row : kShadowTypes) shadowType_->AddItem(row.displayName, row.id);

    antialias_->Clear();
    antialiasModes_.clear();
    // Post processing with an unusable back buffer format leaves no antialiasing choice, so the
    // box holds a single disabled Off entry. The test uses the applied setting, not the state of
    // the check box.
    if (applied.postProcessing && !caps->backBufferFormatUsable) {
        antialias_->SetEnabled(false);
        antialias_->AddItem(L"Off", 0);
        antialiasModes_.push_back({false, 0});
    } else {
        antialias_->SetEnabled(true);
        for (const Renderer::DeviceCapabilities::Multisample& sample : caps->multisamples) {
            const AntialiasMode mode{sample.type != 0, static_cast<int32_t>(sample.quality)};
            // The label is the quality level plus one, so type 2 with quality 0 reads "1" and with
            // quality 3 reads "4"; type 0 reads "Off". The sum is done in 64 bits so that the
            // largest level cannot overflow.
            const int32_t index = antialias_->AddItem(
                mode.enabled ? std::to_wstring(static_cast<int64_t>(mode.level) + 1) : std::wstring(L"Off"),
                static_cast<int32_t>(antialiasModes_.size()));
            antialiasModes_.push_back(mode);
            if (mode == applied.antialias) antialias_->SetSelectedIndex(index);
        }
    }

    textureQuality_->Clear();
    textureQuality_->AddItem(L"Medium", 1);
    textureQuality_->AddItem(L"High", 0);
    SelectValue(*textureQuality_, applied.textureQuality);

    textureFiltering_->Clear();
    textureFiltering_->AddItem(L"Trilinear Filtering", 1);
    // Offers the powers of two up to the device's limit: a maximum of 16 gives 2, 4, 8 and 16, and
    // a maximum of 1 gives none. The 64-bit counter keeps the doubling from wrapping round for a
    // very large limit.
    for (uint64_t n = 2; n <= caps->maxAnisotropy; n *= 2)
        textureFiltering_->AddItem(std::to_wstring(n) + L"x Anisotropic Filtering", static_cast<int32_t>(n));

    vsync_->SetChecked(applied.vsync, false);
    SelectValue(*shadowType_, applied.shadowType);
    SelectValue(*textureFiltering_, applied.textureFiltering);
    postProcessing_->SetChecked(applied.postProcessing, false);
    screenShake_->SetChecked(config_.GetScreenShake(), false);
    // Stays last: the boxes now show the settings in effect, and a selection above that reached
    // OnChoiceChanged could have enabled the button while they were half filled.
    apply_->SetEnabled(false);
}

void GraphicsOptionsTab::FillResolutionChoices(const std::vector<Renderer::DeviceCapabilities::Mode>& modes,
                                               const DisplaySettings& applied)
{
    resolution_->Clear();
    resolutions_.clear();
    bool matched = false;
    for (const Renderer::DeviceCapabilities::Mode& mode : modes) {
        const Resolution size{static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height)};
        const int32_t index =
            resolution_->AddItem(FormatResolution(mode.width, mode.height), static_cast<int32_t>(resolutions_.size()));
        resolutions_.push_back(size);
        // There is no break, so if the device lists the same size more than once, the last of them
        // ends up selected.
        if (size.width == applied.width && size.height == applied.height) {
            resolution_->SetSelectedIndex(index);
            matched = true;
        }
    }
    // A size the device does not list, such as a window dragged to 1000x700, gets an entry
    // "1000x700 (Custom)" of its own. Without it the box could not show the current size, and
    // ReadChosenSettings would not return it.
    if (!matched) {
        customResolution_ = {applied.width, applied.height};
        const int32_t index = resolution_->AddItem(
            FormatResolution(static_cast<uint32_t>(applied.width), static_cast<uint32_t>(applied.height)) +
                L" (Custom)",
            static_cast<int32_t>(resolutions_.size()));
        resolutions_.push_back(customResolution_);
        resolution_->SetSelectedIndex(index);
    }
    // Windowed fullscreen leaves no resolution to pick. UpdateApplyButton repeats this rule when
    // the display mode changes.
    resolution_->SetEnabled(displayMode_->GetSelectedIndex() != kWindowedFullscreenEntry);
}

// Builds the settings from the boxes alone; a box without a valid selection leaves the default or
// the fallback. The result is compared with the applied settings, so a field not filled here would
// count as a difference.
DisplaySettings GraphicsOptionsTab::ReadChosenSettings() const
{
    DisplaySettings chosen;
    if (const AdapterChoice* adapter = Chosen(*adapter_, adapters_))
        chosen.adapter = static_cast<uint32_t>(adapter->ordinal);
    chosen.windowMode = ChosenValue(*displayMode_, 0);
    // Decided by index, because the entry's value is 0 for Windowed too.
    chosen.fullscreen = displayMode_->GetSelectedIndex() == kFullscreenEntry;
    chosen.vsync = vsync_->checked;
    chosen.postProcessing = postProcessing_->checked;
    chosen.shadowType = ChosenValue(*shadowType_, chosen.shadowType);
    if (const AntialiasMode* mode = Chosen(*antialias_, antialiasModes_)) chosen.antialias = *mode;
    chosen.textureQuality = ChosenValue(*textureQuality_, 0);
    chosen.textureFiltering = ChosenValue(*textureFiltering_, 0);
    if (const Resolution* size = Chosen(*resolution_, resolutions_)) {
        chosen.width = size->width;
        chosen.height = size->height;
    }
    return chosen;
}

void GraphicsOptionsTab::UpdateApplyButton()
{
    // Choosing the old value again disables the button, as the comparison is with the settings in
    // effect and not with the last choice.
    apply_->SetEnabled(!ReadChosenSettings().Equals(source_.applied()));
    resolution_->SetEnabled(displayMode_->GetSelectedIndex() != kWindowedFullscreenEntry);
}

void GraphicsOptionsTab::OnApplyClicked(UI::Control*)
{
    // Must be taken before the request is carried out, as Revert goes back to this state. It holds
    // the whole configuration, not only the display settings.
    snapshot_.Assign(config_.GetConfigFile());
    RequestDisplaySettings(ReadChosenSettings(), true);
    apply_->SetEnabled(false);
}

// Queues the settings for Update instead of writing them here. Settings equal to those in effect
// queue nothing and show no dialog; a newer request replaces one still waiting.
void GraphicsOptionsTab::RequestDisplaySettings(const DisplaySettings& settings, bool showDialog)
{
    if (settings.Equals(source_.applied())) return;
    pending_ = std::make_unique<DisplaySettings>(settings);
    if (!showDialog) return;
    if (!keepDialog_) CreateKeepDialog();
    keepDialog_->ShowApplying();
}

void GraphicsOptionsTab::CreateKeepDialog()
{
    keepDialog_ = MakeRootDialog(*this, ownedDialog_);
    // Keeping needs nothing: the new settings simply stay.
    keepDialog_->Kept.AddFixed([] {});
    // Captures the shared cell and not this, because the dialog can outlive the tab. The
    // destructor sets the cell to null, and a late Reverted then does nothing.
    keepDialog_->Reverted.AddFixed([alive = alive_] {
        if (*alive) (*alive)->Revert();
    });
}

void GraphicsOptionsTab::Update(float now, float elapsed)
{
    UI::Frame::Update(now, elapsed);
    if (!pending_) return;
    // wait_ is true when a request arrives, so the first Update only clears it and the second one
    // applies. It is set again at the end for the next request.
    if (wait_) {
        // One frame shows "Applying display settings." before the device is reset.
        wait_ = false;
        return;
    }
    config_.SetDisplaySettings(*pending_);
    config_.NotifyDisplaySettings();
    // Cleared only after the write, which reads from it; left in place, it would apply the same
    // settings again and again.
    pending_.reset();
    if (keepDialog_) {
        keepDialog_->AskToKeep();
        if (UI::Control* parent = keepDialog_->GetParent()) parent->Children().MoveToBack(keepDialog_);
    }
    wait_ = true;
}

void GraphicsOptionsTab::Revert()
{
    // A revert while the settings are still being applied (Escape on "Applying") ends
    // that too: nothing is applied behind a hidden question.
    pending_.reset();
    wait_ = true;
    config_.RestoreFrom(snapshot_);
    // Runs after the restore, so it reads the old settings back from config_. If they are already
    // in effect, as when the new ones were never applied, nothing is queued.
    RequestDisplaySettings(config_.GetDisplaySettings(), false);
    apply_->SetEnabled(false);
    if (keepDialog_) keepDialog_->SetVisible(false);
}

void GraphicsOptionsTab::OnScreenResized(UI::ScreenSize size)
{
    UI::Frame::OnScreenResized(size);
    // The applied size may have changed, which can move the selection to another resolution or to
    // a custom entry.
    Refresh();
}

void GraphicsOptionsTab::OnDisplaySettingsChanged(DisplaySettings& announced)
{
    // When the announced settings match the boxes, as after a plain Apply, the lists are left
    // alone; a change from elsewhere rebuilds them.
    if (!ReadChosenSettings().Equals(announced)) Refresh();
}

void GraphicsOptionsTab::OnSettingChanged(const std::wstring& category, const std::wstring& key)
{
    // Keeps the box right when something other than this page changes the setting.
    if (category == L"DISPLAY" && key == L"screen_shake") screenShake_->SetChecked(config_.GetScreenShake(), false);
}

void GraphicsOptionsTab::OnScreenShakeToggled()
{
    config_.SetScreenShake(screenShake_->checked);
}

}  // namespace Settings
