// The quest list's entries, their order, the selection and the scrolling of the strip.
#include "ingameui/social/QuestList.h"

#include "ingameui/social/QuestDetailPanel.h"
#include "ingameui/windows/WindowConstants.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Scrollbar.h"

#include <algorithm>

namespace UI {

namespace {

// Keeps a scrolling row of quest icons for one act and difficulty in step with a player's quest
// states. SetPlayer registers the list as a listener, and Rebuild then recreates the entries on
// each change of the quest flags, with the separator parting unfinished from finished quests. The
// selection runs through SelectQuest, which restyles the entries, scrolls and tells QuestSelected.
// Scrollbar positions are child indexes in the strip, separator included. The entry name is the
// mark by which entries are told from the separator before a static_cast.
constexpr wchar_t kEntryName[] = L"questEntry";
const std::wstring kQuestFrameActive = L"Art/2DArt/UIImages/WorldPanel/QuestFrameActive";
const std::wstring kQuestFrameInactive = L"Art/2DArt/UIImages/WorldPanel/QuestFrameInactive";

}  // namespace

QuestEntry::QuestEntry(Data::RowRef<Data::Quest_Row> quest)
    : quest_(std::move(quest)),
      inactiveFrame_(GetImageReference(kQuestFrameInactive)),
      activeFrame_(GetImageReference(kQuestFrameActive))
{
    SetName(kEntryName);
    SetMouseEnabled(true);
    if (quest_ && !quest_->Icon.empty()) SetBackgroundImage(ImageFromTexture(std::wstring(quest_->Icon)));
    SetBackgroundDisplayType(kBackgroundStretch);
    SetMargin(0.0f, 2.0f, 6.0f, 2.0f);
    // DrawBorder stretches either frame image to this size, so a change of selection doesn't move
    // the neighbours.
    SetSize(inactiveFrame_.Width(), inactiveFrame_.Height());
}

QuestEntry::~QuestEntry() = default;

void QuestEntry::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    DrawImageSized(active_ ? activeFrame_ : inactiveFrame_, context, 0.0f, 0.0f, GetWidth(), GetHeight());
}

void QuestEntry::SetActive()
{
    active_ = true;
    SetBrightness(1.0f);
    SetSaturation(1.0f);
}

void QuestEntry::SetInactive()
{
    active_ = false;
    // An entry in progress keeps its full colours when it loses the selection; only a finished one
    // goes dim and grey.
    if (inProgress_) return;
    SetBrightness(0.4f);
    SetSaturation(0.0f);
}

// Sets the look without regard to active_, so Rebuild calls it before SelectQuest, which may then
// light up a finished entry.
void QuestEntry::SetInProgress(bool inProgress)
{
    inProgress_ = inProgress;
    SetBrightness(inProgress ? 1.0f : 0.4f);
    SetSaturation(inProgress ? 1.0f : 0.0f);
}

QuestList::QuestList(int32_t act, uint32_t difficulty)
    : quests_(Data::GetQuestTable(Resource::GetDefaultResourceManager())),
      act_(act),
      difficulty_(difficulty),
      background_(GetImageReference(L"Art/2DArt/UIImages/CharacterPanel/SkillSelectorBackground"))
{
    SetPropagateProperties(false);
    const float width = background_.Width(), height = background_.Height();
    // The entries lie in a row, so the bar runs along the bottom the background's width;
    // the compact style is a stack of three buttons of a fixed width and cannot.
    scrollbar_ = AppendNew<Scrollbar>(*this);
    scrollbar_->SetArrowStyle(kScrollbarHorizontal);
    scrollbar_->step = 1;
    scrollbar_->SetWidth(width);
    scrollbar_->Scrolled.Add(this, &QuestList::OnScrolled);
    iconArea_ = AppendNew<Frame>(*this);
    iconArea_->SetPosition(44.0f, 11.0f);
    iconArea_->SetSize(width - 88.0f, height - 11.0f);
    // The strip can grow wider than this area and is scrolled by moving its x, so what sticks out
    // has to be cut off.
    iconArea_->SetClip(true);
    strip_ = AppendNew<HorizontalLayout>(*iconArea_);
    strip_->SetAutoSize(true, true);
    strip_->SetMouseEnabled(true);
    separator_ = AppendNew<Frame>(*strip_);
    separator_->SetName(L"separator");
    const ImageReference divider = GetImageReference(L"Art/2DArt/UIImages/WorldPanel/Divider");
    separator_->SetBackgroundImage(divider);
    separator_->SetSize(divider.Width(), divider.Height());
    separator_->SetMargin(0.0f, 1.0f, 6.0f, 1.0f);
    SetSize(width, height + scrollbar_->GetHeight());
    scrollbar_->SetPosition(0.0f, GetHeight() - scrollbar_->GetHeight());
}

QuestList::~QuestList()
{
    SetPlayer(nullptr);
    scrollbar_->Scrolled.Remove(this, &QuestList::OnScrolled);
}

void QuestList::DrawBorder(const DrawContext& context)
{
    DrawImageAt(context, background_, 0.0f, 0.0f);
}

// Null only unregisters the list: the return comes before Rebuild, so the entries and the
// selection stay as they are.
void QuestList::SetPlayer(Game::Player* player)
{
    if (player_ != nullptr) player_->RemoveListener(this);
    player_ = player;
    if (player_ == nullptr) return;
    player_->AddListener(this);
    Rebuild();
}

std::vector<QuestEntry*> QuestList::Entries() const
{
    std::vector<QuestEntry*> entries;
    for (int32_t i = 0; i < strip_->Children().Count(); ++i)
        if (Control* child = strip_->Children().At(i); child->GetName() == kEntryName)
            entries.push_back(static_cast<QuestEntry*>(child));
    return entries;
}

void QuestList::Rebuild()
{
    const Data::RowRef<Data::Quest_Row> remembered = selected_;
    // Clearing the selection makes SelectQuest below see a change even for the same quest.
    // Otherwise it would return early and the new entry would never be set active.
    selected_ = {};
    strip_->LockLayout();
    for (QuestEntry* entry : Entries()) strip_->Children().Delete(entry);
    // With the old entries gone this is the separator's index. Each unfinished quest goes in there
    // and moves it on by one, which keeps table order: A unfinished, B finished, C unfinished
    // gives A, C, separator, B.
    int32_t insert = strip_->Children().IndexOf(separator_);
    strip_->SetWidth(0.0f);
    int32_t count = 0;
    for (uint32_t i = 0; player_ != nullptr && i < quests_->RowCount(); ++i) {
        const Data::RowRef<Data::Quest_Row> quest = quests_->RowAt(i);
        if (!quest || quest->Act != act_) continue;
        const Data::RowRef<Data::QuestStates_Row> state = FindCurrentQuestState(player_, quest, difficulty_);
        if (!state) continue;
        ++count;
        auto* entry = new QuestEntry(quest);
        entry->MouseDown.Add(this, &QuestList::OnEntryClicked);
        if (state->Finished) {
            entry->SetInProgress(false);
            strip_->Children().Append(entry);
        } else {
            entry->SetInProgress(true);
            strip_->Children().Add(std::max(insert, 0), entry);
            if (insert >= 0) ++insert;
        }
    }
    const std::vector<QuestEntry*> entries = Entries();
    Data::RowRef<Data::Quest_Row> next;
    for (QuestEntry* entry : entries)
        if (remembered && entry->Quest() == remembered) next = remembered;
    // If the remembered quest has no entry any more, the first in strip order takes over, an
    // unfinished one if there is any.
    if (!next && !entries.empty()) next = entries.front()->Quest();

    // The separator takes a position too, hence the plus one. With 9 quests there are 10
    // positions, and 7 visible ones leave 3 as the last scroll position.
    scrollbar_->SetRange(0, count + 1);
    scrollbar_->SetPageSize(kVisiblePositions, 0);
    int32_t position = scrollbar_->position;
    if (position < 0 || count + 1 <= kVisiblePositions) position = 0;
    else if (position > count + 1 - kVisiblePositions) position = count + 1 - kVisiblePositions;
    scrollbar_->SetPosition(position);

    SelectQuest(next);
    strip_->UnlockLayout();
    strip_->RequestLayout();
    ApplyAutoLayout();
}

void QuestList::SelectQuest(const Data::RowRef<Data::Quest_Row>& quest)
{
    if (quest == selected_) return;
    selected_ = quest;
    for (int32_t i = 0; i < strip_->Children().Count(); ++i) {
        Control* child = strip_->Children().At(i);
        if (child->GetName() != kEntryName) continue;
        auto* entry = static_cast<QuestEntry*>(child);
        if (selected_ && entry->Quest() == selected_) {
            entry->SetActive();
            scrollbar_->ScrollIntoView(i);
        } else {
            entry->SetInactive();
        }
    }
    // Handlers get a reference to this copy, so it keeps its value even if one of them changes the
    // selection again.
    const Data::RowRef<Data::Quest_Row> copy = selected_;
    QuestSelected.Invoke(copy);
}

void QuestList::OnEntryClicked(Control* entry, MouseEvent*)
{
    // Copied because a handler of the selection may rebuild the list and delete the entry that
    // holds the quest.
    const Data::RowRef<Data::Quest_Row> quest = static_cast<QuestEntry*>(entry)->Quest();
    SelectQuest(quest);
}

void QuestList::OnScrolled(Scrollbar*, ScrollEvent* event)
{
    int32_t index = scrollbar_->position;
    const int32_t count = strip_->Children().Count();
    // The separator is never the leftmost item: the index steps past it, backwards for a positive
    // delta and forwards otherwise.
    if (index >= 0 && index < count && strip_->Children().At(index) == separator_)
        index += (event == nullptr || event->delta <= 0) ? 1 : -1;
    if (index < 0 || index >= count || strip_->GetAnchorMode() != kAnchorNone) return;
    // Puts the chosen child 8 units from the area's left edge: a child at 300 moves the strip to
    // -292.
    const float x = 8.0f - strip_->Children().At(index)->GetX();
    if (strip_->GetX() != x) strip_->SetX(x);
}

}  // namespace UI
