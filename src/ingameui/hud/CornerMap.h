// CornerMap: the HUD's two map views (the small one in the top-right corner and the large
// one over the middle of the screen) and, while the large map is shown, a framed block at
// the right edge naming the area, its difficulty, its monster level and the league, with
// a box beneath listing the area's map modifiers.
#pragma once

#include "ui/Frame.h"

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class MinimapView;

class CornerMap : public Frame {
public:
    static constexpr float kInfoTop = 50.0f;
    static constexpr float kSlotHeight = 35.0f;
    static constexpr float kSlotSpacing = 50.0f;
    static constexpr float kFirstSlot = 20.0f;
    static constexpr float kModifiersGap = 5.0f;
    static constexpr float kCornerScale = 0.5f;

    // Throws Resource::Exception when an art name is not defined.
    CornerMap();
    ~CornerMap() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Fills the block from the area of the session's world and hands the session to both
    // views (null: the views show nothing; the texts stay). A missing map modifier
    // description file is reported and thrown on.
    void SetArea(Network::InstanceSession* session);
    // Places the views, the block and the box; the block and the box follow the large
    // map's visibility.
    void Layout();

    MinimapView& OverlayView() const { return *overlay_; }
    MinimapView& CornerView() const { return *corner_; }
    Frame& CornerForeground() const { return *foreground_; }
    Frame& InfoFrame() const { return *info_; }
    AdvancedLabel& AreaNameLabel() const { return *areaName_; }
    AdvancedLabel& DifficultyLabel() const { return *difficulty_; }
    AdvancedLabel& MonsterLevelLabel() const { return *monsterLevel_; }
    AdvancedLabel& LeagueLabel() const { return *league_; }
    Frame& ModifiersBox() const { return *modifiersBox_; }
    AdvancedLabel& ModifiersLabel() const { return *modifiers_; }

private:
    void OnLayoutEvent(Control*) { Layout(); }

    MinimapView* overlay_ = nullptr;
    MinimapView* corner_ = nullptr;
    Frame* foreground_ = nullptr;
    Frame* info_ = nullptr;
    AdvancedLabel* areaName_ = nullptr;
    AdvancedLabel* difficulty_ = nullptr;
    AdvancedLabel* monsterLevel_ = nullptr;
    AdvancedLabel* league_ = nullptr;
    Frame* modifiersBox_ = nullptr;
    AdvancedLabel* modifiers_ = nullptr;
};

// The map modifier descriptions: which area stats the box lists and how.
inline constexpr wchar_t kMapStatDescriptionsPath[] = L"Metadata/map_stat_descriptions.txt";

}  // namespace UI
