// The weapon-attack verbs: where a strike's line search ends.
#include "SkillVerbs.h"

#include "app/MathHelpers.h"
#include "support/ToolScene.h"

#include <climits>
#include <iostream>

namespace DkrAction {

int Towards(const Args& args)
{
    if (args.size() == 5) {
        int32_t v[5] = {};
        bool ok = true;
        for (size_t i = 0; i < 5; ++i) {
            const auto value = Tools::ParseInteger(args[i], INT32_MIN, INT32_MAX);
            ok = ok && value.has_value();
            if (value) v[i] = static_cast<int32_t>(*value);
        }
        // The two points must differ: there is no direction between equal ones.
        if (ok && (v[0] != v[2] || v[1] != v[3])) {
            const Utility::Point p = Utility::PointTowardsByManhattanLength({v[0], v[1]}, {v[2], v[3]}, v[4]);
            std::cout << p.x << ' ' << p.y << '\n';
            return 0;
        }
    }
    std::cerr << "usage: dkraction towards SX SY AX AY LENGTH (the two points differ)\n";
    return 2;
}

}  // namespace DkrAction
