// The patcher's folder comparison: 10,000 files in 400 folders, one file changed in each,
// compared with a loopback patch server (connect, 401 listings, the lists), against
// walking the same pack directories and comparing their digests with the same listings
// in memory (goal: at most 3 times; medians of five runs each, the server's thread sharing
// the core).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchPatching.h"
#include "LoopbackPatchServer.h"
#include "app/Log.h"
#include "file/MappedFile.h"
#include "file/PackFile.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"

namespace {

// Builds an install pack and a server tree that differ in a known set of files, then times two
// ways of finding that set. Both benchmarks share one Fixture: the session asks its server and
// fills a download list, while the walk looks up the same tree's entries in the pack directly.
// Each checks its result against kFolders, so a wrong count is reported as an error.
constexpr int kFolders = 400;
constexpr int kFilesPerFolder = 25;

using Bench::QuietLog;
using Bench::QuietUI;

struct Fixture {
    std::filesystem::path folder;
    std::unique_ptr<File::PackFile> pack;
    std::unique_ptr<TestPeers::PatchServer> server;
    TestPeers::PatchTree tree;

    Fixture()
    {
        // The process id keeps runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("dkr-bench-patch-" + std::to_string(Platform::ProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "install");
        {
            // The block ends the writer's life before the same file is opened again below.
            auto writer = File::PackFile::Open((folder / "install" / "Content.dskp").wstring(), true);
            for (int d = 0; d < kFolders; ++d) {
                char dir[32];
                std::snprintf(dir, sizeof dir, "Dir%04d", d);
                std::filesystem::create_directories(folder / "tree" / dir);
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    char name[64];
                    std::snprintf(name, sizeof name, "%s/File%06d.dat", dir, d * kFilesPerFolder + f);
                    const std::string path = name;
                    // The content is the first 20 of the path's 22 characters, such as
                    // Dir0001/File000025.d. The whole file number is in it, so no two files hold
                    // the same bytes.
                    writer->WriteFile(std::wstring(path.begin(), path.end()),
                                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name), 20));
                    std::string content(name, 20);
                    // Folder 26, for example, changes its file 1, File000651.dat. The size stays
                    // 20, so comparing sizes alone would miss it.
                    if (f == d % kFilesPerFolder) content[0] = '#';   // the one changed file
                    std::ofstream(folder / "tree" / path, std::ios::binary).write(content.data(), 20);
                }
            }
            writer->UpdateDigests();
        }
        pack = File::PackFile::Open((folder / "install" / "Content.dskp").wstring(), false);
        tree = TestPeers::ReadPatchTree((folder / "tree").string());
        TestPeers::PatchServer::Options options;
        // A copy, since BM_WalkPackDigests goes through the fixture's own tree.
        options.tree = tree;
        server = std::make_unique<TestPeers::PatchServer>(std::move(options));
    }
    ~Fixture()
    {
        // The server and the pack go before the folder they were made from is deleted.
        server.reset();
        pack.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_PatchCompare(benchmark::State& state)
{
    Fixture& fixture = Shared();
    QuietLog log;
    Utility::SetCurrentLog(&log);
    Patching::PatchRunSettings settings;
    settings.installFolder = (fixture.folder / "install").wstring();
    settings.compareOnly = true;
    std::vector<Patching::PatchDownload> downloads;
    settings.downloadsOut = &downloads;
    const std::string port = std::to_string(fixture.server->Port());
    for (auto _ : state) {
        QuietUI ui;
        // The list is not cleared between iterations, so a run that added to the last one's would
        // give 800 and fail here.
        if (!Patching::PatchingSession::Run({L"duskreach"}, "127.0.0.1", port, L"~", ui, fixture.pack, "", settings) ||
            downloads.size() != kFolders)
            state.SkipWithError("the comparison failed");
        benchmark::DoNotOptimize(downloads.data());
    }
    // The log is a local, so the pointer to it is dropped before it goes out of scope.
    Utility::SetCurrentLog(nullptr);
}
BENCHMARK(BM_PatchCompare)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same folders and digests, compared in memory with the pack's directories.
void BM_WalkPackDigests(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        size_t changed = 0;
        for (const auto& [path, entries] : fixture.tree.folders) {
            const std::wstring folder(path.begin(), path.end());
            for (const TestPeers::PatchTreeEntry& entry : entries) {
                const std::wstring name(entry.name.begin(), entry.name.end());
                const File::PackChunkRef record = fixture.pack->FindRecord(folder.empty() ? name : folder + L"/" + name);
                // A missing record counts as changed, and is tested first so that a null one is
                // not dereferenced. Entries of a kind other than 0 add nothing to the count.
                if (!record || File::PackRecordDigest(*record) != entry.digest) changed += entry.kind == 0;
            }
        }
        if (changed != kFolders) state.SkipWithError("the walk went wrong");
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_WalkPackDigests)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    // The names include the repetition count, so they must change together with Repetitions(5)
    // above.
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_PatchCompare/repeats:5_median", "BM_WalkPackDigests/repeats:5_median",
                                    "comparing 10,000 files with the server", 3.0}
                               });
}
