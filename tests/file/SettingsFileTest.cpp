/*
 * Checks how SettingsFile reads and writes its text form, how it stores and converts values, and
 * which changes it announces. Values are kept as strings grouped by category; the typed setters
 * format into them and the typed getters parse them back. Load adds to what is there and stays
 * silent, while the setters, Remove and Assign raise notices, which a recording subclass collects
 * in order. Save is held to one rule: what it accepts must load back the same, and what would not
 * is refused with the old file left in place.
 */
#include "file/SettingsFile.h"

#include "platform/Text.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace File;
using TestSupport::TempDir;

namespace {

// Turns each character into one byte without conversion, so the escape \xE9 stays the single
// Latin-1 byte for é. It serves both as input for Load and as the bytes expected from Save.
std::vector<uint8_t> Latin1(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Records every notification in order, through the virtual hooks and the three
// callback lists.
class RecordingSettings : public SettingsFile {
public:
    RecordingSettings()
    {
        settingAdded.Add(this, &RecordingSettings::Added);
        settingRemoved.Add(this, &RecordingSettings::Removed);
        settingChanged.Add(this, &RecordingSettings::Changed);
    }
    // Each Remove names the same object and method as its Add. The lists belong to the base class,
    // which is destroyed after this body, so they still exist here.
    ~RecordingSettings() override
    {
        settingAdded.Remove(this, &RecordingSettings::Added);
        settingRemoved.Remove(this, &RecordingSettings::Removed);
        settingChanged.Remove(this, &RecordingSettings::Changed);
    }

    // One line per notice: "category+ A" and "category- A" from the hooks, "+ A/x" for added, "-
    // A/x" for removed and "= A/x=1" for a new value. Tests clear it after their setup, so that
    // the comparison covers just the calls under test.
    std::vector<std::wstring> events;

protected:
    void OnCategoryAdded(const std::wstring& category) override
    {
        events.push_back(L"category+ " + category);
        SettingsFile::OnCategoryAdded(category);
    }
    void OnCategoryRemoved(const std::wstring& category) override
    {
        events.push_back(L"category- " + category);
        SettingsFile::OnCategoryRemoved(category);
    }

private:
    void Added(const std::wstring& category, const std::wstring& key) { events.push_back(L"+ " + category + L"/" + key); }
    void Removed(const std::wstring& category, const std::wstring& key)
    {
        events.push_back(L"- " + category + L"/" + key);
    }
    void Changed(const std::wstring& category, const std::wstring& key, const std::wstring& value)
    {
        events.push_back(L"= " + category + L"/" + key + L"=" + value);
    }
};

std::wstring Get(const SettingsFile& settings, const std::wstring& category, const std::wstring& key)
{
    std::wstring value;
    EXPECT_EQ(settings.GetString(category, key, value), SettingsFile::kFound) << Platform::Utf8FromWide(key);
    return value;
}

}  // namespace

// Blanks around a category line are dropped, but those beside = belong to the key and the value,
// hence the key "name " and the value " Café". The first = splits the line, so url keeps a=b=c. []
// opens a category with an empty name. A line reading end stops the load, which is why IGNORED is
// missing.
TEST(SettingsFile, LoadReadsCategoriesSettingsAndComments)
{
    TempDir dir;
    TestSupport::WriteFileBytes(dir / "config.ini", Latin1("; a comment\r\n"
                                                           "\r\n"
                                                           "  [DISPLAY]  \r\n"
                                                           "width=1024\r\n"
                                                           "name = Caf\xE9\r\n"
                                                           "url=a=b=c\r\n"
                                                           "=empty key\r\n"
                                                           "width=800\r\n"
                                                           "[]\r\n"
                                                           "k=v\r\n"
                                                           "end\r\n"
                                                           "[IGNORED]\r\n"
                                                           "x=y\r\n"));
    SettingsFile settings;
    std::ostringstream errors;
    EXPECT_EQ(settings.Load((dir / "config.ini").wstring(), errors), SettingsFile::kLoaded);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(settings.GetCategoryNames(), (std::vector<std::wstring>{L"", L"DISPLAY"}));
    EXPECT_EQ(Get(settings, L"DISPLAY", L"width"), L"800");   // the later line wins
    EXPECT_EQ(Get(settings, L"DISPLAY", L"name "), L" Caf\u00E9");
    EXPECT_EQ(Get(settings, L"DISPLAY", L"url"), L"a=b=c");
    EXPECT_EQ(Get(settings, L"DISPLAY", L""), L"empty key");
    EXPECT_EQ(Get(settings, L"", L"k"), L"v");
    std::wstring ignored;
    EXPECT_EQ(settings.GetString(L"IGNORED", L"x", ignored), SettingsFile::kMissing);
}

TEST(SettingsFile, ParseErrorsNameTheLineAndCostOnlyThatLine)
{
    TempDir dir;
    struct Case {
        std::string text;
        std::string message;
        size_t settingsKept;
    };
    // With [A left open, x=1 is dropped along with its section and without a message of its own,
    // while y=2 under [B] is kept, so the count is 1. A line with just = fails because key and
    // value are both empty.
    const Case cases[] = {
        {"key=value\n", "Line 1: No categories have been specified\n", 0},
        {"; only a comment\n\nkey=value\n", "Line 1: No categories have been specified\n", 0},
        {"[A]x\n", "Line 1: Bad category specification\n", 0},
        {"[A\n", "Line 1: Bad category specification\n", 0},
        {"[A]\nk=v\n; c\n\nnot a setting\n", "Line 3: Failed to parse setting\n", 1},
        {"[A]\n=\n", "Line 2: Failed to parse setting\n", 0},
        {"[A]\na=1\n[B]]\n", "Line 3: Bad category specification\n", 1},
        // The lines after a bad one are read; a bad category line takes its section along.
        {"[A]\nbad\nb=2\n", "Line 2: Failed to parse setting\n", 1},
        {"[A\nx=1\n[B]\ny=2\n", "Line 1: Bad category specification\n", 1},
        {"k=1\n[A]\nb=2\nc\nd=4\n", "Line 1: No categories have been specified\nLine 4: Failed to parse setting\n", 2},
    };
    for (const Case& c : cases) {
        TestSupport::WriteFileText(dir / "bad.ini", c.text);
        // Load merges, so settings from an earlier case would be counted if the object were
        // shared.
        SettingsFile settings;
        std::ostringstream errors;
        EXPECT_EQ(settings.Load((dir / "bad.ini").wstring(), errors), SettingsFile::kParseFailed) << c.text;
        EXPECT_EQ(errors.str(), c.message) << c.text;
        size_t kept = 0;
        for (const auto& category : settings.All()) kept += category.second.size();
        EXPECT_EQ(kept, c.settingsKept) << c.text;
    }
    SettingsFile settings;
    EXPECT_EQ(settings.Load((dir / "missing.ini").wstring()), SettingsFile::kCannotOpen);
    // A file past the limit is not read at all.
    TestSupport::WriteFileText(dir / "huge.ini", "[A]\nk=v\n;" + std::string(SettingsFile::kMaxFileBytes, 'x'));
    std::ostringstream errors;
    // The text is nine characters longer than the limit. A good setting stands at its front, so an
    // empty result shows that the file was turned down before parsing.
    EXPECT_EQ(settings.Load((dir / "huge.ini").wstring(), errors), SettingsFile::kTooLarge);
    EXPECT_NE(errors.str().find("more than a settings file may"), std::string::npos) << errors.str();
    EXPECT_TRUE(settings.All().empty());
}

TEST(SettingsFile, LoadMergesWithoutNotifications)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "a.ini", "[A]\nx=1\n");
    RecordingSettings settings;
    settings.SetString(L"A", L"y", L"2");
    settings.events.clear();
    EXPECT_EQ(settings.Load((dir / "a.ini").wstring()), SettingsFile::kLoaded);
    EXPECT_TRUE(settings.events.empty());
    EXPECT_EQ(Get(settings, L"A", L"x"), L"1");
    EXPECT_EQ(Get(settings, L"A", L"y"), L"2");
}

// Numbers are read from the front of the text: 12abc gives 12, and leading blanks are skipped.
// Text without a number, or an integer beyond int32_t such as 99999999999, is kWrongType. For
// bool, just the lower-case words true and false count.
TEST(SettingsFile, TypedGettersReportFoundWrongTypeOrMissing)
{
    SettingsFile settings;
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"int", L"42"},   {L"neg", L"-7"},   {L"lead", L"12abc"}, {L"space", L"  5"},
        {L"word", L"abc"}, {L"huge", L"99999999999"}, {L"float", L"0.75"}, {L"exp", L"1e3"},
        {L"true", L"true"}, {L"false", L"false"}, {L"True", L"True"}, {L"one", L"1"},
    };
    for (const auto& [key, value] : values) settings.SetString(L"S", key, value);

    struct IntCase {
        const wchar_t* key;
        SettingsFile::GetResult result;
        int32_t value;
    };
    const IntCase ints[] = {
        {L"int", SettingsFile::kFound, 42},      {L"neg", SettingsFile::kFound, -7},
        {L"lead", SettingsFile::kFound, 12},     {L"space", SettingsFile::kFound, 5},
        {L"word", SettingsFile::kWrongType, 0},  {L"huge", SettingsFile::kWrongType, 0},
        {L"absent", SettingsFile::kMissing, 0},
    };
    for (const IntCase& c : ints) {
        // Starts at 99 so that the zero expected on failure proves that the getter wrote it and
        // did not leave the variable alone.
        int32_t out = 99;
        EXPECT_EQ(settings.GetInt(L"S", c.key, out), c.result) << Platform::Utf8FromWide(c.key);
        EXPECT_EQ(out, c.value) << Platform::Utf8FromWide(c.key);
    }
    int32_t out = 99;
    EXPECT_EQ(settings.GetInt(L"NoCategory", L"int", out), SettingsFile::kMissing);
    EXPECT_EQ(out, 0);

    struct FloatCase {
        const wchar_t* key;
        SettingsFile::GetResult result;
        float value;
    };
    const FloatCase floats[] = {
        {L"float", SettingsFile::kFound, 0.75f}, {L"exp", SettingsFile::kFound, 1000.0f},
        {L"int", SettingsFile::kFound, 42.0f},   {L"word", SettingsFile::kWrongType, 0.0f},
        {L"absent", SettingsFile::kMissing, 0.0f},
    };
    for (const FloatCase& c : floats) {
        float value = 99.0f;
        EXPECT_EQ(settings.GetFloat(L"S", c.key, value), c.result) << Platform::Utf8FromWide(c.key);
        EXPECT_EQ(value, c.value) << Platform::Utf8FromWide(c.key);
    }

    struct BoolCase {
        const wchar_t* key;
        SettingsFile::GetResult result;
        bool value;
    };
    const BoolCase bools[] = {
        {L"true", SettingsFile::kFound, true},      {L"false", SettingsFile::kFound, false},
        {L"True", SettingsFile::kWrongType, false}, {L"one", SettingsFile::kWrongType, false},
        {L"absent", SettingsFile::kMissing, false},
    };
    for (const BoolCase& c : bools) {
        bool value = true;
        EXPECT_EQ(settings.GetBool(L"S", c.key, value), c.result) << Platform::Utf8FromWide(c.key);
        EXPECT_EQ(value, c.value) << Platform::Utf8FromWide(c.key);
    }

    std::wstring text = L"stale";
    EXPECT_EQ(settings.GetString(L"S", L"absent", text), SettingsFile::kMissing);
    EXPECT_EQ(text, L"");
}

// Floats are written with three significant digits, so precision is lost: 12.345 becomes 12.3 and
// 1234567 becomes 1.23e+06, while 0.75 needs fewer digits and keeps its value.
TEST(SettingsFile, SettersFormatValues)
{
    SettingsFile settings;
    struct Case {
        float value;
        const wchar_t* text;
    };
    const Case floats[] = {
        {0.75f, L"0.75"}, {12.345f, L"12.3"}, {0.123456f, L"0.123"}, {0.55f, L"0.55"},
        {100.0f, L"100"}, {1234567.0f, L"1.23e+06"}, {-2.5f, L"-2.5"},
    };
    for (const Case& c : floats) {
        EXPECT_TRUE(settings.SetFloat(L"F", L"v", c.value));
        EXPECT_EQ(Get(settings, L"F", L"v"), c.text);
    }
    // The lowest int is spelled as a subtraction because 2147483648 by itself does not fit an int.
    EXPECT_TRUE(settings.SetInt(L"I", L"v", -2147483647 - 1));
    EXPECT_EQ(Get(settings, L"I", L"v"), L"-2147483648");
    EXPECT_TRUE(settings.SetBool(L"B", L"v", true));
    EXPECT_EQ(Get(settings, L"B", L"v"), L"true");
    EXPECT_TRUE(settings.SetBool(L"B", L"v", false));
    EXPECT_EQ(Get(settings, L"B", L"v"), L"false");
}

// A new setting is announced as added, and then as changed if its value is not empty. That is why
// scale gives both lines at first and empty gives one. A new category comes before its first
// setting, and SetInt raises the same notices as SetString.
TEST(SettingsFile, SettersAnnounceAdditionsAndRealChangesOnly)
{
    RecordingSettings settings;
    settings.SetString(L"UI", L"scale", L"1");
    settings.SetString(L"UI", L"scale", L"1");   // unchanged: silent
    settings.SetString(L"UI", L"empty", L"");    // new but empty: added only
    settings.SetInt(L"UI", L"scale", 2);
    settings.SetString(L"SOUND", L"mute", L"true");
    EXPECT_EQ(settings.events, (std::vector<std::wstring>{
                                   L"category+ UI", L"+ UI/scale", L"= UI/scale=1", L"+ UI/empty",
                                   L"= UI/scale=2", L"category+ SOUND", L"+ SOUND/mute", L"= SOUND/mute=true"}));
}

// The category goes with its last setting, after the notice for that setting: removing x leaves A
// in place, and removing y takes it along. A Remove that finds nothing returns false and raises
// nothing.
TEST(SettingsFile, RemoveAnnouncesSettingThenCategory)
{
    RecordingSettings settings;
    settings.SetString(L"A", L"x", L"1");
    settings.SetString(L"A", L"y", L"2");
    settings.events.clear();
    EXPECT_TRUE(settings.Remove(L"A", L"x"));
    EXPECT_FALSE(settings.Remove(L"A", L"x"));
    EXPECT_FALSE(settings.Remove(L"B", L"y"));
    EXPECT_TRUE(settings.Remove(L"A", L"y"));
    EXPECT_EQ(settings.events, (std::vector<std::wstring>{L"- A/x", L"- A/y", L"category- A"}));
    EXPECT_TRUE(settings.GetCategoryNames().empty());

    settings.SetString(L"C", L"z", L"3");
    settings.events.clear();
    // Unlike Remove, RemoveCategory drops C and its setting without a notice.
    EXPECT_TRUE(settings.RemoveCategory(L"C"));
    EXPECT_FALSE(settings.RemoveCategory(L"C"));
    EXPECT_TRUE(settings.events.empty());
}

TEST(SettingsFile, AssignCopyIntoMergeAndEquals)
{
    SettingsFile source;
    source.SetString(L"A", L"same", L"1");
    source.SetString(L"A", L"changed", L"new");
    source.SetString(L"B", L"added", L"x");

    RecordingSettings target;
    target.SetString(L"A", L"same", L"1");
    target.SetString(L"A", L"changed", L"old");
    target.SetString(L"A", L"extra", L"e");
    target.SetString(L"Z", L"only", L"o");
    target.events.clear();

    // Taken before Assign, so it keeps the old values, Z/only among them, for the CopyInto and
    // Merge checks further down.
    SettingsFile copied(target);   // settings, no subscribers
    EXPECT_TRUE(copied.Equals(target));
    EXPECT_EQ(copied.settingChanged.Count(), 0u);

    // Assign first removes what source lacks and then sets the rest. A/same is silent because its
    // value does not differ. Z goes once its one setting is gone, and B is announced ahead of its
    // setting.
    target.Assign(source);
    EXPECT_EQ(target.events,
              (std::vector<std::wstring>{L"- A/extra", L"- Z/only", L"category- Z", L"= A/changed=new",
                                         L"category+ B", L"+ B/added", L"= B/added=x"}));
    EXPECT_TRUE(target.Equals(source));
    EXPECT_TRUE(source.Equals(target));

    // CopyInto keeps the destination's extras; Merge only fills gaps.
    copied.SetString(L"A", L"changed", L"mine");
    // merged starts from the same state as copied, so the two results show the difference: with
    // changed set to mine in both, CopyInto writes new over it and Merge leaves mine, while
    // B/added arrives because merged had none.
    SettingsFile merged(copied);
    source.CopyInto(copied);
    EXPECT_EQ(Get(copied, L"A", L"changed"), L"new");
    EXPECT_EQ(Get(copied, L"Z", L"only"), L"o");
    merged.Merge(source);
    EXPECT_EQ(Get(merged, L"A", L"changed"), L"mine");
    EXPECT_EQ(Get(merged, L"B", L"added"), L"x");

    // Equal whatever the insertion order; different value or extra key: not equal.
    SettingsFile forward, backward;
    forward.SetString(L"A", L"1", L"a");
    forward.SetString(L"B", L"2", L"b");
    backward.SetString(L"B", L"2", L"b");
    backward.SetString(L"A", L"1", L"a");
    EXPECT_TRUE(forward.Equals(backward));
    backward.SetString(L"B", L"3", L"c");
    // Asked from both sides, since a comparison that walked just one object's settings would miss
    // the extra B/3 when asked of forward.
    EXPECT_FALSE(forward.Equals(backward));
    EXPECT_FALSE(backward.Equals(forward));

    RecordingSettings emptied;
    emptied.SetString(L"A", L"1", L"a");
    emptied.SetString(L"A", L"2", L"b");
    emptied.SetString(L"B", L"3", L"c");
    emptied.events.clear();
    emptied.Assign(SettingsFile());
    EXPECT_EQ(emptied.events, (std::vector<std::wstring>{L"- A/1", L"- A/2", L"category- A", L"- B/3",
                                                         L"category- B"}));
}

// The subscriber removes A/k during the added notice, in the middle of SetString, and A goes too
// because k is its one setting. The setter must therefore not go on using an entry or category it
// found before the notice; it still returns true, and v is stored.
TEST(SettingsFile, SubscriberThatRemovesTheNewSettingDoesNotBreakTheSetter)
{
    struct Remover {
        SettingsFile* settings;
        void OnAdded(const std::wstring& category, const std::wstring& key) { settings->Remove(category, key); }
    };
    SettingsFile settings;
    Remover remover{&settings};
    settings.settingAdded.Add(&remover, &Remover::OnAdded);
    EXPECT_TRUE(settings.SetString(L"A", L"k", L"v"));
    settings.settingAdded.Remove(&remover, &Remover::OnAdded);
    EXPECT_EQ(Get(settings, L"A", L"k"), L"v");
}

TEST(SettingsFile, SaveWritesLatin1WhenEveryCharacterFits)
{
    TempDir dir;
    SettingsFile settings;
    settings.SetString(L"LOGIN", L"username", L"Ren\u00E9e");
    settings.SetString(L"DISPLAY", L"width", L"1024");
    settings.SetString(L"DISPLAY", L"height", L"768");
    const auto path = dir / "My Games" / "Duskreach" / "config.ini";   // folders are created
    ASSERT_TRUE(settings.Save(path.wstring()));
    // Categories and keys are written in sorted order, not in the order they were set, with no
    // mark at the front. The literal is split after \xE9 because the next letter, e, is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ(TestSupport::ReadFileBytes(path),
              Latin1("[DISPLAY]\r\nheight=768\r\nwidth=1024\r\n[LOGIN]\r\nusername=Ren\xE9" "e\r\n"));

    SettingsFile reloaded;
    EXPECT_EQ(reloaded.Load(path.wstring()), SettingsFile::kLoaded);
    EXPECT_TRUE(reloaded.Equals(settings));
}

TEST(SettingsFile, SaveKeepsCharactersBeyondLatin1)
{
    TempDir dir;
    SettingsFile settings;
    const std::wstring name = {L'\u540D', L'\u524D', wchar_t(0xD83D), wchar_t(0xDE00), L'\u00E9'};
    settings.SetString(L"LOGIN", L"username", name);
    settings.SetString(L"CHAT", L"\u0141\u00F3d\u017A", L"\u20AC5");
    const auto path = dir / "config.ini";
    ASSERT_TRUE(settings.Save(path.wstring()));

    const std::vector<uint8_t> bytes = TestSupport::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark. It has to be cut off with subspan(2)
    // before the text is decoded and compared.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(Platform::WideFromUtf16Le(std::span<const uint8_t>(bytes).subspan(2)),
              L"[CHAT]\r\n\u0141\u00F3d\u017A=\u20AC5\r\n[LOGIN]\r\nusername=" + name + L"\r\n");

    SettingsFile reloaded;
    EXPECT_EQ(reloaded.Load(path.wstring()), SettingsFile::kLoaded);
    EXPECT_TRUE(reloaded.Equals(settings));
    EXPECT_EQ(Get(reloaded, L"LOGIN", L"username"), name);
}

TEST(SettingsFile, LoadAcceptsUtf8MarkAndLongLines)
{
    TempDir dir;
    const std::string longValue(1000, 'v');
    // EF BB BF marks the text as UTF-8, so E2 82 AC is read as one character, the euro sign, and
    // not as three Latin-1 ones. Lines end in \n alone here, which Load accepts.
    TestSupport::WriteFileText(dir / "u8.ini", "\xEF\xBB\xBF[A]\nk=\xE2\x82\xAC\nlong=" + longValue + "\n[B]\nz=1\n");
    SettingsFile settings;
    EXPECT_EQ(settings.Load((dir / "u8.ini").wstring()), SettingsFile::kLoaded);
    EXPECT_EQ(Get(settings, L"A", L"k"), L"\u20AC");
    // A line longer than 255 characters is read whole, and what follows it too.
    EXPECT_EQ(Get(settings, L"A", L"long"), std::wstring(1000, L'v'));
    EXPECT_EQ(Get(settings, L"B", L"z"), L"1");
}

TEST(SettingsFile, SaveRefusesSettingsThatWouldNotReadBackAndKeepsTheOldFile)
{
    TempDir dir;
    const auto path = dir / "config.ini";
    TestSupport::WriteFileText(path, "[A]\r\nkeep=me\r\n");
    struct Case {
        std::wstring category, key, value;
        bool saved;
    };
    // A line break would split the line, a ] would end the category early, a=b would split at its
    // first =, and a key starting with ; or [ would look like a comment or a category. The key end
    // passes because its line is written as end= and not as the bare word. An = in a value does no
    // harm, since the first one on the line splits.
    const Case cases[] = {
        {L"A", L"k", L"line\nbreak", false},
        {L"A", L"k", L"carriage\rreturn", false},
        {L"A]B", L"k", L"v", false},
        {L"A\nB", L"k", L"v", false},
        {L"A", L"a=b", L"v", false},
        {L"A", L";k", L"v", false},
        {L"A", L"[k", L"v", false},
        {L"A", L"", L"", false},
        {L"A", L" ", L" ", false},
        {L"A", L"end", L"", true},
        {L"A", L"", L"v", true},
        {L"A", L"k", L"v=w", true},
        {L"A", L"k", L"", true},
        {L" spaced ", L"k", L"v", true},
    };
    for (const Case& c : cases) {
        SettingsFile settings;
        settings.SetString(c.category, c.key, c.value);
        std::wostringstream text;
        EXPECT_EQ(settings.Write(text), c.saved) << Platform::Utf8FromWide(c.key);
        EXPECT_EQ(settings.Save(path.wstring()), c.saved) << Platform::Utf8FromWide(c.key);
        SettingsFile reloaded;
        EXPECT_EQ(reloaded.Load(path.wstring()), SettingsFile::kLoaded);
        if (c.saved) {
            EXPECT_EQ(Get(reloaded, c.category, c.key), c.value);
        } else {
            EXPECT_EQ(Get(reloaded, L"A", L"keep"), L"me");
        }
        // A case that saved has replaced the file, so the starting text is put back for the next
        // one.
        TestSupport::WriteFileText(path, "[A]\r\nkeep=me\r\n");
    }
}

TEST(SettingsFile, WriteAndCreateEmpty)
{
    SettingsFile settings;
    settings.SetString(L"A", L"k", L"v");
    std::wostringstream out;
    EXPECT_TRUE(settings.Write(out));
    EXPECT_EQ(out.str(), L"[A]\r\nk=v\r\n");

    std::wostringstream failed;
    // A stream that is already bad stands in for a failed write, which Write has to report.
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(settings.Write(failed));

    TempDir dir;
    TestSupport::WriteFileText(dir / "empty.ini", "[Old]\nx=1\n");
    // CreateEmpty cuts the file to zero bytes and does not write the A/k that settings holds. An
    // empty file then loads without error and gives no categories.
    EXPECT_TRUE(settings.CreateEmpty((dir / "empty.ini").wstring()));
    EXPECT_TRUE(TestSupport::ReadFileBytes(dir / "empty.ini").empty());
    SettingsFile loaded;
    EXPECT_EQ(loaded.Load((dir / "empty.ini").wstring()), SettingsFile::kLoaded);
    EXPECT_TRUE(loaded.GetCategoryNames().empty());
}

// A folder that cannot be made (a file stands where it would go) is said on the error
// stream with the file's path, and the save answers false without writing anything.
TEST(SettingsFile, SaveSaysWhenTheFileFolderCannotBeMade)
{
    TempDir dir;
    // A plain file takes the name that the folder would need, so deeper cannot be created under
    // it.
    TestSupport::WriteFileText(dir / "blocked", "a file, not a folder");
    const auto path = dir / "blocked" / "deeper" / "config.ini";
    SettingsFile settings;
    settings.SetString(L"A", L"k", L"v");
    // Capturing starts right before the one call, and the text is compared whole, so a further
    // line on the error stream would fail the test.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(settings.Save(path.wstring()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to create directory for file \"" + path.string() + "\"\n");
    EXPECT_EQ(TestSupport::ReadFileBytes(dir / "blocked"), Latin1("a file, not a folder"));

    // A folder that is made on the way saves as before.
    EXPECT_TRUE(settings.Save((dir / "new" / "folder" / "config.ini").wstring()));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new" / "folder" / "config.ini"));
}
