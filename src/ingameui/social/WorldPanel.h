// The in-game panel titled "World": a tab per difficulty, in each a tab per act holding
// the act's map, quest list and quest detail; the destination chooser in travel mode.
#pragma once

#include "data/CharacterTables.h"
#include "data/QuestTables.h"
#include "ingameui/windows/InGamePanel.h"
#include "objects/Player.h"

#include <array>
#include <cstdint>

namespace Network {
class InstanceSession;
}

namespace UI {

class QuestDetailPanel;
class QuestList;
class TabContainerItemPopup;
class WorldMapView;

inline constexpr wchar_t kActTabsPath[] = L"layout.act_tabs";

class ActPage : public Frame {
public:
    static constexpr float kHeight = 972.0f;

    ActPage(int32_t act, uint32_t difficulty);
    ~ActPage() override;

    void SetSession(Network::InstanceSession* session);

    int32_t Act() const { return act_; }
    uint32_t Difficulty() const { return difficulty_; }
    WorldMapView& Map() const { return *map_; }
    QuestList& Quests() const { return *questList_; }
    QuestDetailPanel& Detail() const { return *questDetail_; }

private:
    void OnQuestSelected(const Data::RowRef<Data::Quest_Row>& quest);

    Network::InstanceSession* session_ = nullptr;
    int32_t act_;
    uint32_t difficulty_;
    WorldMapView* map_ = nullptr;
    QuestList* questList_ = nullptr;
    QuestDetailPanel* questDetail_ = nullptr;
};

class WorldPanel : public InGamePanel, public Game::PlayerListener {
public:
    WorldPanel();
    ~WorldPanel() override;

    void OnVisibilityChanged() override;
    void OnQuestFlagsChanged() override { UpdateTabVisibility(); }

    void SetSession(Network::InstanceSession* session);
    void ShowQuest(const Data::RowRef<Data::Quest_Row>& quest);
    void SetTravelMode(bool on);
    void SelectTabs(uint32_t difficulty, uint32_t act);
    // The tabs of the player's current difficulty and of the area's act.
    void ShowArea(const Data::WorldAreas_Row& area);
    void UpdateTabVisibility();

    TabContainerItemPopup& DifficultyTabs() const { return *difficultyTabs_; }
    // The act tab container of difficulty tab d (from 0), or null.
    TabContainerItemPopup* ActTabs(int32_t difficultyTab) const;
    // The act page of difficulty tab d and act tab a (both from 0), or null.
    ActPage* Page(int32_t difficultyTab, int32_t actTab) const;

private:
    void BuildTabs();
    void OnWaypointState(uint32_t, uint32_t, std::array<uint64_t, 3>) { UpdateTabVisibility(); }
    Game::Player* LocalPlayer() const;

    Network::InstanceSession* session_ = nullptr;
    Game::Player* player_ = nullptr;
    TabContainerItemPopup* difficultyTabs_ = nullptr;
    Data::TableHandle<Data::Difficulties_Row> difficulties_;
};

}  // namespace UI
