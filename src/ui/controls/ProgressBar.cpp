// ProgressBar: the fill, the percentage text and where its label goes.
#include "ui/controls/ProgressBar.h"

#include "ui/ControlTypes.h"

#include <sstream>

namespace UI {

// Keeps a fraction, the rectangle it fills and a label's text in step. SetPercentage stores the
// value and rebuilds barRect_, OnResized refits that rectangle from the stored value, and
// DrawBorder paints it. The label is optional, and SetDisplayMode places it from the sizes at the
// time of the call.
std::wstring PercentageText(float fraction)
{
    std::wostringstream text;
    text << static_cast<double>(fraction) * 100.0 << L"%";
    return text.str();
}

ProgressBar::ProgressBar()
{
    AddTypeId(kProgressBarTypeId);
    SetBackgroundColour(0xFFFF0000u);
}

// The label is looked up among the copy's own children, since the source's pointer would lead to
// the source's label.
ProgressBar::ProgressBar(const ProgressBar& source)
    : Frame(source),
      percentage_(source.percentage_),
      barColour_(source.barColour_),
      barRect_(source.barRect_),
      percentageLabel_(FindChildByPath(L"percentageLabel")),
      displayMode_(source.displayMode_)
{
}

ProgressBar::~ProgressBar() = default;

void ProgressBar::SetPercentage(float fraction)
{
    percentage_ = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    if (percentageLabel_)
        if (TextInterface* text = percentageLabel_->GetTextInterface()) text->SetText(PercentageText(fraction));
    // A bar 200 wide at 0.25 is filled from 0 to 50.
    barRect_ = {0.0f, 0.0f, GetWidth() * percentage_, GetHeight()};
}

void ProgressBar::OnResized()
{
    barRect_.right = GetWidth() * percentage_;
    barRect_.bottom = GetHeight();
}

void ProgressBar::SetDisplayMode(int32_t mode)
{
    displayMode_ = mode;
    if (!percentageLabel_) return;
    const RectF r = GetBorderRect(false, false);
    // Centres the label vertically: a border from 10 to 30 and a label 12 high give 10 - 6 + 10 =
    // 14.
    const float y = (r.bottom - r.top) * 0.5f - percentageLabel_->GetHeight() * 0.5f + r.top;
    switch (mode) {
    case kPercentageNone: percentageLabel_->SetVisible(false); break;
    case kPercentageRight:
        percentageLabel_->SetVisible(true);
        percentageLabel_->SetPosition(r.right + 1.0f, y);
        break;
    case kPercentageLeft:
        percentageLabel_->SetVisible(true);
        percentageLabel_->SetPosition(r.left - percentageLabel_->GetWidth() - 1.0f, y);
        break;
    default: break;
    }
}

void ProgressBar::DrawBorder(const DrawContext& context)
{
    // Colour 0 means no fill. The fill comes first so that the frame's border is drawn over it.
    if (barColour_ != 0) FillRect(barColour_, barRect_, context);
    Frame::DrawBorder(context);
}

}  // namespace UI
