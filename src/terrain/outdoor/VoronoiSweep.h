// The Voronoi diagram of points in the unit square, by Fortune's sweep line in single
// precision: the beach line is a linked list of half-edges found through a hash over x,
// the events wait in buckets over y. The output is every diagram edge clipped to the
// square, with the two sites it separates, and the diagram's vertices where an edge
// meets the border or three edges meet.
#pragma once

#include <cstdint>
#include <vector>

#include "app/MathHelpers.h"

namespace Terrain::Generation::Outdoor {

// One clipped diagram edge: its ends and the input indices of the sites of its two regions.
struct VoronoiEdge {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    int32_t site0 = 0;
    int32_t site1 = 0;
    friend bool operator==(const VoronoiEdge&, const VoronoiEdge&) = default;
};

class VoronoiSweep {
public:
    // Two sites closer than this get no edge between them.
    static constexpr float MinSiteDistance = 0.001f;

    // Discards the previous output and builds the diagram of `count` sites (x[i], y[i]).
    // Sites outside the square are welcome (only the output is clipped); sites that are
    // not finite numbers are left out. False only when the sweep's first tables cannot
    // be allocated.
    bool GenerateVoronoi(const float* x, const float* y, int32_t count);

    // The clipped edges, the last one clipped first.
    const std::vector<VoronoiEdge>& Edges() const { return edges_; }
    // The vertices with one neighbour (on the border) or three (inside), in the order
    // they were made.
    const std::vector<Utility::PointF>& VertexPoints() const { return vertexPoints_; }

private:
    std::vector<VoronoiEdge> edges_;
    std::vector<Utility::PointF> vertexPoints_;
};

}  // namespace Terrain::Generation::Outdoor
