// dkraction's presentation verbs, run as people run them.
#include "actions/NameIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun Dkraction(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
    return TestSupport::RunProgram(program, args);
}

std::string Hex(const char* name)
{
    char id[8];
    std::snprintf(id, sizeof id, "%04x", Actions::NameId16(name));
    return std::string("0x") + id;
}

TEST(DkractionWhich, NamesThePresentationClassOfTheMainHandsSide)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* side;
        const char* carries;
        const char* className;
    };
    const Case cases[] = {
        {"Melee", "14", "1", "Melee", "ClientMelee"},
        {"Melee", "9", "1", "Melee", "ClientMelee"},
        {"Melee", "3", "0", "Melee", "shared"},
        {"Puncture", "14", "1", "Melee", "ClientPunctureProjectile"},
        {"Puncture", "3", "0", "Melee", "ClientPuncture"},
        {"TotemTaunt", "3", "0", "TotemTaunt", "ClientEnduringCry"},
        {"SummonSpawn", "14", "1", "SummonSpawn", "shared"},
        {"FireShield", "3", "0", "FireShield", "ClientFireShield"},
        {"NoSuchSkill", "3", "0", "NoSuchSkill", "none"},
    };
    for (const Case& c : cases) {
        const auto run = Dkraction({"which", c.name, c.kind});
        EXPECT_EQ(run.status, 0) << c.name << ' ' << run.err;
        EXPECT_EQ(run.out, std::string(c.name) + " side " + c.side + " id " + Hex(c.carries) + " class " +
                               c.className + "\n");
    }
}

TEST(DkractionWhich, CountsTheNamesAndRefusesBadUsage)
{
    const auto names = Dkraction({"names"});
    EXPECT_EQ(names.status, 0);
    EXPECT_EQ(names.out, "names 144\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"which"}, {"which", "Melee"}, {"which", "Melee", "bow"}, {"which", "Melee", "-1"},
             {"which", "Melee", "14", "extra"}, {"names", "extra"}}) {
        const auto run = Dkraction(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
