// dkraction id and psg, run as people run them.
#include "PassiveFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the built dkraction tool as a separate process and compares its exit status, output and
// error text with fixed strings. The id test needs no files; the psg test fills a temporary folder
// with tables and a graph, runs the tool there, then adds a graph with a wrong version. In these
// runs status 0 means success, 1 a graph that fails to load and 2 arguments the tool does not
// accept.
TestSupport::ProgramRun Dkraction(const std::vector<std::string>& args, const std::filesystem::path& folder = {})
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
    return TestSupport::RunProgram(program, args, folder);
}

TEST(DkractionGraph, PrintsNameIds)
{
    const auto run = Dkraction({"id", "Melee", "contact", ""});
    EXPECT_EQ(run.status, 0);
    // The second number is the first with its top bit set: 1b8d becomes 9b8d, 0000 becomes 8000,
    // and b188 already has it.
    EXPECT_EQ(run.out, "Melee b188 b188\ncontact 1b8d 9b8d\n 0000 8000\n");
    EXPECT_EQ(Dkraction({"id"}).status, 2);
}

TEST(DkractionGraph, PrintsTheGraphOrItsError)
{
    // The sample tables, with the fixture's three in place of theirs.
    const TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "Data");
    std::filesystem::create_directories(dir / "Metadata");
    // copy_file without options fails when the target exists, so the copies have to come before
    // the fixture's tables are written over them.
    for (const auto& entry : std::filesystem::directory_iterator(TestSupport::SourceDir() / "content/files/Data"))
        std::filesystem::copy_file(entry.path(), dir.Path() / "Data" / entry.path().filename());
    TestSupport::WriteFileBytes(dir / "Data/Stats.dat", PassiveTests::StatsTable().Bytes());
    TestSupport::WriteFileBytes(dir / "Data/Characters.dat", PassiveTests::ClassesTable().Bytes());
    TestSupport::WriteFileBytes(dir / "Data/PassiveSkills.dat", PassiveTests::PassivesTable().Bytes());
    TestSupport::WriteFileBytes(dir / "Metadata/PassiveSkillGraph.psg",
                                Actions::WritePassiveSkillGraph(PassiveTests::SampleFile()));

    const auto run = Dkraction({"psg"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Node columns are index, graph id, group (-1 when unplaced), orbit, place on the orbit, then
    // neighbour ids or a dash.
    EXPECT_EQ(run.out, "orbits=[1,6,12]\n"
                       "groups=2\n"
                       "links=8\n"
                       "node 0 0 -1 0 0 10,20\n"
                       "node 1 10 0 0 0 0,11\n"
                       "node 2 20 1 0 0 0,21\n"
                       "node 3 11 0 1 0 10,12,12\n"
                       "node 4 12 0 1 1 11,13,11\n"
                       "node 5 13 0 2 3 12\n"
                       "node 6 21 1 1 2 20,30\n"
                       "node 7 99 -1 0 0 -\n"
                       "node 8 30 1 2 5 21\n");

    Actions::PsgFile bad = PassiveTests::SampleFile();
    bad.version = 3;
    TestSupport::WriteFileBytes(dir / "bad.psg", Actions::WritePassiveSkillGraph(bad));
    const auto failed = Dkraction({"psg", "bad.psg"}, dir.Path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("\"bad.psg\": Expected version 2 but found version 3"), std::string::npos) << failed.err;
    EXPECT_EQ(Dkraction({"psg", "a.psg", "b.psg"}, dir.Path()).status, 2);
    EXPECT_EQ(Dkraction({"psg", "--pack"}, dir.Path()).status, 2);
}

}  // namespace
