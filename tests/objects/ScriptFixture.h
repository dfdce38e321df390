// Script functions for the tests of components that hold event scripts: "Mark" notes
// its first argument and the object it ran on; registered for the fixture's life.
#pragma once

#include "objects/GameObject.h"
#include "objects/VorkScript.h"

#include <string>
#include <vector>

namespace TestObjects {

inline std::vector<std::string>& Marks()
{
    static std::vector<std::string> marks;
    return marks;
}

class ScriptFixture {
public:
    ScriptFixture()
    {
        Marks().clear();
        Game::VorkMaker mark = [](Game::ObjectType*, const std::vector<std::wstring>& arguments) -> Game::VorkCall {
            const std::string text = arguments.empty() ? std::string() : std::string(arguments[0].begin(), arguments[0].end());
            return [text](Game::GameObject& object) { Marks().push_back(text + "@" + std::to_string(object.Id())); };
        };
        Game::MergeScriptFunctions({{L"Mark", mark, mark}, {L"Direct", mark, nullptr}});
    }
    ~ScriptFixture() { Game::RemoveScriptFunctions({L"Mark", L"Direct"}); }
};

}  // namespace TestObjects
