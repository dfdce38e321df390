// The Keys page of the options panel.
#include "settings/options/KeysOptionsTab.h"

#include "settings/GameConfig.h"
#include "settings/options/OptionsUi.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Table.h"

#include <algorithm>

namespace Settings {

namespace {

// Shows one table row per action and lets the player bind a key by clicking a row and pressing the
// key. The row vector and codes_ run parallel, and a row's index doubles as its action number when
// the bindings are written back. A click starts a capture by giving the row the focus, and losing
// the focus ends it and restores the old binding. A key release that names a known key therefore
// drops the focus first and writes the new binding after that. Changes made elsewhere come in
// through SettingChanged, and snapshot_ is the baseline that decides which rows are coloured as
// changed.
constexpr float kDescriptionColumnWidth = 600.0f;
constexpr float kCellInset = 10.0f;

// Gives an empty string for a code that is not in the table.
std::wstring KeyName(const GameConfig& config, int32_t code)
{
    const KeyNameEntry* entry = config.GetKeyNameTable().FindByCode(code);
    return entry ? entry->name : std::wstring();
}

}  // namespace

KeysOptionsTab::KeysOptionsTab(float width, float height) : config_(GameConfig::Instance()), width_(width)
{
    SetName(L"keys_options");
    SetSize(width, height);
    SetPropagateProperties(false);
    const float buttonHeight = ConstantNumber(L"$buttonHeight");

    auto reset = std::make_unique<UI::Button>(true);
    reset->SetName(L"reset_keys");
    reset->SetText(L"Reset Keys to Defaults");
    reset->SetSize(0.4f * width, buttonHeight);
    // Keeps the button 15 from the right edge: with a width of 1000 it is 400 wide and starts at
    // 585.
    reset->SetPosition(width - reset->GetWidth() - 15.0f, 20.0f);
    reset_ = AddChild(*this, std::move(reset));
    reset_->Clicked.Add(this, &KeysOptionsTab::OnResetKeys);

    UI::AdvancedLabel* title = AddNew<UI::AdvancedLabel>(*this);
    title->SetName(L"title");
    title->SetFont(ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    title->SetAutoSize(true, true);
    title->SetText(L"Bindings");
    title->SetForegroundColour(ConstantColour(L"$globalTitleTextColour"));
    // Centres the title on the button's middle line. It needs the title's height, so font, auto
    // size and text are set before it.
    title->SetPosition(15.0f, reset_->GetY() + reset_->GetHeight() * 0.5f - title->GetHeight() * 0.5f);

    auto table = std::make_unique<UI::Table>();
    table->SetName(L"bindings");
    table->SetPosition(15.0f, reset_->GetY() + reset_->GetHeight() + 15.0f);
    // Ends the table 15 above the bottom edge: with a height of 700 and buttons of 40 it starts at
    // 75 and is 610 high, which reaches 685.
    table->SetSize(width - 30.0f, height - 15.0f - buttonHeight - 15.0f - 15.0f - 5.0f);
    table->row_height = buttonHeight;
    table->SetFont(ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    table->SetBorder(UI::MakeFrameBorder(BorderNames(L"Border2")));
    table->SetBorderPosition(UI::kBorderOutside);
    table->SetBackgroundImage(UI::GetImageReference(L"Art/2DArt/UIImages/Background1"));
    table->SetBackgroundDisplayType(UI::kBackgroundTile);
    table->horizontal_policy = UI::kScrollbarOff;
    table->vertical_policy = UI::kScrollbarAsNeeded;
    table->SetAutoSize(false, false);
    table_ = AddChild(*this, std::move(table));
    table_->ColumnHeadersFrame()->SetVisible(false);
    descriptionColumn_ = table_->AddColumn(L"Description", kDescriptionColumnWidth);
    keyColumn_ = table_->AddColumn(L"Key", width - kDescriptionColumnWidth);
    table_->LayoutHeader();

    config_.SettingChanged.Add(this, &KeysOptionsTab::OnSettingChanged);
}

KeysOptionsTab::~KeysOptionsTab()
{
    // config_ is the shared instance, so the handler has to go before the tab does.
    config_.SettingChanged.Remove(this, &KeysOptionsTab::OnSettingChanged);
}

void KeysOptionsTab::Refresh()
{
    // Sets the baseline first, so the fill compares the bindings with themselves and marks no row
    // as changed.
    snapshot_ = config_.GetActionKeys();
    FillBindings(snapshot_);
}

// Appends a table row and its entry in rows_. The action indexes the descriptions unchecked, so
// the caller must have tested its range, and the caller also adds the matching entry to codes_.
void KeysOptionsTab::AddRow(int32_t action, const std::wstring& keyName)
{
    UI::TableRow* row = table_->AddRow();
    const int32_t index = row->GetIndex();
    // The cells and labels ignore the mouse so that a press goes to the row, which has the
    // handlers and is what IndexOf looks for.
    for (UI::Frame* cell : row->Cells()) cell->SetMouseEnabled(false);

    UI::AdvancedLabel* description =
        table_->SetCellText(descriptionColumn_, index, ActionKeyDescriptions[static_cast<size_t>(action)]);
    description->SetMouseEnabled(false);
    description->SetForegroundColour(ConstantColour(L"$globalTextColour"));
    description->SetHorizontalAnchor(UI::kAnchorInsideLeft, kCellInset);
    description->CentreVertically();

    BindingRow made;
    made.row = row;
    made.key = table_->SetCellText(keyColumn_, index, keyName);
    made.key->SetMouseEnabled(false);
    made.key->SetFont(ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    made.key->CentreVertically();

    // A child of the key label, hidden until a capture starts on this row.
    made.prompt = AddNew<UI::AdvancedLabel>(*made.key);
    made.prompt->SetName(L"prompt");
    made.prompt->SetFont(ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    made.prompt->SetAutoSize(true, true);
    made.prompt->SetMouseEnabled(false);
    made.prompt->SetPixelBorderColour(ConstantColour(L"$globalBorderColour"));
    made.prompt->SetBackgroundColour(0xFD000000u);
    made.prompt->SetText(L"Press a key\n\t(Press [Esc] to cancel)");
    made.prompt->SetPosition(80.0f, 60.0f);
    made.prompt->SetVisible(false);

    row->SetMouseEnabled(true);
    row->SetKeyboardEnabled(true);
    row->SetAcceptsFocus(true);
    row->MouseDown.Add(this, &KeysOptionsTab::OnRowMouseDown);
    row->MouseWheel.Add(this, &KeysOptionsTab::OnRowWheel);
    row->KeyDown.Add(this, &KeysOptionsTab::OnRowKeyDown);
    row->KeyUp.Add(this, &KeysOptionsTab::OnRowKeyUp);
    row->FocusLost.Add(this, &KeysOptionsTab::OnRowFocusLost);
    rows_.push_back(made);
}

void KeysOptionsTab::RemoveLastRow()
{
    rows_.pop_back();
    codes_.pop_back();
    // The size after the pop is the index of the table row to remove: with five rows, four remain
    // and row 4 goes.
    table_->RemoveRow(static_cast<int32_t>(rows_.size()));
}

// Makes the rows match the bindings, reusing those that exist. Existing rows are updated in place,
// so their handlers and focus survive a change of setting.
void KeysOptionsTab::FillBindings(const std::vector<ActionKeyBinding>& bindings)
{
    while (rows_.size() > bindings.size()) RemoveLastRow();
    for (size_t i = 0; i < bindings.size(); ++i) {
        const ActionKeyBinding& binding = bindings[i];
        const std::wstring name = KeyName(config_, binding.code);
        bool changed = false;
        if (i < rows_.size()) {
            const auto known = std::find_if(snapshot_.begin(), snapshot_.end(),
                                            [&](const ActionKeyBinding& b) { return b.action == binding.action; });
            // Compared with the snapshot and not with the row's last value, so setting a key back
            // to what it was clears the mark. An action missing from the snapshot counts as code
            // 0.
            changed = binding.code != (known == snapshot_.end() ? 0 : known->code);
            rows_[i].key->SetText(name);
            codes_[i] = binding.code;
        } else {
            if (binding.action < 0 || binding.action >= kActionCount) continue;
            codes_.push_back(binding.code);
            AddRow(binding.action, name);
        }
        // The changed mark outranks the striping of even rows. For the text below, being unbound
        // outranks being changed, so a key taken away still stands out.
        const uint32_t background = changed ? kRowChangedBackground : i % 2 == 0 ? kRowEvenBackground : 0u;
        const uint32_t colour = binding.code == 0 ? kKeyUnboundColour : changed ? kKeyChangedColour : kKeyBoundColour;
        rows_[i].row->SetBackgroundColour(background);
        rows_[i].key->SetForegroundColour(colour);
    }
}

std::vector<ActionKeyBinding> KeysOptionsTab::CollectBindings() const
{
    std::vector<ActionKeyBinding> bindings;
    // Row i is written as action i, so the rows have to be in action order, without gaps.
    for (size_t i = 0; i < codes_.size(); ++i) bindings.push_back({static_cast<int32_t>(i), codes_[i]});
    return bindings;
}

void KeysOptionsTab::SetKeyText(int32_t index, const std::wstring& text, uint32_t colour)
{
    UI::AdvancedLabel* label = rows_[static_cast<size_t>(index)].key;
    label->SetText(text);
    label->SetForegroundColour(colour);
}

// Takes the key from the rows that show it, so that one key serves one action. It compares the
// shown text, so the texts must be up to date when it runs.
void KeysOptionsTab::UnbindDuplicates(const std::wstring& name, const std::wstring& unboundName)
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key->GetText() != name) continue;
        SetKeyText(static_cast<int32_t>(i), unboundName, kKeyUnboundColour);
        codes_[i] = 0;
    }
}

void KeysOptionsTab::OnResetKeys(UI::Control*)
{
    // The rows are not touched here; they are filled again when the write raises SettingChanged.
    config_.SetActionKeys(config_.DefaultActionKeys());
}

void KeysOptionsTab::OnSettingChanged(const std::wstring& category, const std::wstring&)
{
    // The key name is ignored, as one changed binding can affect other rows too.
    if (category == L"ACTION_KEYS") FillBindings(config_.GetActionKeys());
}

int32_t KeysOptionsTab::IndexOf(const UI::Control* row) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].row == row) return static_cast<int32_t>(i);
    return -1;
}

void KeysOptionsTab::OnRowMouseDown(UI::Control* row, UI::MouseEvent* event)
{
    const int32_t index = IndexOf(row);
    UI::UIRoot* root = row->GetRoot();
    if (event->button != UI::kMouseLeft || index < 0 || !root) return;
    if (root->GetHover() != row) {
        // The press reached the row because it has the focus: the capture ends.
        if (row->HasFocus()) root->ClearFocus();
        return;
    }
    BindingRow& bound = rows_[static_cast<size_t>(index)];
    // Text and code are saved before they are overwritten below, since OnRowFocusLost puts them
    // back when the capture is cancelled.
    captureText_ = bound.key->GetText();
    captureCode_ = codes_[static_cast<size_t>(index)];
    bound.prompt->SetVisible(true);
    SetKeyText(index, L"...", kKeyWaitingColour);
    // Stays off during the capture and is turned on again only by OnRowFocusLost, so each way out
    // of a capture must go through losing the focus.
    row->SetMouseEnabled(false);
    root->SetFocus(row);
    codes_[static_cast<size_t>(index)] = 0;
    event->handled = true;
}

void KeysOptionsTab::OnRowWheel(UI::Control* row, UI::MouseEvent*)
{
    // Scrolling cancels a capture; the old binding comes back through the lost focus.
    if (row->HasFocus()) row->DropFocus();
}

void KeysOptionsTab::OnRowKeyDown(UI::Control* row, UI::KeyEvent* event)
{
    event->handled = true;
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    // Escape is the cancel key and so cannot be bound here. Clearing the focus restores the old
    // binding.
    if (event->key == kEscapeKey) {
        if (UI::UIRoot* root = row->GetRoot()) root->ClearFocus();
        return;
    }
    std::wstring name;
    // Only reports a key that has no name; the capture goes on, and binding happens on release.
    // Repeats are skipped, so a held key does not set the text again and again.
    if (!event->repeat && !config_.GetKeyName(event->key, name)) {
        SetKeyText(index, L"Invalid Key", kKeyUnboundColour);
        codes_[static_cast<size_t>(index)] = 0;
    }
}

void KeysOptionsTab::OnRowKeyUp(UI::Control* row, UI::KeyEvent* event)
{
    event->handled = true;
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    const KeyNameEntry* entry = config_.GetKeyNameTable().FindByCode(event->key);
    // Releasing an unknown key returns the row from "Invalid Key" to waiting, with the focus kept
    // for another try.
    if (!entry) {
        SetKeyText(index, L"...", kKeyWaitingColour);
        codes_[static_cast<size_t>(index)] = 0;
        return;
    }
    const std::wstring name = entry->name;
    // Must come before the new binding is stored, because losing the focus writes the captured
    // text and code back into the row and would undo it.
    if (UI::UIRoot* root = row->GetRoot()) root->ClearFocus();
    // This row has its old text again by now, so it is cleared too if the same key was pressed;
    // the lines below then bind it anew. If row 2 held the key and row 5 takes it, row 2 goes to
    // code 0.
    UnbindDuplicates(name, KeyName(config_, 0));
    SetKeyText(index, name, kKeyChangedColour);
    rows_[static_cast<size_t>(index)].row->SetBackgroundColour(kRowChangedBackground);
    codes_[static_cast<size_t>(index)] = event->key;
    // Writes all rows at once, so the new binding and those it displaced are stored together.
    config_.SetActionKeys(CollectBindings());
    // A write that changed nothing raises no event: the rows are coloured again here.
    FillBindings(config_.GetActionKeys());
}

// Ends a capture by restoring what OnRowMouseDown saved. It also runs when a key was accepted, and
// OnRowKeyUp then overwrites the restored values.
void KeysOptionsTab::OnRowFocusLost(UI::Control* row)
{
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    rows_[static_cast<size_t>(index)].prompt->SetVisible(false);
    SetKeyText(index, captureText_, kKeyBoundColour);
    row->SetMouseEnabled(true);
    codes_[static_cast<size_t>(index)] = captureCode_;
}

}  // namespace Settings
