// The compile queue and the shader system: merged requests, delivery in the frame's
// poll, the disk cache, the cache table and compile errors, with the real compiler.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "platform/Files.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderSystem.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace Renderer {
namespace {

using ShaderFixtures::CaptureLog;
using Clock = std::chrono::steady_clock;

// A worker that holds every job until released, then gives it code (or the error
// "broken" for entries named so), counting the jobs it ran.
class GatedWorker {
public:
    void operator()(ShaderCompileJob& job)
    {
        std::unique_lock lock(mutex_);
        started_.push_back(job.entry);
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        if (job.entry == "broken") throw ShaderCompileError("broken: no such thing");
        const std::vector<uint8_t> code(job.entry.begin(), job.entry.end());
        job.result.code = Platform::ComPtr<Platform::ID3DXBuffer>(Platform::MakeD3DXBuffer(code));
        ++finished_;
        changed_.notify_all();
    }
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void WaitStarted(size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.size() >= count; });
    }
    std::vector<std::string> Started()
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::string> started_;
    int finished_ = 0;
};

// Polls until `done` holds (the worker runs at its own pace), at most a minute.
template <class Done> bool PollUntil(ShaderCompileQueue& queue, Done done)
{
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        queue.PollResults();
    }
    return done();
}

TEST(ShaderCompileQueue, OneJobPerKeyAndCallbacksInRequestOrderOnlyInThePoll)
{
    GatedWorker worker;
    ShaderCompileQueue queue([&worker](ShaderCompileJob& job) { worker(job); });
    std::vector<std::string> calls;
    const auto callback = [&calls](std::string tag) {
        return [&calls, tag](std::span<const uint8_t> code, Platform::ID3DXConstantTable*) {
            calls.push_back(tag + ":" + std::string(code.begin(), code.end()));
        };
    };
    queue.Submit(L"k1", "first", {"a"}, {}, "vs_3_0", callback("1"));
    queue.Submit(L"k1", "first again", {"a"}, {}, "vs_3_0", callback("2"));
    queue.Submit(L"k2", "second", {"b"}, {}, "vs_3_0", callback("3"));
    queue.Submit(L"k1", "first once more", {"a"}, {}, "vs_3_0", callback("4"));
    EXPECT_EQ(queue.PendingJobs(), 2u);
    worker.WaitStarted(1);
    worker.Open();
    // Done or not, nothing is delivered outside the poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(PollUntil(queue, [&] { return calls.size() == 4; }));
    // The first request's job serves every request of its key.
    const std::vector<std::string> k1 = {"1:first", "2:first", "4:first"};
    std::vector<std::string> firsts;
    for (const std::string& c : calls) {
        if (c != "3:second") firsts.push_back(c);
    }
    EXPECT_EQ(firsts, k1);
    EXPECT_EQ(worker.Started().size(), 2u);
    EXPECT_EQ(queue.PendingJobs(), 0u);

    // A key asked for again after its poll is a new job.
    queue.Submit(L"k1", "first", {"a"}, {}, "vs_3_0", callback("5"));
    ASSERT_TRUE(PollUntil(queue, [&] { return calls.size() == 5; }));
    EXPECT_EQ(worker.Started().size(), 3u);
}

TEST(ShaderCompileQueue, FailedAndCancelledJobsNeverCallBack)
{
    CaptureLog log;
    GatedWorker worker;
    ShaderCompileQueue queue([&worker](ShaderCompileJob& job) { worker(job); });
    int calls = 0;
    const auto count = [&calls](std::span<const uint8_t>, Platform::ID3DXConstantTable*) { ++calls; };
    queue.Submit(L"bad", "broken", {}, {}, "ps_3_0", count);
    queue.Submit(L"good", "fine", {}, {}, "ps_3_0", count);
    queue.ReleaseCompiledVariants();
    worker.Open();
    ASSERT_TRUE(PollUntil(queue, [&] { return queue.PendingJobs() == 0; }));
    EXPECT_EQ(calls, 0);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Utility::LogLevel::Crit);
    EXPECT_EQ(lines[0].second, L"Shader compile error. Some objects may not be drawn: broken: no such thing");
}

TEST(ShaderCompileQueue, ShutdownWaitsForTheJobInHandAndStartsNoOther)
{
    GatedWorker worker;
    std::atomic<bool> shutDown{false};
    ShaderCompileQueue queue([&worker](ShaderCompileJob& job) { worker(job); });
    queue.Submit(L"k1", "one", {}, {}, "ps_3_0", [](auto, auto) {});
    worker.WaitStarted(1);
    queue.Submit(L"k2", "two", {}, {}, "ps_3_0", [](auto, auto) {});
    std::thread stopper([&] {
        queue.Shutdown();
        shutDown = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(shutDown);  // the job in hand still runs
    worker.Open();
    stopper.join();
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(worker.Started(), std::vector<std::string>{"one"});
    EXPECT_EQ(queue.PendingJobs(), 0u);
}

// Fragments that compile as a pixel shader, and one that does not.
const char* const kFragments =
    "DECLARATIONS {{ float4 tint; }}\n"
    "FRAGMENT coloured in float2 uv : TEXCOORD0 out float4 colour : COLOR0 {{ colour = float4(uv, 0, 1) * tint; }}\n"
    "FRAGMENT broken out float4 colour : COLOR0 {{ colour = undefinedThing; }}\n";

struct Delivery {
    int calls = 0;
    std::vector<uint8_t> code;
    bool tintFound = false;
};

ShaderReadyCallback Record(Delivery& delivery)
{
    return [&delivery](std::span<const uint8_t> code, Platform::ID3DXConstantTable* table) {
        ++delivery.calls;
        delivery.code.assign(code.begin(), code.end());
        delivery.tintFound = table != nullptr && table->GetConstantByName(nullptr, "tint") != nullptr;
    };
}

TEST(ShaderSystem, CompilesOnTheWorkerWritesTheDiskCacheAndLoadsFromItNextTime)
{
    ShaderFixtures::WorkFolder folder;
    CaptureLog log;
    ShaderSystem system;
    ShaderFixtures::Parse(system, kFragments, L"Shaders/Renderer/Common.ffx");
    const std::vector<std::string> fragments = {"coloured"};
    const std::wstring key = ComputeShaderKey(system, fragments, {{"OPAQUE", ""}}, "ps_3_0");

    Delivery first;
    GetOrCompileShader({{"OPAQUE", ""}}, system, "mesh_pixel", fragments, "ps_3_0", Record(first));
    EXPECT_EQ(first.calls, 0);  // nothing waits for the compiler
    // The miss is logged as the request the table's list would take.
    const auto missed = log.Lines();
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].first, Utility::LogLevel::Debug);
    EXPECT_EQ(missed[0].second, L"Shader missing from ShaderCache.dat: ps_3_0 mesh_pixel OPAQUE coloured");
    ASSERT_TRUE(PollUntil(system.queue, [&] { return system.queue.PendingJobs() == 0; }));
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.tintFound);
    const std::filesystem::path entry = folder.ShaderCache() / Platform::Utf8FromWide(key.substr(0, 2)) /
                                        Platform::Utf8FromWide(key);
    EXPECT_EQ(TestSupport::ReadFileBytes(entry), first.code);
    // Nothing lands in the working folder (a content folder of a checkout, say).
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ShaderCache"));

    // The same key again comes from the disk cache: the fragment's text no longer
    // compiles, but its file digest (and so the key) is unchanged.
    system.fragments.at("coloured").body = " colour = undefinedThing; ";
    Delivery second;
    GetOrCompileShader({{"OPAQUE", ""}}, system, "other_pixel", fragments, "ps_3_0", Record(second));
    ASSERT_TRUE(PollUntil(system.queue, [&] { return system.queue.PendingJobs() == 0; }));
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.code, first.code);
    EXPECT_TRUE(log.Reported().empty());

    // A truncated entry is deleted with a critical line and compiled again.
    system.fragments.at("coloured").body = " colour = float4(uv, 0, 1) * tint; ";
    std::vector<uint8_t> truncated = first.code;
    truncated.resize(truncated.size() - 3);
    TestSupport::WriteFileBytes(entry, truncated);
    Delivery third;
    GetOrCompileShader({{"OPAQUE", ""}}, system, "mesh_pixel", fragments, "ps_3_0", Record(third));
    ASSERT_TRUE(PollUntil(system.queue, [&] { return system.queue.PendingJobs() == 0; }));
    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(third.code, first.code);
    EXPECT_EQ(TestSupport::ReadFileBytes(entry), first.code);
    const auto lines = log.Reported();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Utility::LogLevel::Crit);
    EXPECT_EQ(lines[0].second, L"Deleting corrupt shader from the shader cache with key " + key);
}

TEST(ShaderSystem, ACompileErrorEndsTheJobWithTheEntryNameAndWritesNoEntry)
{
    ShaderFixtures::WorkFolder folder;
    CaptureLog log;
    ShaderSystem system;
    ShaderFixtures::Parse(system, kFragments);
    Delivery delivery;
    GetOrCompileShader({}, system, "bad_pixel", {"broken"}, "ps_3_0", Record(delivery));
    // An unknown fragment fails at once, in the key.
    EXPECT_THROW(GetOrCompileShader({}, system, "missing_pixel", {"coloured", "nowhere"}, "ps_3_0", Record(delivery)),
                 ShaderCompileError);
    ASSERT_TRUE(PollUntil(system.queue, [&] { return system.queue.PendingJobs() == 0; }));
    EXPECT_EQ(delivery.calls, 0);
    const auto lines = log.Reported();
    ASSERT_EQ(lines.size(), 1u);
    const std::wstring prefix = L"Shader compile error. Some objects may not be drawn: bad_pixel: ";
    EXPECT_EQ(lines[0].second.substr(0, prefix.size()), prefix);
    EXPECT_NE(lines[0].second.find(L"undefinedThing"), std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.ShaderCache()));
}

TEST(ShaderSystem, ACacheTableHitCallsBackAtOnce)
{
    ShaderFixtures::WorkFolder folder;
    ShaderSystem system;
    ShaderFixtures::Parse(system, kFragments);
    // The code the compiler gives, put into a table under its key.
    const CompiledShader compiled = CompileAndCacheShader(L"ff" + std::wstring(62, L'0'), system, "p", {"coloured"},
                                                          {}, "ps_2_0");
    const std::wstring key = ComputeShaderKey(system, {"coloured"}, {}, "ps_2_0");
    std::vector<uint8_t> keyBytes;
    ASSERT_TRUE(Platform::BytesFromHex(Platform::Utf8FromWide(key), keyBytes));
    Utility::Sha256Digest digest;
    std::copy(keyBytes.begin(), keyBytes.end(), digest.begin());
    const std::span<const uint8_t> code = compiled.Code();
    TestSupport::WriteFileBytes(folder.Path() / "ShaderCache.dat",
                                BuildShaderCacheFile({{digest, std::vector<uint8_t>(code.begin(), code.end())}}));
    OpenShaderCacheFile(system, L"ShaderCache.dat");
    ASSERT_EQ(system.cacheTable->Count(), 1u);

    Delivery delivery;
    GetOrCompileShader({}, system, "q", {"coloured"}, "ps_2_0", Record(delivery));
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.tintFound);
    EXPECT_TRUE(std::equal(delivery.code.begin(), delivery.code.end(), code.begin(), code.end()));
    EXPECT_EQ(system.queue.PendingJobs(), 0u);
    // Another key misses the table and goes to the queue; each request counts once.
    GetOrCompileShader({{"OPAQUE", ""}}, system, "q", {"coloured"}, "ps_2_0", Record(delivery));
    EXPECT_EQ(system.cacheHits, 1u);
    EXPECT_EQ(system.cacheMisses, 1u);
    ASSERT_TRUE(PollUntil(system.queue, [&] { return system.queue.PendingJobs() == 0; }));
}

TEST(ShaderSystem, LoadingReadsTheCacheTableOnceAndRefusesAnotherVersion)
{
    ShaderFixtures::WorkFolder folder;
    folder.WriteFragmentFiles({{"Common", kFragments}});
    {
        ShaderSystem system;
        LoadShaderFragmentFiles(system);  // no table file: an empty table
        ASSERT_TRUE(system.cacheTable);
        EXPECT_EQ(system.cacheTable->Count(), 0u);
        EXPECT_EQ(system.files.size(), 19u);
    }
    TestSupport::WriteFileBytes(folder.Path() / "ShaderCache.dat", {3, 0, 0, 0, 0, 0, 0, 0});
    ShaderSystem system;
    try {
        LoadShaderFragmentFiles(system);
        FAIL() << "version 3 must fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bad header version for ShaderCache");
    }
}

}  // namespace
}  // namespace Renderer
