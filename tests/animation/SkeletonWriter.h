// Writes skeleton files from a description, so tests state the rig rather than bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TestSupport {

// Describes a skeleton as plain structs and turns it into the bytes of a skeleton file.
// SkeletonFile gathers bones, lights and animations, whose tracks hold timed keys, and Write emits
// them in file order with each count ahead of its data. Rig returns a small ready-made skeleton
// for tests to share.
struct SkeletonKey {
    float time;
    float x, y, z, w = 0;
};

struct SkeletonTrack {
    uint8_t kind = 0;  // 0 a bone, else a light
    uint32_t target = 0;
    std::vector<SkeletonKey> scales, rotations, translations;
    std::vector<SkeletonKey> auxScales, auxRotations, auxTranslations;
};

struct SkeletonAnimation {
    std::string name;
    char playback = 'l';
    uint8_t ticksPerSecond = 10;
    // Written as given and not worked out from the tracks, so whoever fills in the auxiliary lists
    // sets it too, as Rig does with 2 for its two such tracks.
    uint8_t auxiliaryTracks = 0;
    std::vector<SkeletonTrack> tracks;
};

struct SkeletonBone {
    std::string name;
    // Indices into the bone list; 255 means there is none.
    uint8_t sibling = 255, child = 255;
    float x = 0, y = 0, z = 0;  // the local transform is this translation
};

struct SkeletonLight {
    std::string name;
    uint8_t type = 0;
    uint32_t colour = 0;
};

struct SkeletonFile {
    uint8_t version = 3;
    uint8_t nonSkinning = 0;
    std::vector<SkeletonBone> bones;
    std::vector<SkeletonLight> lights;
    std::vector<SkeletonAnimation> animations;

    std::vector<uint8_t> Write() const
    {
        std::vector<uint8_t> out;
        // Keeps the low 8 bits only, so a list or name of 256 entries would be written with a
        // length of 0.
        auto u8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
        // Low byte first. The comma operator runs left to right, which fixes the byte order here
        // and in the lists of calls below.
        auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
        auto u32 = [&](uint32_t v) { u16(v), u16(v >> 16); };
        auto f32 = [&](float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            u32(bits);
        };
        auto text = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
        // Version 2 stores key counts and key times in 16 bits, so a time loses its fraction
        // there. Other versions use a 32-bit count and a float time.
        auto count = [&](size_t n) { version == 2 ? u16(static_cast<uint32_t>(n)) : u32(static_cast<uint32_t>(n)); };
        auto keys = [&](const std::vector<SkeletonKey>& list, bool rotation) {
            for (const SkeletonKey& k : list) {
                version == 2 ? u16(static_cast<uint32_t>(k.time)) : f32(k.time);
                f32(k.x), f32(k.y), f32(k.z);
                // Only rotation keys carry a fourth component; w is ignored for scales and
                // translations.
                if (rotation) f32(k.w);
            }
        };
        u8(version), u8(static_cast<uint32_t>(bones.size())), u8(nonSkinning);
        u32(static_cast<uint32_t>(animations.size())), u8(static_cast<uint32_t>(lights.size()));
        for (const SkeletonBone& b : bones) {
            u8(b.sibling), u8(b.child);
            // An identity matrix with the translation in its last four values, at positions 12 to
            // 14.
            const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, b.x, b.y, b.z, 1};
            for (float v : m) f32(v);
            u8(static_cast<uint32_t>(b.name.size())), text(b.name);
        }
        for (const SkeletonLight& l : lights) {
            // The name's length comes first, but its characters follow only after the other fields
            // of the light.
            u8(static_cast<uint32_t>(l.name.size())), u8(l.type), u32(l.colour);
            for (int i = 0; i < 9; ++i) f32(static_cast<float>(i));
            u8(0), text(l.name);
        }
        for (const SkeletonAnimation& a : animations) {
            u8(static_cast<uint32_t>(a.tracks.size())), u8(a.auxiliaryTracks), u8(a.ticksPerSecond);
            u8(static_cast<uint8_t>(a.playback)), u8(static_cast<uint32_t>(a.name.size())), text(a.name);
            for (const SkeletonTrack& t : a.tracks) {
                u8(t.kind), u32(t.target);
                // All six counts come before the first key, and the keys below must follow in the
                // same order of lists.
                for (const auto* list : {&t.scales, &t.rotations, &t.translations, &t.auxScales, &t.auxRotations,
                                         &t.auxTranslations})
                    count(list->size());
                keys(t.scales, false), keys(t.rotations, true), keys(t.translations, false);
                keys(t.auxScales, false), keys(t.auxRotations, true), keys(t.auxTranslations, false);
            }
        }
        return out;
    }
};

// "root" with child "R_Weapon" (1 along x), a light "lamp"; "Idle" loops moving the
// weapon 0 -> 10 along y over ticks 0..10 and carries "_aux" keys on the weapon and the
// lamp; "Attack" plays once, moving the root.
inline SkeletonFile Rig(uint8_t version = 3)
{
    SkeletonFile file;
    file.version = version;
    file.bones = {{"root", 255, 1, 0, 0, 0}, {"R_Weapon", 255, 255, 1, 0, 0}};
    file.lights = {{"lamp", 1, 0x00FF8000}};
    // Kind 0 with target 1 is the bone R_Weapon. The last list is the auxiliary translation, a
    // single key at tick 0 holding (1, 2, 3).
    SkeletonTrack weapon{0, 1, {}, {}, {{0, 0, 0, 0}, {10, 0, 10, 0}}, {}, {}, {{0, 1, 2, 3}}};
    SkeletonTrack lamp{1, 0, {}, {}, {}, {}, {}, {{0, 4, 5, 6}}};
    file.animations.push_back({"Idle", 'l', 10, 2, {weapon, lamp}});
    // At 10 ticks per second the root takes 2 seconds to move 4 along z.
    SkeletonTrack root{0, 0, {}, {}, {{0, 0, 0, 0}, {20, 0, 0, 4}}, {}, {}, {}};
    file.animations.push_back({"Attack", 'o', 10, 0, {root}});
    return file;
}

}  // namespace TestSupport
