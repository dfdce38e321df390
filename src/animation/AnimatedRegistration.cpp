// Client animated object type registration.
#include "animation/AnimatedRegistration.h"

#include "animation/AnimatedRender.h"
#include "animation/BoneGroupTrail.h"
#include "animation/BoneGroups.h"
#include "animation/ClientAnimationController.h"
#include "animation/ClientComponentTypes.h"
#include "animation/DecalEvents.h"
#include "animation/EffectPack.h"
#include "animation/FixedMesh.h"
#include "animation/Lights.h"
#include "animation/ParticleEffects.h"
#include "animation/ScreenShake.h"
#include "animation/ScriptVisuals.h"
#include "animation/SkinMesh.h"
#include "animation/SoundEvents.h"

namespace Animation {

// The animation controller brings its own factory, while the other types share the
// ClientTypeFactory template. Skin meshes and fixed meshes also name the path table their factory
// holds.
ClientAnimatedObjectTypeRegistry::ClientAnimatedObjectTypeRegistry()
{
    namespace N = ComponentNames;
    Emplace<ClientTypeFactory<AnimatedRenderType>>();
    Emplace<ClientAnimationControllerFactory>();
    Emplace<ClientTypeFactory<SkinMeshType>>(L"sm_table");
    Emplace<ClientTypeFactory<SoundEventsType>>();
    Emplace<ClientTypeFactory<BoneGroupsType>>();
    Emplace<ClientTypeFactory<ParticleEffectsType>>();
    Emplace<ClientTypeFactory<LightsType>>();
    Emplace<ClientTypeFactory<BoneGroupTrailType>>();
    Emplace<ClientTypeFactory<FixedMeshType>>(L"fmt_table");
    Emplace<ClientTypeFactory<DecalEventsType>>();
    Emplace<ClientTypeFactory<EffectPackType>>();
    Emplace<ClientTypeFactory<ScreenShakeType>>();
}

void ClientAnimatedObjectTypeRegistration::InstallScriptVisuals()
{
    // The hooks are one global slot, so installing replaces whatever was there before.
    Game::InstalledAnimatedVisualHooks() = ScriptVisualHooks();
}

ClientAnimatedObjectTypeRegistration::~ClientAnimatedObjectTypeRegistration()
{
    // This body runs before the base class destructor, so the hooks are emptied before the base
    // part of the registration is torn down. The slot is cleared whoever filled it last, so two
    // registrations should not overlap.
    Game::InstalledAnimatedVisualHooks() = {};
}

// The caller owns the registration and must keep it for as long as the client types are needed.
std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes()
{
    return std::make_unique<ClientAnimatedObjectTypeRegistration>();
}

}  // namespace Animation
