// One location of an act map: its icon from the player's quest flags and the activated
// waypoints (hidden, revealed, visited, town, waypoint inactive or activated), its quest,
// player and ladder overlays, its red tint without areas, its travel pulse and highlight.
#pragma once

#include "data/QuestTables.h"
#include "ui/controls/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Game {
class Player;
}

namespace UI {

// The world map's knowledge rules over the local player (none: nothing known).
// The flags of difficulty d; an all-clear set without a player or outside 1 to 3.
Data::QuestFlagSet PlayerFlagsIn(const Game::Player* player, uint32_t difficulty);
const Data::RowRef<Data::WorldAreas_Row>& PinWaypointArea(uint32_t difficulty, const Data::MapPins_Row& row);
bool IsPinRevealed(const Data::MapPins_Row& row, const Game::Player* player, uint32_t difficulty);
bool IsPinVisited(uint32_t difficulty, const Game::Player* player, const Data::MapPins_Row& row,
                  const Data::WaypointSet& set);
// The pin's image name under "Art/2DArt/UIImages/WorldPanel/" for what the flags of the
// difficulty and the activated set tell of it, or empty while hidden.
std::wstring PinImageName(uint32_t difficulty, Data::QuestFlagSet flags, const Data::MapPins_Row& row,
                          const Data::WaypointSet& set);

inline constexpr wchar_t kWorldPanelArt[] = L"Art/2DArt/UIImages/WorldPanel/";
// The image of that name under kWorldPanelArt.
ImageReference WorldArt(const wchar_t* name);

class MapPin : public Picture {
public:
    // The icons a pin shows.
    static constexpr size_t kIcons = 10;

    MapPin(float centreX, float centreY, Data::RowRef<Data::MapPins_Row> row, uint32_t difficulty);
    ~MapPin() override;

    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;

    void SetHighlighted(bool on);
    void SetPlayer(Game::Player* player) { player_ = player; }
    void SetPlayerHere(bool here) { playerHere_ = here; }
    void SetQuestLocation(bool on) { questLocation_ = on; }
    // A new activated set: the next update evaluates the pin again.
    void SetWaypoints(const Data::WaypointSet& set)
    {
        activatedWaypoints_ = set;
        dirty_ = true;
    }
    // Travel mode's pulse for a pin with a waypoint area (others keep theirs).
    void SetTravelPulse(const Data::WaypointSet& set, uint32_t currentAreaKey);
    void StopPulse();

    const Data::RowRef<Data::MapPins_Row>& Row() const { return pinRow_; }
    uint32_t Difficulty() const { return difficulty_; }
    bool Pulsing() const { return pulse_; }
    bool Highlighted() const { return highlighted_; }
    bool PlayerHere() const { return playerHere_; }
    bool QuestLocation() const { return questLocation_; }
    bool NoAreas() const { return noAreas_; }
    bool Revealed() const { return cachedRevealed_; }
    bool Visited() const { return cachedVisited_; }
    // The name after "WorldPanel/" of the image shown now ("" before the first).
    const std::wstring& ImageName() const { return imageName_; }

private:
    void Show(const wchar_t* name);
    ImageReference Art(const wchar_t* name) const;

    float centreX_, centreY_;
    Game::Player* player_ = nullptr;
    Data::RowRef<Data::MapPins_Row> pinRow_;
    uint32_t difficulty_;
    Data::WaypointSet activatedWaypoints_{};
    std::array<ImageReference, kIcons> pinArt_;
    ImageReference questVisited_, questRevealed_, playerIcon_, ladder_;
    std::wstring imageName_;
    bool dirty_ = false;
    bool cachedRevealed_ = false;
    bool cachedVisited_ = false;
    bool questLocation_ = false;
    bool playerHere_ = false;
    bool pulse_ = false;
    bool noAreas_ = false;
    bool highlighted_ = false;
};

}  // namespace UI
