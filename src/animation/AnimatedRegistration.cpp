// Client animated object type registration.
#include "animation/AnimatedRegistration.h"

#include "animation/AnimatedRender.h"
#include "animation/BoneGroupTrail.h"
#include "animation/BoneGroups.h"
#include "animation/ClientAnimationController.h"
#include "animation/ClientComponentTypes.h"
#include "animation/FixedMesh.h"
#include "animation/Lights.h"
#include "animation/ParticleEffects.h"
#include "animation/SkinMesh.h"

namespace Animation {

ClientAnimatedObjectTypeRegistry::ClientAnimatedObjectTypeRegistry()
{
    namespace N = ComponentNames;
    auto shape = [](const char* name) -> const ClientComponentShape& { return FindClientComponentShape(name); };
    Emplace<ClientTypeFactory<AnimatedRenderType>>();
    Emplace<ClientAnimationControllerFactory>();
    Emplace<ClientTypeFactory<SkinMeshType>>(L"sm_table");
    Emplace<ClientComponentFactory>(shape(N::SoundEvents));
    Emplace<ClientTypeFactory<BoneGroupsType>>();
    Emplace<ClientTypeFactory<ParticleEffectsType>>();
    Emplace<ClientTypeFactory<LightsType>>();
    Emplace<ClientTypeFactory<BoneGroupTrailType>>();
    Emplace<ClientTypeFactory<FixedMeshType>>(L"fmt_table");
    for (const char* name : {N::DecalEvents, N::EffectPack, N::ScreenShake}) Emplace<ClientComponentFactory>(shape(name));
}

std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes()
{
    return std::make_unique<ClientAnimatedObjectTypeRegistration>();
}

}  // namespace Animation
