// The options panel.
#include "settings/options/OptionsPanel.h"

#include "settings/GameConfig.h"
#include "settings/options/GraphicsOptionsTab.h"
#include "settings/options/KeysOptionsTab.h"
#include "settings/options/OptionsDialogs.h"
#include "settings/options/OptionsUi.h"
#include "settings/options/SoundOptionsTab.h"
#include "settings/options/UiOptionsTab.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabContainer.h"

#include <algorithm>

namespace Settings {

namespace {

constexpr const wchar_t* kSaveTip = L"Click to save your changes";
constexpr const wchar_t* kCancelTip = L"Click to cancel all your changes";
constexpr const wchar_t* kDefaultsTip = L"Click to reset all settings to their defaults";
constexpr float kButtonWidth = 255.0f;
constexpr float kButtonHeight = 58.0f;
constexpr float kButtonGap = 48.0f;

// The popup is released from its unique_ptr, so the caller must hand it straight to an owner; here
// that is SetTooltipPart.
UI::Popup* MakeTip(const std::wstring& text)
{
    auto tip = std::make_unique<UI::Popup>();
    tip->SetText(text);
    return tip.release();
}

}  // namespace

// Returns the result code beside the text so that a missing key can be told from one whose text is
// empty.
std::pair<int32_t, std::wstring> GetSettingText(const File::SettingsFile& settings, const std::wstring& category,
                                                const std::wstring& key)
{
    std::wstring text;
    const int32_t result = settings.GetString(category, key, text);
    return {result, text};
}

// Works on a full copy, so the source is untouched. Names are compared by exact content: "DISPLAY"
// stays, while "Display" would be removed. The baseline, the unsaved-changes test and the defaults
// all use this filter, so other categories cannot enable Save.
std::unique_ptr<File::SettingsFile> OptionsPanel::CopyEditableSettings(const File::SettingsFile& source)
{
    auto copy = std::make_unique<File::SettingsFile>(source);
    for (const std::wstring& category : copy->GetCategoryNames())
        if (std::find_if(EditableCategories.begin(), EditableCategories.end(),
                         [&](const wchar_t* editable) { return category == editable; }) == EditableCategories.end())
            copy->RemoveCategory(category);
    return copy;
}

// The build order matters: the tabs and the button bar come first, because the steps after them
// use the buttons. The settings event is connected last, since its handler UpdateButtons needs the
// buttons, the baseline and the copy of the defaults.
OptionsPanel::OptionsPanel(const GraphicsSource& graphics)
    : UI::InGamePanel(UI::PanelPlacement::Left, L"Options", L"Art/2DArt/UIImages/IconOptionsPanel", false, true),
      config_(GameConfig::Instance()),
      baseline_(std::make_unique<File::SettingsFile>()),
      alive_(std::make_shared<OptionsPanel*>(this))
{
    SetName(L"options_panel");
    SetPropagateProperties(false);

    auto layout = std::make_unique<UI::VerticalLayout>();
    layout->SetName(L"content");
    layout->SetPropagateProperties(false);
    layout->SetAutoSize(true, true);
    layout_ = AddChild(*ContentFrame(), std::move(layout));
    layout_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    layout_->Resized.Add(this, &OptionsPanel::OnLayoutResized);
    // Held until UnlockLayout below, so the column is arranged with its whole set of children and
    // not once for each addition.
    layout_->LockLayout();

    BuildTabs(graphics);
    BuildButtonBar();

    UI::Frame* top = AddNew<UI::Frame>(*layout_);
    top->SetName(L"ornament_top");
    top->SetBackgroundImage(UI::GetImageReference(L"Art/2DArt/UIImages/PanelFrameTop"));
    top->SetWidth(static_cast<float>(top->GetBackgroundImage().Width()));
    top->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    // The ornament is created after the tabs and the button bar, so it has to be moved ahead of
    // them in the child list.
    layout_->Children().MoveToFront(top);
    UI::Frame* bottom = AddNew<UI::Frame>(*layout_);
    bottom->SetName(L"ornament_bottom");
    bottom->SetBackgroundImage(UI::GetImageReference(L"Art/2DArt/UIImages/PanelFrameBottom"));
    bottom->SetSize(static_cast<float>(bottom->GetBackgroundImage().Width()),
                    static_cast<float>(bottom->GetBackgroundImage().Height()));
    bottom->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);

    layout_->UnlockLayout();

    defaults_copy_ = CopyEditableSettings(config_.GetDefaults());
    defaults_->SetEnabled(DiffersFromDefaults());
    config_.SettingChanged.Add(this, &OptionsPanel::OnSettingChanged);
}

// The panel does not own config_, so a handler left on SettingChanged could be called on a
// destroyed panel.
OptionsPanel::~OptionsPanel()
{
    config_.SettingChanged.Remove(this, &OptionsPanel::OnSettingChanged);
    layout_->Resized.Remove(this, &OptionsPanel::OnLayoutResized);
    tabs_->TabSelected.Remove(this, &OptionsPanel::OnTabSelected);
    // The dialog may outlive the panel in the root frame: its answers then reach nobody.
    *alive_ = nullptr;
}

// AddTab returns the page but not its position, so the index is found by searching the tab list
// for that page. If it is not there, the index is -1, which RefreshTab ignores.
UI::Frame* OptionsPanel::AddPage(const std::wstring& name, int32_t& index)
{
    UI::Frame* page = tabs_->AddTab(name);
    const std::vector<UI::TabEntry>& list = tabs_->Tabs();
    const auto found = std::find_if(list.begin(), list.end(), [&](const UI::TabEntry& tab) { return tab.page == page; });
    index = found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
    page->SetPropagateProperties(false);
    return page;
}

void OptionsPanel::BuildTabs(const GraphicsSource& graphics)
{
    auto tabs = std::make_unique<UI::TabContainerItemPopup>();
    tabs_ = AddChild(*layout_, std::move(tabs));
    tabs_->SetName(L"options_tab_container");
    tabs_->SetFont(ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    tabs_->SetForegroundColour(ConstantColour(L"$globalLabelTextColour"));
    // The container is sized and laid out before pages are added, because the Keys page reads its
    // page's width and height when it is constructed.
    tabs_->SetSize(kTabWidth, kTabHeight);
    tabs_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    tabs_->tab_alignment = UI::kTabsCentre;
    tabs_->Layout();

    UI::Frame* graphicsPage = AddPage(L"Graphics", graphicsIndex_);
    graphics_ = AddNew<GraphicsOptionsTab>(*graphicsPage, graphics);
    UI::Frame* sound = AddPage(L"Sound", soundIndex_);
    sound_ = AddNew<SoundOptionsTab>(*sound);
    UI::Frame* ui = AddPage(L"UI", uiIndex_);
    ui_ = AddNew<UIOptionsTab>(*ui);
    UI::Frame* keys = AddPage(L"Keys", keysIndex_);
    keys_ = AddNew<KeysOptionsTab>(*keys, keys->GetWidth(), keys->GetHeight());
    // Connected after the four pages exist, so a selection made while tabs are being added cannot
    // reach RefreshTab with page pointers still null.
    tabs_->TabSelected.Add(this, &OptionsPanel::OnTabSelected);
}

void OptionsPanel::BuildButtonBar()
{
    auto bar = std::make_unique<UI::Frame>();
    bar->SetName(L"button_bar");
    bar->SetBackgroundImage(UI::GetImageReference(L"Art/2DArt/UIImages/ButtonFrame"));
    bar->SetSize(static_cast<float>(bar->GetBackgroundImage().Width()),
                 static_cast<float>(bar->GetBackgroundImage().Height()));
    std::array<std::wstring, 8> pieces = BorderNames(L"Border3");
    pieces[1].clear();   // no top piece
    UI::FrameBorder border = UI::MakeFrameBorder(pieces);
    border.tint = ConstantColour(L"$defaultTabColour");
    // The border is drawn outside the bar, so its edge widths are reserved as margin. The top
    // margin is zero because the top piece was removed.
    bar->SetMargin(border.LeftEdge(), 0.0f, border.RightEdge(), border.BottomEdge());
    bar->SetBorder(border);
    bar->SetBorderPosition(UI::kBorderOutside);
    buttonBar_ = AddChild(*layout_, std::move(bar));
    buttonBar_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);

    const auto button = [&](const wchar_t* name, const wchar_t* label, float x) {
        auto made = std::make_unique<UI::Button>(true);
        made->SetName(name);
        made->SetSize(kButtonWidth, kButtonHeight);
        made->SetPosition(x, 11.0f);
        made->SetText(label);
        return AddChild(*buttonBar_, std::move(made));
    };
    save_ = button(L"save", L"Save", 17.0f);
    save_->SetTooltipPart(1, MakeTip(kSaveTip));
    save_->Clicked.Add(this, &OptionsPanel::Save);
    // The enabled state of Save doubles as the panel's "has unsaved changes" flag: CloseOrCancel
    // and OnVisibilityChanged both read it.
    save_->SetEnabled(false);
    close_ = button(L"close", L"Close", save_->GetX() + save_->GetWidth() + kButtonGap);
    close_->Clicked.Add(this, &OptionsPanel::CloseOrCancel);
    defaults_ = button(L"defaults", L"Defaults", close_->GetX() + close_->GetWidth() + kButtonGap);
    defaults_->SetTooltipPart(1, MakeTip(kDefaultsTip));
    defaults_->Clicked.Add(this, &OptionsPanel::RestoreDefaults);
    defaults_->SetEnabled(false);
    defaults_->SetVisible(false);
    // The bar is as large as its image, and at least as large as the buttons it shows.
    buttonBar_->SetSize(std::max(buttonBar_->GetWidth(), close_->GetX() + kButtonWidth + 17.0f),
                        std::max(buttonBar_->GetHeight(), 11.0f + kButtonHeight + 11.0f));
}

// Plain centring comes first and the reserve can then only move the content up. With a body of
// 1200, a reserve of 100 and content of 1000, centring gives 100 and the reserve (1200 - 100 -
// 1000) / 2 = 50, so 50 is used. Content of 1150 would give -25, which becomes 0.
void OptionsPanel::OnLayoutResized(UI::Control*)
{
    layout_->CentreVertically();
    const UI::Control* body = layout_->GetParent();
    if (bottomReserve_ <= 0.0f || body == nullptr) return;
    // Centred in the room the reserve leaves, and never above the body's top when the
    // content is taller than that room.
    const float y = std::max(0.0f, (body->GetHeight() - bottomReserve_ - layout_->GetHeight()) / 2.0f);
    if (y < layout_->GetY()) layout_->SetY(y);
}

void OptionsPanel::SetBottomReserve(float units)
{
    bottomReserve_ = units;
    OnLayoutResized(nullptr);
}

// Choosing another tab reaches RefreshTab through the container's TabSelected event. The tab
// already selected is refreshed directly, so the call does not depend on that event being raised
// again.
void OptionsPanel::SelectTab(int32_t index)
{
    if (index == tabs_->GetSelectedTab())
        RefreshTab(index);
    else
        tabs_->SelectTab(index);
}

int32_t OptionsPanel::SelectedTab() const
{
    return tabs_->GetSelectedTab();
}

// Assigns into the existing object instead of replacing it, so a reference obtained from
// Baseline() stays valid.
void OptionsPanel::TakeBaseline()
{
    baseline_->Assign(*CopyEditableSettings(config_.GetConfigFile()));
}

// Compares contents instead of remembering that something changed, so a setting put back to its
// old value disables Save again. It runs on each settings event, and Save, Cancel and Discard call
// it themselves after their work.
void OptionsPanel::UpdateButtons()
{
    const bool changed = !CopyEditableSettings(config_.GetConfigFile())->Equals(*baseline_);
    save_->SetEnabled(changed);
    if (changed) {
        close_->SetText(L"Cancel");
        close_->SetTooltipPart(1, MakeTip(kCancelTip));
    } else {
        // The cancel tip exists only after a change has been seen, so its presence is checked
        // before it is deleted.
        if (close_->GetTooltipPart(1)) close_->DeleteTooltipPart(1);
        close_->SetText(L"Close");
    }
    defaults_->SetEnabled(DiffersFromDefaults());
}

// Walks the defaults, so a live key that has no default is not a difference, while a default
// missing from the live settings is. Values are compared as text: "1" and "1.0" differ. While the
// Defaults button is hidden, the answer is false without a comparison.
bool OptionsPanel::DiffersFromDefaults() const
{
    if (!defaults_->IsVisible()) return false;
    const std::unique_ptr<File::SettingsFile> live = CopyEditableSettings(config_.GetConfigFile());
    for (const auto& [category, keys] : defaults_copy_->All())
        for (const auto& [key, text] : keys) {
            const auto [result, value] = GetSettingText(*live, category, key);
            if (result != File::SettingsFile::kFound || value != text) return true;
        }
    return false;
}

void OptionsPanel::RefreshTab(int32_t index)
{
    // Page indices are -1 until their tab is found, so a negative index must stop here: it could
    // match such a page and call through a null pointer.
    if (index < 0) return;
    if (index == graphicsIndex_)
        graphics_->Refresh();
    else if (index == soundIndex_)
        sound_->Refresh();
    else if (index == uiIndex_)
        ui_->Refresh();
    else if (index == keysIndex_)
        keys_->Refresh();
}

// The baseline must be taken before the buttons are updated; otherwise they would be compared with
// the old baseline and Save would stay enabled.
void OptionsPanel::Save(UI::Control*)
{
    config_.Save();
    TakeBaseline();
    UpdateButtons();
}

// With nothing to save, this closes the panel. Otherwise it restores the baseline, writes it to
// the file and leaves the panel open, and UpdateButtons turns the button back into Close.
void OptionsPanel::CloseOrCancel(UI::Control*)
{
    if (!save_->IsEnabled()) {
        Close();
        return;
    }
    config_.ReplaceFrom(*baseline_);
    config_.Save();
    UpdateButtons();
}

// Changes the live settings but neither writes the file nor moves the baseline, so Cancel can
// still bring back the settings from before.
void OptionsPanel::RestoreDefaults(UI::Control*)
{
    config_.ReplaceFrom(*defaults_copy_);
}

// Restores the baseline as Cancel does, but without looking at the Save button, because it answers
// the dialog after the panel has been hidden.
void OptionsPanel::DiscardChanges(UI::Control*)
{
    config_.ReplaceFrom(*baseline_);
    config_.Save();
    UpdateButtons();
}

// Showing the panel starts an editing session with a new baseline; hiding it with Save enabled
// raises the question. The changes stay live until the dialog is answered, through Save or
// DiscardChanges.
void OptionsPanel::OnVisibilityChanged()
{
    UI::InGamePanel::OnVisibilityChanged();
    if (!dialog_) {
        dialog_ = MakeRootDialog(*this, ownedDialog_);
        // The handlers hold a shared copy of alive_ instead of the panel pointer, so the check is
        // still valid after the panel is destroyed. They are added after the dialog's own Hide.
        dialog_->SaveButton()->Clicked.AddFixed([alive = alive_](UI::Control*) {
            if (*alive) (*alive)->Save();
        });
        dialog_->DontSaveButton()->Clicked.AddFixed([alive = alive_](UI::Control*) {
            if (*alive) (*alive)->DiscardChanges();
        });
    }
    // A dialog made before the panel joined a root moves to the root frame once it has one.
    AdoptIntoRoot(*this, ownedDialog_);
    if (IsVisible()) {
        // The baseline comes first because UpdateButtons compares against it. Changes made to the
        // settings while the panel was hidden thus count as its starting point, not as unsaved
        // edits.
        TakeBaseline();
        RefreshTab(tabs_->GetSelectedTab());
        UpdateButtons();
    } else if (save_->IsEnabled()) {
        // A dialog without a parent has no siblings to be reordered among, so that step is skipped
        // and it is simply shown.
        if (UI::Control* parent = dialog_->GetParent()) parent->Children().MoveToBack(dialog_);
        dialog_->ShowFocused();
    }
}

void OptionsPanel::OnScreenResized(UI::ScreenSize size)
{
    UI::InGamePanel::OnScreenResized(size);
    UpdateButtons();
}

}  // namespace Settings
