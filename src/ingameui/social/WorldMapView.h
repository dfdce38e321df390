// One act's map for one difficulty: the act art, a pin per location, the connections the
// player knows with their blockages, the route to the selected quest's locations, the
// legend and the hover pop-ups; in travel mode a click on a destination asks to travel.
#pragma once

#include "data/QuestTables.h"
#include "objects/Player.h"
#include "ui/Frame.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class MapPin;
class Picture;
class Popup;
class WaypointPopup;

class WorldMapView : public Frame, public Game::PlayerListener {
public:
    WorldMapView(int32_t act, uint32_t difficulty);
    ~WorldMapView() override;

    void DrawBackground(const DrawContext& context) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;
    void OnQuestFlagsChanged() override;

    void SetPlayerSession(Network::InstanceSession* session);
    void SetSelectedQuest(Data::RowRef<Data::Quest_Row> quest);
    void SetTravelMode(bool on);
    void OnWaypointState(uint32_t value, uint32_t currentAreaKey, std::array<uint64_t, 3> set);

    bool AnyPinRevealed() const;
    bool AnyWaypointActivated() const;

    // What the map holds, for its owner and its tests.
    std::vector<MapPin*> Pins() const;
    MapPin* PinOf(const Data::MapPins_Row& row) const;
    bool TravelMode() const { return travelMode_; }
    MapPin* HoveredPin() const { return hoveredPin_; }
    const Data::RowRef<Data::MapPins_Row>& CurrentPin() const { return currentPin_; }
    const std::set<const Data::MapConnections_Row*>& HighlightedConnections() const { return highlighted_; }
    WaypointPopup& WaypointCard() const { return *waypointPopup_; }
    Popup& BlockagePopup() const { return *blockagePopup_; }
    Frame& Legend() const { return *legend_; }
    // Whether a connection is drawn, and blocked, for the player now.
    bool ConnectionDrawn(const Data::MapConnections_Row& connection) const;
    bool ConnectionBlocked(const Data::MapConnections_Row& connection) const;

private:
    bool KnownPin(const Data::MapPins_Row& row) const;
    bool WaypointActivated(const Data::MapPins_Row& row) const;
    bool TravelTarget(const Data::MapPins_Row& row) const;
    void RebuildQuestRoute();
    void UpdateQuestLocations();
    void TestBlockageAt(PointF local);
    void OnPinEnter(Control* pin, MouseEvent*);
    void OnPinLeave(Control* pin, MouseEvent*);
    void OnPinDown(Control* pin, MouseEvent*);
    void ShowLegend(Control*, MouseEvent*);
    void HideLegend(Control*, MouseEvent*);
    void BuildLegend();

    Data::TableHandle<Data::MapPins_Row> mapPins_;
    Data::TableHandle<Data::MapConnections_Row> mapConnections_;
    Network::InstanceSession* session_ = nullptr;
    Game::Player* player_ = nullptr;
    int32_t act_;
    uint32_t difficulty_;
    Data::RowRef<Data::Quest_Row> selectedQuest_;
    Data::RowRef<Data::QuestStates_Row> questState_;
    Data::RowRef<Data::MapPins_Row> currentPin_;
    std::set<const Data::MapConnections_Row*> highlighted_;
    ImageReference connection_, connectionHighlighted_, broken_, brokenHighlighted_, legendIcon_;
    bool travelMode_ = false;
    uint32_t waypointValue_ = 0;
    uint32_t currentAreaKey_ = 0;
    Data::WaypointSet activatedWaypoints_{};
    MapPin* hoveredPin_ = nullptr;
    Frame* pinLayer_ = nullptr;
    WaypointPopup* waypointPopup_ = nullptr;
    Popup* blockagePopup_ = nullptr;
    Frame* legend_ = nullptr;
    Picture* legendPicture_ = nullptr;
};

}  // namespace UI
