// The combo box: items and the choice, the layout of text, button and drop-down list,
// drawing, and the mouse, wheel and key handling of the open list.
#include "ui/controls/ComboBox.h"

#include "platform/gfx/D3DXFont.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/TextBox.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cstdlib>

namespace UI {

namespace {

constexpr int32_t kComboEnterKey = 13;
constexpr int32_t kComboEscapeKey = 27;
// As character codes 38 and 40 are '&' and '(', so OnKeyDown also looks at the character before
// taking them for arrows.
constexpr int32_t kComboUpKey = 38;
constexpr int32_t kComboDownKey = 40;
// The list's rows start this far below its top; the rows' text this far from its left.
constexpr int32_t kComboRowTopGap = 10;
constexpr int32_t kComboRowLeft = 20;
// The chosen text's gap from the side it is aligned to (list mode).
constexpr float kComboTextSideGap = 10.0f;

uint32_t ComboColour(const wchar_t* name)
{
    return GetConstantColour(name).second;
}

// A missing, zero, negative or NaN constant gives 0; the negated comparison is what catches NaN.
// Fractions are cut, so 12.7 becomes 12.
uint16_t ComboFontSize(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    if (!value || !(*value > 0.0f)) return 0;
    return *value >= 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(*value);
}

// The right and bottom edges are outside, so a point on the line between two touching rows belongs
// to the lower one alone.
bool InIntRect(const IntRect& rect, PointF point)
{
    return point.x >= static_cast<float>(rect.left) && point.x < static_cast<float>(rect.right) &&
           point.y >= static_cast<float>(rect.top) && point.y < static_cast<float>(rect.bottom);
}

RectF IntRectF(const IntRect& rect)
{
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

wchar_t AsciiUpper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

// The inherited label stays hidden: the chosen text is drawn by DrawBorder in list mode and shown
// by the text field in combo mode.
ComboBox::ComboBox() : Button(false)
{
    if (AdvancedLabel* label = Label()) {
        label->SetVisible(false);
        label->SetTextAlign(kMiddleLeft);
    }
    AddTypeId(kComboBoxTypeId);
    SetTabStop(true);
    SetAcceptsFocus(true);
    SetPropagateProperties(false);
    button_image_ = GetImageReference(L"Art/2DArt/UIImages/Buttons/ComboBoxButtonNormal");
    release_sound_ = LoadButtonSound(L"Audio/Sound Effects/UI/click_05_down.ogg");
    open_press_sound_ = LoadButtonSound(L"Audio/Sound Effects/UI/click_05_up.ogg");
    list_press_sound_ = LoadButtonSound(L"Audio/Sound Effects/UI/click_01_up.ogg");
    highlight_background_colour = ComboColour(L"$selectedInputTextBackgroundColour");
    highlight_text_colour = ComboColour(L"$selectedInputTextColour");
    // A first value, 33.75 on a screen 1080 high; OnAnchored replaces it with the scrollbar's real
    // width.
    scrollbar_width_ = static_cast<float>(GetUIManager().ScreenHeight()) / 32.0f;
    SetBackgroundColour(ComboColour(L"$globalBackgroundColour"));
    SetForegroundColour(ComboColour(L"$inputTextColour"));
    SetPixelBorderColour(ComboColour(L"$globalBorderColour"));
    SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false,
                            ComboFontSize(L"$globalFontSizeNormal"), 1.0f, false));

    auto button = std::make_unique<ButtonBase>(true);
    // The names of the three children matter, since a copied box finds its own children by them in
    // FindChildren.
    button->SetName(L"button");
    button->SetButtonImage(L"Art/2DArt/UIImages/Buttons/ComboBoxButtonNormal", kButtonNormal);
    button->SetButtonImage(L"Art/2DArt/UIImages/Buttons/ComboBoxButtonHover", kButtonHover);
    button->SetButtonImage(L"Art/2DArt/UIImages/Buttons/ComboBoxButtonDown", kButtonPressed);
    button->draw_mode = kDrawModeStretched;
    // The box does the hit testing for the button itself, through button_rect_ in OnMouseDown.
    button->SetMouseEnabled(false);
    const ImageReference& normal = button->Images(kButtonNormal).middle;
    button->SetSize(static_cast<float>(normal.Width()), static_cast<float>(normal.Height()));
    // The plain pointer is taken before release() hands the object to the child list, which owns
    // it from then on.
    button_ = button.get();
    Children().Append(button.release());

    auto scrollbar = std::make_unique<UI::Scrollbar>();
    scrollbar->SetName(L"scrollbar");
    scrollbar->step = 1;
    scrollbar->SetVisible(false);
    scrollbar->SetAcceptsFocus(true);
    scrollbar_ = scrollbar.get();
    Children().Append(scrollbar.release());

    auto field = std::make_unique<TextBox>();
    field->SetName(L"textField");
    field->SetVisible(false);
    field->SetPixelBorderColour(0);
    text_field_ = field.get();
    Children().Append(field.release());
    ConnectTextField();
    // Comes last because the layout returns early without the button and the scrollbar, and also
    // shows or hides the text field.
    OnAnchored();
}

ComboBox::ComboBox(const ComboBox& source)
    : Button(source),
      dropdown_background_colour(source.dropdown_background_colour),
      highlight_background_colour(source.highlight_background_colour),
      highlight_text_colour(source.highlight_text_colour),
      mode_(source.mode_),
      button_image_(source.button_image_),
      release_sound_(source.release_sound_),
      open_press_sound_(source.open_press_sound_),
      list_press_sound_(source.list_press_sound_),
      drop_height_(source.drop_height_),
      scrollbar_width_(source.scrollbar_width_),
      open_(source.open_),
      text_field_margin_(source.text_field_margin_)
{
    // The source's child pointers are left out of the initialisers because they point into the
    // other box; this box looks up its own.
    FindChildren();
    OnAnchored();
    // Adding through AddItem sets the scroll range as well and selects item 0, so the source's
    // choice has to be restored after the loop.
    for (const ComboBoxItem& item : source.items) AddItem(item.text, item.value);
    if (source.selected_index_ >= 0 && static_cast<size_t>(source.selected_index_) < items.size()) {
        selected_index_ = highlighted_index_ = source.selected_index_;
        ShowInTextField(selected_index_);
    }
    ConnectTextField();
}

// The text field is a child and may outlive this class's part of the object during destruction, so
// its key event must be unhooked first.
ComboBox::~ComboBox()
{
    if (text_field_) text_field_->KeyDown.Remove(this, &ComboBox::ForwardKey);
}

std::unique_ptr<Control> ComboBox::Clone() const
{
    return std::unique_ptr<Control>(new ComboBox(*this));
}

// A child that is absent or of another type leaves a null pointer, which is why the other methods
// test these before use.
void ComboBox::FindChildren()
{
    button_ = dynamic_cast<ButtonBase*>(FindChildByPath(L"button"));
    scrollbar_ = dynamic_cast<UI::Scrollbar*>(FindChildByPath(L"scrollbar"));
    text_field_ = dynamic_cast<TextBox*>(FindChildByPath(L"textField"));
}

void ComboBox::ConnectTextField()
{
    if (text_field_) text_field_->KeyDown.Add(this, &ComboBox::ForwardKey);
}

CaretColourInterface* ComboBox::GetCaretColourInterface()
{
    return text_field_ ? text_field_->GetCaretColourInterface() : nullptr;
}

// --- items and the choice ---

void ComboBox::SetScrollRange()
{
    if (scrollbar_) scrollbar_->SetRange(0, static_cast<int32_t>(items.size()));
}

// The first item becomes the choice without OnSelectionChanged being called. Equal texts are
// allowed, and the new row stays hidden until PlaceRows runs.
int32_t ComboBox::AddItem(const std::wstring& text, int32_t value)
{
    items.push_back(ComboBoxItem{text, value, false, {}});
    SetScrollRange();
    const int32_t index = static_cast<int32_t>(items.size()) - 1;
    if (index == 0) {
        selected_index_ = highlighted_index_ = 0;
        ShowInTextField(0);
    }
    OnItemAdded();
    return index;
}

void ComboBox::Clear()
{
    items.clear();
    // -1 stands for no choice; GetSelectedText then returns an empty string.
    selected_index_ = highlighted_index_ = -1;
    open_ = false;
}

// The match is exact, including case. With duplicates the first wins, and an empty text finds
// nothing even if an item has an empty text.
int32_t ComboBox::FindItem(const std::wstring& text) const
{
    if (text.empty()) return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) return static_cast<int32_t>(i);
    return -1;
}

bool ComboBox::SelectItemByText(const std::wstring& text)
{
    const int32_t index = FindItem(text);
    return index >= 0 && SetSelectedIndex(index);
}

// Does not call OnSelectionChanged; callers that act for the user do so themselves.
bool ComboBox::SetSelectedIndex(int32_t index)
{
    // As unsigned, -1 becomes 4294967295, so this one test rejects negative and too large indices.
    if (static_cast<uint32_t>(index) >= items.size()) return false;
    selected_index_ = highlighted_index_ = index;
    ShowInTextField(index);
    return true;
}

std::wstring ComboBox::GetSelectedText() const
{
    if (static_cast<uint32_t>(selected_index_) >= items.size()) return {};
    return items[static_cast<size_t>(selected_index_)].text;
}

// Does nothing in list mode. In combo mode it also moves the focus to the field, so selecting an
// item from code takes the focus too.
void ComboBox::ShowInTextField(int32_t index)
{
    if (mode_ != kComboCombo || !text_field_ || static_cast<uint32_t>(index) >= items.size()) return;
    text_field_->SetText(items[static_cast<size_t>(index)].text);
    if (UIRoot* root = GetRoot()) root->SetFocus(text_field_);
    text_field_->MoveCaretToEnd();
}

// In combo mode this is what stands in the field, which need not be the text of an item.
std::wstring ComboBox::GetText() const
{
    if (mode_ == kComboCombo) return text_field_ ? text_field_->GetText() : std::wstring();
    return GetSelectedText();
}

// In combo mode a text equal to an item's also selects that item; other text goes into the field
// and the choice stays as it was. In list mode the choice is not touched.
void ComboBox::SetText(const std::wstring& text)
{
    if (mode_ == kComboCombo && !text.empty()) {
        const int32_t index = FindItem(text);
        if (index >= 0) SetSelectedIndex(index);
    }
    if (!text_field_) return;
    text_field_->SetText(text);
    text_field_->MoveCaretToEnd();
}

void ComboBox::OnSelectionChanged()
{
    SelectionChanged.Invoke();
    if (text_field_) text_field_->MoveCaretToEnd();
}

void ComboBox::SetMode(int32_t value)
{
    mode_ = value;
    OnAnchored();
}

// The size of the number limits the list's height and its sign gives the preferred direction: -200
// opens upwards, at most 200 high.
void ComboBox::SetDropHeight(int32_t height)
{
    drop_height_ = height;
    OnAnchored();
}

void ComboBox::SetTextFieldMargin(float margin)
{
    text_field_margin_ = margin;
    OnAnchored();
}

// --- appearance handed to the text field ---

void ComboBox::OnBackgroundColourChanged()
{
    if (text_field_) text_field_->SetBackgroundColour(GetBackgroundColour());
}

void ComboBox::OnBackgroundDisplayTypeChanged()
{
    if (text_field_) text_field_->SetBackgroundDisplayType(GetBackgroundDisplayType());
}

void ComboBox::OnBackgroundImageChanged()
{
    if (text_field_) text_field_->SetBackgroundImage(GetBackgroundImage());
}

void ComboBox::OnForegroundColourChanged()
{
    Button::OnForegroundColourChanged();
    if (text_field_) text_field_->SetForegroundColour(GetForegroundColour());
}

void ComboBox::OnScreenResized(ScreenSize size)
{
    Button::OnScreenResized(size);
    OnAnchored();
}

// --- layout ---

void ComboBox::OnAnchored()
{
    Button::OnAnchored();
    if (!button_ || !scrollbar_) return;
    const PointF screen = GetScreenPosition();
    const float w = GetWidth(), h = GetHeight();
    const PointF scale = GetScale();

    // Must come before the x position is worked out, because the resulting y serves as the right
    // margin too: width 200, button width 24 and y 3 give x 173.
    button_->CentreVertically();
    const float buttonWidth = button_->GetWidth();
    const float buttonX = w - buttonWidth - button_->GetY();
    if (button_->GetX() != buttonX && button_->GetAnchorMode() == kAnchorNone) button_->SetX(buttonX);
    button_rect_ = {static_cast<int32_t>(button_->GetX()), static_cast<int32_t>(button_->GetY()),
                    static_cast<int32_t>(button_->GetX() + buttonWidth),
                    static_cast<int32_t>(button_->GetY() + button_->GetHeight())};

    // 1 / scale is one screen pixel in local units and 0.5 rounds: margin 4 at scale 1 gives 5.
    text_rect_.left = static_cast<int32_t>(text_field_margin_ + 1.0f / scale.x + 0.5f);
    text_rect_.top = static_cast<int32_t>(1.0f / scale.y + 0.5f);
    // Cutting both screen edges to whole pixels before subtracting gives the pixels really
    // covered: x 10.6 and width 100.5 give 111 - 10 = 101, not 100. The button and the left inset
    // are then taken off.
    text_rect_.right = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(screen.x + w) -
                                                               static_cast<int32_t>(screen.x)) -
                                            buttonWidth) -
                       text_rect_.left;
    text_rect_.bottom = (static_cast<int32_t>(screen.y + h) - static_cast<int32_t>(screen.y)) - text_rect_.top;

    // The list's height, negative to open upwards.
    const int64_t wanted = int64_t{static_cast<int32_t>(items.size())} * FontSize() + 20;
    // Worked in 64 bits so that neither the product nor the absolute value can overflow. Five
    // items at font size 16 want 100, of which 20 is the gap above and below the rows; a drop
    // height of 60 would cut that to 60.
    const int64_t limit = std::llabs(int64_t{drop_height_});
    int64_t height = std::min(limit, wanted);
    if (drop_height_ < 0) height = -height;
    const int32_t top = static_cast<int32_t>(h);
    const int64_t bottom = static_cast<int64_t>(GetScreenY() + h + static_cast<float>(height));
    const int32_t extent = static_cast<int32_t>(std::llabs(height));
    // The preferred direction is given up when the edge would leave the screen. A list 100 high
    // under a box ending at 1020 on a 1080 screen reaches 1120, so it opens upwards.
    const bool downwards = height > 0 ? bottom <= static_cast<int64_t>(GetUIManager().ScreenHeight()) : bottom < 0;
    if (downwards) {
        list_rect_.top = top;
        list_rect_.bottom = top + extent;
    } else {
        // Opening upwards puts the list at negative y, ending at the top edge of the box.
        list_rect_.top = -extent;
        list_rect_.bottom = 0;
    }
    row_area_ = list_rect_;
    row_area_.top += kComboRowTopGap;

    scrollbar_width_ = scrollbar_->GetWidth();
    const float barX = static_cast<float>(static_cast<int32_t>(w)) - scrollbar_width_;
    const float barY = static_cast<float>(list_rect_.top) + 1.0f / scale.y;
    if (scrollbar_->GetX() != barX && scrollbar_->GetAnchorMode() == kAnchorNone) scrollbar_->SetX(barX);
    if (scrollbar_->GetY() != barY) scrollbar_->SetY(barY);
    scrollbar_->SetHeight(static_cast<float>(extent) - 2.0f / scale.y);

    // Guards the division below. The page is the number of whole rows that fit: 90 units at font
    // size 16 make 5.
    if (FontSize() != 0) {
        scrollbar_->SetPageSize((row_area_.bottom - row_area_.top) / FontSize(), 0);
        SetScrollRange();
        if (scrollbar_->IsVisible() && selected_index_ >= 0) scrollbar_->ScrollIntoView(selected_index_);
    }
    // Set after the page size it is compared with, and before the right edges below, which give up
    // the bar's width when it is shown.
    scrollbar_->SetVisible(open_ && static_cast<int64_t>(items.size()) > scrollbar_->page);

    list_rect_.left = 0;
    row_area_.left = kComboRowLeft;
    list_rect_.right = row_area_.right =
        static_cast<int32_t>(scrollbar_->IsVisible() ? w - scrollbar_width_ : w);

    if (mode_ == kComboCombo && text_field_) {
        text_field_->SetPosition(static_cast<float>(text_rect_.left), static_cast<float>(text_rect_.top));
        text_field_->SetSize(static_cast<float>(text_rect_.right - text_rect_.left),
                             static_cast<float>(text_rect_.bottom - text_rect_.top));
    }
    if (text_field_) text_field_->SetVisible(mode_ == kComboCombo);
    PlaceRows();
}

void ComboBox::Update(float now, float elapsed)
{
    Button::Update(now, elapsed);
    // The field takes over the box's font once that is loaded, as long as its own is not.
    if (mode_ == kComboCombo && text_field_ && !text_field_->GetFont().LoadedFont() && GetFont().LoadedFont())
        text_field_->SetFont(GetFont());
    // Mouse and key handlers just flip open_; the difference from the scrollbar's visibility is
    // what brings about the new layout here. A list too short for a bar is laid out on each update
    // while open.
    if (items.size() > items_seen_ || (scrollbar_ && scrollbar_->IsVisible() != open_)) {
        items_seen_ = std::max(items_seen_, static_cast<uint32_t>(items.size()));
        OnAnchored();
    }
    PlaceRows();
}

// Hides the rows above the scroll position and those that do not fit whole. With the area from 40
// to 130, size 16 and position 2, items 2 to 6 start at 40, 56, 72, 88 and 104; item 7 would end
// at 136 and is hidden.
void ComboBox::PlaceRows()
{
    const int32_t first = scrollbar_ ? std::max(scrollbar_->position, 0) : 0;
    const int32_t size = FontSize();
    int32_t y = row_area_.top;
    bool fits = true;
    for (size_t i = 0; i < items.size(); ++i) {
        ComboBoxItem& item = items[i];
        if (static_cast<int64_t>(i) < first) {
            item.visible = false;
            continue;
        }
        // Once a row does not fit, `fits` keeps the later ones hidden too; the sum is 64 bits wide
        // so that it cannot wrap.
        if (!fits || int64_t{y} + size > row_area_.bottom) {
            fits = false;
            item.visible = false;
            continue;
        }
        item.visible = true;
        item.row = {row_area_.left, y, row_area_.right, y + size};
        y += size;
    }
}

// --- drawing ---

void ComboBox::DrawBorder(const DrawContext& context)
{
    // The list's fill is drawn here and its rows in DrawForeground, so this has to run first. A
    // drop-down colour of 0 means the box's own background colour.
    if (open_)
        FillRect(dropdown_background_colour != 0 ? dropdown_background_colour : GetBackgroundColour(),
                 IntRectF(list_rect_), context);
    if (mode_ != kComboList) return;
    FillRect(GetBackgroundColour(), IntRectF(text_rect_), context);
    const std::wstring text = GetSelectedText();
    if (text.empty()) return;
    const int32_t align = GetTextAlignInterface()->GetTextAlign();
    RectF rect = IntRectF(text_rect_);
    // The remainder is the column of the alignment: 0 left, 1 centre, 2 right. Centred text gets
    // no gap.
    if (align % 3 == 0) rect.left += kComboTextSideGap;
    if (align % 3 == 2) rect.right -= kComboTextSideGap;
    // Word breaking is taken out so that a long text stays on one line.
    const uint32_t format = (TextFormatFlags(align) & ~Platform::DT_WORDBREAK) | Platform::DT_SINGLELINE;
    DrawText(context, GetFont(), text, -1, rect, format, GetForegroundColour(), 0, 0);
}

void ComboBox::DrawForeground(const DrawContext& context)
{
    // The scroll position may have changed since the last Update, so the rows are placed again
    // before drawing.
    PlaceRows();
    if (open_) {
        for (size_t i = 0; i < items.size(); ++i) {
            const ComboBoxItem& item = items[i];
            if (!item.visible) continue;
            const RectF row = IntRectF(item.row);
            uint32_t colour = GetForegroundColour();
            if (static_cast<int32_t>(i) == highlighted_index_) {
                // The highlight spans the list and grows further if the text is wider. It reaches
                // 2 units into the rows above and below.
                const float textRight = row.left + MeasureText(0, GetFont(), 0.0f, item.text).x;
                const RectF box{static_cast<float>(list_rect_.left), row.top - 2.0f,
                                std::max(static_cast<float>(list_rect_.right), textRight), row.bottom + 2.0f};
                FillRect(highlight_background_colour, box, context);
                colour = highlight_text_colour;
            }
            if (!item.text.empty())
                DrawText(context, GetFont(), item.text, -1, row, Platform::DT_SINGLELINE, colour, 0, 0);
        }
    }
    const uint32_t border = GetPixelBorderColour();
    // A border colour of 0 means no outline, for the box and the list alike.
    if (border == 0) return;
    const PointF scale = GetScale();
    // One screen pixel in local units, 0.5 at scale 2; a scale of 0 falls back to 1 instead of
    // dividing by it.
    const float px = scale.x != 0.0f ? 1.0f / scale.x : 1.0f, py = scale.y != 0.0f ? 1.0f / scale.y : 1.0f;
    auto outline = [&](const RectF& r) {
        FillRect(border, {r.left, r.top, r.right, r.top + py}, context);
        FillRect(border, {r.left, r.bottom - py, r.right, r.bottom}, context);
        FillRect(border, {r.left, r.top, r.left + px, r.bottom}, context);
        FillRect(border, {r.right - px, r.top, r.right, r.bottom}, context);
    };
    outline({0.0f, 0.0f, GetWidth(), GetHeight()});
    // Uses the box's width because list_rect_.right stops short of the scrollbar when that is
    // shown.
    if (open_)
        outline({static_cast<float>(list_rect_.left), static_cast<float>(list_rect_.top), GetWidth(),
                 static_cast<float>(list_rect_.bottom)});
}

// --- mouse ---

bool ComboBox::InBox(PointF local) const
{
    return local.x >= 0.0f && local.y >= 0.0f && local.x < GetWidth() && local.y < GetHeight();
}

bool ComboBox::InList(PointF local) const
{
    return InIntRect(list_rect_, local);
}

// Places the rows first so that the hit test fits the current scroll position. The gap above the
// rows, the 20 units to their left and the space below the last give -1.
int32_t ComboBox::RowAt(PointF local)
{
    PlaceRows();
    const int32_t first = scrollbar_ ? std::max(scrollbar_->position, 0) : 0;
    for (size_t i = static_cast<size_t>(first); i < items.size(); ++i)
        if (items[i].visible && InIntRect(items[i].row, local)) return static_cast<int32_t>(i);
    return -1;
}

void ComboBox::DropFocusIfHeld()
{
    if (HasFocus()) GetRoot()->ClearFocus();
}

void ComboBox::OnMouseDown(MouseEvent& event)
{
    if (event.button != kMouseLeft || !IsShownOnScreen()) return;
    const PointF local = event.local;
    const bool onButton = InIntRect(button_rect_, local);
    // The sound depends on whether the list was open before this press, so it is chosen before
    // open_ changes.
    if (open_) PlayClickSound(list_press_sound_);
    else if (mode_ == kComboList || onButton) PlayClickSound(open_press_sound_);
    UIRoot* root = GetRoot();

    if (InBox(local)) {
        // A press on the text part in combo mode closes an open list, puts the highlight back on
        // the choice and gives the focus to the field.
        if (mode_ == kComboCombo && !onButton) {
            if (open_) {
                highlighted_index_ = selected_index_;
                open_ = false;
                OnHighlightChanged();
                OnSelectionChanged();
            }
            SetState(kButtonNormal);
            if (root) root->ClearFocus();
            event.handled = true;
            if (root && text_field_) root->SetFocus(text_field_);
            return;
        }
        // Only the flag changes here; the next Update lays the list out and shows or hides the
        // bar.
        open_ = !open_;
        SetState(kButtonPressed);
        if (root) {
            // The capture brings the release to this control even when the mouse has left the box,
            // which lets OnMouseUp choose a row after a drag.
            root->SetCapture(this);
            root->SetFocus(this);
            if (!open_) root->ClearFocus();
        }
        event.handled = true;
        return;
    }
    // A press on the list is merely taken; the row is chosen on release, in OnMouseUp.
    if (open_ && InList(local)) {
        event.handled = true;
        return;
    }
    // A press on the scrollbar leaves the list open and the event unhandled, so that the bar can
    // act on it.
    if (scrollbar_ && scrollbar_->IsVisible()) {
        const PointF bar = scrollbar_->GetPosition();
        if (local.x >= bar.x && local.y >= bar.y && local.x < bar.x + scrollbar_->GetWidth() &&
            local.y < bar.y + scrollbar_->GetHeight())
            return;
    }
    if (open_) {
        open_ = false;
        // Compared before the highlight is overwritten, so OnHighlightChanged is called just for a
        // real change.
        const bool changed = highlighted_index_ != selected_index_;
        highlighted_index_ = selected_index_;
        if (changed) OnHighlightChanged();
    }
    SetState(kButtonNormal);
    DropFocusIfHeld();
}

// Handles two cases in one pass: ending a press on the box, and choosing a row. Pressing the box,
// dragging to a row and letting go goes through both.
void ComboBox::OnMouseUp(MouseEvent& event)
{
    if (event.button != kMouseLeft || !IsShownOnScreen()) return;
    const PointF local = event.local;
    if (GetState() == kButtonPressed) {
        PlayClickSound(release_sound_);
        EndOwnCapture();
        if (InBox(local)) {
            SetState(kButtonHover);
            event.handled = true;
        }
    } else {
        SetState(kButtonNormal);
    }
    if (!open_ || !InList(local)) return;
    event.handled = true;
    const int32_t row = RowAt(local);
    // A release in a gap between the list's edge and its rows chooses nothing and leaves the list
    // open.
    if (row >= 0) Choose(row);
}

void ComboBox::Choose(int32_t index)
{
    // The indices and the flag are set before the handlers run, so a listener already sees the new
    // choice and a closed list.
    selected_index_ = highlighted_index_ = index;
    open_ = false;
    OnHighlightChanged();
    OnSelectionChanged();
    ShowInTextField(index);
    DropFocusIfHeld();
}

void ComboBox::OnMouseMove(MouseEvent& event)
{
    if (!IsShownOnScreen() || !open_ || !InList(event.local)) return;
    const int32_t row = RowAt(event.local);
    // Hovering moves the highlight and leaves the choice alone; staying on the same row raises
    // nothing.
    if (row >= 0 && row != highlighted_index_) {
        highlighted_index_ = row;
        OnHighlightChanged();
    }
    event.handled = true;
}

void ComboBox::OnMouseWheel(MouseEvent& event)
{
    if (!IsShownOnScreen()) return;
    // Taken even when the choice is already at an end, so the turn is not passed on at the last
    // item.
    event.handled = true;
    if (open_) {
        if (scrollbar_) scrollbar_->ScrollBy(event.wheelLines);
        return;
    }
    // On a closed box each event moves the choice by one item, however many lines it carries: from
    // item 3, -3 lines lead to item 2. The ends do not wrap.
    int32_t next = highlighted_index_;
    if (event.wheelLines < 0) {
        if (highlighted_index_ <= 0) return;
        next = highlighted_index_ - 1;
    } else {
        if (int64_t{highlighted_index_} + 1 >= static_cast<int64_t>(items.size())) return;
        next = highlighted_index_ + 1;
    }
    highlighted_index_ = next;
    SetSelectedIndex(next);
    OnHighlightChanged();
    OnSelectionChanged();
}

// --- keys and focus ---

void ComboBox::MoveHighlight(int32_t index)
{
    highlighted_index_ = index;
    OnHighlightChanged();
    // Keeps the highlighted row within the visible page; the choice itself follows on Enter.
    if (scrollbar_ && index >= 0) scrollbar_->ScrollIntoView(index);
}

// Searches from the item after the highlight, then wraps round to the highlight itself, so
// repeating a letter cycles. With Apple, Avocado and Banana and the highlight on 0, 'a' goes to 1
// and the next 'a' back to 0.
void ComboBox::TypeAhead(wchar_t character)
{
    const wchar_t wanted = AsciiUpper(character);
    const int32_t count = static_cast<int32_t>(items.size());
    if (highlighted_index_ < 0) highlighted_index_ = 0;
    const int32_t from = highlighted_index_;
    auto matches = [&](int32_t i) {
        const std::wstring& text = items[static_cast<size_t>(i)].text;
        return !text.empty() && AsciiUpper(text[0]) == wanted;
    };
    for (int32_t i = from + 1; i < count; ++i)
        if (matches(i)) return MoveHighlight(i);
    for (int32_t i = 0; i <= from && i < count; ++i)
        if (matches(i)) return MoveHighlight(i);
}

void ComboBox::OnKeyDown(KeyEvent& event)
{
    // Enter and Escape arrive with their characters, the arrows without one; any other
    // character searches the open list.
    switch (event.key) {
    case kComboEnterKey:
        if (!open_) return;
        event.handled = true;
        open_ = false;
        // Rejects a highlight of -1 and leaves the choice as it was; OnSelectionChanged follows in
        // either case.
        SetSelectedIndex(highlighted_index_);
        OnSelectionChanged();
        DropFocusIfHeld();
        return;
    case kComboEscapeKey:
        if (!open_) return;
        // Escape drops the highlight's move. It does not clear open_ itself: OnFocusLost closes
        // the list when the focus is given up.
        highlighted_index_ = selected_index_;
        event.handled = true;
        DropFocusIfHeld();
        return;
    case kComboUpKey:
    case kComboDownKey: {
        // With a character this is '&' or '(' typed by the user, which goes on to the search
        // below.
        if (event.character != 0) break;
        event.handled = true;
        if (!open_) {
            // The first arrow key just opens the list; the highlight moves from the second on.
            open_ = true;
        } else {
            const int32_t count = static_cast<int32_t>(items.size());
            // Without items both bounds are -1, since std::clamp needs the lower one not to exceed
            // the upper. With 5 items, Down on item 4 stays at 4.
            const int32_t next = std::clamp(highlighted_index_ + (event.key == kComboUpKey ? -1 : 1), count > 0 ? 0 : -1,
                                            count - 1);
            MoveHighlight(next);
        }
        // In combo mode this takes the focus from the text field, so that the following keys come
        // to the open list.
        if (UIRoot* root = GetRoot()) root->SetFocus(this);
        return;
    }
    default: break;
    }
    // Control characters below the space do not start a search, and TypeAhead is not called for an
    // empty list.
    if (event.character < 0x20 || !open_ || items.empty()) return;
    event.handled = true;
    TypeAhead(static_cast<wchar_t>(event.character));
}

void ComboBox::OnFocusGained()
{
    FocusGained.Invoke(this);
    // A closed combo-mode box passes the focus on for typing; an open one keeps it to handle the
    // list's keys.
    if (!open_ && mode_ == kComboCombo && text_field_)
        if (UIRoot* root = GetRoot()) root->SetFocus(text_field_);
}

void ComboBox::OnFocusLost()
{
    FocusLost.Invoke(this);
    UIRoot* root = GetRoot();
    Control* now = root ? root->GetFocus() : nullptr;
    // Focus moving to a child, such as the scrollbar or the text field, keeps the list open;
    // moving anywhere else, or nowhere, closes it.
    if (now != this && !(now && now->IsDescendantOf(this))) open_ = false;
}

void ComboBox::OnTabFocus()
{
    if (text_field_) text_field_->OnTabFocus();
}

}  // namespace UI
