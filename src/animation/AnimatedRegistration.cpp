// Client animated object type registration.
#include "animation/AnimatedRegistration.h"

#include "animation/ClientAnimationController.h"
#include "animation/ClientComponentTypes.h"

namespace Animation {

ClientAnimatedObjectTypeRegistry::ClientAnimatedObjectTypeRegistry()
{
    namespace N = ComponentNames;
    auto shape = [](const char* name) -> const ClientComponentShape& { return FindClientComponentShape(name); };
    Emplace<ClientComponentFactory>(shape(N::AnimatedRender));
    Emplace<ClientAnimationControllerFactory>();
    Emplace<ClientComponentFactory>(shape(N::SkinMesh), L"sm_table", "skin");
    for (const char* name : {N::SoundEvents, N::BoneGroups, N::ParticleEffects, N::Lights, N::BoneGroupTrail})
        Emplace<ClientComponentFactory>(shape(name));
    Emplace<ClientComponentFactory>(shape(N::FixedMesh), L"fmt_table", "fixed_mesh");
    for (const char* name : {N::DecalEvents, N::EffectPack, N::ScreenShake}) Emplace<ClientComponentFactory>(shape(name));
}

std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes()
{
    return std::make_unique<ClientAnimatedObjectTypeRegistration>();
}

}  // namespace Animation
