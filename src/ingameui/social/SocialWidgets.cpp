// AccountLine, CharacterBar, SocialCategory and LoadingSpinner.
#include "ingameui/social/SocialWidgets.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "ingameui/windows/WindowConstants.h"
#include "ingame/ClientWorld.h"
#include "items/CharacterTables.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/TextBox.h"

#include <algorithm>
#include <utility>

namespace UI {

namespace {

// Provides the parts the social views share: art lookup, text fitting, account lookup, and the
// widgets for accounts, characters, collapsable groups and loading. AccountLine and CharacterBar
// work alike: SetSession subscribes to player updates, an update for their own account leads to
// Refresh, and Refresh looks the record up and draws it. Their shown_ member holds what was last
// drawn, so an unchanged record costs little and clearing it forces a full redraw. Right clicks on
// both end in the one account menu opener set for the whole program.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kAreaColour = 0xFF676968u;
constexpr uint32_t kTitleColour = 0xFF505050u;
constexpr float kNameX = 66.0f;
constexpr float kInfoGap = 20.0f;
constexpr float kInfoRightMargin = 62.0f;
constexpr float kIconX = 24.0f;
constexpr float kOptionsOffset = 23.0f;
constexpr float kTooltipWidth = 880.0f;
constexpr float kTooltipPadding = 5.0f;

// One opener for the whole program, made on first use. It is empty until SetAccountMenuOpener is
// called, so OpenAccountMenu tests it before the call.
AccountMenuOpener& Opener()
{
    static AccountMenuOpener opener;
    return opener;
}

// Every measurement in this file goes through these flags, so widths and line heights are taken
// under the same rules.
uint32_t TextFlags(const Label& label) { return label.GetFormatFlags() & ~0x10u; }

float TextWidth(const Label& label, const std::wstring& text)
{
    return MeasureText(TextFlags(label), label.GetFont(), 0.0f, text).x;
}

void SetPictureImage(Picture& picture, const std::wstring& name, bool resize)
{
    picture.SetImage(SocialImage(name), resize);
}

// The class names of the Characters table, read once; none when it cannot be read.
const std::vector<std::wstring>& ClassNames()
{
    // Allows a single attempt: if the tables can't be read, the warning is logged once and later
    // refreshes don't try again. The list then stays empty and CharacterInfoText leaves the class
    // out.
    static bool tried = false;
    if (!tried && Items::CharacterClassNames().empty()) {
        tried = true;
        try {
            Items::InitCharacterTables();
        } catch (const std::exception& error) {
            Utility::LogMessage(L"Character bar class names: " + Platform::WideFromUtf8(error.what()), 0,
                                Utility::LogLevel::Warn);
        }
    }
    return Items::CharacterClassNames();
}

// An unknown area and a table or row that can't be read both give an empty row, so callers only
// have to test the row.
Data::RowRef<Data::WorldAreas_Row> AreaRow(uint32_t index)
{
    if (index == Network::KnownPlayerRecord::kNoArea) return {};
    try {
        const auto table = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
        return table->RowAt(index);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// A name without a definition gives an empty reference, which callers can test or draw around, and
// is never passed to GetImageReference.
ImageReference SocialImage(const std::wstring& name)
{
    return FindImageDefinition(name) != nullptr ? GetImageReference(name) : ImageReference();
}

// Takes the common part of three image names: a stem ending in "SearchButton" uses
// "SearchButtonNormal", "SearchButtonHover" and "SearchButtonPressed". The button gets the size of
// the normal image, so the call also changes the layout around it.
void SetButtonArt(ButtonBase& button, const std::wstring& stem)
{
    button.SetButtonImage(stem + L"Normal", 0);
    button.SetButtonImage(stem + L"Hover", 1);
    button.SetButtonImage(stem + L"Pressed", 2);
    const ImageReference normal = SocialImage(stem + L"Normal");
    button.SetSize(normal.Width(), normal.Height());
}

void SetAccountMenuOpener(AccountMenuOpener opener) { Opener() = std::move(opener); }

void OpenAccountMenu(const std::wstring& account)
{
    if (Opener()) Opener()(account);
}

// Drops characters from the end until the rest and the dots fit. At 10 units a character and a
// width of 80, "HelloWorld" measures 100; the dots take 30, which leaves 50, and the result is
// "Hello...". If not even the dots fit, they are returned alone and are wider than asked for. The
// cut pointer may be null.
std::wstring CutToWidth(const std::wstring& text, float width, const std::function<float(const std::wstring&)>& measure,
                        bool* cut)
{
    if (measure(text) <= width) {
        if (cut != nullptr) *cut = false;
        return text;
    }
    if (cut != nullptr) *cut = true;
    const float ellipsis = measure(L"...");
    std::wstring kept = text;
    while (!kept.empty() && measure(kept) > width - ellipsis) kept.pop_back();
    return kept + L"...";
}

// Unknown parts are left out: level 12 with class name "Witch" gives "Level 12, Witch", level 0
// gives "Class Witch", and neither gives an empty text. The class is checked against the list's
// size, so an empty list only loses the name.
std::wstring CharacterInfoText(uint32_t level, uint32_t characterClass, const std::vector<std::wstring>& classNames)
{
    const std::wstring l = level > 0 ? std::to_wstring(level) : std::wstring();
    const std::wstring k = characterClass != Network::KnownPlayerRecord::kNoClass && characterClass < classNames.size()
                               ? classNames[characterClass]
                               : std::wstring();
    if (!l.empty() && !k.empty()) return L"Level " + l + L", " + k;
    if (!l.empty()) return L"Level " + l;
    if (!k.empty()) return L"Class " + k;
    return {};
}

// Tries the account as the exact key first and only then the session's search by name. The result
// points at a record the session owns, so the widgets copy what they need and look it up again the
// next time.
const Network::KnownPlayerRecord* FindAccount(const Network::InstanceSession* session, const std::wstring& account)
{
    if (session == nullptr) return nullptr;
    const auto& players = session->KnownPlayers();
    const auto exact = players.find(account);
    if (exact != players.end()) return &exact->second;
    return session->FindPlayerByName(account);
}

// The frame keeps its own size while the returned layout grows with its rows; the difference is
// what scrolls. Rows are to be added to the layout, and scroll may be null if the caller has no
// use for the frame.
VerticalLayout* AddScrollingList(Frame& owner, ScrollableFrame** scroll)
{
    auto* frame = AppendNew<ScrollableFrame>(owner);
    frame->SetAutoSpan(true, true);
    frame->SetAutoSize(false, false);
    frame->horizontal_policy = kScrollbarOff;
    frame->vertical_always_shown = true;
    frame->UpdateScrollbars();
    auto* layout = AppendNew<VerticalLayout>(*frame);
    layout->SetAutoSize(true, true);
    if (scroll != nullptr) *scroll = frame;
    return layout;
}

// Sizes the owner to the line's art and places the two controls at fixed points on it: the box
// ends at 78 + 598 = 676, and the button starts 8 units further on.
CommitLine BuildCommitLine(Frame& owner, uint32_t maxLength)
{
    owner.SetPropagateProperties(false);
    const ImageReference line = SocialImage(kSocialArt + L"CommitLine");
    owner.SetBackgroundImage(line);
    owner.SetSize(line.Width(), line.Height());
    CommitLine parts;
    parts.box = AppendNew<TextBox>(owner);
    parts.box->max_length = maxLength;
    parts.box->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    parts.box->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    parts.box->SetFontItalic(true);
    parts.box->SetPosition(78.0f, 17.0f);
    parts.box->SetSize(598.0f, 41.0f);
    parts.button = AppendNew<Button>(owner, true);
    parts.button->SetWidth(262.0f);
    // Puts the button's middle at y 34.5 whatever its height: a height of 40 gives a top of 14.5.
    parts.button->SetPosition(684.0f, 28.5f - parts.button->GetHeight() / 2.0f + 6.0f);
    return parts;
}

// Empty without a session and also while the world has no local player, so an empty name means
// "not known yet".
std::wstring LocalCharacterName(const Network::InstanceSession* session)
{
    const Game::Player* player = session != nullptr ? session->World().LocalPlayerComponent() : nullptr;
    return player != nullptr ? player->Name() : std::wstring();
}

// ---- AccountLine

// The status tooltip catches up with its line as it shows.
class AccountLine::Tooltip final : public Label {
public:
    explicit Tooltip(const AccountLine& line) : line_(line) {}
    // The tooltip is tied to one line by reference, so it offers no copy.
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void OnTooltipShown(bool shown) override
    {
        // The text is brought up to date before the base class handles the showing.
        if (shown) line_.CatchUpTooltip();
        Label::OnTooltipShown(shown);
    }

private:
    const AccountLine& line_;
};

AccountLine::AccountLine(std::wstring account, Network::InstanceSession* session, uint32_t flags)
    : flags_(flags), account_(std::move(account))
{
    SetPropagateProperties(false);
    SetMouseEnabled(true);

    name_ = AppendNew<Label>(*this);
    name_->SetFont(WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    name_->SetShadowColour(kOpaqueBlack);
    // Refresh measures the name and sets the size itself, because the place of the info text
    // depends on it.
    name_->SetAutoSize(false, false);
    name_->SetMouseEnabled(false);

    info_ = AppendNew<Label>(*this);
    info_->SetAutoSize(false, false);
    info_->SetClip(true);
    info_->SetTextAlign(kMiddleLeft);
    info_->SetPropagateProperties(false);
    info_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeSmall"));
    info_->SetForegroundColour(WindowColour(L"$characterInfoColour"));
    info_->SetShadowColour(kOpaqueBlack);
    info_->MouseDown.Add(this, &AccountLine::OnInfoMouseDown);

    auto tooltip = std::make_unique<Tooltip>(*this);
    tooltip_ = tooltip.get();
    tooltip_->SetMaxWidth(kTooltipWidth);
    tooltip_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    tooltip_->SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    tooltip_->SetForegroundColour(0xFFFFFFFFu);
    tooltip_->SetPadding(kTooltipPadding, kTooltipPadding, kTooltipPadding, kTooltipPadding);
    // The label takes the tooltip over, and tooltip_ stays as a plain pointer to it.
    info_->SetTooltipPart(0, tooltip.release());

    // Without this flag options_ stays null, which is why each later use tests it.
    if ((flags_ & kOptionsButton) != 0) {
        options_ = AppendNew<ButtonBase>(*this, false);
        SetButtonArt(*options_, kButtonArt + L"ContextMenuButton");
        options_->SetHorizontalAnchor(kAnchorInsideRight, kOptionsOffset);
        options_->Clicked.Add(this, &AccountLine::OnOptionsClicked);
        auto popup = std::make_unique<Popup>();
        popup->SetText(L"Click to open options menu");
        options_->SetTooltipPart(1, popup.release());
    }
    // Comes last because it runs Refresh, which writes to the labels, the tooltip and the button
    // made above.
    SetSession(session);
}

// Unsubscribes from the session; the Refresh this brings about still finds its controls alive in
// the destructor's body.
AccountLine::~AccountLine() { SetSession(nullptr); }

// The handler is removed from the old session before the pointer changes. With follow false the
// line doesn't subscribe, and its owner has to pass changes on through Refresh or RefreshStatus.
void AccountLine::SetSession(Network::InstanceSession* session, bool follow)
{
    if (session_ != nullptr) session_->KnownPlayerUpdated.Remove(this, &AccountLine::OnPlayerChanged);
    session_ = session;
    if (session_ != nullptr && follow) session_->KnownPlayerUpdated.Add(this, &AccountLine::OnPlayerChanged);
    // Forgetting what was drawn makes Refresh draw in full, even if the new session has an equal
    // record.
    shown_ = {};
    Refresh();
}

void AccountLine::OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord&)
{
    // The session reports updates for all its players; only those of this line's account matter.
    if (now.playerName == account_) Refresh();
}

std::wstring AccountLine::GetInfoText() const { return info_->GetText(); }

void AccountLine::SetInfoText(const std::wstring& text) { info_->SetText(text); }

void AccountLine::Refresh() { Refresh(FindAccount(session_, account_)); }

// Draws the line for a record, or empties it for null. If name and online state are as last drawn,
// only the status text is renewed and the art, measuring and placing are skipped.
void AccountLine::Refresh(const Network::KnownPlayerRecord* record)
{
    known_ = record != nullptr;
    if (record == nullptr) {
        shown_ = {};
        name_->SetText(L"");
        // The owner's text (a notice's "sent you ...") is the line's whole point: it
        // stays when the player is not known.
        if ((flags_ & kKeepInfoText) == 0) info_->SetText(L"");
        // Cleared together with the status, so that a tooltip still waiting for its text can't
        // bring the old status back.
        tooltipBehind_ = false;
        status_.clear();
        tooltip_->SetText(L"");
        if (options_ != nullptr) options_->SetEnabled(false);
        return;
    }
    if (shown_.valid && shown_.online == record->online && shown_.name == record->playerName) {
        if ((flags_ & kKeepInfoText) == 0) ShowStatus(*record);
        return;
    }
    shown_ = {true, record->playerName, record->online};
    if (options_ != nullptr) options_->SetEnabled(true);
    const bool online = record->online != 0;
    const std::wstring state = online ? L"Online" : L"Offline";
    left_ = SocialImage(kSocialArt + L"AccountLine" + state + L"Left");
    middle_ = SocialImage(kSocialArt + L"AccountLine" + state + L"Middle");
    right_ = (flags_ & kRightCap) != 0 ? SocialImage(kSocialArt + L"AccountLine" + state + L"Right") : ImageReference();
    // The height comes from the art and must be set before the labels are centred in it.
    SetHeight(middle_.Height());
    icon_ = SocialImage(kSocialArt + L"AccountIcon" + state);

    // Names from the server are plain text: the label shows them as they stand.
    name_->SetText(record->playerName);
    // The width is that of the name itself, but the height is measured on "Ag", so names with and
    // without tall or descending letters sit at the same level.
    name_->SetSize(TextWidth(*name_, record->playerName), MeasureText(TextFlags(*name_), name_->GetFont(), 0.0f, L"Ag").y);
    if (name_->GetAnchorMode() == kAnchorNone) name_->SetX(kNameX);
    name_->CentreVertically();

    info_->SetHeight(GetHeight());
    // Follows the end of the name: a name 120 wide puts the info at 66 + 120 + 20 = 206. It has to
    // come after the name's size and position.
    if (info_->GetAnchorMode() == kAnchorNone) info_->SetX(name_->GetX() + name_->GetWidth() + kInfoGap);
    info_->CentreVertically();
    UpdateStatusText();

    const uint32_t offline = WindowColour(L"$offlineColour");
    name_->SetForegroundColour(online ? WindowColour(L"$characterNameColour") : offline);
    info_->SetForegroundColour(online ? WindowColour(L"$characterInfoColour") : offline);
    if (options_ != nullptr) options_->CentreVertically();
}

// For an owner that already has the record and knows only the status has changed: a new name or
// online state isn't looked for once the line has been drawn.
void AccountLine::RefreshStatus(const Network::KnownPlayerRecord& record)
{
    // A line not drawn up for its player yet, or to be measured anew, goes the whole way.
    if (!shown_.valid) return Refresh(&record);
    known_ = true;
    if ((flags_ & kKeepInfoText) == 0) ShowStatus(record);
}

void AccountLine::UpdateStatusText()
{
    if ((flags_ & kKeepInfoText) != 0) return;
    // Looked up anew because the line keeps no pointer to its record between calls.
    const Network::KnownPlayerRecord* record = FindAccount(session_, account_);
    if (record != nullptr) ShowStatus(*record);
}

// Catches up first, so whoever reads the tooltip this way sees the current status even if it was
// never shown.
Label& AccountLine::StatusTooltip() const
{
    CatchUpTooltip();
    return *tooltip_;
}

// The tooltip's text is set only when needed: any number of status changes while it is hidden cost
// one SetText here.
void AccountLine::CatchUpTooltip() const
{
    if (!tooltipBehind_) return;
    tooltipBehind_ = false;
    tooltip_->SetText(status_);
}

void AccountLine::ShowStatus(const Network::KnownPlayerRecord& record)
{
    // The full text is kept apart from the label, which may get a shortened one.
    status_ = record.statusText;
    tooltipBehind_ = true;
    // A tooltip on the screen follows at once.
    if (info_->IsShowingTooltip()) CatchUpTooltip();
    // A status that fits is shown as it stands, without a copy (the usual case: the label
    // then takes it into the room its text already has).
    const bool cut = TextWidth(*info_, record.statusText) > info_->GetWidth();
    if (cut)
        info_->SetText(CutToWidth(record.statusText, info_->GetWidth(),
                                  [this](const std::wstring& text) { return TextWidth(*info_, text); }, nullptr));
    else
        info_->SetText(record.statusText);
    // The label takes the mouse only when its text was cut, as only then does the tooltip have
    // more to tell. Otherwise clicks are left to the line itself.
    info_->SetMouseEnabled(cut);
}

void AccountLine::OnResized()
{
    Frame::OnResized();
    info_->SetWidth(std::max(0.0f, GetWidth() - info_->GetX() - kInfoRightMargin));
    // A new width may cut the status at another place, or no longer cut it.
    UpdateStatusText();
}

void AccountLine::OnScaleChanged()
{
    Frame::OnScaleChanged();
    // The name is measured again at the next refresh.
    shown_ = {};
    UpdateStatusText();
}

void AccountLine::DrawBorder(const DrawContext& context)
{
    const float rightWidth = (flags_ & kRightCap) != 0 ? right_.Width() : 0.0f;
    // Missing art has width 0; the 1 keeps the division below valid.
    const float middleWidth = middle_.Width() == 0 ? 1.0f : middle_.Width();
    const float stretch = std::max(0.0f, GetWidth() - rightWidth - left_.Width()) / middleWidth;
    if (!left_.IsEmpty()) DrawImageAt(context, left_, 0.0f, 0.0f);
    if (!middle_.IsEmpty())
        DrawImageSized(middle_, context, left_.Width(), 0.0f, middle_.Width() * stretch, middle_.Height());
    if ((flags_ & kRightCap) != 0 && !right_.IsEmpty()) DrawImageAt(context, right_, GetWidth() - rightWidth, 0.0f);
    if (!icon_.IsEmpty()) DrawImageAt(context, icon_, kIconX, 0.0f);
}

// Every button counts as a click on the line; the right one opens the account menu first.
void AccountLine::OnMouseDown(MouseEvent& event)
{
    if (event.button == kMouseRight) OpenAccountMenu(account_);
    Clicked.Invoke();
    event.handled = true;
}

// A label with a cut status takes the mouse itself, so the right click has to be served here too.
// The tooltip is hidden first so that it doesn't stay up beside the menu.
void AccountLine::OnInfoMouseDown(Control*, MouseEvent* event)
{
    if (event->button != kMouseRight) return;
    if (info_->IsShowingTooltip()) info_->HideTooltip();
    OpenAccountMenu(account_);
}

// ---- CharacterBar

CharacterBar::CharacterBar(std::wstring account, Network::InstanceSession* session, uint32_t flags)
    : account_(std::move(account)), flags_(flags)
{
    SetPropagateProperties(false);
    SetMouseEnabled(false);
    nameFont_ = WindowFont(L"$fontName", L"$globalFontSizeNormal");
    infoFont_ = WindowFont(L"$fontName", L"$globalFontSizeSmall");
    areaFont_ = infoFont_;

    content_ = AppendNew<Frame>(*this);
    content_->SetAutoSize(true, true);
    content_->SetMouseEnabled(false);
    // The left frame and the class icon are made together or not at all; Refresh relies on this
    // when it tests only the icon and then uses the frame.
    if ((flags_ & kLeftCap) != 0) {
        leftFrame_ = AppendNew<Frame>(*content_);
        leftFrame_->SetMouseEnabled(false);
        leftFrame_->SetBackgroundImage(SocialImage(kSocialArt + L"CharacterBarLeft"));
        classIcon_ = AppendNew<Picture>(*leftFrame_);
        classIcon_->SetY(6.0f);
    }
    middleFrame_ = AppendNew<Frame>(*content_);
    middleFrame_->SetMouseEnabled(false);
    middleFrame_->SetBackgroundImage(SocialImage(kSocialArt + L"CharacterBarMiddle"));
    const auto label = [this](const FontDescription& font, uint32_t colour) {
        AdvancedLabel* made = AppendNew<AdvancedLabel>(*middleFrame_);
        made->SetFont(font);
        made->SetForegroundColour(colour);
        made->SetShadowColour(kOpaqueBlack);
        made->SetAutoSize(true, true);
        made->SetMouseEnabled(false);
        return made;
    };
    name_ = label(nameFont_, WindowColour(L"$characterNameColour"));
    // Character names come from the server: shown as they stand.
    name_->SetFormatter(std::make_shared<PlainTextFormatter>());
    info_ = label(infoFont_, WindowColour(L"$characterInfoColour"));
    area_ = label(areaFont_, kAreaColour);
    onlineIcon_ = AppendNew<Picture>(*middleFrame_);
    onlineIcon_->SetPosition(34.0f, 20.0f);
    difficultyIcon_ = AppendNew<Picture>(*middleFrame_);
    difficultyIcon_->SetPosition(35.0f, 58.0f);
    if ((flags_ & kRightCap) != 0) {
        rightPicture_ = AppendNew<Picture>(*content_);
        SetPictureImage(*rightPicture_, kSocialArt + L"CharacterBarRightBlank", true);
    }
    // Without this flag the bar stays closed to the mouse, as set at the top, and OnMouseDown has
    // nothing to do.
    if ((flags_ & kTakesMouse) != 0) {
        SetMouseEnabled(true);
        SetContextMenuButtons(kMouseRight);
        SetContextMenuKey(false);
    }
    SetSession(session);
}

CharacterBar::~CharacterBar() { SetSession(nullptr); }

// Works as in AccountLine: with follow false the owner must call Refresh, and clearing shown_
// forces a full draw.
void CharacterBar::SetSession(Network::InstanceSession* session, bool follow)
{
    if (session_ != nullptr) session_->KnownPlayerUpdated.Remove(this, &CharacterBar::OnPlayerChanged);
    session_ = session;
    if (session_ != nullptr && follow) session_->KnownPlayerUpdated.Add(this, &CharacterBar::OnPlayerChanged);
    shown_ = {};
    Refresh();
}

void CharacterBar::OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord&)
{
    if (now.playerName == account_) Refresh();
}

void CharacterBar::Refresh() { Refresh(FindAccount(session_, account_)); }

// Compares the five fields the bar displays and leaves the rest, such as the status text, aside.
// Shown::Matches tests the same five, so a newly displayed field has to be added to both and to
// Shown.
bool CharacterBar::ShowsAlike(const Network::KnownPlayerRecord& a, const Network::KnownPlayerRecord& b)
{
    return a.characterName == b.characterName && a.level == b.level && a.characterClass == b.characterClass &&
           a.area == b.area && a.online == b.online;
}

bool CharacterBar::Shown::Matches(const Network::KnownPlayerRecord& record) const
{
    return valid && characterName == record.characterName && level == record.level &&
           characterClass == record.characterClass && area == record.area && online == record.online;
}

// Null empties the texts and pictures. Otherwise the work goes from content to layout: texts and
// images first, then the sizes that follow from them, and last the positions that need those
// sizes.
void CharacterBar::Refresh(const Network::KnownPlayerRecord* record)
{
    if (record == nullptr) {
        shown_ = {};
        for (AdvancedLabel* label : {name_, info_, area_}) label->SetText(L"");
        if (classIcon_ != nullptr) classIcon_->SetImage(ImageReference(), false);
        onlineIcon_->SetImage(ImageReference(), false);
        difficultyIcon_->SetImage(ImageReference(), false);
        return;
    }
    // Updates that change nothing the bar displays end here.
    if (shown_.Matches(*record)) return;
    shown_ = {true, record->characterName, record->level, record->characterClass, record->area, record->online};
    if (record->characterName.empty()) {
        name_->SetVisible(false);
    } else {
        FontDescription font;
        // Starts from the full-size font every time. Shrinking the label's current font instead
        // would leave a short name small after a long one.
        font.CopyFrom(nameFont_);
        font.ShrinkToFit(kSmallestNameSize, record->characterName, kNameFitWidth);
        name_->SetFont(font);
        name_->SetText(record->characterName);
        name_->SetVisible(true);
    }

    const std::wstring info = CharacterInfoText(record->level, record->characterClass, ClassNames());
    info_->SetText(info);
    info_->SetVisible(!info.empty());

    const Data::RowRef<Data::WorldAreas_Row> area = AreaRow(record->area);
    if (area) area_->SetText(std::wstring(area->Name));
    area_->SetVisible(static_cast<bool>(area));

    if (classIcon_ != nullptr) {
        const std::wstring_view suffix = Items::ClassAttributeSuffix(record->characterClass);
        classIconName_ = kSocialArt + L"Icon" + std::wstring(suffix);
        // Covers both a class without a suffix and a suffix without an image.
        if (suffix.empty() || FindImageDefinition(classIconName_) == nullptr) classIconName_ = kSocialArt + L"IconUnannounced";
        SetPictureImage(*classIcon_, classIconName_, true);
        const ImageReference left = SocialImage(kSocialArt + L"CharacterBarLeft");
        leftFrame_->SetBackgroundImage(left);
        leftFrame_->SetSize(left.Width(), left.Height());
    }
    const ImageReference middle = SocialImage(kSocialArt + L"CharacterBarMiddle");
    middleFrame_->SetBackgroundImage(middle);
    middleFrame_->SetSize(middle.Width(), middle.Height());
    if (rightPicture_ != nullptr && (flags_ & kLeagueArt) != 0)
        SetPictureImage(*rightPicture_, kSocialArt + L"LeagueDefault", true);
    SetPictureImage(*onlineIcon_, kSocialArt + (record->online != 0 ? L"CharacterIconOnline" : L"CharacterIconOffline"),
                    true);
    if (area) {
        static const wchar_t* const kDifficulty[] = {L"DifficultyNormal", L"DifficultyCruel", L"DifficultyMerciless"};
        // Checked against the three names before it is used; any other index leaves the icon as it
        // was.
        const uint32_t index = area->Difficulty.Index();
        if (index < 3) SetPictureImage(*difficultyIcon_, kSocialArt + kDifficulty[index], true);
    }

    // A cap that wasn't made counts as width 0. With 80, 500 and 40 the middle starts at 80, the
    // right cap at 580, and the bar is 620 wide.
    const float leftWidth = leftFrame_ != nullptr ? leftFrame_->GetWidth() : 0.0f;
    const float rightWidth = rightPicture_ != nullptr ? rightPicture_->GetWidth() : 0.0f;
    middleFrame_->SetX(leftFrame_ != nullptr ? leftFrame_->GetX() + leftWidth : 0.0f);
    if (rightPicture_ != nullptr) rightPicture_->SetX(middleFrame_->GetX() + middleFrame_->GetWidth());
    SetSize(leftWidth + middleFrame_->GetWidth() + rightWidth, middleFrame_->GetHeight());

    // Centres the name in a band 37 high that starts at y 20: a height of 25 gives 26. A shrunken
    // name thus keeps its middle.
    name_->SetPosition(74.0f, (37.0f - name_->GetHeight()) * 0.5f + 20.0f);
    info_->SetHorizontalAnchor(kAnchorInsideRight, 25.0f);
    // Centred on the name, so the name must have its place first.
    info_->SetY(name_->GetY() + (name_->GetHeight() - info_->GetHeight()) * 0.5f);
    area_->SetPosition(74.0f, 66.0f);

    // The bar shows only while the character is online.
    SetVisible(record->online != 0);
}

// The menu opens only for an account the session knows at the moment of the click.
void CharacterBar::OnMouseDown(MouseEvent& event)
{
    if (session_ != nullptr && event.button == kMouseRight && FindAccount(session_, account_) != nullptr)
        OpenAccountMenu(account_);
}

// ---- SocialCategory

SocialCategory::SocialCategory()
{
    SetAutoSize(true, true);
    header_ = AppendNew<Frame>(*this);
    header_->SetAutoSize(false, true);
    expand_ = AppendNew<ButtonBase>(*header_, false);
    const ImageReference button = SocialImage(kButtonArt + L"ExpandButtonNormal");
    // Sized ahead of ShowButtonArt at the end, because the line's x and the header's width are
    // worked out from the button's width.
    expand_->SetSize(button.Width(), button.Height());
    line_ = AppendNew<Frame>(*header_);
    const ImageReference line = SocialImage(kSocialArt + L"CategoryLine");
    line_->SetBackgroundImage(line);
    line_->SetSize(line.Width(), line.Height());
    line_->SetX(expand_->GetX() + expand_->GetWidth());
    line_->SetMouseEnabled(false);
    header_->SetWidth(expand_->GetWidth() + line_->GetWidth());

    title_ = AppendNew<AdvancedLabel>(*line_);
    title_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    title_->SetForegroundColour(kTitleColour);
    title_->SetOutlineColour(kOpaqueBlack);
    title_->SetAutoSize(true, true);
    title_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    title_->SetMouseEnabled(false);

    body_ = AppendNew<CollapsableFrame>(*this);
    body_->SetY(line.Height());
    body_->SetWidth(header_->GetWidth());
    // The height follows the list inside, so the category, itself sized to its content, grows and
    // shrinks with it.
    body_->SetAutoSize(false, true);
    list_ = AppendNew<VerticalLayout>(*body_);
    list_->SetWidth(body_->GetWidth());
    list_->SetAutoSize(false, true);

    expand_->Clicked.AddFixed([this](Control*) { Toggle(); });
    ShowButtonArt();
}

void SocialCategory::SetTitle(const std::wstring& markup)
{
    title_->SetText(markup);
    // The label has to take the new text's size before it can be centred by that size in either
    // direction.
    title_->ApplyAutoLayout();
    title_->ApplyHorizontalAnchor();
    title_->CentreVertically();
}

void SocialCategory::Toggle()
{
    body_->SetCollapsed(!body_->IsCollapsed());
    ShowButtonArt();
}

// The art names what a click will do and not the present state: a collapsed body shows
// "ExpandButton", an open one "CollapseButton".
void SocialCategory::ShowButtonArt()
{
    UI::SetButtonArt(*expand_, kButtonArt + (body_->IsCollapsed() ? L"Expand" : L"Collapse") + L"Button");
}

// ---- LoadingSpinner

LoadingSpinner::LoadingSpinner()
{
    picture_ = AppendNew<Picture>(*this);
    SetPictureImage(*picture_, L"Art/2DArt/UIImages/Loading", true);
    const float w = picture_->GetWidth(), h = picture_->GetHeight();
    // The pivot is the picture's middle, so it turns in place and not around a corner.
    picture_->SetPivot({w / 2.0f, h / 2.0f});
    picture_->SetPosition(w / 2.0f, h / 2.0f);
    SetSize(w, h);
}

void LoadingSpinner::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // The angle comes from the absolute time and isn't summed up from frame to frame. A spinner
    // that was hidden therefore needs no catching up, and all of them turn in step.
    if (IsVisible()) picture_->SetRotation(now * kRadiansPerSecond);
}

}  // namespace UI
