// The keyframe engine: quaternion helpers, sampling of keyframed sets and the controller's
// tracks, events and blending.
#include "platform/gfx/D3DXAnimation.h"

#include "ExpectMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Platform;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The axis arrives by value, so it can be normalised in place and callers may pass any length but
// zero, such as {1, 2, -3}. A quaternion holds the sine and cosine of half the angle: a quarter
// turn about Z becomes {0, 0, 0.7071, 0.7071}.
D3DXQUATERNION AxisAngle(D3DXVECTOR3 axis, float angle)
{
    D3DXVec3Normalize(&axis, &axis);
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// Builds the reference pose that decomposition and the controller's output are checked against.
// With row vectors the left factor acts first, so the scale runs along the unrotated axes and the
// translation is neither scaled nor turned.
D3DXMATRIX Srt(D3DXVECTOR3 s, const D3DXQUATERNION& q, D3DXVECTOR3 t)
{
    D3DXMATRIX ms, mr, mt, out;
    D3DXMatrixScaling(&ms, s.x, s.y, s.z);
    D3DXMatrixRotationQuaternion(&mr, &q);
    D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
    D3DXMatrixMultiply(&out, &ms, &mr);
    // The product overwrites its own left operand, so this relies on the multiply reading its
    // inputs before it stores the result.
    D3DXMatrixMultiply(&out, &out, &mt);
    return out;
}

// count is the number of animations the set has room for, not the number it starts with. The check
// is an EXPECT because a gtest ASSERT returns without a value and so cannot be used in a function
// that returns one.
ComPtr<ID3DXKeyframedAnimationSet> MakeSet(D3DXPLAYBACK_TYPE playback, double ticksPerSecond, uint32_t count)
{
    ComPtr<ID3DXKeyframedAnimationSet> set;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("set", ticksPerSecond, playback, count, 0, nullptr, set.Receive()),
              D3D_OK);
    return set;
}

// Translation x runs 0 -> 10 over ticks 0..10, rotation about Z 0 -> 90 degrees over the same.
void AddMover(ID3DXKeyframedAnimationSet* set, const std::string& name, float endX = 10)
{
    // Key times are in ticks. The sets that use this helper run at 10 ticks a second, or 1 for the
    // rejection test, so at 10 the last key falls at one second.
    const D3DXKEY_VECTOR3 translations[] = {{0, {0, 0, 0}}, {10, {endX, 0, 0}}};
    const D3DXKEY_QUATERNION rotations[] = {{0, {}}, {10, AxisAngle({0, 0, 1}, kPi / 2)}};
    // The three counts go scale, rotation, translation: no scale keys and two of each other kind.
    // A failing ASSERT leaves just this helper, and the calling test carries on.
    ASSERT_EQ(set->RegisterAnimationSRTKeys(name, 0, 2, 2, nullptr, rotations, translations, nullptr), D3D_OK);
}

}  // namespace

TEST(D3DXQuaternion, RotationMatchesTheAxisAngleMatrices)
{
    // The last axis is not of unit length. AxisAngle normalises its own copy while
    // D3DXMatrixRotationAxis is given the raw axis, so the two agree only if the matrix function
    // normalises too. The negative angle would expose a swapped sign.
    const struct {
        D3DXVECTOR3 axis;
        float angle;
    } cases[] = {{{1, 0, 0}, 0.7f}, {{0, 1, 0}, -1.2f}, {{0, 0, 1}, kPi / 2}, {{1, 2, -3}, 2.5f}};
    for (const auto& c : cases) {
        const D3DXQUATERNION q = AxisAngle(c.axis, c.angle);
        D3DXMATRIX fromQuaternion, fromAxis;
        D3DXMatrixRotationQuaternion(&fromQuaternion, &q);
        D3DXMatrixRotationAxis(&fromAxis, &c.axis, c.angle);
        GfxTest::ExpectMatrixNear(fromQuaternion, fromAxis, 1e-5);
    }
}

TEST(D3DXQuaternion, DecomposeRecoversScaleRotationAndTranslation)
{
    const struct {
        D3DXVECTOR3 scale;
        D3DXQUATERNION rotation;
        D3DXVECTOR3 translation;
    } cases[] = {
        {{1, 1, 1}, {}, {0, 0, 0}},
        {{2, 3, 0.5f}, AxisAngle({0, 1, 0}, 0.4f), {1, -2, 3}},
        {{1, 1, 1}, AxisAngle({1, 0, 0}, kPi), {0, 5, 0}},  // trace -1: the non-trace branches
        {{4, 4, 4}, AxisAngle({1, 1, 1}, 3.0f), {-7, 0, 2}},
    };
    for (const auto& c : cases) {
        const D3DXMATRIX m = Srt(c.scale, c.rotation, c.translation);
        D3DXVECTOR3 s, t;
        D3DXQUATERNION q;
        ASSERT_EQ(D3DXMatrixDecompose(&s, &q, &t, &m), D3D_OK);
        // The parts are recomposed and compared as a matrix because q and -q are the same
        // rotation, so comparing quaternion components could fail on a correct answer.
        GfxTest::ExpectMatrixNear(Srt(s, q, t), m, 1e-5);
        EXPECT_NEAR(s.x, c.scale.x, 1e-5);
        EXPECT_NEAR(t.z, c.translation.z, 1e-6);
    }
    // A zero scale on Y flattens one axis, which leaves no direction to recover the rotation from.
    // The call has to fail before it writes, and the 9s show whether the scale output was touched.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXVECTOR3 untouched{9, 9, 9};
    EXPECT_EQ(D3DXMatrixDecompose(&untouched, nullptr, nullptr, &flat), D3DERR_INVALIDCALL);
    EXPECT_EQ(untouched, (D3DXVECTOR3{9, 9, 9}));
}

TEST(D3DXQuaternion, SlerpFollowsTheShorterArc)
{
    const D3DXQUATERNION start{}, quarter = AxisAngle({0, 0, 1}, kPi / 2);
    // Negating all four components gives the same rotation, but its dot product with the start is
    // -0.7071. Without flipping the sign, halfway would be a 135 degree turn the other way instead
    // of 45 degrees.
    const D3DXQUATERNION negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    for (const D3DXQUATERNION* end : {&quarter, &negated}) {
        D3DXQUATERNION half;
        D3DXQuaternionSlerp(&half, &start, end, 0.5f);
        D3DXMATRIX actual, expected;
        D3DXMatrixRotationQuaternion(&actual, &half);
        D3DXMatrixRotationZ(&expected, kPi / 4);
        GfxTest::ExpectMatrixNear(actual, expected, 1e-5);
    }
}

TEST(D3DXQuaternion, NormaliseGivesUnitLengthNearAndFarFromIt)
{
    // nearly puts a quaternion just off unit length. If such an input were passed through as
    // already normalised, a component of 0.5 would be off by 2e-5, which is 200 times the
    // tolerance below.
    const float nearly = 1 + 4e-5f, tiny = 1e-3f;
    // The all-zero quaternion has no length to divide by and is expected to come back as the
    // identity.
    const struct {
        D3DXQUATERNION in, out;
    } cases[] = {
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {{0.5f * nearly, 0.5f * nearly, -0.5f * nearly, 0.5f * nearly}, {0.5f, 0.5f, -0.5f, 0.5f}},
        {{0, 0.6f / nearly, 0, 0.8f / nearly}, {0, 0.6f, 0, 0.8f}},
        {{tiny, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        D3DXQUATERNION q;
        D3DXQuaternionNormalize(&q, &c.in);
        EXPECT_NEAR(q.x, c.out.x, 1e-7f) << c.in.x << " " << c.in.y << " " << c.in.z << " " << c.in.w;
        EXPECT_NEAR(q.y, c.out.y, 1e-7f);
        EXPECT_NEAR(q.z, c.out.z, 1e-7f);
        EXPECT_NEAR(q.w, c.out.w, 1e-7f);
    }
}

TEST(D3DXQuaternion, SlerpMatchesTheArcFormulaOverEveryAngle)
{
    // Arcs near, between and past the cosines where the weights change method, up to
    // nearly opposite rotations.
    for (const double angle : {0.0, 1e-4, 0.1, 0.48, 0.5, 1.0, 1.44, 1.45, 2.0, 3.0, 3.1}) {
        // Starting from a rotation that is not the identity makes all four components of both ends
        // take part in the interpolation.
        const D3DXQUATERNION a = AxisAngle({1, 2, 3}, 0.4f);
        const D3DXQUATERNION turn = AxisAngle({-2, 1, 0.5f}, static_cast<float>(angle));
        D3DXQUATERNION b;
        // b = turn * a, so the arc from a to b is `angle` (a rotation of that angle).
        b.w = turn.w * a.w - turn.x * a.x - turn.y * a.y - turn.z * a.z;
        b.x = turn.w * a.x + turn.x * a.w + turn.y * a.z - turn.z * a.y;
        b.y = turn.w * a.y - turn.x * a.z + turn.y * a.w + turn.z * a.x;
        b.z = turn.w * a.z + turn.x * a.y - turn.y * a.x + turn.z * a.w;
        // The reference is worked out in double so its own rounding stays well under the
        // tolerance. Rounding in the float inputs can push the dot product above 1, where acos
        // would return NaN, hence the clamp.
        const double cosine = std::min(1.0, double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
        // The arc between quaternions is half the rotation angle: an angle of 1.0 gives 0.5 here.
        // Even 3.1 gives 1.55, below a quarter circle, so the cosine stays positive and the plain
        // formula needs no sign flip.
        const double half = std::acos(cosine);
        for (const double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
            // For equal ends sin(half) is zero and the quotient would be 0 / 0, so the weights
            // fall back to 1 - t and t, the limit of the formula.
            const double wa = half > 1e-9 ? std::sin((1 - t) * half) / std::sin(half) : 1 - t;
            const double wb = half > 1e-9 ? std::sin(t * half) / std::sin(half) : t;
            D3DXQUATERNION actual;
            D3DXQuaternionSlerp(&actual, &a, &b, static_cast<float>(t));
            EXPECT_NEAR(actual.x, wa * a.x + wb * b.x, 2e-6) << angle << " at " << t;
            EXPECT_NEAR(actual.y, wa * a.y + wb * b.y, 2e-6) << angle << " at " << t;
            EXPECT_NEAR(actual.z, wa * a.z + wb * b.z, 2e-6) << angle << " at " << t;
            EXPECT_NEAR(actual.w, wa * a.w + wb * b.w, 2e-6) << angle << " at " << t;
        }
    }
}

TEST(D3DXKeyframedAnimationSet, SamplesKeysExactlyBetweenAndBeyond)
{
    auto set = MakeSet(D3DXPLAY_ONCE, 10, 1);
    AddMover(set.Get(), "bone");
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
    // Ten ticks at 10 a second make a period of one second. Position 0.25 is tick 2.5, a quarter
    // of the way, so x = 2.5 and the turn is 90 / 4 = 22.5 degrees. Times before the first key or
    // after the last hold that key's value.
    const struct {
        double seconds;
        float x;
        float angle;
    } cases[] = {{0, 0, 0}, {1, 10, kPi / 2}, {0.5, 5, kPi / 4}, {0.25, 2.5f, kPi / 8}, {-3, 0, 0}, {7, 10, kPi / 2}};
    for (const auto& c : cases) {
        D3DXVECTOR3 s, t;
        D3DXQUATERNION q;
        ASSERT_EQ(set->GetSRT(c.seconds, 0, &s, &q, &t), D3D_OK);
        EXPECT_EQ(s, (D3DXVECTOR3{1, 1, 1})) << "no scale keys: identity";
        EXPECT_NEAR(t.x, c.x, 1e-5) << c.seconds;
        D3DXMATRIX actual, expected;
        D3DXMatrixRotationQuaternion(&actual, &q);
        D3DXMatrixRotationZ(&expected, c.angle);
        GfxTest::ExpectMatrixNear(actual, expected, 1e-5);
    }
}

TEST(D3DXKeyframedAnimationSet, PlaybackMapsPositionsIntoThePeriod)
{
    // All positions refer to a one second period. Looping must wrap -0.25 up to 0.75 rather than
    // keep the sign of a remainder. Ping-pong runs backwards in the second period, so 1.25 maps to
    // 2 - 1.25 = 0.75, and forwards again in the third.
    const struct {
        D3DXPLAYBACK_TYPE playback;
        double position;
        double expected;
    } cases[] = {
        {D3DXPLAY_LOOP, 0.25, 0.25}, {D3DXPLAY_LOOP, 2.5, 0.5},      {D3DXPLAY_LOOP, -0.25, 0.75},
        {D3DXPLAY_ONCE, 0.25, 0.25}, {D3DXPLAY_ONCE, 2.5, 1.0},      {D3DXPLAY_ONCE, -1, 0},
        {D3DXPLAY_PINGPONG, 0.25, 0.25}, {D3DXPLAY_PINGPONG, 1.25, 0.75}, {D3DXPLAY_PINGPONG, 2.25, 0.25},
    };
    for (const auto& c : cases) {
        auto set = MakeSet(c.playback, 10, 1);
        AddMover(set.Get(), "bone");
        EXPECT_NEAR(set->GetPeriodicPosition(c.position), c.expected, 1e-9)
            << "playback " << c.playback << " at " << c.position;
    }
    auto empty = MakeSet(D3DXPLAY_LOOP, 10, 0);
    EXPECT_EQ(empty->GetPeriodicPosition(5), 0) << "a set without keys has no period to divide by";
}

TEST(D3DXKeyframedAnimationSet, RejectsBadCallsWithoutKeepingThem)
{
    ComPtr<ID3DXKeyframedAnimationSet> set;
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("s", 0, D3DXPLAY_LOOP, 1, 0, nullptr, set.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("s", 1, static_cast<D3DXPLAYBACK_TYPE>(7), 1, 0, nullptr, set.Receive()),
              D3DERR_INVALIDCALL);
    set = MakeSet(D3DXPLAY_LOOP, 1, 1);
    // A NaN compares false with every time, so a key carrying it could not be placed in order.
    const D3DXKEY_VECTOR3 nan[] = {{std::nanf(""), {}}};
    EXPECT_EQ(set->RegisterAnimationSRTKeys("a", 1, 0, 0, nan, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // This claims one scale key but passes no array to read it from.
    EXPECT_EQ(set->RegisterAnimationSRTKeys("a", 1, 0, 0, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The set has room for one animation, so the refused calls must not have used the slot;
    // registering "a" next depends on that.
    EXPECT_EQ(set->GetNumAnimations(), 0u);
    AddMover(set.Get(), "a");
    EXPECT_EQ(set->RegisterAnimationSRTKeys("b", 0, 0, 0, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL)
        << "the set holds one animation";
    // Starting from 9 shows that the successful lookup really wrote index 0.
    uint32_t index = 9;
    EXPECT_EQ(set->GetAnimationIndexByName("b", &index), D3DERR_NOTFOUND);
    EXPECT_EQ(set->GetAnimationIndexByName("a", &index), D3D_OK);
    EXPECT_EQ(index, 0u);
}

class D3DXAnimationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limits are four outputs, two animation sets, three tracks and four pending events.
        // The setup fills both set slots and two output slots, and the limits test counts on
        // exactly that.
        ASSERT_EQ(D3DXCreateAnimationController(4, 2, 3, 4, controller.Receive()), D3D_OK);
        near = MakeSet(D3DXPLAY_LOOP, 10, 1);
        AddMover(near.Get(), "bone", 10);
        far = MakeSet(D3DXPLAY_LOOP, 10, 1);
        AddMover(far.Get(), "bone", 30);
        ASSERT_EQ(controller->RegisterAnimationSet(near.Get()), D3D_OK);
        ASSERT_EQ(controller->RegisterAnimationSet(far.Get()), D3D_OK);
        D3DXMatrixTranslation(&still, 1, 2, 3);
        // The controller keeps these addresses and writes through them on each advance, so they
        // must be members that live as long as the tests use it. Null pointers ask for no separate
        // scale or rotation.
        ASSERT_EQ(controller->RegisterAnimationOutput("bone", &matrix, nullptr, nullptr, &translation), D3D_OK);
        ASSERT_EQ(controller->RegisterAnimationOutput("other", &still, nullptr, nullptr, nullptr), D3D_OK);
    }
    // Puts a track into a known state: after it, an advance of 0.5 at speed 1 lands on the middle
    // of the period whatever the track played before. Speed is not set here.
    void Play(uint32_t track, ID3DXKeyframedAnimationSet* set, float weight = 1)
    {
        ASSERT_EQ(controller->SetTrackAnimationSet(track, set), D3D_OK);
        ASSERT_EQ(controller->SetTrackPosition(track, 0), D3D_OK);
        ASSERT_EQ(controller->SetTrackWeight(track, weight), D3D_OK);
        ASSERT_EQ(controller->SetTrackEnable(track, true), D3D_OK);
    }
    float Weight(uint32_t track)
    {
        D3DXTRACK_DESC desc;
        EXPECT_EQ(controller->GetTrackDesc(track, &desc), D3D_OK);
        return desc.Weight;
    }

    ComPtr<ID3DXAnimationController> controller;
    ComPtr<ID3DXKeyframedAnimationSet> near, far;
    D3DXMATRIX matrix, still;
    D3DXVECTOR3 translation;
};

TEST_F(D3DXAnimationControllerTest, AdvancingWritesTheScaledRotatedTranslatedPose)
{
    Play(0, near.Get());
    ASSERT_EQ(controller->SetTrackSpeed(0, 2), D3D_OK);
    const D3DXMATRIX before = still;
    // Positions move by step times speed: 0.25 * 2 = 0.5 seconds into the set, while the
    // controller's own clock advances by the plain 0.25.
    ASSERT_EQ(controller->AdvanceTime(0.25, nullptr), D3D_OK);
    EXPECT_DOUBLE_EQ(controller->GetTime(), 0.25);
    // Speed 2: half the period, so x = 5 and a 45 degree turn.
    EXPECT_NEAR(translation.x, 5, 1e-5);
    GfxTest::ExpectMatrixNear(matrix, Srt({1, 1, 1}, AxisAngle({0, 0, 1}, kPi / 4), {5, 0, 0}), 1e-5);
    EXPECT_EQ(still, before) << "an output no track animates keeps its matrix";
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);  // position 1.5 wraps to 0.5
    EXPECT_NEAR(translation.x, 5, 1e-5);
}

TEST_F(D3DXAnimationControllerTest, TracksBlendByWeight)
{
    Play(0, near.Get(), 3);
    Play(1, far.Get(), 1);
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    // The weights are divided by their sum, giving 30 / 4 = 7.5. Both sets are 45 degrees into the
    // same turn, so blending leaves the rotation unchanged and only the translation shows the mix.
    EXPECT_NEAR(translation.x, (5 * 3 + 15 * 1) / 4.0, 1e-5);
    GfxTest::ExpectMatrixNear(matrix, Srt({1, 1, 1}, AxisAngle({0, 0, 1}, kPi / 4), translation), 1e-5);
    ASSERT_EQ(controller->SetTrackEnable(0, false), D3D_OK);
    // A zero step evaluates the outputs again without moving any track, so the change comes from
    // the disabled track alone.
    ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
    EXPECT_NEAR(translation.x, 15, 1e-5) << "a disabled track takes no part";
}

TEST_F(D3DXAnimationControllerTest, KeyedEventsRampWeightAndSwitchEnableAtTheirTimes)
{
    Play(0, near.Get());
    ASSERT_EQ(controller->KeyTrackWeight(0, 0, 0.1, 0.2, D3DXTRANSITION_LINEAR), D3D_OK);
    ASSERT_EQ(controller->KeyTrackEnable(0, false, 0.3), D3D_OK);
    // The ramp from 1 to 0 starts at 0.1 and lasts 0.2. The steps add up to 0.05, 0.15, 0.25 and
    // 0.3: before the ramp, a quarter through it, three quarters through it, and at its end, where
    // the disabling event is due as well.
    const struct {
        double step;
        float weight;
        bool enabled;
    } steps[] = {{0.05, 1, true}, {0.1, 0.75f, true}, {0.1, 0.25f, true}, {0.05, 0, false}};
    for (const auto& s : steps) {
        ASSERT_EQ(controller->AdvanceTime(s.step, nullptr), D3D_OK);
        D3DXTRACK_DESC desc;
        ASSERT_EQ(controller->GetTrackDesc(0, &desc), D3D_OK);
        EXPECT_NEAR(desc.Weight, s.weight, 1e-5) << "at " << controller->GetTime();
        EXPECT_EQ(desc.Enable, s.enabled) << "at " << controller->GetTime();
    }
    Play(1, far.Get());
    ASSERT_EQ(controller->KeyTrackWeight(1, 0, 1, 1, D3DXTRANSITION_LINEAR), D3D_OK);
    ASSERT_EQ(controller->UnkeyAllTrackEvents(1), D3D_OK);
    // The clock goes from 0.3 to 5.3, well past the end of the ramp at 2, so a surviving event
    // would have left the weight at 0.
    ASSERT_EQ(controller->AdvanceTime(5, nullptr), D3D_OK);
    EXPECT_EQ(Weight(1), 1) << "unkeyed events never run";
}

TEST_F(D3DXAnimationControllerTest, LimitsAndBadTracksAreRefused)
{
    EXPECT_EQ(controller->SetTrackSpeed(3, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(controller->KeyTrackEnable(3, true, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(controller->RegisterAnimationSet(near.Get()), D3DERR_INVALIDCALL) << "already registered";
    EXPECT_EQ(controller->RegisterAnimationSet(MakeSet(D3DXPLAY_LOOP, 1, 0).Get()), D3DERR_INVALIDCALL)
        << "room for two sets";
    // These events are due at time 10 and the clock stays at 0, so all four remain pending and
    // hold their slots.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(controller->KeyTrackEnable(0, true, 10), D3D_OK);
    EXPECT_EQ(controller->KeyTrackEnable(0, true, 10), D3DERR_INVALIDCALL) << "room for four events";
    // An output with no addresses at all still takes a slot. With "bone" and "other" from the
    // setup, "a" and "b" make four, and "c" finds no room.
    ASSERT_EQ(controller->RegisterAnimationOutput("a", nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(controller->RegisterAnimationOutput("b", nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(controller->RegisterAnimationOutput("c", nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(controller->AdvanceTime(std::nan(""), nullptr), D3DERR_INVALIDCALL);
    ComPtr<ID3DXAnimationController> none;
    EXPECT_EQ(D3DXCreateAnimationController(1, 1, 0, 1, none.Receive()), D3DERR_INVALIDCALL);
}

TEST_F(D3DXAnimationControllerTest, OutputsKeysAndSetsAddedWhilePlayingAreMatchedByName)
{
    // This set goes straight onto a track without being registered, since the setup has used both
    // set slots. Its second place is kept for the keys added below.
    auto set = MakeSet(D3DXPLAY_LOOP, 10, 2);
    AddMover(set.Get(), "bone");
    Play(0, set.Get());
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    EXPECT_NEAR(translation.x, 5, 1e-5);

    // An output registered later, then keys for it added to the playing set.
    D3DXMATRIX late = still;
    ASSERT_EQ(controller->RegisterAnimationOutput("late", &late, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
    EXPECT_EQ(late, still);
    const D3DXKEY_VECTOR3 scales[] = {{0, {2, 3, 4}}};
    const D3DXKEY_VECTOR3 moves[] = {{0, {7, 8, 9}}};
    const D3DXKEY_QUATERNION turns[] = {{0, AxisAngle({1, 0, 0}, 0.5f)}};
    ASSERT_EQ(set->RegisterAnimationSRTKeys("late", 1, 1, 1, scales, turns, moves, nullptr), D3D_OK);
    // Time stands still here, so the pose can change only if the controller notices the new
    // animation. A name match kept from the earlier advances would leave late as it was. Single
    // keys give a constant pose at any position.
    ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
    GfxTest::ExpectMatrixNear(late, Srt({2, 3, 4}, AxisAngle({1, 0, 0}, 0.5f), {7, 8, 9}), 1e-5);

    // Another set on the same track: its own animations drive the outputs.
    Play(0, far.Get());
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    EXPECT_NEAR(translation.x, 15, 1e-5);
}
