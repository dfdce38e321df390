// UiScanner: turns the text of a ".ui" layout file into tokens. The file is read as
// UTF-16 units (or, after a UTF-8 mark, as UTF-8 carried one byte per unit); comments
// nest; keywords are case-sensitive; no token is longer than 32,767 units.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace UI {

// The keywords of the layout language: an enumerator name and the keyword's text.
// Structure and value words first, then the property names, then the value words of
// the properties.
#define DKR_UI_KEYWORDS(K)                                                                                         \
    K(Include, "include") K(Const, "const") K(Define, "define") K(Images, "images") K(In, "in") K(End, "end")     \
    K(BySize, "by_size") K(Template, "template") K(Begin, "begin") K(Based, "based") K(On, "on") K(Of, "of")    \
    K(Rgb, "rgb") K(Argb, "argb") K(Point, "point") K(True, "true") K(False, "false") K(Px, "px")                \
    K(X, "x") K(Y, "y") K(Width, "width") K(Height, "height") K(Id, "id") K(Clip, "clip") K(Visible, "visible") \
    K(AcceptsFocus, "accepts_focus") K(Font, "font") K(FontSize, "font_size") K(FontBold, "font_bold")          \
    K(FontItalic, "font_italic") K(Enabled, "enabled") K(Text, "text") K(TextAlign, "text_align")               \
    K(TextMargin, "text_margin") K(Location, "location") K(Pivot, "pivot") K(Size, "size")                      \
    K(AutoSize, "auto_size") K(AutoSpan, "auto_span") K(Margin, "margin") K(Padding, "padding")                 \
    K(Rotation, "rotation") K(Float, "float") K(AspectMode, "aspect_mode") K(Source, "source")                  \
    K(Background, "background") K(BackgroundDisplayType, "background_display_type")                             \
    K(BackgroundColour, "background_colour") K(Border, "border") K(BorderWidth, "border_width")                 \
    K(BorderPosition, "border_position") K(BorderOffset, "border_offset")                                       \
    K(PixelBorderColour, "pixel_border_colour") K(ForegroundColour, "foreground_colour")                        \
    K(MouseEnabled, "mouse_enabled") K(KeyboardEnabled, "keyboard_enabled") K(SelectionColour, "selection_colour") \
    K(SelectionBoxColour, "selection_box_colour") K(CaretColour, "caret_colour") K(DropHeight, "drop_height")   \
    K(DropdownBackgroundColour, "dropdown_background_colour") K(ScrollbarWidth, "scrollbar_width")              \
    K(DrawMode, "draw_mode") K(NormalImage, "normal_image") K(PressedImage, "pressed_image")                    \
    K(HoverImage, "hover_image") K(Mode, "mode") K(PasswordChar, "password_char") K(ComboMode, "combo_mode")    \
    K(TextfieldMargin, "textfield_margin") K(Percentage, "percentage")                                          \
    K(PercentageStringDisplayMode, "percentage_string_display_mode") K(PsdMode, "psd_mode")                     \
    K(BarColour, "bar_colour") K(DescriptionText, "description_text")                                           \
    K(PropagateProperties, "propagate_properties") K(TabIndex, "tab_index")                                     \
    K(TopLeft, "TopLeft") K(TopCentre, "TopCentre") K(TopRight, "TopRight") K(MiddleLeft, "MiddleLeft")         \
    K(MiddleCentre, "MiddleCentre") K(MiddleRight, "MiddleRight") K(BottomLeft, "BottomLeft")                   \
    K(BottomCentre, "BottomCentre") K(BottomRight, "BottomRight") K(Center, "center") K(Centre, "centre")       \
    K(Left, "left") K(Right, "right") K(LeftOf, "leftof") K(RightOf, "rightof") K(Top, "top")                   \
    K(Bottom, "bottom") K(Below, "below") K(Above, "above") K(Inside, "inside") K(Outside, "outside")           \
    K(None, "none") K(ScaleX, "scalex") K(ScaleY, "scaley") K(ScaleBoth, "scaleboth") K(Tile, "tile")           \
    K(Stretch, "stretch") K(Normal, "normal") K(Sizable, "sizable") K(DrawModeStretched, "DrawModeStretched")   \
    K(DrawModeTiled, "DrawModeTiled") K(DrawModeThreeImages, "DrawModeThreeImages") K(Password, "password")     \
    K(List, "list") K(Combo, "combo")

#define DKR_UI_PUNCTUATION(P)                                                                                      \
    P(Equals, '=') P(LeftParen, '(') P(Comma, ',') P(RightParen, ')') P(Semicolon, ';') P(Plus, '+')           \
    P(Minus, '-') P(Star, '*') P(Slash, '/') P(Colon, ':') P(PercentSign, '%') P(Dollar, '$') P(Dot, '.')

// Token kinds, in the order their "expected" texts are numbered: the six value kinds,
// "<DEFINITIONS>", the keywords, the punctuation, and last the invalid token.
enum class UiToken : int32_t {
    EndOfFile,
    Ident,
    Integer,
    FloatNumber,
    String,
    Char,
    Definitions,
#define DKR_UI_KEYWORD_ENUM(name, text) name,
    DKR_UI_KEYWORDS(DKR_UI_KEYWORD_ENUM)
#undef DKR_UI_KEYWORD_ENUM
#define DKR_UI_PUNCTUATION_ENUM(name, c) name,
    DKR_UI_PUNCTUATION(DKR_UI_PUNCTUATION_ENUM)
#undef DKR_UI_PUNCTUATION_ENUM
    Invalid,
};

constexpr int32_t kUiKeywordCount = 0
#define DKR_UI_COUNT(name, text) +1
    DKR_UI_KEYWORDS(DKR_UI_COUNT)
#undef DKR_UI_COUNT
    ;
static_assert(kUiKeywordCount == 112);

// The exact text of a keyword, punctuation or "<DEFINITIONS>" token; empty for the
// value kinds and the invalid token.
std::wstring_view UiTokenSpelling(UiToken kind);
// The keyword spelled exactly so, or Ident.
UiToken UiKeywordKind(std::wstring_view text);
// Every keyword's text in table order (for fuzzing dictionaries and tests).
std::vector<std::wstring_view> UiKeywordTexts();

struct UiTokenRecord {
    UiToken kind = UiToken::EndOfFile;
    uint32_t position = 0;  // index of the first character in the text
    int32_t line = 0;
    int32_t column = 0;
    std::wstring text;
};

class UiScanner {
public:
    static constexpr size_t kMaxTokenLength = 32767;
    static constexpr int32_t kEndOfText = 0x10000;

    // Opens the path as a content file. The scanner's own messages (a bad byte-order
    // mark, a token over the limit) go to `messages`; null keeps them quiet.
    explicit UiScanner(const std::wstring& path, std::ostream* messages = nullptr);
    // Scans text already in memory, named `fileName` in error lines.
    UiScanner(const std::wstring& fileName, std::wstring_view text, std::ostream* messages = nullptr);
    // Scans a file's bytes already read (UTF-16LE units, an odd last byte no unit), named
    // `fileName` in error lines.
    UiScanner(const std::wstring& fileName, std::span<const uint8_t> bytes, std::ostream* messages = nullptr);

    // False when the file could not be opened or starts with a bad byte-order mark.
    bool IsReady() const { return ready_; }
    const std::wstring& FileName() const { return fileName_; }
    // The next token; the end-of-file token again and again at the end of the text.
    UiTokenRecord NextToken();
    // The same into a record whose text storage is reused.
    void NextToken(UiTokenRecord& token);

private:
    void Start();
    // Reads the next character into ch_, counting lines and columns.
    void NextChar();
    // The next character after position `at` in the text and where it ends.
    int32_t Decode(size_t at, size_t& next) const;
    void Append(int32_t c);
    void Message(const char* text) const;

    std::wstring fileName_;
    std::wstring units_;
    std::ostream* messages_;
    bool ready_ = false;
    bool utf8_ = false;
    size_t pos_ = 0;   // index of ch_'s first unit
    size_t next_ = 0;  // index of the unit after ch_
    int32_t ch_ = kEndOfText;
    bool ended_ = false;  // ch_ is the end of the text
    int32_t line_ = 1;
    int32_t column_ = 0;
    std::wstring buffer_;
    bool tooLong_ = false;
};

}  // namespace UI
