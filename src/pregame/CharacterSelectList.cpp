// CharacterSelectEntry and CharacterSelectList.
#include "pregame/CharacterSelectList.h"

#include "ingameui/FormatNumber.h"
#include "ingameui/social/SocialWidgets.h"
#include "items/CharacterTables.h"
#include "settings/options/OptionsUi.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Scrollbar.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace States {

namespace {

using Settings::AddNew;
using Settings::ConstantColour;
using Settings::ConstantFont;
using Settings::ConstantNumber;

// Builds the account's character panel and keeps its rows, league filter, buttons and edge fades
// in step. The constructor makes the whole control tree and a template row, and FillCharacters
// fills one clone of it per character. FillLeagues refills the league box, and ApplyLeagueFilter
// hides the rows of other leagues without removing them. Each list entry's value is an index into
// characters_, so rows and that vector are replaced together. The two fills may come in either
// order, since each applies what the other has left. Code that moves the selection through Select
// must call UpdateButtons and UpdateFades itself, because Select raises no event.
constexpr const wchar_t* kArt = L"Art/2DArt/UIImages/";
constexpr uint32_t kOpaqueBlack = 0xFF000000;
// Windows virtual-key codes, compared with the key of the root's key events in OnArrowKey.
constexpr int32_t kUpKey = 0x26;
constexpr int32_t kDownKey = 0x28;

std::wstring Art(const wchar_t* name)
{
    return kArt + std::wstring(name);
}

// A frame showing the image at its own size.
UI::Frame* AddImageFrame(UI::Control& parent, const std::wstring& image)
{
    auto* frame = AddNew<UI::Frame>(parent);
    const UI::ImageReference reference = UI::GetImageReference(image);
    frame->SetBackgroundImage(reference);
    frame->SetSize(reference.Width(), reference.Height());
    return frame;
}

UI::Picture* AddPicture(UI::Control& parent, const wchar_t* name, const std::wstring& image)
{
    auto* picture = AddNew<UI::Picture>(parent);
    picture->SetName(name);
    // An empty name leaves the picture blank, as for the portrait, which SetPortrait fills later.
    if (!image.empty()) picture->SetImageByName(image, true);
    return picture;
}

UI::Label* AddLabel(UI::Control& parent, const wchar_t* name, const wchar_t* face, const wchar_t* size,
                    uint32_t colour, const std::wstring& text)
{
    auto* label = AddNew<UI::Label>(parent);
    label->SetName(name);
    label->SetFont(ConstantFont(face, size));
    label->SetForegroundColour(colour);
    label->SetOutlineColour(kOpaqueBlack);
    label->SetAutoSize(true, true);
    label->SetText(text);
    return label;
}

// A label's top so that its line is centred on `line`.
float CentredOn(float line, const UI::Control& label)
{
    // Works from the font's point size, not the label's height: a line at 40 and a size of 20 give
    // a top of 30. It has to be computed again whenever the font changes.
    return line - static_cast<float>(label.GetFont().PointSize()) / 2.0f;
}

UI::Button* AddButton(UI::Control& bar, const wchar_t* name, const wchar_t* text, float x)
{
    auto* button = AddNew<UI::Button>(bar);
    button->SetName(name);
    button->SetText(text);
    button->SetSize(255.0f, ConstantNumber(L"$buttonHeight"));
    button->SetPosition(x, 11.0f);
    return button;
}

}  // namespace

// --- CharacterSelectEntry ---

CharacterSelectEntry::CharacterSelectEntry()
{
    info_ = AddNew<UI::Frame>(*this);
    // The names given in this constructor make up the paths that FindParts looks up in a clone,
    // such as info_frame.bg_layout.pic_league. Change a name or the nesting in both places.
    info_->SetName(L"info_frame");
    info_->SetAutoSize(true, true);
    info_->SetPropagateProperties(false);

    auto* bar = AddNew<UI::HorizontalLayout>(*info_);
    bar->SetName(L"bg_layout");
    bar->SetAutoSize(true, true);
    AddPicture(*bar, L"pic_left", Art(L"Social/CharacterBarLeft"));
    UI::Picture* middle = AddPicture(*bar, L"pic_middle", Art(L"Social/CharacterBarMiddle"));
    leaguePicture_ = AddPicture(*bar, L"pic_league", Art(L"Social/CharacterBarRightBlank"));
    // Laid out now because the text's left edge is taken from the middle picture's position just
    // below.
    bar->LayOut();

    portrait_ = AddPicture(*info_, L"image_portrait", {});
    const float textLeft = middle->GetX() + 48.0f;
    const uint32_t info = ConstantColour(L"$characterInfoColour");
    // The texts given to the three labels here are placeholders that SetName, SetDescription and
    // SetLeague replace.
    name_ = AddLabel(*info_, L"label_name", L"$fontNameSmallcaps", L"$globalFontSizeMediumLarge",
                     ConstantColour(L"$characterNameColour"), L"name");
    name_->SetPosition(textLeft, CentredOn(kNameLine, *name_));
    description_ = AddLabel(*info_, L"label_desc", L"$fontNameSmallcaps", L"$globalFontSizeSmall", info, L"desc");
    description_->SetPosition(textLeft, CentredOn(kInfoLine, *description_));
    leagueLabel_ = AddLabel(*info_, L"label_league", L"$fontNameSmallcaps", L"$globalFontSizeSmall", info, L"league");
    leagueLabel_->SetY(CentredOn(kNameLine, *leagueLabel_));
    // The offset is the league picture's width, which keeps the text to the left of that picture.
    leagueLabel_->SetHorizontalAnchor(UI::kAnchorInsideRight, leaguePicture_->GetWidth());

    info_->ApplyAutoLayout();
    // The frame has its final size only after the layout pass. The row takes that size over, and
    // the list derives its row pitch from the row's height.
    SetSize(info_->GetWidth(), info_->GetHeight());
}

// The part pointers are not taken from the source, since they would lead to the source's children.
// They are looked up again among the children this copy has received from the base class.
CharacterSelectEntry::CharacterSelectEntry(const CharacterSelectEntry& source)
    : UI::Frame(source), league_(source.league_)
{
    FindParts();
}

CharacterSelectEntry::~CharacterSelectEntry() = default;

// AddEntry makes its rows through this override. It keeps the full type, which FillCharacters and
// Row rely on when they cast a control back to CharacterSelectEntry.
std::unique_ptr<UI::Control> CharacterSelectEntry::Clone() const
{
    return std::unique_ptr<UI::Control>(new CharacterSelectEntry(*this));
}

// A part that is not found, or is of another type, becomes null; the setters test for that and
// skip the part.
void CharacterSelectEntry::FindParts()
{
    info_ = dynamic_cast<UI::Frame*>(FindChildByPath(L"info_frame"));
    portrait_ = dynamic_cast<UI::Picture*>(FindChildByPath(L"info_frame.image_portrait"));
    name_ = dynamic_cast<UI::Label*>(FindChildByPath(L"info_frame.label_name"));
    description_ = dynamic_cast<UI::Label*>(FindChildByPath(L"info_frame.label_desc"));
    leagueLabel_ = dynamic_cast<UI::Label*>(FindChildByPath(L"info_frame.label_league"));
    leaguePicture_ = dynamic_cast<UI::Picture*>(FindChildByPath(L"info_frame.bg_layout.pic_league"));
}

// Sets the name the player reads in the row, not the control name that child paths are made of.
void CharacterSelectEntry::SetName(const std::wstring& name)
{
    if (!name_) return;
    name_->SetText(name);
    // Starts from the full size on each call, so a short name set after a long one is large again.
    UI::FontDescription font = ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeMediumLarge");
    font.ShrinkToFit(kSmallestNameSize, name, info_ ? info_->GetWidth() : GetWidth());
    name_->SetFont(font);
    // The font may have shrunk, which moves the top: going from 24 to 18 points puts it 3 lower,
    // and the text stays centred on its line.
    name_->SetY(CentredOn(kNameLine, *name_));
}

std::wstring CharacterSelectEntry::GetName() const
{
    return name_ ? name_->GetText() : std::wstring();
}

void CharacterSelectEntry::SetDescription(const std::wstring& text)
{
    if (!description_) return;
    description_->SetText(text);
    description_->SetY(CentredOn(kInfoLine, *description_));
}

void CharacterSelectEntry::SetLeague(const std::wstring& league, bool hardcore)
{
    // Kept without the " League" ending of the label. FillLeagues passes the row's league back
    // into this method, and the ending would otherwise be added twice.
    league_ = league;
    if (leagueLabel_) {
        leagueLabel_->SetText(league + L" League");
        leagueLabel_->SetY(CentredOn(kInfoLine, *leagueLabel_));
        leagueLabel_->SetForegroundColour(hardcore ? kHardcoreLeagueColour : kNormalLeagueColour);
    }
    if (leaguePicture_)
        leaguePicture_->SetImageByName(Art(hardcore ? L"Social/LeagueHardcore" : L"Social/LeagueDefault"), false);
}

void CharacterSelectEntry::SetPortrait(const std::wstring& imageName)
{
    if (!portrait_) return;
    portrait_->SetImageByName(imageName, true);
    // The portrait is placed here, not in the constructor, which adds it without an image or a
    // position.
    portrait_->SetPosition(12.0f, 6.0f);
}

// --- CharacterSelectList ---

CharacterSelectList::CharacterSelectList()
    : UI::InGamePanel(UI::PanelPlacement::Left, L"Account", Art(L"IconCharacterPanel"), false, false)
{
    // Without a content frame the panel itself serves as the parent.
    UI::Frame& body = ContentFrame() ? *ContentFrame() : *this;

    column_ = AddNew<UI::VerticalLayout>(body);
    // Both layouts stay locked while they are filled and are released inner first, so the column
    // is laid out around an inner part that is already complete.
    column_->LockLayout();
    column_->SetAutoSize(true, true);
    column_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    AddImageFrame(*column_, Art(L"PanelFrameTop"))->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    auto* inner = AddNew<UI::VerticalLayout>(*column_);
    // Children stack in the order they are added, so the bottom frame goes in right after the
    // inner layout, although that is filled later.
    AddImageFrame(*column_, Art(L"PanelFrameBottom"))->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);

    inner->LockLayout();
    inner->SetAutoSize(true, true);
    inner->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    UI::FrameBorder border = UI::MakeFrameBorder(Settings::BorderNames(L"Border3"));
    border.tint = ConstantColour(L"$defaultTabColour");
    // The padding equals the border's own edges, which keeps the contents from covering it.
    inner->SetPadding(border.LeftEdge(), border.TopEdge(), border.RightEdge(), border.BottomEdge());
    inner->SetBorder(border);

    UI::Frame* top = AddImageFrame(*inner, Art(L"ButtonFrame"));
    top->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    logout_ = AddButton(*top, L"logoutButton", L"Logout", 17.0f);
    // With buttons 255 wide, 17 + 255 + 48 gives 320 here and 320 + 255 + 48 gives 623 for the
    // next. The bottom row uses these numbers directly, so changing the button width or the gap
    // means changing them too.
    options_ = AddButton(*top, L"optionsButton", L"Options", logout_->GetX() + logout_->GetWidth() + 48.0f);
    password_ = AddButton(*top, L"passwordButton", L"Password", options_->GetX() + options_->GetWidth() + 48.0f);

    entries_ = AddNew<CharacterEntryList>(*inner);
    entries_->SetBackgroundColour(kOpaqueBlack);
    entries_->SetSize(kListWidth, kListHeight);
    auto row = std::make_unique<CharacterSelectEntry>();
    const float rowHeight = row->GetHeight();
    if (rowHeight > 0.0f) {
        // Counts the whole rows that fit, at least one, and spreads the leftover height as bottom
        // margin so that they fill the list. A list of 600 and a row of 110 give 5 rows with a
        // pitch of 120, so the margin is 10.
        const float rows = std::max(1.0f, static_cast<float>(static_cast<int32_t>(kListHeight / rowHeight)));
        row->SetMargin(0.0f, 0.0f, 0.0f, kListHeight / rows - rowHeight);
    }
    // The margin must be set by now: SetTemplate takes the scroll step from it, and the clones are
    // made from this row.
    entries_->SetTemplate(std::move(row));

    UI::Frame* leagueRow = AddImageFrame(*inner, Art(L"AccountPanel/LeagueBackground"));
    leagueRow->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    auto* leagueLayout = AddNew<UI::HorizontalLayout>(*leagueRow);
    leagueLayout->SetAutoSize(true, true);
    UI::Label* leagueLabel = AddLabel(*leagueLayout, L"league_label", L"$fontName", L"$globalFontSizeNormal",
                                      ConstantColour(L"$globalBorderColour"), L"League:");
    // Only the width follows the text; the height is fixed to match the box beside it.
    leagueLabel->SetAutoSize(true, false);
    leagueLabel->SetHeight(52.0f);
    leagueLabel->SetMargin(0.0f, 0.0f, 15.0f, 0.0f);
    leagueLabel->SetTextAlign(3);
    leagueBox_ = AddNew<UI::ComboBox>(*leagueLayout);
    leagueBox_->SetName(L"leagueBox");
    leagueBox_->SetSize(289.0f, 52.0f);
    leagueBox_->SetDropHeight(-10 * static_cast<int32_t>(leagueBox_->GetFont().PointSize()));
    leagueLayout->LayOut();
    // Puts the box at 300 whatever the label's width: a label of 80 starts the layout at 205, and
    // 205 + 80 + 15 is 300. The 15 is the label's right margin.
    leagueLayout->SetPosition(300.0f - (leagueLabel->GetWidth() + 15.0f), 44.0f);

    UI::Frame* bottom = AddImageFrame(*inner, Art(L"ButtonFrame"));
    bottom->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    create_ = AddButton(*bottom, L"createButton", L"Create", 17.0f);
    delete_ = AddButton(*bottom, L"deleteButton", L"Delete", 320.0f);
    // Off until UpdateButtons finds a selected row that is visible.
    delete_->SetEnabled(false);
    play_ = AddButton(*bottom, L"playButton", L"Play", 623.0f);
    inner->UnlockLayout();
    column_->UnlockLayout();

    // Leaves the scrollbar's width out, so the fades do not cover it. UpdateFades sets their
    // position and visibility later.
    const float fadeWidth = kListWidth - entries_->VerticalBar()->GetWidth();
    topFade_ = AddImageFrame(body, Art(L"AccountPanel/FadeTop"));
    topFade_->SetWidth(fadeWidth);
    topFade_->SetVisible(false);
    bottomFade_ = AddImageFrame(body, Art(L"AccountPanel/FadeBottom"));
    bottomFade_->SetWidth(fadeWidth);
    bottomFade_->SetVisible(false);

    loadingRow_ = AddNew<UI::HorizontalLayout>(body);
    loadingRow_->SetPropagateProperties(false);
    loadingRow_->SetAutoSize(true, true);
    spinner_ = AddNew<UI::LoadingSpinner>(*loadingRow_);
    spinner_->SetName(L"spinner");
    spinner_->SetMargin(0.0f, 0.0f, 10.0f, 0.0f);
    loadingLabel_ = AddLabel(*loadingRow_, L"loading", L"$fontName", L"$globalFontSizeNormal",
                             ConstantColour(L"$globalLabelTextColour"), kLoading);
    // Half the height difference as top margin centres the text on the spinner: 40 against 20
    // gives 10.
    loadingLabel_->SetMargin(0.0f, (spinner_->GetHeight() - loadingLabel_->GetHeight()) / 2.0f, 0.0f, 0.0f);
    loadingRow_->LayOut();
    loadingRow_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    loadingRow_->CentreVertically();

    // A click on one of these buttons is passed on to the panel event paired with it. The handlers
    // hold the addresses of the panel's own members, so they hold good as long as the panel exists
    // at the same place.
    for (const auto& [button, event] : {std::pair{create_, &Create}, std::pair{delete_, &Delete},
                                        std::pair{logout_, &Logout}, std::pair{options_, &Options},
                                        std::pair{password_, &Password}})
        button->Clicked.AddFixed([target = event](UI::Control*) { target->Invoke(); });
    // Play is wired apart from the others because it carries an argument; the name is read at the
    // time of the click, not now.
    play_->Clicked.AddFixed([this](UI::Control*) { Play.Invoke(GetSelectedCharacterName()); });
    entries_->Activated.Add(this, &CharacterSelectList::OnActivated);
    leagueBox_->SelectionChanged.Add(this, &CharacterSelectList::OnLeagueChosen);
    entries_->VerticalScrolled.Add(this, &CharacterSelectList::OnScrolled);
    entries_->SelectionChanged.Add(this, &CharacterSelectList::OnSelectionChanged);
    column_->Resized.Add(this, &CharacterSelectList::OnColumnResized);
    // The column got its size before the handler was attached, so the first centring is done by
    // hand.
    OnColumnResized(column_);
    // A root that is already present will not be announced to this class again, so the key handler
    // is registered here.
    if (GetRoot()) OnRootChanged(GetRoot(), nullptr);
}

CharacterSelectList::~CharacterSelectList()
{
    // The root can outlive the panel and would go on calling it. The base destructors can no
    // longer reach this class's OnRootChanged, so the handler is removed here.
    if (UI::UIRoot* root = GetRoot()) root->PostFocusHandlers().keyDown.Remove(this, &CharacterSelectList::OnArrowKey);
}

void CharacterSelectList::OnColumnResized(UI::Control*)
{
    column_->CentreVertically();
}

void CharacterSelectList::OnRootChanged(UI::UIRoot* newRoot, UI::UIRoot* oldRoot)
{
    UI::InGamePanel::OnRootChanged(newRoot, oldRoot);
    // The handler moves from the old root to the new one. Either may be null, when the panel is
    // being attached or detached.
    if (oldRoot) oldRoot->PostFocusHandlers().keyDown.Remove(this, &CharacterSelectList::OnArrowKey);
    if (newRoot) newRoot->PostFocusHandlers().keyDown.Add(this, &CharacterSelectList::OnArrowKey);
}

CharacterSelectEntry* CharacterSelectList::Row(int32_t index) const
{
    // An index out of range, including the -1 of no selection, gives null, so callers need to test
    // just the result.
    const auto entry = entries_->GetEntry(index);
    return entry ? dynamic_cast<CharacterSelectEntry*>(entry->control) : nullptr;
}

bool CharacterSelectList::IsHardcore(const std::wstring& league) const
{
    for (const Network::LeagueEntry& entry : leagues_)
        if (entry.name == league) return entry.Hardcore();
    // An unknown league counts as normal. Rows made before the leagues arrive therefore start with
    // the normal look, and FillLeagues corrects them.
    return false;
}

void CharacterSelectList::FillCharacters(const std::vector<Network::CharacterEntry>& characters, int32_t lastPlayed)
{
    spinner_->SetVisible(false);
    loadingLabel_->SetText(L"");
    characters_ = characters;
    lastPlayed_ = lastPlayed;
    entries_->Clear();
    // The class tables are filled on first need; the reference below is taken after that.
    if (Items::CharacterClassNames().empty()) Items::InitCharacterTables();
    const std::vector<std::wstring>& classNames = Items::CharacterClassNames();
    // The rows are laid out once, after the last is added.
    entries_->Content()->LockLayout();
    for (size_t i = 0; i < characters_.size(); ++i) {
        const Network::CharacterEntry& character = characters_[i];
        // The first row added to the emptied list also becomes the selected one.
        const auto entry = entries_->AddEntry(static_cast<uint32_t>(i));
        auto* row = entry ? dynamic_cast<CharacterSelectEntry*>(entry->control) : nullptr;
        if (!row) continue;
        row->SetName(character.name);
        // A class index outside the table gives an empty name, so the line shows the level alone.
        const std::wstring className =
            character.classIndex < classNames.size() ? classNames[character.classIndex] : std::wstring();
        row->SetDescription(L"Level " + UI::FormatNumber(character.level) + L" " + className);
        row->SetLeague(character.league, IsHardcore(character.league));
        const std::wstring_view suffix = Items::ClassAttributeSuffix(character.classIndex);
        const std::wstring portrait = suffix.empty() ? std::wstring() : Art(L"Social/Icon") + std::wstring(suffix);
        // The class icon is used only if an image of that name is defined; a missing suffix or
        // image falls back to the unannounced picture.
        row->SetPortrait(!portrait.empty() && UI::FindImageDefinition(portrait) ? portrait : std::wstring(kUnannounced));
    }
    entries_->Content()->UnlockLayout();
    // A negative value leaves the first row selected. A value past the end selects the last row: 9
    // with 5 characters gives 4.
    if (lastPlayed >= 0 && entries_->Count() > 0) {
        entries_->Select(std::min(lastPlayed, entries_->Count() - 1));
        entries_->ScrollIntoView();
    }
    UpdateFades();
    UpdateButtons();
    // The rows are new and start unfiltered, so a league chosen earlier is applied to them again.
    ApplyLeagueFilter();
    // Depends on the characters, not on the visible rows: a filter that hides all of them does not
    // bring up this text.
    if (characters_.empty()) loadingLabel_->SetText(kEmpty);
    loadingRow_->LayOut();
}

void CharacterSelectList::FillLeagues(const std::vector<Network::LeagueEntry>& leagues)
{
    leagues_ = leagues;
    // Read before the box is cleared, since the choice is to be found again by its text in the new
    // list.
    const std::wstring chosen = leagueBox_->GetSelectedText();
    // Detached while the box is emptied and refilled, so the steps in between do not reach
    // OnLeagueChosen. It is attached again before the choice is restored.
    leagueBox_->SelectionChanged.Remove(this, &CharacterSelectList::OnLeagueChosen);
    leagueBox_->Clear();
    leagueBox_->AddItem(kShowAll, 0);
    for (size_t i = 0; i < leagues_.size(); ++i) leagueBox_->AddItem(leagues_[i].name, static_cast<int32_t>(i + 1));
    leagueBox_->SelectionChanged.Add(this, &CharacterSelectList::OnLeagueChosen);
    // Looking the text up lets the choice survive a new order of leagues. If it is gone, the
    // filter is applied to whatever the box now holds.
    const int32_t found = leagueBox_->FindItem(chosen);
    if (found >= 0) leagueBox_->SetSelectedIndex(found);
    else ApplyLeagueFilter();
    // The new list may class a league differently, so each row is given its own league again with
    // a fresh hardcore flag.
    for (int32_t i = 0; i < entries_->Count(); ++i)
        if (CharacterSelectEntry* row = Row(i)) row->SetLeague(row->GetLeague(), IsHardcore(row->GetLeague()));
}

std::wstring CharacterSelectList::GetLeagueFilter() const
{
    const std::wstring chosen = leagueBox_->GetSelectedText();
    // No choice and "show all" both give the default league here, whereas ApplyLeagueFilter takes
    // both to mean every row.
    return chosen.empty() || chosen == kShowAll ? std::wstring(kDefaultLeague) : chosen;
}

std::wstring CharacterSelectList::GetSelectedCharacterName() const
{
    const CharacterSelectEntry* row = Row(entries_->SelectedIndex());
    // The filter can hide the selected row without deselecting it; such a row gives an empty name.
    return row && row->IsVisible() ? row->GetName() : std::wstring();
}

void CharacterSelectList::ApplyLeagueFilter()
{
    const std::wstring chosen = leagueBox_->GetSelectedText();
    // Before any league list the box holds no choice: nothing is filtered yet.
    const bool all = chosen.empty() || chosen == kShowAll;
    for (int32_t i = 0; i < entries_->Count(); ++i) {
        const auto entry = entries_->GetEntry(i);
        // The row's value indexes the characters it was made from.
        const bool shown = all || (entry->value < characters_.size() && characters_[entry->value].league == chosen);
        // Each change of visibility makes the list refresh all its rows, so rows already in the
        // right state are left alone.
        if (entry->control->IsVisible() != shown) entry->control->SetVisible(shown);
    }
    // The filter leaves the selected index as it was, so a row that is shown again is still the
    // selected one.
    if (const auto selected = entries_->GetSelectedEntry(); selected && selected->control->IsVisible())
        entries_->ScrollIntoView();
    UpdateFades();
    UpdateButtons();
}

void CharacterSelectList::UpdateButtons()
{
    const auto selected = entries_->GetSelectedEntry();
    // A selected row hidden by the filter counts as none, which matches GetSelectedCharacterName.
    const bool enabled = selected && selected->control->IsVisible();
    play_->SetEnabled(enabled);
    delete_->SetEnabled(enabled);
}

void CharacterSelectList::UpdateFades()
{
    const UI::Scrollbar& bar = *entries_->VerticalBar();
    // The position and page count shown rows. With 10 rows and a page of 4, position 3 has rows
    // beyond both edges, while position 6 reaches the end, as 6 + 4 is 10, and needs no bottom
    // fade.
    const int32_t p = bar.position, k = bar.page, n = entries_->ShownCount();
    bool top = p != bar.minimum || n == 0;
    bool bottom = p + k != bar.maximum;
    const auto selected = entries_->GetSelectedEntry();
    if ((top || bottom) && selected && selected->control->IsVisible()) {
        // The selected row should not lie under a fade. With position 3 and a page of 4, selecting
        // shown row 3 turns off the top fade and shown row 6 the bottom one.
        const int32_t s = entries_->ShownBefore(entries_->SelectedIndex());
        top = top && s != p;
        bottom = bottom && s != p + k - 1;
    }
    topFade_->SetVisible(top);
    bottomFade_->SetVisible(bottom);
    // In the body's coordinates: the list's top-left corner, and its bottom-left corner.
    UI::PointF origin{entries_->GetX(), entries_->GetY()};
    // The list sits several layouts deep while the fades are children of the body, so the offsets
    // of the parents in between are added up until the body is reached.
    for (const UI::Control* up = entries_->GetParent(); up && up != topFade_->GetParent(); up = up->GetParent())
        origin = {origin.x + up->GetX(), origin.y + up->GetY()};
    topFade_->SetPosition(origin.x, origin.y);
    bottomFade_->SetPosition(origin.x, origin.y + entries_->GetHeight() - bottomFade_->GetHeight());
}

void CharacterSelectList::OnArrowKey(UI::UIRoot*, UI::KeyEvent* event)
{
    // The handler stays registered with the root while the panel is hidden, so visibility is
    // tested on each key.
    if (!event || !IsVisible()) return;
    const int32_t s = entries_->SelectedIndex(), count = entries_->Count();
    // Up needs a selection to start from; Down without one goes from -1 to row 0.
    if (event->key != kDownKey && (s == -1 || event->key != kUpKey)) return;
    event->handled = true;
    // Both ends hold instead of wrapping: Up on row 0 stays at 0, and Down on row 4 of 5 stays at
    // 4. The key counts as handled even then.
    const int32_t next = event->key == kUpKey ? std::max(s - 1, 0) : (s + 1 < count ? s + 1 : s);
    entries_->Select(next);
    // Scrolling comes before UpdateFades, which reads the scrollbar's position.
    entries_->ScrollIntoView();
    UpdateButtons();
    UpdateFades();
}

}  // namespace States
