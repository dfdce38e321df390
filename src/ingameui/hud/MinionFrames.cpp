// The minion frames and their panel.
#include "ingameui/hud/MinionFrames.h"

#include "actions/ActionTable.h"
#include "actions/Skill.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/hud/SkillIcon.h"
#include "network/instance/InstanceSession.h"
#include "objects/Actor.h"
#include "objects/Life.h"
#include "objects/World.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <string>

namespace UI {

namespace {

// Shows the local actor's minions as a row of icons, one frame for each skill that has any. The
// panel listens to the actor's minion event and files each object id under its skill, making a
// frame for the first id and deleting it when the last one leaves. A frame holds ids, not objects,
// and looks its minion up in the world on each refresh. SetSession starts and ends the listening,
// and must be given null or another session while the old one still exists.
const wchar_t kMinionFrameArt[] = L"Art/2DArt/UIImages/HUD/MinionFrame";
const wchar_t kMinionLifeArt[] = L"Art/2DArt/UIImages/HUD/MinionLife";
const wchar_t kMinionFillArt[] = L"Art/2DArt/UIImages/HUD/LocalPlayerLifeFill";
const wchar_t kMinionNumberArt[] = L"Art/2DArt/UIImages/HUD/MinionNumber";

// The parent takes ownership of the new child; the returned pointer is good only as long as the
// parent keeps it.
template <class T, class... Args> T* AddMinionPart(Control& parent, Args&&... args)
{
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

// A frame showing the named image at the image's size.
Frame* AddMinionImageFrame(Control& parent, const wchar_t* art)
{
    Frame* frame = AddMinionPart<Frame>(parent);
    const ImageReference image = GetImageReference(art);
    frame->SetBackgroundImage(image);
    frame->SetSize(image.Width(), image.Height());
    return frame;
}

// The skill of the actor's table entry, while the skill still exists.
std::shared_ptr<Actions::Skill> FindMinionSkill(Actions::ActionTable& table, uint16_t skillId)
{
    Actions::Skill* found = table.FindById(skillId);
    // Turns the plain pointer into a shared one; the result is empty when no shared owner is left,
    // just as for an unknown id.
    return found != nullptr ? found->weak_from_this().lock() : nullptr;
}

}  // namespace

MinionFrame::MinionFrame(std::weak_ptr<Actions::Skill> skill, const Game::World& world) : world_(&world)
{
    SetMouseEnabled(true);
    SetAutoSize(true, true);
    SetPropagateProperties(false);

    column_ = AddMinionPart<VerticalLayout>(*this);
    column_->SetAutoSize(true, true);
    // Holds the layout back until all parts are in; the column is then sized before the frame,
    // whose size comes from it.
    column_->LockLayout();

    Picture* picture = AddMinionPart<Picture>(*column_);
    picture->SetImage(GetImageReference(kMinionFrameArt), true);
    icon_ = AddMinionPart<SkillIcon>(*picture, std::move(skill));
    icon_->SetPosition(18.0f, 16.0f);
    icon_->SetSize(64.0f, 64.0f);

    lifeFrame_ = AddMinionImageFrame(*column_, kMinionLifeArt);
    lifeFrame_->SetMargin(0.0f, -2.0f, 0.0f, 0.0f);
    lifeFrame_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    lifeFrame_->SetVisible(false);

    lifeFill_ = AddMinionPart<Frame>(*lifeFrame_);
    lifeFill_->SetBackgroundImage(GetImageReference(kMinionFillArt));
    lifeFill_->SetBackgroundDisplayType(kBackgroundStretch);
    lifeFill_->SetPosition(19.0f, 1.0f);
    lifeFill_->SetHeight(22.0f);

    numberFrame_ = AddMinionImageFrame(*column_, kMinionNumberArt);
    numberFrame_->SetMargin(0.0f, -2.0f, 0.0f, 0.0f);
    numberFrame_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    numberFrame_->SetVisible(false);

    number_ = AddMinionPart<Label>(*numberFrame_);
    const uint16_t size = static_cast<uint16_t>(GetConstantInt16(L"$globalFontSizeSmall").second);
    number_->SetFont(FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false, size, 1.0f, false));
    number_->SetForegroundColour(GetConstantColour(L"$numberColour").second);
    number_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    number_->Resized.Add(this, &MinionFrame::CentreStackNumber);

    column_->UnlockLayout();
    column_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

MinionFrame::~MinionFrame()
{
    // The label is a child and outlives this body, so the handler is taken off before the label
    // could call a frame that is half destroyed.
    number_->Resized.Remove(this, &MinionFrame::CentreStackNumber);
}

float MinionLifeWidth(int32_t current, int32_t maximum)
{
    // Guards the division and gives an empty bar for zero or negative life. Otherwise 50 of 200
    // gives a quarter of kFullLifeWidth; the casts keep the division from being a whole-number
    // one.
    if (maximum == 0 || current <= 0) return 0.0f;
    return static_cast<float>(current) / static_cast<float>(maximum) * MinionFrame::kFullLifeWidth;
}

void MinionFrame::CentreStackNumber(Control*)
{
    // Centres the label on y 12: a height of 20 puts its top at 2.
    number_->SetY(12.0f - number_->GetHeight() / 2.0f);
}

void MinionFrame::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Done each frame because the minion event carries only ids, and so tells nothing of a change
    // in life.
    Refresh();
}

void MinionFrame::Refresh()
{
    column_->LockLayout();
    // Two or more minions show their count, a single one its life bar. With no ids both parts stay
    // as they were, and the panel deletes such a frame.
    if (minionIds.size() >= 2) {
        numberFrame_->SetVisible(true);
        lifeFrame_->SetVisible(false);
        const std::wstring count = std::to_wstring(minionIds.size());
        if (number_->GetText() != count) number_->SetText(count);
    } else if (minionIds.size() == 1) {
        numberFrame_->SetVisible(false);
        // The id may have no object in the world, or one without life; the bar is hidden then.
        const Game::GameObject* minion = world_->GetObjectManager().Find(minionIds.front());
        Game::Life* life = minion != nullptr ? Game::GetLifeComponent(*minion) : nullptr;
        lifeFrame_->SetVisible(life != nullptr);
        if (life != nullptr) lifeFill_->SetWidth(MinionLifeWidth(life->LifeOf().Current(), life->LifeOf().Maximum()));
    }
    column_->UnlockLayout();
    column_->RequestLayout();
}

MinionFramesPanel::MinionFramesPanel()
{
    row_ = AddMinionPart<HorizontalLayout>(*this);
    row_->SetAutoSize(true, true);
    row_->SetPropagateProperties(false);
    SetAutoSize(true, true);
    SetVisible(false);
}

MinionFramesPanel::~MinionFramesPanel()
{
    SetSession(nullptr);
}

Game::Actor* MinionFramesPanel::BoundActor() const
{
    // actor_ is only compared here, not followed, so a pointer to an actor that the session has
    // since replaced is never used through this method.
    return session_ != nullptr && actor_ != nullptr && session_->LocalActor() == actor_ ? actor_ : nullptr;
}

void MinionFramesPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        if (Game::Actor* actor = BoundActor()) actor->minionEvent.Remove(this, &MinionFramesPanel::OnMinionChanged);
        row_->Children().DeleteAllOfType(kAnyControlType, true);
        // The groups hold plain pointers to the frames just deleted, so they must go too.
        groups_.clear();
        actor_ = nullptr;
        SetVisible(false);
        AutoSizeToChildren(true, true);
    }
    session_ = session;
    if (session_ == nullptr) return;
    actor_ = session_->LocalActor();
    // With no local actor yet the panel stays empty; SetSession has to be called again once there
    // is one.
    if (actor_ == nullptr) return;
    actor_->minionEvent.Add(this, &MinionFramesPanel::OnMinionChanged);
    // Over a copy: telling the panel changes nothing in the list, but the list is the actor's.
    const std::vector<Game::Actor::MinionEntry> minions = actor_->Minions();
    // Minions that existed before the binding take the same path as new ones; an id that is
    // already filed is not added twice.
    for (const Game::Actor::MinionEntry& minion : minions) OnMinionChanged(minion.objectId, minion.skillId);
}

void MinionFramesPanel::OnMinionChanged(uint32_t objectId, uint16_t skillId)
{
    Game::Actor* actor = BoundActor();
    if (actor == nullptr) return;
    row_->LockLayout();
    // A skill id of 0 reports that the minion is gone; any other value files the object under that
    // skill.
    if (skillId != 0) {
        std::shared_ptr<Actions::Skill> skill = FindMinionSkill(actor->GetActionTable(), skillId);
        if (skill == nullptr) {
            row_->UnlockLayout();
            return;
        }
        auto group = std::find_if(groups_.begin(), groups_.end(), [skillId](const Group& g) { return g.skillId == skillId; });
        if (group == groups_.end()) {
            MinionFrame* frame = AddMinionPart<MinionFrame>(*row_, skill, session_->World());
            if (row_->Children().Count() >= 2) frame->SetMargin(kFrameSpacing, 0.0f, 0.0f, 0.0f);
            groups_.push_back({skillId, frame});
            // push_back may move the elements, so the iterator is taken anew.
            group = groups_.end() - 1;
        }
        std::vector<uint32_t>& ids = group->frame->minionIds;
        if (std::find(ids.begin(), ids.end(), objectId) == ids.end()) {
            ids.push_back(objectId);
            group->frame->Refresh();
        }
    } else {
        // A removal does not name the skill, so each group is searched for the id.
        for (Group& group : groups_) {
            std::vector<uint32_t>& ids = group.frame->minionIds;
            const auto found = std::find(ids.begin(), ids.end(), objectId);
            if (found == ids.end()) continue;
            ids.erase(found);
            group.frame->Refresh();
        }
        // The predicate runs once for each group, so a frame is deleted once, and its group is
        // dropped without the pointer being used again.
        std::erase_if(groups_, [this](const Group& group) {
            if (!group.frame->minionIds.empty()) return false;
            row_->Children().Delete(group.frame);
            return true;
        });
    }
    FinishChange();
}

void MinionFramesPanel::FinishChange()
{
    // Ends the lock taken in OnMinionChanged. The row is sized before the panel, which takes its
    // size from the row.
    SetVisible(!groups_.empty());
    row_->UnlockLayout();
    row_->RequestLayout();
    row_->AutoSizeToChildren(true, true);
    AutoSizeToChildren(true, true);
}

}  // namespace UI
