/*
 * Checks the error callback a program starts with: the line it writes, the thread whose log
 * receives it, and its behaviour when that log throws. CurrentCapture makes itself the calling
 * thread's log for as long as it lives, so a test creates one, calls ErrorCallback and reads the
 * stored lines back.
 */
#include "Resource/Exception.h"

#include "app/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A log that keeps what it is given.
class CaptureLog : public Utility::LogSink {
public:
    CaptureLog() : LogSink("Capture", 11) {}
    struct Line {
        Utility::LogLevel level;
        std::string name;
        uint32_t processId;
        Utility::LogContext context;
        std::wstring text;
    };
    void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
    {
        // Name and text are copied into owned strings, because a view lasts only as long as the
        // characters it points to.
        lines.push_back({stamp.level, std::string(stamp.logName), stamp.processId, stamp.context, std::wstring(text)});
    }
    std::vector<Line> lines;
};

// Makes a capture log the calling thread's current log for one test.
class CurrentCapture : public CaptureLog {
public:
    CurrentCapture() { Utility::SetCurrentLog(this); }
    // Runs before the base destroys the stored lines, so the thread never keeps a pointer to a
    // dead sink.
    ~CurrentCapture() override { Utility::SetCurrentLog(nullptr); }
};

}  // namespace

TEST(ErrorCallback, StartsAsTheLoggingCallback)
{
    // Holds only while any test that swaps the callback puts it back.
    EXPECT_EQ(ErrorCallback, &LogExceptionCallback);
}

TEST(ErrorCallback, WritesTheTextAsOneCritLineOfTheCurrentLog)
{
    CurrentCapture log;
    Resource::Exception missing(L"Data/Stats.dat");
    missing << L"Data file too small";
    ErrorCallback(missing);
    ErrorCallback(std::runtime_error(std::string("caf\xE9")));

    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].level, Utility::LogLevel::Crit);
    EXPECT_EQ(log.lines[0].name, "Capture");
    EXPECT_EQ(log.lines[0].processId, 11u);
    EXPECT_EQ(log.lines[0].context, Utility::LogContext::None);
    EXPECT_EQ(log.lines[0].text, L"\"Data/Stats.dat\": Data file too small");
    // Widened byte by byte: 0xE9 becomes the unit 0xE9.
    EXPECT_EQ(log.lines[1].text, std::wstring(L"caf") + wchar_t(0xE9));
}

TEST(ErrorCallback, GoesToTheCallingThreadsLogOnly)
{
    CurrentCapture mainLog;
    std::thread worker([] {
        CurrentCapture workerLog;
        ErrorCallback(std::runtime_error("from the worker"));
        ASSERT_EQ(workerLog.lines.size(), 1u);
        EXPECT_EQ(workerLog.lines[0].text, L"from the worker");
    });
    // The main log is read only after the worker has finished writing.
    worker.join();
    EXPECT_TRUE(mainLog.lines.empty());
}

TEST(ErrorCallback, AFailingLogNeverReplacesTheReportedException)
{
    class ThrowingLog : public Utility::LogSink {
    public:
        ThrowingLog() : LogSink("Throwing", 1) {}
        void Write(const Utility::LogStamp&, std::wstring_view) override { throw std::runtime_error("log broke"); }
    } broken;
    Utility::SetCurrentLog(&broken);
    EXPECT_NO_THROW(ErrorCallback(std::runtime_error("reported")));
    // Cleared before the local sink goes out of scope.
    Utility::SetCurrentLog(nullptr);
}
