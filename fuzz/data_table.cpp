// Loads a game data table from arbitrary bytes: the first byte picks the row type, the
// rest is the file. Every row is then read through, strings, lists and references too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Resource/ResourceManager.h"
#include "data/TableWriter.h"
#include "data/Tables.h"

namespace {

void Quiet(const std::exception&)
{
}

// Empty tables for the references to resolve against, held for the whole run.
struct Targets {
    Targets()
    {
        ErrorCallback = &Quiet;
        const std::vector<uint8_t> empty = Data::TableWriter(1).Bytes();
        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        stats = Data::GetTableFromBytes<Data::Stats_Row>(manager, empty);
        misc = Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, empty);
        music = Data::GetTableFromBytes<Data::Music_Row>(manager, empty);
    }
    Data::TableHandle<Data::Stats_Row> stats;
    Data::TableHandle<Data::MiscAnimated_Row> misc;
    Data::TableHandle<Data::Music_Row> music;
};

size_t sink = 0;

template <class Row> void Load(std::span<const uint8_t> file)
{
    Resource::ResourceManager manager;
    try {
        const Data::TableHandle<Row> table = Data::GetTableFromBytes<Row>(manager, file);
        for (const Row& row : table->Rows()) {
            row.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto& value) {
                if constexpr (K::Kind == Data::ColumnKind::String) {
                    for (wchar_t unit : value) sink += static_cast<size_t>(unit);
                } else if constexpr (K::Kind == Data::ColumnKind::Ref) {
                    if (value) sink += value.Index();
                } else if constexpr (K::Kind == Data::ColumnKind::List) {
                    sink += value.size();
                    for (const auto& element : value) sink += sizeof(element);
                }
            });
            sink += table->FindById(row.Id).Index();
        }
    } catch (const std::exception&) {
        // Refused files are the expected outcome for most inputs.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Targets targets;
    if (size == 0) return 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: Load<Data::Stats_Row>(file); break;
    case 1: Load<Data::Chests_Row>(file); break;
    case 2: Load<Data::CharacterAudioEvents_Row>(file); break;
    case 3: Load<Data::BuffDefinitions_Row>(file); break;
    default: Load<Data::Environments_Row>(file); break;
    }
    return 0;
}
