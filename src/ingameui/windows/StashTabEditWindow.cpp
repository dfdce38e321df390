// The stash tab edit window.
#include "ingameui/windows/StashTabEditWindow.h"

#include "ingameui/windows/InGameWindow.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TimerControl.h"

#include <vector>

namespace UI {

namespace {

// Builds a screen-wide window around a small box and runs the editing of one stash tab in it.
// OpenForTab loads the tab's name and colour from the session, and tabIndex_ and position_ then
// say which tab each later step concerns. Changes go out through tabEdited as a preview and leave
// the session alone until Apply sends them; Cancel reports the stored values instead, and both
// hide the window. A session must be set before OpenForTab, which otherwise does nothing.
float ArtWidth(const wchar_t* name)
{
    return GetImageReference(UiArt(name)).Width();
}

float ArtHeight(const wchar_t* name)
{
    return GetImageReference(UiArt(name)).Height();
}

}  // namespace

uint32_t DefaultStashTabColour()
{
    return WindowColour(L"$defaultTabColour");
}

StashTabEditWindow::StashTabEditWindow()
{
    SetScaleMode(kScaleBoth);
    const UIManager& manager = GetUIManager();
    SetSize(static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight()));
    SetMouseEnabled(true);
    const FontDescription font = WindowFont(L"$fontName", L"$globalFontSizeNormal");
    SetFont(font);

    Frame* box = box_ = AppendNew<Frame>(*this);
    box->SetName(L"box");
    box->SetPropagateProperties(false);
    box->SetAutoSize(true, true);
    box->SetBackgroundDisplayType(kBackgroundTile);
    box->SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    box->SetBorder(MakeInGameBorder());
    box->SetMouseEnabled(true);
    box->SetAcceptsFocus(true);

    const float left = ArtWidth(L"Borders/Border2Left"), right = ArtWidth(L"Borders/Border2Right");
    const float top = ArtHeight(L"Borders/Border2Top"), bottom = ArtHeight(L"Borders/Border2Bottom");
    auto* column = AppendNew<VerticalLayout>(*box);
    column->SetName(L"column");
    column->SetAutoSize(true, true);
    // The padding clears the border art on each side and leaves 10 units of space inside it.
    column->SetPadding(left + 10.0f, top + 10.0f, right + 10.0f, bottom + 10.0f);
    column->LockLayout();

    {
        auto made = MakeInGameCloseButton();
        closeButton_ = made.get();
        column->Children().Append(made.release());
        closeButton_->SetMouseEnabled(true);
        closeButton_->SetHorizontalAnchor(kAnchorInsideRight, right + 10.0f);
        closeButton_->SetMargin(0, 0, 0, 10);
    }

    auto* nameRow = AppendNew<HorizontalLayout>(*column);
    nameRow->SetName(L"nameRow");
    nameRow->SetAutoSize(true, true);
    nameRow->LockLayout();
    auto* nameLabel = AppendNew<Label>(*nameRow);
    nameLabel->SetName(L"nameLabel");
    nameLabel->SetFont(font);
    nameLabel->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    nameLabel->SetText(L"Name");
    nameLabel->SetMargin(0, 0, 10, 0);
    nameBox_ = AppendNew<TextBox>(*nameRow);
    nameBox_->SetName(L"nameBox");
    nameBox_->max_length = kLongestName;
    nameBox_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    nameBox_->SetFont(font);
    nameBox_->SetSize(kNameBoxWidth, kNameBoxHeight);
    nameBox_->KeyDown.Add(this, &StashTabEditWindow::OnNameKey);
    // Set again now that the name box has its height, to centre the label beside it: a box 41 high
    // and a label 21 high give a top margin of 10.
    nameLabel->SetMargin(0, nameBox_->GetHeight() / 2.0f - nameLabel->GetHeight() / 2.0f, 10, 0);
    nameRow->UnlockLayout();

    auto* colourRow = AppendNew<HorizontalLayout>(*column);
    colourRow->SetName(L"colourRow");
    colourRow->SetAutoSize(true, true);
    // Lines the row up with the name box instead of its label. The box gets its x from nameRow's
    // layout, so nameRow has to be unlocked before this line.
    colourRow->SetMargin(nameBox_->GetX(), 10, 0, 10);
    colourRow->SetPadding(5, 5, 5, 5);
    colourRow->SetBackgroundColour(kColourRowBackground);
    colourRow->LockLayout();
    // The default colour comes first, so the palette holds it and the 26 fixed colours, 27 in all.
    std::vector<uint32_t> colours{DefaultStashTabColour()};
    colours.insert(colours.end(), kStashTabColours.begin(), kStashTabColours.end());
    // The cast drops the fraction, so swatches are a whole number of units wide. A name box 500
    // wide gives 450 / 9 = 50; one 510 wide would give 51.1, cut to 51.
    const auto swatch = static_cast<float>(static_cast<int32_t>((nameBox_->GetWidth() - 50.0f) * (1.0f / 9.0f)));
    palette_ = AppendNew<ColourPalette>(*colourRow, colours, swatch);
    palette_->SetName(L"palette");
    palette_->ColourChosen.Add(this, &StashTabEditWindow::OnColourPicked);
    preview_ = AppendNew<Frame>(*colourRow);
    preview_->SetName(L"preview");
    preview_->SetSize(40.0f, palette_->GetHeight());
    preview_->SetPixelBorderColour(0xFF000000u);
    preview_->SetMargin(5, 0, 0, 0);
    colourRow->UnlockLayout();

    auto* buttonRow = AppendNew<Frame>(*column);
    buttonRow->SetName(L"buttonRow");
    buttonRow->SetAutoSpan(true, false);
    buttonRow->SetAutoSize(false, true);
    buttonRow->SetMargin(nameBox_->GetX(), 0, 0, 0);
    {
        auto made = MakeImageButton(L"tick", L"Buttons/TickNormal", L"Buttons/TickHover", L"Buttons/TickPressed");
        tickButton_ = made.get();
        buttonRow->Children().Append(made.release());
        tickButton_->SetHorizontalAnchor(kAnchorInsideRight, tickButton_->GetAnchorOffset());
    }
    buttonRow->SetMinWidth(tickButton_->GetWidth() + 10.0f);
    buttonRow->ApplyAutoSpan();
    buttonRow->ApplyAutoSize();
    tickButton_->CentreVertically();
    buttonRow->CentreVertically();
    column->UnlockLayout();

    closeButton_->Clicked.AddFixed([this](Control*) { Cancel(); });
    // OnNameChanged reads palette_ as well as the name box, so it is attached only after both
    // exist.
    nameBox_->TextChanged.Add(this, &StashTabEditWindow::OnNameChanged);
    tickButton_->Clicked.AddFixed([this](Control*) { Apply(); });
}

StashTabEditWindow::~StashTabEditWindow() = default;

// Looks the record up anew on each call, since the session's list may change while the window is
// open. The pointer goes into that list and should not be kept. Before the first opening tabIndex_
// is kNoTab, which fails the range check for a list of up to 65535 tabs.
const Network::StashTabRecord* StashTabEditWindow::EditedTab() const
{
    if (session_ == nullptr || tabIndex_ >= session_->StashTabs().size()) return nullptr;
    return &session_->StashTabs()[tabIndex_];
}

void StashTabEditWindow::OpenForTab(int32_t position, uint16_t tabIndex)
{
    if (session_ == nullptr || tabIndex >= session_->StashTabs().size()) return;
    // Set before the controls are filled, because filling the name box already sends a report that
    // carries both values.
    position_ = position;
    tabIndex_ = tabIndex;
    // A copy: filling the name box reports the name, and a listener may write the list.
    const Network::StashTabRecord tab = session_->StashTabs()[tabIndex];
    // The palette comes before the name: SetText leads to OnNameChanged, which reports the
    // palette's colour. In the other order this tab would be shown in the colour of the one edited
    // before.
    palette_->SetChosenColour(tab.colour);
    // A stored colour of 0 means the default one; Apply turns the default back into 0.
    preview_->SetBackgroundColour(tab.colour != 0 ? tab.colour : DefaultStashTabColour());
    nameBox_->SetText(tab.name);
    SetVisible(true);
    if (Control* parent = GetParent()) parent->Children().MoveToBack(this);
    if (UIRoot* root = nameBox_->GetRoot()) root->SetFocus(nameBox_);
    nameBox_->SetCaretPosition(nameBox_->TextLength());
}

void StashTabEditWindow::PlaceAt(float x, float y)
{
    PlaceBoxOnScreen(*box_, x, y, false);
}

void StashTabEditWindow::OnNameChanged(Control*)
{
    tabEdited.Invoke(tabIndex_, position_, nameBox_->GetText(), palette_->ChosenColour());
}

void StashTabEditWindow::OnColourPicked(uint32_t colour)
{
    // Reports the colour passed in, so the result does not depend on whether the palette has
    // already updated its own choice.
    tabEdited.Invoke(tabIndex_, position_, nameBox_->GetText(), colour);
    preview_->SetBackgroundColour(colour);
}

void StashTabEditWindow::OnNameKey(Control*, KeyEvent* event)
{
    if (event == nullptr || event->key != kEnterKey) return;
    Apply();
    // Marks the key as used, so that Enter does not also act elsewhere after it has applied the
    // edit.
    event->handled = true;
}

void StashTabEditWindow::Apply()
{
    // A tab found here also proves that session_ is set, which the two calls below rely on.
    if (EditedTab() == nullptr) return;
    uint32_t colour = palette_->ChosenColour();
    if (colour == DefaultStashTabColour()) colour = 0;
    session_->RenameStashTab(tabIndex_, nameBox_->GetText());
    session_->SetStashTabColour(tabIndex_, colour);
    // No report is needed on this path: the tab already shows each change as it was made.
    SetVisible(false);
}

void StashTabEditWindow::Cancel()
{
    const Network::StashTabRecord* tab = EditedTab();
    if (tab == nullptr) return;
    // Undoes the preview: the listener receives the session's values in place of the edited ones.
    // This has to happen while tabIndex_ and position_ still name the edited tab.
    tabEdited.Invoke(tabIndex_, position_, tab->name, tab->colour);
    SetVisible(false);
}

void StashTabEditWindow::OnMouseDown(MouseEvent& event)
{
    Frame::OnMouseDown(event);
    // Presses inside the box are left to its controls. One outside is marked handled before Cancel
    // runs, so it counts as used even when there is no tab to restore.
    if (PressInside(*box_, event)) return;
    event.handled = true;
    Cancel();
}

}  // namespace UI
