// The UI fixture scenes.
#include "Scenes.h"

#include "ControlGallery.h"
#include "ui/layout/UiConstants.h"

#include "Resource/GraphicsResourceManager.h"
#include "file/FileAccess.h"
#include "platform/Fonts.h"
#include "ui/DrawHelpers.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <memory>
#include <stdexcept>

namespace UiScenes {

namespace {

using namespace Platform;

// Image names elsewhere in these scenes are relative to this folder.
const std::wstring kImages = L"Art/2DArt/UIImages/";

// Stops the scene at the first failed step and names it in the exception, so a half-drawn picture
// is not taken for a result.
void Check(HRESULT result, const char* what)
{
    if (Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

UI::ImageReference Image(const std::wstring& name)
{
    return UI::GetImageReference(kImages + name);
}

// A panel of tiled background inside a border, three buttons of three parts each in
// their three states, and the two check box images.
void DrawImages(UI::DrawContext& context)
{
    // The order matters: entry i fills border slot i, and BuildFrames lists its eight images in
    // the same order. The loop below runs to the size of the border array, so the names must cover
    // all its slots.
    static const wchar_t* const kParts[] = {L"TopLeft", L"Top", L"TopRight", L"Left", L"Right",
                                            L"BottomLeft", L"Bottom", L"BottomRight"};
    UI::BorderImages border;
    for (size_t i = 0; i < border.size(); ++i) border[i] = Image(std::wstring(L"Borders/Border2") + kParts[i]);
    // The tile call takes a position and a size, the border call takes edges. Both describe the
    // same panel: 40 + 240 = 280 and 30 + 180 = 210.
    UI::DrawImageTiled(Image(L"Background1"), context, 40, 30, 240, 180);
    UI::DrawBorderImages({40, 30, 280, 210}, context, border, true);
    // The three states stand 45 units apart, at 50, 95 and 140.
    float y = 50;
    for (const wchar_t* state : {L"Normal", L"Hover", L"Pressed"}) {
        const std::wstring base = std::wstring(L"Buttons/GenericButton") + state;
        const UI::ImageReference left = Image(base + L"Left"), middle = Image(base + L"Middle"),
                                 right = Image(base + L"Right");
        UI::DrawImageAt(context, left, 60, y);
        // The middle part is stretched to 100 units and the ends keep their own widths. With a
        // left part 8 units wide, the middle starts at 68 and the right part at 168, so the pieces
        // join without a gap.
        UI::DrawImageSized(middle, context, 60 + left.Width(), y, 100, middle.Height());
        UI::DrawImageAt(context, right, 60 + left.Width() + 100, y);
        y += 45;
    }
    UI::DrawImageAt(context, Image(L"Buttons/CheckBoxChecked"), 220, 60);
    UI::DrawImageAt(context, Image(L"Buttons/CheckBoxUnchecked"), 220, 100);
}

// One line in each of the five faces.
void DrawFonts(UI::DrawContext& context)
{
    UI::FillRect(0xFF202830u, {0, 0, 320, 240}, context);
    struct Line {
        const wchar_t* face;
        bool bold, italic;
        const wchar_t* text;
        uint32_t colour;
    };
    // Each row picks a face through family, bold and italic together. Five rows fit: they start at
    // 16, 58, 100, 142 and 184, and the last ends at 214 of 240. A sixth would run from 226 to
    // 256, past the bottom edge.
    const Line lines[] = {
        {L"DejaVu Sans", false, false, L"Sans: the quick fox", 0xFFFFFFFFu},
        {L"DejaVu Sans", true, false, L"Sans bold: jumps over", 0xFFFFD040u},
        {L"DejaVu Sans", false, true, L"Sans oblique: the lazy dog", 0xFF80E0FFu},
        {L"DejaVu Serif", false, false, L"Serif: 0123456789", 0xFFFFFFFFu},
        {L"DejaVu Serif", true, false, L"Serif bold: Duskreach", 0xFFFF8060u},
    };
    float y = 16;
    for (const Line& line : lines) {
        const UI::FontDescription font(line.face, line.bold, line.italic, 18, 1.0f, false);
        // The two zeros at the end leave out the outline and the shadow, which DrawShadow passes
        // in those places.
        UI::DrawText(context, font, line.text, -1, {12, y, 308, y + 30}, DT_LEFT | DT_SINGLELINE, line.colour, 0, 0);
        y += 42;
    }
}

// A label with a shadow and an outline, centred on a light panel.
void DrawShadow(UI::DrawContext& context)
{
    UI::FillRect(0xFFC8D0D8u, {0, 0, 320, 240}, context);
    // This darker panel has the same rectangle as the outlined label below, so that text is
    // centred on it.
    UI::FillRect(0xFF5070A0u, {20, 150, 300, 220}, context);
    const UI::FontDescription font(L"DejaVu Sans", true, false, 28, 1.0f, false);
    // The last two colours are the outline and then the shadow, with zero for none. This label has
    // just the shadow and the next one just the outline, so each effect shows by itself.
    UI::DrawText(context, font, L"Shadowed", -1, {0, 40, 320, 120}, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 0xFFFFFFFFu, 0, 0xFF000000u);
    UI::DrawText(context, font, L"Outlined", -1, {20, 150, 300, 220}, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 0xFFFFE080u, 0xFF000000u, 0);
}

// Marked-up text in several styles and two scripts, wrapped into lines.
// Marked-up text laid out in the panel at the base size and drawn.
void DrawRichText(UI::DrawContext& context, const std::wstring& markup, uint16_t size)
{
    // The markup passes through fixed stages: the formatter splits it into styled runs and plain
    // text, the layout itemizes and shapes that text, and the lines are broken and drawn from the
    // result. Each stage after parsing gets `plain` again, so it must not change in between.
    UI::FillRect(0xFF1C2430u, {0, 0, 320, 240}, context);
    UI::FillRect(0xFF8098B8u, {10, 10, 310, 230}, context);
    UI::MarkupFormatter formatter;
    formatter.SetBaseFont(UI::FontDescription(L"DejaVu Sans", false, false, size, 1.0f, false), 0xFFF0F0F0u, 0);
    formatter.SetScale(context.scale.y);
    std::vector<UI::MarkupRun> runs;
    std::wstring plain;
    formatter.Parse(runs, plain, markup);
    UI::RichTextLayout layout;
    // The runs are moved into the layout, and the local vector is not used again.
    layout.ReplaceRuns(std::move(runs));
    if (!layout.Itemize(plain) || !layout.Shape(plain)) throw std::runtime_error("rich text layout failed");
    std::vector<UI::LayoutLine> lines;
    // 280 is the width of the text rectangle below, from 20 to 300. The formatter was given the
    // drawing scale, so the breaking width is scaled as well: at twice the base size the lines
    // break at 560.
    layout.BreakLines(lines, plain, uint32_t(280.0f * context.scale.x));
    UI::DrawLaidOutText(int32_t(plain.size()), context, layout, lines.data(), int32_t(lines.size()), plain, 0,
                        {20, 20, 300, 220}, 0, 0);
}

// A control tree drawn by its root: a bordered panel on a tiled background holding a
// framed box, a button whose tooltip is up below it, and an open context menu of three
// items. The tree is laid out at 320 x 240 units.
std::unique_ptr<UI::UIRoot> BuildFrames(Device& device)
{
    // Builds the tree, lays it out and then opens the tooltip and the menu by acting on it, so the
    // caller receives a root that needs no more than rendering. The root must hear of the device
    // before controls are added, and the caller must have set the 320 x 240 base resolution.
    auto root = std::make_unique<UI::UIRoot>();
    Check(root->OnScreenResized(&device), "screen resize");
    UI::Frame& top = *root->GetRootFrame();
    top.SetBackgroundColour(0xFF6878A0u);
    // Creates a frame and appends it to the parent, which holds it from then on. The returned
    // reference is for further settings and must not be deleted by the caller.
    auto add = [](UI::Control& parent, float x, float y, float w, float h, uint32_t colour) -> UI::Frame& {
        auto* frame = new UI::Frame();
        frame->SetScaleMode(UI::kScaleBoth);
        frame->SetPosition(x, y);
        frame->SetSize(w, h);
        frame->SetBackgroundColour(colour);
        parent.Children().Append(frame);
        return *frame;
    };

    UI::Frame& panel = add(top, 20, 20, 180, 150, 0);
    panel.SetBackgroundImage(Image(L"Background1"));
    panel.SetBackgroundDisplayType(UI::kBackgroundTile);
    // The images follow the order of kParts in DrawImages: the top row, the two sides, then the
    // bottom row.
    panel.SetBorder(UI::MakeFrameBorder({kImages + L"Borders/Border2TopLeft", kImages + L"Borders/Border2Top",
                                         kImages + L"Borders/Border2TopRight", kImages + L"Borders/Border2Left",
                                         kImages + L"Borders/Border2Right", kImages + L"Borders/Border2BottomLeft",
                                         kImages + L"Borders/Border2Bottom", kImages + L"Borders/Border2BottomRight"}));
    panel.SetPadding(20, 20, 20, 20);
    UI::Frame& box = add(panel, 0, 0, 10, 50, 0xE0A0B0D0u);
    box.SetPixelBorderColour(0xFFFFD040u);
    box.SetMargin(0, 0, 0, 0);
    box.SetAutoSpan(true, false);
    box.SetY(20);

    UI::Frame& button = add(panel, 30, 90, 80, 24, 0xFF3A7A3Au);
    button.SetPixelBorderColour(0xFFB0F0B0u);
    // The tooltip depends on the simulated mouse move reaching this button, so the button has to
    // take part in mouse handling.
    button.SetMouseEnabled(true);
    // The tooltip is not appended to a parent; it reaches the tree through SetTooltipPart. The
    // context menu is attached in a similar way through SetContextMenu.
    UI::Frame& tip = *new UI::Frame();
    tip.SetScaleMode(UI::kScaleBoth);
    tip.SetSize(110, 30);
    tip.SetBackgroundColour(0xF0F0E0A0u);
    tip.SetPixelBorderColour(0xFF202020u);
    add(tip, 8, 8, 94, 4, 0xFF806020u);
    add(tip, 8, 18, 60, 4, 0xFF806020u);
    button.SetTooltipPart(2, &tip);

    UI::Frame& list = add(top, 215, 20, 90, 40, 0xFFB0B8C8u);
    UI::Frame& menu = *new UI::Frame();
    menu.SetScaleMode(UI::kScaleBoth);
    menu.SetSize(80, 74);
    menu.SetBackgroundColour(0xFFE8E8F0u);
    menu.SetPixelBorderColour(0xFF000000u);
    const uint32_t items[] = {0xFF4070C0u, 0xFFC04040u, 0xFF40A060u};
    // The items start at 6, 28 and 50 and are 18 high, so the last ends at 68 and leaves the same
    // 6 units at the bottom of the 74-high menu as at the top.
    for (int i = 0; i < 3; ++i) add(menu, 6, 6.0f + 22.0f * float(i), 68, 18, items[i]);
    list.SetContextMenu(&menu);

    // The update has to come before the screen positions are asked for, because they depend on the
    // finished layout.
    root->Update(0);
    const UI::PointF over = button.LocalToScreen(40, 12);
    // Points at the middle of the 80 x 24 button, as 40 and 12 are half its size.
    root->HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, Platform::PackPoint(int(over.x), int(over.y)));
    // The list frame is 40 high, so a local y of 60 lies 20 units below it. In scene units the
    // point is 225, 80, where an 80 x 74 menu still fits inside 320 x 240.
    list.ShowContextMenu(list.LocalToScreen(10, 60), true);
    // Both popups are the point of this scene, so it fails here instead of rendering a picture
    // that lacks one.
    if (root->GetTooltipOwner() != &button || !list.IsContextMenuOpen())
        throw std::runtime_error("the frames scene did not open its tooltip and menu");
    return root;
}

}  // namespace

// Registers the content's font files from memory and keeps a handle for each, so that the fonts
// are available for the object's lifetime.
ContentFonts::ContentFonts()
{
    for (const wchar_t* path : {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"}) {
        const auto stream = File::OpenFileStream(path);
        handles_.push_back(AddFontMemResource(stream->Bytes()));
    }
}

// Unregisters exactly the fonts whose handles were collected, so text that needs them has to be
// measured and drawn before this object goes.
ContentFonts::~ContentFonts()
{
    for (FontHandle handle : handles_) RemoveFontMemResource(handle);
}

// The list is built on the first call and shared afterwards, so the returned reference stays valid
// until the program exits. The "controls-" prefix added here is the one Draw tests for and strips.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list{"images", "fonts", "shadow", "richtext", "bidi", "frames"};
        for (const std::string& family : UiGallery::Families()) list.push_back("controls-" + family);
        return list;
    }();
    return names;
}

// The resource manager is attached before the UI manager, and creation comes before reset in both.
// The optional callback runs between the UI manager's two steps, so a base resolution set there is
// in place when the reset receives the back buffer.
DeviceScope::DeviceScope(Device& device, const std::function<void()>& beforeReset)
{
    UI::UIManager& ui = UI::GetUIManager();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    Check(ui.OnDeviceCreated(device), "sprite batch creation");
    if (beforeReset) beforeReset();
    Check(ui.OnDeviceReset(device, device.BackBuffer()), "sprite batch reset");
}

// Takes the device away in the opposite order: the UI manager lets go before the resource manager,
// and each is told of the loss before the destruction. Control trees using the device should be
// gone by then.
DeviceScope::~DeviceScope()
{
    UI::UIManager& ui = UI::GetUIManager();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    ui.OnDeviceLost();
    ui.OnDeviceDestroyed();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
}

// Handles two kinds of scene. The frames and control scenes build a control tree once and let its
// root render each frame; the others draw directly through a sprite batch and a scaled context.
void Draw(Device& device, const std::string& name, int frames)
{
    UI::UIManager& ui = UI::GetUIManager();
    // The size of this buffer sets the scale for the directly drawn scenes: 640 x 480 gives a
    // factor of 2 both ways.
    const SurfaceDescription back = device.BackBuffer();
    // The frames and control scenes are control trees laid out at 320 x 240 units.
    const bool controls = name.starts_with("controls-");
    // The base resolution is changed for the tree scenes alone. The direct ones get their scale
    // from the drawing context further down.
    const DeviceScope scope(device, [&] {
        if (name == "frames" || controls) ui.SetBaseResolution(320, 240);
    });
    // Declared after the scope, so it is destroyed first, also when an exception is thrown, and
    // the controls never outlive the attached device.
    std::unique_ptr<UI::UIRoot> root;
    if (name == "frames") {
        root = BuildFrames(device);
    } else if (controls) {
        root = std::make_unique<UI::UIRoot>();
        Check(root->OnScreenResized(&device), "screen resize");
        root->GetRootFrame()->SetBackgroundColour(0xFF101418u);
        // Constants are global to the process, so those left by an earlier layout are dropped
        // before the gallery defines its own. The skin has to be there before the controls that
        // are built with it.
        UI::ClearUiConstants();
        UiGallery::DefineSkin();
        // The prefix "controls-" is nine characters long, so what remains from position 9 is the
        // family's name as Families() lists it.
        UiGallery::AddFamily(*root, *root->GetRootFrame(), name.substr(9), 0, 0);
        UiGallery::Settle(*root);
    }
    // The scenes are laid out for 320 x 240 and scaled to the back buffer.
    UI::DrawContext context{{0, 0}, {float(back.width) / 320.0f, float(back.height) / 240.0f}, &ui.GetSpriteBatch()};
    // The tree is not updated between frames, so repeated frames draw the same state.
    for (int frame = 0; frame < frames; ++frame) {
        Check(device.BeginScene(), "BeginScene");
        Check(device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0), "Clear");
        // A tree is drawn wholly by its root, so no batch is opened here for it, and `continue`
        // skips the direct drawing below.
        if (root) {
            root->Render();
            Check(device.EndScene(), "EndScene");
            Check(device.Present(), "Present");
            continue;
        }
        UI::SpriteBatch& batch = ui.GetSpriteBatch();
        Check(batch.Begin(), "batch Begin");
        // The names differ, so at most one of these tests holds in a frame.
        if (name == "images") DrawImages(context);
        if (name == "fonts") DrawFonts(context);
        if (name == "shadow") DrawShadow(context);
        if (name == "richtext")
            DrawRichText(context,
                         L"Plain, <b>{bold}, <i>{oblique} and <colour:rgb(255,90,80)>{red} text. "
                         L"<outlinecolour:argb(255,0,0,0) colour:rgb(255,220,90) size:+6>{Outlined gold} "
                         L"<bgcolour:argb(255,40,110,60)>{on green}\n"
                         L"<dodgerblue>{Hebrew:} \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD <size:+10 b>{big} "
                         L"<shadowcolour:argb(255,0,0,0)>{shadowed words that wrap onto the next line}",
                         15);
        // Left-to-right and right-to-left words with numbers and neutrals between them:
        // Hebrew read right to left, Arabic joined (lam and alef as one), the numbers
        // left to right inside the Arabic.
        if (name == "bidi")
            DrawRichText(context,
                         L"Peace: \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD (Hebrew)\n"
                         L"<colour:rgb(255,220,90)>{\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645} "
                         L"(Arabic)\n"
                         L"\u0644\u0627 \u0633\u0644\u0627\u0645 2026 \u0627\u0644\u0645\u0631\u062D\u0644\u0629 12!\n"
                         L"\u05D0\u05D1\u05D2 123 abc \u05D3\u05D4\u05D5.",
                         20);
        // The batch is closed before EndScene, so that what it draws still falls inside the scene
        // opened above.
        batch.End();
        Check(device.EndScene(), "EndScene");
        Check(device.Present(), "Present");
    }
}

}  // namespace UiScenes
