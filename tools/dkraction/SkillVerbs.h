// dkraction's verbs kept outside main.cpp (cast, gather, id, psg): each takes the
// words after its name and gives the exit code (0 ok, 1 failure, 2 bad usage after
// printing its usage line).
#pragma once

#include <string>
#include <vector>

namespace DkrAction {

using Args = std::vector<std::string>;

int Cast(const Args& args);
int Gather(const Args& args);
int Id(const Args& args);
int Psg(const Args& args);

}  // namespace DkrAction
