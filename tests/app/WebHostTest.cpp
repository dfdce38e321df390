// The game's web host: the build's, or DUSKREACH_WEB_ROOT when that is a plain HOST[:PORT].
#include "app/WebHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(GameWebHost, TheEnvironmentOverridesOnlyWithAPlainHostAndPort)
{
    // Read with the variable removed, so a value from the surrounding environment cannot pass for
    // the build's host. Refused rows are compared with this.
    const std::string built = [] {
        ::unsetenv("DUSKREACH_WEB_ROOT");
        return Utility::GameWebHost();
    }();
    EXPECT_TRUE(Utility::IsWebHost(built)) << built;
    // A value is taken whole or not at all: "host:80x" yields the built host, not "host" with port
    // 80. An empty value counts as refused too.
    const struct {
        const char* value;
        bool used;
    } cases[] = {
        {"127.0.0.1:8080", true},
        {"web.example.invalid", true},
        {"", false},
        {"http://evil.invalid", false},
        {"host/path", false},
        {"user@host", false},
        {"host:", false},
        {"host:123456", false},
        {"host:80x", false},
        {"ho st", false},
    };
    for (const auto& c : cases) {
        ::setenv("DUSKREACH_WEB_ROOT", c.value, 1);
        EXPECT_EQ(Utility::GameWebHost(), c.used ? std::string(c.value) : built) << c.value;
    }
    ::unsetenv("DUSKREACH_WEB_ROOT");
}

}  // namespace
