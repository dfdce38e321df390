// Feeds arbitrary UTF-16LE text to the character panel's row file reader (its records and
// the stat description blocks inside them, over a small "Data/Stats.dat" of stats s1 to
// s8), files what it reads as the panel does and refreshes the rows' contexts against a
// few values; every failure must be the reader's error.
#include "Resource/Exception.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "ingameui/panels/CharacterStatFile.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Resource::ResourceManager manager;
    static const Data::TableHandle<Data::Stats_Row> stats = [] {
        Data::TableWriter w(28);
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t row = w.AddRow();
            w.String(row, 0, L"s" + std::to_wstring(i + 1));
            w.String(row, 12, L"Text " + std::to_wstring(i + 1));
        }
        return Data::GetTableFromBytes<Data::Stats_Row>(manager, w.Bytes());
    }();
    std::wistringstream in(Platform::WideFromUtf16Le(std::span(data, size & ~size_t{1})));
    UI::CharacterStatGroups groups;
    try {
        groups.Load(in, L"fuzz.txt", *stats, nullptr);
    } catch (const Resource::Exception&) {
    }
    // What was filed before any error stays usable.
    for (const auto& [context, group] : groups.Tabs()) (void)groups.IdsOf(context, group);
    for (const std::wstring& name : groups.ContextNames()) groups.Context(name)->RefreshAll();
    return 0;
}
