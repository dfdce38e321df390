// The sample passive skill graph under content/files: Data/Characters.dat (the two
// classes of the graph, then the other five classes under their class paths),
// Data/PassiveSkills.dat and Metadata/PassiveSkillGraph.psg, written by the
// project's writers from the rows below (DKR_WRITE_SAMPLES=1 rewrites them) and loaded
// by the game's reader.
#include "PassiveFixture.h"
#include "actions/CharacterPassiveSkills.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::filesystem::path Files()
{
    return TestSupport::SourceDir() / "content" / "files";
}

Data::TableWriter SampleClasses()
{
    Data::TableWriter w(100);
    // Each row's class index is its row number.
    const auto add = [&w](const std::wstring& id, const wchar_t* name, const std::wstring& portrait) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.String(r, 4, name);
        w.String(r, 8, L"");
        w.String(r, 12, L"");
        w.String(r, 40, portrait);
        w.String(r, 68, L"");
        w.I32(r, 44, static_cast<int32_t>(r));
        w.RefList(r, 60, {});
        w.Ref(r, 72, Data::NoRowIndex);
        w.Ref(r, 80, Data::NoRowIndex);
    };
    add(L"Metadata/Characters/Warden", L"Warden", L"");
    add(L"Metadata/Characters/Seer", L"Seer", L"");
    // Classes 2 to 6: the character screens find them by their class paths and show the
    // portrait named at byte 40.
    const struct {
        const wchar_t* word;
        const wchar_t* name;
    } others[] = {{L"Dex", L"Wayfarer"}, {L"Int", L"Oracle"}, {L"StrDex", L"Skirmisher"},
                  {L"StrInt", L"Vowkeeper"}, {L"DexInt", L"Whisperer"}};
    for (const auto& other : others) {
        const std::wstring word = other.word;
        add(L"Metadata/Characters/" + word + L"/" + word, other.name, L"Art/2DArt/UIImages/Social/Icon" + word);
    }
    return w;
}

Data::TableWriter SamplePassives()
{
    Data::TableWriter w(55);
    const struct {
        const wchar_t* id;
        uint32_t graphId;
        std::vector<uint32_t> classes;
        const wchar_t* name;
    } rows[] = {
        {L"ROOT", 0, {}, L""},           {L"warden_start", 100, {0}, L"Warden"}, {L"seer_start", 200, {1}, L"Seer"},
        {L"warden_might", 101, {}, L"Might"}, {L"warden_grit", 102, {}, L"Grit"}, {L"seer_focus", 201, {}, L"Focus"},
        {L"crossing", 300, {}, L"Crossing"},
    };
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, row.id);
        w.String(r, 4, L"");
        w.RefList(r, 8, {});
        w.U32(r, 32, row.graphId);
        w.String(r, 36, row.name);
        w.RefList(r, 40, row.classes);
        w.String(r, 50, L"");
    }
    return w;
}

Actions::PsgFile SampleGraph()
{
    Actions::PsgFile file;
    file.skillsPerOrbit = {1, 6, 12};
    file.rootLinks = {100, 200};
    file.groups = {
        {-400.0f, 0.0f, {{100, 0, 0, {101}}, {101, 1, 0, {102}}, {102, 1, 3, {300}}}},
        {400.0f, 0.0f, {{200, 0, 0, {201}}, {201, 1, 0, {300}}}},
        {0.0f, 300.0f, {{300, 0, 0, {}}}},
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
    EXPECT_NE(run.out.find("node 6 300 2 0 0 102,201\n"), std::string::npos) << run.out;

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
}

}  // namespace
