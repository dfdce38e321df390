#include "app/CommandLine.h"

#include "app/ProgramOptions.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Utility;

namespace {

std::vector<std::wstring> Arguments(std::initializer_list<const wchar_t*> rest)
{
    std::vector<std::wstring> out{L"duskreach"};
    for (const wchar_t* argument : rest) out.emplace_back(argument);
    return out;
}

}  // namespace

TEST(OptionTable, ProgramUsageTextIsExact)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    EXPECT_EQ(table.Usage(),
              L"Usage:\n"
              L"    duskreach [options]\n"
              L"\n"
              L"Required Arguments:\n"
              L"Optional Arguments:\n"
              L"         --nopatch             Do not attempt to patch\n"
              L"         --nopreload           Do not preload art assets on startup\n"
              L"    -lp  --login-port          The login server port\n"
              L"    -p   --patching-server     The patching server that should be patched from\n"
              L"    -pa  --patching-auth       Override basic auth used for for patching content\n"
              L"         --prev-proc-id        Before running wait for this process id to exit.\n"
              L"         --require-launch      Require that the user press the launch button in the patcher before "
              L"entering game\n"
              L"         --fail                Fail horribly\n"
              L"    -gc  --garbage-generations The number of generations to keep around when running garbage "
              L"collection\n"
              L"    -ns  --nosound             Disables the creation of the audio device\n"
              L"    -swa --softwareaudio       Forces use of generic software audio device\n"
              L"    -ud  --use-defaults        Will always use default settings set in the settings\n"
              L"    -tm  --testing-master      The testing client that should be connected to send status messages.\n");
}

TEST(OptionTable, UsageNeverShowsTheBuiltInCredentials)
{
    const std::wstring usage = BuildProgramOptionTable(L"duskreach").Usage();
    const std::wstring auth = BuiltInPatchingAuth();
    ASSERT_EQ(auth.rfind(L"patch:", 0), 0u);
    const std::wstring token = auth.substr(6);
    EXPECT_EQ(token.size(), 14u);
    for (wchar_t c : token) EXPECT_TRUE((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'));
    EXPECT_EQ(usage.find(token), std::wstring::npos);
}

TEST(OptionTable, UsageWithAndWithoutOptionalOptions)
{
    OptionTable table(L"tool");
    EXPECT_EQ(table.Usage(), L"Usage:\n    tool\n\nRequired Arguments:\n");
    table.AddFlag(L"-v", L"--verbose", L"Talk more");
    EXPECT_EQ(table.Usage(), L"Usage:\n    tool [options]\n\nRequired Arguments:\nOptional Arguments:\n"
                             L"    -v --verbose Talk more\n");
}

TEST(OptionTable, NamesAreUniqueAndExact)
{
    OptionTable table(L"tool");
    table.AddFlag(L"-a", L"--alpha", L"A");
    EXPECT_THROW(table.AddFlag(nullptr, L"--alpha", L"again"), std::logic_error);
    EXPECT_THROW(table.AddValueOption(L"-a", L"--other", L"again"), std::logic_error);
    EXPECT_NE(table.Find(L"--alpha"), nullptr);
    EXPECT_EQ(table.Find(L"--ALPHA"), nullptr);
    EXPECT_EQ(table.Options().size(), 1u);
}

TEST(CommandLine, ParseCases)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    // arguments -> what must be set afterwards (name, value), what must not be set,
    // and the extra arguments in order.
    struct Case {
        std::vector<std::wstring> arguments;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> set;
        std::vector<const wchar_t*> unset;
        std::vector<std::wstring> extra;
    };
    const Case cases[] = {
        {Arguments({}), {}, {L"--nopatch", L"-lp", L"--testing-master"}, {}},
        {Arguments({L"--nopatch"}), {{L"--nopatch", L"True"}}, {L"--nopreload"}, {}},
        {Arguments({L"--NoPatch"}), {}, {L"--nopatch"}, {L"--NoPatch"}},
        {Arguments({L"-lp", L"20481", L"-ns"}), {{L"--login-port", L"20481"}, {L"-ns", L"True"}}, {}, {}},
        {Arguments({L"-p", L"--nopatch"}), {{L"--patching-server", L"--nopatch"}}, {L"--nopatch"}, {}},
        {Arguments({L"-gc", L"2", L"--garbage-generations", L"5"}), {{L"-gc", L"5"}}, {}, {}},
        {Arguments({L"stray", L"--nosound", L"word"}), {{L"--nosound", L"True"}}, {}, {L"stray", L"word"}},
        {Arguments({L"-pa", L""}), {}, {L"--patching-auth"}, {}},
        {Arguments({L"-swa", L"-ud", L"-tm", L"127.0.0.1:9"}),
         {{L"--softwareaudio", L"True"}, {L"--use-defaults", L"True"}, {L"-tm", L"127.0.0.1:9"}},
         {},
         {}},
        {Arguments({L"--fail", L"--require-launch", L"--prev-proc-id", L"12abc"}),
         {{L"--fail", L"True"}, {L"--require-launch", L"True"}, {L"--prev-proc-id", L"12abc"}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        std::wstring joined;
        for (const auto& argument : c.arguments) joined += L" [" + argument + L"]";
        SCOPED_TRACE(testing::Message() << Platform::Utf8FromWide(joined));
        const CommandLine line(table, c.arguments);
        for (const auto& [name, value] : c.set) {
            EXPECT_TRUE(line.IsSet(name)) << Platform::Utf8FromWide(name);
            EXPECT_EQ(line.GetValue(name), value);
        }
        for (const wchar_t* name : c.unset) {
            EXPECT_FALSE(line.IsSet(name)) << Platform::Utf8FromWide(name);
            EXPECT_EQ(line.GetValue(name), L"");
        }
        EXPECT_EQ(line.ExtraArguments(), c.extra);
    }
}

TEST(CommandLine, ParseErrors)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    const std::vector<std::wstring> cases[] = {
        Arguments({L"-lp"}),
        Arguments({L"--nopatch", L"--testing-master"}),
        Arguments({L"-gc", L"3", L"-pa"}),
    };
    for (const auto& arguments : cases) {
        try {
            CommandLine line(table, arguments);
            ADD_FAILURE() << "parsed " << arguments.size() << " arguments";
        } catch (const CommandLineFormatIncorrect& error) {
            EXPECT_STREQ(error.what(), "Setting specified without a value");
        }
    }
}

TEST(CommandLine, GetIntReadsTheLeadingInteger)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    struct Case {
        const wchar_t* value;
        int32_t expected;
    };
    const Case good[] = {{L"12", 12},        {L"12abc", 12},  {L"  \t7", 7},           {L"-3", -3},
                         {L"+4x", 4},        {L"0x10", 0},    {L"2147483647", INT32_MAX}, {L"-2147483648", INT32_MIN},
                         {L"007 9", 7}};
    for (const Case& c : good) {
        const CommandLine line(table, Arguments({L"--prev-proc-id", c.value}));
        EXPECT_EQ(line.GetInt(L"--prev-proc-id"), c.expected) << Platform::Utf8FromWide(c.value);
    }
    const wchar_t* bad[] = {L"abc", L"", L"-", L"+", L" x1", L"2147483648", L"-2147483649", L"99999999999999999999"};
    for (const wchar_t* value : bad) {
        const CommandLine line(table, Arguments({L"-gc", value}));
        try {
            line.GetInt(L"-gc");
            ADD_FAILURE() << "read an integer from " << Platform::Utf8FromWide(value);
        } catch (const CommandLineFormatIncorrect& error) {
            EXPECT_STREQ(error.what(), "-gc value is not an integer");
        }
    }
    // Not given at all reads like an empty value.
    const CommandLine none(table, Arguments({}));
    EXPECT_THROW(none.GetInt(L"--prev-proc-id"), CommandLineFormatIncorrect);
}

TEST(CommandLine, UnknownNamesAreAProgrammingError)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    const CommandLine line(table, Arguments({L"--nopatch"}));
    EXPECT_THROW(line.IsSet(L"--no-such-option"), std::logic_error);
    EXPECT_THROW(line.GetValue(L"--NOPATCH"), std::logic_error);
}

TEST(CommandLine, Utf8ArgumentVector)
{
    const OptionTable table = BuildProgramOptionTable(L"duskreach");
    const char* argv[] = {"./duskreach", "-pa", "patch:p\xC3\xA4ss", "--nopreload"};
    const CommandLine line(table, 4, argv);
    EXPECT_EQ(line.GetValue(L"--patching-auth"), std::wstring(L"patch:p") + wchar_t(0xE4) + L"ss");
    EXPECT_TRUE(line.IsSet(L"--nopreload"));
}

TEST(SkipWhitespace, StopsAtTheFirstCharacterAboveSpaceAtNulAndAtTheEnd)
{
    using Traits = std::wistream::traits_type;
    struct Case {
        std::wstring text;
        Traits::int_type next;
        std::wstring rest;
    };
    const Case cases[] = {
        {L"  \t\r\n abc", L'a', L"abc"},
        {std::wstring(L"\x01\x1F ") + wchar_t(0x21) + L"!", L'!', L"!!"},
        {std::wstring(L" \0 x", 4), 0, std::wstring(L"\0 x", 3)},
        {L"   ", Traits::eof(), L""},
        {L"", Traits::eof(), L""},
        {std::wstring(1, wchar_t(0xA0)) + L"y", 0xA0, std::wstring(1, wchar_t(0xA0)) + L"y"},
        {L"word", L'w', L"word"},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.text);
        EXPECT_EQ(SkipWhitespace(in), c.next);
        std::wstring rest;
        for (Traits::int_type ch = in.get(); !Traits::eq_int_type(ch, Traits::eof()); ch = in.get())
            rest.push_back(Traits::to_char_type(ch));
        EXPECT_EQ(rest, c.rest);
    }
}
