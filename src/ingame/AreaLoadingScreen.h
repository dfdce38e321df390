// The screen the in-game state shows while an area loads: a game state of the pre-game
// screens, found by its name and told which area comes.
#pragma once

#include "data/WorldAreas.h"

namespace States {

class AreaLoadingScreen {
public:
    static constexpr const wchar_t* kStateName = L"AreaLoadingState";
    virtual void SetArea(const Data::RowRef<Data::WorldAreas_Row>& area) = 0;

protected:
    ~AreaLoadingScreen() = default;
};

}  // namespace States
