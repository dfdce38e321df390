// The card a world map shows beside a visited location: the location's art, its name, the
// level of its area or "Town", its description, town and waypoint icons, and in travel
// mode the line that invites the click.
#pragma once

#include "data/QuestTables.h"
#include "objects/Player.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>

namespace UI {

class AdvancedLabel;
class Picture;

inline constexpr wchar_t kWaypointPopupArt[] = L"Art/2DArt/UIImages/WaypointPopups/";

// The subtitle of a location: "<red>{HAS NO AREAS}" without areas, else "Town" or the
// monster level of its waypoint area (or of its first area).
std::wstring WaypointSubtitle(const Data::MapPins_Row& row, uint32_t difficulty);
// The description, with the travel line when the location is a travel target.
std::wstring WaypointDescription(const Data::MapPins_Row& row, uint32_t difficulty, bool travel);

class WaypointPopup : public Frame, public Game::PlayerListener {
public:
    explicit WaypointPopup(uint32_t difficulty);
    ~WaypointPopup() override;

    void DrawBackground(const DrawContext& context) override;
    void OnQuestFlagsChanged() override { SetPin(pinRow_, travelTarget_); }

    void SetPin(Data::RowRef<Data::MapPins_Row> row, bool travel);
    // Moves the listener registration from the old component to the new one.
    void SetPlayer(Game::Player* player);

    AdvancedLabel& Title() const { return *titleLabel_; }
    AdvancedLabel& Subtitle() const { return *subtitleLabel_; }
    AdvancedLabel& Description() const { return *descriptionLabel_; }
    Frame& InfoFrame() const { return *infoFrame_; }
    const ImageReference& Background() const { return background_; }
    const ImageReference& WaypointIcon() const { return waypointIcon_; }
    const ImageReference& TownIcon() const { return townIcon_; }
    // Where the two icons are drawn (x of each, -1 when not drawn).
    float TownIconX() const;
    float WaypointIconX() const;

private:
    void PlaceSeparator(Control*);

    Game::Player* player_ = nullptr;
    uint32_t difficulty_;
    Data::RowRef<Data::MapPins_Row> pinRow_;
    bool travelTarget_ = false;
    AdvancedLabel* titleLabel_ = nullptr;
    AdvancedLabel* subtitleLabel_ = nullptr;
    Frame* infoFrame_ = nullptr;
    Picture* separator_ = nullptr;
    AdvancedLabel* descriptionLabel_ = nullptr;
    ImageReference background_, waypointIcon_, townIcon_;
};

}  // namespace UI
