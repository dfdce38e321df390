// dkraction's verbs kept outside main.cpp (cast, gather, id, psg, fire, towards, make, frostwall, storm): each takes the
// words after its name and gives the exit code (0 ok, 1 failure, 2 bad usage after
// printing its usage lines).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/TargetSearch.h"
#include "support/ToolScene.h"

namespace DkrAction {

using Args = std::vector<std::string>;

// The usage lines of the verb, from the tool's one usage text in main.cpp, on standard
// error; 2.
int VerbUsage(std::string_view verb);

int Cast(const Args& args);
int Gather(const Args& args);
int Id(const Args& args);
int Psg(const Args& args);
int Fire(const Args& args);
int Towards(const Args& args);
int Make(const Args& args);
int Cleave(const Args& args);
int Flicker(const Args& args);
int FrostWallVerb(const Args& args);
int StormVerb(const Args& args);
int Which(const Args& args);
int Names(const Args& args);
int CurseVerb(const Args& args);
int LaserVerb(const Args& args);
int VisualsVerb(const Args& args);
// Start-up's two registrations (the shared actions, then the presentation classes), their
// log lines on the error stream.
void RegisterAsStartUp();
int Rain(const Args& args);

// "X,Y" as a world point (two 32-bit integers); none for anything else.
std::optional<Utility::Point> ParsePoint(const std::string& text);

// "STAT=VALUE" with a stat id of 1 to 1234 and a 32-bit value, into the map.
bool ParseStat(const std::string& word, std::map<int32_t, int32_t>& stats);
int32_t StatOf(const std::map<int32_t, int32_t>& stats, int32_t id);

// Reads SCENE with the object words of gather (actor, life=N, chest, opened, destroys,
// npc, STAT=VALUE); false after printing the error.
bool ReadWordScene(const std::string& path, Tools::Scene& scene);
// The facts of a scene object from its team and words.
bool SceneFacts(Game::PathOccupant& filed, Actions::TargetFacts& facts);
// The object of the scene with the id; null after printing that there is none.
const Tools::SceneObject* FindSceneObject(const Tools::Scene& scene, const std::string& path, uint64_t id);

}  // namespace DkrAction
