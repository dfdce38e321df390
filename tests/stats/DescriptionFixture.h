// Stat description tests: files written in the test's own folder (the current folder
// while the test runs) and a "Data/Stats.dat" of stats s1 to s40 (id n is "s<n>") in
// the default manager while each test runs.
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

// "Data/Stats.dat" in the default manager for as long as the returned handle is held.
inline Resource::ResourceHandle RegisterStatNames()
{
    Data::TableWriter w(28);
    for (uint32_t i = 0; i < 40; ++i) w.String(w.AddRow(), 0, L"s" + std::to_wstring(i + 1));
    return Data::GetTableFromBytes<Data::Stats_Row>(Resource::GetDefaultResourceManager(), w.Bytes());
}

class FileFixture : public ::testing::Test {
protected:
    FileFixture() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
    }
    // The stat names go with the test, so that tests of other fixtures find the default
    // manager as empty as they left it.
    ~FileFixture() override
    {
        std::filesystem::current_path(previous_);
        statNames_ = {};
        Resource::CollectGarbage(0);
    }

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
    Resource::ResourceHandle statNames_ = RegisterStatNames();
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace StatsTesting
