// Skill visual registration.
#include "skillvisuals/SkillVisualRegistration.h"

namespace Skills {

std::unique_ptr<Utility::Registration> SkillVisualRegistration()
{
    return std::make_unique<Utility::Registration>(L"skill visuals");
}

}  // namespace Skills
