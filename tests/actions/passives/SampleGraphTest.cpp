// The sample passive skill graph under content/files: Data/Characters.dat (the two
// classes of the graph, the Seer under its class path, then the other five classes under
// theirs),
// Data/PassiveSkills.dat and Metadata/PassiveSkillGraph.psg, written by the
// project's writers from the rows below (DKR_WRITE_SAMPLES=1 rewrites them) and loaded
// by the game's reader.
#include "PassiveFixture.h"
#include "actions/CharacterPassiveSkills.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace {

std::filesystem::path Files()
{
    return TestSupport::SourceDir() / "content" / "files";
}

Data::TableWriter SampleClasses()
{
    Data::TableWriter w(100);
    // Each row's class index is its row number.
    const auto add = [&w](const std::wstring& id, const wchar_t* name, const std::wstring& portrait,
                          const std::wstring& model, const std::wstring& actor) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.String(r, 4, name);
        w.String(r, 8, model);
        w.String(r, 12, actor);
        w.String(r, 40, portrait);
        w.String(r, 68, L"");
        w.I32(r, 44, static_cast<int32_t>(r));
        w.RefList(r, 60, {});
        w.Ref(r, 72, Data::NoRowIndex);
        w.Ref(r, 80, Data::NoRowIndex);
    };
    add(L"Metadata/Characters/Warden", L"Warden", L"", L"", L"");
    // Classes 1 to 6: the character screens find them by their class paths and show the
    // portrait named at byte 40; the login scene's hold shows the model named at byte 8,
    // which the class's character walks the world in, played by the actor file at byte
    // 12 (tools/dkrobj/sample_actors.py).
    add(L"Metadata/Characters/Str/Str", L"Seer", L"Art/2DArt/UIImages/Social/IconStr", L"Art/Models/Sample/Hold/str.ao",
        L"Metadata/Characters/Str/Str.act");
    const struct {
        const wchar_t* word;
        const wchar_t* name;
    } others[] = {{L"Dex", L"Wayfarer"}, {L"Int", L"Oracle"}, {L"StrDex", L"Skirmisher"},
                  {L"StrInt", L"Vowkeeper"}, {L"DexInt", L"Whisperer"}};
    for (const auto& other : others) {
        const std::wstring word = other.word;
        std::wstring file = word;
        std::transform(file.begin(), file.end(), file.begin(), [](wchar_t c) { return std::towlower(c); });
        const std::wstring model = L"Art/Models/Sample/Hold/" + file + L".ao";
        add(L"Metadata/Characters/" + word + L"/" + word, other.name, L"Art/2DArt/UIImages/Social/Icon" + word,
            model, L"Metadata/Characters/" + word + L"/" + word + L".act");
    }
    return w;
}

Data::TableWriter SamplePassives()
{
    Data::TableWriter w(55);
    // The Seer's start is shared with class 3; notables and keystones sit on the outer
    // orbits.
    const struct {
        const wchar_t* id;
        uint32_t graphId;
        std::vector<uint32_t> classes;
        const wchar_t* name;
        bool keystone = false;
        bool notable = false;
    } rows[] = {
        {L"ROOT", 0, {}, L""},
        {L"warden_start", 100, {0}, L"Warden"},
        {L"seer_start", 200, {1, 3}, L"Seer"},
        {L"warden_might", 101, {}, L"Might"},
        {L"warden_grit", 102, {}, L"Grit"},
        {L"seer_focus", 201, {}, L"Focus"},
        {L"crossing", 300, {}, L"Crossing"},
        {L"warden_stone", 103, {}, L"Stone"},
        {L"warden_oath", 104, {}, L"Oath", false, true},
        {L"warden_bulwark", 105, {}, L"Bulwark", true},
        {L"seer_sight", 202, {}, L"Sight"},
        {L"seer_veil", 203, {}, L"Veil", false, true},
        {L"seer_star", 204, {}, L"Star", true},
        {L"crossing_path", 301, {}, L"Path"},
        {L"crossing_ford", 302, {}, L"Ford"},
        {L"crossing_bridge", 303, {}, L"Bridge", false, true},
        {L"crossing_gate", 304, {}, L"Gate"},
        {L"crossing_tower", 305, {}, L"Tower", true},
    };
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, row.id);
        w.String(r, 4, L"");
        w.RefList(r, 8, {});
        w.U32(r, 32, row.graphId);
        w.String(r, 36, row.name);
        w.RefList(r, 40, row.classes);
        w.U8(r, 48, row.keystone ? 1 : 0);
        w.U8(r, 49, row.notable ? 1 : 0);
        w.String(r, 50, L"");
    }
    return w;
}

// Three groups with nodes on every orbit; links along orbit 1 of the Warden's group and
// orbit 4 of the crossing are drawn as arcs.
Actions::PsgFile SampleGraph()
{
    Actions::PsgFile file;
    file.skillsPerOrbit = {1, 6, 12, 12, 12};
    file.rootLinks = {100, 200};
    file.groups = {
        {-1100.0f,
         0.0f,
         {{100, 0, 0, {101}},
          {101, 1, 0, {102}},
          {102, 1, 1, {300, 103}},
          {103, 2, 3, {104}},
          {104, 3, 3, {105}},
          {105, 4, 3, {}}}},
        {1100.0f, 0.0f, {{200, 0, 0, {201}}, {201, 1, 0, {300, 202}}, {202, 2, 9, {203}}, {203, 3, 9, {204}}, {204, 4, 9, {}}}},
        {0.0f,
         900.0f,
         {{300, 0, 0, {301}}, {301, 1, 0, {302}}, {302, 2, 0, {303}}, {303, 3, 0, {304}}, {304, 4, 0, {305}}, {305, 4, 2, {}}}},
    };
    return file;
}

TEST(SampleGraph, FilesAreWhatTheWritersMake)
{
    const struct {
        const char* path;
        std::vector<uint8_t> bytes;
    } samples[] = {
        {"Data/Characters.dat", SampleClasses().Bytes()},
        {"Data/PassiveSkills.dat", SamplePassives().Bytes()},
        {"Metadata/PassiveSkillGraph.psg", Actions::WritePassiveSkillGraph(SampleGraph())},
    };
    const char* rewrite = std::getenv("DKR_WRITE_SAMPLES");
    for (const auto& s : samples) {
        if (rewrite && std::string(rewrite) == "1") TestSupport::WriteFileBytes(Files() / s.path, s.bytes);
        EXPECT_EQ(TestSupport::ReadFileBytes(Files() / s.path), s.bytes) << s.path;
    }
}

TEST(SampleGraph, EachClassStartsAtItsOwnNode)
{
    const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction", {"psg"},
                                             Files());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("node 6 300 2 0 0 102,201,301\n"), std::string::npos) << run.out;

    Data::Testing::Tables tables;
    tables.Put<Data::Characters_Row>(SampleClasses());
    tables.Put<Data::PassiveSkills_Row>(SamplePassives());
    Resource::ResourceManager manager;
    const Actions::PassiveSkillGraphHandle graph(manager.Add(std::make_unique<Actions::PassiveSkillGraph>(
        L"Metadata/PassiveSkillGraph.psg", nullptr, Actions::WritePassiveSkillGraph(SampleGraph()))));
    Actions::CharacterPassiveSkills warden(graph);
    warden.SetAllocated(3, 0, std::vector<uint16_t>{101}, 0, 0);
    EXPECT_TRUE(warden.CanAllocate(graph->FindRowById(102)));
    EXPECT_FALSE(warden.CanAllocate(graph->FindRowById(201)));
    Actions::CharacterPassiveSkills seer(graph);
    EXPECT_THROW(seer.SetAllocated(3, 1, std::vector<uint16_t>{101}, 0, 0), Skills::InvalidCharacter);
    // Class 3 shares the Seer's start.
    Actions::CharacterPassiveSkills oracle(graph);
    oracle.SetAllocated(3, 3, std::vector<uint16_t>{201}, 0, 0);
    EXPECT_TRUE(oracle.CanAllocate(graph->FindRowById(202)));
    EXPECT_FALSE(oracle.CanAllocate(graph->FindRowById(101)));
}

}  // namespace
