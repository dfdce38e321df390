#include "app/Log.h"

#include "app/ProgramOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <thread>

using namespace Utility;

namespace {

// Runs a test inside a fresh folder: the file log writes "logs/" relative to it.
class InTempDir {
public:
    InTempDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~InTempDir() { std::filesystem::current_path(previous_); }
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

// Pins the process's time zone for one test.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) previous_ = old, hadPrevious_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (hadPrevious_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

Platform::LocalTime At(int year, int month, int day, int hour, int minute, int second)
{
    Platform::LocalTime t;
    t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute, t.second = second;
    return t;
}

LogStamp Stamp(uint32_t site, LogLevel level, std::string_view name, uint32_t pid)
{
    LogStamp stamp;
    stamp.site = site;
    stamp.time = At(2026, 3, 4, 5, 6, 7);
    stamp.tick = 123456;
    stamp.level = level;
    stamp.logName = name;
    stamp.processId = pid;
    return stamp;
}

const std::string kOpening = " ***** LOG FILE OPENING *****\r\n";

bool IsTimePrefix(std::string_view text)
{
    if (text.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const char expected = i == 4 || i == 7 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (expected == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != expected) return false;
    }
    return true;
}

// Every line's time prefix becomes "<time>" and the tick count behind it "<tick>",
// so whole files can be compared exactly although they were written "now".
std::string Normalise(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        if (IsTimePrefix(line)) {
            line.replace(0, 19, "<time>");
            size_t digits = 7;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
            if (digits > 7 && digits < line.size() && line[digits] == ' ') line.replace(7, digits - 7, "<tick>");
        }
        out += line;
    }
    return out;
}

}  // namespace

TEST(Log, TimePrefixIsZeroPadded)
{
    EXPECT_EQ(FormatLogTime(At(2026, 3, 4, 5, 6, 7)), "2026/03/04 05:06:07");
    EXPECT_EQ(FormatLogTime(At(1999, 12, 31, 23, 59, 58)), "1999/12/31 23:59:58");
}

TEST(Log, FileLineFormat)
{
    InTempDir dir;
    Log log("Client");
    log.SetProcessId(4321);

    struct Case {
        uint32_t site;
        LogLevel level;
        LogContext context;
        int64_t value;
        std::wstring text;
        std::string line;
    };
    const Case cases[] = {
        {972, LogLevel::Debug, LogContext::None, 0, L"Failed to initialise Tcpstream",
         "2026/03/04 05:06:07 123456 3cc [DEBUG Client 4321] Failed to initialise Tcpstream\r\n"},
        {10, LogLevel::Info, LogContext::None, 99, L"ten", "2026/03/04 05:06:07 123456 a [INFO Client 4321] ten\r\n"},
        {0xBEEF, LogLevel::Warn, LogContext::League, -5, L"w",
         "2026/03/04 05:06:07 123456 beef [WARN Client 4321 League -5] w\r\n"},
        {0, LogLevel::Crit, LogContext::InstPending, 9000000000, L"two\nlines",
         "2026/03/04 05:06:07 123456 0 [CRIT Client 4321 InstPending 9000000000] two\r\nlines\r\n"},
        {1, LogLevel::Info, LogContext::None, 0, std::wstring(L"caf") + wchar_t(0xE9) + wchar_t(0x4E2D),
         "2026/03/04 05:06:07 123456 1 [INFO Client 4321] caf\xC3\xA9\xE4\xB8\xAD\r\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        LogStamp stamp = Stamp(c.site, c.level, log.Name(), log.ProcessId());
        stamp.context = c.context;
        stamp.contextValue = c.value;
        log.Write(stamp, c.text);
        expected += c.line;
    }
    const std::string text = TestSupport::ReadFileText(dir.Path() / "logs" / "Client.txt");
    ASSERT_GT(text.size(), expected.size());
    const std::string opening = text.substr(0, text.size() - expected.size());
    EXPECT_EQ(Normalise(opening), "<time>" + kOpening);
    EXPECT_EQ(text.substr(opening.size()), expected);
}

TEST(Log, LogMessageStampsLocalTimeOfThePinnedZone)
{
    InTempDir dir;
    // Five and a half hours east of UTC, whatever the machine's zone.
    PinnedTimeZone zone("DKR-05:30");
    Log log("Zone");
    log.SetProcessId(77);
    // The log reads the precise clock; std::time reads the coarse one, which can still
    // say the last second for a few milliseconds after the log's clock has turned.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = now();
    LogMessage(log, L"stamped", 0x5a, LogLevel::Info);
    const std::time_t after = now();

    auto prefixAt = [](std::time_t t) {
        t += 5 * 3600 + 30 * 60;
        std::tm utc{};
        gmtime_r(&t, &utc);
        return FormatLogTime(At(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec));
    };
    const std::string text = TestSupport::ReadFileText(dir.Path() / "logs" / "Zone.txt");
    const size_t lineStart = text.find(kOpening) + kOpening.size();
    const std::string line = text.substr(lineStart);
    const std::string prefix = line.substr(0, 19);
    EXPECT_TRUE(prefix == prefixAt(before) || prefix == prefixAt(after)) << line;
    EXPECT_EQ(Normalise(line), "<time> <tick> 5a [INFO Zone 77] stamped\r\n");
}

TEST(Log, EachStartAppendsItsOwnOpeningLine)
{
    InTempDir dir;
    {
        Log first("Client");
        LogMessage(first, L"one", 1, LogLevel::Info);
    }
    {
        Log second("Client");
        LogMessage(second, L"two", 2, LogLevel::Info);
    }
    const std::string text = TestSupport::ReadFileText(dir.Path() / "logs" / "Client.txt");
    const std::string pid = std::to_string(Platform::ProcessId());
    EXPECT_EQ(Normalise(text), "<time>" + kOpening + "<time> <tick> 1 [INFO Client " + pid + "] one\r\n<time>" +
                                   kOpening + "<time> <tick> 2 [INFO Client " + pid + "] two\r\n");
}

TEST(Log, UnopenableFileThrowsWithThePath)
{
    InTempDir dir;
    // "logs" is a plain file, so nothing can be created under it.
    TestSupport::WriteFileText(dir.Path() / "logs", "not a folder");
    try {
        Log log("Client");
        FAIL() << "opened a log under a file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to open log file logs/Client.txt");
    }
}

TEST(Log, FailedWriteReopensAndSaysSo)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    InTempDir dir;
    std::filesystem::create_directories(dir.Path() / "logs");
    const auto link = dir.Path() / "logs" / "Broken.txt";
    const auto real = dir.Path() / "real.txt";
    // Every write to /dev/full fails as a full disk does.
    std::filesystem::create_symlink("/dev/full", link);
    Log log("Broken");
    log.SetProcessId(5);

    // The disk "recovers": the same path now leads to a real file.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(real, link);
    LogMessage(log, L"lost line", 1, At(2026, 1, 2, 3, 4, 5), 10, LogLevel::Info);
    LogMessage(log, L"after", 2, At(2026, 1, 2, 3, 4, 6), 11, LogLevel::Warn);

    EXPECT_EQ(TestSupport::ReadFileText(real),
              "***** LOG FILE ERROR. REOPENING *****\r\n"
              "2026/01/02 03:04:06 11 2 [WARN Broken 5] after\r\n");
}

TEST(Log, WriteNeverThrowsWhenReopeningFailsToo)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    InTempDir dir;
    std::filesystem::create_directories(dir.Path() / "logs");
    std::filesystem::create_symlink("/dev/full", dir.Path() / "logs" / "Full.txt");
    Log log("Full");
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(LogMessage(log, L"nowhere", 1, LogLevel::Crit));
}

TEST(Log, CredentialsNeverReachTheFile)
{
    InTempDir dir;
    Log log("Secrets");
    const std::wstring builtIn = BuiltInPatchingAuth();
    const std::wstring token = builtIn.substr(builtIn.find(L':') + 1);
    RegisterLogSecret(L"hunter2hunter2");
    RegisterLogSecret(L"");   // ignored: an empty secret would match everywhere

    struct Case {
        std::wstring text;
        std::string written;
    };
    const Case cases[] = {
        {L"auth " + builtIn, "auth patch:********"},
        {L"token=" + token + L" again " + token, "token=******** again ********"},
        {L"pa hunter2hunter2", "pa ********"},
        {L"GET http://patch:pw1@127.0.0.1:8080/x ok", "GET http://patch:********@127.0.0.1:8080/x ok"},
        {L"https://user@host/a and ftp://u:p@h", "https://user@host/a and ftp://u:********@h"},
        {L"http://host:80/path@x", "http://host:80/path@x"},
        // The patching option's password by its place in the argument, whatever it is.
        {L"-pa someone:op3n:sesame", "-pa someone:********"},
        {L"args --patching-auth=u:p -nopatch", "args --patching-auth=u:******** -nopatch"},
        {L"-pa nocolon", "-pa ********"},
        {L"-pat x x-pa y -pa", "-pat x x-pa y -pa"},
        {L"plain text", "plain text"},
    };
    std::string expected;
    for (const Case& c : cases) {
        LogMessage(log, c.text, 3, At(2026, 5, 6, 7, 8, 9), 1, LogLevel::Info);
        expected += "2026/05/06 07:08:09 1 3 [INFO Secrets " + std::to_string(log.ProcessId()) + "] " + c.written +
                    "\r\n";
    }
    const std::string text = TestSupport::ReadFileText(dir.Path() / "logs" / "Secrets.txt");
    EXPECT_EQ(text.substr(text.find(kOpening) + kOpening.size()), expected);
    EXPECT_EQ(text.find("k7vq"), std::string::npos);
}

TEST(ConsoleLog, PlainLinesCarryFullLevelNamesAndNoSiteNumber)
{
    std::ostringstream out;
    ConsoleLog console("duskreach", 42, false, out);
    const LogLevel levels[] = {LogLevel::Info, LogLevel::Warn, LogLevel::Crit, LogLevel::Debug};
    for (LogLevel level : levels) console.Write(Stamp(972, level, console.Name(), console.ProcessId()), L"x");
    LogStamp withContext = Stamp(1, LogLevel::Info, console.Name(), 42);
    withContext.context = LogContext::Character;
    withContext.contextValue = 12;
    console.Write(withContext, L"ctx");
    EXPECT_EQ(out.str(),
              "2026/03/04 05:06:07 123456 [INFO duskreach 42] x\n"
              "2026/03/04 05:06:07 123456 [WARN duskreach 42] x\n"
              "2026/03/04 05:06:07 123456 [CRIT duskreach 42] x\n"
              "2026/03/04 05:06:07 123456 [DEBUG duskreach 42] x\n"
              "2026/03/04 05:06:07 123456 [INFO duskreach 42 Character 12] ctx\n");
}

TEST(ConsoleLog, ColourLinesUseOneLetterCodes)
{
    std::ostringstream out;
    ConsoleLog console("dk", 1, true, out);
    const LogLevel levels[] = {LogLevel::Info, LogLevel::Warn, LogLevel::Crit, LogLevel::Debug};
    for (LogLevel level : levels) console.Write(Stamp(5, level, console.Name(), 1), L"t");
    EXPECT_EQ(out.str(),
              "2026/03/04 05:06:07 123456 [I dk 1] t\n"
              "2026/03/04 05:06:07 123456 [\x1b[93mW\x1b[0m dk 1] t\n"
              "2026/03/04 05:06:07 123456 [\x1b[91mC\x1b[0m dk 1] t\n"
              "2026/03/04 05:06:07 123456 [\x1b[90mD\x1b[0m dk 1]\x1b[90m t\x1b[0m\n");
}

TEST(ConsoleLog, LinesOfManyThreadsNeverInterleave)
{
    std::ostringstream out;
    ConsoleLog console("dk", 3, true, out);
    constexpr int kThreads = 6, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                console.Write(Stamp(1, i % 2 ? LogLevel::Debug : LogLevel::Warn, "dk", 3),
                              L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i));
        });
    }
    for (auto& thread : threads) thread.join();

    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
            expected.push_back(i % 2 ? "2026/03/04 05:06:07 123456 [\x1b[90mD\x1b[0m dk 3]\x1b[90m " + text + "\x1b[0m"
                                     : "2026/03/04 05:06:07 123456 [\x1b[93mW\x1b[0m dk 3] " + text);
        }
    }
    std::vector<std::string> written;
    std::istringstream lines(out.str());
    for (std::string text; std::getline(lines, text);) written.push_back(text);
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    const int count = int(written.size());
    EXPECT_EQ(count, kThreads * kLines);
}

// An object of static storage made before the console log's first line is destroyed
// after the console log would be, were it destroyed at exit, and reports through it then.
TEST(CurrentLog, TheConsoleLogOutlivesTheDestructorsRunAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct ReportsWhenDestroyed {
                ~ReportsWhenDestroyed() { LogMessage(CurrentLog(), L"reported at exit", 1, LogLevel::Crit); }
            };
            static ReportsWhenDestroyed reporter;
            LogMessage(CurrentLog(), L"the first line", 1, LogLevel::Info);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CurrentLog, EachThreadStartsAtTheConsoleLog)
{
    InTempDir dir;
    EXPECT_EQ(&CurrentLog(), &ConsoleLog::Instance());
    EXPECT_EQ(ConsoleLog::Instance().ProcessId(), Platform::ProcessId());
    EXPECT_EQ(ConsoleLog::Instance().Name(), "app_tests");

    Log file("Client");
    SetCurrentLog(&file);
    EXPECT_EQ(&CurrentLog(), &file);
    LogSink* seenByWorker = nullptr;
    std::thread worker([&] { seenByWorker = &CurrentLog(); });
    worker.join();
    EXPECT_EQ(seenByWorker, &ConsoleLog::Instance());

    LogMessage(L"through the current log", 0x104, LogLevel::Warn);
    SetCurrentLog(nullptr);
    EXPECT_EQ(&CurrentLog(), &ConsoleLog::Instance());
    const std::string text = TestSupport::ReadFileText(dir.Path() / "logs" / "Client.txt");
    EXPECT_NE(text.find(" 104 [WARN Client " + std::to_string(Platform::ProcessId()) + "] through the current log\r\n"),
              std::string::npos)
        << text;
}
