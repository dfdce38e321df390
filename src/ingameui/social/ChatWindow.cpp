// The chat window: faces and fades, the channel list and hide settings, the input line's
// prefix rules, whisper names, completion and history, item links and the log rows.
#include "ingameui/social/ChatWindow.h"

#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemControls.h"
#include "ingameui/items/ItemPicture.h"
#include "ingameui/items/SocketDisplay.h"
#include "ingameui/social/ChatChannels.h"
#include "ingameui/windows/InGameWindow.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "platform/System.h"
#include "settings/GameConfig.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/TextEditing.h"
#include "ui/layout/UiConstants.h"
#include "ui/text/MarkupFormatter.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <locale>

namespace UI {

namespace {

// Colours here are 0xAARRGGBB: the fades below read and rewrite the top byte of the window's
// background as its alpha, so 0xC8 makes the options frame 200/255 opaque.
constexpr uint32_t kOptionsBackground = 0xC8000000u;
constexpr uint32_t kListBackground = 0xFF000000u;
constexpr uint32_t kCompletionBackground = 0xFA010101u;
constexpr uint32_t kCompletionSelected = 0xFA28280Au;
constexpr float kInputHeight = 50.0f;
constexpr float kChannelListWidth = 200.0f;
constexpr float kChannelListHeight = 50.0f;
// The step in x from the first hide toggle to the second. With the channel list 50 high, Layout
// puts the boxes at x = 10 and x = 290.
constexpr float kHideTradeOffset = 280.0f;
// The pinned characters end this far left of the scrolled text; the divider stands
// between.
constexpr float kPinnedGap = 2.0f;
// The rows' text begins this far from the window's left edge.
constexpr float kRowMargin = 4.0f;
// A link's item preview stands this far above and right of the mouse.
constexpr float kPreviewOffset = 16.0f;
// Windows virtual-key codes, compared with KeyEvent::key in OnInputKeyDown.
constexpr int32_t kVkShift = 0x10, kVkCtrl = 0x11, kVkAlt = 0x12, kVkEscape = 0x1B, kVkReturn = 0x0D, kVkTab = 0x09,
                  kVkSpace = 0x20, kVkUp = 0x26, kVkDown = 0x28;

// Runs its function when the scope ends, however it ends.
template <class F> struct AtScopeEnd {
    F run;
    ~AtScopeEnd() { run(); }
};
// Deduction guide for the aggregate, so a use can write AtScopeEnd{lambda} without naming the
// closure's type.
template <class F> AtScopeEnd(F) -> AtScopeEnd<F>;

// The cast to wint_t gives iswspace the type it takes. What counts as blank follows the C locale.
bool Blank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// Gives text.size() when nothing but blanks follows `from`. Callers compare the result with the
// size before they index the text.
size_t FirstNonBlank(const std::wstring& text, size_t from = 0)
{
    while (from < text.size() && Blank(text[from])) ++from;
    return from;
}

// The end of the word that starts at `from`, or text.size() when the word runs to the end: "@Bob
// hi" from 1 gives 4.
size_t FirstBlank(const std::wstring& text, size_t from)
{
    while (from < text.size() && !Blank(text[from])) ++from;
    return from;
}

// Maps character by character, so the length stays the same. The completion loop depends on that
// when it compares the first typed.size() characters of a name with the upper-cased input.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

// A selectable channel's prefix other than none.
bool IsSelectablePrefix(wchar_t c)
{
    // kNoChannel is not an index into the table, so it is tested before the table is read.
    const uint32_t channel = ChatChannelOfPrefix(c);
    return channel != kNoChannel && ChatChannelTable[channel].selectable;
}

const wchar_t* ChannelName(int32_t channel)
{
    // Takes any number: one outside the table gives an empty name, which SelectChannel reads as
    // "no row in the list to select".
    return channel >= 0 && size_t(channel) < ChatChannelTable.size() ? ChatChannelTable[size_t(channel)].name : L"";
}

uint32_t ConstantColour(const wchar_t* name, uint32_t fallback)
{
    const auto [found, colour] = GetConstantColour(name);
    return found ? colour : fallback;
}

float ConstantFontSize(const wchar_t* name, float fallback)
{
    const auto [found, text] = GetConstantText(name);
    if (!found) return fallback;
    try {
        // std::stof throws on text that does not start with a number or is out of range. Both
        // exceptions derive from std::exception and end in the fallback.
        return std::stof(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

FontDescription ChatFont(const wchar_t* face, const wchar_t* size)
{
    // A missing face constant falls back to the name "Default" and a missing or unreadable size to
    // 16. A fractional size is cut to a whole number.
    const auto [found, name] = GetConstantText(face);
    return FontDescription(found ? name : std::wstring(L"Default"), false, false,
                           static_cast<int32_t>(ConstantFontSize(size, 16.0f)), 1.0f, false);
}

// `channel` must be the Global or the Trade channel, since anything that is not Global is read as
// Trade. StoreHideSetting has the same precondition.
bool HideSetting(uint32_t channel)
{
    try {
        const Settings::GameConfig& config = Settings::GameConfig::Instance();
        return channel == kGlobalChannel ? config.GetHideGlobalChat() : config.GetHideTradeChat();
    } catch (const std::exception&) {
        return false;   // without a settings file nothing is hidden
    }
}

void StoreHideSetting(uint32_t channel, bool hidden)
{
    try {
        Settings::GameConfig& config = Settings::GameConfig::Instance();
        // A value that is already stored ends the call before the setter and Save. One click on a
        // toggle stores twice, through SetChannelShown and then in OnHideToggled, and the second
        // call stops here once the getter reports the new value.
        if ((channel == kGlobalChannel ? config.GetHideGlobalChat() : config.GetHideTradeChat()) == hidden) return;
        if (channel == kGlobalChannel) config.SetHideGlobalChat(hidden);
        else config.SetHideTradeChat(hidden);
        config.Save();
    } catch (const std::exception&) {
        // Without a settings file the window alone keeps the choice.
    }
}

// The picture over a link: the item's art (a flask's glass over its content) without
// its stack count or sockets, taking no mouse input.
std::unique_ptr<ItemPicture> MakeLinkPicture(const Items::Item& item)
{
    // The picture refers to `item` without owning it, so whoever keeps the picture must also hold
    // the item and delete the picture first. LinkPicture entries pair the two for that reason.
    std::unique_ptr<ItemPicture> picture;
    if (IsFlaskClass(item.ItemClass())) picture = std::make_unique<FlaskItemPicture>(ItemPreview::CellSize, item);
    else picture = std::make_unique<ItemPicture>(ItemPreview::CellSize, item);
    picture->SetName(L"item_image");
    picture->SetMouseEnabled(false);
    picture->StackLabel().SetVisible(false);
    picture->Sockets().SetVisible(false);
    return picture;
}

// A link picture's size in a box, keeping the item's shape: a wide (or square) item takes
// the box's width, a tall one its height.
PointF FitLinkPicture(const Items::Item& item, float boxWidth, float boxHeight)
{
    // Sizes below 1 count as 1, which keeps the division defined. In a 30 by 22 box a 2x1 item has
    // aspect 2 and becomes 30 by 15; a 1x4 item has aspect 0.25 and becomes 5.5 by 22.
    const float aspect = float(std::max<int64_t>(item.Width(), 1)) / float(std::max<int64_t>(item.Height(), 1));
    return aspect >= 1.0f ? PointF{boxWidth, boxWidth / aspect} : PointF{boxHeight * aspect, boxHeight};
}

}  // namespace

// --- history ---

void SentLineHistory::Add(const SentLine& entry)
{
    // A line equal to the newest entry, links included, is not stored again, but the cursor still
    // returns to the end. An equal line further back does not count, so the same text can stand in
    // the history more than once.
    if (!entries_.empty() && entries_.back().text == entry.text && entries_.back().links == entry.links) {
        cursor_ = entries_.size();
        return;
    }
    if (entries_.size() >= kLimit) entries_.pop_front();
    entries_.push_back(entry);
    // One past the newest entry: the position of a fresh line. The next Previous() then gives the
    // line just added; with three entries the cursor goes from 3 to 2.
    cursor_ = entries_.size();
}

const SentLine& SentLineHistory::Previous()
{
    // At the oldest entry the cursor stays and that entry is given again. On an empty history at()
    // throws std::out_of_range, so callers ask HasPrevious() first.
    if (HasPrevious()) --cursor_;
    return entries_.at(cursor_);
}

const SentLine& SentLineHistory::Next()
{
    // The counterpart of Previous(). Callers ask HasNext() first, because a cursor standing one
    // past the newest entry makes at() throw.
    if (HasNext()) ++cursor_;
    return entries_.at(cursor_);
}

// --- input box ---

ChatInputBox::ChatInputBox(ItemLinkSet& links) : links_(links)
{
    SetName(L"chat_input");
    max_length = kMaxLength;
    // The inset the box starts with. SetCaretPosition widens the live inset while a pinned prefix
    // is held apart, and needs this value to measure and to go back.
    baseInset_ = GetTextInset();
}

void ChatInputBox::OnKeyDown(KeyEvent& event)
{
    // The window sees the key first, through OnInputKeyDown. True means the key is used up and the
    // text box does nothing with it.
    if (beforeKey && beforeKey(event)) return;
    AdvancedTextBox::OnKeyDown(event);
    // A caret position asked for during this key is applied after the base class has moved its own
    // caret, which would otherwise overwrite it. It is then reset so that it serves one key.
    if (caretAfterEdit) {
        SetSelection(*caretAfterEdit, *caretAfterEdit);
        caretAfterEdit.reset();
    }
    // Left leaves a link at its start and Right at its end, so an arrow key steps over a linked
    // item's name as if it were one character.
    if (event.key == TextEditing::kLeftKey) SnapCaretOutOfLink(-1);
    else if (event.key == TextEditing::kRightKey) SnapCaretOutOfLink(1);
}

float ChatInputBox::LeadingWidth(int32_t count)
{
    float x = 0.0f;
    if (count <= 0 || !GetCharacterX(count, false, x, false)) return 0.0f;
    // The x of the character edge includes the border and the inset in force, so both are taken
    // off again. The live inset is used rather than baseInset_, as SetCaretPosition may have
    // widened it. Without a laid-out position the width is 0.
    return std::max(x - GetBorderRect(true, false).left - float(GetTextInset()), 0.0f);
}

RectF ChatInputBox::PinnedRect()
{
    if (pinned_ <= 0) return {};
    RectF rect = GetBorderRect(true, false);
    // Starts from baseInset_, not the live inset: the pinned part stays at the left of the box
    // while the scrolled text is pushed right of it. The right edge includes the gap that holds
    // the divider.
    rect.left += float(baseInset_);
    rect.right = rect.left + LeadingWidth(pinned_) + kPinnedGap;
    return rect;
}

void ChatInputBox::SetCaretPosition(int32_t index)
{
    // The base inset is restored first, so that the base class scrolls as if nothing were pinned
    // and FirstVisible() then tells whether the line really needs scrolling.
    SetTextInset(baseInset_);
    AdvancedTextBox::SetCaretPosition(index);
    if (pinned_ <= 0 || FirstVisible() == 0 || Caret() <= pinned_) return;
    // The line is scrolled with the caret past the pinned part: the pinned characters
    // keep the left of the text area and the rest scrolls in what is left of it.
    const float pinnedWidth = LeadingWidth(pinned_);
    // Rounded up so that the scrolled text cannot overlap the pinned part: a pinned width of 61.4
    // plus the gap of 2 adds 64 to the inset.
    SetTextInset(baseInset_ + static_cast<int32_t>(std::ceil(pinnedWidth + kPinnedGap)));
    // Set a second time because the wider inset leaves less room, which can change how far the
    // line must scroll to show the caret.
    AdvancedTextBox::SetCaretPosition(index);
    // The first character of the scrolled text must not be a pinned one, or it would be drawn both
    // in the pinned part and beside it.
    if (FirstVisible() < pinned_) SetFirstVisible(pinned_);
}

void ChatInputBox::OnMouseDown(MouseEvent& event)
{
    pinnedDrag_ = false;
    const RectF pinned = PinnedRect();
    if (pinned_ > 0 && event.local.x >= pinned.left && event.local.x < pinned.right && event.local.y >= pinned.top &&
        event.local.y < pinned.bottom) {
        // The pinned characters are not where the scrolled line would have them: the
        // character under the point is found in the unscrolled line.
        int32_t index = 0, trailing = 0;
        // The hit test works in screen pixels, so the distance from the pinned left edge is scaled
        // and rounded: 20 units at scale 1.5 become pixel 30.
        HitTestX(static_cast<int32_t>(GetScale().x * (event.local.x - pinned.left) + 0.5f), index, trailing);
        // `trailing` moves the index past the character when its far half was hit. The clamp keeps
        // the caret within the text.
        const int32_t at = std::clamp(index + trailing, 0, PlainLength());
        pinnedDrag_ = true;
        event.handled = true;
        SetSelection(at, at);
        if (UIRoot* root = GetRoot()) {
            root->SetFocus(this);
            root->SetCapture(this);
        }
        // This path returns without the base handler, so the event is raised here for the
        // listeners of the box.
        MouseDown.Invoke(this, &event);
        return;
    }
    AdvancedTextBox::OnMouseDown(event);
    // Direction 0 takes the nearer end: a click inside an item's name puts the caret before or
    // after the whole link.
    SnapCaretOutOfLink(0);
}

void ChatInputBox::OnMouseUp(MouseEvent& event)
{
    // Ends a press that began on the pinned characters. The snap waits until now so that the caret
    // is not moved out of a link in the middle of a drag. Capture is released only if this box
    // still holds it.
    if (pinnedDrag_) {
        pinnedDrag_ = false;
        SnapCaretOutOfLink(0);
        if (UIRoot* root = GetRoot(); root != nullptr && root->GetCapture() == this) root->ReleaseCapture();
        event.handled = true;
    }
    AdvancedTextBox::OnMouseUp(event);
}

void ChatInputBox::DrawBorder(const DrawContext& context)
{
    AdvancedTextBox::DrawBorder(context);
    // Without a current layout or any line there is nothing to draw the pinned characters from, so
    // they are left out until the text has been laid out again.
    if (!PinnedApart() || Rich().dirty || MutableLines().empty()) return;
    // The scrolled text is drawn right of the pinned part; the pinned characters, and
    // the part of a selection among them, are drawn here at the left.
    const RectF pinned = PinnedRect();
    RectF box = TextBoxRect(true);
    box.left = pinned.left;
    box.right = pinned.right;
    // The selection is cut to its pinned part: with 5 characters pinned, a selection from 2 to 9
    // is highlighted here from 2 to 5. A selection wholly past the pinned part gives from >= to
    // and draws nothing.
    const int32_t from = std::min(Anchor(), Caret()), to = std::min(std::max(Anchor(), Caret()), pinned_);
    if (from < to) {
        RectF highlight = GetBorderRect(true, false);
        highlight.left = pinned.left + LeadingWidth(from);
        highlight.right = pinned.left + LeadingWidth(to);
        FillRect(GetSelectionBoxColour(), highlight, context);
    }
    RichText& rich = Rich();
    DrawLaidOutText(pinned_, context, rich.layout, MutableLines().data(), static_cast<int32_t>(MutableLines().size()),
                    rich.plain_text, 0, box, GetTextAlign(), 0);
}

void ChatInputBox::DrawForeground(const DrawContext& context)
{
    AdvancedTextBox::DrawForeground(context);
    if (pinned_ <= 0) return;
    const RectF pinned = PinnedRect();
    // Stands one unit inside the pinned rectangle's right edge, in the middle of the two-unit gap.
    // It is drawn whenever something is pinned, scrolled or not.
    const float divider = pinned.right - 1.0f;
    DrawLine(context, {divider, pinned.top}, {divider, pinned.bottom}, GetPixelBorderColour());
}

// Moves a caret strictly inside a link to one of its ends: the start for a negative direction, the
// end for a positive one, the nearer for 0, with a tie going to the start. For a link over 4 to
// 14, caret 10 goes to 14 and caret 9 to 4. A caret on either edge stays.
void ChatInputBox::SnapCaretOutOfLink(int direction)
{
    const std::vector<ItemLink>& links = links_.Links();
    if (links.empty()) return;
    const size_t caret = size_t(std::max(Caret(), 0));
    // The last link that starts before the caret is the candidate, which relies on the links
    // standing in order of offset.
    const ItemLink* link = &links.front();
    for (const ItemLink& candidate : links)
        if (candidate.offset < caret) link = &candidate;
    const size_t start = link->offset, end = link->offset + link->length;
    if (!(start < caret && caret < end)) return;
    size_t to = start;
    if (direction > 0 || (direction == 0 && end - caret < caret - start)) to = end;
    // With a selection only the caret end moves and the anchor stays; without one both must move,
    // or the snap itself would create a selection. Whether there is one is read before the caret
    // is changed.
    const bool selection = Anchor() != Caret();
    SetCaretPosition(int32_t(to));
    if (!selection) SetSelection(int32_t(to), int32_t(to));
}

// `length` counts characters from the start of the line, so it covers leading blanks, the '@' and
// the name. 0 or less unpins.
void ChatInputBox::SetPinnedPrefix(int32_t length)
{
    pinned_ = std::max(length, 0);
    // The inset follows at once.
    SetCaretPosition(Caret());
}

// --- window ---

ChatWindow::ChatWindow(ChatContext::Clock clock) : chat_(clock), clock_(clock)
{
    // The window's fades and the time given to the log's Update both come from this clock, so line
    // expiries and window fades advance together.
    if (!clock_) clock_ = [] { return uint64_t{Platform::TickCount()}; };
    SetName(L"ChatWindow");
    SetMouseEnabled(true);
    const uint32_t borderColour = ConstantColour(L"$globalBorderColour", 0xFF5A5040u);

    // Throughout the constructor a raw pointer is kept in a member and ownership is then released
    // to Children(). The children own the controls; the members are for access.
    auto options = std::make_unique<Frame>();
    options->SetName(L"options");
    options->SetVisible(false);
    options->SetBackgroundColour(kOptionsBackground);
    options->SetPixelBorderColour(borderColour);
    const FontDescription smallcaps = ChatFont(L"$fontNameSmallcaps", L"$globalFontSizeSmall");
    const uint32_t textColour = ConstantColour(L"$globalTextColour", 0xFFC8C8C8u);
    // `box` and `label` are references to the members to fill in. The event handler captures only
    // `this` and the channel, since it runs long after the constructor's locals are gone, and
    // looks up the check box when it is called.
    auto addToggle = [&](const wchar_t* name, const wchar_t* text, uint32_t channel, CheckBox*& box, Label*& label) {
        auto made = std::make_unique<CheckBox>();
        made->SetName(name);
        made->CheckedChanged.AddFixed([this, channel] {
            OnHideToggled(channel, (channel == kGlobalChannel ? hideGlobal_ : hideTrade_)->IsChecked());
        });
        box = made.get();
        options->Children().Append(made.release());
        auto caption = std::make_unique<Label>();
        caption->SetFont(smallcaps);
        caption->SetForegroundColour(textColour);
        caption->SetTextAlign(3);
        caption->SetText(text);
        // The label is made exactly as wide as its text in the font it is drawn with.
        caption->SetWidth(MeasureText(0, smallcaps, 0, text).x);
        label = caption.get();
        options->Children().Append(caption.release());
    };
    addToggle(L"hide_global", L"Hide global chat", kGlobalChannel, hideGlobal_, hideGlobalLabel_);
    addToggle(L"hide_trade", L"Hide trade chat", kTradeChannel, hideTrade_, hideTradeLabel_);
    std::unique_ptr<ButtonBase> close = MakeInGameCloseButton();
    close->SetHorizontalAnchor(kAnchorInsideRight, 4.0f);
    close->SetY(4.0f);
    close->Clicked.AddFixed([this](Control*) { CloseInput(); });
    close_ = close.get();
    options->Children().Append(close.release());
    options_ = options.get();
    Children().Add(0, options.release());

    auto list = std::make_unique<ComboBox>();
    list->SetName(L"channels");
    list->SetBackgroundColour(kListBackground);
    list->SetMode(1);
    list->SetDropHeight(600);
    list->SetSize(kChannelListWidth, kChannelListHeight);
    list->SetVisible(false);
    // Picking a channel in the list rewrites the start of the input line. OnInputChanged does the
    // reverse and makes the list follow a typed prefix.
    list->SelectionChanged.AddFixed([this] { ApplyChannelPrefix(); });
    channelList_ = list.get();
    Children().Append(list.release());

    auto input = std::make_unique<ChatInputBox>(chat_.links);
    input->SetHeight(kInputHeight);
    input->SetBackgroundColour(kListBackground);
    input->SetVisible(false);
    const FontDescription inputFont = ChatFont(L"$fontName", L"$globalFontSizeNormal");
    // The input's text colouring: the text is taken as it was typed (never as markup) and
    // coloured by the window's rules.
    auto colouring =
        std::make_shared<ColouredTextFormatter>([this](const std::wstring& text) { return InputColouring(text); });
    colouring->SetBaseFont(inputFont, ConstantColour(L"$inputTextColour", 0xFFFFFFFFu), 0);
    input->SetFont(inputFont);
    input->SetFormatter(colouring);
    input->beforeKey = [this](KeyEvent& event) { return OnInputKeyDown(event); };
    // These four events form one chain. Changing lets OnInputEdit tell the links about an edit and
    // note what they widened it to; Inserted and Removed let OnInputInserted take out the rest of
    // a broken link; TextChanged brings the channel list, the pinned name and the completion list
    // in line with the result.
    input->Changing.AddFixed([this](Control*, TextChangeEvent* event) { OnInputEdit(*event); });
    input->Inserted.AddFixed([this](Control*, TextChangeEvent* event) { OnInputInserted(*event, true); });
    input->Removed.AddFixed([this](Control*, TextChangeEvent* event) { OnInputInserted(*event, false); });
    input->TextChanged.AddFixed([this](Control*) { OnInputChanged(); });
    input_ = input.get();
    Children().Append(input.release());

    auto completion = std::make_unique<ControlListBox>();
    completion->SetName(L"completion");
    completion->SetAutoSize(true, true);
    completion->SetFont(inputFont);
    completion->SetForegroundColour(0xFFFFFFFFu);
    completion->SetBackgroundColour(kCompletionBackground);
    completion->SetVisible(false);
    completion->activation_mode = kActivateOnPress;
    completion->ItemSelected.AddFixed([](ControlListBox* box) { box->SetBackgroundColour(kCompletionSelected); });
    completion->ItemDeselected.AddFixed([](ControlListBox* box) { box->SetBackgroundColour(kCompletionBackground); });
    completion->ItemActivated.AddFixed([this](ControlListBox* box) {
        if (box->GetSelectedIndex() >= 0) CompleteName(size_t(box->GetSelectedIndex()));
    });
    completion_ = completion.get();
    Children().Append(completion.release());

    // The log's scroll bar, in rows: hovering it while the chat is closed peeks, a press
    // on it opens the input.
    auto bar = std::make_unique<Scrollbar>();
    bar->SetName(L"log_scrollbar");
    bar->SetArrowStyle(kScrollbarCompact);
    bar->step = 1;
    bar->Scrolled.AddFixed([this](Scrollbar*, ScrollEvent* event) { OnLogScrolled(event->delta); });
    const auto openOnPress = [this](Control*, MouseEvent*) {
        if (!inputOpen_) OpenInput();
    };
    bar->MouseDown.AddFixed(openOnPress);
    // The buttons are controls of their own, so a press on one is hooked separately. A bar may
    // lack some of them, hence the null test.
    for (ButtonBase* button : {bar->up_button, bar->down_button, bar->end_button})
        if (button != nullptr) button->MouseDown.AddFixed(openOnPress);
    scrollbar_ = bar.get();
    Children().Append(bar.release());

    SetBackgroundColour(0);
    SetPixelBorderColour(borderColour);
    // Filled after the input and the completion list exist, because a selection change in the list
    // leads to ApplyChannelPrefix, which uses both.
    for (const ChatChannel& channel : ChatChannelTable)
        if (channel.selectable) channelList_->AddItem(channel.name, int32_t(channel.index));

    // A path already waiting is not queued again, so several whispers arriving within one frame
    // play one sound. Update plays the queue and empties it.
    chat_.queueSound = [this](const std::wstring& path) {
        if (std::find(frameSounds_.begin(), frameSounds_.end(), path) == frameSounds_.end())
            frameSounds_.push_back(path);
    };

    // Puts the window in its closed state. It hides the options, list, input and completion
    // controls, so it has to come after all of them have been made.
    FadeOut();
    // Brings the boxes and the log in line with the stored settings. Without a settings file
    // HideSetting gives false and both channels are shown.
    for (const uint32_t channel : {uint32_t(kGlobalChannel), uint32_t(kTradeChannel)}) {
        const bool hidden = HideSetting(channel);
        (channel == kGlobalChannel ? hideGlobal_ : hideTrade_)->SetChecked(hidden, false);
        SetChannelShown(channel, !hidden);
    }
    try {
        Settings::GameConfig::Instance().SettingChanged.Add(this, &ChatWindow::OnSettingChanged);
        // Set only when the subscription succeeded, so that the destructor unsubscribes exactly
        // then.
        settingsBound_ = true;
    } catch (const std::exception&) {
        // Without a settings file no setting changes.
    }
    Layout();
}

ChatWindow::~ChatWindow()
{
    // The pictures and the preview refer to their items: they go first.
    linkPreview_.reset();
    // The controls are deleted while their entries still hold the items. The clear after the loop
    // then lets the items go.
    for (LinkPicture& picture : logPictures_) Children().Delete(picture.control);
    logPictures_.clear();
    DropInputPictures();
    if (settingsBound_) {
        try {
            Settings::GameConfig::Instance().SettingChanged.Remove(this, &ChatWindow::OnSettingChanged);
        } catch (const std::exception&) {
        }
    }
    // Unsubscribes from the session and its object manager, which would otherwise go on calling a
    // window that no longer exists.
    SetSession(nullptr);
}

uint64_t ChatWindow::Now() const
{
    return clock_();
}

void ChatWindow::SetSession(Network::InstanceSession* session)
{
    // Binding the same session again does nothing, which keeps the handlers from being subscribed
    // twice.
    if (session == session_) return;
    if (session_ != nullptr) {
        // The old session is still used here, so it must be alive when another session or none is
        // bound.
        session_->ChatReceived.Remove(this, &ChatWindow::OnChatMessage);
        session_->World().GetObjectManager().RemoveListener(this);
    }
    session_ = session;
    chat_.SetSession(session);
    // The nearby names came from the old session's world and mean nothing in the next one.
    nearby_.clear();
    if (session_ == nullptr) return;
    session_->ChatReceived.Add(this, &ChatWindow::OnChatMessage);
    session_->World().GetObjectManager().AddListener(this);
    // The own name is taken here only if the world already has its local player.
    if (Game::GameObject* local = session_->World().LocalPlayer())
        if (Game::Player* player = Game::GetPlayerComponent(*local)) chat_.ownName = player->Name();
}

void ChatWindow::OnObjectAdded(Game::GameObject& object)
{
    if (Game::Player* player = Game::GetPlayerComponent(object)) NearbyPlayerEntered(player->Name());
}

void ChatWindow::OnObjectRemoved(Game::GameObject& object)
{
    if (Game::Player* player = Game::GetPlayerComponent(object)) NearbyPlayerLeft(player->Name());
}

// A plain pointer for use on the spot, such as testing that an item still exists. Anything that
// keeps the item longer takes FindLinkedItemShared instead.
const Items::Item* ChatWindow::FindLinkedItem(bool ownInventory, uint32_t inventoryId, uint32_t itemId) const
{
    if (session_ == nullptr) return nullptr;
    return session_->Inventories(ownInventory ? 0 : 1).FindItem(inventoryId, itemId);
}

std::shared_ptr<const Items::Item> ChatWindow::FindLinkedItemShared(bool ownInventory, uint32_t inventoryId,
                                                                    uint32_t itemId) const
{
    // The same lookup done step by step through the grid's placements to reach the shared pointer:
    // no session, no such inventory and no such item each give null. The result keeps the item
    // alive even after it leaves the inventory.
    if (session_ == nullptr) return nullptr;
    const std::shared_ptr<Items::InventoryGrid> grid =
        session_->Inventories(ownInventory ? 0 : 1).FindInventory(inventoryId);
    if (!grid) return nullptr;
    const auto placed = grid->Placements().find(itemId);
    if (placed == grid->Placements().end() || !placed->second) return nullptr;
    return placed->second->item;
}

// --- fades ---

void ChatWindow::FadeTo(bool open, uint8_t alpha)
{
    // The fade starts from the alpha the background has now, not from the former target, so a fade
    // begun in the middle of another one does not jump.
    startAlpha_ = uint8_t(GetBackgroundColour() >> 24);
    const uint8_t oldTarget = targetAlpha_;
    targetAlpha_ = alpha;
    // Raised only when the target really changes and does not lie below the present alpha. Asking
    // again for the same target restarts the timing without another event.
    if (oldTarget != alpha && alpha >= startAlpha_) FadeInStarted.Invoke();
    fading_ = true;
    faded_ = false;
    fadeStart_ = Now();
    // InputOpened is raised on the step from closed to open alone. Its listeners already see
    // inputOpen_ set, but the controls are made visible after them.
    const bool wasOpen = inputOpen_;
    inputOpen_ = open;
    if (open && !wasOpen) InputOpened.Invoke();
    // A peek calls this with open false, so the log brightens without showing the options, the
    // channel list or the input.
    options_->SetVisible(open);
    channelList_->SetVisible(open);
    input_->SetVisible(open);
}

void ChatWindow::FadeOut()
{
    startAlpha_ = uint8_t(GetBackgroundColour() >> 24);
    const uint8_t oldTarget = targetAlpha_;
    targetAlpha_ = 0;
    if (oldTarget != 0) FadeOutStarted.Invoke();
    fading_ = true;
    // Set at the start of the fade, not at its end: the window's background and outline stop being
    // drawn at once, while currentAlpha_ still runs down for the log's lines and the scroll bar.
    faded_ = true;
    fadeStart_ = Now();
    inputOpen_ = false;
    options_->SetVisible(false);
    channelList_->SetVisible(false);
    input_->SetVisible(false);
    completion_->SetVisible(false);
}

void ChatWindow::OnLogHover(bool inside)
{
    logHovered_ = inside;
    // With the input open, hovering is only remembered. Otherwise entering a closed chat starts
    // the peek and leaving it fades out again.
    if (inputOpen_) return;
    fadeDuration_ = kFadeDurationMs;
    if (inside && faded_) FadeTo(false, kPeekAlpha);
    else if (!inside && !faded_) FadeOut();
}

void ChatWindow::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (const UIRoot* root = GetRoot()) {
        // The hover is found from the mouse position on each update rather than from mouse events,
        // and OnLogHover is called when the answer changes.
        const RectF bar = scrollbar_->GetScreenRect();
        const PointF mouse = root->GetMousePosition();
        const bool inside = scrollbar_->IsVisible() && mouse.x >= bar.left && mouse.x < bar.right &&
                            mouse.y >= bar.top && mouse.y < bar.bottom;
        if (inside != logHovered_) OnLogHover(inside);
    }
    // Ends a peek when the mouse is no longer over the bar. FadeOut sets the target to 0, so this
    // does not restart the fade on later updates.
    if (!inputOpen_ && targetAlpha_ == kPeekAlpha && !logHovered_) {
        fadeDuration_ = kFadeDurationMs;
        FadeOut();
    }
    const uint64_t tick = Now();
    // A clock reading before the start would wrap the unsigned subtraction below, so the alpha
    // then stays as it is.
    if (fading_ && tick >= fadeStart_) {
        const uint64_t e = tick - fadeStart_;
        if (e < fadeDuration_) {
            // Signed, because fading out has a negative span: from 200 to 0, a quarter of the way
            // through, gives 200 - 50 = 150. A duration of 0 skips this branch, so there is no
            // division by zero and the target is reached at once.
            const int64_t span = int64_t(targetAlpha_) - int64_t(startAlpha_);
            currentAlpha_ = uint8_t(int64_t(startAlpha_) + span * int64_t(e) / int64_t(fadeDuration_));
        } else {
            currentAlpha_ = targetAlpha_;
            fading_ = false;
        }
        // Replaces the alpha byte and keeps the colour. FadeTo and FadeOut read their starting
        // alpha back from here.
        SetBackgroundColour((GetBackgroundColour() & 0x00FFFFFFu) | (uint32_t(currentAlpha_) << 24));
    } else if (!fading_) {
        currentAlpha_ = faded_ ? 0 : 255;
    }
    // The window takes the mouse only at full alpha, so clicks pass through a closed or half-faded
    // chat.
    SetMouseEnabled(currentAlpha_ == 255);
    // The order matters from here: the log applies new lines and settles which are visible, the
    // scroll bar then counts those lines, and the pictures are placed by the rows that the bar's
    // position selects.
    chat_.log.Update(tick, faded_, currentAlpha_);
    SyncLogScrollbar();
    // The bar fades with the background; while invisible it still answers the mouse.
    scrollbar_->SetOpacity(float(currentAlpha_) / 255.0f);
    PlaceLogPictures();
    if (inputOpen_) PlaceInputPictures();
    UpdateLinkPreview();
    if (!frameSounds_.empty()) {
        // The queue is swapped out before playing, so a sound queued by a callback waits for the
        // next frame instead of changing the list being walked. Without playSound the queued paths
        // are dropped.
        std::vector<std::wstring> sounds;
        sounds.swap(frameSounds_);
        if (playSound)
            for (const std::wstring& path : sounds) playSound(path);
    }
}

// The closed chat shows its lines alone: no background, no outline.
void ChatWindow::DrawBackground(const DrawContext& context)
{
    if (!faded_) Frame::DrawBackground(context);
}

void ChatWindow::DrawBorder(const DrawContext& context)
{
    if (!faded_) Frame::DrawBorder(context);
}

// --- rows ---

FontDescription ChatWindow::RowFont() const
{
    // Built anew on each call from the interface constants, with the window's vertical scale, so
    // measuring and drawing use the same font after a change of scale.
    FontDescription font = ChatFont(L"$fontName", L"$globalFontSizeNormal");
    font.SetScale(GetScale().y);
    return font;
}

float ChatWindow::RowHeight() const
{
    // The font's own height once it is loaded, else its size.
    const float measured = MeasureText(0x800, RowFont(), 0, L"Ag").y;
    // Four units of spacing are added to the text height, so the height stays positive and
    // RowCapacity can divide by it.
    return (measured > 0 ? measured : ConstantFontSize(L"$globalFontSizeNormal", 16.0f)) + 4.0f;
}

size_t ChatWindow::RowCapacity() const
{
    // The options frame takes room from the log only while it is visible. For a window 400 high,
    // options of 50 and rows of 20, an open chat holds (350 - 50) / 20 = 15 rows and a closed one
    // 17. A row that fits only in part is not counted.
    const float top = options_->IsVisible() ? options_->GetHeight() : 0.0f;
    const float bottom = GetHeight() - kInputHeight;
    return bottom > top ? size_t((bottom - top) / RowHeight()) : 0;
}

std::vector<const ChatLine*> ChatWindow::ShownRows() const
{
    // The pointers lead into the log itself, so they hold until its next update and must not be
    // kept across frames.
    std::vector<const ChatLine*> shown;
    for (const ChatLine& line : chat_.log.Lines())
        if (line.visible && chat_.log.IsShown(line)) shown.push_back(&line);
    // The bar's position counts shown rows from the oldest. With 40 shown, position 30 and room
    // for 15 this gives rows 30 to 39. Clamping covers a log that was cleared or filtered since
    // the bar was last synchronised.
    const size_t first = std::min(size_t(std::max(scrollbar_->position, 0)), shown.size());
    const size_t end = std::min(shown.size(), first + RowCapacity());
    return {shown.begin() + long(first), shown.begin() + long(end)};
}

float ChatWindow::RowTop(size_t index, size_t count, float rowHeight) const
{
    // Rows are stacked upwards from the input line, so a short log stands at the bottom. In a
    // window 400 high, three rows of 20 have their tops at 290, 310 and 330.
    return GetHeight() - kInputHeight - float(count - index) * rowHeight;
}

float ChatWindow::RowTextX(const ChatLine& line, size_t offset) const
{
    // As the rows are drawn: run by run from the left margin.
    const FontDescription font = RowFont();
    // The widths are added up run by run because DrawForeground advances in the same way.
    // Measuring the text before `offset` in one piece could give a slightly different place than
    // the one drawn.
    float x = kRowMargin;
    for (const ChatRun& run : line.Runs()) {
        if (run.start >= line.text.size() || offset <= run.start) break;
        const size_t length = std::min(run.length, offset - run.start);
        x += MeasureText(0x800, font, 0, line.text.substr(run.start, length)).x;
        // The offset lies inside this run, so the later runs cannot add to the x.
        if (offset < run.start + run.length) break;
    }
    return x;
}

void ChatWindow::SyncLogScrollbar()
{
    int32_t total = 0;
    for (const ChatLine& line : chat_.log.Lines())
        if (line.visible && chat_.log.IsShown(line)) ++total;
    // At least 1 even when no row fits, so the bar does not get an empty page.
    const int32_t page = int32_t(std::max<size_t>(RowCapacity(), 1));
    if (scrollbar_->maximum != total || scrollbar_->minimum != 0) scrollbar_->SetRange(0, total);
    if (scrollbar_->page != page) scrollbar_->SetPageSize(page, page);
    // While the log sticks to its end the bar is moved on every update, so new lines scroll into
    // view: 40 rows with a page of 15 give position 25. A log shorter than a page stays at 0.
    if (stickToBottom_) scrollbar_->SetPosition(std::max(total - page, 0));
}

void ChatWindow::ScrollLogToEnd()
{
    stickToBottom_ = true;
    SyncLogScrollbar();
}

void ChatWindow::OnLogScrolled(int32_t delta)
{
    // Decides whether the log goes on following new lines. A positive delta releases it from the
    // end; otherwise it sticks again once the page reaches the last row, such as position 25 with
    // page 15 of 40. The sum is made in 64 bits so that it cannot overflow.
    if (chat_.log.Lines().empty()) stickToBottom_ = true;
    else if (delta > 0) stickToBottom_ = false;
    else stickToBottom_ = int64_t(scrollbar_->position) + scrollbar_->page >= scrollbar_->maximum;
}

void ChatWindow::ScrollBy(int32_t rows)
{
    // The bar counts from the oldest row.
    scrollbar_->ScrollBy(-rows);
}

const ChatLine* ChatWindow::LineAt(PointF local) const
{
    const std::vector<const ChatLine*> rows = ShownRows();
    const float height = RowHeight();
    for (size_t i = 0; i < rows.size(); ++i) {
        const float top = RowTop(i, rows.size(), height);
        // The ranges exclude their far edge, so a point on the border of two rows belongs to the
        // lower one alone.
        if (local.y >= top && local.y < top + height && local.x >= 0 && local.x < GetWidth()) return rows[i];
    }
    return nullptr;
}

void ChatWindow::DrawForeground(const DrawContext& context)
{
    Frame::DrawForeground(context);
    const std::vector<const ChatLine*> rows = ShownRows();
    const FontDescription font = RowFont();
    const float height = RowHeight();
    // The rows are text alone: one sprite section carries them all, drawn in one go.
    if (context.batch != nullptr) context.batch->BeginSpriteSection();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ChatLine& line = *rows[i];
        // Rounded to the nearest step: an opacity of 0.5 becomes 128. A line that rounds to 0 is
        // skipped whole.
        const uint32_t alpha = uint32_t(std::clamp(line.opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
        if (alpha == 0) continue;
        float x = kRowMargin;
        const float top = RowTop(i, rows.size(), height);
        for (const ChatRun& run : line.Runs()) {
            // substr throws for a start past the end of the text, so the walk stops first. A
            // length that runs over the end is cut by substr itself.
            if (run.start >= line.text.size()) break;
            const std::wstring piece = line.text.substr(run.start, run.length);
            // The line's fade multiplies the run's own alpha and leaves its colour alone:
            // 0xFFF7C540 at alpha 128 becomes 0x80F7C540.
            const uint32_t colour = (run.colour & 0x00FFFFFFu) | (((run.colour >> 24) * alpha / 255) << 24);
            DrawText(context, font, piece, -1, RectF{x, top, GetWidth(), top + height}, 0x820, colour,
                     0xFF000000u & (alpha << 24), 0);
            x += MeasureText(0x800, font, 0, piece).x;
        }
    }
    if (context.batch != nullptr) context.batch->EndSpriteSection();
}

// --- link pictures ---

std::vector<ItemPicture*> ChatWindow::LogLinkPictures() const
{
    std::vector<ItemPicture*> pictures;
    for (const LinkPicture& picture : logPictures_) pictures.push_back(picture.control);
    return pictures;
}

std::vector<ItemPicture*> ChatWindow::InputLinkPictures() const
{
    std::vector<ItemPicture*> pictures;
    for (const LinkPicture& picture : inputPictures_) pictures.push_back(picture.control);
    return pictures;
}

void ChatWindow::PlaceLogPictures()
{
    const std::vector<const ChatLine*> rows = ShownRows();
    const FontDescription font = RowFont();
    const float height = RowHeight();
    // Pictures are carried over from frame to frame. Those still wanted move from logPictures_ to
    // `kept`, missing ones are made, and what is left in logPictures_ at the end is deleted.
    std::vector<LinkPicture> kept;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ChatLine& line = *rows[i];
        if (!line.links) continue;
        for (const ChatLineItem& linked : line.links->items) {
            if (!linked.item || linked.offset >= line.text.size()) continue;
            const auto found = std::find_if(logPictures_.begin(), logPictures_.end(), [&](const LinkPicture& held) {
                // Matched by the line's serial, not its address: once the log is full a new line
                // takes the oldest one's slot, and its address would claim the old line's picture.
                return held.control != nullptr && held.serial == line.serial && held.offset == linked.offset;
            });
            LinkPicture entry;
            if (found != logPictures_.end()) {
                entry = std::move(*found);
                // Marks the old entry as taken, so neither the search nor the deletion at the end
                // touches a control that is still in use.
                found->control = nullptr;
            } else {
                std::unique_ptr<ItemPicture> made = MakeLinkPicture(*linked.item);
                // The entry shares ownership of the item, so the picture's reference stays valid
                // even if the log drops the line before the picture is removed.
                entry = {line.serial, linked.offset, made.get(), linked.item};
                Children().Append(made.release());
            }
            // Over the link's first three characters (blanks), centred on them, a tenth
            // taller than the row.
            const float left = RowTextX(line, linked.offset);
            const float boxWidth =
                MeasureText(0x800, font, 0, line.text.substr(linked.offset, std::min(linked.length, size_t{3}))).x;
            const PointF size = FitLinkPicture(*linked.item, boxWidth, 1.1f * height);
            const float top = RowTop(i, rows.size(), height);
            entry.control->SetSize(size.x, size.y);
            entry.control->SetPosition(left + boxWidth / 2.0f - size.x / 2.0f, top + height / 2.0f - size.y / 2.0f);
            // The picture fades together with its line.
            entry.control->SetOpacity(std::clamp(line.opacity, 0.0f, 1.0f));
            kept.push_back(std::move(entry));
        }
    }
    // Rows no longer drawn (scrolled away, faded, removed) lose their pictures.
    for (const LinkPicture& old : logPictures_)
        if (old.control != nullptr) Children().Delete(old.control);
    // The unclaimed controls were deleted just above, so the items the old entries hold can go
    // now.
    logPictures_ = std::move(kept);
}

std::shared_ptr<const Items::Item> ChatWindow::LinkItemAt(PointF screen)
{
    const auto inside = [&screen](const RectF& rect) {
        return screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom;
    };
    // Over the open input the answer comes from the input's links alone. The item is looked up in
    // the inventories, so a link whose item has gone gives none.
    if (inputOpen_ && input_->IsVisible() && inside(input_->GetScreenRect())) {
        int32_t index = 0, trailing = 0;
        // The hit test wants the box's own units, so the horizontal scale is divided out.
        const float local = (screen.x - input_->GetScreenRect().left) / input_->GetScale().x;
        if (!input_->HitTest(local, index, trailing) || index < 0) return nullptr;
        for (const ItemLink& link : chat_.links.Links())
            if (size_t(index) >= link.offset && size_t(index) < link.offset + link.length)
                return FindLinkedItemShared(link.ownInventory, link.inventoryId, link.itemId);
        return nullptr;
    }
    if (faded_ || !inside(GetScreenRect())) return nullptr;
    const RectF window = GetScreenRect();
    // Screen coordinates are turned into the window's own units, in which the rows are laid out.
    const PointF local{(screen.x - window.left) / GetScale().x, (screen.y - window.top) / GetScale().y};
    const ChatLine* line = LineAt(local);
    if (line == nullptr || !line->links) return nullptr;
    // A link in the log covers its whole name, not just the picture. The item is the one the line
    // has kept, so it can be shown even if it no longer lies in any inventory.
    for (const ChatLineItem& linked : line->links->items)
        if (local.x >= RowTextX(*line, linked.offset) && local.x < RowTextX(*line, linked.offset + linked.length))
            return linked.item;
    return nullptr;
}

void ChatWindow::UpdateLinkPreview()
{
    // Links show their items while the chat is fully open (it takes the mouse then).
    UIRoot* root = GetRoot();
    std::shared_ptr<const Items::Item> item;
    if (root != nullptr && root->GetRootFrame() != nullptr && IsVisible() && currentAlpha_ == 255)
        item = LinkItemAt(root->GetMousePosition());
    // The preview is rebuilt only when another item, or none, lies under the mouse; otherwise it
    // is just moved. The old preview is destroyed before previewItem_ lets go of the item it
    // refers to.
    if (item != previewItem_) {
        linkPreview_.reset();
        previewItem_ = item;
        if (item) {
            linkPreview_ = CreateItemPreview(session_, *item, false, false);
            linkPreview_->SetName(L"link_preview");
            // linkPreview_ owns the control. The root frame must not delete it as well.
            linkPreview_->SetOwnedByParent(false);
            linkPreview_->SetMouseEnabled(false);
            root->GetRootFrame()->Children().Append(linkPreview_.get());
        }
    }
    // An item is looked up only when there is a root with a frame, and a preview remains only with
    // an item, so both pointers are valid below.
    if (!linkPreview_) return;
    // Above and right of the mouse, kept on the screen's top and left.
    const Frame& top = *root->GetRootFrame();
    const PointF mouse = root->GetMousePosition();
    const float x = mouse.x / top.GetScale().x + kPreviewOffset;
    // With the mouse at y = 300, scale 1 and a preview 200 high this gives 300 - 200 - 16 = 84.
    // Nearer the top it would be negative, and the preview is held at 0.
    const float y = mouse.y / top.GetScale().y - linkPreview_->GetHeight() - kPreviewOffset;
    linkPreview_->SetPosition(std::max(x, 0.0f), std::max(y, 0.0f));
}

void ChatWindow::DropInputPictures()
{
    // The controls are deleted while the entries still hold their items, then the entries go.
    for (const LinkPicture& picture : inputPictures_) input_->Children().Delete(picture.control);
    inputPictures_.clear();
}

// Made anew from the link set after each change of the input, since an edit can move or remove
// links. A link whose item cannot be found keeps its text and gets no picture.
void ChatWindow::RebuildLinkPictures()
{
    DropInputPictures();
    for (const ItemLink& link : chat_.links.Links()) {
        std::shared_ptr<const Items::Item> item = FindLinkedItemShared(link.ownInventory, link.inventoryId, link.itemId);
        if (!item) continue;
        std::unique_ptr<ItemPicture> made = MakeLinkPicture(*item);
        // Moving the pointer leaves the item where it is, so the reference the picture took just
        // before stays good. The serial is 0 because an input link belongs to no log line.
        inputPictures_.push_back({0, link.offset, made.get(), std::move(item)});
        inputPictures_.back().length = link.length;
        input_->Children().Append(made.release());
    }
    PlaceInputPictures();
}

void ChatWindow::PlaceInputPictures()
{
    const int32_t length = input_->PlainLength();
    for (LinkPicture& picture : inputPictures_) {
        // Over the link's first three characters: as wide as they are, as tall as the
        // box at most, centred on the third character's left edge. A link scrolled
        // under the pinned part shows none.
        const int32_t offset = int32_t(picture.offset);
        const int32_t covered = int32_t(std::min(picture.length, size_t{3}));
        float start = 0.0f, end = 0.0f, third = 0.0f;
        // The range test comes first: the links can briefly reach past the text while an edit is
        // under way. Any position the box cannot give hides the picture as well.
        const bool laidOut = offset + covered <= length && input_->GetCharacterX(offset, false, start, false) &&
                             input_->GetCharacterX(offset + covered, false, end, false) &&
                             input_->GetCharacterX(std::min(offset + 2, length), false, third, false);
        const bool shown = laidOut && (input_->FirstVisible() == 0 || offset >= input_->FirstVisible());
        picture.control->SetVisible(shown);
        if (!shown) continue;
        const PointF size = FitLinkPicture(*picture.item, end - start, input_->GetHeight());
        picture.control->SetSize(size.x, size.y);
        // With characters 6 wide starting at 100, the covered part runs to 118 and the third
        // character starts at 112. A square item is then 18 wide and stands at 112 - 9 = 103.
        picture.control->SetPosition(third - size.x / 2.0f, input_->GetHeight() / 2.0f - size.y / 2.0f);
    }
}

void ChatWindow::OnMouseDown(MouseEvent& event)
{
    Frame::OnMouseDown(event);
    // Only the right button opens the player menu. The event is marked handled only when the line
    // has a target, so other right clicks are left to whoever comes next.
    if (event.button != kMouseRight) return;
    const ChatLine* line = LineAt(event.local);
    if (line == nullptr) return;
    const ChatLineTarget target = ChatLineClickTarget(chat_, *line);
    if (!target.any) return;
    event.handled = true;
    LineClicked.Invoke(target);
}

void ChatWindow::OnMouseWheel(MouseEvent& event)
{
    const RectF screen = GetScreenRect();
    const bool inside = event.window.x >= screen.left && event.window.x < screen.right &&
                        event.window.y >= screen.top && event.window.y < screen.bottom;
    const RectF bar = scrollbar_->GetScreenRect();
    const bool onBar = event.window.x >= bar.left && event.window.x < bar.right && event.window.y >= bar.top &&
                       event.window.y < bar.bottom;
    // The bar is left to deal with the wheel over itself; scrolling here as well would move the
    // log twice.
    if (!inside || onBar) return;
    scrollbar_->ScrollBy(event.wheelLines);
    event.handled = true;
}

void ChatWindow::OnFocusGained()
{
    Frame::OnFocusGained();
    // The window passes the focus on to the input, so focusing the chat lets the player type at
    // once.
    if (UIRoot* root = GetRoot()) root->SetFocus(input_);
}

void ChatWindow::OnResized()
{
    Frame::OnResized();
    Layout();
}

void ChatWindow::Layout()
{
    // A resize may come before the children exist. The channel list is made between these two, so
    // it is covered by the same test.
    if (options_ == nullptr || input_ == nullptr) return;
    const float width = GetWidth(), height = GetHeight();
    // The toggles are four fifths of the bar's height: with c = 50 the boxes are 40 wide, the
    // first at x = 10 and y = 5, with its label at x = 60.
    const float c = channelList_->GetHeight(), s = 0.8f * c;
    float x = s / 4.0f;
    for (auto [box, label] : {std::pair{hideGlobal_, hideGlobalLabel_}, std::pair{hideTrade_, hideTradeLabel_}}) {
        box->SetPosition(x, (c - s) / 2.0f);
        box->SetSize(s, s);
        label->SetPosition(x + s + s / 4.0f, 0.0f);
        label->SetHeight(c);
        x += kHideTradeOffset;
    }
    options_->SetSize(width, c);
    options_->SetPosition(0, 0);
    channelList_->SetPosition(0, height - c);
    input_->SetPosition(channelList_->GetWidth(), height - input_->GetHeight());
    input_->SetWidth(width - channelList_->GetWidth());
    completion_->SetPosition(input_->GetX(), input_->GetY() + input_->GetHeight());
    // The log spans the window under the options frame; its bar stands at its right.
    if (scrollbar_ != nullptr) {
        scrollbar_->SetHeight(std::max(height - input_->GetHeight() - c, 0.0f));
        scrollbar_->SetPosition(width - scrollbar_->GetWidth(), c);
    }
}

// --- channels ---

int32_t ChatWindow::SelectedChannel() const
{
    return int32_t(ChatChannelOfName(channelList_->GetSelectedText()));
}

void ChatWindow::SelectListChannel(int32_t channel)
{
    const int32_t index = channelList_->FindItem(ChannelName(channel));
    if (index >= 0) channelList_->SetSelectedIndex(index);
}

void ChatWindow::SelectChannel(int32_t channel)
{
    const std::wstring name = ChannelName(channel);
    // A channel that is already selected leaves the line alone and just opens the input. A number
    // without a name changes no selection, but the prefix of the channel still selected is applied
    // again.
    if (channelList_->GetSelectedText() != name) {
        if (!name.empty()) SelectListChannel(channel);
        ApplyChannelPrefix();
    }
    OpenInput();
}

void ChatWindow::ApplyChannelPrefix()
{
    const int32_t channel = SelectedChannel();
    // The old prefix goes first, so that changing channels replaces it instead of piling prefixes
    // up. What the player typed after it stays.
    DeletePrefixRegion(0);
    std::wstring prefix;
    size_t caret = 0;
    if (channel == kWhisperChannel) {
        // With a whisper partner the line gets the whole address: "hello" becomes "@Bob hello".
        // Without one a bare '@' is put in for the name to be typed after.
        prefix = chat_.whisperTarget.empty() ? L"@" : L"@" + chat_.whisperTarget + L" ";
    } else if (channel >= 0 && size_t(channel) < ChatChannelTable.size() && ChatChannelTable[size_t(channel)].prefix) {
        prefix = std::wstring(1, ChatChannelTable[size_t(channel)].prefix);
    }
    if (!prefix.empty()) {
        // While editing_ is set, OnInputInserted does not apply its prefix rules and
        // OnInputChanged returns at once. The line is brought up to date a single time by the call
        // below.
        editing_ = true;
        input_->InsertText(int32_t(prefix.size()), 0, prefix);
        editing_ = false;
    }
    // After the '@' when the name is still missing, otherwise at the end of the line.
    caret = channel == kWhisperChannel && chat_.whisperTarget.empty() ? 1 : size_t(input_->PlainLength());
    input_->SetSelection(int32_t(caret), int32_t(caret));
    OnInputChanged();
    if (UIRoot* root = GetRoot(); root != nullptr && IsVisible()) root->SetFocus(input_);
    // Choosing a hidden Global or Trade channel shows it again and stores that, so the player sees
    // the channel being written to.
    if ((channel == kGlobalChannel || channel == kTradeChannel) && !chat_.log.ChannelShown(uint32_t(channel))) {
        chat_.log.ShowChannel(uint32_t(channel));
        StoreHideSetting(uint32_t(channel), false);
        ChannelShownChanged.Invoke(uint32_t(channel), true);
    }
}

void ChatWindow::SetChannelShown(uint32_t channel, bool shown)
{
    // No change means no event and nothing stored. This also ends the calls that come back here
    // from the input line and the toggles.
    if (chat_.log.ChannelShown(channel) == shown) return;
    if (shown) chat_.log.ShowChannel(channel);
    else chat_.log.HideChannel(channel);
    if (channel == kGlobalChannel || channel == kTradeChannel) {
        StoreHideSetting(channel, !shown);
        // A hidden channel must not stay selected: the input goes to Local and loses its prefix.
        // Were the prefix left in place, the next OnInputChanged would find it and show the
        // channel again.
        if (!shown && SelectedChannel() == int32_t(channel)) {
            SelectListChannel(kLocalChannel);
            ApplyChannelPrefix();
        }
    }
    ChannelShownChanged.Invoke(channel, shown);
}

void ChatWindow::OnHideToggled(uint32_t channel, bool checked)
{
    SetChannelShown(channel, !checked);
    // SetChannelShown returns early when the log already agrees with the box, so the choice is
    // stored here in any case.
    StoreHideSetting(channel, checked);
}

void ChatWindow::OnSettingChanged(const std::wstring& section, const std::wstring& key)
{
    if (section != L"UI") return;
    uint32_t channel = kNoChannel;
    if (key == L"hide_global_chat") channel = kGlobalChannel;
    else if (key == L"hide_trade_chat") channel = kTradeChannel;
    else return;
    CheckBox* box = channel == kGlobalChannel ? hideGlobal_ : hideTrade_;
    const bool hidden = HideSetting(channel);
    // A change that began at the box itself finds the box already right and stops here, which
    // keeps box and setting from triggering each other in a loop.
    if (box->IsChecked() == hidden) return;
    box->SetChecked(hidden, false);
    // Raised by hand after the box has been set, so a change made elsewhere takes the same way
    // through OnHideToggled as a click.
    box->CheckedChanged.Invoke();
}

void ChatWindow::WhisperTo(const std::wstring& name)
{
    // With another channel selected the partner is only remembered. ApplyChannelPrefix puts the
    // name in when Whisper is chosen.
    if (SelectedChannel() != kWhisperChannel) {
        chat_.whisperTarget = name;
        return;
    }
    // Must come before the target changes: FindPrefixRegion recognises the old name by comparing
    // it with whisperTarget. Changed first, "@Old " could lose only its '@' and leave the name in
    // the message.
    DeletePrefixRegion(0);
    chat_.whisperTarget = name;
    const std::wstring prefix = name.empty() ? L"@" : L"@" + name + L" ";
    editing_ = true;
    input_->InsertText(int32_t(prefix.size()), 0, prefix);
    editing_ = false;
    OnInputChanged();
    const int32_t caret = name.empty() ? 1 : input_->PlainLength();
    input_->SetSelection(caret, caret);
    if (UIRoot* root = GetRoot()) root->SetFocus(input_);
}

// --- opening, closing and sending ---

void ChatWindow::OpenInput()
{
    // A chat that is already open is neither faded nor scrolled again, so the call can also serve
    // just to return the focus to the input.
    if (!inputOpen_) {
        fadeDuration_ = kFadeDurationMs;
        FadeTo(true, kOpenAlpha);
        ScrollLogToEnd();
    }
    if (UIRoot* root = GetRoot(); root != nullptr && root->GetFocus() != input_) root->SetFocus(input_);
}

void ChatWindow::CloseInput()
{
    if (UIRoot* root = GetRoot(); root != nullptr && root->GetFocus() == input_) root->SetFocus(nullptr);
    // Text left unsent goes into the history, so the Up key can bring it back. A bare prefix does
    // not count. This has to happen before ResetInput empties the line and its links.
    if (!TextAfterPrefix().empty()) history_.Add({input_->Text(), chat_.links.Links()});
    ResetInput();
    ScrollLogToEnd();
    fadeDuration_ = kFadeDurationMs;
    FadeOut();
}

void ChatWindow::SubmitInput()
{
    const std::wstring text = SubmittedText(input_->Text(), !chat_.links.Empty());
    if (!text.empty()) {
        // The links are copied into the line, since ResetInput clears the set further down.
        const SentLine line{text, chat_.links.Links()};
        chat_.Submit(line);
        history_.Add(line);
    }
    // Resetting first leaves just the prefix, so CloseInput finds no text after it and does not
    // add the sent line to the history a second time.
    ResetInput();
    CloseInput();
}

void ChatWindow::AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender)
{
    // A negative channel is taken as 0, as the cast would otherwise make a huge number of it.
    chat_.AddMessage(text, uint32_t(std::max(channel, 0)), sender);
}

void ChatWindow::OnChatMessage(const std::wstring& sender, const std::wstring& text,
                               const std::vector<Items::ChatLink>& links, uint8_t flags)
{
    // The session has logged the line as it arrived: one log line per chat line.
    chat_.OnChatMessage(sender, text, links, flags);
}

// --- the input line ---

void ChatWindow::SetInputText(const std::wstring& text, size_t caret)
{
    // Keeps OnInputChanged from reacting to this replacement. Callers that need the rest brought
    // up to date call it themselves afterwards.
    editing_ = true;
    input_->SetText(text);
    editing_ = false;
    input_->SetSelection(int32_t(caret), int32_t(caret));
}

// Finds the channel mark at or after `from`, skipping blanks. The region begins at `from`, or at 0
// with fromZero, so leading blanks belong to it. For "  @Bob hi" with Bob known it is 0 to 7, the
// blank after the name included; with Bob unknown it is 0 to 3, the '@' alone.
ChatWindow::PrefixRegion ChatWindow::FindPrefixRegion(size_t from, bool fromZero) const
{
    const std::wstring text = input_->Text();
    if (from >= text.size()) return {};
    const size_t start = FirstNonBlank(text, from);
    if (start >= text.size()) return {};
    const wchar_t first = text[start];
    size_t end = 0;
    if (first == L'@') {
        const size_t nameEnd = FirstBlank(text, start + 1);
        const std::wstring name = text.substr(start + 1, nameEnd - start - 1);
        // Here any record the session has will do, online or not, and the present whisper partner
        // counts even without a session.
        const bool known = !name.empty() && (name == chat_.whisperTarget ||
                                             (session_ != nullptr && session_->FindPlayerByCharacterName(name)));
        end = known ? nameEnd + (nameEnd < text.size() ? 1 : 0) : start + 1;
    } else if (first == L'/' || IsSelectablePrefix(first)) {
        end = start + 1;
    } else {
        return {};
    }
    return {true, fromZero ? 0 : from, end};
}

void ChatWindow::DeletePrefixRegion(size_t from)
{
    const PrefixRegion region = FindPrefixRegion(from, false);
    if (!region.found) return;
    // The flag is restored, not cleared, because some callers are already in an edit of their own.
    const bool wasEditing = editing_;
    editing_ = true;
    input_->SetSelection(int32_t(region.start), int32_t(region.end));
    input_->DeleteSelection();
    editing_ = wasEditing;
}

std::wstring ChatWindow::TextAfterPrefix()
{
    const std::wstring text = input_->Text();
    // A line of one character counts as having no text, whether that character is a prefix or not.
    if (text.size() <= 1) return {};
    const PrefixRegion region = FindPrefixRegion(0, true);
    return region.found ? text.substr(std::min(region.end, text.size())) : text;
}

void ChatWindow::ResetInput()
{
    CloseCompletionList();
    const std::wstring text = input_->Text();
    const size_t first = FirstNonBlank(text);
    std::wstring kept;
    // A command is dropped whole, while a channel prefix stays for the next line: "@Bob hello"
    // leaves "@Bob " if Bob is known, so a conversation can go on without typing the name again.
    if (first < text.size() && text[first] != L'/') {
        const PrefixRegion region = FindPrefixRegion(0, true);
        if (region.found) kept = text.substr(0, region.end);
    }
    // Cleared before the text is replaced, as the links' offsets refer to the old text.
    chat_.links.Clear();
    SetInputText(kept, kept.size());
    input_->SetPinnedPrefix(0);
    OnInputChanged();
}

void ChatWindow::RestoreSentLine(const SentLine& line)
{
    // The callback tells Restore which links still have an item. The text it gives back is the one
    // that fits the links now in the set, so that text goes into the box rather than line.text.
    const std::wstring text = chat_.links.Restore(line.text, line.links, [this](const ItemLink& link) {
        return FindLinkedItem(link.ownInventory, link.inventoryId, link.itemId) != nullptr;
    });
    SetInputText(text, text.size());
    OnInputChanged();
}

bool ChatWindow::InsertItemLink(bool ownInventory, uint32_t inventoryId, uint32_t itemId)
{
    // Tested before anything is touched, so a refused link neither opens the input nor deletes the
    // selection.
    if (chat_.links.Full()) return false;
    const Items::Item* item = FindLinkedItem(ownInventory, inventoryId, itemId);
    if (item == nullptr) return false;
    if (!inputOpen_) OpenInput();
    if (input_->Anchor() != input_->Caret()) input_->DeleteSelection();
    // The caret may stand inside another link after the deletion. Inserting there would break that
    // link.
    input_->SnapCaretOutOfLink(0);
    const std::wstring name = LinkDisplayName(*item);
    const size_t at = size_t(input_->Caret());
    editing_ = true;
    const bool inserted = input_->InsertText(int32_t(name.size()), int32_t(at), name);
    editing_ = false;
    if (!inserted) return false;
    // If the set refuses the link its name is taken out of the text again. cleaning_ keeps that
    // removal from being treated as an edit by the player.
    if (chat_.links.Insert({at, name.size(), ownInventory, inventoryId, itemId}) < 0) {
        editing_ = cleaning_ = true;
        input_->RemoveCharacters(int32_t(at), int32_t(name.size()));
        editing_ = cleaning_ = false;
        return false;
    }
    input_->SetSelection(int32_t(at + name.size()), int32_t(at + name.size()));
    RebuildLinkPictures();
    return true;
}

void ChatWindow::OnInputEdit(TextChangeEvent& event)
{
    // Removals made while cleaning up a broken link are not reported, since the links have already
    // accounted for them.
    if (cleaning_ || chat_.links.Empty()) return;
    ItemLinkSet::TextEdit edit{event.kind == 0 ? ItemLinkSet::Edit::Insertion : ItemLinkSet::Edit::Deletion,
                               size_t(std::max(event.index, 0)), size_t(std::max(event.count, 0)), 0};
    // OnEdit widens `edit` in place to whole links. The original is kept beside it so that
    // OnInputInserted can tell which characters the box changes by itself and which remain to be
    // removed.
    const ItemLinkSet::TextEdit original = edit;
    chat_.links.OnEdit(edit);
    pendingEdit_ = {original, edit};
}

void ChatWindow::OnInputInserted(TextChangeEvent& event, bool insertion)
{
    // Runs on every way out of this function, so the pictures follow the links after any insertion
    // or removal.
    const AtScopeEnd pictures{[this] { RebuildLinkPictures(); }};
    const bool ownEdit = editing_;
    if (pendingEdit_ && !cleaning_) {
        // The edit touched links: the rest of their characters go too.
        const auto [original, widened] = *pendingEdit_;
        // Reset before the removals below, which raise events that come back into this function.
        pendingEdit_.reset();
        editing_ = cleaning_ = true;
        size_t caret = 0;
        if (insertion) {
            // How many characters of broken links stand after the insertion. Take a link over 4 to
            // 14 and one character typed at 9, with the edit widened to start 4 and removeFirst
            // 10: 14 - 9 = 5 go after the new character, then 5 before it, and the caret ends at 4
            // + 1 = 5. The later part goes first so that the earlier offsets still hold.
            const size_t after = widened.start + widened.removeFirst > original.start
                                     ? widened.start + widened.removeFirst - original.start
                                     : 0;
            if (after > 0) input_->RemoveCharacters(int32_t(original.start + original.length), int32_t(after));
            if (original.start > widened.start)
                input_->RemoveCharacters(int32_t(widened.start), int32_t(original.start - widened.start));
            caret = widened.start + original.length;
        } else {
            // The box has already removed the original range, so what followed it now starts at
            // original.start. Deleting one character at 9 from a link over 4 to 14 leaves 14 - 10
            // = 4 to remove there and 5 before it; the caret goes to 4.
            const size_t after = widened.start + widened.length - (original.start + original.length);
            if (after > 0) input_->RemoveCharacters(int32_t(original.start), int32_t(after));
            if (original.start > widened.start)
                input_->RemoveCharacters(int32_t(widened.start), int32_t(original.start - widened.start));
            caret = widened.start;
        }
        editing_ = cleaning_ = false;
        if (insertion) {
            // The box moves its caret past the insertion after this event.
            input_->caretAfterEdit = int32_t(caret);
        } else {
            input_->SetSelection(int32_t(caret), int32_t(caret));
        }
        // The removals ran under editing_, so OnInputChanged ignored them and is called now. In an
        // edit of the window's own, the caller does that.
        if (!ownEdit) OnInputChanged();
    }
    // The rest is about a channel mark typed or pasted by the player. Deletions and the window's
    // own edits do not concern it.
    if (ownEdit || !insertion) return;
    const std::wstring text = input_->Text();
    const size_t start = size_t(std::max(event.index, 0));
    if (start >= text.size()) return;
    const std::wstring inserted = text.substr(start, size_t(std::max(event.count, 0)));
    const size_t restAt = FirstNonBlank(inserted);
    if (restAt >= inserted.size()) return;
    const wchar_t first = inserted[restAt];
    if (first != L'/' && !IsSelectablePrefix(first)) return;
    const std::wstring before = SubmittedText(text.substr(0, start), false);
    // The new mark stands at the front, so an old prefix right after the insertion is removed: '/'
    // typed before "@hello" gives "/hello" when hello is no known player.
    if (before.empty()) {
        editing_ = true;
        DeletePrefixRegion(start + inserted.size());
        editing_ = false;
        // The caret is set now and also requested through caretAfterEdit, because the box still
        // moves it after this event.
        input_->SetSelection(int32_t(start + 1), int32_t(start + 1));
        input_->caretAfterEdit = int32_t(start + 1);
        event.handled = true;
        OnInputChanged();
        return;
    }
    const wchar_t e = before[0];
    if (e != L'/' && !IsSelectablePrefix(e)) return;
    // A mark typed right after a lone mark replaces it: "/" followed by '@' becomes "@".
    bool replace = before.size() == 1;
    if (e == L'@' && !replace) {
        const bool noBlank = std::none_of(before.begin(), before.end(), Blank);
        const PrefixRegion region = FindPrefixRegion(0, true);
        // An address to a known player is replaced as well, provided nothing was written after it:
        // "@Bob " followed by '/' becomes "/". In "@Bob hi" the part before the new mark holds a
        // blank, so the mark stays an ordinary character. A region longer than the '@' shows that
        // the name is known.
        replace = noBlank && region.found && region.end > FirstNonBlank(text) + 1;
    }
    if (!replace) return;
    editing_ = true;
    DeletePrefixRegion(0);
    editing_ = false;
    const int32_t end = input_->PlainLength();
    if (end > 0) {
        input_->caretAfterEdit = end;
        event.handled = true;
    }
    OnInputChanged();
}

void ChatWindow::OnInputChanged()
{
    // Ignores changes made in the middle of the window's own edits. Their callers call this again
    // when the line is complete.
    if (editing_) return;
    const AtScopeEnd pictures{[this] { RebuildLinkPictures(); }};
    const std::wstring text = input_->Text();
    const std::wstring trimmed = SubmittedText(text, false);
    // A line without a selectable prefix, an empty one included, belongs to Local.
    uint32_t channel = kLocalChannel;
    if (!trimmed.empty() && IsSelectablePrefix(trimmed[0])) channel = ChatChannelOfPrefix(trimmed[0]);
    if (channelList_->GetSelectedText() != ChatChannelTable[channel].name) {
        SelectListChannel(int32_t(channel));
        // Typing the prefix of a hidden Global or Trade channel shows that channel again.
        if (channel == kGlobalChannel || channel == kTradeChannel) SetChannelShown(channel, true);
    }
    // The list is built from scratch on each change, so candidates for an earlier text cannot
    // remain.
    CloseCompletionList();
    const size_t at = FirstNonBlank(text);
    if (at >= text.size() || text[at] != L'@') {
        input_->SetPinnedPrefix(0);
        return;
    }
    const size_t nameEnd = FirstBlank(text, at + 1);
    const std::wstring typed = text.substr(at + 1, nameEnd - at - 1);
    std::wstring known;
    if (session_ != nullptr) {
        const Network::KnownPlayerRecord* record = session_->FindPlayerByCharacterName(typed);
        // A player who is offline does not count here. Unless such a player is also nearby, the
        // name goes on to completion instead of being pinned.
        if (record != nullptr && record->online) known = record->characterName;
    }
    if (known.empty()) known = FindNearbyPlayerName(typed);
    if (!typed.empty() && !known.empty()) {
        // The name is rewritten as the game spells it, so "@bob" becomes "@Bob" when a nearby
        // player is called that. The caret keeps its index.
        if (typed != known) {
            const int32_t caret = input_->Caret();
            std::wstring fixed = text;
            fixed.replace(at + 1, typed.size(), known);
            SetInputText(fixed, size_t(caret));
        }
        // Pins everything up to the end of the name: 4 characters of "@Bob hi". The pinned part
        // stays in sight while a long message scrolls.
        const size_t pinned = at + 1 + known.size();
        input_->SetPinnedPrefix(int32_t(pinned));
        return;
    }
    input_->SetPinnedPrefix(0);
    // Names are offered only while the caret is within or right at the end of the name, not while
    // the message after it is being written.
    if (size_t(input_->Caret()) > nameEnd) return;
    // Case-insensitive order by the global locale, duplicates removed.
    const std::locale locale;
    const auto& collate = std::use_facet<std::collate<wchar_t>>(locale);
    auto less = [&](const std::wstring& a, const std::wstring& b) {
        // Both sides are upper-cased before collating, so names that differ only in case are one
        // entry in the set.
        const std::wstring ua = Upper(a), ub = Upper(b);
        return collate.compare(ua.data(), ua.data() + ua.size(), ub.data(), ub.data() + ub.size()) < 0;
    };
    std::set<std::wstring, decltype(less)> names(less);
    for (const std::wstring& name : nearby_) names.insert(name);
    if (session_ != nullptr)
        for (const auto& [account, record] : session_->KnownPlayers())
            if (record.online && !record.characterName.empty()) names.insert(record.characterName);
    const std::wstring upperTyped = Upper(typed);
    // Starts at the first name not ordered before the typed text and stops at the first that does
    // not begin with it. "bo" among Alan, Bob, Boris and Carl gives Bob and Boris. With just an
    // '@' typed the empty text matches every name.
    for (auto it = names.lower_bound(typed); it != names.end(); ++it) {
        if (Upper(it->substr(0, typed.size())) != upperTyped) break;
        auto row = std::make_unique<AdvancedLabel>();
        row->SetFont(input_->GetFont());
        row->SetText(*it);
        row->SetSize(MeasureText(0x800, input_->GetFont(), 0, *it).x + 8.0f, RowHeight());
        // Rows and candidates_ are filled in step, because CompleteName uses the row's index to
        // find the name.
        completion_->InsertControl(completion_->GetItemCount(), row.release(), int32_t(candidates_.size()));
        candidates_.push_back(*it);
    }
    if (!candidates_.empty()) completion_->SetVisible(true);
}

void ChatWindow::CompleteName(size_t row)
{
    if (row >= candidates_.size()) return;
    // A copy, as OnInputChanged below closes the list and clears candidates_.
    const std::wstring candidate = candidates_[row];
    chat_.links.Clear();
    const std::wstring text = input_->Text();
    const size_t at = text.find(L'@');
    // The typed part and one blank after it are replaced: with "@bo hi" the name ends at 3, the
    // rest starts at 4 and the line becomes "@Bob hi". Without an '@' the whole text is replaced.
    size_t through = at == std::wstring::npos ? text.size() : FirstBlank(text, at + 1);
    through = std::min(through + 1, text.size());
    const std::wstring completed = L"@" + candidate + L" " + text.substr(through);
    SetInputText(completed, completed.size());
    OnInputChanged();
    // Closed again at the end, because OnInputChanged may have filled the list for the new text.
    CloseCompletionList();
}

void ChatWindow::CloseCompletionList()
{
    completion_->Clear();
    completion_->ClearSelection();
    completion_->SetBackgroundColour(kCompletionBackground);
    // Cleared together with the rows, so an index from the list cannot point at a name from an
    // earlier filling.
    candidates_.clear();
    completion_->SetVisible(false);
}

// Compares without regard to case and gives the name as the nearby player bears it, which
// OnInputChanged uses to correct the typed spelling. Empty when nobody nearby matches.
std::wstring ChatWindow::FindNearbyPlayerName(const std::wstring& name) const
{
    const std::wstring upper = Upper(name);
    for (const std::wstring& nearby : nearby_)
        if (Upper(nearby) == upper) return nearby;
    return {};
}

bool ChatWindow::IsKnownPlayer(const std::wstring& name) const
{
    if (session_ != nullptr) {
        // A record of a player who is offline is not enough, but the same name may still be found
        // among the nearby players.
        const Network::KnownPlayerRecord* record = session_->FindPlayerByCharacterName(name);
        if (record != nullptr && record->online) return true;
    }
    return !FindNearbyPlayerName(name).empty();
}

std::vector<ChatRun> ChatWindow::InputColouring(const std::wstring& text) const
{
    const uint32_t colour = ConstantColour(L"$inputTextColour", 0xFFFFFFFFu);
    std::vector<ChatRun> runs;
    size_t restFrom = 0;
    const size_t at = FirstNonBlank(text);
    if (at < text.size() && text[at] == L'@') {
        const size_t nameEnd = FirstBlank(text, at + 1);
        const bool known = IsKnownPlayer(text.substr(at + 1, nameEnd - at - 1));
        // The run starts at 0, so blanks before the '@' are covered too and the runs span the
        // whole text: "@Bob hi" gives 0 to 4 for the name and 4 to 7 for the rest.
        runs.push_back({0, nameEnd, known ? colour : kUnknownNameColour});
        restFrom = nameEnd;
    }
    if (restFrom < text.size()) runs.push_back({restFrom, text.size() - restFrom, colour});
    return runs;
}

bool ChatWindow::OnInputKeyDown(KeyEvent& event)
{
    // False hands the key to the text box; true means it is used up here.
    if (session_ == nullptr || !inputOpen_) return false;
    // Marks the key as handled even when the box is to process it. The modifier keys and Escape
    // are left unmarked.
    if (event.key != kVkShift && event.key != kVkCtrl && event.key != kVkAlt && event.key != kVkEscape)
        event.handled = true;
    // Repeats of a held key go straight to the box, so holding Enter does not submit again and
    // holding Up does not run through the history.
    if (event.repeat) return false;
    // While names are offered the list comes first: Enter picks a name or closes the list and does
    // not send the line.
    if (completion_->IsVisible()) {
        const int32_t selected = completion_->GetSelectedIndex();
        switch (event.key) {
        case kVkTab:
            // Tab takes the first candidate, whichever row is selected.
            if (!candidates_.empty()) CompleteName(0);
            return true;
        case kVkReturn:
        case kVkSpace:
            if (selected >= 0) CompleteName(size_t(selected));
            else CloseCompletionList();
            return true;
        case kVkEscape: CloseCompletionList(); return true;
        case kVkUp:
        case kVkDown: {
            const int32_t count = completion_->GetItemCount();
            // With nothing selected the index is negative, so either arrow leads to the first row.
            // At both ends the selection stays instead of wrapping round.
            const int32_t to = std::clamp(selected + (event.key == kVkUp ? -1 : 1), 0, std::max(count - 1, 0));
            if (count > 0) completion_->SetSelectedIndex(to);
            return true;
        }
        // Other keys go on to the box, and the change of text they cause builds the list anew.
        default: return false;
        }
    }
    switch (event.key) {
    case kVkReturn: SubmitInput(); return true;
    case kVkUp:
        // The key is used up even when there is no earlier line, so the box does not act on it.
        if (history_.HasPrevious()) RestoreSentLine(history_.Previous());
        return true;
    case kVkDown:
        if (history_.HasNext()) RestoreSentLine(history_.Next());
        return true;
    default: return false;
    }
}

}  // namespace UI
