// The buff bar and its icons.
#include "ingameui/hud/BuffBar.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "ingameui/hud/HudMath.h"
#include "ingameui/hud/HudResources.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <cmath>
#include <memory>
#include <string>

namespace UI {

namespace {

// Shows the local player's buffs as a row of icons and keeps their timers and stack numbers
// current. SetSession binds the bar to the player's life as a listener; each buff notification
// then runs Rebuild, which deletes the icons and makes new ones for the buffs that pass its
// filters. Update adds and removes no icons: it matches buffs to them by id and rewrites text that
// has changed. The life pointer is kept between frames, so later uses go through BoundLife, which
// checks it against the session's current player.
const wchar_t kFrameArt[] = L"Art/2DArt/UIImages/HUD/BuffFrame";
const wchar_t kTimerArt[] = L"Art/2DArt/UIImages/HUD/BuffTimer";
const wchar_t kNumberArt[] = L"Art/2DArt/UIImages/HUD/BuffNumber";
constexpr float kIconSpacing = 10.0f;

template <class T> T* AppendChild(Control& parent)
{
    // The parent's child list takes over the new control; the returned pointer is only borrowed
    // and is good until the parent deletes the child.
    auto child = std::make_unique<T>();
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

// The face and size the timer and stack number are written in.
FontDescription NumberFont()
{
    const uint16_t size = static_cast<uint16_t>(GetConstantInt16(L"$globalFontSizeSmall").second);
    return FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false, size, 1.0f, false);
}

uint32_t NumberColour()
{
    return GetConstantColour(L"$numberColour").second;
}

// The definition's flags, by their byte in the row.
bool HiddenFromBar(const Data::BuffDefinitions_Row& d) { return d.Bytes8[0] != 0; }
bool Cancellable(const Data::BuffDefinitions_Row& d) { return d.Bytes8[1] != 0; }
bool ShowsStackCount(const Data::BuffDefinitions_Row& d) { return d.Bytes35[0] != 0; }
bool ShownDespiteInstanceFlag(const Data::BuffDefinitions_Row& d) { return d.Bytes66[1] != 0; }

// The timer shows whole seconds: it is formatted again only when they change.
void ShowTimer(BuffIcon& icon, float remaining)
{
    // Remaining times of 12.9 and 12.1 both give 12, so the label is left alone until the value
    // drops below 12. A buff that does not expire gives -1. A new icon holds NaN, which equals
    // nothing, so its first call always gets past the comparison.
    const double seconds = std::isinf(remaining) && remaining > 0.0f ? -1.0 : std::trunc(double(remaining));
    if (seconds == icon.shownSeconds) return;
    icon.shownSeconds = seconds;
    const std::wstring text = BuffTimerText(remaining);
    icon.TimerLabel().SetVisible(!text.empty());
    if (!text.empty()) icon.TimerLabel().SetText(text);
}

}  // namespace

bool IsBuffIconPathAllowed(const std::wstring& path)
{
    // No drive or stream names either: content paths never hold a colon.
    return File::IsContentRelativePath(path) && path.find(L':') == std::wstring::npos;
}

BuffIcon::BuffIcon()
{
    SetMouseEnabled(true);
    SetAutoSize(true, true);

    column_ = AppendChild<VerticalLayout>(*this);
    column_->SetAutoSize(true, true);
    // The layout stays locked while the children are added and sized; the sizes are then worked
    // out explicitly at the end of the constructor.
    column_->LockLayout();

    tooltip_ = new Popup();
    SetTooltipPart(0, tooltip_);
    tooltip_->SetMaxWidth(768.0f);

    plate_ = AppendChild<Frame>(*column_);
    const ImageReference frameArt = GetImageReference(kFrameArt);
    plate_->SetBackgroundImage(frameArt);
    plate_->SetSize(frameArt.Width(), frameArt.Height());

    picture_ = AppendChild<Picture>(*plate_);
    picture_->SetPosition(18.0f, 16.0f);
    picture_->SetSize(64.0f, 64.0f);

    const FontDescription font = NumberFont();
    timer_ = AppendChild<Label>(*column_);
    timer_->SetAutoSize(false, false);
    const ImageReference timerArt = GetImageReference(kTimerArt);
    timer_->SetBackgroundImage(timerArt);
    timer_->SetSize(timerArt.Width(), timerArt.Height());
    timer_->SetFont(font);
    timer_->SetForegroundColour(NumberColour());
    timer_->SetMargin(0.0f, -2.0f, 0.0f, 0.0f);
    timer_->SetHorizontalAnchor(5, 0.0f);
    timer_->SetTextAlign(kMiddleCentre);
    timer_->SetVisible(false);

    numberFrame_ = AppendChild<Frame>(*column_);
    const ImageReference numberArt = GetImageReference(kNumberArt);
    numberFrame_->SetBackgroundImage(numberArt);
    numberFrame_->SetSize(numberArt.Width(), numberArt.Height());
    numberFrame_->SetHorizontalAnchor(5, 0.0f);
    numberFrame_->SetVisible(false);
    numberFrame_->SetMargin(0.0f, -2.0f, 0.0f, 0.0f);

    number_ = AppendChild<Label>(*numberFrame_);
    number_->SetFont(font);
    number_->SetForegroundColour(NumberColour());
    number_->SetHorizontalAnchor(5, 0.0f);
    // The number's height depends on its font and text, so its position is worked out on each
    // resize instead of being fixed here.
    number_->Resized.Add(this, &BuffIcon::CentreStackNumber);

    column_->UnlockLayout();
    // The column is sized before the icon, because the icon takes its own size from the column.
    column_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

void BuffIcon::CentreStackNumber(Control*)
{
    // The middle of the label is kept at y 12 in the plate: a label 16 high is placed at 4, one 20
    // high at 2.
    number_->SetY(12.0f - number_->GetHeight() / 2.0f);
}

BuffBar::BuffBar()
{
    row_ = AppendChild<HorizontalLayout>(*this);
    row_->SetAutoSize(true, true);
    SetAutoSize(true, true);
    SetVisible(false);
}

BuffBar::~BuffBar()
{
    ClearIcons();
    // A life that is still bound lists this bar as a listener and would go on calling it after its
    // destruction.
    if (Game::Life* life = BoundLife()) life->RemoveListener(this);
}

Game::Life* BuffBar::BoundLife() const
{
    if (session_ == nullptr || life_ == nullptr) return nullptr;
    const Game::GameObject* player = session_->World().LocalPlayer();
    // Only the address in life_ is compared, never what it points to, so the check works even when
    // the life has already been destroyed. Callers get null once the player is gone or has a
    // different life.
    return player != nullptr && Game::GetLifeComponent(*player) == life_ ? life_ : nullptr;
}

void BuffBar::SetSession(Network::InstanceSession* session)
{
    // The old binding is undone before session_ changes, since BoundLife looks up the player
    // through session_ and would otherwise compare the old life with the new session's player.
    if (session_ != nullptr) {
        ClearIcons();
        if (Game::Life* life = BoundLife()) life->RemoveListener(this);
        life_ = nullptr;
    }
    session_ = session;
    if (session_ == nullptr) return;
    // When the session has no local player yet, the bar stays unbound, and nothing looks for one
    // again until the next SetSession call.
    const Game::GameObject* player = session_->World().LocalPlayer();
    life_ = player != nullptr ? Game::GetLifeComponent(*player) : nullptr;
    if (life_ == nullptr) return;
    life_->AddListener(this);
    Rebuild();
}

void BuffBar::Rebuild()
{
    ClearIcons();
    if (const Game::Life* life = BoundLife()) {
        for (const Game::BuffEntry& entry : life->Buffs()) {
            const Data::BuffDefinitions_Row& definition = *entry.buff->definition;
            if (HiddenFromBar(definition) || entry.state != Game::BuffEntry::Active) continue;
            // A buff whose instance flag is nonzero is left out, unless its definition says to
            // show it regardless.
            if (entry.buff->flag != 0 && !ShownDespiteInstanceFlag(definition)) continue;
            AddIcon(entry, life->CombinedBuffValue(entry));
        }
    }
    SetVisible(!icons_.empty());
}

void BuffBar::AddIcon(const Game::BuffEntry& entry, float remaining)
{
    const Data::BuffDefinitions_Row& definition = *entry.buff->definition;
    // The icon's texture first: a texture that fails to load leaves the row as it was.
    ImageReference image;
    const std::wstring path(definition.Text14);
    if (IsBuffIconPathAllowed(path)) {
        image = MakeImageReferenceFromPath(path);
    } else {
        // A refused path costs only the picture: the icon is still made with an empty image, and
        // keeps its timer, number and tooltip.
        Utility::LogMessage(L"Buff " + std::wstring(definition.Id) + L": icon path outside the content refused: " + path, 0,
                            Utility::LogLevel::Warn);
    }

    row_->LockLayout();
    auto made = std::make_unique<BuffIcon>();
    BuffIcon* icon = made.get();
    row_->Children().Append(made.release());
    // The new icon is already counted here, so the first icon gets no margin and each later one
    // stands 10 units from its neighbour.
    if (row_->Children().Count() >= 2) icon->SetMargin(kIconSpacing, 0.0f, 0.0f, 0.0f);
    icon->buffId = entry.id;
    icon->cancellable = Cancellable(definition);
    icon->remaining = remaining;
    // A picture's size follows its image: the icon is drawn 64 x 64 whatever the
    // texture's own size (once it is loaded).
    icon->IconPicture().SetImage(image, false);
    icon->IconPicture().SetSize(64.0f, 64.0f);
    icon->MouseDown.Add(this, &BuffBar::OnIconMouseDown);
    const bool stacks = ShowsStackCount(definition);
    icon->NumberFrame().SetVisible(stacks);
    if (stacks) icon->NumberLabel().SetText(std::to_wstring(entry.buff->value2));
    ShowTimer(*icon, remaining);
    icon->Tooltip().SetText(std::wstring(definition.Name) + L":\n" + std::wstring(definition.Text4));
    icons_.push_back(icon);
    row_->UnlockLayout();
    row_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

void BuffBar::ClearIcons()
{
    row_->LockLayout();
    while (!icons_.empty()) {
        BuffIcon* icon = icons_.front();
        // The pointer leaves the list before the row deletes the icon, so icons_ never holds a
        // deleted icon.
        icons_.pop_front();
        if (icon != nullptr) row_->Children().Delete(icon);
    }
    row_->UnlockLayout();
    row_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

void BuffBar::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    const Game::Life* life = BoundLife();
    if (life == nullptr) return;
    for (const Game::BuffEntry& entry : life->Buffs()) {
        BuffIcon* icon = nullptr;
        for (BuffIcon* candidate : icons_)
            if (candidate->buffId == entry.id) {
                icon = candidate;
                break;
            }
        // Buffs that Rebuild filtered out have no icon and are skipped. The filters are not
        // applied again here, so a buff whose state changes without a notification is not added or
        // dropped until the next Rebuild.
        if (icon == nullptr) continue;
        icon->remaining = life->CombinedBuffValue(entry);
        ShowTimer(*icon, icon->remaining);
        const bool stacks = ShowsStackCount(*entry.buff->definition);
        icon->NumberFrame().SetVisible(stacks);
        // The count is signed on the wire: sign-extended, as the plate has always shown it.
        const int32_t count = static_cast<int32_t>(entry.buff->value2);
        // A new icon starts at the lowest int32 value, so an ordinary count is written on its
        // first Update; after that the text is made again only when the count changes.
        if (stacks && count != icon->shownCount) {
            icon->shownCount = count;
            // A count of 5 reaches the formatter as 5, while -1 becomes 18446744073709551615.
            icon->NumberLabel().SetText(FormatUInt64(static_cast<uint64_t>(static_cast<int64_t>(count))));
        }
    }
}

void BuffBar::OnIconMouseDown(Control* control, MouseEvent* event)
{
    const auto* icon = dynamic_cast<const BuffIcon*>(control);
    if (session_ == nullptr || icon == nullptr || event == nullptr) return;
    // This only sends the request. The icon stays in the row until a buff notification from the
    // life rebuilds it.
    if (event->button == kMouseRight && icon->cancellable) session_->CancelBuff(icon->buffId);
}

}  // namespace UI
