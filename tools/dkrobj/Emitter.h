// dkrobj's sound emitter and portal label commands.
#pragma once

#include <string>
#include <vector>

namespace Tools {

// emitter KEY=VALUE... --root DIR --seed S --dt SECONDS --frames N; 2 on bad usage.
int EmitterCommand(const std::vector<std::string>& args, int (*usage)());
// label OWNER AREA.
int LabelCommand(const std::vector<std::string>& args, int (*usage)());

}  // namespace Tools
