/*
 * Plays keyframed scale, rotation and translation and blends them into transforms owned by the
 * caller. A set holds named animations with their keys sorted by time; a controller matches its
 * outputs to them by name. AdvanceTime moves the clock, applies due events, advances the enabled
 * tracks and then samples and writes, so the registered output pointers must stay valid as long as
 * it is called. Positions are in seconds, folded into the set's period and turned into ticks for
 * the key search. The controller holds one reference to a set for its registration and another for
 * each track playing it.
 */
#include "platform/gfx/D3DXAnimation.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// A NaN time would break the ordering that the sort and the binary search rely on, and an infinite
// one would make the period infinite. An empty range passes, even with a null pointer.
template <class Key> bool TimesFinite(const Key* keys, uint32_t count)
{
    return std::all_of(keys, keys + count, [](const Key& key) { return std::isfinite(key.Time); });
}

// a + (b - a) t, a component at a time: the vector operators live in another file, and a
// call for each of them cost as much as the arithmetic, twice for every output a frame.
D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// Overloaded beside the vector version so that Sample can interpolate either key type; rotations
// go along the arc, not component by component.
D3DXQUATERNION Lerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t)
{
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &a, &b, t);
    return out;
}

// The keys bracketing `ticks`, interpolated; the first holds before it and the last after.
// Inlined into the per-output sampling: a frame calls it three times per output.
template <class Key, class Value> [[gnu::always_inline]] inline bool Sample(const std::vector<Key>& keys, float ticks,
                                                                           Value* out)
{
    // Leaves the output unwritten, so that SampleAt can put in the default for a channel without
    // keys.
    if (keys.empty()) return false;
    // These two end cases also protect the search: for a time strictly between the first and last
    // key, upper_bound can return neither begin nor end, so both neighbours exist.
    if (ticks <= keys.front().Time) {
        *out = keys.front().Value;
        return true;
    }
    if (ticks >= keys.back().Time) {
        *out = keys.back().Value;
        return true;
    }
    // Finds the first key later than the time. With keys at 0, 5, 5 and 10, time 5 picks the
    // second 5 and the 10, so two keys at one time make a clean jump.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), ticks, [](float t, const Key& key) { return t < key.Time; });
    const auto previous = next - 1;
    const float span = next->Time - previous->Time;
    // Fraction of the way to the next key: keys at 10 and 20 with time 15 give 0.5.
    const float t = span > 0 ? (ticks - previous->Time) / span : 0.0f;
    *out = Lerp(previous->Value, next->Value, t);
    return true;
}

// The sort is stable, so keys sharing a time keep the order they were given in, and that order
// decides which side of a jump each one is on.
template <class Key> std::vector<Key> Sorted(const Key* keys, uint32_t count)
{
    std::vector<Key> sorted(keys, keys + count);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
    return sorted;
}

}  // namespace

// The length in seconds: a last key at 60 ticks with 30 ticks per second gives 2.
double ID3DXKeyframedAnimationSet::GetPeriod() const { return periodTicks_ / ticksPerSecond_; }

// Folds a running position into the period. With a period of 2, position 5 becomes 2 when played
// once, 1 when looping and 1 in ping-pong.
double ID3DXKeyframedAnimationSet::GetPeriodicPosition(double position) const
{
    const double period = GetPeriod();
    // Written as a negated comparison so that a NaN period is caught along with zero; fmod by zero
    // would yield NaN.
    if (!(period > 0) || !std::isfinite(position)) return 0;
    switch (playback_) {
    case D3DXPLAY_ONCE:
        return std::clamp(position, 0.0, period);
    case D3DXPLAY_PINGPONG: {
        double p = std::fmod(position, 2 * period);
        // fmod keeps the sign of the position, so negative ones are shifted up by one full cycle.
        // With a period of 2, -1 becomes 3 here, and the next line mirrors it to 1.
        if (p < 0) p += 2 * period;
        return p > period ? 2 * period - p : p;
    }
    case D3DXPLAY_LOOP:
    default: {
        double p = std::fmod(position, period);
        if (p < 0) p += period;
        // The end of the period wraps to the start: with a period of 2, position 2 gives 0 and
        // -0.5 gives 1.5.
        return p;
    }
    }
}

// The first animation of that name wins. The index pointer may be null when only the existence of
// the name matters.
HRESULT ID3DXKeyframedAnimationSet::GetAnimationIndexByName(const std::string& name, uint32_t* index) const
{
    for (size_t i = 0; i < animations_.size(); ++i) {
        if (animations_[i].name == name) {
            if (index) *index = static_cast<uint32_t>(i);
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

// Does not check the index; GetSRT tests it first and the controller takes it from its binding.
[[gnu::always_inline]] inline void ID3DXKeyframedAnimationSet::SampleAt(uint32_t index, float ticks, D3DXVECTOR3& scale,
                                                 D3DXQUATERNION& rotation, D3DXVECTOR3& translation) const
{
    const Animation& animation = animations_[index];
    // The default scale has to be one, since zero would collapse the output.
    if (!Sample(animation.scales, ticks, &scale)) scale = {1, 1, 1};
    if (!Sample(animation.rotations, ticks, &rotation)) rotation = {};
    if (!Sample(animation.translations, ticks, &translation)) translation = {};
}

HRESULT ID3DXKeyframedAnimationSet::GetSRT(double periodicPosition, uint32_t index, D3DXVECTOR3* scale,
                                           D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const
{
    if (index >= animations_.size()) return D3DERR_INVALIDCALL;
    // Sampled into locals so that each of the three output pointers may be null. The position is
    // not folded here: one past the last key just holds that key.
    D3DXVECTOR3 s, t;
    D3DXQUATERNION q;
    SampleAt(index, Ticks(periodicPosition), s, q, t);
    if (scale) *scale = s;
    if (rotation) *rotation = q;
    if (translation) *translation = t;
    return D3D_OK;
}

HRESULT ID3DXKeyframedAnimationSet::RegisterAnimationSRTKeys(const std::string& name, uint32_t scaleKeys,
                                                             uint32_t rotationKeys, uint32_t translationKeys,
                                                             const D3DXKEY_VECTOR3* scales,
                                                             const D3DXKEY_QUATERNION* rotations,
                                                             const D3DXKEY_VECTOR3* translations, uint32_t* index)
{
    // All checks come before the first change, so a refused registration leaves the set and its
    // period as they were.
    if (animations_.size() >= capacity_) return D3DERR_INVALIDCALL;
    if ((scaleKeys && !scales) || (rotationKeys && !rotations) || (translationKeys && !translations))
        return D3DERR_INVALIDCALL;
    if (!TimesFinite(scales, scaleKeys) || !TimesFinite(rotations, rotationKeys) ||
        !TimesFinite(translations, translationKeys))
        return D3DERR_INVALIDCALL;
    Animation animation{name, Sorted(scales, scaleKeys), Sorted(rotations, rotationKeys),
                        Sorted(translations, translationKeys)};
    // Kept as unit quaternions, so every sample is one (a zero key becomes the identity).
    for (D3DXKEY_QUATERNION& key : animation.rotations) D3DXQuaternionNormalize(&key.Value, &key.Value);
    // The keys are sorted, so the last one is the latest. The period belongs to the whole set:
    // scales ending at 30 ticks and rotations at 50 give 50, and a longer animation added later
    // extends it for the earlier ones too.
    for (const auto* keys : {&animation.scales, &animation.translations})
        if (!keys->empty()) periodTicks_ = std::max(periodTicks_, keys->back().Time);
    if (!animation.rotations.empty()) periodTicks_ = std::max(periodTicks_, animation.rotations.back().Time);
    if (index) *index = static_cast<uint32_t>(animations_.size());
    animations_.push_back(std::move(animation));
    return D3D_OK;
}

HRESULT D3DXCreateKeyframedAnimationSet(const std::string& name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        uint32_t numAnimations, uint32_t numCallbackKeys, const void* callbackKeys,
                                        ID3DXKeyframedAnimationSet** out)
{
    // The negated comparison also refuses a NaN rate. Past this point the rate is above zero, so
    // GetPeriod can divide by it.
    if (!out || !(ticksPerSecond > 0) || playback > D3DXPLAY_PINGPONG || numCallbackKeys != 0 || callbackKeys)
        return D3DERR_INVALIDCALL;
    auto* set = new ID3DXKeyframedAnimationSet();
    set->name_ = name;
    set->ticksPerSecond_ = ticksPerSecond;
    set->playback_ = playback;
    set->capacity_ = numAnimations;
    // Registration stops at the same number, so the vector does not have to grow again.
    set->animations_.reserve(numAnimations);
    *out = set;
    return D3D_OK;
}

// Registration and tracks took their references separately, so a set that is both registered and
// playing is released once for each.
ID3DXAnimationController::~ID3DXAnimationController()
{
    for (ID3DXKeyframedAnimationSet* set : sets_) set->Release();
    for (Track& track : tracks_)
        if (track.set) track.set->Release();
}

// The output pointers are borrowed, and any of them may be null to skip that form. Both vectors
// must grow together, because Bind finds the name of output o at the same index.
HRESULT ID3DXAnimationController::RegisterAnimationOutput(const std::string& name, D3DXMATRIX* matrix,
                                                          D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                                                          D3DXVECTOR3* translation)
{
    if (outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
    outputs_.push_back({matrix, scale, rotation, translation});
    outputNames_.push_back(name);
    return D3D_OK;
}

// A set can be registered once only. Registering does not make it play; that takes
// SetTrackAnimationSet.
HRESULT ID3DXAnimationController::RegisterAnimationSet(ID3DXKeyframedAnimationSet* set)
{
    if (!set || sets_.size() >= maxSets_ || std::find(sets_.begin(), sets_.end(), set) != sets_.end())
        return D3DERR_INVALIDCALL;
    set->AddRef();
    sets_.push_back(set);
    return D3D_OK;
}

HRESULT ID3DXAnimationController::AdvanceTime(double elapsed, const void*)
{
    // A NaN or infinite step would stay in time_ and in the track positions for good.
    if (!std::isfinite(elapsed)) return D3DERR_INVALIDCALL;
    time_ += elapsed;
    // Events run before the positions move: a track enabled in this step advances by the whole
    // elapsed time, and one disabled in it stays where it was.
    RunEvents();
    // Positions keep running without being folded; WriteOutputs folds them when it samples,
    // because the period depends on the set.
    for (Track& track : tracks_)
        if (track.desc.Enable) track.desc.Position += elapsed * track.desc.Speed;
    WriteOutputs();
    return D3D_OK;
}

// Events are applied in the order they were queued, not by start time, so when two fall due on one
// track in the same step the later queued one has the last word.
void ID3DXAnimationController::RunEvents()
{
    for (auto event = events_.begin(); event != events_.end();) {
        if (time_ < event->start) {
            ++event;
            continue;
        }
        D3DXTRACK_DESC& desc = tracks_[event->track].desc;
        bool done = true;
        if (!event->isWeight) {
            desc.Enable = event->enable;
        } else {
            // The starting weight is taken when the ramp first runs, not when it was queued, so it
            // continues from whatever weight the track has by then.
            if (!event->begun) {
                event->begun = true;
                event->from = desc.Weight;
            }
            // A ramp from 1 to 0 starting at 2 and lasting 4 has progress 0.25 and weight 0.75 at
            // time 3. A zero duration completes at once.
            const double progress = event->duration > 0 ? (time_ - event->start) / event->duration : 1.0;
            done = progress >= 1;
            // The end value is assigned directly, so it is reached exactly even when a step
            // overshoots the end.
            desc.Weight = done ? event->weight
                               : event->from + (event->weight - event->from) * static_cast<float>(progress);
        }
        // erase returns the event after the removed one, so the loop must not step again in that
        // case.
        event = done ? events_.erase(event) : event + 1;
    }
}

// The track must have a set. The binding is rebuilt when the set, its animation count or the
// output count differs from last time; comparing counts is enough as both lists grow by appending.
// An output without a matching animation gets -1.
const std::vector<int32_t>& ID3DXAnimationController::Bind(Track& track)
{
    // Outputs and a set's animations are matched by name once, not every frame.
    if (track.boundSet != track.set || track.boundAnimations != track.set->GetNumAnimations() ||
        track.binding.size() != outputs_.size()) {
        track.binding.resize(outputs_.size());
        for (size_t o = 0; o < outputs_.size(); ++o) {
            uint32_t index = 0;
            track.binding[o] =
                track.set->GetAnimationIndexByName(outputNames_[o], &index) == D3D_OK ? static_cast<int32_t>(index) : -1;
        }
        track.boundSet = track.set;
        track.boundAnimations = track.set->GetNumAnimations();
    }
    return track.binding;
}

void ID3DXAnimationController::WriteOutputs()
{
    // The list is a member, so its storage is reused from frame to frame.
    playing_.clear();
    for (Track& track : tracks_) {
        // The negated test drops zero, negative and NaN weights, so each track in the list adds a
        // positive amount to the total.
        if (!track.desc.Enable || !track.set || !(track.desc.Weight > 0)) continue;
        // The list stores a bare pointer into the track's own binding, which holds because each
        // track is bound once here and no binding changes before the outputs are written.
        playing_.push_back({track.set, track.set->Ticks(track.set->GetPeriodicPosition(track.desc.Position)),
                            track.desc.Weight, Bind(track).data()});
    }
    for (size_t o = 0; o < outputs_.size(); ++o) {
        const Output& output = outputs_[o];
        D3DXVECTOR3 scale{}, translation{};
        // Starts at all zeros rather than the identity because the blend below adds weighted
        // quaternions to it.
        D3DXQUATERNION rotation{0, 0, 0, 0};
        if (playing_.size() == 1) {
            // One track: its sample as it is (the weight divides out; samples are unit).
            const int32_t index = playing_[0].binding[o];
            // An output that nothing animates is skipped, so the caller's transform keeps its
            // earlier value.
            if (index < 0) continue;
            playing_[0].set->SampleAt(static_cast<uint32_t>(index), playing_[0].ticks, scale, rotation, translation);
        } else {
            float total = 0;
            D3DXQUATERNION first{};
            for (const Playing& playing : playing_) {
                const int32_t index = playing.binding[o];
                if (index < 0) continue;
                D3DXVECTOR3 s, t;
                D3DXQUATERNION q;
                playing.set->SampleAt(static_cast<uint32_t>(index), playing.ticks, s, q, t);
                const float w = playing.weight;
                if (total == 0) first = q;
                // q and -q are the same rotation, but summed with opposite signs they cancel:
                // (0,0,0,1) and (0,0,0,-1) with equal weights give zero. Each sample is therefore
                // flipped to the side of the first one.
                if (first.x * q.x + first.y * q.y + first.z * q.z + first.w * q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
                scale = scale + s * w;
                translation = translation + t * w;
                rotation = {rotation.x + q.x * w, rotation.y + q.y * w, rotation.z + q.z * w, rotation.w + q.w * w};
                total += w;
            }
            // Reached when no track plays or none animates this output; it also prevents the
            // division by zero below.
            if (total == 0) continue;
            // The weights need not add up to one: translations 0 and 8 with weights 1 and 3 give
            // 24 / 4 = 6.
            scale = scale * (1 / total);
            translation = translation * (1 / total);
            // Normalizing removes the weight total as well, so the rotation needs no division.
            D3DXQuaternionNormalize(&rotation, &rotation);
        }
        if (output.scale) *output.scale = scale;
        if (output.rotation) *output.rotation = rotation;
        if (output.translation) *output.translation = translation;
        if (output.matrix) {
            // S x R(q) x T: the rows of R(q) as D3DXMatrixRotationQuaternion builds them,
            // scaled by S, then T as the last row (what the two products give, without
            // their multiplications by 0 and 1), written once.
            const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
            *output.matrix = {{{(1 - 2 * (y * y + z * z)) * scale.x, 2 * (x * y + z * w) * scale.x,
                                2 * (x * z - y * w) * scale.x, 0},
                               {2 * (x * y - z * w) * scale.y, (1 - 2 * (x * x + z * z)) * scale.y,
                                2 * (y * z + x * w) * scale.y, 0},
                               {2 * (x * z + y * w) * scale.z, 2 * (y * z - x * w) * scale.z,
                                (1 - 2 * (x * x + y * y)) * scale.z, 0},
                               {translation.x, translation.y, translation.z, 1}}};
        }
    }
}

HRESULT ID3DXAnimationController::SetTrackAnimationSet(uint32_t track, ID3DXKeyframedAnimationSet* set)
{
    if (!TrackValid(track)) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped, so setting the set a track already
    // has cannot destroy it in between. Null empties the track.
    if (set) set->AddRef();
    if (tracks_[track].set) tracks_[track].set->Release();
    tracks_[track].set = set;
    // A new set is matched to the outputs again, even one at a freed set's address.
    tracks_[track].boundSet = nullptr;
    return D3D_OK;
}

HRESULT ID3DXAnimationController::SetTrackPosition(uint32_t track, double position)
{
    return ChangeTrack(track, [&](D3DXTRACK_DESC& desc) { desc.Position = position; });
}

HRESULT ID3DXAnimationController::SetTrackSpeed(uint32_t track, float speed)
{
    return ChangeTrack(track, [&](D3DXTRACK_DESC& desc) { desc.Speed = speed; });
}

// A weight ramp already running on the track overwrites this value at the next AdvanceTime;
// UnkeyAllTrackEvents stops it first.
HRESULT ID3DXAnimationController::SetTrackWeight(uint32_t track, float weight)
{
    return ChangeTrack(track, [&](D3DXTRACK_DESC& desc) { desc.Weight = weight; });
}

HRESULT ID3DXAnimationController::SetTrackEnable(uint32_t track, bool enable)
{
    return ChangeTrack(track, [&](D3DXTRACK_DESC& desc) { desc.Enable = enable; });
}

HRESULT ID3DXAnimationController::GetTrackDesc(uint32_t track, D3DXTRACK_DESC* desc) const
{
    if (!TrackValid(track) || !desc) return D3DERR_INVALIDCALL;
    *desc = tracks_[track].desc;
    return D3D_OK;
}

// No reference is added for the caller, so the pointer is good only as long as something else
// holds the set.
ID3DXKeyframedAnimationSet* ID3DXAnimationController::GetTrackAnimationSet(uint32_t track) const
{
    return TrackValid(track) ? tracks_[track].set : nullptr;
}

// The start is measured on the controller's clock, not the track's position; one already past
// takes effect at the next AdvanceTime. A finished event frees its slot under maxEvents_.
HRESULT ID3DXAnimationController::KeyTrackEnable(uint32_t track, bool enable, double startTime)
{
    if (!TrackValid(track) || events_.size() >= maxEvents_) return D3DERR_INVALIDCALL;
    events_.push_back({track, false, enable, 0, startTime, 0});
    return D3D_OK;
}

// The ramp is linear whichever transition type is passed.
HRESULT ID3DXAnimationController::KeyTrackWeight(uint32_t track, float weight, double startTime, double duration,
                                                 D3DXTRANSITION_TYPE)
{
    if (!TrackValid(track) || events_.size() >= maxEvents_) return D3DERR_INVALIDCALL;
    events_.push_back({track, true, false, weight, startTime, duration});
    return D3D_OK;
}

// Cancelling a running ramp leaves the weight at the value it had reached.
HRESULT ID3DXAnimationController::UnkeyAllTrackEvents(uint32_t track)
{
    if (!TrackValid(track)) return D3DERR_INVALIDCALL;
    std::erase_if(events_, [track](const Event& event) { return event.track == track; });
    return D3D_OK;
}

HRESULT D3DXCreateAnimationController(uint32_t maxOutputs, uint32_t maxSets, uint32_t maxTracks, uint32_t maxEvents,
                                      ID3DXAnimationController** out)
{
    if (!out || maxTracks == 0) return D3DERR_INVALIDCALL;
    auto* controller = new ID3DXAnimationController();
    controller->maxOutputs_ = maxOutputs;
    controller->maxSets_ = maxSets;
    controller->maxEvents_ = maxEvents;
    // All tracks exist from the start, without a set, and the track count stays fixed, so indices
    // remain usable for the controller's lifetime.
    controller->tracks_.resize(maxTracks);
    controller->outputs_.reserve(maxOutputs);
    controller->outputNames_.reserve(maxOutputs);
    *out = controller;
    return D3D_OK;
}

}  // namespace Platform
