// The PvP match list, its rows and the matchmaking window.
#include "ingameui/hud/PvPLobby.h"

#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "settings/options/OptionsUi.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/ImageReference.h"

#include <algorithm>

namespace UI {

namespace {

constexpr uint32_t kTitleColour = 0xFFE3D7A6u;
constexpr uint32_t kOutline = 0xFF000000u;
constexpr float kTitleCentreY = 29.0f;
// Shared by the list's header and its rows: both start their columns this far in, so changing it
// for one alone would put the headings out of line.
constexpr float kHeaderSpacing = 40.0f;
constexpr float kGap = 10.0f;
constexpr float kTooltipWidth = 1000.0f;
constexpr float kJoinY = 5.0f;
constexpr float kJoinHeight = 47.0f;
constexpr float kJoinRightOffset = 5.0f;

// An empty face leaves the label's font as it is, and the size is then ignored. The parent owns
// the label; the returned pointer is for further set-up.
AdvancedLabel* AddLabel(Control& parent, const std::wstring& face, const std::wstring& size, uint32_t colour,
                        const std::wstring& text)
{
    AdvancedLabel* label = Settings::AddNew<AdvancedLabel>(parent);
    if (!face.empty()) label->SetFont(Settings::ConstantFont(face, size));
    label->SetForegroundColour(colour);
    label->SetAutoSize(true, true);
    label->SetText(text);
    return label;
}

// A column label of a fixed width, outlined in black.
AdvancedLabel* AddColumn(Control& parent, const std::wstring& face, const std::wstring& size, uint32_t colour,
                         const std::wstring& text, float width)
{
    AdvancedLabel* label = AddLabel(parent, face, size, colour, text);
    label->SetOutlineColour(kOutline);
    // Takes back the automatic width set by AddLabel, so a long text cannot push the next column
    // aside; the height still follows the text.
    label->SetAutoSize(false, true);
    label->SetWidth(width);
    return label;
}

// A row of children side by side, sized to them, starting `spacing` in.
HorizontalLayout* AddRow(Control& parent, float spacing)
{
    HorizontalLayout* row = Settings::AddNew<HorizontalLayout>(parent);
    row->SetPadding(spacing, 0, 0, 0);
    row->SetAutoSize(true, true);
    return row;
}

// The window's title bar: the speech bar art with the title centred on it.
Picture* AddTitleBar(Control& window, const std::wstring& title)
{
    Picture* bar = Settings::AddNew<Picture>(window);
    bar->SetImageByName(L"Art/2DArt/UIImages/NPC/speechbar", true);
    bar->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    AdvancedLabel* label = AddLabel(*bar, L"$fontName", L"$globalFontSizeMediumLarge", kTitleColour, title);
    label->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Holds the middle of the title at kTitleCentreY: a label 18 high gets y = 29 - 9 = 20.
    label->SetY(kTitleCentreY - label->GetHeight() / 2.0f);
    // The label's height can change after this call, so the centring is repeated at each resize.
    // The handler sits in the label's own list and uses nothing but that label.
    label->Resized.AddFixed([label](Control*) { label->SetY(kTitleCentreY - label->GetHeight() / 2.0f); });
    return bar;
}

Picture* AddDivider(Control& window)
{
    Picture* divider = Settings::AddNew<Picture>(window);
    divider->SetImageByName(L"Art/2DArt/UIImages/NPC/divider", true);
    divider->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    return divider;
}

Button* AddCancel(Control& window, float width)
{
    Button* cancel = Settings::AddNew<Button>(window);
    cancel->SetText(L"Cancel");
    cancel->SetWidth(width);
    cancel->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    return cancel;
}

// Sets the position once and keeps no link between the two controls. When something higher up
// changes height, callers must repeat the calls from top to bottom, since each one reads the
// position the previous one set. With the upper control at y 60, 40 high and a gap of 10, the
// result is 110.
void PlaceBelow(Control& control, const Control& above, float gap)
{
    control.SetY(above.GetY() + above.GetHeight() + gap);
}

// The width is fixed and the height follows the children, so the windows call ApplyAutoLayout
// after they have placed their last control.
void SetUpWindow(Frame& window, float width)
{
    window.SetMouseEnabled(true);
    window.SetPropagateProperties(false);
    window.SetWidth(width);
    window.SetAutoSize(false, true);
    window.SetBackgroundColour(Settings::ConstantColour(L"$globalBackgroundColour"));
}

}  // namespace

// Runs the three tests independently, so that PvPJoinBlockedText can list every reason and not
// just the first. It touches no session or player; Rebuild gathers the values.
PvPJoinCheck CheckPvPMatch(const Network::PvpMatchRecord& match, int32_t level, bool completedDifficulty,
                           uint32_t partyInArea)
{
    PvPJoinCheck check;
    // A cap of 0 means no cap, and a level equal to the cap still passes. Both sides are widened
    // so that they compare as signed numbers.
    check.levelOk = match.levelCap == 0 || int64_t(match.levelCap) >= int64_t(level);
    // Completion blocks difficulties 1 and 2 alone; 0 and anything above 2 pass whatever the flag
    // says.
    check.difficultyOk = match.difficulty == 0 || match.difficulty > 2 || !completedDifficulty;
    // One place is needed beyond the counted members: a maximum of 3 admits a count of 2 (3 >= 3)
    // but not 3 (3 >= 4). The sum is made in 64 bits so that adding 1 cannot wrap to 0.
    check.partyOk = uint64_t(match.maxPartySize) >= uint64_t(partyInArea) + 1;
    return check;
}

// Gives the heading alone when no test failed, so callers check CanJoin first.
std::wstring PvPJoinBlockedText(const PvPJoinCheck& check)
{
    std::wstring text = L"You cannot join this PvP match because:";
    if (!check.levelOk) text += L"\n- Your level is too high";
    if (!check.difficultyOk) text += L"\n- You have already completed the current difficulty";
    if (!check.partyOk) text += L"\n- Your team is too large";
    return text;
}

ColouredText MatchmakingStatusText(const std::wstring& matchName, uint32_t otherPlayers, uint32_t valueColour)
{
    ColouredText status;
    const auto coloured = [&](const std::wstring& value) {
        // The run must be recorded before the value is appended, while the text's length is still
        // the value's start. For a match named "Arena" and 2 other players the runs start at 18
        // with length 5 and at 27 with length 1.
        status.runs.push_back({status.text.size(), value.size(), valueColour});
        status.text += value;
    };
    status.text = L"Finding match for ";
    coloured(matchName);
    status.text += L"...\n";
    coloured(std::to_wstring(otherPlayers));
    status.text += std::wstring(L" other ") + (otherPlayers == 1 ? L"player" : L"players in party.");
    return status;
}

// ---- one row

PvPMatchRow::PvPMatchRow(const Network::PvpMatchRecord& match, bool canJoin, uint32_t index)
    : match_(match), index_(index)
{
    const ImageReference background = GetImageReference(L"Art/2DArt/UIImages/HUD/PvPMatchRowBackground");
    SetBackgroundImage(background);
    // The row takes its size from the background art, and Rebuild adds up these heights to size
    // the list.
    SetSize(background.Width(), background.Height());
    SetFont(Settings::ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    HorizontalLayout* row = AddRow(*this, kHeaderSpacing);
    const uint32_t number = Settings::ConstantColour(L"$numberColour");
    name_ = AddColumn(*row, L"", L"", Settings::ConstantColour(L"$globalTitleTextColour"), match.name, kNameWidth);
    // A cap of 0 is shown as a dash, in keeping with CheckPvPMatch, where it means no limit.
    levelCap_ = AddColumn(*row, L"", L"", number, match.levelCap == 0 ? L"-" : std::to_wstring(match.levelCap),
                          kLevelCapWidth);
    queue_ = AddColumn(*row, L"", L"", number, std::to_wstring(match.playersQueued), kQueueWidth);
    // The columns take the font set on the row above, so that call has to come first.
    for (AdvancedLabel* label : {name_, levelCap_, queue_}) label->SetFont(GetFont());
    join_ = Settings::AddNew<Button>(*this);
    join_->SetText(L"Join");
    // Read before SetWidth replaces it: the right anchor's offset builds on the button's initial
    // width, not on kJoinWidth. An initial width of 100 gives an offset of 105.
    const float before = join_->GetWidth();
    join_->SetY(kJoinY);
    join_->SetHeight(kJoinHeight);
    join_->SetWidth(kJoinWidth);
    join_->SetHorizontalAnchor(kAnchorInsideRight, kJoinRightOffset + before);
    join_->SetEnabled(canJoin);
    join_->Clicked.AddFixed([this](Control*) { Join.Invoke(index_); });
}

PvPMatchRow::~PvPMatchRow() = default;

std::unique_ptr<Control> PvPMatchRow::Clone() const
{
    // Whether joining is allowed is not stored, so it is read back from the button. The copy
    // starts with an empty Join list and without the tooltip and dimming that Rebuild adds.
    return std::make_unique<PvPMatchRow>(match_, join_->IsEnabled(), index_);
}

// ---- the list

PvPMatchList::PvPMatchList()
{
    SetUpWindow(*this, kWidth);
    Picture* title = AddTitleBar(*this, L"PvP Matches");
    auto header = std::make_unique<HorizontalLayout>();
    header->SetPadding(kHeaderSpacing, 0, 0, 0);
    header->SetAutoSize(true, true);
    header_ = Settings::AddChild(*this, std::move(header));
    const uint32_t colour = Settings::ConstantColour(L"$globalLabelTextColour");
    AddColumn(*header_, L"$fontName", L"$globalFontSizeSmall", colour, L"Name", PvPMatchRow::kNameWidth);
    AddColumn(*header_, L"$fontName", L"$globalFontSizeSmall", colour, L"Level Cap", PvPMatchRow::kLevelCapWidth);
    AddColumn(*header_, L"$fontName", L"$globalFontSizeSmall", colour, L"# in queue", PvPMatchRow::kQueueWidth);
    // Laid out now because PlaceBelow reads the header's height when the list is positioned.
    header_->ApplyAutoLayout();
    PlaceBelow(*header_, *title, 0.0f);
    list_ = Settings::AddNew<ControlListBox>(*this);
    list_->SetWidth(kListWidth);
    // The list has no rows yet; Rebuild gives it the height of its rows.
    list_->SetHeight(0.0f);
    list_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    list_->SetMargin(0, 0, kGap, 0);
    PlaceBelow(*list_, *header_, 5.0f);
    // The header's columns start where the rows' do.
    header_->SetX(list_->GetX());
    divider_ = AddDivider(*this);
    cancel_ = AddCancel(*this, Settings::ConstantNumber(L"$buttonWidth"));
    cancel_->Clicked.AddFixed([this](Control*) { Cancel(); });
    PlaceBelow(*divider_, *list_, kGap);
    PlaceBelow(*cancel_, *divider_, kGap);
    ApplyAutoLayout();
}

PvPMatchList::~PvPMatchList() = default;

// Null for an index past the end, and also for an item whose control is not a match row.
PvPMatchRow* PvPMatchList::Row(size_t index) const
{
    const auto& items = list_->Items();
    return index < items.size() ? dynamic_cast<PvPMatchRow*>(items[index].control) : nullptr;
}

// SetSession and SetMatches merely store their values, so this has to run after them for the rows
// to change. All rows are discarded and made anew, which leaves earlier row pointers invalid.
void PvPMatchList::Rebuild()
{
    Game::Player* player = nullptr;
    uint32_t partyInArea = 0;
    if (session_ != nullptr) {
        // The session may have no local player; level 0 and an uncompleted difficulty are then
        // used for the checks below.
        player = session_->World().LocalPlayerComponent();
        for (const auto& entry : session_->AreaPlayers()) partyInArea += entry.inMyParty ? 1 : 0;
    }
    list_->Clear();
    float height = 0.0f;
    for (size_t i = 0; i < matches_.size(); ++i) {
        const Network::PvpMatchRecord& match = matches_[i];
        const int32_t level = player != nullptr ? player->Level() : 0;
        // The player is asked about difficulties 1 and 2 alone, the two that CheckPvPMatch can
        // block on, and the order of the tests keeps a null player from being used.
        const bool completed = player != nullptr && match.difficulty >= 1 && match.difficulty <= 2 &&
                               player->CompletedDifficulty(match.difficulty);
        const PvPJoinCheck check = CheckPvPMatch(match, level, completed, partyInArea);
        auto row = std::make_unique<PvPMatchRow>(match, check.CanJoin(), static_cast<uint32_t>(i));
        // Ownership passes to the list at the insertion, which empties the unique_ptr; the rest of
        // the loop reaches the row through this pointer.
        PvPMatchRow* added = row.get();
        list_->InsertControl(-1, row.release(), static_cast<int32_t>(i));
        height += added->GetHeight();
        // The Join button was already disabled through the constructor; this part explains the
        // reason and dims the whole row.
        if (!check.CanJoin()) {
            auto tooltip = std::make_unique<Popup>();
            tooltip->SetMaxWidth(kTooltipWidth);
            tooltip->SetText(PvPJoinBlockedText(check));
            added->SetTooltipPart(1, tooltip.release());
            added->SetMouseEnabled(true);
            added->SetBrightness(0.5f);
        }
        // The index is the row's position in the matches at the time of the rebuild, so a new
        // match list needs a rebuild before its rows are pressed.
        added->Join.AddFixed([this](uint32_t index) { JoinMatch(index); });
    }
    // The list is made as tall as all its rows together: three rows of 57 give 171. The height
    // must be set before the divider and the Cancel button are placed, as their positions derive
    // from it.
    list_->SetHeight(height);
    list_->LayoutItems();
    header_->SetX(list_->GetX());
    PlaceBelow(*divider_, *list_, kGap);
    PlaceBelow(*cancel_, *divider_, kGap);
    ApplyAutoLayout();
}

void PvPMatchList::JoinMatch(uint32_t index)
{
    if (session_ != nullptr) session_->JoinPvpMatch(static_cast<uint16_t>(index));
    // The list hides without waiting for an answer, and does so even when no session was there to
    // take the request.
    if (IsVisible()) SetVisible(false);
}

void PvPMatchList::Cancel()
{
    // A hidden list sends nothing, so a repeated cancel does not end the interaction twice.
    // Without a session the list also stays visible.
    if (!IsVisible() || session_ == nullptr) return;
    session_->SendEndInteraction();
    SetVisible(false);
}

// ---- matchmaking

MatchmakingWindow::MatchmakingWindow()
{
    SetUpWindow(*this, kWidth);
    Picture* title = AddTitleBar(*this, L"Matchmaking");
    status_ = AddLabel(*this, L"$fontName", L"$globalFontSizeMediumLarge",
                       Settings::ConstantColour(L"$globalTextColour"), L"");
    status_->SetTextAlign(kTopCentre);
    // The formatter shares ownership of the run vector and reads it at each formatting. SetStatus
    // must therefore replace the vector's contents, not the pointer, or the formatter would go on
    // using the old colours.
    status_->SetFormatter(std::make_shared<ColouredTextFormatter>(
        [runs = statusRuns_](const std::wstring&) { return *runs; }));
    status_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    PlaceBelow(*status_, *title, 5.0f);
    divider_ = AddDivider(*this);
    cancel_ = AddCancel(*this, kCancelWidth);
    cancel_->Clicked.AddFixed([this](Control*) { Cancel(); });
    PlaceBelow(*divider_, *status_, kGap);
    PlaceBelow(*cancel_, *divider_, kGap);
    ApplyAutoLayout();
}

MatchmakingWindow::~MatchmakingWindow() = default;

void MatchmakingWindow::SetStatus(const std::wstring& matchName, uint32_t otherPlayers)
{
    if (session_ == nullptr) return;
    // The runs and the text come from the same call and have to be stored together, because the
    // runs' positions count characters of exactly this text.
    ColouredText status = MatchmakingStatusText(matchName, otherPlayers, Settings::ConstantColour(L"$globalTitleTextColour"));
    *statusRuns_ = std::move(status.runs);
    status_->SetText(L"");  // the runs are read when the text is laid out again
    status_->SetText(status.text);
    // Brings the label's height up to date before the divider and the button are placed under it.
    status_->ApplyAutoLayout();
    PlaceBelow(*divider_, *status_, kGap);
    PlaceBelow(*cancel_, *divider_, kGap);
    ApplyAutoLayout();
    SetVisible(true);
}

void MatchmakingWindow::Cancel()
{
    // Sends the request and leaves the window showing, unlike PvPMatchList::Cancel, which hides
    // its own.
    if (session_ != nullptr) session_->CancelMatchmaking();
}

}  // namespace UI
