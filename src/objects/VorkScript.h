// Compiled event scripts: the function registry that names what scripts may call, the
// compiler of script text into statements, and the runners that aim each statement at
// the object or at one of its associated objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

class GameObject;
class ObjectType;

// The key of a target or association name: MurmurHash2 (seed 0) of its UTF-16LE bytes.
uint32_t VorkNameKey(std::wstring_view name);
// The keys of the two fixed names.
uint32_t ParentKey();
uint32_t TriggererKey();

using VorkCall = std::function<void(GameObject&)>;
// Makes the bound call of one statement from its arguments; the context is the object
// type whose settings hold the script.
using VorkMaker = std::function<VorkCall(ObjectType* context, const std::vector<std::wstring>& arguments)>;

struct ScriptFunction {
    std::wstring name;
    VorkMaker direct;
    VorkMaker indirect;  // empty: the function cannot be called through a target
};

// The program-wide registry, sorted by name in UTF-16 unit order.
std::vector<ScriptFunction>& ScriptFunctionRegistry();
// Enters each entry in table order; an entry whose name is present replaces it.
void MergeScriptFunctions(const std::vector<ScriptFunction>& table);
// Takes the named entries out again (their registration ends).
void RemoveScriptFunctions(const std::vector<std::wstring>& names);

struct VorkStatement {
    uint32_t targetKey;  // 0: the object that runs the script
    VorkCall call;
};
using VorkScript = std::vector<VorkStatement>;

// Compiles the text and appends one statement per call; raises VORKParseError on the
// first error (statements made before it stay).
void ParseVorkScript(std::wstring_view text, ObjectType* context, VorkScript& script);

void RunVorkScript(const VorkScript& script, GameObject& object);
// As RunVorkScript; a statement aimed at "triggerer" runs on `triggerer`.
void RunVorkScriptWithTriggerer(const VorkScript& script, GameObject& object, GameObject& triggerer);

}  // namespace Game
