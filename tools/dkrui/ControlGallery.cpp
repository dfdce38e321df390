// The standard controls in their families, laid out for the control scenes.
#include "ControlGallery.h"

#include "platform/Window.h"
#include "ui/ImageReference.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/TimerControl.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Slider.h"
#include "ui/controls/TextBox.h"
#include "ui/layout/UiConstants.h"

#include <stdexcept>

namespace UiGallery {

namespace {

// Builds fixed samples of the controls, one 320 by 240 panel per family, and then drives some of
// them into the state to be drawn. AddFamily picks a builder by name and hands it a fresh panel,
// and the builders fill that panel mostly through Add. States that need a finished layout or real
// input are not made by the builders: they leave pointers in g_pending, and Settle acts on them
// after its first update and then clears them. So the families have to be added before Settle
// runs, and the noted controls must still exist at that point.
const std::wstring kImages = L"Art/2DArt/UIImages/";
constexpr const wchar_t* kFace = L"DejaVu Sans";

// Position and size are set before the control joins the parent's child list. The list receives a
// raw pointer that is not deleted here, so the returned reference is only for further set-up.
// Extra arguments go to the constructor of T, as the trailing true or false does for UI::Button.
template <class T, class... Args> T& Add(UI::Control& parent, float x, float y, float w, float h, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)...);
    control->SetPosition(x, y);
    control->SetSize(w, h);
    parent.Children().Append(control);
    return *control;
}

UI::FontDescription Font(uint16_t size, bool bold = false)
{
    return UI::FontDescription(kFace, bold, false, size, 1.0f, false);
}

UI::Frame& Panel(UI::Control& parent, float x, float y, float w, float h)
{
    auto& panel = Add<UI::Frame>(parent, x, y, w, h);
    panel.SetBackgroundColour(0xFF2A3344u);
    panel.SetPixelBorderColour(0xFF8090B0u);
    return panel;
}

// What Settle does for the scene: set up by the families.
struct Pending {
    // The control whose centre Settle presses with the left button; null when no family asked for
    // it.
    UI::Control* press = nullptr;
    // The control whose context menu Settle opens just below it.
    UI::Control* menuOwner = nullptr;
    // Scrolled by this many steps once its bars are laid out.
    UI::ScrollableFrame* scrolled = nullptr;
    int32_t scrollSteps = 0;
};
// One record serves all families. Adding the same family twice before Settle replaces the
// pointers, so only the last one added is driven. The pointers do not own anything.
Pending g_pending;

void Buttons(UI::Control& at)
{
    auto& normal = Add<UI::Button>(at, 20, 16, 130, 32, true);
    normal.SetText(L"Enter World");
    auto& pressed = Add<UI::Button>(at, 170, 16, 130, 32, true);
    pressed.SetText(L"Pressed");
    // The press cannot be made here, because its mouse position comes from the button's screen
    // rectangle, which Settle reads after an update.
    g_pending.press = &pressed;
    auto& disabled = Add<UI::Button>(at, 20, 64, 130, 32, true);
    disabled.SetText(L"Disabled");
    disabled.SetEnabled(false);
    auto& wide = Add<UI::Button>(at, 170, 64, 130, 40, true);
    wide.SetText(L"TALL CAPTION");
    // Image buttons with only a middle image: stretched, tiled, turned a quarter.
    const std::wstring hover = kImages + L"Buttons/GenericButtonHoverMiddle";
    const std::wstring check = kImages + L"Buttons/CheckBoxChecked";
    float x = 20;
    // Each mode gets an 80 unit button, starting at x = 20, 116 and 212, so the step of 96 leaves
    // gaps of 16. The tiled one takes the check mark image instead of the hover strip.
    for (const int32_t mode : {UI::kDrawModeStretched, UI::kDrawModeTiled, UI::kDrawModeThreeImages}) {
        auto& image = Add<UI::Button>(at, x, 124, 80, 40, false);
        image.draw_mode = mode;
        image.SetButtonImage(mode == UI::kDrawModeTiled ? check : hover, UI::kButtonNormal);
        x += 96;
    }
    auto& turned = Add<UI::Button>(at, 20, 180, 80, 40, false);
    turned.draw_mode = UI::kDrawModeStretched;
    turned.rotation = 3;
    turned.SetButtonImage(kImages + L"Buttons/GenericButtonPressedMiddle", UI::kButtonNormal);
    auto& half = Add<UI::Button>(at, 116, 180, 80, 40, false);
    half.draw_mode = UI::kDrawModeStretched;
    half.rotation = 1;
    half.SetButtonImage(kImages + L"ScrollbarThumbTop", UI::kButtonNormal);
}

void Labels(UI::Control& at)
{
    // Labels added with size 0 x 0 are given no other size in this builder unless automatic sizing
    // is turned off for them first, as for the aligned one below.
    auto& plain = Add<UI::Label>(at, 12, 10, 0, 0);
    plain.SetFont(Font(14));
    plain.SetForegroundColour(0xFFFFFFFFu);
    plain.SetText(L"Plain label\twith a tab");
    auto& wrapped = Add<UI::Label>(at, 12, 36, 0, 0);
    wrapped.SetFont(Font(12));
    wrapped.SetForegroundColour(0xFFFFE080u);
    wrapped.SetMaxWidth(140);
    wrapped.SetOutlineColour(0xFF000000u);
    wrapped.SetText(L"A label that wraps at one hundred and forty units, outlined in black.");
    auto& aligned = Add<UI::Label>(at, 170, 36, 0, 0);
    // Automatic sizing goes off before the size is set, so that 136 x 70 stands and the short text
    // has spare room in which its alignment can be seen.
    aligned.SetAutoSize(false, false);
    aligned.SetSize(136, 70);
    aligned.SetFont(Font(12));
    aligned.SetBackgroundColour(0xFF405070u);
    aligned.SetTextAlign(UI::kBottomRight);
    aligned.SetText(L"bottom right");
    auto& rich = Add<UI::AdvancedLabel>(at, 12, 130, 0, 0);
    rich.SetFont(Font(13));
    rich.SetMaxWidth(290);
    rich.SetText(L"Rich text: <colour:rgb(255,96,64)>{red}, <size:+6>{bigger} and <bgcolour:rgb(40,140,60)>{on green}, "
                 L"wrapped at the label's maximum width.");
    auto& centred = Add<UI::AdvancedLabel>(at, 12, 190, 290, 40);
    centred.SetAutoSize(false, false);
    centred.SetSize(290, 40);
    centred.SetFont(Font(12));
    centred.SetBackgroundColour(0xFF303848u);
    centred.SetTextAlign(UI::kMiddleCentre);
    centred.SetText(L"middle centre");
}

void Menus(UI::UIRoot& root, UI::Control& at)
{
    auto& popup = Add<UI::Popup>(at, 12, 12, 0, 0);
    popup.SetMaxWidth(175);
    popup.SetDescriptionText(L"A popup: the global font in white on the global background, wrapped at 175 units.");
    auto& owner = Add<UI::Frame>(at, 200, 100, 100, 30);
    owner.SetBackgroundColour(0xFF6070A0u);
    owner.SetMouseEnabled(true);
    // The menu is only attached here and stays closed; Settle opens it once the owner's place on
    // the screen is known.
    auto* menu = new UI::ContextMenu(L"Player");
    menu->AddItem(L"Invite to Party");
    menu->AddItem(L"Whisper this Player");
    menu->AddItem(L"Trade");
    owner.SetContextMenu(menu);
    g_pending.menuOwner = &owner;
    (void)root;
}

void Pictures(UI::Control& at)
{
    // Both references are looked up once and shared by the pictures below.
    const UI::ImageReference check = UI::GetImageReference(kImages + L"Buttons/CheckBoxChecked");
    const UI::ImageReference button = UI::GetImageReference(kImages + L"Buttons/GenericButtonNormalMiddle");
    auto& natural = Add<UI::Picture>(at, 20, 20, 0, 0);
    natural.SetImage(check, true);
    auto& stretched = Add<UI::Picture>(at, 70, 20, 0, 0);
    stretched.SetImage(check, true);
    // Wherever a picture gets an explicit size, SetSize follows SetImage, so that size is the last
    // one given. The first picture has no such call and keeps what SetImage leaves it with.
    stretched.SetSize(72, 36);
    auto& turned = Add<UI::Picture>(at, 200, 60, 0, 0);
    turned.SetImage(button, true);
    turned.SetPivot({16, 16});
    turned.SetRotation(0.785398f);
    auto& tinted = Add<UI::Picture>(at, 20, 120, 0, 0);
    tinted.SetImage(button, true);
    tinted.SetSize(96, 48);
    tinted.SetTint(0xFF60FF60u);
    auto& mirrored = Add<UI::Picture>(at, 140, 120, 0, 0);
    mirrored.SetImage(UI::GetImageReference(kImages + L"SliderButton"), true);
    mirrored.SetMirrorX(true);
    mirrored.SetSize(24, 40);
}

void Layouts(UI::Control& at)
{
    // The children get sizes and margins but no positions, since placing them is the container's
    // work and is what this family shows.
    auto& column = Add<UI::VerticalLayout>(at, 12, 12, 100, 216);
    column.SetBackgroundColour(0xFF384058u);
    column.SetPadding(5, 10, 5, 10);
    // Both loops index this table: the column directly with 0 to 3, the row with i % 4. Dropping
    // an entry would make the column read past its end.
    const uint32_t colours[] = {0xFFC05050u, 0xFF50C050u, 0xFF5050C0u, 0xFFC0C050u};
    for (int i = 0; i < 4; ++i) {
        auto* child = new UI::Frame();
        // The sizes grow with the index, 60 x 20, 68 x 26, 76 x 32 and 84 x 38, so a child in the
        // wrong place is easy to spot.
        child->SetSize(60.0f + 8.0f * float(i), 20.0f + 6.0f * float(i));
        child->SetBackgroundColour(colours[i]);
        child->SetMargin(0, 2, 0, 2);
        // The third child is in the list but hidden, which shows how the column treats the place
        // of an invisible child.
        if (i == 2) child->SetVisible(false);
        column.Children().Append(child);
    }
    auto& row = Add<UI::HorizontalLayout>(at, 130, 12, 178, 216);
    row.SetBackgroundColour(0xFF384058u);
    row.SetPadding(4, 4, 4, 4);
    // The lock spans all nine appends and needs the matching UnlockLayout after the loop.
    row.LockLayout();
    // With its margins each child takes 44 units, so nine need 396, while the row has 178 - 8 =
    // 170 inside its padding. They cannot fit on one line, and the heights cycle through 24, 28
    // and 32 to make the lines uneven.
    for (int i = 0; i < 9; ++i) {
        auto* child = new UI::Frame();
        child->SetSize(40, 24.0f + 4.0f * float(i % 3));
        child->SetBackgroundColour(colours[i % 4]);
        child->SetMargin(2, 2, 2, 2);
        child->SetPixelBorderColour(0xFFFFFFFFu);
        row.Children().Append(child);
    }
    row.UnlockLayout();
}

void Progress(UI::Control& at)
{
    float y = 20;
    // The last two values lie outside 0 to 1 on purpose and are passed on unclamped, so the bar's
    // own handling of them is on show.
    const std::pair<float, uint32_t> bars[] = {
        {0.0f, 0xFF40C040u}, {0.25f, 0xFF40C040u}, {0.5f, 0xFF4080E0u}, {1.5f, 0xFFE0C040u}, {-0.2f, 0xFF40C040u}};
    for (const auto& [value, colour] : bars) {
        // A local bar with a label inside serves as the pattern; what enters the tree is its
        // clone, so this family also exercises the copying of a child. The pattern itself ends
        // with each turn of the loop.
        UI::ProgressBar source;
        source.SetSize(180, 20);
        source.SetPixelBorderColour(0xFFFFFFFFu);
        auto* label = new UI::Label();
        label->SetName(L"percentageLabel");
        label->SetFont(Font(12));
        label->SetForegroundColour(0xFFFFFFFFu);
        label->SetText(L"000%");
        source.Children().Append(label);
        auto copy = source.Clone();
        // The cast relies on Clone returning the same type as its source. The reference stays
        // usable after release() below, because that gives up ownership without destroying the
        // bar.
        auto& bar = static_cast<UI::ProgressBar&>(*copy);
        bar.SetPosition(70, y);
        at.Children().Append(copy.release());
        bar.SetBarColour(colour);
        bar.SetPercentage(value);
        // With the limit at 0.4, the bars for 0, 0.25 and -0.2 use the left mode and those for 0.5
        // and 1.5 the right one.
        bar.SetDisplayMode(value < 0.4f ? UI::kPercentageLeft : UI::kPercentageRight);
        y += 40;
    }
}

void Folding(UI::Control& at)
{
    const std::pair<bool, uint32_t> frames[] = {{false, 0xFF5068A0u}, {true, 0xFFA06850u}, {false, 0xFF50A068u}};
    float x = 16;
    for (const auto& [folded, colour] : frames) {
        auto& frame = Add<UI::CollapsableFrame>(at, x, 20, 88, 150);
        frame.SetBackgroundColour(colour);
        frame.SetPixelBorderColour(0xFFFFFFFFu);
        // The inner frame runs from 100 to 180 in a frame 150 high, so it overhangs the bottom by
        // 30 units and shows what becomes of content outside the frame.
        auto& inner = Add<UI::Frame>(frame, 10, 100, 68, 80);
        inner.SetBackgroundColour(0xFFE0E0E0u);
        frame.SetCollapsed(folded);
        x += 100;
    }
    // A frame at half opacity, as a fading animation leaves it halfway.
    auto& faded = Add<UI::Frame>(at, 16, 190, 288, 30);
    faded.SetBackgroundColour(0xFFFFFFFFu);
    faded.SetOpacity(0.5f);
}

void CheckBoxes(UI::Control& at)
{
    for (int i = 0; i < 4; ++i) {
        auto& box = Add<UI::CheckBox>(at, 20.0f + 40.0f * float(i), 20, 24, 24);
        // Odd indexes are checked, so the second and fourth boxes are on and the first and third
        // off.
        box.SetChecked(i % 2 == 1, false);
    }
    auto& squat = Add<UI::CheckBox>(at, 200, 20, 24, 16);
    // The height differs from the width here, to show the mark in a box that is not square.
    squat.SetChecked(true, false);
    auto& group = Add<UI::Frame>(at, 16, 70, 288, 40);
    group.SetBackgroundColour(0xFF384058u);
    for (int i = 0; i < 5; ++i) {
        auto& radio = Add<UI::RadioButton>(group, 10.0f + 50.0f * float(i), 8, 24, 24);
        // All five share one parent, and only the middle one is checked.
        radio.SetChecked(i == 2, false);
    }
}

void Palette(UI::Control& at)
{
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 27; ++i) {
        // Each channel is reduced modulo 256, so it fits its byte and cannot spill into its
        // neighbour when shifted. Index 0 gives 0, 80, 160, which is 0xFF0050A0; index 1 gives 97,
        // 133, 191, which is 0xFF6185BF.
        const uint32_t r = (i * 97) % 256, g = (i * 53 + 80) % 256, b = (i * 31 + 160) % 256;
        colours.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
    // Built by hand rather than through Add, which would also impose a size; here only the
    // position is set.
    auto* palette = new UI::ColourPalette(colours, 30.0f);
    palette->SetPosition(20, 20);
    at.Children().Append(palette);
    // It covers the whole panel and is appended after the palette, so a timer that did paint its
    // background would show at once as magenta.
    auto& timer = Add<UI::TimerControl>(at, 0, 0, 320, 240);
    timer.SetBackgroundColour(0xFFFF00FFu);  // never drawn
}

// Text boxes with a selection (focused, with its caret), scrolled to the end of a long
// line and an empty password box with its placeholder; a rich box with a selection; a
// slider; a frame of coloured rows scrolled part of the way down.
void TextBoxes(UI::UIRoot& root, UI::Control& at)
{
    // The input skin: text, selection box, selected text and caret colours.
    UI::DefineColourConstant(L"$inputTextColour", 0xFFE8E8E8u);
    UI::DefineColourConstant(L"$selectedInputTextBackgroundColour", 0xFF3060C0u);
    UI::DefineColourConstant(L"$selectedInputTextColour", 0xFFFFFFFFu);
    UI::DefineColourConstant(L"$caretColour", 0xFFFFD060u);
    UI::DefineNumberConstant(L"$defaultScrollIncrement", 10);
    // Gives each text box a dark frame of its own as a backdrop. The box is then placed at 0, 0
    // inside it with the same size.
    auto box = [&](float y, float height) -> UI::Frame& {
        auto& frame = Add<UI::Frame>(at, 12, y, 196, height);
        frame.SetBackgroundColour(0xFF1A2030u);
        return frame;
    };
    auto& selected = Add<UI::TextBox>(box(12, 26), 0, 0, 196, 26);
    selected.SetFont(Font(14));
    selected.SetText(L"Selected words here");
    // The first 14 characters are "Selected words", so the caret stands right after the second
    // word.
    selected.SetCaretPosition(14);
    // Only this box takes the focus; the boxes added after it are set up without it.
    root.SetFocus(&selected);
    auto& scrolled = Add<UI::TextBox>(box(46, 26), 0, 0, 196, 26);
    scrolled.SetFont(Font(14));
    scrolled.SetText(L"A line too long for its box, shown from its end");
    UI::KeyEvent end;
    end.key = 35;  // End: the caret at the end, nothing selected
    // The key goes straight to the control, because the root's focus is on the first box.
    scrolled.OnKeyDown(end);
    auto& password = Add<UI::TextBox>(box(80, 26), 0, 0, 196, 26);
    password.SetFont(Font(14));
    password.SetMode(UI::kTextBoxPassword);
    auto& rich = Add<UI::AdvancedTextBox>(box(114, 30), 0, 0, 196, 30);
    rich.SetFont(Font(14));
    rich.SetText(L"Rich <colour:rgb(255,110,80)>{red} and <b>{bold}");
    rich.SelectAll();
    // The caret is moved after SelectAll, so position 8 is the last thing set and not the end
    // SelectAll chose.
    rich.SetCaretPosition(8);
    auto& slider = Add<UI::Slider>(at, 12, 160, 196, 20);
    slider.SetRange(0, 100);
    slider.SetValue(30, false);
    auto& frame = Add<UI::ScrollableFrame>(at, 220, 12, 88, 216);
    frame.SetBackgroundColour(0xFF1A2030u);
    const uint32_t colours[] = {0xFFC05050u, 0xFF50C050u, 0xFF5050C0u, 0xFFC0C050u, 0xFFC050C0u};
    // Rows 36 high start every 40 units, so the tenth ends at 4 + 360 + 36 = 400. The frame is 216
    // high, which leaves 184 units to scroll to.
    for (int i = 0; i < 10; ++i) {
        auto& row = Add<UI::Frame>(frame, 4, 4.0f + 40.0f * float(i), 60, 36);
        row.SetBackgroundColour(colours[i % 5]);
    }
    // The frame is only noted here, since its bar is looked up and moved after the first update in
    // Settle.
    g_pending.scrolled = &frame;
    g_pending.scrollSteps = 1;
}

}  // namespace

const std::vector<std::string>& Families()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Each name needs a branch of the same spelling in AddFamily, or adding it throws.
    static const std::vector<std::string> families{"buttons", "labels",  "menus",      "pictures", "layouts",
                                                   "progress", "folding", "checkboxes", "palette", "textboxes"};
    return families;
}

void DefineSkin()
{
    // The colours of the text boxes and the scroll increment are not set here; TextBoxes defines
    // those itself.
    UI::DefineTextConstant(L"$buttonFontName", kFace);
    UI::DefineNumberConstant(L"$buttonFontSize", 14);
    UI::DefineColourConstant(L"$buttonTextColour", 0xFFF0E0C0u);
    UI::DefineColourConstant(L"$buttonTextGlowColour", 0xC0000000u);
    UI::DefineTextConstant(L"$fontName", kFace);
    UI::DefineNumberConstant(L"$globalFontSizeNormal", 12);
    UI::DefineColourConstant(L"$globalBackgroundColour", 0xE0202030u);
    UI::DefineColourConstant(L"$globalTextColour", 0xFFE0E0E0u);
    UI::DefineColourConstant(L"$globalTitleTextColour", 0xFFFFD060u);
    UI::DefineNumberConstant(L"$buttonHeight", 28);
}

void AddFamily(UI::UIRoot& root, UI::Control& parent, const std::string& family, float x, float y)
{
    // The builders place their controls relative to this panel, so x and y shift the whole family
    // and nothing inside a builder depends on them.
    UI::Frame& panel = Panel(parent, x, y, 320, 240);
    if (family == "buttons") Buttons(panel);
    else if (family == "labels") Labels(panel);
    else if (family == "menus") Menus(root, panel);
    else if (family == "pictures") Pictures(panel);
    else if (family == "layouts") Layouts(panel);
    else if (family == "progress") Progress(panel);
    else if (family == "folding") Folding(panel);
    else if (family == "checkboxes") CheckBoxes(panel);
    else if (family == "palette") Palette(panel);
    else if (family == "textboxes") TextBoxes(root, panel);
    else throw std::invalid_argument("no control family " + family);
}

void Settle(UI::UIRoot& root)
{
    // Lays the tree out first: the rectangles and the scroll bar used below are read from the
    // result.
    root.Update(0);
    if (UI::Control* press = g_pending.press) {
        const UI::RectF r = press->GetScreenRect();
        const Platform::LPARAM at = Platform::PackPoint(int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
        // The move comes before the button press, as it would from a real mouse. No release
        // follows, which is why the button stays down in the picture.
        root.HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, at);
        root.HandleMessage(nullptr, Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, at);
    }
    if (UI::Control* owner = g_pending.menuOwner) {
        const UI::RectF r = owner->GetScreenRect();
        // Opened directly at a point 10 units in from the owner's left edge and 4 below it,
        // without a simulated right click.
        owner->ShowContextMenu({r.left + 10, r.bottom + 4}, true);
    }
    // A frame may have no vertical bar, and then the scroll is skipped.
    if (UI::ScrollableFrame* frame = g_pending.scrolled)
        if (UI::Scrollbar* bar = frame->VerticalBar()) bar->ScrollBy(g_pending.scrollSteps);
    // Clearing the record keeps a later Settle from repeating the input or touching controls that
    // have since been destroyed.
    g_pending = {};
    // The press, the menu and the scroll came after the first update, so the tree needs further
    // ones to take them up.
    root.Update(16);
    root.Update(16);
}

}  // namespace UiGallery
