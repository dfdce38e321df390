// The character panel: the local player's name, class icon, level (with the experience
// still needed as its tooltip), area and difficulty, the three attributes, a summary
// table and one tab of stat rows per group of its row file, over the strip of skills
// whose selection the skill tabs describe. It binds to the player at every binding of the
// HUD, reads its row file again then, and follows the player's stats, experience and
// skills until the next binding.
#pragma once

#include "actions/ActionTable.h"
#include "ingameui/panels/CharacterStatFile.h"
#include "ingameui/windows/InGamePanel.h"
#include "objects/Actor.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "stats/StatLookup.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Network {
class InstanceSession;
}
namespace Game {
class StatsComponent;
}

namespace UI {

class Label;
class Picture;
class Popup;
class SkillIconMaker;
class SkillSelector;
class Table;
class TabContainerItemPopup;
class VerticalLayout;

class CharacterPanel : public InGamePanel,
                       public Game::ActorListener,
                       public Game::LifeListener,
                       public Game::PlayerListener,
                       public Actions::ActionTableListener,
                       public Stats::StatChangeListener {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/InGameState/CharacterPanel/CharacterPanel.ui";
    // The name is shrunk to fit this width, never below this size.
    static constexpr float kNameWidth = 405.0f;
    static constexpr uint16_t kNameMinimumSize = 10;

    explicit CharacterPanel(std::shared_ptr<SkillIconMaker> icons = nullptr);
    ~CharacterPanel() override;

    // Unbinds from the previous session's player and binds to this one (or none): the
    // listeners, the class icon, the row file read again, the summary, the tabs, the
    // labels and a refresh of every row. A row file error propagates once the listeners
    // are registered; the tabs are then not rebuilt.
    void SetPlayer(Network::InstanceSession* session);
    // Reads the row file into fresh "player" and "skill" contexts.
    void LoadStatDescriptions();
    void Clear();
    void UpdateAttributes(const Stats::StatLookup& lookup);

    void OnExperienceChanged(uint32_t experience) override;
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    void BeforeChange(Actions::ActionTable& table) override;
    void AfterChange(Actions::ActionTable& table) override;
    void OnActionsChanged(Actions::ActionTable* table);
    void OnActionsCleared();
    void OnSkillBarChanged(std::array<uint8_t, 6> first, std::array<uint8_t, 10> last);
    void OnSkillSelected(std::shared_ptr<Actions::Skill> skill);

    const CharacterStatGroups& Groups() const { return groups_; }
    SkillSelector& Selector() const { return *skillSelector_; }
    TabContainerItemPopup& StatTabs() const { return *statTabs_; }
    Table& SummaryTable() const { return *summaryTable_; }
    Picture& ClassIcon() const { return *classIcon_; }
    Control& NameLabel() const { return *nameLabel_; }
    Control& LevelLabel() const { return *levelLabel_; }
    Control& AreaLabel() const { return *areaLabel_; }
    Picture* DifficultyIcon() const { return difficultyIcon_; }
    Control& AttributeLabel(int32_t index) const { return *attributeLabels_[size_t(index)]; }
    // The level label's tooltip text.
    std::wstring LevelTooltip() const;
    // How many times the skill strip was rebuilt.
    int32_t SkillRebuilds() const { return skillRebuilds_; }

private:
    void LoadLayout();
    void BuildStack();
    void BuildTabs();
    void Unbind();
    Game::GameObject* LocalPlayer() const;

    std::shared_ptr<SkillIconMaker> icons_;
    CharacterStatGroups groups_;
    Network::InstanceSession* session_ = nullptr;
    // What the binding registered with, so that exactly those are left.
    Game::Player* player_ = nullptr;
    Game::StatsComponent* stats_ = nullptr;
    Game::Actor* actor_ = nullptr;
    Game::Life* life_ = nullptr;
    Actions::ActionTable* actions_ = nullptr;
    Picture* classIcon_ = nullptr;
    SkillSelector* skillSelector_ = nullptr;
    TabContainerItemPopup* statTabs_ = nullptr;
    Frame* summaryFrame_ = nullptr;
    Table* summaryTable_ = nullptr;
    std::array<uint16_t, 3> skillBarMouse_{};
    std::array<uint16_t, 5> skillBarKeys_{};
    Control* nameLabel_ = nullptr;
    Picture* difficultyIcon_ = nullptr;
    Control* areaLabel_ = nullptr;
    Control* levelLabel_ = nullptr;
    // Strength, dexterity, intelligence.
    std::array<Control*, 3> attributeLabels_{};
    VerticalLayout* stack_ = nullptr;
    int32_t skillRebuilds_ = 0;
};

// The object's "Actor" component, or null.
Game::Actor* GetActorComponent(const Game::GameObject& object);
// Makes the control hit-tested with an empty pop-up as its tooltip part 0, and returns it.
Popup& AttachPopupTooltip(Control& control);

}  // namespace UI
