// The D3DX keyframe engine: keyframed animation sets and the controller that plays them
// on up to a fixed number of tracks, writing the sampled transforms to registered outputs.
//
// Key times are ticks; a track's position is seconds, so ticks = seconds x ticks per
// second. A set's period is its largest key time. Looping sets wrap their position over
// the period, once sets clamp to it and ping-pong sets reflect over twice the period.
// Before the first key the first holds, after the last the last. Scale and translation
// interpolate linearly, rotation along the shorter arc. An output's matrix is
// S x R(q) x T; a missing channel is identity (zero translation).
#pragma once

#include "platform/Unknown.h"
#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum D3DXPLAYBACK_TYPE : uint32_t { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };

struct D3DXKEY_VECTOR3 {
    float Time = 0;
    D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
    float Time = 0;
    D3DXQUATERNION Value;
};

class ID3DXKeyframedAnimationSet : public Unknown {
public:
    const std::string& GetName() const { return name_; }
    double GetTicksPerSecond() const { return ticksPerSecond_; }
    D3DXPLAYBACK_TYPE GetPlaybackType() const { return playback_; }
    // Seconds.
    double GetPeriod() const;
    // A track position (seconds) mapped into the period (seconds) by the playback type.
    double GetPeriodicPosition(double position) const;
    uint32_t GetNumAnimations() const { return static_cast<uint32_t>(animations_.size()); }
    // D3DERR_NOTFOUND when no animation has the name.
    HRESULT GetAnimationIndexByName(const std::string& name, uint32_t* index) const;
    // Samples animation `index` at a periodic position (seconds). Channels the animation
    // has no keys for come back as identity.
    HRESULT GetSRT(double periodicPosition, uint32_t index, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) const;
    // Copies the keys; a count of 0 allows a null array. D3DERR_INVALIDCALL when the set is
    // full, a count is non-zero with a null array, or a key time is not finite.
    HRESULT RegisterAnimationSRTKeys(const std::string& name, uint32_t scaleKeys, uint32_t rotationKeys,
                                     uint32_t translationKeys, const D3DXKEY_VECTOR3* scales,
                                     const D3DXKEY_QUATERNION* rotations, const D3DXKEY_VECTOR3* translations,
                                     uint32_t* index);

private:
    friend HRESULT D3DXCreateKeyframedAnimationSet(const std::string&, double, D3DXPLAYBACK_TYPE, uint32_t, uint32_t,
                                                   const void*, ID3DXKeyframedAnimationSet**);
    // The controller samples through SampleAt, without GetSRT's checks, once per output.
    friend class ID3DXAnimationController;
    ID3DXKeyframedAnimationSet() = default;
    // Animation `index` (which must exist) at a time in ticks.
    void SampleAt(uint32_t index, float ticks, D3DXVECTOR3& scale, D3DXQUATERNION& rotation,
                  D3DXVECTOR3& translation) const;
    float Ticks(double periodicPosition) const { return static_cast<float>(periodicPosition * ticksPerSecond_); }
    struct Animation {
        std::string name;
        std::vector<D3DXKEY_VECTOR3> scales;
        std::vector<D3DXKEY_QUATERNION> rotations;
        std::vector<D3DXKEY_VECTOR3> translations;
    };
    std::string name_;
    double ticksPerSecond_ = 1;
    D3DXPLAYBACK_TYPE playback_ = D3DXPLAY_LOOP;
    uint32_t capacity_ = 0;
    float periodTicks_ = 0;
    std::vector<Animation> animations_;
};

// Callback keys are not kept yet: their count must be 0. D3DERR_INVALIDCALL for a ticks
// per second that is not positive or an unknown playback type.
HRESULT D3DXCreateKeyframedAnimationSet(const std::string& name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        uint32_t numAnimations, uint32_t numCallbackKeys, const void* callbackKeys,
                                        ID3DXKeyframedAnimationSet** out);

enum D3DXTRANSITION_TYPE : uint32_t { D3DXTRANSITION_LINEAR = 0, D3DXTRANSITION_EASEINEASEOUT = 1 };

struct D3DXTRACK_DESC {
    float Weight = 1;
    float Speed = 1;
    double Position = 0;
    bool Enable = false;
};

// Tracks blend as a weighted sum of scale and translation and a normalised weighted sum
// of the rotations (each turned to the first one's hemisphere), the weights divided by
// their total. An output that no enabled, weighted track animates keeps its values.
class ID3DXAnimationController : public Unknown {
public:
    // Any of the four may be null for a channel not wanted. D3DERR_INVALIDCALL when full.
    HRESULT RegisterAnimationOutput(const std::string& name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                    D3DXQUATERNION* rotation, D3DXVECTOR3* translation);
    // Takes a reference. D3DERR_INVALIDCALL when full or already registered.
    HRESULT RegisterAnimationSet(ID3DXKeyframedAnimationSet* set);
    uint32_t GetNumAnimationSets() const { return static_cast<uint32_t>(sets_.size()); }
    uint32_t GetMaxNumTracks() const { return static_cast<uint32_t>(tracks_.size()); }

    // Moves the global time on, runs the track events that fall due, moves every enabled
    // track's position by elapsed x speed, then writes the outputs. The handler is unused.
    HRESULT AdvanceTime(double elapsed, const void* handler);
    double GetTime() const { return time_; }

    // All D3DERR_INVALIDCALL for a track past the last.
    HRESULT SetTrackAnimationSet(uint32_t track, ID3DXKeyframedAnimationSet* set);
    HRESULT SetTrackPosition(uint32_t track, double position);
    HRESULT SetTrackSpeed(uint32_t track, float speed);
    HRESULT SetTrackWeight(uint32_t track, float weight);
    HRESULT SetTrackEnable(uint32_t track, bool enable);
    HRESULT GetTrackDesc(uint32_t track, D3DXTRACK_DESC* desc) const;
    ID3DXKeyframedAnimationSet* GetTrackAnimationSet(uint32_t track) const;
    // Events at global times; D3DERR_INVALIDCALL also when the event list is full.
    HRESULT KeyTrackEnable(uint32_t track, bool enable, double startTime);
    // The weight ramps linearly from its value at startTime to `weight` over `duration`.
    HRESULT KeyTrackWeight(uint32_t track, float weight, double startTime, double duration,
                           D3DXTRANSITION_TYPE transition);
    HRESULT UnkeyAllTrackEvents(uint32_t track);

protected:
    ~ID3DXAnimationController() override;

private:
    friend HRESULT D3DXCreateAnimationController(uint32_t, uint32_t, uint32_t, uint32_t, ID3DXAnimationController**);
    ID3DXAnimationController() = default;
    // Where a frame writes an output; its name, needed only to bind it, is kept apart in
    // outputNames_, so that a frame's walk over a crowd's outputs reads half the memory.
    struct Output {
        D3DXMATRIX* matrix;
        D3DXVECTOR3* scale;
        D3DXQUATERNION* rotation;
        D3DXVECTOR3* translation;
    };
    struct Track {
        ID3DXKeyframedAnimationSet* set = nullptr;
        D3DXTRACK_DESC desc;
        // Output index -> the set's animation of that name (-1 for none), valid for the
        // set and the output and animation counts it was made with.
        std::vector<int32_t> binding;
        const ID3DXKeyframedAnimationSet* boundSet = nullptr;
        uint32_t boundAnimations = 0;
    };
    struct Playing {
        const ID3DXKeyframedAnimationSet* set;
        float ticks;
        float weight;
        const int32_t* binding;
    };
    struct Event {
        uint32_t track;
        bool isWeight;
        bool enable;
        float weight;
        double start;
        double duration;
        bool begun = false;
        float from = 0;
    };
    bool TrackValid(uint32_t track) const { return track < tracks_.size(); }
    template <class Change> HRESULT ChangeTrack(uint32_t track, Change&& change)
    {
        if (!TrackValid(track)) return D3DERR_INVALIDCALL;
        change(tracks_[track].desc);
        return D3D_OK;
    }
    void RunEvents();
    void WriteOutputs();
    const std::vector<int32_t>& Bind(Track& track);

    uint32_t maxOutputs_ = 0, maxSets_ = 0, maxEvents_ = 0;
    double time_ = 0;
    std::vector<Output> outputs_;
    std::vector<std::string> outputNames_;
    std::vector<ID3DXKeyframedAnimationSet*> sets_;
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    std::vector<Playing> playing_;
};

// D3DERR_INVALIDCALL when there are no tracks.
HRESULT D3DXCreateAnimationController(uint32_t maxOutputs, uint32_t maxSets, uint32_t maxTracks, uint32_t maxEvents,
                                      ID3DXAnimationController** out);

}  // namespace Platform
