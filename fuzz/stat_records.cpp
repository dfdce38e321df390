// Feeds arbitrary bytes to the readers of stats in server messages: buff records against
// a small buff table, flat stat lists and layered stat lists. None may read past the
// bytes, allocate by an unchecked count or crash.
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "network/LayeredStatList.h"
#include "network/SocketStream.h"
#include "objects/Buff.h"
#include "stats/SortedStatList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The manager first: the handles kept here must go before it does at exit.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    static Data::DataTable<Data::BuffDefinitions_Row>* buffs = nullptr;
    if (buffs == nullptr) {
        Data::TableWriter stats(28);
        for (uint32_t i = 0; i < 4; ++i) stats.String(stats.AddRow(), 0, L"s" + std::to_wstring(i));
        keep.emplace_back(Data::GetTableFromBytes<Data::Stats_Row>(manager, stats.Bytes()).Get());
        keep.emplace_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, Data::TableWriter(8).Bytes()).Get());
        Data::TableWriter w(75);
        const uint32_t lists[][3] = {{0, 0, 0}, {1, 2, 3}};
        for (uint32_t n = 0; n < 3; ++n) {
            const uint32_t row = w.AddRow();
            w.String(row, 0, L"b" + std::to_wstring(n));
            w.RefList(row, 18, std::vector<uint32_t>(lists[1], lists[1] + n));
            w.Ref(row, 37, Data::NoRowIndex);
            w.Ref(row, 45, Data::NoRowIndex);
            w.Ref(row, 54, Data::NoRowIndex);
        }
        auto table = Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, w.Bytes());
        buffs = table.Get();
        keep.emplace_back(buffs);
    }
    const std::span<const uint8_t> bytes(data, size);
    {
        const auto inStream = Network::SocketStream::InMemory(bytes);
        Network::SocketStream& in = *inStream;
        while (!in.Underflow() && in.Remaining() > 0) (void)Game::ReadBuff(in, *buffs);
    }
    {
        const auto inStream = Network::SocketStream::InMemory(bytes);
        Network::SocketStream& in = *inStream;
        Stats::SortedStatList list;
        list.Read(in);
        (void)list.GetStat(3);
    }
    {
        const auto inStream = Network::SocketStream::InMemory(bytes);
        Network::SocketStream& in = *inStream;
        Network::LayeredStatList base(nullptr, Network::LayeredStatList::Detached{});
        Network::LayeredStatList layered(&base);
        base.Read(in);
        layered.Read(in);
        (void)layered.OwnDelta(3);
    }
    return 0;
}
