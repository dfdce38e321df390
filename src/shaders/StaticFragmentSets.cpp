// The static fragment sets, built in their fixed order.
#include "shaders/StaticFragmentSets.h"

#include "renderer/ShaderParameter.h"

#include <bit>
#include <initializer_list>

namespace Renderer {

namespace {

using Platform::D3DVERTEXELEMENT9;
using Fragments = std::initializer_list<FragmentSet::StagedFragment>;

// The constant parameters the sets point to, shared by all of them and never changed.
struct SetParameters {
    // Decal and Trail push this on entering and cullCounterClockwise on leaving. A set that enters
    // with culling off needs that partner, or whatever is drawn next inherits the disabled
    // culling.
    RenderStateParameter cullNone{Platform::D3DRS_CULLMODE, Platform::D3DCULL_NONE};
    // Besides the sets' leave lists, CounterClockwiseCullMode hands this same object out by
    // reference, so its address has to stay put for as long as the sets and the static mesh draw
    // calls hold it.
    RenderStateParameter cullCounterClockwise{Platform::D3DRS_CULLMODE, Platform::D3DCULL_CCW};
    // Depth bias is a float whose bits are the state's value.
    RenderStateParameter decalDepthBias{Platform::D3DRS_DEPTHBIAS, std::bit_cast<uint32_t>(-0.000005f)};
    // Undoes decalDepthBias when a decal set is left. The bits of 0.0f are all zero, but the cast
    // keeps both bias values written in the same float form.
    RenderStateParameter noDepthBias{Platform::D3DRS_DEPTHBIAS, std::bit_cast<uint32_t>(0.0f)};
    // Goes into the decal set's renderStates, not its enterParameters, so no leave parameter is
    // paired with it as there is for the depth bias and the cull mode.
    SavedRenderStateParameter decalNoDepthWrite{Platform::D3DRS_ZWRITEENABLE, 0};
    // Names the same state and value as decalNoDepthWrite, but has another parameter class, so the
    // two can't be swapped just because their arguments match.
    TranslucentRenderStateParameter particleNoDepthWrite{Platform::D3DRS_ZWRITEENABLE, 0};
    // One false value serves both ground layouts that pass through WithInvertedMask. They store
    // its address, so changing it here would change both.
    BoolParameter invertGMask;  // false
};

// Built on the first call and then shared. The sets keep raw pointers to its members, so it must
// be finished before the sets are, which makes it outlive them: local statics are destroyed in the
// reverse order of their completion.
const SetParameters& Parameters()
{
    static const SetParameters parameters;
    return parameters;
}

constexpr ShaderParameterId kInvertGMask = 102;

// Copies the fragments into the new set, because the array behind a braced list ends with the
// calling expression. A null layout means that the set names no vertex layout, which suits a part
// meant to be added to others. An empty list is allowed too: "normal" and "rotation_locked"
// consist of nothing but a name and a layout.
FragmentSet Make(const char* name, Fragments fragments, const D3DVERTEXELEMENT9* layout = nullptr)
{
    FragmentSet set(name, layout);
    set.fragments.assign(fragments.begin(), fragments.end());
    return set;
}

// A set that leaves the cull mode at CCW, then its fragments.
FragmentSet LeavesCulling(const char* name, Fragments fragments, const D3DVERTEXELEMENT9* layout = nullptr)
{
    FragmentSet set(name, layout);
    // There is no matching enter parameter: these sets don't choose a cull mode themselves, they
    // only state which one holds once they are left. The pointer goes to the shared object, so
    // nothing here owns it.
    set.leaveParameters.push_back({RENDER_STATE_CHANGE, &Parameters().cullCounterClockwise});
    set.fragments.assign(fragments.begin(), fragments.end());
    return set;
}

// A copy of the first set combined with each following one in turn.
FragmentSet Sum(std::initializer_list<const FragmentSet*> parts)
{
    // The list must hold at least one set, since its first element is read without a check.
    // Working on a copy leaves that set unchanged, which matters because ground, water and
    // particle each start or join several sums.
    FragmentSet sum = (*parts.begin())->Copy();
    // Parts are added from left to right, so the order in the call is the order of combination.
    // For {oneMask, ground, 1a1b} the copy of oneMask takes in ground first and 1a1b second.
    for (auto part = parts.begin() + 1; part != parts.end(); ++part) sum.Combine(**part);
    return sum;
}

// Takes the set by value, so it extends the temporary passed in and hands it back. Two layouts use
// it, 1a1b and 2a2b; 2a1b and 3a1b also blend by the user mask but go without the parameter.
FragmentSet WithInvertedMask(FragmentSet set)
{
    set.enterParameters.push_back({kInvertGMask, &Parameters().invertGMask});
    return set;
}

// The fragments that "fixed" and "doodad" share.
constexpr Fragments kStaticMeshFragments = {
    {0, "input_vectors"}, {0, "input_uv"},  {0, "perform_tangent_flip"}, {2, "transform_vectors_to_world"},
    {2, "create_binormal"}, {3, "output_uv"}, {4, "input_uv1"},         {6, "basic_texture"},
    {6, "get_normal_gloss"}};

// Builds each layout's own fragments as a local part, then sums it with the shared ones. The lists
// are written in data flow order: a colN is filled by a sample or a blend before a later blend
// reads it, and the last step writes "colour". None of the parts names a vertex layout.
std::array<FragmentSet, kGroundLayouts> BuildGroundLayouts(const FragmentSet& oneMask, const FragmentSet& twoMask,
                                                           const FragmentSet& ground)
{
    // The simplest case: a single sample goes straight to "colour", so neither blend coordinates
    // nor an intermediate colN is needed.
    const FragmentSet l1a = Make("1a", {{6, "ground_sample_first_to_colour"}});
    // Each blendN that a stage 6 fragment mixes by needs its generate_blendN_uvs at stage 3. Here
    // that is blend1 alone; 3a, 4a and 3a1b need both.
    const FragmentSet l2a = Make("2a", {{3, "generate_blend1_uvs"},
                                        {6, "ground_sample_first_to_col1"},
                                        {6, "ground_sample_second_to_col2"},
                                        {6, "blend_col1_and_col2_with_blend1_to_colour"}});
    // Has no stage 3 fragment of its own although it blends by "user": the coordinates come from
    // oneMask, which is put in front of it in the sum below. The same holds for 2a1b, 3a1b and
    // 2a2b.
    const FragmentSet l1a1b = WithInvertedMask(Make("1a1b", {{6, "ground_sample_first_to_col1"},
                                                             {6, "ground_sample_second_to_col2"},
                                                             {6, "blend_col1_and_col2_with_user_to_colour"}}));
    const FragmentSet l2a1b = Make("2a1b", {{3, "generate_blend1_uvs"},
                                            {6, "ground_sample_first_to_col3"},
                                            {6, "ground_sample_second_to_col4"},
                                            {6, "blend_col3_and_col4_with_blend1_to_col1"},
                                            {6, "ground_sample_third_to_col2"},
                                            {6, "blend_col1_and_col2_with_user_to_colour"}});
    // A chain of three blends: first and second by blend1 into col1, col1 and third by blend2 into
    // col5, then col5 and fourth by user into "colour". The detour through col5 and col6 keeps the
    // last blend apart from col1 and col2, which are already taken.
    const FragmentSet l3a1b = Make("3a1b", {{3, "generate_blend1_uvs"},
                                            {3, "generate_blend2_uvs"},
                                            {6, "ground_sample_first_to_col3"},
                                            {6, "ground_sample_second_to_col4"},
                                            {6, "blend_col3_and_col4_with_blend1_to_col1"},
                                            {6, "ground_sample_third_to_col2"},
                                            {6, "blend_col1_and_col2_with_blend2_to_col5"},
                                            {6, "ground_sample_fourth_to_col6"},
                                            {6, "blend_col5_and_col6_with_user_to_colour"}});
    // The blends run in the opposite order to 3a1b: blend2 mixes the first two samples and blend1
    // mixes the result with the third. The two lists look alike, but their blend steps are not
    // interchangeable.
    const FragmentSet l3a = Make("3a", {{3, "generate_blend1_uvs"},
                                        {3, "generate_blend2_uvs"},
                                        {6, "ground_sample_first_to_col3"},
                                        {6, "ground_sample_second_to_col4"},
                                        {6, "blend_col3_and_col4_with_blend2_to_col1"},
                                        {6, "ground_sample_third_to_col2"},
                                        {6, "blend_col1_and_col2_with_blend1_to_colour"}});
    // A tree instead of a chain: first with second and third with fourth are both mixed by blend2,
    // giving col1 and col2, and blend1 then mixes those two. That makes four samples, three blends
    // and two sets of blend coordinates.
    const FragmentSet l4a = Make("4a", {{3, "generate_blend1_uvs"},
                                        {3, "generate_blend2_uvs"},
                                        {6, "ground_sample_first_to_col3"},
                                        {6, "ground_sample_second_to_col4"},
                                        {6, "blend_col3_and_col4_with_blend2_to_col1"},
                                        {6, "ground_sample_third_to_col5"},
                                        {6, "ground_sample_fourth_to_col6"},
                                        {6, "blend_col5_and_col6_with_blend2_to_col2"},
                                        {6, "blend_col1_and_col2_with_blend1_to_colour"}});
    // The same tree as 4a, but both pairs are mixed by blend1 and the two results by the user
    // mask, so blend2 coordinates are not generated.
    const FragmentSet l2a2b = WithInvertedMask(Make("2a2b", {{3, "generate_blend1_uvs"},
                                                             {6, "ground_sample_first_to_col3"},
                                                             {6, "ground_sample_second_to_col4"},
                                                             {6, "blend_col3_and_col4_with_blend1_to_col1"},
                                                             {6, "ground_sample_third_to_col5"},
                                                             {6, "ground_sample_fourth_to_col6"},
                                                             {6, "blend_col5_and_col6_with_blend1_to_col2"},
                                                             {6, "blend_col1_and_col2_with_user_to_colour"}}));
    // Blends by both user and user2 without a stage 3 fragment here, because twoMask supplies
    // output_2_user_blend_uvs in the sum. Combining this part with ground alone would leave those
    // coordinates without a source.
    const FragmentSet l1a1b1c = Make("1a1b1c", {{6, "ground_sample_first_to_col3"},
                                                {6, "ground_sample_second_to_col4"},
                                                {6, "blend_col3_and_col4_with_user_to_col1"},
                                                {6, "ground_sample_third_to_col2"},
                                                {6, "blend_col1_and_col2_with_user2_to_colour"}});
    // Unlike 1a1b1c, this part brings output_2_user_blend_uvs itself, as do 2a1c and 3a1c. They
    // are therefore summed with ground only; adding twoMask would bring the same fragment a second
    // time.
    const FragmentSet l1a1c = Make("1a1c", {{3, "output_2_user_blend_uvs"},
                                            {6, "ground_sample_first_to_col1"},
                                            {6, "ground_sample_second_to_col2"},
                                            {6, "blend_col1_and_col2_with_user2_to_colour"}});
    const FragmentSet l2a1c = Make("2a1c", {{3, "output_2_user_blend_uvs"},
                                            {3, "generate_blend1_uvs"},
                                            {6, "ground_sample_first_to_col3"},
                                            {6, "ground_sample_second_to_col4"},
                                            {6, "blend_col3_and_col4_with_user_to_col1"},
                                            {6, "ground_sample_third_to_col2"},
                                            {6, "blend_col1_and_col2_with_user2_to_colour"}});
    // Follows the chain of 3a1b up to col5 and col6, but makes the last blend by user2 instead of
    // user. A change to the shared part of the chain probably belongs in both lists.
    const FragmentSet l3a1c = Make("3a1c", {{3, "output_2_user_blend_uvs"},
                                            {3, "generate_blend1_uvs"},
                                            {3, "generate_blend2_uvs"},
                                            {6, "ground_sample_first_to_col3"},
                                            {6, "ground_sample_second_to_col4"},
                                            {6, "blend_col3_and_col4_with_blend1_to_col1"},
                                            {6, "ground_sample_third_to_col2"},
                                            {6, "blend_col1_and_col2_with_blend2_to_col5"},
                                            {6, "ground_sample_fourth_to_col6"},
                                            {6, "blend_col5_and_col6_with_user2_to_colour"}});
    // The position in this array is the only link to kGroundLayoutNames, so both must keep the
    // same order. Index 2, for example, is "1a1b" there and oneMask + ground + 1a1b here, and
    // index 8 is "1a1b1c" with twoMask.
    return {Sum({&ground, &l1a}),           Sum({&ground, &l2a}),           Sum({&oneMask, &ground, &l1a1b}),
            Sum({&oneMask, &ground, &l2a1b}), Sum({&oneMask, &ground, &l3a1b}), Sum({&ground, &l3a}),
            Sum({&ground, &l4a}),           Sum({&oneMask, &ground, &l2a2b}), Sum({&twoMask, &ground, &l1a1b1c}),
            Sum({&ground, &l1a1c}),         Sum({&ground, &l2a1c}),         Sum({&ground, &l3a1c})};
}

// Only the part common to both kinds of water. It has no stage 6 fragment; "ocean" and
// "deep_ocean" each add one, along with their stage 2 wave fragments, and it is those sums that
// draw calls use.
FragmentSet Water()
{
    FragmentSet set = LeavesCulling("water",
                                    {{0, "input_position"},
                                     {0, "generate_upward_normal_tangent"},
                                     {2, "transform_position_only_to_world"},
                                     {2, "create_projected_water_coords"},
                                     {3, "create_binormal"}},
                                    VertexLayouts::kMesh);
    // Decal sets 0 here and water 1; the other sets built in this file leave the value that
    // FragmentSet starts with.
    set.drawOrder = 1;
    return set;
}

// water + a set used nowhere else ("ocean", "deep_ocean").
FragmentSet WaterWith(const FragmentSet& water, const char* name, Fragments fragments)
{
    // The added part isn't kept as a member, since it serves a single sum. The shared water set is
    // only read, so both kinds of water start from the same fragments.
    const FragmentSet added = Make(name, fragments);
    return Sum({&water, &added});
}

// The middle part of the particle sums. It names no vertex layout because that differs with
// rotation lock: normal or rotationLocked brings it in front, and an orientation set adds the
// stage 2 basis and alignment behind.
FragmentSet Particle()
{
    FragmentSet set = Make("particle", {{0, "input_position"},
                                        {2, "transform_position_only_to_world"},
                                        {3, "create_binormal"},
                                        {3, "pass_through_texture_uvs"},
                                        {3, "pass_through_colour"},
                                        {4, "input_uv1"},
                                        {6, "basic_texture"},
                                        {6, "modulate_by_colour"},
                                        {6, "get_normal_gloss"}});
    set.renderStates.push_back(&Parameters().particleNoDepthWrite);
    // Macros are part of what a shader key is computed from, so shaders composed with this one are
    // told apart from shaders with the same fragments but without it.
    set.macros.push_back("PARTICLE");
    return set;
}

// The outer index follows ParticleOrientation and the inner one is the rotation lock, so [1][1] is
// the locked set of XyLocked. Both sets of a pair have the same name and differ in their basis
// fragment alone, so they must be picked by index, not by name.
std::array<std::array<FragmentSet, 2>, 3> Orientations()
{
    return {{{Make("camera_facing", {{2, "camera_facing_basis"}, {2, "align_point_sprite"}}),
              Make("camera_facing", {{2, "camera_facing_rotation_lock_basis"}, {2, "align_point_sprite"}})},
             {Make("xylocked", {{2, "xylock_basis"}, {2, "align_point_sprite"}}),
              Make("xylocked", {{2, "xylock_rotation_lock_basis"}, {2, "align_point_sprite"}})},
             {Make("zlocked", {{2, "zlock_basis"}, {2, "align_point_sprite"}}),
              Make("zlocked", {{2, "zlock_rotation_lock_basis"}, {2, "align_point_sprite"}})}}};
}

// Runs while the object passed in is still being constructed. It may read only members declared
// before particleOrientationSets; normal, rotationLocked, particle and orientations all are.
// Reading a later one such as decal would touch an object that doesn't exist yet.
std::array<std::array<FragmentSet, 2>, 3> ParticleOrientationSets(const StaticFragmentSets& sets)
{
    // The lock index decides both ends of a sum, so that layout and basis match. For orientation 1
    // the free entry is normal + particle + orientations[1][0] and the locked one is
    // rotationLocked + particle + orientations[1][1].
    auto pair = [&sets](int o) {
        const auto& pair = sets.orientations[size_t(o)];
        return std::array<FragmentSet, 2>{Sum({&sets.normal, &sets.particle, &pair[0]}),
                                          Sum({&sets.rotationLocked, &sets.particle, &pair[1]})};
    };
    return {pair(0), pair(1), pair(2)};
}

// Takes its position and tangent in world space, so there is no transform fragment as in the mesh
// sets. Each state changed through enterParameters has its counterpart in leaveParameters: the
// bias goes from -0.000005 back to 0 and culling from none back to CCW. A new enter change needs
// such a counterpart as well.
FragmentSet Decal()
{
    const SetParameters& parameters = Parameters();
    FragmentSet set = Make("decal",
                           {{2, "input_world_position"},
                            {2, "input_world_tangent"},
                            {2, "generate_upward_normal"},
                            {3, "create_binormal"},
                            {3, "pass_through_texture_uvs"},
                            {3, "pass_through_uvclamp"},
                            {3, "pass_through_timevals"},
                            {4, "input_uv1"},
                            {4, "clip_uvclamp"},
                            {6, "basic_texture"},
                            {6, "get_normal_gloss"},
                            {6, "apply_fade"}},
                           VertexLayouts::kDecal);
    set.enterParameters.push_back({RENDER_STATE_CHANGE, &parameters.decalDepthBias});
    set.renderStates.push_back(&parameters.decalNoDepthWrite);
    set.enterParameters.push_back({RENDER_STATE_CHANGE, &parameters.cullNone});
    set.leaveParameters.push_back({RENDER_STATE_CHANGE, &parameters.noDepthBias});
    set.leaveParameters.push_back({RENDER_STATE_CHANGE, &parameters.cullCounterClockwise});
    set.drawOrder = 0;
    return set;
}

// Like the decal, it reads world positions and turns culling off for its own duration. Its list
// has no normal or binormal fragment, which agrees with the no-normals and no-lighting flags
// below; adding lighting would mean changing both.
FragmentSet Trail()
{
    const SetParameters& parameters = Parameters();
    FragmentSet set = Make("trail",
                           {{2, "input_world_position"},
                            {3, "pass_through_texture_uvs"},
                            {3, "pass_through_time"},
                            {4, "input_uv1"},
                            {6, "trail_texture"},
                            {6, "modulate_by_colour"}},
                           VertexLayouts::kTrail);
    set.enterParameters.push_back({RENDER_STATE_CHANGE, &parameters.cullNone});
    set.leaveParameters.push_back({RENDER_STATE_CHANGE, &parameters.cullCounterClockwise});
    set.flags = kFragmentSetNoLighting | kFragmentSetNoNormals;
    return set;
}

FragmentSet Terrain()
{
    // The shared list is copied into this set, so the change of stage below doesn't reach "fixed"
    // or "doodad". It goes by index: counting from input_vectors at 0, create_binormal is 4.
    // Inserting or moving a fragment before it in kStaticMeshFragments would make the change hit
    // another one.
    FragmentSet set = LeavesCulling("terrain", kStaticMeshFragments, VertexLayouts::kMesh);
    // Its binormal comes at stage 3, not 2 as for the static meshes.
    set.fragments[4].stage = 3;
    set.flags = kFragmentSetTakesEnvironmentEffects;
    return set;
}

}  // namespace

// Members are initialised in the order of their declaration in the struct, whatever the order
// written here. Several initialisers read earlier members: groundLayouts needs oneMask, twoMask
// and ground, the two ocean sums need water, and particleOrientationSets reads through *this.
// Moving a declaration in the header can therefore make a sum read an unbuilt set.
StaticFragmentSets::StaticFragmentSets()
    : d(Make("d", {{8, "directional_light"}})),
      sd(Make("sd", {{8, "directional_light_shadowed"}})),
      s(Make("s", {{8, "spot_light"}})),
      ss(Make("ss", {{8, "spot_light_shadowed"}})),
      p(Make("p", {{8, "point_light"}})),
      trail(Trail()),
      animated(LeavesCulling("animated",
                             {{0, "input_vectors"},
                              {0, "input_uv"},
                              {0, "perform_tangent_flip"},
                              {1, "skin_vectors"},
                              {2, "transform_vectors_to_world"},
                              {3, "create_binormal"},
                              {3, "output_uv"},
                              {4, "input_uv1"},
                              {6, "basic_texture"},
                              {6, "get_normal_gloss"}},
                             VertexLayouts::kSkinnedMesh)),
      animatedUvAlpha(LeavesCulling("animateduvalpha",
                                    {{0, "input_vectors"},
                                     {0, "perform_tangent_flip"},
                                     {1, "skin_vectors_and_uvalpha"},
                                     {2, "transform_vectors_to_world"},
                                     {3, "create_binormal"},
                                     {3, "output_uv"},
                                     {4, "input_uv1"},
                                     {6, "basic_texture"},
                                     {6, "modulate_by_colour"},
                                     {6, "get_normal_gloss"}},
                                    VertexLayouts::kSkinnedMesh)),
      fixed(LeavesCulling("fixed", kStaticMeshFragments, VertexLayouts::kMesh)),
      doodad(LeavesCulling("doodad", kStaticMeshFragments, VertexLayouts::kDoodadMesh)),
      oneMask(Make("onemask", {{3, "output_user_blend_uvs"}})),
      twoMask(Make("twomask", {{3, "output_2_user_blend_uvs"}})),
      ground(LeavesCulling(
          "ground", {{0, "ground_vectors"}, {3, "create_projected_coords"}, {3, "create_binormal"}, {4, "input_uv1"}})),
      groundLayouts(BuildGroundLayouts(oneMask, twoMask, ground)),
      water(Water()),
      waterOcean(WaterWith(water, "ocean", {{2, "ocean_wave"}, {2, "perturb_ocean"}, {6, "ocean"}})),
      waterDeepOcean(
          WaterWith(water, "deep_ocean", {{2, "deep_ocean_wave"}, {2, "perturb_ocean"}, {6, "deep_ocean"}})),
      terrain(Terrain()),
      grass(Make("grass", {{2, "do_grass_disturbance"}})),
      wind(Make("wind", {{2, "grass_wind"}})),
      normal(Make("normal", {}, VertexLayouts::kParticle)),
      rotationLocked(Make("rotation_locked", {}, VertexLayouts::kRotationLockedParticle)),
      particle(Particle()),
      orientations(Orientations()),
      particleOrientationSets(ParticleOrientationSets(*this)),
      decal(Decal()),
      alphaTestShadow(Make("AlphaTestShadow", {{5, "kill_on_alpha_test"}}))
{
}

// Code run by the constructor must not call this function, because re-entering the initialisation
// of a local static is undefined behaviour. ParticleOrientationSets is handed the unfinished
// object for that reason.
const StaticFragmentSets& GetStaticFragmentSets()
{
    Parameters();  // built first, so it outlives the sets that point to it
    static const StaticFragmentSets sets;
    return sets;
}

// Needs just the parameters, so calling it doesn't build the fragment sets. The result is the very
// object in the sets' leave lists, not an equal copy.
const RenderStateParameter& CounterClockwiseCullMode() { return Parameters().cullCounterClockwise; }

EffectFeature& AlphaTestShadowFeature()
{
    // Asking for the set first completes the fragment sets before the feature, so the feature is
    // also destroyed before them.
    static EffectFeature feature(GetStaticFragmentSets().alphaTestShadow);
    return feature;
}

const std::array<EffectFeature*, 10>& BlendModeFeatureTable()
{
    // Entries 0 and 2 are the same object, not two equal features. The remaining eight are null,
    // so a caller has to test the entry before using it.
    static const std::array<EffectFeature*, 10> table = {&AlphaTestShadowFeature(), nullptr, &AlphaTestShadowFeature(),
                                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return table;
}

}  // namespace Renderer
