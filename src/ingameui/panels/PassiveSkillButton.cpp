// The passive skill node button.
#include "ingameui/panels/PassiveSkillButton.h"

#include "ingameui/panels/PassiveSkillGraphView.h"
#include "ui/DrawHelpers.h"
#include "ui/SpriteBatch.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"

#include <cmath>

namespace UI {

namespace {

// Frame art by kind: keystone, notable, ordinary; normal, can allocate, active.
constexpr const wchar_t* kFrameArt[3][3] = {
    {L"KeystoneFrameNormal", L"KeystoneFrameCanAllocate", L"KeystoneFrameActive"},
    {L"NotableFrameNormal", L"NotableFrameCanAllocate", L"NotableFrameActive"},
    {L"PassiveFrameNormal", L"PassiveFrameCanAllocate", L"PassiveFrameActive"},
};

// Colour with alpha 1 and equal red, green and blue.
uint32_t Grey(float k)
{
    // Clamping comes first so that a factor above 1 can't spill into the neighbouring channel.
    // 0.58 gives 147.9, rounded to 148 (0x94), hence 0xFF949494.
    const auto c = static_cast<uint32_t>(std::lround(std::clamp(k, 0.0f, 1.0f) * 255.0f));
    return 0xFF000000u | (c << 16) | (c << 8) | c;
}

}  // namespace

// The button keeps pointers to the node and the description lines, so both must outlive it. An
// icon-only node ignores the mouse, gets no tooltip and takes its size from the icon.
PassiveSkillButton::PassiveSkillButton(const Actions::PassiveSkillNode& node,
                                       const std::vector<std::wstring>& descriptionLines)
    : node_(&node), descriptionLines_(&descriptionLines)
{
    AddTypeId(kTypeId);
    const Data::PassiveSkills_Row& row = *node.row;
    SetMouseEnabled(!row.IconOnly);
    const int kind = row.IsKeystone ? 0 : row.IsNotable ? 1 : 2;
    // Keystones and notables leave this image empty, which DrawBorder tests before drawing it.
    if (kind == 2) allocatedGlow_ = PassiveScreenArt(L"AllocatedGlow");
    for (size_t i = 0; i < 3; ++i) frames_[i] = PassiveScreenArt(kFrameArt[kind][i]);
    if (!row.IconOnly) {
        auto popup = std::make_unique<Popup>();
        popup->SetPadding(10, 10, 10, 10);
        popup->SetMaxWidth(1000);
        // The raw pointer stays for Refresh to set the text, while release() gives up ownership in
        // the next call.
        tooltip_ = popup.get();
        SetTooltipPart(0, popup.release());
    }
    if (!row.Icon.empty()) icon_ = ImageFromTexture(std::wstring(row.Icon));
    if (row.IconOnly) {
        SetSize(icon_.Width(), icon_.Height());
    } else {
        float width = 0, height = 0;
        // The largest width and height of the three frames are taken, so a change of state never
        // needs a new size.
        for (const ImageReference& frame : frames_) {
            width = std::max(width, float(frame.Width()));
            height = std::max(height, float(frame.Height()));
        }
        SetSize(width, height);
    }
}

PassiveSkillButton::~PassiveSkillButton() = default;

// Null means there is no character: the node then counts as neither allocated nor allocatable, and
// its tooltip also shows the row's Id.
void PassiveSkillButton::Refresh(const Actions::CharacterPassiveSkills* passives)
{
    const bool isAlloc = passives != nullptr && passives->IsAllocated(node_->row);
    const bool canAlloc = passives != nullptr && passives->CanAllocate(node_->row);
    const bool noChar = passives == nullptr;
    // currentFrame_ is null until the first call, which therefore gets past this test even when
    // the flags already match.
    if (currentFrame_ != nullptr && isAlloc == allocated_ && canAlloc == canAllocate_ && noChar == noCharacter_)
        return;
    if (currentFrame_ == nullptr || isAlloc != allocated_ || canAlloc != canAllocate_) {
        allocated_ = isAlloc;
        canAllocate_ = canAlloc;
        // The can-allocate frame wins if both flags are set.
        currentFrame_ = canAlloc ? &frames_[1] : isAlloc ? &frames_[2] : &frames_[0];
    }
    noCharacter_ = noChar;
    if (tooltip_ == nullptr) return;

    const Data::PassiveSkills_Row& row = *node_->row;
    std::wstring text = L"<bigger>{" + std::wstring(row.Text1) + L"}\n";
    if (noCharacter_) text += L" <size:+15>{" + std::wstring(row.Id) + L"}\n";
    for (const std::wstring& line : *descriptionLines_) text += line + L"\n";
    // An allocated node gets no hint. For the others, points left over mean that something else
    // blocks the node; with none left the plain unallocated text is used.
    if (passives != nullptr && !allocated_) {
        if (canAllocate_) text += PassiveButtonTexts::kClickToAllocate;
        else if (passives->PointsLeft() != 0) text += PassiveButtonTexts::kRequirementsNotMet;
        else text += PassiveButtonTexts::kUnallocated;
    }
    if (!row.Text2.empty())
        text += L"\n\n<colour:argb(255,175,96,37)>{<italic>{" + std::wstring(row.Text2) + L"}}";
    tooltip_->SetText(text);
}

std::wstring PassiveSkillButton::TooltipText() const
{
    return tooltip_ != nullptr ? tooltip_->GetText() : std::wstring();
}

void PassiveSkillButton::SetCanAllocateGlow(bool on)
{
    glowOn_ = on;
    canAllocateGlow_ = on ? PassiveScreenArt(L"CanAllocateGlow") : ImageReference();
}

// Layers go from back to front: glow, icon disc, frame. An icon-only node draws just its centred
// icon.
void PassiveSkillButton::DrawBorder(const DrawContext& context)
{
    const PointF size = GetSize();
    const PointF centre{size.x * 0.5f, size.y * 0.5f};
    const auto centred = [&](const ImageReference& image) {
        DrawImageAt(context, image, centre.x - image.Width() * 0.5f, centre.y - image.Height() * 0.5f);
    };
    if (node_->row->IconOnly) {
        centred(icon_);
        return;
    }
    const float iw = icon_.Width(), ih = icon_.Height();
    const auto disc = [&] {
        // The disc's radius is 0.667 of half the button's width: a button 60 wide gives about 20.
        DrawImageDisc(centre, icon_, context, {iw * 0.5f, ih * 0.5f}, iw * 0.5f, 0.667f * size.x * 0.5f);
    };
    SpriteBatch* batch = context.batch;
    if (noCharacter_) {
        disc();
    } else if (allocated_) {
        if (!allocatedGlow_.IsEmpty()) centred(allocatedGlow_);
        // Allocated nodes, like those without a character, show the icon untinted.
        disc();
    } else if (batch == nullptr) {
        // Without a batch there is nothing to push a tint on, so the icon is drawn plain. The
        // branches below rely on this test.
        disc();
    } else if (canAllocate_) {
        if (glowOn_) {
            const float t = GetRoot() != nullptr ? GetRoot()->Clock() : 0.0f;
            // The brightness swings between 0.2 and 1.0, repeating every pi / 2.2, about 1.43 on
            // the clock. Without a root it stays at 0.2.
            batch->PushState(Grey(std::fabs(std::sin(2.2f * t)) * 0.8f + 0.2f));
            centred(canAllocateGlow_);
            // Popped before the icon is drawn, so that the pulse affects the glow alone.
            batch->PopState();
        }
        batch->PushSaturation(0.4f);
        batch->PushState(Grey(0.79f));
        disc();
        batch->PopState();
        batch->PopSaturation();
    } else {
        batch->PushSaturation(0.4f);
        // Darker than the 0.79 of a node that can be allocated, at the same saturation.
        batch->PushState(Grey(0.58f));
        disc();
        batch->PopState();
        batch->PopSaturation();
    }
    // Before the first refresh the normal frame stands in.
    DrawImageAt(context, currentFrame_ != nullptr ? *currentFrame_ : frames_[0], 0.0f, 0.0f);
}

bool PassiveSkillButton::Inside(const MouseEvent& event) const
{
    const PointF size = GetSize();
    // The left and top edges count as inside, the right and bottom ones don't: at width 60, x =
    // 59.9 hits and x = 60 misses.
    return event.local.x >= 0 && event.local.y >= 0 && event.local.x < size.x && event.local.y < size.y;
}

void PassiveSkillButton::OnMouseDown(MouseEvent& event)
{
    if (event.button != kMouseLeft || !Inside(event)) return;
    // Capture lets the release reach this button even when the mouse has left it.
    if (GetRoot() != nullptr) GetRoot()->SetCapture(this);
    pressed_ = true;
    event.handled = true;
}

void PassiveSkillButton::OnMouseUp(MouseEvent& event)
{
    if (event.button != kMouseLeft) return;
    if (GetRoot() != nullptr && GetRoot()->GetCapture() == this) GetRoot()->ReleaseCapture();
    event.handled = true;
    // A click needs both the press and the release on this button; dragging off before letting go
    // cancels it.
    const bool click = pressed_ && Inside(event);
    pressed_ = false;
    // Runs last, when capture and pressed_ are already cleared, so handlers find the button at
    // rest.
    if (click) Clicked.Invoke(this);
}

}  // namespace UI
