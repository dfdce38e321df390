// Writes ".psg" passive skill graph files from a plain description: for tests, fuzz
// seeds, benchmarks and the sample content. Any field can take any value, so a
// corrupt file is as easy to write as a sound one.
#pragma once

#include <cstdint>
#include <vector>

namespace Actions {

struct PsgNodeRecord {
    uint32_t graphId = 0;
    uint32_t orbit = 0;
    uint32_t orbitIndex = 0;
    std::vector<uint32_t> links;  // graph ids
};

struct PsgGroupRecord {
    float x = 0.0f;
    float y = 0.0f;
    std::vector<PsgNodeRecord> nodes;
};

struct PsgFile {
    uint8_t version = 2;
    std::vector<uint8_t> skillsPerOrbit;
    std::vector<uint32_t> rootLinks;
    std::vector<PsgGroupRecord> groups;
};

std::vector<uint8_t> WritePassiveSkillGraph(const PsgFile& file);

}  // namespace Actions
