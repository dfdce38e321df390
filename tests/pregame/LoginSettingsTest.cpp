// The LOGIN settings the pre-game state logs in with, read from the configuration file.
#include "settings/GameConfig.h"

#include "app/Log.h"
#include "file/SettingsFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how the LOGIN settings pass between the configuration file and GameConfig: their keys and
// defaults, a reset, the hiding of the digest in log text and the handling of line breaks.
// ReadBack writes the given lines to a real file, loads it through a new GameConfig and returns
// the values in a Login for comparison. The tests use their own GameConfig on a temporary folder,
// so they do not touch the shared instance.
struct Login {
    std::wstring hashedPassword, gateway;
    bool remember = true;
};

// Keys that are not in the lines stay out of the file, so the result shows their defaults.
Login ReadBack(const std::vector<std::pair<std::wstring, std::wstring>>& lines)
{
    TestSupport::TempDir dir;
    File::SettingsFile file;
    for (const auto& [key, value] : lines) file.SetString(L"LOGIN", key, value);
    const std::wstring path = (dir.Path() / "config.ini").wstring();
    EXPECT_TRUE(file.Save(path));
    const Settings::GameConfig config(path);
    // The values are copied out before the temporary folder and the configuration go.
    return {config.GetHashedPassword(), config.GetGateway(), config.GetRememberPassword()};
}

}  // namespace

TEST(LoginSettings, AreReadFromTheirKeysAndRememberingIsOnUnlessTurnedOff)
{
    const std::wstring digest(64, L'a');
    // The empty row and the digest row leave remember_password out and expect true; only an
    // explicit false turns it off.
    const struct {
        std::vector<std::pair<std::wstring, std::wstring>> lines;
        Login expected;
    } cases[] = {
        {{}, {L"", L"", true}},
        {{{L"hashed_password", digest}, {L"gateway", L"Loopback"}}, {digest, L"Loopback", true}},
        {{{L"remember_password", L"false"}}, {L"", L"", false}},
        {{{L"remember_password", L"true"}, {L"gateway", L"Far Away"}}, {L"", L"Far Away", true}},
    };
    for (const auto& c : cases) {
        const Login read = ReadBack(c.lines);
        EXPECT_EQ(read.hashedPassword, c.expected.hashedPassword);
        EXPECT_EQ(read.gateway, c.expected.gateway);
        EXPECT_EQ(read.remember, c.expected.remember);
    }
}

TEST(LoginSettings, ADefaultsResetForgetsThePasswordAndTheGateway)
{
    TestSupport::TempDir dir;
    Settings::GameConfig config((dir.Path() / "config.ini").wstring());
    config.SetHashedPassword(std::wstring(64, L'b'));
    config.SetGateway(L"Loopback");
    // Set against its default, so the reset has something to change back.
    config.SetRememberPassword(false);
    config.ResetToDefaults();
    EXPECT_EQ(config.GetHashedPassword(), L"");
    EXPECT_EQ(config.GetGateway(), L"");
    EXPECT_TRUE(config.GetRememberPassword());
}

TEST(LoginSettings, TheDigestIsASecretOfTheLogOnceReadOrWritten)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir.Path() / "config.ini").wstring();
    // Two different digests tell the two ways apart: one is only read from the file, the other
    // only set.
    const std::wstring stored(64, L'7'), written(64, L'8');
    {
        File::SettingsFile file;
        file.SetString(L"LOGIN", L"hashed_password", stored);
        ASSERT_TRUE(file.Save(path));
    }
    Settings::GameConfig config(path);
    EXPECT_EQ(config.GetHashedPassword(), stored);
    config.SetHashedPassword(written);
    for (const std::wstring& digest : {stored, written})
        EXPECT_EQ(Utility::RedactCredentials(L"login with " + digest).find(digest), std::wstring::npos);
}

TEST(LoginSettings, ALoginTextWithALineBreakLeavesTheStoredOneAndTheFileWritable)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir.Path() / "config.ini").wstring();
    {
        Settings::GameConfig config(path);
        config.SetUsername(L"Ren");
        config.SetGateway(L"Loopback");
        // Written raw, the text after the break would start a new section in the file; the setter
        // keeps "Ren" instead.
        config.SetUsername(L"Ren\n[DISPLAY]");
        config.SetGateway(L"Far\r\nAway");
        EXPECT_TRUE(config.Save());
    }
    const Settings::GameConfig again(path);
    EXPECT_EQ(again.GetUsername(), L"Ren");
    EXPECT_EQ(again.GetGateway(), L"Loopback");
}
