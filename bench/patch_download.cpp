// The patch downloads: 200 files of 1 MiB from a loopback web server into a pack (ten
// transfers, every body hashed and verified, the records flushed and digested by the
// worker, the metrics posted), against the same bytes fetched by plain libcurl into
// memory, ten at a time, each body hashed as its bytes come and its digest checked at
// its end (goal: at most 1.5 times; medians of five runs each, since the wall time of
// three threads on a shared machine swings by a third from run to run). The older
// baseline, the bytes fetched into memory alone, leaves out the hashing that verifies
// every body, a core's work as long as a third of the fetching: its ratio is printed
// without a goal. And the digest worker's rate over the same 200 records against SHA-256
// alone (goal: at most 1.2 times; medians of five runs too).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchPatching.h"
#include "LoopbackWebServer.h"
#include "app/Log.h"
#include "app/Sha256.h"
#include "file/PackFile.h"
#include "patching/DigestQueue.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"

namespace {

constexpr int kFiles = 200;
constexpr uint32_t kFileSize = 1 << 20;

using Bench::QuietLog;
using Bench::QuietUI;

struct Fixture {
    std::filesystem::path folder;
    std::unique_ptr<TestPeers::WebServer> web;
    std::unique_ptr<File::PackFile> pack;
    std::vector<Patching::PatchDownload> list;
    std::string base;

    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("dkr-bench-download-" + std::to_string(Platform::ProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "tree" / "Data");
        std::filesystem::create_directories(folder / "install");
        std::vector<uint8_t> content(kFileSize);
        for (int f = 0; f < kFiles; ++f) {
            for (uint32_t i = 0; i < kFileSize; ++i) content[i] = static_cast<uint8_t>(i * 31u + static_cast<uint32_t>(f));
            char name[32];
            std::snprintf(name, sizeof name, "Data/File%03d.bin", f);
            std::ofstream(folder / "tree" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
            list.push_back({std::wstring(name, name + std::char_traits<char>::length(name)), kFileSize, Utility::Sha256(content)});
        }
        // The records exist from the start, as a second run finds them: each benchmark
        // can run alone, and the downloads replace them in place.
        pack = File::PackFile::Open((folder / "install" / "Content.dskp").wstring(), true);
        for (int f = 0; f < kFiles; ++f) {
            std::ifstream in(folder / "tree" / std::filesystem::path(list[f].path), std::ios::binary);
            in.read(reinterpret_cast<char*>(content.data()), kFileSize);
            pack->WriteFile(list[f].path, content);
        }
        web = std::make_unique<TestPeers::WebServer>(TestPeers::WebServer::Options{(folder / "tree").string(), "", {}});
        base = "http://127.0.0.1:" + std::to_string(web->Port());
    }
    ~Fixture()
    {
        web.reset();
        pack.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The game's downloads of the whole list into the pack, the process's log and pack set for
// as long as it lives.
struct Downloads {
    Fixture& fixture = Shared();
    QuietLog log;
    Patching::DownloadSettings settings;
    std::wstring root;

    Downloads()
    {
        Utility::SetCurrentLog(&log);
        File::SetProcessPack(fixture.pack.get());
        settings.installFolder = (fixture.folder / "install").wstring();
        settings.webHost = fixture.base.substr(7);
        root.assign(fixture.base.begin(), fixture.base.end());
    }
    ~Downloads()
    {
        File::SetProcessPack(nullptr);
        Utility::SetCurrentLog(nullptr);
    }
    // False when a download failed.
    bool operator()()
    {
        QuietUI ui;
        return Patching::PatchingSession::Download(ui, root + L"/root", root + L"/backup/", fixture.list, L"duskreach",
                                                   "", settings) &&
               !ui.failed;
    }
};

void PatchDownload(benchmark::State& state)
{
    Downloads downloads;
    for (auto _ : state)
        if (!downloads()) state.SkipWithError("the downloads failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}
BENCHMARK(PatchDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(5)->ReportAggregatesOnly(true);

// One body fetched into memory, hashed as it comes when asked to.
struct Body {
    std::vector<char> bytes;
    bool hash = false;
    Utility::Sha256Context running;
};

size_t IntoMemory(char* data, size_t size, size_t count, void* buffer)
{
    auto& body = *static_cast<Body*>(buffer);
    body.bytes.insert(body.bytes.end(), data, data + size * count);
    if (body.hash) Utility::Sha256Update(body.running, data, static_cast<uint32_t>(size * count));
    return size * count;
}

// The same files through ten plain easy handles on one multi handle, into memory; with
// `hash` each body's SHA-256 taken as it comes and checked against the list's at its end.
// Null when every body came whole (and matched), else what went wrong.
const char* FetchIntoMemory(const Fixture& fixture, std::vector<Body>& bodies, bool hash)
{
    const char* failed = nullptr;
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easy(10);
    std::vector<size_t> fetching(10);
    size_t next = 0;
    const auto start = [&](size_t slot) {
        char url[128];
        std::snprintf(url, sizeof url, "%s/root/Data/File%03zu.bin", fixture.base.c_str(), next);
        bodies[next].bytes.clear();
        bodies[next].hash = hash;
        bodies[next].running = {};
        fetching[slot] = next;
        curl_easy_setopt(easy[slot], CURLOPT_URL, url);
        curl_easy_setopt(easy[slot], CURLOPT_WRITEFUNCTION, &IntoMemory);
        curl_easy_setopt(easy[slot], CURLOPT_WRITEDATA, &bodies[next]);
        curl_easy_setopt(easy[slot], CURLOPT_PRIVATE, reinterpret_cast<char*>(slot));
        curl_multi_add_handle(multi, easy[slot]);
        ++next;
    };
    for (size_t slot = 0; slot < easy.size(); ++slot) {
        easy[slot] = curl_easy_init();
        start(slot);
    }
    int running = 1;
    size_t done = 0;
    while (done < kFiles) {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            curl_multi_remove_handle(multi, message->easy_handle);
            char* slot = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
            const size_t file = fetching[reinterpret_cast<size_t>(slot)];
            if (hash) {
                Utility::Sha256Digest digest;
                Utility::Sha256Finish(bodies[file].running, digest);
                if (digest != fixture.list[file].digest) failed = "a body's digest differs";
            }
            ++done;
            if (next < kFiles) start(reinterpret_cast<size_t>(slot));
        }
        if (done < kFiles) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* handle : easy) curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
    for (const auto& body : bodies)
        if (body.bytes.size() != kFileSize) failed = "a body came short";
    return failed;
}

std::vector<Body> EmptyBodies()
{
    std::vector<Body> bodies(kFiles);
    for (auto& body : bodies) body.bytes.reserve(kFileSize);
    return bodies;
}

void CurlIntoMemory(benchmark::State& state, bool hash)
{
    Fixture& fixture = Shared();
    std::vector<Body> bodies = EmptyBodies();
    for (auto _ : state)
        if (const char* failed = FetchIntoMemory(fixture, bodies, hash)) state.SkipWithError(failed);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}
void CurlIntoMemory(benchmark::State& state) { CurlIntoMemory(state, false); }
BENCHMARK(CurlIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(5)->ReportAggregatesOnly(true);
void CurlHashingIntoMemory(benchmark::State& state) { CurlIntoMemory(state, true); }
BENCHMARK(CurlHashingIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The worker over the 200 downloaded records: flush, digest, header.
void DigestWorker(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        // All handed over before the worker starts, and the stop asked at once: the worker
        // drains the queue without its idle polls.
        Patching::DigestQueue queue;
        for (const Patching::PatchDownload& file : fixture.list) {
            auto target = std::make_unique<Patching::DownloadTarget>();
            target->record = fixture.pack->FindRecord(file.path, true);
            queue.Enqueue(std::move(target));
        }
        queue.Start();
        queue.Stop();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}
BENCHMARK(DigestWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void Sha256Alone(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<File::PackChunkRef> records;
    for (const Patching::PatchDownload& file : fixture.list) records.push_back(fixture.pack->FindRecord(file.path));
    for (auto _ : state) {
        for (const File::PackChunkRef& record : records) {
            if (!record) continue;
            const auto data = File::PackFileData(*record);
            benchmark::DoNotOptimize(Utility::Sha256(data));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
}
BENCHMARK(Sha256Alone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Bench::TimeReporter reporter(true);
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "PatchDownload/min_time:1.000/repeats:5/real_time_median",
                              "CurlIntoMemory/min_time:1.000/repeats:5/real_time_median", "200 files of 1 MiB into the pack");
    bool met = Bench::CompareRuns(reporter, "PatchDownload/min_time:1.000/repeats:5/real_time_median",
                                  "CurlHashingIntoMemory/min_time:1.000/repeats:5/real_time_median",
                                  "200 files of 1 MiB into the pack", 1.5);
    met = Bench::CompareRuns(reporter, "DigestWorker/repeats:5/real_time_median",
                             "Sha256Alone/repeats:5/real_time_median", "Digest worker over 200 MiB", 1.2) &&
          met;
    curl_global_cleanup();
    return met ? 0 : 1;
}
