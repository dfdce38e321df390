// The property statements of layout files, one row each.
#include "ui/layout/UiProperties.h"

#include "app/MathHelpers.h"
#include "ui/Control.h"
#include "ui/ControlInterfaces.h"
#include "ui/ControlTypes.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/TextBox.h"
#include "ui/layout/UiParser.h"

#include <array>

namespace UI {

namespace {

using T = UiToken;

// How a coordinate was given.
enum Coordinate : int32_t {
    kNoCoordinate = 0,  // an error, or leftof, rightof, below, above: the current value stays
    kNumber = 1,
    kNear = 2,    // left or top
    kFar = 3,     // right or bottom
    kCentre = 4,  // center or centre
};

std::wstring Quoted(std::wstring_view text)
{
    return L"\"" + std::wstring(text) + L"\"";
}

// The second error form of every value: a token that is there but wrong is consumed
// and reported; at the end of the file the syntax error is reported instead.
void WrongToken(UiParser& parser, const wchar_t* anyOther, const wchar_t* invalid)
{
    if (parser.Peek() == T::EndOfFile) {
        parser.SyntaxError(invalid);
        return;
    }
    // SemanticError reports at the last consumed token, so the wrong token is consumed first to
    // become the position of the error.
    parser.Next();
    parser.SemanticError(anyOther);
}

PointF ReferenceSize(const PropertyStatement& s)
{
    // Percentages and alignment refer to the enclosing control. A top-level control has none, so
    // the screen takes its place.
    if (s.reference) return {s.reference->GetWidth(), s.reference->GetHeight()};
    const UIManager& manager = GetUIManager();
    return {static_cast<float>(manager.ScreenWidth()), static_cast<float>(manager.ScreenHeight())};
}

// --- coordinates ---

void ReadCoordinate(PropertyStatement& s, size_t i, bool horizontal, const wchar_t* anyOther, const wchar_t* invalid)
{
    UiParser& p = s.parser;
    PropertyValue& v = s.value;
    const T kind = p.Peek();
    // The code is reset first, so that a value that fails to parse makes ResolveCoordinate return
    // the current coordinate.
    v.codes[i] = kNoCoordinate;
    if (p.StartsExpression()) {
        bool percent = false;
        v.numbers[i] = p.NumericValue(percent);
        v.percent[i] = percent;
        v.codes[i] = kNumber;
    } else if (kind == T::Center || kind == T::Centre) {
        p.Next();
        v.codes[i] = kCentre;
    } else if (kind == (horizontal ? T::Left : T::Top)) {
        // The keywords depend on the axis: "left" and "right" are accepted for x, "top" and
        // "bottom" for y. A statement such as "y = left" therefore ends in WrongToken.
        p.Next();
        v.codes[i] = kNear;
    } else if (kind == (horizontal ? T::Right : T::Bottom)) {
        p.Next();
        v.codes[i] = kFar;
    } else if (horizontal ? (kind == T::LeftOf || kind == T::RightOf) : (kind == T::Below || kind == T::Above)) {
        // Relative placement names a control but places nothing: the coordinate stays.
        p.Next();
        p.Expect(T::Ident);
    } else {
        WrongToken(p, anyOther, invalid);
    }
}

float ResolveCoordinate(const PropertyStatement& s, size_t i, bool horizontal, float current)
{
    const float reference = horizontal ? ReferenceSize(s).x : ReferenceSize(s).y;
    // The control's size is taken as it is when the statement runs. A width set by a later
    // statement does not move a control already placed by "right" or "center".
    const float own = horizontal ? s.control.GetWidth() : s.control.GetHeight();
    const float number = s.value.numbers[i];
    switch (s.value.codes[i]) {
    // With a reference 800 wide and a control 100 wide, 25% gives 800 * 0.25 = 200, "right" gives
    // 800 - 100 = 700 and "center" gives 400 - 50 = 350.
    case kNumber: return s.value.percent[i] ? reference * (number * 0.01f) : number;
    case kNear: return 0.0f;
    case kFar: return reference - own;
    case kCentre: return reference * 0.5f - own * 0.5f;
    default: return current;
    }
}

void ReadX(PropertyStatement& s)
{
    ReadCoordinate(s, 0, true, L"Invalid x value in x assignment", L"invalid XAssignmentExpression");
}

void ReadY(PropertyStatement& s)
{
    ReadCoordinate(s, 1, false, L"Invalid y value in y assignment", L"invalid YAssignmentExpression");
}

void ReadLocation(PropertyStatement& s)
{
    ReadCoordinate(s, 0, true, L"Invalid x value in location assignment", L"invalid LocationAssignmentExpression");
    s.parser.Expect(T::Comma);
    ReadCoordinate(s, 1, false, L"Invalid y value in location assignment", L"invalid LocationAssignmentExpression");
}

// x, y and location: both coordinates are worked out, then set together.
void ApplyLocation(PropertyStatement& s)
{
    // The x and y statements fill one slot each, yet both slots are resolved here. A slot whose
    // code is still kNoCoordinate resolves to the current coordinate, so setting x leaves y as it
    // was.
    const float x = ResolveCoordinate(s, 0, true, s.control.GetX());
    const float y = ResolveCoordinate(s, 1, false, s.control.GetY());
    s.control.SetPosition(x, y);
}

// --- sizes ---

void ReadSizePart(PropertyStatement& s, size_t i, const wchar_t* anyOther, const wchar_t* invalid)
{
    // The code is set only when a number was read. ApplySize and ApplyPivot keep the current value
    // for a slot whose code is not kNumber, which also covers a statement that gives one of the
    // two sizes.
    if (s.parser.StartsExpression()) {
        bool percent = false;
        s.value.numbers[i] = s.parser.NumericValue(percent);
        s.value.percent[i] = percent;
        s.value.codes[i] = kNumber;
    } else {
        WrongToken(s.parser, anyOther, invalid);
    }
}

void ReadWidth(PropertyStatement& s)
{
    ReadSizePart(s, 0, L"Invalid value in width assignment", L"invalid WidthAssignmentExpression");
}

void ReadHeight(PropertyStatement& s)
{
    ReadSizePart(s, 1, L"Invalid value in height assignment", L"invalid HeightAssignmentExpression");
}

// Shares codes[0] with the Coordinate values, so it has to differ from each of them; they end at
// 4.
constexpr int32_t kSizeOfControl = 5;

void ReadSize(PropertyStatement& s)
{
    UiParser& p = s.parser;
    if (p.Peek() == T::Size || p.Peek() == T::Of) {
        // "size of NAME" (the leading "size" may be left out): the named control's size.
        if (p.Peek() == T::Size) p.Next();
        p.Expect(T::Of);
        // On this return and the one below no code has been set, so a missing name or an unknown
        // control leaves the size as it is.
        if (!p.Expect(T::Ident)) return;
        const std::wstring name = p.Last().text;
        // The name is a single id looked up in the target alone; templates are not searched here.
        // The size is copied now, so later changes to the other control have no effect on this
        // one.
        const Control* other = p.Target().FindChildByPath(name);
        if (!other) {
            p.SemanticError(L"Control " + Quoted(name) + L" doesn't exist.");
            return;
        }
        s.value.numbers = {other->GetWidth(), other->GetHeight(), 0, 0};
        s.value.codes[0] = kSizeOfControl;
        return;
    }
    ReadSizePart(s, 0, L"Invalid width value in size assignment", L"invalid SizeAssignmentExpression");
    p.Expect(T::Comma);
    ReadSizePart(s, 1, L"Invalid height value in size assignment", L"invalid SizeAssignmentExpression");
}

void ApplySize(PropertyStatement& s)
{
    const PropertyValue& v = s.value;
    // A size taken from another control is already final, so it is set before percentages or a
    // reference come into play.
    if (v.codes[0] == kSizeOfControl) {
        s.control.SetSize(v.numbers[0], v.numbers[1]);
        return;
    }
    const PointF reference = ReferenceSize(s);
    // Each side is worked out by itself: with a reference 640 wide, "50%" gives 320, a plain
    // number is used as written, and a side that was not read keeps its current value. SetSize
    // takes both, so the unchanged side is passed along.
    const float width = v.codes[0] != kNumber ? s.control.GetWidth()
                        : v.percent[0]        ? reference.x * (v.numbers[0] * 0.01f)
                                              : v.numbers[0];
    const float height = v.codes[1] != kNumber ? s.control.GetHeight()
                         : v.percent[1]        ? reference.y * (v.numbers[1] * 0.01f)
                                               : v.numbers[1];
    s.control.SetSize(width, height);
}

// --- pivot and rotation ---

void ReadPivotPart(PropertyStatement& s, size_t i, const wchar_t* anyOther)
{
    UiParser& p = s.parser;
    if (p.Peek() == T::Center || p.Peek() == T::Centre) {
        p.Next();
        // The centre is stored as 50 percent, so ApplyPivot needs no case of its own for it: a
        // control 200 wide gets a pivot x of 100.
        s.value.numbers[i] = 50.0f;
        s.value.percent[i] = true;
        s.value.codes[i] = kNumber;
    } else {
        ReadSizePart(s, i, anyOther, L"invalid PivotAssignmentExpression");
    }
}

void ReadPivot(PropertyStatement& s)
{
    ReadPivotPart(s, 0, L"Invalid x value in pivot assignment");
    s.parser.Expect(T::Comma);
    ReadPivotPart(s, 1, L"Invalid y value in pivot assignment");
}

void ApplyPivot(PropertyStatement& s)
{
    // The row's interface test has passed before apply is called, so the pointer is not null here.
    PivotInterface& pivot = *s.control.GetPivotInterface();
    const PointF current = pivot.GetPivot();
    const PropertyValue& v = s.value;
    const auto part = [&](size_t i, float own, float keep) {
        if (v.codes[i] != kNumber) return keep;
        // Percentages of a pivot refer to the control's own size, unlike those of positions and
        // sizes, which use the reference. The size is the one at the time of this statement.
        return v.percent[i] ? own * (v.numbers[i] * 0.01f) : v.numbers[i];
    };
    pivot.SetPivot(part(0, s.control.GetWidth(), current.x), part(1, s.control.GetHeight(), current.y));
}

void ReadRotation(PropertyStatement& s)
{
    // One number as written: no sign, no expression.
    UiParser& p = s.parser;
    if (p.Peek() == T::Integer || p.Peek() == T::FloatNumber) {
        // NumberLiteral does not check what it consumes, which is why the kind is tested first. A
        // negative rotation starts with a minus token and so goes to WrongToken; the row sets the
        // rotation only when given is true.
        s.value.numbers[0] = p.NumberLiteral();
        s.value.given = true;
    } else {
        WrongToken(p, L"Invalid rotation value in rotation assignment", L"invalid RotationAssignmentExpression");
    }
}

// --- the horizontal anchor ---

void ReadFloat(PropertyStatement& s)
{
    UiParser& p = s.parser;
    // Each error below leaves the mode at kAnchorNone, and the row applies the mode without a
    // further test, so a bad value sets no anchor.
    int32_t mode = kAnchorNone;
    const T first = p.Peek();
    if (first == T::Center || first == T::Centre) {
        p.Next();
        mode = kAnchorCentre;
    } else if (first == T::None) {
        p.Next();
    } else if (first == T::Inside || first == T::Outside) {
        p.Next();
        const bool inside = first == T::Inside;
        if (p.Peek() == T::Left) {
            p.Next();
            mode = inside ? kAnchorInsideLeft : kAnchorOutsideLeft;
        } else if (p.Peek() == T::Right) {
            p.Next();
            mode = inside ? kAnchorInsideRight : kAnchorOutsideRight;
        } else if (p.Peek() == T::Comma || p.Peek() == T::Semicolon) {
            // The comma or semicolon is left in place, because the offset or the end of the
            // statement still needs it.
            p.SemanticError(L"Expected \"left\" or \"right\".");
        } else {
            WrongToken(p, L"Expected \"left\" or \"right\".", L"invalid FloatAssignmentExpression");
        }
    } else {
        WrongToken(p, L"Expected \"none\", \"inside\", \"outside\" or \"center\".", L"invalid FloatAssignmentExpression");
    }
    s.value.codes[0] = mode;
    // An offset may follow the mode: "inside right, 10" sets the right-hand inside anchor with 10
    // as its second argument.
    if (p.Peek() == T::Comma) {
        p.Next();
        s.value.numbers[0] = p.Expression();
    }
}

// --- keyword lists ---

struct Word {
    UiToken token;
    int32_t code;
};

// The array is as long as the longest list, the nine text alignments, and count tells how many
// entries are in use. The unused entries are zero-filled and must not be compared, so count has to
// match the words given; a tenth word needs a larger array.
struct WordList {
    std::array<Word, 9> words;
    size_t count;
    const wchar_t* invalid;
};

// The code of the lookahead in the list, consumed; otherwise the list's syntax error,
// the rest of the statement skipped, and -1.
int32_t ReadWord(UiParser& p, const WordList& list)
{
    for (size_t i = 0; i < list.count; ++i) {
        if (list.words[i].token == p.Peek()) {
            p.Next();
            return list.words[i].code;
        }
    }
    p.SyntaxError(list.invalid);
    // The semicolon itself stays, since PropertyAssignment expects it after the statement. The
    // skip keeps the rest of a bad value from being read as further statements.
    p.SkipToSemicolon();
    return -1;
}

constexpr WordList kAspectModes{{{{T::None, kScaleNone}, {T::ScaleX, kScaleX}, {T::ScaleY, kScaleY},
                                  {T::ScaleBoth, kScaleBoth}}},
                                4,
                                L"invalid AspectModeAssignmentExpression"};
// The codes run row by row, three to a row: MiddleRight is 1 * 3 + 2 = 5 and BottomCentre is 2 * 3
// + 1 = 7.
constexpr WordList kTextAligns{{{{T::TopLeft, 0}, {T::TopCentre, 1}, {T::TopRight, 2}, {T::MiddleLeft, 3},
                                 {T::MiddleCentre, 4}, {T::MiddleRight, 5}, {T::BottomLeft, 6}, {T::BottomCentre, 7},
                                 {T::BottomRight, 8}}},
                               9,
                               L"invalid TextAlignAssignmentExpression"};
constexpr WordList kDisplayTypes{{{{T::Center, kBackgroundCentre}, {T::Centre, kBackgroundCentre},
                                   {T::None, kBackgroundNone}, {T::Tile, kBackgroundTile},
                                   {T::Stretch, kBackgroundStretch}}},
                                 5,
                                 L"invalid BackgroundDisplayTypeAssignmentExpression"};
// Takes the same words and codes as kDisplayTypes but has its own error text, for the optional
// mode after the image name in a background statement. A word added to the other list needs the
// count raised in both.
constexpr WordList kBackgroundModes{kDisplayTypes.words, 5, L"invalid BackgroundAssignmentExpression"};
constexpr WordList kComboModes{{{{T::List, 0}, {T::Combo, 1}}}, 2, L"invalid ComboBoxModeAssignmentExpression"};
constexpr WordList kDrawModes{{{{T::DrawModeStretched, 0}, {T::DrawModeTiled, 1}, {T::DrawModeThreeImages, 2}}},
                              3,
                              L"invalid ButtonDrawModeAssignmentExpression"};
constexpr WordList kTextBoxModes{{{{T::Normal, 0}, {T::Password, 1}}}, 2, L"invalid TextBoxModeAssignmentExpression"};
constexpr WordList kDisplayModes{{{{T::None, 0}, {T::Right, 1}, {T::Left, 2}}},
                                 3,
                                 L"invalid PercentageStringDislpayModeAssignmentExpression"};
constexpr WordList kBorderKinds{{{{T::Normal, 0}, {T::Sizable, 1}}}, 2, L"invalid BorderAssignmentExpression"};

// Turns a list into a plain function, so that the table can hold one read pointer per row without
// a handwritten reader for each list. The list is passed by reference, which requires it to have
// static storage.
template <const WordList& List> void ReadWordOf(PropertyStatement& s)
{
    s.value.codes[0] = ReadWord(s.parser, List);
}

// Applies a keyword-list value that was read.
template <void (*Set)(PropertyStatement&, int32_t)> void ApplyWord(PropertyStatement& s)
{
    // ReadWord gives -1 on an error, and the control then keeps its current setting. For this to
    // work, the codes in the lists must not be negative.
    if (s.value.codes[0] >= 0) Set(s, s.value.codes[0]);
}

void ReadBorderPosition(PropertyStatement& s)
{
    UiParser& p = s.parser;
    // Set before the token is looked at, so that ApplyWord skips the control when the word is
    // wrong.
    s.value.codes[0] = -1;
    if (p.Peek() == T::Inside || p.Peek() == T::Outside) {
        s.value.codes[0] = p.Peek() == T::Inside ? kBorderInside : kBorderOutside;
        p.Next();
    } else {
        WrongToken(p, L"Expected \"inside\" or \"outside\".", L"invalid BorderPositionAssignmentExpression");
    }
}

// --- plain values ---

void ReadIdent(PropertyStatement& s)
{
    // A missing id is reported by Expect, and given then keeps the row from naming the control
    // with empty text.
    s.value.given = s.parser.Expect(T::Ident);
    if (s.value.given) s.value.text = s.parser.Last().text;
}

void ReadBoolean(PropertyStatement& s)
{
    // An invalid value is read as false after its error, and the rows that use this reader still
    // apply it.
    s.value.flags[0] = s.parser.Boolean();
}

// One flag, or two: the second defaults to the first.
void ReadFlagPair(PropertyStatement& s)
{
    // A single "true" sets both flags; "true, false" sets the first alone.
    s.value.flags[0] = s.value.flags[1] = s.parser.Boolean();
    if (s.parser.Peek() == T::Comma) {
        s.parser.Next();
        s.value.flags[1] = s.parser.Boolean();
    }
}

void ReadInteger(PropertyStatement& s)
{
    s.value.codes[0] = s.parser.IntegerValue();
}

void ReadExpression(PropertyStatement& s)
{
    // A bare expression without a unit: "px" or "%" after it is not consumed and fails the check
    // for the semicolon.
    s.value.numbers[0] = s.parser.Expression();
}

void ReadFourExpressions(PropertyStatement& s)
{
    // The span covers the whole array, so one expression is required for each of its elements,
    // with commas between them.
    s.parser.Expressions(s.value.numbers);
}

void ReadString(PropertyStatement& s)
{
    s.value.text = s.parser.StringValue();
}

void ReadColour(PropertyStatement& s)
{
    s.value.colour = s.parser.Colour();
}

void ReadFont(PropertyStatement& s)
{
    UiParser& p = s.parser;
    // Name, size and two booleans are all required, in this order. A missing part records an
    // error, but reading goes on with the next one. The row passes the booleans before the size,
    // so the order here is not that of the FontDescription arguments.
    s.value.text = p.StringValue();
    p.Expect(T::Comma);
    s.value.numbers[0] = p.Expression();
    p.Expect(T::Comma);
    s.value.flags[0] = p.Boolean();
    p.Expect(T::Comma);
    s.value.flags[1] = p.Boolean();
}

void ReadPasswordChar(PropertyStatement& s)
{
    s.value.text = s.parser.StringValue();
    // Empty text is accepted without an error and means no change, the same as the cleared text
    // below. The length counts wchar_t units, so on Windows a character outside the Basic
    // Multilingual Plane counts as two and is refused.
    if (s.value.text.size() > 1) {
        s.parser.SemanticError(
            L"Password character cannot be a string of characters.  Please specify a single character.");
        s.value.text.clear();
    }
}

void ReadBackground(PropertyStatement& s)
{
    s.value.text = s.parser.StringValue();
    s.value.codes[0] = kBackgroundNone;
    if (s.parser.Peek() == T::Comma) {
        s.parser.Next();
        s.value.codes[1] = ReadWord(s.parser, kBackgroundModes);
        // An unknown mode word leaves given false: the image is still set, with the display type
        // at kBackgroundNone.
        s.value.given = s.value.codes[1] >= 0;
    }
}

void ReadBorder(PropertyStatement& s)
{
    UiParser& p = s.parser;
    // The kind is required but not kept: "normal" and "sizable" lead to the same border, built
    // from the names alone.
    if (ReadWord(p, kBorderKinds) < 0) return;
    for (std::wstring& name : s.value.names) {
        p.Expect(T::Comma);
        if (p.Peek() == T::String) {
            name = p.StringValue();
        } else if (p.Peek() == T::Ident) {
            p.Next();
            name = p.Last().text;
        } else {
            // Returning before given is set means that an incomplete list of names never reaches
            // MakeFrameBorder.
            p.SyntaxError(L"invalid BorderAssignmentExpression");
            p.SkipToSemicolon();
            return;
        }
    }
    s.value.given = true;
}

// Sizes and font sizes from floats: truncated, then kept to their width.
int32_t Truncated(float value)
{
    return Utility::CheckedFloatToInt<int32_t>(value);
}

uint16_t Size16(float value)
{
    // Values beyond 16 bits wrap around: 65548 becomes 12, and -1 becomes 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(Truncated(value)) & 0xFFFFu);
}

Frame& AsFrame(PropertyStatement& s)
{
    // The cast is unchecked. It holds because the rows that use it have the Frame scope, for which
    // Applies has already asked the control whether it is a frame; a row with another scope must
    // not call this.
    return static_cast<Frame&>(s.control);
}

template <class I, I* (Control::*Get)()> bool Has(Control& control)
{
    // A control offers an interface when its getter returns something other than null. The rows
    // rely on this test when they use the getter's result without checking it again.
    return (control.*Get)() != nullptr;
}

// Builds both template arguments from one name: DKR_HAS(TextInterface) becomes &Has<TextInterface,
// &Control::GetTextInterface>. An interface used in the table must therefore have a getter called
// Get followed by its type name.
#define DKR_HAS(Interface) &Has<Interface, &Control::Get##Interface>

using S = PropertyStatement;
constexpr PropertyScope kEvery = PropertyScope::EveryControl;
constexpr PropertyScope kFrame = PropertyScope::Frame;
constexpr PropertyScope kInterface = PropertyScope::Interface;
constexpr PropertyScope kType = PropertyScope::TypeName;

// keyword, scope, interface, type name, read, apply. Rows whose apply is null wait for
// their control's operation; each such group names the control that adds it.
const PropertyRow kProperties[] = {
    {T::Id, kEvery, nullptr, nullptr, ReadIdent, [](S& s) { if (s.value.given) s.parser.AssignId(s.control, s.reference, s.value.text); }},
    {T::X, kEvery, nullptr, nullptr, ReadX, ApplyLocation},
    {T::Y, kEvery, nullptr, nullptr, ReadY, ApplyLocation},
    {T::Location, kEvery, nullptr, nullptr, ReadLocation, ApplyLocation},
    {T::Width, kEvery, nullptr, nullptr, ReadWidth, ApplySize},
    {T::Height, kEvery, nullptr, nullptr, ReadHeight, ApplySize},
    {T::Size, kEvery, nullptr, nullptr, ReadSize, ApplySize},
    {T::Pivot, kInterface, DKR_HAS(PivotInterface), nullptr, ReadPivot, ApplyPivot},
    {T::Rotation, kInterface, DKR_HAS(RotationInterface), nullptr, ReadRotation, [](S& s) { if (s.value.given) s.control.GetRotationInterface()->SetRotation(s.value.numbers[0]); }},
    {T::Float, kEvery, nullptr, nullptr, ReadFloat, [](S& s) { s.control.SetHorizontalAnchor(s.value.codes[0], s.value.numbers[0]); }},
    {T::AspectMode, kEvery, nullptr, nullptr, ReadWordOf<kAspectModes>, ApplyWord<[](S& s, int32_t m) { s.control.SetScaleMode(m); }>},
    {T::Clip, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetClip(s.value.flags[0]); }},
    {T::Visible, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetVisible(s.value.flags[0]); }},
    {T::AcceptsFocus, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetAcceptsFocus(s.value.flags[0]); }},
    {T::Enabled, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetEnabled(s.value.flags[0]); }},
    {T::MouseEnabled, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetMouseEnabled(s.value.flags[0]); }},
    {T::KeyboardEnabled, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetKeyboardEnabled(s.value.flags[0]); }},
    {T::TabIndex, kEvery, nullptr, nullptr, ReadInteger, [](S& s) { s.control.SetTabIndex(s.value.codes[0]); }},
    {T::PropagateProperties, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetPropagateProperties(s.value.flags[0]); }},
    {T::Font, kEvery, nullptr, nullptr, ReadFont, [](S& s) { s.control.SetFont(FontDescription(s.value.text, s.value.flags[0], s.value.flags[1], Size16(s.value.numbers[0]), 1.0f, false)); }},
    {T::FontSize, kEvery, nullptr, nullptr, ReadExpression, [](S& s) { s.control.SetFontSize(Size16(s.value.numbers[0])); }},
    {T::FontBold, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetFontBold(s.value.flags[0]); }},
    {T::FontItalic, kEvery, nullptr, nullptr, ReadBoolean, [](S& s) { s.control.SetFontItalic(s.value.flags[0]); }},
    {T::Text, kInterface, DKR_HAS(TextInterface), nullptr, ReadString, [](S& s) { s.control.GetTextInterface()->SetText(s.value.text); }},
    {T::TextAlign, kInterface, DKR_HAS(TextAlignInterface), nullptr, ReadWordOf<kTextAligns>, ApplyWord<[](S& s, int32_t a) { s.control.GetTextAlignInterface()->SetTextAlign(a); }>},
    {T::AutoSize, kInterface, DKR_HAS(AutoSizeInterface), nullptr, ReadFlagPair, [](S& s) { s.control.GetAutoSizeInterface()->SetAutoSize({s.value.flags[0], s.value.flags[1]}); }},
    {T::AutoSpan, kFrame, nullptr, nullptr, ReadFlagPair, [](S& s) { AsFrame(s).SetAutoSpan(s.value.flags[0], s.value.flags[1]); }},
    {T::Margin, kFrame, nullptr, nullptr, ReadFourExpressions, [](S& s) { const auto& n = s.value.numbers; AsFrame(s).SetMargin(n[0], n[1], n[2], n[3]); }},
    {T::Padding, kFrame, nullptr, nullptr, ReadFourExpressions, [](S& s) { const auto& n = s.value.numbers; AsFrame(s).SetPadding(n[0], n[1], n[2], n[3]); }},
    {T::Background, kFrame, nullptr, nullptr, ReadBackground, [](S& s) {
         AsFrame(s).SetBackgroundImage(GetImageReference(s.value.text));
         // The display type is reset with each background statement, so a mode set earlier does
         // not carry over to the new image. A separate display type statement takes effect only if
         // it comes after this one.
         AsFrame(s).SetBackgroundDisplayType(kBackgroundNone);
         if (s.value.given) AsFrame(s).SetBackgroundDisplayType(s.value.codes[1]); }},
    {T::BackgroundDisplayType, kFrame, nullptr, nullptr, ReadWordOf<kDisplayTypes>, ApplyWord<[](S& s, int32_t t) { AsFrame(s).SetBackgroundDisplayType(t); }>},
    {T::BackgroundColour, kFrame, nullptr, nullptr, ReadColour, [](S& s) { AsFrame(s).SetBackgroundColour(s.value.colour); }},
    {T::ForegroundColour, kFrame, nullptr, nullptr, ReadColour, [](S& s) { AsFrame(s).SetForegroundColour(s.value.colour); }},
    {T::Border, kFrame, nullptr, nullptr, ReadBorder, [](S& s) { if (s.value.given) AsFrame(s).SetBorder(MakeFrameBorder(s.value.names)); }},
    {T::BorderWidth, kFrame, nullptr, nullptr, ReadExpression, [](S&) { /* read and not used */ }},
    {T::BorderPosition, kFrame, nullptr, nullptr, ReadBorderPosition, ApplyWord<[](S& s, int32_t p) { AsFrame(s).SetBorderPosition(p); }>},
    {T::BorderOffset, kFrame, nullptr, nullptr, ReadExpression, [](S& s) { AsFrame(s).SetBorderOffset(s.value.numbers[0]); }},
    {T::PixelBorderColour, kFrame, nullptr, nullptr, ReadColour, [](S& s) { AsFrame(s).SetPixelBorderColour(s.value.colour); }},
    {T::SelectionColour, kInterface, DKR_HAS(SelectionColourInterface), nullptr, ReadColour, [](S& s) { s.control.GetSelectionColourInterface()->SetSelectionColour(s.value.colour); }},
    {T::CaretColour, kInterface, DKR_HAS(CaretColourInterface), nullptr, ReadColour, [](S& s) { s.control.GetCaretColourInterface()->SetCaretColour(s.value.colour); }},
    {T::SelectionBoxColour, kInterface, DKR_HAS(CaretColourInterface), nullptr, ReadColour, [](S& s) { s.control.GetCaretColourInterface()->SetSelectionBoxColour(s.value.colour); }},
    {T::ScrollbarWidth, kInterface, DKR_HAS(ScrollbarWidthInterface), nullptr, ReadExpression, [](S& s) { s.control.GetScrollbarWidthInterface()->SetScrollbarWidth(Truncated(s.value.numbers[0])); }},
    {T::Percentage, kInterface, DKR_HAS(PercentageInterface), nullptr, ReadExpression, [](S& s) { s.control.GetPercentageInterface()->SetPercentage(s.value.numbers[0]); }},
    {T::PercentageStringDisplayMode, kInterface, DKR_HAS(PercentageDisplayModeInterface), nullptr, ReadWordOf<kDisplayModes>, ApplyWord<[](S& s, int32_t m) { s.control.GetPercentageDisplayModeInterface()->SetPercentageDisplayMode(m); }>},
    {T::PsdMode, kInterface, DKR_HAS(PercentageDisplayModeInterface), nullptr, ReadWordOf<kDisplayModes>, ApplyWord<[](S& s, int32_t m) { s.control.GetPercentageDisplayModeInterface()->SetPercentageDisplayMode(m); }>},
    {T::BarColour, kInterface, DKR_HAS(BarColourInterface), nullptr, ReadColour, [](S& s) { s.control.GetBarColourInterface()->SetBarColour(s.value.colour); }},
    // Combo boxes: drop height, text field margin and mode re-run the layout (the mode
    // shows or hides the text field).
    {T::DropHeight, kType, nullptr, L"ComboBox", ReadExpression, [](S& s) { static_cast<ComboBox&>(s.control).SetDropHeight(Truncated(s.value.numbers[0])); }},
    {T::DropdownBackgroundColour, kType, nullptr, L"ComboBox", ReadColour, [](S& s) { static_cast<ComboBox&>(s.control).dropdown_background_colour = s.value.colour; }},
    {T::ComboMode, kType, nullptr, L"ComboBox", ReadWordOf<kComboModes>, ApplyWord<[](S& s, int32_t m) { static_cast<ComboBox&>(s.control).SetMode(m); }>},
    {T::TextfieldMargin, kType, nullptr, L"ComboBox", ReadExpression, [](S& s) { static_cast<ComboBox&>(s.control).SetTextFieldMargin(s.value.numbers[0]); }},
    // Buttons (and image buttons, whose type name is the same): the images by name.
    {T::DrawMode, kType, nullptr, L"Button", ReadWordOf<kDrawModes>, ApplyWord<[](S& s, int32_t m) { static_cast<Button&>(s.control).draw_mode = m; }>},
    {T::NormalImage, kType, nullptr, L"Button", ReadString, [](S& s) { static_cast<Button&>(s.control).SetButtonImage(s.value.text, kButtonNormal); }},
    {T::HoverImage, kType, nullptr, L"Button", ReadString, [](S& s) { static_cast<Button&>(s.control).SetButtonImage(s.value.text, kButtonHover); }},
    {T::PressedImage, kType, nullptr, L"Button", ReadString, [](S& s) { static_cast<Button&>(s.control).SetButtonImage(s.value.text, kButtonPressed); }},
    // Pictures: the image by name, shown at its size.
    {T::Source, kType, nullptr, L"Picture", ReadString, [](S& s) { static_cast<Picture&>(s.control).SetImageByName(s.value.text, true); }},
    // The TextBox and AdvancedTextBox controls add these (password_char's text is empty
    // when nothing is to change).
    {T::Mode, kType, nullptr, L"TextBox", ReadWordOf<kTextBoxModes>, ApplyWord<[](S& s, int32_t m) { static_cast<TextBox&>(s.control).SetMode(m); }>},
    {T::PasswordChar, kType, nullptr, L"TextBox", ReadPasswordChar, [](S& s) { if (!s.value.text.empty()) static_cast<TextBox&>(s.control).SetPasswordCharacter(s.value.text[0]); }},
    {T::TextMargin, kType, nullptr, L"AdvancedTextBox", ReadInteger, [](S& s) { static_cast<AdvancedTextBox&>(s.control).SetTextInset(s.value.codes[0]); }},
    {T::DescriptionText, kType, nullptr, L"Popup", ReadString, [](S& s) { static_cast<Popup&>(s.control).SetDescriptionText(s.value.text); }},
};

// Adding or removing a row means changing this number. Each keyword may have one row, because
// FindPropertyRow keeps just the last one it meets for a kind.
static_assert(std::size(kProperties) == 59);

bool Applies(const PropertyRow& row, Control& control)
{
    // A row without an operation counts as not applying: RunPropertyStatement then reports the
    // property as absent and does not call the null pointer.
    if (!row.apply) return false;
    switch (row.scope) {
    case PropertyScope::EveryControl: return true;
    case PropertyScope::Frame: return control.IsOfType(kFrameTypeId);
    case PropertyScope::Interface: return row.hasInterface(control);
    // The names must be equal, so a control that reports another type name is refused even if its
    // class derives from the one named. The static_cast in these rows depends on the type name
    // identifying the class.
    case PropertyScope::TypeName: return control.GetTypeName() == row.typeName;
    }
    return false;
}

}  // namespace

const PropertyRow* FindPropertyRow(UiToken keyword)
{
    // Built once, on the first call, as an array indexed by token kind, so each lookup is a single
    // access. A row's keyword must not have a value above that of Invalid, which sets the length;
    // kinds without a row stay null.
    static const auto rows = [] {
        std::array<const PropertyRow*, static_cast<size_t>(T::Invalid) + 1> byKind{};
        for (const PropertyRow& row : kProperties) byKind[static_cast<size_t>(row.keyword)] = &row;
        return byKind;
    }();
    const auto index = static_cast<size_t>(keyword);
    return index < rows.size() ? rows[index] : nullptr;
}

bool IsPropertyKeyword(UiToken kind)
{
    return FindPropertyRow(kind) != nullptr;
}

void RunPropertyStatement(UiParser& parser, Control& control, Control* reference)
{
    const PropertyRow* row = FindPropertyRow(parser.Peek());
    if (!row) return;
    // The keyword is consumed before the check, so that the error about a property the control
    // lacks is placed at the keyword.
    parser.Next();
    const bool applies = Applies(*row, control);
    if (!applies) {
        // psd_mode is reported under its long name.
        const UiToken named = row->keyword == T::PsdMode ? T::PercentageStringDisplayMode : row->keyword;
        parser.SemanticError(L"Control of type " + Quoted(control.GetTypeName()) + L" doesn't have an " +
                             Quoted(UiTokenSpelling(named)) + L" property.");
    }
    // Each statement starts with a fresh value, so nothing read for one property carries over to
    // the next.
    PropertyStatement statement{parser, control, reference, {}};
    parser.Expect(T::Equals);
    // The value is read even when the property does not apply, which brings the parser to the
    // semicolon as usual. Apply also runs after a failed read, so a reader has to leave behind a
    // value that is harmless to apply, or a code or flag that its apply tests.
    row->read(statement);
    if (applies) row->apply(statement);
}

}  // namespace UI
