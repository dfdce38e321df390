/*
 * Loads object types from small text files and compares the components, settings and errors that
 * come out. The fixture fills the registries with recording factories, the tests write .ot and
 * .otc files or register virtual types, and Load or LoadError runs the reader on a path. Further
 * tests cover the parts underneath: the shared list of temporary strings, component lookup, type
 * keys, and the component and type registers. The temporary strings are global, so their content
 * carries over from one load or test to the next until something clears it.
 */
#include "Resource/Exception.h"
#include "app/Hashes.h"
#include "objects/types/ObjectTypeFile.h"
#include "objects/types/Vork.h"
#include "platform/Text.h"
#include "support/TestSupport.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TestObjects;

namespace {

// Beta depends on Alpha, while Gamma and Client stand alone. No secondary registry is set here, so
// .otc files matter only in tests that call SetSecondary.
class ObjectTypeFiles : public ::testing::Test, public ObjectFilesFixture {
protected:
    ObjectTypeFiles()
    {
        ot_.Emplace<RecordingFactory>(Alpha);
        ot_.Emplace<RecordingFactory>(Beta, std::vector<std::string>{"Alpha"});
        ot_.Emplace<RecordingFactory>(Gamma);
        otc_.Emplace<RecordingFactory>(Client);
        reg_.SetPrimary(L"ot", &ot_);
    }

    std::unique_ptr<Game::ObjectType> Load(const std::wstring& path)
    {
        auto type = std::make_unique<Game::ObjectType>(path);
        type->Load(path, reg_);
        return type;
    }

    // The details of the error that loading raises, and its name.
    std::pair<std::wstring, std::wstring> LoadError(const std::wstring& path)
    {
        // Only a Resource::Exception is caught. If nothing is thrown, the failure is recorded and
        // an empty pair returned, so a loop over cases can go on.
        try {
            Load(path);
        } catch (const Resource::Exception& error) {
            return {error.Name(), error.Details()};
        }
        ADD_FAILURE() << "no error";
        return {};
    }

    // Pass the name constants the factories were registered with: FindComponent does not match
    // equal text at another address. The cast relies on the registries holding nothing but
    // RecordingFactory.
    RecordingType& Component(const Game::ObjectType& type, const char* name)
    {
        const int32_t index = type.FindComponent(name);
        EXPECT_GE(index, 0) << name;
        return static_cast<RecordingType&>(type.GetComponentType(static_cast<uint32_t>(index)));
    }

    Game::ComponentRegistry ot_;
    Game::ComponentRegistry otc_;
    Game::TypeRegister reg_;
};

// "nothing" stands for no parent, so no such file is needed. Component blocks can be appended
// directly.
const std::wstring Head = L"version 2\r\nextends \"nothing\"\r\n";

}  // namespace

TEST_F(ObjectTypeFiles, EveryReaderMessage)
{
    struct Case {
        std::wstring text;
        std::wstring details;
    };
    // The rows follow the reader through a file: version, parent, component, brace, variable,
    // literal. Words end at white space, so "ival=3" is one word and is reported whole as the
    // name. The literal's form decides its kind before the component is asked, which is why "ival
    // = true" fails as a bool. "_string" has no digit and is treated as an ordinary variable.
    const Case cases[] = {
        {L"", L"Error: Expected version \n"},
        {L"versio 2", L"Error: Expected version \n"},
        {L"version", L"Error: Wrong version number\n"},
        {L"version 3 extends \"nothing\"", L"Error: Wrong version number\n"},
        {L"version two", L"Error: Wrong version number\n"},
        {L"version 2 extend \"nothing\"", L"Error: Expected extends\n"},
        {L"version 2 extends nothing", L"Error: Could not extract superclass\n"},
        {L"version 2 extends \"nothing", L"Error: Could not extract superclass\n"},
        {Head + L"Delta { }", L"Error: Component Delta does not exist\n"},
        {Head + L"Beta { }", L"Error: Dependency Alpha of Beta not satisfied\n"},
        {Head + L"Alpha x", L"Error: Expected {\n"},
        {Head + L"Alpha", L"Error: Expected {\n"},
        {Head + L"Alpha { ival=3 }", L"Error: Expected an '=' after variable ival=3\n"},
        {Head + L"Alpha { ival", L"Error: Expected an '=' after variable ival\n"},
        {Head + L"Alpha {", L"Error: Expected an '=' after variable \n"},
        {Head + L"Alpha { ival =", L"Error: Unexpected end of file\n"},
        {Head + L"Alpha { sval = \"abc def", L"Error: Unexpected end of file in string literal\n"},
        {Head + L"Alpha { ival = abc }", L"Error: Unknown literal type\n"},
        {Head + L"Alpha { bval = TRUE }", L"Error: Unknown literal type\n"},
        {Head + L"Alpha { fval = .x }", L"Error: Unknown literal type\n"},
        {Head + L"Alpha { ival = true }", L"Error: Variable ival does not exist or is not of type bool\n"},
        {Head + L"Alpha { sval = 3 }", L"Error: Variable sval does not exist or is not of type int\n"},
        {Head + L"Alpha { ival = 1.5 }", L"Error: Variable ival does not exist or is not of type float\n"},
        {Head + L"Alpha { ival = \"x\" }", L"Error: Variable ival does not exist or is not of type string\n"},
        {Head + L"Alpha { _string = \"x\" }", L"Error: Variable _string does not exist or is not of type string\n"},
        {L"version 2 extends \"Metadata/Missing\"",
         L"Error: Metadata/Missing.ot is non-virtual and does not have a physical file\n"
         L"\nAbove errors are from base class: Metadata/Missing\n"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so the test relies on Load reading the text anew.
        Write("Metadata/T.ot", c.text);
        const auto [name, details] = LoadError(L"Metadata/T");
        // The exception carries the name of the type that was asked for, even in the last row,
        // where the parent is at fault.
        EXPECT_EQ(name, L"Metadata/T") << Platform::Utf8FromWide(c.text);
        EXPECT_EQ(details, c.details) << Platform::Utf8FromWide(c.text);
    }
}

TEST_F(ObjectTypeFiles, PathWithoutFileOrEntryIsNonVirtual)
{
    // Also when only the secondary file is missing.
    Write("Metadata/OnlyPrimary.ot", Head);
    // Set only now, and from here on a type needs its .otc as well. Nowhere lacks both files, and
    // the error names the .ot because that one is looked for first.
    reg_.SetSecondary(L"otc", &otc_);
    const auto [primaryName, primaryDetails] = LoadError(L"Metadata/OnlyPrimary");
    EXPECT_EQ(primaryDetails, L"Error: Metadata/OnlyPrimary.otc is non-virtual and does not have a physical file\n");

    const auto [name, details] = LoadError(L"Metadata/Nowhere");
    EXPECT_EQ(name, L"Metadata/Nowhere");
    EXPECT_EQ(details, L"Error: Metadata/Nowhere.ot is non-virtual and does not have a physical file\n");
}

TEST_F(ObjectTypeFiles, LiteralsAreReadAsTheirKinds)
{
    // A number ends where its digits end, so 12abc gives 12. Without a point it is an integer, so
    // 1e5 gives 1, while 2.5e1 is read as a float, 25. In strings a run of spaces or line breaks
    // becomes one space. A quote closes the string only at the end of a word, so the one inside
    // x"y stays, and a lone opening quote does not close itself.
    Write("Metadata/T.ot", Head + L"Alpha\r\n{\r\n"
                                  L"\tiDigits = 12abc\r\n"
                                  L"\tiExponent = 1e5\r\n"
                                  L"\tiNegative = -7\r\n"
                                  L"\tfTrailing = 1.5xyz\r\n"
                                  L"\tfExponent = 2.5e1\r\n"
                                  L"\tbTrue = True\r\n"
                                  L"\tbLower = true\r\n"
                                  L"\tbFalse = False\r\n"
                                  L"\tsSpaces = \"two   words\"\r\n"
                                  L"\tsEmpty = \"\"\r\n"
                                  L"\tsLone = \" closes\"\r\n"
                                  L"\tsLines = \"a\r\n\r\nb\"\r\n"
                                  L"\tsInner = \"x\"y z\"\r\n"
                                  L"}\r\n");
    const auto type = Load(L"Metadata/T");
    // Settings are compared as text whatever their kind, hence "25" for 2.5e1 and "true" for True.
    const std::map<std::string, std::wstring> expected{
        {"iDigits", L"12"},          {"iExponent", L"1"},      {"iNegative", L"-7"},  {"fTrailing", L"1.5"},
        {"fExponent", L"25"},        {"bTrue", L"true"},       {"bLower", L"true"},   {"bFalse", L"false"},
        {"sSpaces", L"two words"},   {"sEmpty", L""},          {"sLone", L" closes"}, {"sLines", L"a b"},
        {"sInner", L"x\"y z"},
    };
    EXPECT_EQ(Component(*type, Alpha).settings, expected);
}

TEST_F(ObjectTypeFiles, TemporaryStringsBelongToTheirBlock)
{
    // The digit in the name is the index, so writing _string1 first does not change the order of
    // the list.
    Write("Metadata/T.ot", Head + L"Alpha { _string1 = \"one\" _string0 = \"zero\" }");
    Load(L"Metadata/T");
    // The list is global, so it can still be read although the loaded type has already been
    // dropped.
    EXPECT_EQ(Game::VorkTemporaryStrings(), (std::vector<std::wstring>{L"zero", L"one"}));

    // Opening the Gamma block clears what Alpha's block stored, so temporaries cannot leak from
    // one block into the next.
    Write("Metadata/T.ot", Head + L"Alpha { _string2 = \"two\" } Gamma { }");
    Load(L"Metadata/T");
    EXPECT_TRUE(Game::VorkTemporaryStrings().empty());

    // The list grows to the index; the entries before it are empty.
    Write("Metadata/T.ot", Head + L"Alpha { _string3 = \"three\" }");
    Load(L"Metadata/T");
    EXPECT_EQ(Game::VorkTemporaryStrings(), (std::vector<std::wstring>{L"", L"", L"", L"three"}));
}

TEST(VorkTemporaryStrings, ResolveByOneDigit)
{
    auto& temporaries = Game::VorkTemporaryStrings();
    temporaries.clear();
    // With an empty list the arguments are left alone: "_string0" stays as it is and raises no
    // error.
    std::vector<std::wstring> arguments{L"_string0", L"plain"};
    Game::ResolveVorkTemporaryStrings(arguments);
    EXPECT_EQ(arguments, (std::vector<std::wstring>{L"_string0", L"plain"}));

    temporaries = {L"zero", L"one", L"two"};
    // Exactly one digit is read, so "_string12" means index 1 and gives "one". The prefix must
    // stand at the very start, which leaves "x_string0" untouched.
    arguments = {L"_string2", L"_string12", L"x_string0", L"_string0"};
    Game::ResolveVorkTemporaryStrings(arguments);
    EXPECT_EQ(arguments, (std::vector<std::wstring>{L"two", L"one", L"x_string0", L"zero"}));

    // Index 3 is one past the three entries, "_string" has no digit at all, and '/' is the
    // character just before '0', so it would give -1.
    for (const wchar_t* bad : {L"_string3", L"_string", L"_string/"}) {
        std::vector<std::wstring> one{bad};
        try {
            Game::ResolveVorkTemporaryStrings(one);
            ADD_FAILURE() << "no error";
        } catch (const Game::VORKParseError& error) {
            EXPECT_STREQ(error.what(), "VORKParseError: temporary string index undefined");
        }
    }
    // Leaves the shared list empty for the tests that run after this one.
    temporaries.clear();
}

// The fault lies in C. A line is added for C and then one for B as the error passes up to A, which
// gets none because its own name is the exception's Name.
TEST_F(ObjectTypeFiles, ParentErrorsAreWrappedOncePerLevel)
{
    Write("Metadata/A.ot", L"version 2 extends \"Metadata/B\" Alpha { }");
    Write("Metadata/B.ot", L"version 2 extends \"Metadata/C\"");
    Write("Metadata/C.ot", L"version 3");
    const auto [name, details] = LoadError(L"Metadata/A");
    EXPECT_EQ(name, L"Metadata/A");
    EXPECT_EQ(details, L"Error: Wrong version number\n"
                       L"\nAbove errors are from base class: Metadata/C\n"
                       L"\nAbove errors are from base class: Metadata/B\n");
}

TEST_F(ObjectTypeFiles, InheritanceLoopsAreRefusedWithTheirChain)
{
    Write("Metadata/Self.ot", L"version 2 extends \"Metadata/Self\"");
    Write("Metadata/A.ot", L"version 2 extends \"Metadata/B\"");
    // The loop check ignores case, so metadata/a is recognised as A, yet the message keeps the
    // spelling of the file. Type keys do tell the two spellings apart.
    Write("Metadata/B.ot", L"version 2 extends \"metadata/a\"");
    // Virtual types have no file, so the check must also follow the parents given in the register.
    reg_.Add(L"Metadata/V1", L"Metadata/V2");
    reg_.Add(L"Metadata/V2", L"Metadata/V1");
    struct Case {
        std::wstring path;
        std::wstring details;
    };
    // The "Above errors" lines run from the innermost parent outwards. Self has just one, since
    // its second visit is already refused.
    const Case cases[] = {
        {L"Metadata/Self", L"Error: Inheritance loop: Metadata/Self -> Metadata/Self\n"
                           L"\nAbove errors are from base class: Metadata/Self\n"},
        {L"Metadata/A", L"Error: Inheritance loop: Metadata/A -> Metadata/B -> metadata/a\n"
                        L"\nAbove errors are from base class: metadata/a\n"
                        L"\nAbove errors are from base class: Metadata/B\n"},
        {L"Metadata/V1", L"Error: Inheritance loop: Metadata/V1 -> Metadata/V2 -> Metadata/V1\n"
                         L"\nAbove errors are from base class: Metadata/V1\n"
                         L"\nAbove errors are from base class: Metadata/V2\n"},
    };
    for (const auto& c : cases) {
        const auto [name, details] = LoadError(c.path);
        EXPECT_EQ(name, c.path);
        EXPECT_EQ(details, c.details);
    }
}

TEST_F(ObjectTypeFiles, DeepChainsStopAtTheLimit)
{
    // D79 names D80, which has no file. The expected error is the depth limit and not a missing
    // file, so loading must stop before it reaches the end of the chain.
    for (int i = 0; i < 80; ++i)
        Write("Metadata/D" + std::to_string(i) + ".ot",
              L"version 2 extends \"Metadata/D" + std::to_wstring(i + 1) + L"\"");
    const auto [name, details] = LoadError(L"Metadata/D0");
    EXPECT_EQ(name, L"Metadata/D0");
    // Only the beginning is compared; the rest of the chain is left open.
    EXPECT_EQ(details.rfind(L"Error: Inheritance deeper than 64 levels: Metadata/D0 -> ", 0), 0u);
}

TEST_F(ObjectTypeFiles, ChildBlockReopensInheritedComponent)
{
    Write("Metadata/Base.ot", Head + L"Alpha { iLevel = 1 sName = \"base\" } Gamma { }");
    Write("Metadata/Child.ot", L"version 2 extends \"Metadata/Base\" Alpha { iLevel = 2 } Beta { }");
    const auto type = Load(L"Metadata/Child");
    // Three and not four, because the child's Alpha block reopens the inherited component.
    // Inherited components keep their indices, and Beta, new in the child, comes after them.
    ASSERT_EQ(type->ComponentCount(), 3u);
    EXPECT_EQ(type->FindComponent(Alpha), 0);
    EXPECT_EQ(type->FindComponent(Gamma), 1);
    EXPECT_EQ(type->FindComponent(Beta), 2);
    RecordingType& alpha = Component(*type, Alpha);
    // The child's value replaces iLevel, and sName, which the child does not mention, keeps the
    // parent's.
    EXPECT_EQ(alpha.settings, (std::map<std::string, std::wstring>{{"iLevel", L"2"}, {"sName", L"base"}}));
    // A component is configured once for each level of the chain, parent first. Beta did not exist
    // at the level of Base, so it sees only the child.
    EXPECT_EQ(alpha.configured, (std::vector<std::wstring>{L"Metadata/Base", L"Metadata/Child"}));
    EXPECT_EQ(Component(*type, Beta).configured, std::vector<std::wstring>{L"Metadata/Child"});
    EXPECT_EQ(alpha.loadedPath, L"Metadata/Child");
}

TEST_F(ObjectTypeFiles, SecondaryFileFollowsTheNetworkedComponents)
{
    Write("Metadata/Base.ot", Head + L"Alpha { }");
    Write("Metadata/T.ot", L"version 2 extends \"Metadata/Base\" Gamma { }");
    // The .otc follows its own extends, so Base needs no .otc here. otc_ has no factory for Alpha:
    // that block works because the .ot files have already made the component.
    Write("Metadata/T.otc", Head + L"Client { sLook = \"red\" } Alpha { iMore = 3 }");
    reg_.SetSecondary(L"otc", &otc_);
    const auto type = Load(L"Metadata/T");
    EXPECT_EQ(type->ComponentCount(), 3u);
    // Alpha and Gamma count as networked, and Client comes after them, so the networked components
    // keep the lowest indices.
    EXPECT_EQ(type->NetworkedComponentCount(), 2u);
    EXPECT_EQ(type->FindComponent(Client), 2);
    EXPECT_EQ(Component(*type, Alpha).settings.at("iMore"), L"3");
    // The primary components are not configured again by the secondary registry.
    EXPECT_EQ(Component(*type, Alpha).configured, (std::vector<std::wstring>{L"Metadata/Base", L"Metadata/T"}));
}

TEST_F(ObjectTypeFiles, VirtualTypeConfiguresWithItsOwnPath)
{
    Write("Metadata/Base.ot", Head + L"Alpha { }");
    // Neither entry has a file of its own. Base@3 takes Alpha from its parent and configures it
    // once more under its own path; an empty parent path gives a type without components.
    reg_.Add(L"Metadata/Base@3", L"Metadata/Base");
    reg_.Add(L"Metadata/Empty", L"");
    const auto derived = Load(L"Metadata/Base@3");
    EXPECT_EQ(Component(*derived, Alpha).configured, (std::vector<std::wstring>{L"Metadata/Base", L"Metadata/Base@3"}));
    EXPECT_EQ(derived->Key(), Game::ObjectTypeKey(L"Metadata/Base@3"));
    EXPECT_EQ(Load(L"Metadata/Empty")->ComponentCount(), 0u);
}

TEST(ObjectType, TwoHundredFiftyFiveComponentsAndNoMore)
{
    Game::ComponentRegistry registry;
    auto& factory = registry.Emplace<RecordingFactory>(Alpha);
    Game::ObjectType type(L"Metadata/Many");
    // Components are looked up by the address of their name, so each name needs a buffer of its
    // own that outlives the type. Static storage provides both.
    static char names[256][16];
    for (int i = 0; i < 255; ++i) {
        std::snprintf(names[i], sizeof names[i], "C%d", i);
        type.AddComponent(factory.Create(type), names[i]);
    }
    EXPECT_EQ(type.ComponentCount(), 255u);
    // With 255 components the highest index is 254.
    EXPECT_EQ(type.FindComponent(names[254]), 254);
    try {
        type.AddComponent(factory.Create(type), "C255");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Too many components in object");
    }
    // The refused component must leave the count as it was.
    EXPECT_EQ(type.ComponentCount(), 255u);
}

TEST(ObjectType, ComponentsAreFoundOnlyByTheFactoryName)
{
    Game::ComponentRegistry registry;
    auto& factory = registry.Emplace<RecordingFactory>(Alpha);
    Game::ObjectType type(L"Metadata/One");
    EXPECT_EQ(Game::CreateComponentType(type, factory), 0u);
    // The same characters at another address: FindComponent misses them with -1, while
    // FindComponentByText compares the text and finds index 0.
    const std::string sameText = "Alpha";
    EXPECT_EQ(type.FindComponent(Alpha), 0);
    EXPECT_EQ(type.FindComponent(sameText.c_str()), -1);
    EXPECT_EQ(type.FindComponentByText(sameText), 0);
    EXPECT_EQ(type.FindComponent(Beta), -1);
}

TEST(ObjectType, KeyIsMurmurOfLowBytesWithoutCaseFolding)
{
    EXPECT_EQ(Game::ObjectTypeKey(L"Metadata/Effects/Effect"),
              Utility::MurmurHash2("Metadata/Effects/Effect", 23));
    EXPECT_NE(Game::ObjectTypeKey(L"Metadata/A"), Game::ObjectTypeKey(L"metadata/a"));
}

TEST(ComponentRegistry, LaterFactoryReplacesAndDestroyedFactoryErasesItsName)
{
    // Declared first so that it outlives both factories, whose destructors reach back into it.
    Game::ComponentRegistry registry;
    auto first = std::make_unique<RecordingFactory>(registry, Alpha);
    auto second = std::make_unique<RecordingFactory>(registry, Alpha);
    // Constructing a factory registers it, and the later one takes over the name. Lookup respects
    // case.
    EXPECT_EQ(registry.Find("Alpha"), second.get());
    EXPECT_EQ(registry.Find("alpha"), nullptr);
    // The earlier factory's destruction removes the name, whichever factory it names.
    first.reset();
    // The second factory still exists but can no longer be found, so replacing one safely means
    // destroying the old factory before making the new one.
    EXPECT_EQ(registry.Find("Alpha"), nullptr);
}

TEST(TypeRegister, EntriesStaySortedAndAddReplaces)
{
    Game::TypeRegister reg;
    const std::wstring paths[] = {L"Metadata/A", L"Metadata/B", L"Metadata/C", L"Metadata/D"};
    for (const auto& path : paths) reg.Add(path, L"Metadata/Parent");
    // Adding a known path changes its parent and returns the same key, so there are still four
    // entries below.
    EXPECT_EQ(reg.Add(L"Metadata/B", L""), Game::ObjectTypeKey(L"Metadata/B"));
    ASSERT_EQ(reg.Entries().size(), 4u);
    // The order is that of the hashed keys, not of the paths. Strictly less also rules out two
    // entries with one key.
    for (size_t i = 1; i < reg.Entries().size(); ++i) EXPECT_LT(reg.Entries()[i - 1].key, reg.Entries()[i].key);
    const auto* b = reg.Find(Game::ObjectTypeKey(L"Metadata/B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parentPath, L"");
    // LowerBound gives the position of the first entry not below the key, which is B itself
    // because B was just found. The key is read from b before the removal, and b is not used
    // afterwards.
    reg.Remove(reg.LowerBound(b->key));
    EXPECT_EQ(reg.Find(Game::ObjectTypeKey(L"Metadata/B")), nullptr);
    EXPECT_EQ(reg.Entries().size(), 3u);
}
