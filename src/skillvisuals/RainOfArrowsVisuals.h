// The rain of arrows as the client shows it: at the shot's contact the action hands an
// armed copy of itself to the actor; when the copy's delay runs out, falling arrows fill
// the target area, the first one sounds, and the recorded hits are applied.
#pragma once

#include "actions/attacks/RainOfArrows.h"
#include "app/MathHelpers.h"

#include <cstdint>
#include <memory>

namespace Skills {

// The arrows of a volley: the spread radius trunc(2 x (s216 x 9 + 900) / 100) and the
// count radius^2 x 26 / 324, integer arithmetic (18 and 26 without an increase).
struct RainSpread {
    int32_t radius = 0;
    int32_t count = 0;
};
RainSpread RainSpreadFor(int32_t areaIncrease);
// The MiscAnimated row of the falling arrows: 68 for look variant 1, else 55.
uint32_t RainArrowRow(int32_t lookVariant);
// Where arrow `index` of the spread comes down: at distance radius / count x index from
// the target, in the direction of the draw (RandomBelow(1024)).
Utility::Point RainArrowPoint(Utility::Point target, RainSpread spread, int32_t index, uint32_t angleDraw);

inline constexpr const wchar_t* RainOfArrowsSound = L"Audio/Sound Effects/Skills/Rain_Of_Arrows/RainOfArrows$(#).oggSG";

class ClientRainOfArrows : public Actions::RainOfArrows {
public:
    static constexpr const char* ClassName = "ClientRainOfArrows";

    ClientRainOfArrows(Game::Actor& actor, Actions::Skill* skill);

    // A copy of every field, the previewed targets and the delay included.
    virtual std::unique_ptr<ClientRainOfArrows> Clone() const;
    // The firing hook: an armed copy goes to the actor's running children.
    void OnShotContact(const Game::AnimationEventBase& event) override;
    // An armed copy counts its delay down, then lands; the copy is gone afterwards.
    void Update(float elapsed) override;
    // The falling arrows of the volley, placed around the target point.
    void ShowVolley();

protected:
    ClientRainOfArrows(const ClientRainOfArrows& other);
};

}  // namespace Skills
