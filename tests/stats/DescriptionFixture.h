// Stat description tests: files written in the test's own folder (the current folder
// while the test runs) and a "Data/Stats.dat" of stats s1 to s40 (id n is "s<n>") in
// the default manager, registered once for the run.
#pragma once

#include "Resource/Exception.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "platform/Text.h"
#include "stats/SortedStatList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace StatsTesting {

inline void RegisterStatNames()
{
    // The manager first: the handle kept here must go before it does at exit.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    Data::TableWriter w(28);
    for (uint32_t i = 0; i < 40; ++i) w.String(w.AddRow(), 0, L"s" + std::to_wstring(i + 1));
    keep.push_back(Data::GetTableFromBytes<Data::Stats_Row>(manager, w.Bytes()));
}

class FileFixture : public ::testing::Test {
protected:
    FileFixture() : previous_(std::filesystem::current_path())
    {
        RegisterStatNames();
        std::filesystem::current_path(dir_.Path());
    }
    ~FileFixture() override { std::filesystem::current_path(previous_); }

    // UTF-16LE with a byte-order mark.
    void Write(const std::string& name, const std::wstring& text)
    {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        TestSupport::WriteFileBytes(dir_.Path() / name, bytes);
    }

    // {resource name, message} of the Resource::Exception that the call raises.
    template <class Call> static std::pair<std::wstring, std::wstring> ErrorOf(Call&& call)
    {
        try {
            call();
        } catch (const Resource::Exception& e) {
            return {e.Name(), e.Details()};
        }
        return {L"<loaded>", L""};
    }

    static Stats::SortedStatList Values(std::vector<std::pair<Stats::StatId, int32_t>> pairs)
    {
        Stats::SortedStatList list;
        for (auto [id, value] : pairs) list.Set(id, value);
        return list;
    }

    Resource::ResourceManager manager_;

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace StatsTesting
