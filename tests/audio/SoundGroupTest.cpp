// Sound groups read from their names: the pattern's errors, the keys and files that its
// pseudo-variables expand to, the play chance and the draws a choice takes.
#include "AudioTesting.h"

#include "Resource/Exception.h"
#include "app/Random.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace Audio {
namespace {

using Testing::AudioTest;

// Checks how a group name becomes a set of playable sounds: a path pattern with pseudo-variables,
// an optional chance after "%", and the ending "SG". Most tests write tones whose file names fit a
// pattern, ask GetSoundGroup for the group, then look at its keys, its sound lists and what Choose
// returns. The random state is global, so draws are counted by seeding it, making a choice and
// comparing the state afterwards.
class SoundGroupTest : public AudioTest {
protected:
    void Tones(std::initializer_list<const char*> names)
    {
        // The tones are short and alike because these tests depend on the file names, not on what
        // is heard.
        for (const char* name : names) Tone(name, 440, 22050, 1, 0.05);
    }
    // How many generator steps a choice took.
    static int DrawsOf(const std::function<void()>& choose)
    {
        Utility::SetRandomState(12345);
        choose();
        const uint32_t after = Utility::GetRandomState();
        // Steps a local copy of the seed until it equals the state the choice left behind. The
        // number of steps is the number of draws, and 0 means the generator was not touched.
        uint32_t state = 12345;
        for (int n = 0; n < 64; ++n) {
            if (state == after) return n;
            Utility::RandomStep(state);
        }
        // No match within 63 steps; -1 differs from every expected count, so the comparison fails.
        return -1;
    }
};

TEST_F(SoundGroupTest, PatternErrorsNameThePatternAndMakeNoGroup)
{
    // A sixth variable is too many whether the names repeat or differ. Names are case-sensitive,
    // so "Weapon" is unknown though "weapon" is not. In the last name the pattern ends at the "%",
    // before any closing parenthesis.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"a$(#)$(#)$(#)$(#)$(#)$(#).oggSG", "Exceeded max number of pseudo variables: 5"},
        {L"$(weapon)$(ground)$(armour)$(object_size)$(hit_success)$(#)SG", "Exceeded max number of pseudo variables: 5"},
        {L"x/$(Weapon).oggSG", "Unrecognized pseudo variable name"},
        {L"x/$(sword).oggSG", "Unrecognized pseudo variable name"},
        {L"x/$(weapon.ogg%50SG", "Unexpected end of file during pseudo-variable expansion."},
    };
    for (const auto& [name, detail] : cases) {
        try {
            GetSoundGroup(name, sounds_);
            ADD_FAILURE() << "no error for " << Platform::Utf8FromWide(name);
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(Platform::Utf8FromWide(error.Details()), detail);
            // Without a "%", find returns npos and min takes the length less the two letters of
            // "SG". So "x/$(sword).oggSG" gives "x/$(sword).ogg", and "x/$(weapon.ogg%50SG" gives
            // "x/$(weapon.ogg".
            const std::wstring pattern = name.substr(0, std::min(name.find(L'%'), name.size() - 2));
            EXPECT_EQ(error.Name(), pattern);
        }
        // The registry is searched by the full name, chance and "SG" included, while the error
        // carries just the pattern.
        EXPECT_EQ(sounds_.Find(name), nullptr) << "a failed group is not registered";
    }
    // Five are allowed, "#" counting like any other.
    EXPECT_NO_THROW(GetSoundGroup(L"a$(#)$(#)$(#)$(#)$(#).oggSG", sounds_));
}

TEST_F(SoundGroupTest, TheWorkedExampleFilesEachSoundUnderTheKeyThatFoundIt)
{
    const std::wstring name = L"Impacts/$(weapon)/$(armour)_$(hit_success)_$(#).oggSG";
    const SoundGroupPattern pattern = ParseSoundGroupName(name);
    std::vector<std::pair<ClassificationKey, std::wstring>> combinations;
    // No tone has been written yet, so the 84 combinations come from the names alone. "$(#)"
    // becomes "*" and adds no combinations of its own.
    ExpandSoundGroupPattern(pattern, [&](const ClassificationKey& key, const std::wstring& files) {
        combinations.emplace_back(key, files);
    });
    ASSERT_EQ(combinations.size(), 84u);
    EXPECT_EQ(combinations[0].second, L"Impacts/cleaving/flesh_hit_*.ogg");
    // The pattern does not use ground or object size, so their slots keep the unset values 6 and
    // 3.
    EXPECT_EQ(combinations[0].first, (ClassificationKey{0, 6, 0, 3, 0}));
    // The first listed variable varies fastest.
    EXPECT_EQ(combinations[1].second, L"Impacts/slashing/flesh_hit_*.ogg");
    EXPECT_EQ(combinations[83].second, L"Impacts/unarmed/energy_miss_*.ogg");

    // "mail_hit.ogg" lacks the underscore before the "*" and stays out of the group, while
    // "flesh_hit_a.ogg" fits because "*" is not limited to digits.
    Tones({"Impacts/slashing/mail_hit_2.ogg", "Impacts/slashing/mail_hit_1.ogg", "Impacts/slashing/mail_hit_10.ogg",
           "Impacts/slashing/mail_miss_1.ogg", "Impacts/cleaving/flesh_hit_a.ogg", "Impacts/slashing/mail_hit.ogg"});
    const auto group = GetSoundGroup(name, sounds_);
    // Combinations that found no file get no key, which leaves three of the 84.
    const std::vector<ClassificationKey> keys = {{0, 6, 0, 3, 0}, {1, 6, 3, 3, 0}, {1, 6, 3, 3, 1}};
    EXPECT_EQ(group->Keys(), keys);
    const auto* hits = group->Sounds({1, 6, 3, 3, 0});
    ASSERT_NE(hits, nullptr);
    // The order is by character and not by number, so "_10" comes before "_2".
    std::vector<std::wstring> paths;
    for (const SoundHandle& sound : *hits) paths.push_back(sound->Name());
    // Sorted by their units, so a seed picks the same file everywhere.
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"Impacts/slashing/mail_hit_1.ogg", L"Impacts/slashing/mail_hit_10.ogg",
                                                L"Impacts/slashing/mail_hit_2.ogg"}));
    // A slashing hit on mail, whatever the ground and size.
    EXPECT_NE(group->Choose(ClassificationKey{1, 2, 3, 0, 0}), SoundHandle());
    // Armour 4 found no files, so the choice is an empty handle and not a sound from a
    // neighbouring key.
    EXPECT_EQ(group->Choose(ClassificationKey{1, 2, 4, 0, 0}), SoundHandle());
    EXPECT_EQ(group->Choose(DefaultClassificationKey()), SoundHandle()) << "the weapon is unset";
}

TEST_F(SoundGroupTest, KeysWithoutVariablesAndLiteralParentheses)
{
    Tones({"Fire1.ogg", "Fire2.ogg", "Raise_0(#).ogg", "Raise_01.ogg", "Plain.ogg"});
    struct Case {
        const wchar_t* name;
        size_t sounds;
    } cases[] = {{L"Fire$(#).oggSG", 2}, {L"Raise_0(#).oggSG", 1}, {L"Plain.oggSG", 1}, {L"Nothing$(#).oggSG", 0}};
    for (const Case& c : cases) {
        const auto group = GetSoundGroup(c.name, sounds_);
        const auto* sounds = group->Sounds(DefaultClassificationKey());
        // Sounds returns null for a key without files, which counts as 0 here. A pattern that
        // matches nothing still makes a group, just a silent one.
        EXPECT_EQ(sounds ? sounds->size() : 0u, c.sounds) << Platform::Utf8FromWide(c.name);
        EXPECT_EQ(group->Keys().size(), c.sounds ? 1u : 0u);
        // Every query finds the one key, whatever it holds.
        EXPECT_EQ(group->Choose(ClassificationKey{0, 1, 2, 0, 1}) != SoundHandle(), c.sounds > 0);
    }
    // Without the "$", "(#)" is plain text: the group holds the file of that very name and not
    // "Raise_01.ogg".
    EXPECT_EQ(GetSoundGroup(L"Raise_0(#).oggSG", sounds_)->Sounds(DefaultClassificationKey())->front()->Name(),
              L"Raise_0(#).ogg");
}

TEST_F(SoundGroupTest, TheChanceDrawsFirstAndAOneFileListDrawsNothing)
{
    Tones({"Hit1.ogg"});
    // A chance of 100 skips the draw, while 0 and 150 each take one although their outcome is
    // certain. In "% +150x" the blank and the plus sign are accepted, and reading stops at the
    // "x".
    struct Case {
        const wchar_t* name;
        uint32_t chance;
        int draws;
        bool plays;
    } cases[] = {
        {L"Hit$(#).oggSG", 100, 0, true},      {L"Hit$(#).ogg%100SG", 100, 0, true},
        {L"Hit$(#).ogg%0SG", 0, 1, false},     {L"Hit$(#).ogg%150SG", 150, 1, true},
        {L"Hit$(#).ogg% +150xSG", 150, 1, true},
    };
    for (const Case& c : cases) {
        const auto group = GetSoundGroup(c.name, sounds_);
        EXPECT_EQ(group->PlayChance(), c.chance) << Platform::Utf8FromWide(c.name);
        // Each round starts from the same seed, so the rounds could differ only if the group kept
        // something between choices.
        for (int i = 0; i < 5; ++i) {
            bool played = false;
            EXPECT_EQ(DrawsOf([&] { played = bool(group->Choose(DefaultClassificationKey())); }), c.draws);
            EXPECT_EQ(played, c.plays);
        }
    }
    // Two files: the variant takes one draw.
    Tones({"Two1.ogg", "Two2.ogg"});
    const auto two = GetSoundGroup(L"Two$(#).oggSG", sounds_);
    // The chance is 100 and draws nothing, so the single step is the pick between the two files.
    EXPECT_EQ(DrawsOf([&] { two->Choose(DefaultClassificationKey()); }), 1);
}

TEST_F(SoundGroupTest, AChanceWithoutDigitsShowsOneMessageBoxAndPlaysAlways)
{
    Tones({"Odd1.ogg"});
    Platform::ClearRecordedMessageBoxes();
    const auto group = GetSoundGroup(L"Odd$(#).ogg%halfSG", sounds_);
    // The first group is still held, so this request finds it registered and shows no second
    // message box.
    GetSoundGroup(L"Odd$(#).ogg%halfSG", sounds_);
    const auto boxes = Platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Invalid percentage chance specified for sound group Odd$(#).ogg%half");
    EXPECT_EQ(boxes[0].caption, L"Error");
    // An unreadable chance falls back to 100, so the group still plays.
    EXPECT_EQ(group->PlayChance(), 100u);
    EXPECT_EQ(group->Sounds(DefaultClassificationKey())->size(), 1u) << "the pattern is cut at the %";
}

TEST_F(SoundGroupTest, ABrokenSoundFailsTheGroup)
{
    Bytes("Bad1.ogg", {'n', 'o', 't', 'o', 'g', 'g'});
    // The file fits the pattern but does not decode. The error comes from GetSoundGroup itself, so
    // sounds are loaded when the group is made and not at the first Choose.
    EXPECT_THROW(GetSoundGroup(L"Bad$(#).oggSG", sounds_), Resource::Exception);
    EXPECT_EQ(sounds_.Find(L"Bad$(#).oggSG"), nullptr);
}

}  // namespace
}  // namespace Audio
