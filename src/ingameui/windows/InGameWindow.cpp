// The in-game window base.
#include "ingameui/windows/InGameWindow.h"

#include "ui/InputEvents.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <memory>

namespace UI {

namespace {

constexpr float kCloseButtonY = 11.0f;
constexpr float kCloseButtonRight = 15.0f;

// Takes the raw pointer before release() empties the unique_ptr. The parent's child list then
// holds the control, so the returned pointer is only for further set-up and must not be deleted.
template <class T>
T* Append(Control& parent, std::unique_ptr<T> child)
{
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

// A title-bar piece: a frame showing one image.
Frame* AddPiece(Frame& bar, const wchar_t* art, int32_t displayType)
{
    auto piece = std::make_unique<Frame>();
    piece->SetBackgroundDisplayType(displayType);
    piece->SetBackgroundImage(GetImageReference(UiArt(art)));
    return Append(bar, std::move(piece));
}

}  // namespace

std::wstring UiArt(const wchar_t* name)
{
    return std::wstring(L"Art/2DArt/UIImages/") + name;
}

// The constant is cut to a whole number before scaling, and the scaled size is cut again: a large
// size of 32 gives 32 * 0.88 = 28.16, so 28. If the constant is missing the size is 0.
FontDescription InGameTitleFont()
{
    const float* large = FindNumberConstant(L"$globalFontSizeLarge");
    const int32_t size = large ? static_cast<int32_t>(*large) : 0;
    FontDescription font(GetConstantText(L"$buttonFontName").second, false, false,
                         static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(size) * 0.88f)), 1.0f, true);
    font.Acquire();
    return font;
}

// The full-size title font is set first on every call and a copy of it is shrunk. A short title
// that follows a long one therefore starts from the full size again instead of keeping the smaller
// font.
void SetFittedTitle(AdvancedLabel& label, const std::wstring& title, float width)
{
    constexpr uint16_t kMinimumTitleSize = 10;
    label.SetFont(InGameTitleFont());
    FontDescription shrunk;
    shrunk.CopyFrom(label.GetFont());
    shrunk.ShrinkToFit(kMinimumTitleSize, title, width);
    label.SetFont(shrunk);
    label.SetText(title);
}

FrameBorder MakeInGameBorder()
{
    return MakeFrameBorder({UiArt(L"Borders/Border2TopLeft"), UiArt(L"Borders/Border2Top"),
                            UiArt(L"Borders/Border2TopRight"), UiArt(L"Borders/Border2Left"),
                            UiArt(L"Borders/Border2Right"), UiArt(L"Borders/Border2BottomLeft"),
                            UiArt(L"Borders/Border2Bottom"), UiArt(L"Borders/Border2BottomRight")});
}

std::unique_ptr<ButtonBase> MakeImageButton(const std::wstring& name, const wchar_t* normal, const wchar_t* hover,
                                            const wchar_t* pressed)
{
    auto button = std::make_unique<ButtonBase>(true);
    button->SetName(name);
    button->SetButtonImage(UiArt(normal), kButtonNormal);
    button->SetButtonImage(UiArt(pressed), kButtonPressed);
    button->SetButtonImage(UiArt(hover), kButtonHover);
    // The normal image must already be set here, because the button takes its size from that
    // image's middle part. Hover and pressed art do not affect the size.
    const ImageReference& image = button->Images(kButtonNormal).middle;
    button->SetSize(image.Width(), image.Height());
    return button;
}

std::unique_ptr<ButtonBase> MakeInGameCloseButton()
{
    auto button = MakeImageButton(L"close_button", L"Buttons/CloseButtonNormal", L"Buttons/CloseButtonHover",
                                  L"Buttons/CloseButtonDown");
    button->SetMouseEnabled(true);
    return button;
}

// Builds the chosen decorations in a fixed order and lays them out at the end. A part that is
// switched off leaves its member pointer null, so code that uses the title bar, title or close
// button has to know how the window was built.
InGameWindow::InGameWindow(const std::wstring& title, const std::wstring& iconArt, bool withTitleBar,
                           bool withCloseButton, bool withBorder, bool withBackground)
{
    SetMouseEnabled(true);
    SetPropagateProperties(false);
    if (withBackground) {
        SetBackgroundDisplayType(kBackgroundTile);
        SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    }
    if (withBorder) {
        SetBorderPosition(kBorderOutside);
        SetBorder(MakeInGameBorder());
    }
    if (withTitleBar) {
        auto bar = std::make_unique<Frame>();
        bar->SetName(L"title_bar");
        bar->SetAutoSpan(true, false);
        bar->SetAutoSize(false, true);
        titleBar_ = Append(*this, std::move(bar));

        Frame* middle = AddPiece(*titleBar_, L"WindowTitlebarMiddle", kBackgroundTile);
        middle->SetAutoSpan(true, false);
        // The middle piece spans the bar's width but takes its height from its art, so this can
        // only run after AddPiece has set the image. The two end pieces keep the full size of
        // their art.
        middle->SetHeight(middle->GetBackgroundImage().Height());
        Frame* left = AddPiece(*titleBar_, L"WindowTitlebarLeft", kBackgroundNone);
        left->SetHorizontalAnchor(kAnchorInsideLeft, left->GetAnchorOffset());
        left->SetSize(left->GetBackgroundImage().Width(), left->GetBackgroundImage().Height());
        Frame* right = AddPiece(*titleBar_, L"WindowTitlebarRight", kBackgroundNone);
        right->SetHorizontalAnchor(kAnchorInsideRight, right->GetAnchorOffset());
        right->SetSize(right->GetBackgroundImage().Width(), right->GetBackgroundImage().Height());

        auto centre = std::make_unique<Picture>();
        centre->SetName(L"centerpiece");
        centre->SetImageByName(UiArt(L"WindowTitlebarCenterpiece"), true);
        // The centre piece is a child of the window, not of the title bar, so its offset of -64 is
        // measured from the window's top edge.
        centerpiece_ = Append(*this, std::move(centre));
        centerpiece_->SetHorizontalAnchor(kAnchorCentre, centerpiece_->GetAnchorOffset());
        centerpiece_->SetY(-kCenterpieceRise);
        if (!iconArt.empty()) {
            auto icon = std::make_unique<Picture>();
            icon->SetName(L"icon");
            icon->SetImageByName(iconArt, true);
            icon->SetPosition(92.0f, 10.0f);
            // The icon and the title below are children of the centre piece. Their positions are
            // relative to it, and they move with it when it is re-anchored.
            Append(*centerpiece_, std::move(icon));
        }
        auto label = std::make_unique<AdvancedLabel>();
        label->SetName(L"title");
        label->SetAutoSize(false, false);
        label->SetForegroundColour(0xFF000000u);
        label->SetPosition(29.0f, 74.0f);
        // Auto-sizing is off and the size is fixed before SetTitle runs, because SetTitle fits the
        // text to the label's current width of 243.
        label->SetSize(kTitleWidth, kTitleHeight);
        label->SetTextAlign(4);
        titleLabel_ = Append(*centerpiece_, std::move(label));
        SetTitle(title);
    }
    if (withCloseButton) {
        closeButton_ = Append(*this, MakeInGameCloseButton());
        closeButton_->SetY(kCloseButtonY);
        closeButton_->SetHorizontalAnchor(kAnchorInsideRight, kCloseButtonRight);
    }
    // Runs last so that the layout covers the children added above. A derived constructor that
    // adds more children does so after this pass.
    ApplyAutoLayout();
}

InGameWindow::~InGameWindow() = default;

// Dereferences the title label without a test, so the constructor may call it only inside the
// title bar branch, once titleLabel_ is set.
void InGameWindow::SetTitle(const std::wstring& title)
{
    SetFittedTitle(*titleLabel_, title, titleLabel_->GetWidth());
}

// The base class runs first, so listeners see the key while the window is still in its old state.
// Escape only hides the window; its contents stay as they were.
void InGameWindow::OnKeyDown(KeyEvent& event)
{
    Frame::OnKeyDown(event);
    if (event.key == 27) {
        event.handled = true;
        SetVisible(false);
    }
}

// Both the position and the box's size are multiplied by the box's own scale before they are
// compared with the screen. For a box of 200 by 100 at scale 0.5, with x 100, y 300 and `above`
// set, the scaled size is 100 by 50 and the corner is (50 - 50, 150 - 50) = (0, 100).
void PlaceBoxOnScreen(Frame& box, float x, float y, bool above)
{
    const PointF scale = box.GetScale();
    const UIManager& manager = GetUIManager();
    const float w = box.GetWidth() * scale.x, h = box.GetHeight() * scale.y;
    float px = x * scale.x - w / 2.0f, py = y * scale.y - (above ? h : 0.0f);
    const auto clamp = [](float p, float size, float screen) {
        if (p < 0.0f) return 0.0f;
        // Pulls the far edge back to the screen's edge: a start of 950 with size 100 on a screen
        // of 1000 becomes 900.
        if (p + size > screen) return screen - size;
        return p;
    };
    px = clamp(px, w, static_cast<float>(manager.ScreenWidth()));
    py = clamp(py, h, static_cast<float>(manager.ScreenHeight()));
    box.SetScreenPosition({px, py});
}

// With half-open edges, a point on the border between two touching controls belongs to just one of
// them, and a rectangle of zero width or height contains no point.
bool PressInside(const Control& control, const MouseEvent& event)
{
    const RectF rect = control.GetScreenRect();
    return event.window.x >= rect.left && event.window.x < rect.right && event.window.y >= rect.top &&
           event.window.y < rect.bottom;
}

}  // namespace UI
