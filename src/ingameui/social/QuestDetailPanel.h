// The lower part of an act page: the selected quest's name and the text of the player's
// current state of it, with the quest's static reward filled in.
#pragma once

#include "data/CharacterTables.h"
#include "data/QuestTables.h"
#include "objects/Player.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>

namespace UI {

class AdvancedLabel;
class ScrollableFrame;

// The player's current state of the quest in difficulty d (none without a player).
Data::RowRef<Data::QuestStates_Row> FindCurrentQuestState(const Game::Player* player,
                                                          const Data::RowRef<Data::Quest_Row>& quest,
                                                          uint32_t difficulty);

class QuestDetailPanel : public Frame, public Game::PlayerListener {
public:
    explicit QuestDetailPanel(uint32_t difficulty);
    ~QuestDetailPanel() override;

    void OnQuestFlagsChanged() override { Refresh(); }

    void SetPlayer(Game::Player* player);
    void SetQuest(Data::RowRef<Data::Quest_Row> quest);
    void Refresh();
    // The state's text with the reward of the quest's final flag filled in.
    std::wstring QuestStateText(const Data::QuestStates_Row& state) const;

    AdvancedLabel& QuestTitle() const { return *questTitle_; }
    AdvancedLabel& QuestText() const { return *questText_; }

private:
    Game::Player* player_ = nullptr;
    uint32_t difficulty_;
    Data::RowRef<Data::Quest_Row> quest_;
    Data::TableHandle<Data::QuestStates_Row> states_;
    Data::TableHandle<Data::QuestStaticRewards_Row> rewards_;
    Data::TableHandle<Data::Difficulties_Row> difficulties_;
    ScrollableFrame* scroll_ = nullptr;
    AdvancedLabel* questTitle_ = nullptr;
    AdvancedLabel* questText_ = nullptr;
};

}  // namespace UI
