// Writes tile mesh and fixed mesh files from a description, so tests state the mesh
// rather than bytes.
#pragma once

#include "platform/Bytes.h"

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MeshTest {

// A light record of a mesh: kind (0 spot), colour, position, direction, range.
inline std::array<uint8_t, 45> LightRecord(uint32_t kind, float x)
{
    // The fields add up to 4 + 4 + 24 + 12 + 1 = 45 bytes, which the copy below relies on: a field
    // added or dropped here must change the array size too.
    Platform::ByteWriter w;
    w.U32(kind);
    w.U32(0x00FF0000);
    for (float v : {x, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f}) w.F32(v);
    w.U32(std::bit_cast<uint32_t>(5.0f));
    w.U32(std::bit_cast<uint32_t>(0.3f));
    w.F32(0.6f);
    w.U8(0);
    std::array<uint8_t, 45> record{};
    std::memcpy(record.data(), w.Data().data(), record.size());
    return record;
}

// The last two fields reach the file only when the mesh is not written with fromDescription.
struct Segment {
    std::array<float, 6> box{};  // x min, x max, y min, y max, z min, z max
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t material = 0xFFFFFFFF;  // string pool offsets
    uint32_t mask = 0xFFFFFFFF;
};

// Vertex and triangle counts stand apart from the segment lists, and Write does not compare them,
// so a test can state a file whose parts disagree. The pool is stored exactly as given: the test
// places its strings and works out the offsets for the segments itself.
struct TileMeshFile {
    uint8_t version = 2;
    bool fromDescription = false;  // version 1 records without strings
    std::array<float, 6> box{0, 250, 0, 250, -10, 0};
    std::vector<Segment> normal;
    uint32_t normalVertices = 0;
    uint32_t normalTriangles = 0;
    std::vector<Segment> ground;
    uint32_t groundVertices = 0;
    uint32_t groundTriangles = 0;
    uint32_t format = 1;
    std::vector<std::array<uint8_t, 45>> lights;
    std::wstring pool;
    // Index width in bytes of each part (the reader's rule is not repeated here).
    uint32_t normalIndexSize = 2;
    uint32_t groundIndexSize = 2;

    std::vector<uint8_t> Write() const
    {
        // Bytes per ground vertex, picked by the format modulo 8: format 1 gives 40 bytes, and so
        // does format 9. Normal vertices take 48 whatever the format is.
        static constexpr uint32_t kGroundSizes[] = {48, 40, 48, 56, 48, 48, 48, 48};
        Platform::ByteWriter w;
        w.U8(version);
        for (float f : box) w.F32(f);
        w.U16(static_cast<uint16_t>(normal.size()));
        w.U32(normalVertices);
        w.U32(normalTriangles);
        w.U16(static_cast<uint16_t>(ground.size()));
        w.U32(groundVertices);
        w.U32(groundTriangles);
        if (version == 2)
            w.U32(format);
        else
            w.U8(static_cast<uint8_t>(format));
        // The count has a single byte, so a description must stay within 255 lights to match the
        // records written below.
        w.U8(static_cast<uint8_t>(lights.size()));
        const auto segments = [&](const std::vector<Segment>& list) {
            for (const Segment& s : list) {
                for (float f : s.box) w.F32(f);
                w.U32(s.start);
                w.U32(s.count);
                // Without strings a segment record is 32 bytes, six floats and two integers; with
                // them it is 40.
                if (!fromDescription) {
                    w.U32(s.material);
                    w.U32(s.mask);
                }
            }
        };
        // Repeats 0, 1, 2 for each triangle, so three vertices are enough for the indices to be in
        // range. Any size other than 4 writes 16-bit indices.
        const auto indices = [&](uint32_t triangles, uint32_t size) {
            for (uint32_t i = 0; i < triangles * 3; ++i) size == 4 ? w.U32(i % 3) : w.U16(static_cast<uint16_t>(i % 3));
        };
        // Each part is written whole, as segments, vertices and indices, before the next begins.
        // Vertices precede indices here, the reverse of the fixed mesh order.
        segments(normal);
        w.Zeros(uint64_t(normalVertices) * 48);
        indices(normalTriangles, normalIndexSize);
        segments(ground);
        w.Zeros(uint64_t(groundVertices) * kGroundSizes[format % 8]);
        indices(groundTriangles, groundIndexSize);
        for (const auto& light : lights) w.Bytes(light);
        if (!fromDescription) {
            // The length counts characters, not bytes.
            w.U32(static_cast<uint32_t>(pool.size()));
            w.Utf16(pool);
        }
        return w.Take();
    }
};

// No end is stored: a segment runs to the next one's first triangle, the last one to the mesh's
// triangle count.
struct FixedSegment {
    std::wstring name;
    std::wstring material;
    uint32_t firstTriangle = 0;
};

// Holds only how many points the group takes; the points themselves lie in one list of the file,
// in group order.
struct FixedGroup {
    std::string name;
    uint8_t points = 0;
};

// One description serves both layouts, so a test can change the version alone and expect the same
// mesh. Write does not check that segments, groups and points agree, which lets tests build files
// that must be refused.
struct FixedMeshFile {
    uint8_t version = 2;
    uint32_t triangles = 4;
    uint32_t vertices = 3;
    std::vector<FixedSegment> segments;
    std::vector<FixedGroup> groups;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<uint8_t, 45>> lights;
    std::array<float, 6> box{-1, 1, -2, 2, -3, 3};
    // Version 1: how many material paths to store (the segment count when negative).
    int materials = -1;

    std::vector<uint8_t> Write() const
    {
        Platform::ByteWriter w;
        w.U8(version);
        w.U32(triangles);
        w.U32(vertices);
        // The part common to both versions: indices, then 48 zero bytes per vertex, then points
        // and lights. The caller chooses the index width because the versions differ in it.
        const auto body = [&](uint32_t indexSize) {
            for (uint32_t i = 0; i < triangles * 3; ++i) indexSize == 4 ? w.U32(i % 3) : w.U16(static_cast<uint16_t>(i % 3));
            w.Zeros(uint64_t(vertices) * 48);
            for (const auto& p : points)
                for (float f : p) w.F32(f);
            for (const auto& light : lights) w.Bytes(light);
        };
        if (version == 2) {
            w.U16(static_cast<uint16_t>(segments.size()));
            w.U8(static_cast<uint8_t>(groups.size()));
            w.U16(static_cast<uint16_t>(points.size()));
            w.U8(static_cast<uint8_t>(lights.size()));
            for (float f : box) w.F32(f);
            std::wstring pool;
            // Returns the character offset at which the text begins, taken before appending.
            // Adding "a", "m1.mat" and "b" gives 0, 2 and 9, as each text is followed by a
            // terminator. Equal texts are stored again, not shared.
            const auto add = [&](const std::wstring& text) {
                const auto at = static_cast<uint32_t>(pool.size());
                pool += text;
                pool += L'\0';
                return at;
            };
            for (const FixedSegment& s : segments) {
                w.U32(add(s.name));
                w.U32(add(s.material));
                w.U32(s.firstTriangle);
            }
            for (const FixedGroup& g : groups) {
                w.U8(0);
                w.U8(g.points);
                w.U32(add(std::wstring(g.name.begin(), g.name.end())));
            }
            // 65535 vertices still get 2-byte indices, 65536 get 4-byte ones.
            body(vertices > 0xFFFF ? 4 : 2);
            // The pool comes last, though the offsets into it were written earlier, since each
            // offset is known as soon as its text is added.
            w.U32(static_cast<uint32_t>(pool.size()));
            w.Utf16(pool);
            return w.Take();
        }
        // A count given by the test must not exceed the number of segments, because the loops
        // below take each path from segments[i].
        const size_t materialCount = materials < 0 ? segments.size() : size_t(materials);
        // Version 1 has no terminators and measures text in bytes, two per character: "m1.mat"
        // counts as 12. The block totals go in the header and the single lengths before the texts.
        uint32_t materialBlock = 0, nameBlock = 0, groupBlock = 0;
        for (size_t i = 0; i < materialCount; ++i) materialBlock += uint32_t(segments[i].material.size() * 2);
        for (const FixedSegment& s : segments) nameBlock += uint32_t(s.name.size() * 2);
        for (const FixedGroup& g : groups) groupBlock += uint32_t(g.name.size() * 2);
        w.U8(static_cast<uint8_t>(materialCount));
        w.U32(materialBlock);
        w.U16(static_cast<uint16_t>(segments.size()));
        w.U32(nameBlock);
        w.U8(static_cast<uint8_t>(groups.size()));
        w.U32(groupBlock);
        w.U16(static_cast<uint16_t>(points.size()));
        w.U8(static_cast<uint8_t>(lights.size()));
        for (float f : box) w.F32(f);
        // All lengths come before the first path, so these two loops cannot be joined without
        // changing the layout.
        for (size_t i = 0; i < materialCount; ++i) w.U32(uint32_t(segments[i].material.size() * 2));
        for (size_t i = 0; i < materialCount; ++i) w.Utf16(segments[i].material);
        for (const FixedSegment& s : segments) {
            w.U32(uint32_t(s.name.size() * 2));
            w.U32(s.firstTriangle);
        }
        for (const FixedSegment& s : segments) w.Utf16(s.name);
        for (const FixedGroup& g : groups) {
            w.U8(0);
            w.U8(g.points);
            w.U32(uint32_t(g.name.size() * 2));
        }
        for (const FixedGroup& g : groups) w.Utf16(std::wstring(g.name.begin(), g.name.end()));
        // Version 1 keeps 2-byte indices at any vertex count, even for 70000 vertices.
        body(2);
        return w.Take();
    }
};

// A skinned mesh's binary raw data, version 1: segments by first triangle, indices
// 0, 1, 2 repeated, vertices as zero bytes unless given.
struct SkinnedRawFile {
    uint8_t version = 1;
    uint32_t triangles = 3;
    uint32_t vertices = 3;
    uint8_t format = 4;
    std::array<float, 6> box{-1, 1, -2, 2, -3, 3};
    // Name and first triangle of each segment.
    std::vector<std::pair<std::wstring, uint32_t>> segments{{L"body", 0}};
    // Written unchanged in place of the zeros, so it should hold vertices times the vertex size
    // that follows from format.
    std::vector<uint8_t> vertexBytes;

    std::vector<uint8_t> Write() const
    {
        Platform::ByteWriter w;
        w.U8(version);
        w.U32(triangles);
        w.U32(vertices);
        w.U8(format);
        w.U16(static_cast<uint16_t>(segments.size()));
        // Total bytes of all names, without terminators: the default "body" gives 8.
        uint32_t names = 0;
        for (const auto& s : segments) names += uint32_t(s.first.size() * 2);
        w.U32(names);
        for (float f : box) w.F32(f);
        for (const auto& s : segments) {
            w.U32(uint32_t(s.first.size() * 2));
            w.U32(s.second);
        }
        for (const auto& s : segments) w.Utf16(s.first);
        const bool wide = vertices > 0xFFFF;
        for (uint32_t i = 0; i < triangles * 3; ++i) wide ? w.U32(i % 3) : w.U16(static_cast<uint16_t>(i % 3));
        // A vertex takes 48 bytes plus 4 for each unit of format: the default 4 makes 64, or 192
        // bytes for three vertices.
        if (!vertexBytes.empty())
            w.Bytes(vertexBytes);
        else
            w.Zeros(uint64_t(vertices) * (48 + 4 * uint64_t(format)));
        return w.Take();
    }
};

}  // namespace MeshTest
