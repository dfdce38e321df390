// The strip of quest icons on an act page: the quests in progress, a divider, then the
// completed ones, each group in quest table order; one is selected at a time.
#pragma once

#include "app/CallbackList.h"
#include "data/QuestTables.h"
#include "objects/Player.h"
#include "ui/Frame.h"

#include <cstdint>
#include <vector>

namespace UI {

class HorizontalLayout;
class Scrollbar;
struct ScrollEvent;

class QuestEntry : public Frame {
public:
    explicit QuestEntry(Data::RowRef<Data::Quest_Row> quest);
    ~QuestEntry() override;

    void DrawBorder(const DrawContext& context) override;

    void SetActive();
    void SetInactive();
    void SetInProgress(bool inProgress);

    const Data::RowRef<Data::Quest_Row>& Quest() const { return quest_; }
    bool InProgress() const { return inProgress_; }
    bool Active() const { return active_; }

private:
    Data::RowRef<Data::Quest_Row> quest_;
    ImageReference inactiveFrame_, activeFrame_;
    bool active_ = false;
    bool inProgress_ = true;
};

class QuestList : public Frame, public Game::PlayerListener {
public:
    static constexpr int32_t kVisiblePositions = 7;

    QuestList(int32_t act, uint32_t difficulty);
    ~QuestList() override;

    void DrawBorder(const DrawContext& context) override;
    void OnQuestFlagsChanged() override { Rebuild(); }

    void SetPlayer(Game::Player* player);
    void SelectQuest(const Data::RowRef<Data::Quest_Row>& quest);
    void Rebuild();

    const Data::RowRef<Data::Quest_Row>& Selected() const { return selected_; }
    HorizontalLayout& Strip() const { return *strip_; }
    Frame& Separator() const { return *separator_; }
    Scrollbar& ScrollBar() const { return *scrollbar_; }
    // The strip's entries in strip order (the separator left out).
    std::vector<QuestEntry*> Entries() const;

    // The selected quest (may be empty), after every change of the selection.
    Utility::CallbackList<const Data::RowRef<Data::Quest_Row>&> QuestSelected;

private:
    void OnEntryClicked(Control* entry, MouseEvent*);
    void OnScrolled(Scrollbar*, ScrollEvent* event);

    Game::Player* player_ = nullptr;
    Data::TableHandle<Data::Quest_Row> quests_;
    int32_t act_;
    uint32_t difficulty_;
    ImageReference background_;
    Scrollbar* scrollbar_ = nullptr;
    Frame* iconArea_ = nullptr;
    HorizontalLayout* strip_ = nullptr;
    Frame* separator_ = nullptr;
    Data::RowRef<Data::Quest_Row> selected_;
};

}  // namespace UI
