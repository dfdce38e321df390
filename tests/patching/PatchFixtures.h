// Fixtures of the patcher's tests: a server tree and an install folder on disk, a pack
// built from a tree, a recording user interface and the patch server as a process.
#pragma once

#include "app/Sha256.h"
#include "file/PackFile.h"
#include "patching/DownloadTarget.h"
#include "patching/PatchingSession.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PatchTesting {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;   // path -> content

inline void WriteTree(const fs::path& root, const Files& files)
{
    for (const auto& [path, content] : files) {
        fs::create_directories((root / path).parent_path());
        TestSupport::WriteFileText(root / path, content);
    }
}

// A pack at `path` holding the files, digests computed unless `digested` is false.
inline void WritePack(const fs::path& path, const Files& files, bool digested = true)
{
    auto pack = File::PackFile::Open(path.wstring(), true);
    for (const auto& [name, content] : files)
        pack->WriteFile(fs::path(name).wstring(), std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    if (digested) pack->UpdateDigests();
}

// A download as the listing names it: the path, the content's size and digest.
inline Patching::PatchDownload Listed(const std::wstring& path, const std::string& content)
{
    return {path, static_cast<uint32_t>(content.size()), Utility::Sha256(content.data(), static_cast<uint32_t>(content.size()))};
}

// Bytes of a given size that differ with the seed.
inline std::vector<uint8_t> Content(uint32_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7u);
    return bytes;
}

// A target as a finished transfer leaves it: the record filled, its digest still zero.
inline std::unique_ptr<Patching::DownloadTarget> FilledRecord(File::PackFile& pack, const std::wstring& path, const std::vector<uint8_t>& data)
{
    auto target = std::make_unique<Patching::DownloadTarget>();
    target->record = pack.CreateOrReplaceFile(path, static_cast<uint32_t>(data.size()));
    const std::span<uint8_t> into = File::PackFileWritableData(*target->record);
    std::copy(data.begin(), data.end(), into.begin());
    target->expectedSize = target->written = static_cast<uint32_t>(data.size());
    return target;
}

// Every call, one line each; Done answers `doneResult`, WantsNotes `wantsNotes`.
class RecordingUI : public Patching::PatchingUI {
public:
    void CheckingResources() override { calls.push_back("CheckingResources"); }
    void AllocatingSpace(uint64_t total) override { calls.push_back("AllocatingSpace " + std::to_string(total)); }
    void SetDownloadTotal(uint64_t total) override { calls.push_back("SetDownloadTotal " + std::to_string(total)); }
    // The speed in whole bytes per second.
    void DownloadProgress(uint64_t done, float speed) override
    {
        calls.push_back("DownloadProgress " + std::to_string(done) + " " + std::to_string(static_cast<int64_t>(speed)));
    }
    bool Done() override
    {
        calls.push_back("Done");
        return doneResult;
    }
    bool WantsNotes() override { return wantsNotes; }
    void ShowNotes(const std::wstring& url, const std::string& credentials) override
    {
        calls.push_back("ShowNotes " + std::string(url.begin(), url.end()));
        notesCredentials = credentials;
    }
    void ShowError(const std::wstring& message) override
    {
        calls.push_back("ShowError " + std::string(message.begin(), message.end()));
    }

    std::vector<std::string> calls;
    bool doneResult = true;
    bool wantsNotes = false;
    std::string notesCredentials;
};

// `dkrpeer patch` over a tree, with its output in files.
class PeerProcess {
public:
    explicit PeerProcess(const fs::path& tree, const std::vector<std::wstring>& more = {})
    {
        std::vector<std::wstring> arguments{L"patch", L"--tree", tree.wstring()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        process_ = std::make_unique<Platform::ChildProcess>(
            (TestSupport::BuildDir() / "tools" / "dkrpeer" / "dkrpeer").wstring(), arguments,
            Platform::ChildProcess::Options{L"", {}, (dir_ / "out.txt").wstring(), (dir_ / "err.txt").wstring(), true});
    }
    // Closing its input ends it.
    int Finish()
    {
        process_->CloseInput();
        return process_->Wait(20000).exitCode;
    }
    ~PeerProcess() = default;

    std::string Port() { return Line("listening "); }
    std::string Root() { return Line("root "); }
    // The requests it served so far, one "request ..." line each.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        std::istringstream in(Read("err.txt"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("request ", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    // Waits until the connection it served has closed.
    std::vector<std::string> RequestsWhenClosed() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            auto requests = Requests();
            if (!requests.empty() && requests.back() == "closed") return requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Requests();
    }
    std::string Read(const char* file) const
    {
        return fs::exists(dir_ / file) ? TestSupport::ReadFileText(dir_ / file) : "";
    }

    // The rest of its first output line with this start ("" when none comes).
    std::string Line(const std::string& prefix)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream in(Read("out.txt"));
            for (std::string line; std::getline(in, line);)
                if (line.rfind(prefix, 0) == 0 && !in.eof()) return line.substr(prefix.size());
            if (process_->Wait(0).finished) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

private:
    TestSupport::TempDir dir_;
    std::unique_ptr<Platform::ChildProcess> process_;
};

}  // namespace PatchTesting
