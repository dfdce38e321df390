/*
 * Turns the local player's experience total into a tiled fill, section ticks and a tooltip. A
 * session's world sends each new total to SetExperience, which computes the progress once and
 * stores it; drawing and tooltip both read that stored result. Geometry takes a separate path:
 * UpdateLayout derives the size from the screen, the scale, the margins and the fill art, and runs
 * again on a screen resize or a new fill.
 */
#include "ingameui/hud/ExperienceBar.h"

#include "items/CharacterTables.h"
#include "network/instance/InstanceSession.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <cmath>

namespace UI {

namespace {

int32_t SectionsConstant()
{
    const float* sections = FindNumberConstant(L"$numberOfExpBarSections");
    // The negated test also catches NaN. The cap on the next line comes before the cast, since
    // converting a float beyond the int32_t range is undefined. A value of 10.7 gives 10.
    if (sections == nullptr || !(*sections >= 1.0f)) return 1;
    return *sections >= 1.0e6f ? 1000000 : static_cast<int32_t>(*sections);
}

}  // namespace

ExperienceBar::ExperienceBar()
{
    SetMouseEnabled(true);
    SetKeyboardEnabled(false);
    tick_ = GetImageReference(TickArt);
    sections_ = SectionsConstant();
    ScreenResized.Add(this, &ExperienceBar::UpdateLayout);
}

ExperienceBar::~ExperienceBar()
{
    SetSession(nullptr);
}

void ExperienceBar::SetFillImage(const std::wstring& artName)
{
    // The height comes from the fill and the width from the margins, which are 0 until now, so all
    // three are set before the layout runs.
    fill_ = GetImageReference(artName);
    leftMargin_ = FilledLeftMargin;
    rightMargin_ = FilledRightMargin;
    UpdateLayout();
}

void ExperienceBar::UpdateLayout(Control*)
{
    const PointF scale = GetScale();
    SetHorizontalAnchor(kAnchorInsideLeft, leftMargin_);
    const float width = ExperienceBarWidth(static_cast<float>(GetUIManager().ScreenWidth()), scale.x, leftMargin_,
                                           rightMargin_);
    SetSize(width, static_cast<float>(fill_.Height()));
    // Sections is at least 1, so the division is sound: a width of 960 in 20 sections gives 48.
    sectionSpacing_ = width / static_cast<float>(sections_);
}

void ExperienceBar::SetSession(Network::InstanceSession* session)
{
    // Unsubscribes through the old pointer before it is replaced. The event reports only later
    // changes, so the current total is fetched by hand at the end.
    if (session_ != nullptr) session_->World().localPlayerExperienceChanged.Remove(this, &ExperienceBar::SetExperience);
    session_ = session;
    if (session_ == nullptr) return;
    session_->World().localPlayerExperienceChanged.Add(this, &ExperienceBar::SetExperience);
    SetExperience(session_->LocalPlayerValue());
}

void ExperienceBar::SetExperience(uint32_t experience)
{
    // The default table is loaded on first use, so one given earlier through SetExperienceTable is
    // kept.
    if (!thresholds_) thresholds_ = Items::CharacterExperienceTable();
    progress_ = ComputeExperienceProgress(*thresholds_, experience);
    UpdateTooltip();
}

float ExperienceBar::FillWidth() const
{
    return static_cast<float>(static_cast<double>(GetWidth()) * progress_.fraction);
}

std::wstring ExperienceBar::TooltipText() const
{
    const auto* label = dynamic_cast<const Label*>(GetTooltipPart(0));
    return label != nullptr ? label->GetText() : std::wstring();
}

void ExperienceBar::UpdateTooltip()
{
    // The label is made once and reused. The cast gives null when part 0 is absent or not a Label,
    // and a new one then takes that place.
    auto* label = dynamic_cast<Label*>(GetTooltipPart(0));
    if (label == nullptr) {
        auto made = std::make_unique<Label>();
        made->SetAutoSize(true, true);
        made->SetFont(GlobalUiFont());
        made->SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
        made->SetForegroundColour(0xFFFFFFFFu);
        made->SetPadding(6.0f, 6.0f, 6.0f, 6.0f);
        label = made.get();
        SetTooltipPart(0, made.release());
    }
    label->SetText(ExperienceTooltipText(progress_));
}

void ExperienceBar::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    const float height = GetHeight();
    const float fill = FillWidth();
    if (fill > 0.0f && fill_.Width() != 0) DrawImageTiled(fill_, context, 0.0f, 0.0f, fill, height);
    const float tickWidth = static_cast<float>(tick_.Width());
    // Centres the ticks on the bar: a tick 16 high on a bar of 10 starts at -3 and overhangs
    // equally on both sides.
    const float y = height / 2.0f - static_cast<float>(tick_.Height()) / 2.0f;
    for (const float x : ExperienceBarTickPositions(GetWidth(), sections_, tickWidth)) DrawImageAt(context, tick_, x, y);
}

}  // namespace UI
