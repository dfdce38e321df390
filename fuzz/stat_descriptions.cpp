// Feeds arbitrary UTF-16LE text to the stat description file reader (over a small
// "Data/Stats.dat" of stats s1 to s8) and describes a few values with what loaded; every
// failure must be the reader's error, and describing must never raise.
#include "Resource/Exception.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "platform/Text.h"
#include "stats/SortedStatList.h"
#include "stats/StatDescriptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Resource::ResourceHandle stats = [] {
        Data::TableWriter w(28);
        for (uint32_t i = 0; i < 8; ++i) w.String(w.AddRow(), 0, L"s" + std::to_wstring(i + 1));
        return Resource::ResourceHandle(
            Data::GetTableFromBytes<Data::Stats_Row>(Resource::GetDefaultResourceManager(), w.Bytes()).Get());
    }();
    (void)stats;
    if (size < 4) return 0;
    Stats::SortedStatList values;
    for (uint32_t i = 0; i < 4; ++i) values.Set(static_cast<Stats::StatId>(i * 2 + 1), static_cast<int8_t>(data[i]) * 97);
    values.Set(2, values.GetStat(1));
    std::wistringstream in(Platform::WideFromUtf16Le(std::span(data + 4, size - 4)));
    try {
        Stats::StatDescriptionFile file(L"fuzz.txt", nullptr, in);
        (void)file.DescribeAll(values);
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        file.DescribeByIdentifiers(values, {L"a", L"b"}, pairs);
    } catch (const Resource::Exception&) {
    }
    return 0;
}
