// dkrterrain voronoi: sites from text through the layout's Voronoi sweep.
#include "Voronoi.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Gen.h"
#include "terrain/outdoor/VoronoiSweep.h"

namespace DkrTerrain {

namespace {

// A whole decimal word as a float; false for anything else.
bool ParseCoordinate(const std::string& word, float& value)
{
    // The parse must end on the last character as well as succeed. "0.5" passes, while "0.5x"
    // stops at the x and is refused, as is a number too large for a float.
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && at == end;
}

std::string Fixed(float value)
{
    // The longest finite float takes 48 bytes: a sign, 39 digits, the point, six decimals and the
    // closing null.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

void ReadSites(std::istream& in, std::vector<float>& xs, std::vector<float>& ys)
{
    std::string line;
    // The count includes blank lines, so an error names the line as an editor shows it. Blank
    // lines add no site, so a site's index can be smaller than its line number suggests.
    for (size_t number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string x, y, extra;
        if (!(words >> x)) continue;
        float fx = 0.0f, fy = 0.0f;
        // Reading a third word must fail; if it succeeds, the line has too many fields.
        if (!(words >> y) || (words >> extra) || !ParseCoordinate(x, fx) || !ParseCoordinate(y, fy))
            throw std::runtime_error("line " + std::to_string(number) + ": expected X Y");
        xs.push_back(fx);
        ys.push_back(fy);
    }
    // The loop ends both at the end of the input and on a read error, and only bad() tells them
    // apart.
    if (in.bad()) throw std::runtime_error("cannot read the sites");
}

}  // namespace

int Voronoi(const std::vector<std::string>& args)
{
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("--"))) return BadUsage;
    std::vector<float> xs, ys;
    if (args.empty()) {
        ReadSites(std::cin, xs, ys);
    } else {
        std::ifstream in(args[0]);
        if (!in) throw std::runtime_error("cannot open " + args[0]);
        ReadSites(in, xs, ys);
    }
    // The sweep takes a signed 32-bit count, so the size is checked before the narrowing cast
    // below.
    if (xs.size() > static_cast<size_t>(INT32_MAX)) throw std::runtime_error("too many sites");
    Terrain::Generation::Outdoor::VoronoiSweep sweep;
    sweep.GenerateVoronoi(xs.data(), ys.data(), static_cast<int32_t>(xs.size()));
    for (const auto& e : sweep.Edges())
        std::cout << "edge " << e.site0 << ' ' << e.site1 << ' ' << Fixed(e.x1) << ' ' << Fixed(e.y1) << ' '
                  << Fixed(e.x2) << ' ' << Fixed(e.y2) << '\n';
    for (const auto& p : sweep.VertexPoints()) std::cout << "vertex " << Fixed(p.x) << ' ' << Fixed(p.y) << '\n';
    return 0;
}

}  // namespace DkrTerrain
