/*
 * Shows a skill as a stretched background picture with lettered support squares on top, and turns
 * left presses into clicks. The squares aren't stored: each DrawForeground has SupportSquares lock
 * the weak reference and walk the supports again, so a skill that has gone yields none. Their size
 * is the font's point size, which OnResized derives from the height, so they scale with the icon.
 * A click spans two handlers, joined by the root's mouse capture.
 */
#include "ingameui/hud/SkillIcon.h"

#include "actions/Skill.h"
#include "ingameui/hud/HudResources.h"
#include "platform/gfx/D3DXFont.h"
#include "ui/DrawHelpers.h"
#include "ui/ImageReference.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <cmath>

namespace UI {

namespace {

constexpr uint16_t kStartPointSize = 18;

}  // namespace

// The values are ARGB: alpha 0x8C is 140 of 255, so a little under half of the icon shows through.
uint32_t SupportSquareColour(int32_t colourCode)
{
    switch (colourCode) {
    case 1: return 0x8CFF2E10u;
    case 2: return 0x8C01D901u;
    case 3: return 0x8C5882FFu;
    case 4: return 0x8CFFFFFFu;
    default: return 0;
    }
}

SkillIcon::SkillIcon()
{
    SetPropagateProperties(false);
    SetBackgroundDisplayType(kBackgroundStretch);
    SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false, kStartPointSize, 1.0f, false));
}

SkillIcon::SkillIcon(std::weak_ptr<Actions::Skill> skill) : SkillIcon()
{
    SetSkill(std::move(skill));
}

SkillIcon::~SkillIcon() = default;

void SkillIcon::SetSkill(std::weak_ptr<Actions::Skill> skill)
{
    // Cleared before the early return, so a skill without a row or icon leaves a blank frame, not
    // the previous skill's picture.
    SetBackgroundImage(ImageReference());
    skill_ = std::move(skill);
    const std::shared_ptr<Actions::Skill> shown = skill_.lock();
    if (!shown || !shown->levelRow || !shown->levelRow->ActiveSkill) return;
    const std::wstring icon(shown->levelRow->ActiveSkill->Text16);
    if (!icon.empty()) SetBackgroundImage(MakeImageReferenceFromPath(icon));
}

void SkillIcon::SetImage(const std::wstring& artName)
{
    skill_.reset();
    SetBackgroundImage(GetImageReference(artName));
}

void SkillIcon::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
}

void SkillIcon::OnResized()
{
    Frame::OnResized();
    // A height of 80 gives 20 points; fractions are cut.
    SetFontSize(static_cast<uint16_t>(std::trunc(GetHeight() * 0.25f)));
}

void SkillIcon::OnMouseDown(MouseEvent& event)
{
    // Runs for every button and before the bounds test, so listeners must do their own filtering.
    MouseDown.Invoke(this, &event);
    if (event.button != kMouseLeft || !ContainsPoint(event.window.x, event.window.y)) return;
    event.handled = true;
    if (UIRoot* root = GetRoot()) root->SetCapture(this);
}

void SkillIcon::OnMouseUp(MouseEvent& event)
{
    Frame::OnMouseUp(event);
    UIRoot* root = GetRoot();
    if (event.button != kMouseLeft || root == nullptr || root->GetCapture() != this) return;
    event.handled = true;
    // Released even when the pointer has left the icon; Clicked comes last and runs with the
    // capture already given up.
    root->ReleaseCapture();
    if (ContainsPoint(event.window.x, event.window.y)) Clicked.Invoke(this);
}

std::vector<SkillIcon::SupportSquare> SkillIcon::SupportSquares() const
{
    std::vector<SupportSquare> squares;
    const std::shared_ptr<Actions::Skill> skill = skill_.lock();
    if (!skill) return squares;
    const float size = static_cast<float>(GetFont().PointSize());
    const float width = GetWidth();
    const float height = GetHeight();
    float x = width - size;
    float y = 0.0f;
    for (const Actions::Skill::LevelRow& support : skill->supports) {
        // Skipped supports take up no place in the column.
        if (!support || support->ActiveSkill || !support->GrantedEffect) continue;
        const Data::GrantedEffects_Row& effect = *support->GrantedEffect;
        if (effect.Text13.empty()) continue;
        squares.push_back({{x, y, x + size, y + size}, SupportSquareColour(effect.Colour), effect.Text13[0]});
        y += size;
        // Columns fill downwards from the right edge. At 80 by 80 with size 20, four squares fit
        // at x 60, then the fifth starts at x 40, y 0.
        if (y + size > height) {
            y = 0.0f;
            x -= size;
        }
    }
    return squares;
}

void SkillIcon::DrawForeground(const DrawContext& context)
{
    for (const SupportSquare& square : SupportSquares()) {
        const RectF snapped{std::trunc(square.rect.left), std::trunc(square.rect.top), std::trunc(square.rect.right),
                            std::trunc(square.rect.bottom)};
        if (square.fill != 0) FillRect(square.fill, snapped, context);
        const std::wstring letter(1, square.letter);
        // Centred both ways: the outline pass in black under the white letter.
        DrawText(context, GetFont(), letter, 1, snapped, Platform::DT_CENTER | Platform::DT_VCENTER | Platform::DT_SINGLELINE, 0xFFFFFFFFu, 0xFF000000u, 0);
    }
}

}  // namespace UI
