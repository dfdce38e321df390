// Ground layout classification, edge variants, the mask atlas and the ground vertex
// formats.
#include "renderer/GroundLayout.h"

#include "app/MathHelpers.h"

#include <algorithm>
#include <map>

namespace Renderer::DrawCalls::Terrain {

namespace {

// The three tables run in parallel, indexed by layout number, so a layout added or moved must
// change in each of them. Layout 7, "3a1b", for example, binds four materials and two blend
// transforms.
constexpr std::string_view kNames[kGroundLayouts] = {"1a",   "2a",   "3a",     "4a",   "1a1b", "2a1b",
                                                     "2a2b", "3a1b", "1a1b1c", "1a1c", "2a1c", "3a1c"};
constexpr int kMaterials[kGroundLayouts] = {1, 2, 3, 4, 2, 3, 4, 4, 3, 2, 3, 4};
constexpr int kTransforms[kGroundLayouts] = {0, 1, 2, 2, 0, 1, 1, 2, 0, 0, 1, 2};

using Key = std::array<uint8_t, 4>;

// The mask atlas: where in the atlas texture each blend mask of an edge pair sits.
const std::map<Key, std::pair<float, float>>& MaskAtlas()
{
    // The order within a key matters: {1, 3, 0, 0} and {3, 1, 0, 0} have different places.
    static const std::map<Key, std::pair<float, float>> atlas = {
        {{0, 3, 0, 2}, {0.0625f, 0.4375f}}, {{0, 2, 0, 2}, {0.3125f, 0.4375f}}, {{2, 0, 2, 0}, {0.4375f, 0.4375f}},
        {{0, 3, 2, 0}, {0.0625f, 0.5625f}}, {{0, 3, 1, 2}, {0.1875f, 0.5625f}}, {{0, 3, 2, 1}, {0.3125f, 0.5625f}},
        {{3, 0, 0, 2}, {0.4375f, 0.5625f}}, {{1, 3, 0, 0}, {0.0625f, 0.6875f}}, {{0, 3, 2, 2}, {0.1875f, 0.6875f}},
        {{1, 3, 0, 1}, {0.3125f, 0.6875f}}, {{3, 1, 0, 0}, {0.4375f, 0.6875f}}, {{2, 3, 1, 1}, {0.0625f, 0.8125f}},
        {{0, 3, 1, 1}, {0.1875f, 0.8125f}}, {{1, 2, 2, 0}, {0.3125f, 0.8125f}}, {{3, 1, 1, 1}, {0.4375f, 0.8125f}},
        {{3, 0, 2, 1}, {0.0625f, 0.9375f}}, {{3, 0, 1, 2}, {0.1875f, 0.9375f}}, {{3, 0, 2, 2}, {0.3125f, 0.9375f}},
        {{3, 1, 1, 0}, {0.4375f, 0.9375f}},
    };
    return atlas;
}

// A key the atlas lacks takes the mask's origin.
std::pair<float, float> MaskAtlasPlace(const Key& key)
{
    const auto found = MaskAtlas().find(key);
    // The lookup can't fail, so a missing combination shows up only as a mask taken from (0, 0),
    // not as an error.
    return found == MaskAtlas().end() ? std::pair<float, float>{0.0f, 0.0f} : found->second;
}

// The remainder of a negative number is negative in C++, so 4 is added before the second
// remainder: -1 becomes 3 and 4 becomes 0. Callers rely on this to step round the ring with
// expressions such as h - 2.
uint32_t Mod4(int value) { return static_cast<uint32_t>(((value % 4) + 4) % 4); }

// The working state of one classification. It refers to the caller's corners, centre and data, so
// it must not outlive the call, but it holds its own copy of the ground indices because
// ChooseGroundLayout may swap groups 0 and 1 in them.
struct Classifier {
    const std::array<Resource::ResourceHandle, 4>& corners;
    const Resource::ResourceHandle& centre;
    std::array<uint8_t, 4> index;
    const std::array<uint8_t, 4>& data;
    int32_t x;
    int32_t y;
    float s1;
    float s2;

    const Resource::ResourceHandle& Corner(int c) const { return corners[Mod4(c)]; }
    uint8_t Index(int c) const { return index[Mod4(c)]; }
    uint8_t Variant(int edge) const { return static_cast<uint8_t>(EdgeVariant(x, y, Mod4(edge))); }
    // A corner's data byte as a mask row: values above 2 count as 1.
    uint8_t Data(int c) const { return data[Mod4(c)] > 2 ? 1 : data[Mod4(c)]; }

    // Wraps the two edges, finds their mask and returns an unscaled transform moved to its place.
    // Edges 1 and 3 with variants 0 and 0 give the rows (1, 0, 0.0625, s1) and (0, 1, 0.6875, s2).
    BlendTransform Lookup(int p, int q, uint8_t third, uint8_t fourth) const
    {
        const Key key{uint8_t(Mod4(p)), uint8_t(Mod4(q)), third, fourth};
        const auto [u, v] = MaskAtlasPlace(key);
        return {{1, 0, u, s1}, {0, 1, v, s2}};
    }
    BlendTransform Edge(int p, int q) const { return Lookup(p, q, Variant(p), Variant(q)); }
    // Like Edge, but the fourth part of the key is the data byte of corner q instead of the
    // variant of edge q.
    BlendTransform CornerLookup(int p, int q) const { return Lookup(p, q, Variant(p), Data(q)); }

    // Returns 0 both for a hit at corner 0 and for no hit at all, so callers use it only for a
    // group they know to be present.
    int LastWith(uint8_t g) const
    {
        for (int c = 3; c >= 0; --c)
            if (index[size_t(c)] == g) return c;
        return 0;
    }
    int LastNonZero() const
    {
        for (int c = 3; c >= 0; --c)
            if (index[size_t(c)] != 0) return c;
        return 0;
    }
    int FirstWith(uint8_t g) const
    {
        for (int c = 0; c < 4; ++c)
            if (index[size_t(c)] == g) return c;
        return 0;
    }
    int CountWith(uint8_t g) const { return int(std::count(index.begin(), index.end(), g)); }

    [[noreturn]] void Unsupported() const
    {
        throw MaterialLayoutUnsupported("Unsupported ground case at " + std::to_string(x) + "," + std::to_string(y));
    }

    // Fills the material slots from the listed corners in order; the list may hold at most four.
    // Corner numbers wrap, so r - 1 or h + 1 may be passed as they are. Both blends start without
    // an offset, and the caller overwrites those its layout needs.
    GroundLayoutDescription Result(int layout, std::initializer_list<int> materials, uint8_t invert) const
    {
        GroundLayoutDescription d;
        d.layout = layout;
        d.invert = invert;
        size_t k = 0;
        for (int c : materials) d.materials[k++] = Corner(c);
        d.blend1 = d.blend2 = {{1, 0, 0, s1}, {0, 1, 0, s2}};
        return d;
    }
};

}  // namespace

std::array<float, 8> GroundCoverMaskTransform(const std::array<uint8_t, 4>& key)
{
    // The key is used as given, without the wrapping of edge numbers that Lookup does.
    const auto [u, v] = MaskAtlasPlace(key);
    return {1, 0, u, 0, 0, 1, v, 0};
}

// These three accessors accept any number: one outside the tables gives an empty name or a count
// of 0.
std::string_view GroundLayoutName(int layout) { return layout >= 0 && layout < kGroundLayouts ? kNames[layout] : ""; }
int GroundLayoutMaterials(int layout) { return layout >= 0 && layout < kGroundLayouts ? kMaterials[layout] : 0; }
int GroundLayoutTransforms(int layout) { return layout >= 0 && layout < kGroundLayouts ? kTransforms[layout] : 0; }

uint32_t EdgeVariant(int32_t x, int32_t y, uint32_t edge)
{
    // The terrain's edge variation: negative cells wrap as the unsigned arithmetic does.
    return Utility::EdgeVariation(static_cast<uint32_t>(x), static_cast<uint32_t>(y), edge);
}

GroundLayoutDescription ChooseGroundLayout(const std::array<Resource::ResourceHandle, 4>& corners,
                                           const Resource::ResourceHandle& centre, bool hasUserMask,
                                           const std::array<uint8_t, 4>& groundIndices,
                                           const std::array<uint8_t, 4>& cornerData, int32_t x, int32_t y, float s1,
                                           float s2)
{
    Classifier t{corners, centre, groundIndices, cornerData, x, y, s1, s2};
    const bool hasCentre = static_cast<bool>(centre);
    if (hasCentre && !hasUserMask) throw MaterialLayoutUnsupported("If you have a center material you need a user mask");
    // Ground indices name three groups; any other value is no layout at all.
    if (std::any_of(groundIndices.begin(), groundIndices.end(), [](uint8_t g) { return g > 2; })) t.Unsupported();

    // Counts the runs of each group round the ring: a corner ends a run when the next one differs
    // in material or group. Materials A A B B in group 0 end runs at corners 1 and 3, giving
    // count[0] = 2. A uniform tile counts 0 everywhere, and the total is never 1, since a ring
    // that changes once must change back.
    int count[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (t.Corner(k) != t.Corner(k + 1) || t.Index(k) != t.Index(k + 1)) ++count[t.Index(k)];
    int o = 0;
    int m = 0;
    int n = 0;
    uint8_t invert = 0;
    if (count[0] > 0 && count[1] == 0 && count[2] == 0) {
        o = count[0];
    } else if (count[0] == 0 && count[1] == 0) {
        // A tile wholly in group 2 is handled like one wholly in group 0 and needs no user mask.
        // The 1 is for the uniform tile, whose counts are all zero.
        o = count[2] > 0 ? count[2] : 1;
    } else {
        if (!hasUserMask) throw MaterialLayoutUnsupported("With no user mask you can't have ground indices other than 0");
        n = count[2];
        // Makes group 0 the one with more runs, so the cases below need only o >= m. Counts {1, 2,
        // 0} swap groups 0 and 1, set invert and give o = 2, m = 1. A tie swaps nothing, and group
        // 2 keeps its number.
        if (count[0] < count[1]) {
            invert = 1;
            for (uint8_t& g : t.index) g = g == 0 ? 1 : g == 1 ? 0 : g;
        }
        o = std::max(count[0], count[1]);
        m = std::min(count[0], count[1]);
    }

    // The first edge of group 0 whose corners differ in material; its opposite edge
    // takes the variant or the corner data of the third material's corner.
    const auto firstSplitEdge = [&] {
        // Edge i joins corners i and i + 1, so the two materials of group 0 are those of corners i
        // and i + 1.
        for (int i = 0; i < 4; ++i)
            if (t.Index(i) == 0 && t.Index(i + 1) == 0 && t.Corner(i) != t.Corner(i + 1)) return i;
        return 0;
    };
    const auto edgeAndCorner = [&](int i, uint8_t third) {
        // With the split at edge i, a third group of two corners holds both ends of edge i + 2, so
        // that edge has a variant of its own. With one corner, the edge lies between two groups
        // and the data byte is used.
        const uint8_t fourth = t.CountWith(third) == 2 ? t.Variant(i + 2) : t.Data(i + 2);
        return t.Lookup(i, i + 2, t.Variant(i), fourth);
    };

    // Only the uniform tile gets here. A centre material turns it into a two-material layout with
    // the centre in the second slot.
    if (o == 1 && m == 0 && n == 0) {
        if (!hasCentre) return t.Result(0, {0}, invert);
        GroundLayoutDescription d = t.Result(4, {0}, invert);
        d.materials[1] = centre;
        return d;
    }
    // With one run per group, the corners of a group share one material, so any of them can stand
    // for it.
    if (o == 1 && m == 0 && n == 1 && !hasCentre) return t.Result(9, {t.LastWith(0), t.LastNonZero()}, invert);
    if (o == 1 && m == 1 && n == 0) {
        GroundLayoutDescription d = t.Result(4, {t.LastWith(0), t.LastNonZero()}, invert);
        // This layout has no slot for a third material, so a centre is accepted only when it
        // repeats one of the two, and it isn't stored.
        if (hasCentre && centre != d.materials[0] && centre != d.materials[1])
            throw MaterialLayoutUnsupported("Center material set with tile that does not equal g1 or g2 material.");
        return d;
    }
    if (o == 1 && m == 1 && n == 1 && !hasCentre)
        return t.Result(8, {t.LastWith(0), t.LastWith(1), t.LastWith(2)}, invert);
    if (o == 2 && m == 0 && n == 0) {
        // Collects the corners after which the material changes. A A B A gives edges 1 and 2, and
        // those corners hold one material each, A and B.
        int edges[2] = {0, 0};
        int found = 0;
        for (int k = 0; k < 4; ++k)
            if (t.Corner(k) != t.Corner(k + 1) && found < 2) edges[found++] = k;
        if (found != 2) t.Unsupported();
        GroundLayoutDescription d = t.Result(hasCentre ? 5 : 1, {edges[0], edges[1]}, invert);
        if (hasCentre) d.materials[2] = centre;
        d.blend1 = t.Edge(edges[0], edges[1]);
        return d;
    }
    if (o == 2 && m == 0 && n == 1 && !hasCentre) {
        const int i = firstSplitEdge();
        GroundLayoutDescription d = t.Result(10, {i, i + 1, t.LastWith(2)}, invert);
        d.blend1 = edgeAndCorner(i, 2);
        return d;
    }
    if (o == 2 && m == 1 && n == 0 && !hasCentre) {
        const int i = firstSplitEdge();
        GroundLayoutDescription d = t.Result(5, {i, i + 1, t.LastWith(1)}, invert);
        d.blend1 = edgeAndCorner(i, 1);
        return d;
    }
    if (o == 2 && m == 2 && !hasCentre) {
        // Two runs in each group means every corner is a run of its own. Equal groups at corners 0
        // and 2 put the groups on the diagonals; otherwise each group holds two neighbouring
        // corners.
        if (t.Index(0) == t.Index(2)) {
            const bool g0 = t.Index(0) == 0;
            const bool even = t.Corner(0) == t.Corner(2);
            const bool odd = t.Corner(1) == t.Corner(3);
            if (even && odd) return t.Result(4, {g0 ? 0 : 1, g0 ? 1 : 0}, invert);
            if (even || odd) {
                // The diagonal with two different materials fills the first two slots and the
                // uniform one the third. Invert is set when the first two come from group 1:
                // groups 0 1 0 1 with materials X Y X Z give Y, Z, X and invert 1.
                GroundLayoutDescription d = even ? t.Result(5, {1, 3, 0}, g0 ? 1 : 0) : t.Result(5, {0, 2, 1}, g0 ? 0 : 1);
                d.blend1 = t.Edge(1, 3);
                return d;
            }
            GroundLayoutDescription d = g0 ? t.Result(6, {3, 1, 0, 2}, invert) : t.Result(6, {0, 2, 3, 1}, invert);
            d.blend1 = t.Edge(0, 2);
            return d;
        }
        // Finds the corner r where group 0 gives way to group 1, so r - 1 and r are in group 0, r
        // + 1 and r + 2 in group 1. Groups 1 0 0 1 give r = 2 and the corners 2, 1, 3, 0. Edges r
        // - 1 and r + 1 are the ones inside a group, hence the blend.
        int r = 0;
        for (int c = 0; c < 4; ++c)
            if (t.Index(c) == 0 && t.Index(c + 1) == 1) {
                r = c;
                break;
            }
        GroundLayoutDescription d = t.Result(6, {r, r - 1, r + 1, r + 2}, invert);
        d.blend1 = t.Edge(r + 1, r - 1);
        return d;
    }
    if (o == 3 && m == 0 && n == 0 && !hasCentre) {
        // Three runs on four corners leave one equal neighbouring pair, which starts at d0. A A B
        // C gives d0 = 0 and the materials B, C, A.
        int d0 = 0;
        for (int c = 0; c < 4; ++c)
            if (t.Corner(c) == t.Corner(c + 1)) {
                d0 = c;
                break;
            }
        GroundLayoutDescription d = t.Result(2, {d0 + 2, d0 + 3, d0}, invert);
        d.blend1 = t.Edge(d0 + 3, d0 + 1);
        d.blend2 = t.Edge(d0 + 2, d0);
        return d;
    }
    // Handles three different corners of group 0 and one lone corner h of another group, which
    // goes into the last slot. Edges h + 1 and h + 2 lie inside group 0 and use variants; the
    // edges opposite them touch h, so corner data completes their keys. For h = 0 the edge pairs
    // are (1, 3) and (2, 0).
    const auto threeAndOne = [&](int layout, uint8_t group) {
        const int h = t.FirstWith(group);
        GroundLayoutDescription d = t.Result(layout, {h + 1, h - 2, h - 1, h}, invert);
        d.blend1 = t.CornerLookup(h + 1, h - 1);
        d.blend2 = t.CornerLookup(h - 2, h);
        return d;
    };
    if (o == 3 && m == 1 && !hasCentre) return threeAndOne(7, 1);
    if (o == 3 && (m == 0 || m >= 2) && n == 1 && !hasCentre) return threeAndOne(11, 2);
    if (o == 4 && !hasCentre) {
        GroundLayoutDescription d = t.Result(3, {0, 1, 3, 2}, invert);
        d.blend1 = t.Edge(1, 3);
        d.blend2 = t.Edge(0, 2);
        return d;
    }
    // Combinations without a layout end here, such as three runs with a centre material. The call
    // never returns, so no description is needed after it.
    t.Unsupported();
}

std::optional<std::vector<Platform::D3DVERTEXELEMENT9>> GroundVertexElements(const std::wstring& name)
{
    using namespace Platform;
    // The shared part takes 12 + 12 + 16 = 40 bytes, which is where the first mask coordinate
    // starts; each mask adds 8.
    std::vector<D3DVERTEXELEMENT9> elements = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0},
    };
    if (name == L"VertexGround1mask" || name == L"VertexGround2mask")
        elements.push_back({0, 40, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0});
    // The second mask follows the first, so this test must come after the one above. Its else
    // branch is where unknown names are turned away.
    if (name == L"VertexGround2mask")
        elements.push_back({0, 48, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1});
    else if (name != L"VertexGround" && name != L"VertexGround1mask")
        return std::nullopt;
    elements.push_back(D3DDECL_END());
    return elements;
}

}  // namespace Renderer::DrawCalls::Terrain
