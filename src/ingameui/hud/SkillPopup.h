// The skill pop-up: the tooltip that describes one skill: icon, name, cost or
// reservation, cast or attack time, damage per second, description and the stat lines
// the skill filter file chooses. It follows the skill's stats while it lives and puts off
// its layout and stat lines while it is not shown.
#pragma once

#include "stats/SkillStatList.h"
#include "stats/StatDescriptions.h"
#include "stats/StatLookup.h"
#include "ui/Frame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Actions {
class Skill;
}
namespace Network {
class LayeredStatList;
}

namespace UI {

class AdvancedLabel;
class SkillIcon;

// The skill's stats as its pop-up describes them: a stat flagged in its Stats.dat row
// (offset 18) reads the full value, any other only the skill's own part (its value over
// its parent's).
class SkillStatLookup : public Stats::StatLookup {
public:
    explicit SkillStatLookup(const Actions::Skill& skill) : skill_(skill) {}
    int32_t GetStat(Stats::StatId statId) const override;

private:
    const Actions::Skill& skill_;
};

// A stat of the skill's own stat set (the character's below it); 0 without a set.
int32_t SkillStat(const Actions::Skill& skill, Stats::StatId statId);

// The pop-up's numbers for a skill, as text.
struct SkillPopupFigures {
    std::wstring costCaption;  // "Mana Cost" or "Mana Reserved"
    std::wstring costValue;    // empty when the cost row is hidden
    bool costShown = false;
    std::wstring timeCaption;  // "Cast Time" or "Attack Time"
    std::wstring timeValue;    // empty for a rate of 0 or less
    std::wstring dpsValue;     // empty when the DPS row is hidden
    bool dpsShown = false;
};
// The time text of a rate in percent of one use per second: "1 sec", "0.66 secs", ...
std::wstring SkillTimeText(int32_t rate);
// The cost shown for a cost change (stat 796 or 871); 0 hides the row.
int32_t SkillShownCost(int32_t baseCost, int32_t change);
SkillPopupFigures ComputeSkillPopupFigures(const Actions::Skill& skill);

// The filter file of "Metadata/skillpopup_stat_filters.txt" in the default manager.
Stats::SkillStatListHandle GetSkillStatList();

class SkillPopup : public Frame, public Stats::StatChangeListener {
public:
    explicit SkillPopup(std::weak_ptr<Actions::Skill> skill);
    ~SkillPopup() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Refresh();
    void Layout();
    void RebuildStatLines();
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    void OnStatChanged(Stats::StatId statId);

    void Update(float now, float elapsed) override;
    void OnTooltipShown(bool shown) override;
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;

    void SetRefreshPending(bool pending) { refreshPending_ = pending; }
    bool RefreshPending() const { return refreshPending_; }
    bool StatLinesDirty() const { return statLinesDirty_; }
    bool NeedsLayout() const { return needsLayout_; }

    AdvancedLabel& NameLabel() const { return *nameLabel_; }
    AdvancedLabel& CostCaption() const { return *costCaption_; }
    AdvancedLabel& CostValue() const { return *costValue_; }
    AdvancedLabel& TimeCaption() const { return *timeCaption_; }
    AdvancedLabel& TimeValue() const { return *timeValue_; }
    AdvancedLabel& DpsValue() const { return *dpsValue_; }
    AdvancedLabel& Description() const { return *descriptionLabel_; }
    Frame& CostRow() const { return *costRow_; }
    Frame& TimeRow() const { return *timeRow_; }
    Frame& DpsRow() const { return *dpsRow_; }
    Frame& StatLinesFrame() const { return *statLinesFrame_; }
    const std::vector<std::pair<AdvancedLabel*, AdvancedLabel*>>& PairedLines() const { return pairedLines_; }
    const std::vector<AdvancedLabel*>& SingleLines() const { return singleLines_; }

private:
    void UpdateTime(const Actions::Skill& skill);
    AdvancedLabel* AddLineLabel(const std::wstring& text);

    std::weak_ptr<Actions::Skill> skill_;
    SkillIcon* icon_ = nullptr;
    AdvancedLabel* nameLabel_ = nullptr;
    AdvancedLabel* costCaption_ = nullptr;
    AdvancedLabel* costValue_ = nullptr;
    AdvancedLabel* timeCaption_ = nullptr;
    AdvancedLabel* timeValue_ = nullptr;
    AdvancedLabel* dpsCaption_ = nullptr;
    AdvancedLabel* dpsValue_ = nullptr;
    AdvancedLabel* descriptionLabel_ = nullptr;
    Frame* headerFrame_ = nullptr;
    Frame* costRow_ = nullptr;
    Frame* timeRow_ = nullptr;
    Frame* dpsRow_ = nullptr;
    Frame* descriptionFrame_ = nullptr;
    Frame* statLinesFrame_ = nullptr;
    float lastLaidOutWidth_ = 0.0f;
    bool refreshPending_ = false;
    bool statLinesDirty_ = false;
    bool needsLayout_ = false;
    int32_t shownCost_ = 0;
    std::vector<std::pair<AdvancedLabel*, AdvancedLabel*>> pairedLines_;
    std::vector<AdvancedLabel*> singleLines_;
    std::weak_ptr<Network::LayeredStatList> listened_;
};

}  // namespace UI
