/*
 * Lets the player pick an instance of an area, or ask for a new one, from a table that is rebuilt
 * on each showing. Show lays out the description, headings and table, then adds the rows; a row's
 * button carries a choice number that Choose passes to the bound session before hiding the window.
 * Empty instances also leave an absolute closing time and a label pointer in a list, from which
 * Update rewrites the countdown texts. Those pointers refer to labels inside table rows, so the
 * list and the table have to be cleared together.
 */
#include "ingameui/windows/InstanceManagerWindow.h"

#include "app/Log.h"
#include "data/CharacterTables.h"
#include "ingameui/windows/InstanceTimes.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "Resource/ResourceManager.h"
#include "ui/Colour.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Table.h"

#include <array>
#include <ctime>
#include <exception>

namespace UI {

namespace {

constexpr uint32_t kLogSite = 0;
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter = 13;
constexpr float kRowHeight = 140.0f;
constexpr float kHeaderHeight = 60.0f;
constexpr float kMargin = 30.0f;

struct ColumnKind {
    const wchar_t* name;
    float width;
    const wchar_t* heading;  // null: none
};
// The order here must match the Column enum below. Columns are added in this order and row cells
// are later picked by the enum's values, so moving one entry without the other puts contents under
// the wrong heading.
constexpr std::array<ColumnKind, 5> kColumns{{
    {L".", 190.0f, nullptr},
    {L"Current Players", 500.0f, L"Players<size:-14>{\nin this instance}"},
    {L"Time Left", 300.0f, L"Time Left<size:-14>{\nbefore instance closes}"},
    {L"Created", 350.0f, L"Created"},
    {L"Realm", 190.0f, L"Realm"},
}};
enum Column : size_t { kButtonColumn, kPlayersColumn, kTimeLeftColumn, kCreatedColumn, kRealmColumn };

FontDescription NormalFont()
{
    return WindowFont(L"$fontName", L"$globalFontSizeNormal");
}

FontDescription SmallcapsFont()
{
    return WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal");
}

// Realm `realm` counted from 1; 0 and realms past the table have no name.
std::wstring RealmName(uint8_t realm)
{
    if (realm == 0) return L"-";
    try {
        const auto realms = Data::GetRealmsTable(Resource::GetDefaultResourceManager());
        // Realm 1 reads row 0. The name is copied into a string before the table reference goes
        // out of scope, so the result does not depend on the table staying loaded.
        const Data::Realms_Row* row = realms->RowPointer(realm - 1u);
        if (row != nullptr) return std::wstring(row->Name);
    } catch (const std::exception&) {
        // The table getter has reported the missing table; the cell shows no realm.
    }
    return L"-";
}

}  // namespace

// Zero still counts as open and gives a text of 0 seconds; "Closed" starts at the first negative
// value, one second later on a whole-second clock.
std::wstring CountdownText(double secondsLeft)
{
    return secondsLeft >= 0.0 ? FormatTimeLeft(secondsLeft) : L"Closed";
}

InstanceManagerWindow::InstanceManagerWindow() : InGameWindow(L"Instance Manager", L"", true, true, true, true)
{
    SetSize(1690.0f, 1200.0f);
    SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    SetBackgroundDisplayType(kBackgroundTile);

    description_ = AppendNew<AdvancedLabel>(*this);
    description_->SetFont(NormalFont());
    description_->SetForegroundColour(WindowColour(L"$globalTextColour"));
    description_->SetAutoSize(true, true);
    const Frame* bar = TitleBar();
    // Starts 10 units below the title bar, or 10 units from the top if there is none.
    description_->SetY(bar != nullptr ? bar->GetY() + bar->GetHeight() + 10.0f : 10.0f);
    description_->SetHorizontalAnchor(kAnchorInsideLeft, kMargin);

    table_ = AppendNew<Table>(*this);
    // The table's own header is hidden and given no height, because the headings are shown in a
    // separate frame placed directly above the table.
    table_->HeaderRow()->SetVisible(false);
    table_->header_height = 0.0f;
    table_->row_height = kRowHeight;
    table_->horizontal_policy = kScrollbarOff;
    table_->vertical_policy = kScrollbarAsNeeded;
    table_->SetAutoSize(false, false);
    table_->SetMouseEnabled(true);
    table_->SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    table_->SetBackgroundDisplayType(kBackgroundTile);
    for (const ColumnKind& column : kColumns) {
        const int32_t index = table_->AddColumn(column.name, column.width);
        // Every cell places what it holds itself.
        table_->Columns()[size_t(index)].alignment = kTableAlignNone;
    }
    table_->LayoutHeader();

    header_ = AppendNew<Frame>(*this);
    header_->SetName(L"header_frame");
    // This width is provisional: Show sets the table's final size and then gives the header the
    // same width.
    header_->SetSize(table_->GetWidth(), kHeaderHeight);
    const uint32_t border = WindowColour(L"$globalBorderColour");
    table_->SetPixelBorderColour(border);
    header_->SetPixelBorderColour(border);
    header_->SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    header_->SetBackgroundDisplayType(kBackgroundTile);
    // AddHeaderLabel moves x on by each column's width, so the headings start at 210, 710, 1010
    // and 1360. The button column has no heading and is skipped.
    float x = 210.0f;
    for (size_t i = kPlayersColumn; i < kColumns.size(); ++i) AddHeaderLabel(kColumns[i].name, kColumns[i].heading, x);

    if (ButtonBase* close = CloseButton()) close->Clicked.AddFixed([this](Control*) { Close(); });
}

InstanceManagerWindow::~InstanceManagerWindow() = default;

// Places one heading at x and advances x for the next call. The width is looked up by column name
// in the table, so the columns must have been added first; an unknown name counts as width 0 and
// leaves x unchanged.
void InstanceManagerWindow::AddHeaderLabel(const wchar_t* column, const wchar_t* text, float& x)
{
    AdvancedLabel* label = AppendNew<AdvancedLabel>(*header_);
    label->SetX(x);
    const int32_t index = table_->FindColumn(column);
    const float width = index >= 0 ? table_->Columns()[size_t(index)].width : 0.0f;
    label->SetMaxWidth(width);
    x += width;
    label->SetForegroundColour(0xFFFFFFFFu);
    label->SetFont(SmallcapsFont());
    label->SetAutoSize(true, true);
    label->SetText(text);
    // The label's height is known only once font, width limit and text are set. Its bottom then
    // sits 3 units above the header's bottom edge: a label 36 high in the 60 high header gets y =
    // 21.
    label->SetY(header_->GetHeight() - label->GetHeight() - 3.0f);
}

int64_t InstanceManagerWindow::Now() const
{
    return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
}

// The order matters: old rows go first, then the description text is set, then the table is placed
// from the description's height, and rows are added once the table has its final size.
void InstanceManagerWindow::Show(const Data::RowRef<Data::WorldAreas_Row>& area,
                                 const std::vector<Network::InstanceEntry>& instances)
{
    // Cleared before the table, since the entries point to labels inside the rows that are about
    // to go. Both are emptied even when the area turns out to have no row.
    countdowns_.clear();
    table_->Clear();
    if (!area) {
        Utility::LogMessage(L"Instance list for an area without a row; not shown", kLogSite, Utility::LogLevel::Warn);
        return;
    }
    const std::wstring name(area->Name);
    description_->SetText(L"You are about to enter area \"" + name + L"\"\nChoose an instance to enter below.");

    // Depends on the description's height after its new text. With a description at y 60 and 80
    // high, the table starts at 60 + 80 + 30 + 60 = 230, is 1200 - 230 - 30 = 940 high, and the
    // header sits at 170.
    const float tableY = description_->GetY() + description_->GetHeight() + kMargin + header_->GetHeight();
    table_->SetPosition(kMargin, tableY);
    table_->SetSize(GetWidth() - 2.0f * kMargin, GetHeight() - tableY - kMargin);
    header_->SetPosition(table_->GetX(), tableY - header_->GetHeight());
    header_->SetWidth(table_->GetWidth());

    const uint32_t textColour = WindowColour(L"$globalTextColour");
    // The row's index in the received list is the choice sent back, so the rows must keep the
    // list's order. Empty texts tell AddInstanceRow to fill those cells from the entry.
    for (size_t i = 0; i < instances.size(); ++i)
        AddInstanceRow(instances[i], textColour, {L"Enter", {}, {}, {}}, i % 2 == 0 ? kEvenRowColour : kOddRowColour,
                       static_cast<uint8_t>(i));
    // The extra row has no instance behind it. Its fixed texts replace the cells that would
    // otherwise be read from the empty entry, so it adds no countdown either.
    if (!area->IsTown)
        AddInstanceRow({}, ScaleColourRGB(textColour, 0.1f),
                       {L"New", L"This option will put you in a new instance of " + name,
                        L"Instances stay open for 8-15 minutes", L"-"},
                       kNewRowColour, kNewInstance);
    SetVisible(true);
}

// The cell must already have its width, as the text wraps at 0.9 of it: 270 in a cell 300 wide.
// Vertical centring comes last because it needs the height of the finished text.
AdvancedLabel* InstanceManagerWindow::AddCellLabel(Frame& cell, const std::wstring& text)
{
    AdvancedLabel* label = AppendNew<AdvancedLabel>(cell);
    label->SetFont(SmallcapsFont());
    label->SetForegroundColour(WindowColour(L"$globalTextColour"));
    label->SetPosition(0.0f, 0.0f);
    label->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    label->SetMaxWidth(0.9f * cell.GetWidth());
    label->SetAutoSize(true, true);
    label->SetText(text);
    label->CentreVertically();
    return label;
}

// Fills one row cell by cell. A non-empty text in `texts` wins over the entry's data; an empty one
// means the cell is worked out from the entry.
void InstanceManagerWindow::AddInstanceRow(const Network::InstanceEntry& entry, uint32_t textColour,
                                           const RowTexts& texts, uint32_t background, uint8_t choice)
{
    TableRow* row = table_->AddRow();
    row->SetBackgroundColour(background);
    const std::vector<Frame*>& cells = row->Cells();
    for (Frame* cell : cells) cell->SetForegroundColour(textColour);

    Frame& buttonCell = *cells[kButtonColumn];
    Button* button = AppendNew<Button>(buttonCell);
    button->SetSize(150.0f, WindowNumber(L"$buttonHeight"));
    button->SetText(texts.button);
    button->CentreInParent();
    // The choice is captured by value, so the button keeps its own number after this call returns.
    // The window pointer is captured too, which relies on the window outliving its rows.
    button->Clicked.AddFixed([this, choice](Control*) { Choose(choice); });

    Frame& players = *cells[kPlayersColumn];
    if (!texts.players.empty()) {
        AddCellLabel(players, texts.players);
    } else if (entry.players.empty()) {
        AdvancedLabel* none = AppendNew<AdvancedLabel>(players);
        none->SetFont(NormalFont());
        none->SetAutoSize(true, true);
        none->SetText(L"None");
        none->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        none->CentreVertically();
    } else {
        // Rows have a fixed height of 140, so a long list of players scrolls inside its cell
        // instead of making the row taller.
        ScrollableFrame* scroll = AppendNew<ScrollableFrame>(players);
        scroll->SetMouseEnabled(true);
        scroll->horizontal_policy = kScrollbarOff;
        scroll->vertical_policy = kScrollbarAsNeeded;
        scroll->SetAutoSize(false, false);
        scroll->SetSize(players.GetWidth() - 4.0f, players.GetHeight() - 12.0f);
        scroll->SetY(6.0f);
        Frame* inner = AppendNew<Frame>(*scroll);
        inner->SetSize(players.GetWidth() - 36.0f, players.GetHeight());
        inner->CentreInParent();
        // The width stays fixed while the height follows the names, which gives the scroll frame
        // its content height.
        inner->SetAutoSize(false, true);
        AdvancedLabel* names = AppendNew<AdvancedLabel>(*inner);
        names->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        names->SetFont(NormalFont());
        names->SetMaxWidth(0.9f * players.GetWidth());
        names->SetAutoSize(true, true);
        std::wstring joined;
        // The separator is added only once something has been joined: two players "Ann" and "Bo"
        // give "Ann, Bo".
        for (const std::wstring& player : entry.players) joined += (joined.empty() ? L"" : L", ") + player;
        names->SetText(joined);
        // Must follow SetText, because the inner frame takes its height from the finished label.
        inner->ApplyAutoSize();
    }

    Frame& timeLeft = *cells[kTimeLeftColumn];
    if (!texts.timeLeft.empty()) {
        AddCellLabel(timeLeft, texts.timeLeft);
    } else {
        AdvancedLabel* countdown = AppendNew<AdvancedLabel>(timeLeft);
        countdown->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        countdown->SetForegroundColour(textColour);
        countdown->SetFont(SmallcapsFont());
        countdown->SetMaxWidth(0.9f * timeLeft.GetWidth());
        countdown->SetAutoSize(true, true);
        if (entry.players.empty()) {
            // The delay is a signed count of seconds on the wire.
            const int64_t delay = static_cast<int32_t>(entry.closingDelay);
            // Stores the moment of closing, not the seconds left, so later refreshes do not drift
            // with the frame rate. A delay of 90 received at 1000 is stored as 1090 and shows 60
            // seconds at 1030. The label gets its first text from RefreshCountdowns.
            countdowns_.push_back({Now() + delay, countdown});
        } else {
            // An instance with players in it has no closing time to count down to, so its text is
            // fixed and it stays out of the list.
            countdown->SetText(L"-");
            countdown->CentreVertically();
        }
    }

    Frame& created = *cells[kCreatedColumn];
    if (!texts.created.empty()) {
        AddCellLabel(created, texts.created);
    } else {
        AdvancedLabel* label = AppendNew<AdvancedLabel>(created);
        label->SetForegroundColour(textColour);
        label->SetFont(SmallcapsFont());
        label->SetMaxWidth(created.GetWidth());
        label->SetAutoSize(true, true);
        label->SetText(FormatCreationTime(static_cast<int64_t>(entry.creationTime), Now()));
        label->CentreVertically();
        label->SetX(16.0f);
    }

    AddCellLabel(*cells[kRealmColumn], RealmName(entry.realm));
}

// Hides the window but leaves the rows in place, so the button whose click is running here is not
// removed during its own callback. The rows go at the next Show or Close. Without a bound session
// nothing is sent, but the window still hides.
void InstanceManagerWindow::Choose(uint8_t choice)
{
    if (session_ != nullptr) session_->ChooseInstance(choice);
    SetVisible(false);
}

void InstanceManagerWindow::Close()
{
    countdowns_.clear();
    table_->Clear();
    SetVisible(false);
}

// While visible, the countdowns are rewritten on every update; while hidden, only about every half
// second. With steps of 0.2 a timer at 0.5 goes to 0.3, 0.1 and -0.1, so the third hidden update
// refreshes.
void InstanceManagerWindow::Update(float now, float elapsed)
{
    InGameWindow::Update(now, elapsed);
    if (!IsVisible()) {
        refreshTimer_ -= elapsed;
        // Waits only while the timer lies in its normal range. A value above the interval counts
        // as due, so it is reset instead of holding up refreshes.
        if (refreshTimer_ > 0.0f && refreshTimer_ <= kHiddenRefreshSeconds) return;
    }
    // Also reset while visible, so after hiding, a full interval passes before the next refresh.
    refreshTimer_ = kHiddenRefreshSeconds;
    RefreshCountdowns();
}

void InstanceManagerWindow::RefreshCountdowns()
{
    if (countdowns_.empty()) return;
    // Read once, so all the rows are measured against the same moment.
    const int64_t now = Now();
    for (const PendingCountdown& countdown : countdowns_) {
        countdown.label->SetText(CountdownText(std::difftime(static_cast<std::time_t>(countdown.closeTime),
                                                             static_cast<std::time_t>(now))));
        // Centred again after each change, since a new text can wrap to a different number of
        // lines.
        countdown.label->CentreVertically();
    }
}

// Invokes the listeners directly instead of calling the base method, whose Escape branch would
// hide the window without clearing the rows and countdowns. Enter closes just like Escape and
// chooses no instance, but leaves the event unhandled.
void InstanceManagerWindow::OnKeyDown(KeyEvent& event)
{
    KeyDown.Invoke(this, &event);
    if (event.key == kEscape) {
        event.handled = true;
        Close();
    } else if (event.key == kEnter) {
        Close();
    }
}

// A press delivered to the window itself closes it without a choice. Listeners run first, while
// the table is still filled.
void InstanceManagerWindow::OnMouseDown(MouseEvent& event)
{
    MouseDown.Invoke(this, &event);
    event.handled = true;
    Close();
}

}  // namespace UI
