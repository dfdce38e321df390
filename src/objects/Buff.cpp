// Buff records from the wire.
#include "objects/Buff.h"

#include "network/SocketStream.h"

namespace Game {

bool Buff::DefinitionHasStat(uint32_t statId) const
{
    if (!definition) return false;
    for (const auto& stat : definition->Stats)
        if (stat && stat.Index() + 1 == statId) return true;
    return false;
}

std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream, const Data::DataTable<Data::BuffDefinitions_Row>& table)
{
    auto buff = std::make_unique<Buff>();
    const uint32_t index = stream.U32();
    buff->timeLeft = stream.F32();
    buff->value2 = stream.U32();
    buff->ownerId = stream.U32();
    buff->value3 = stream.U16();
    const uint8_t flag = stream.U8();
    buff->value4 = stream.U16();
    if (stream.Underflow()) return nullptr;
    buff->definition = table.RowAt(index);
    if (!buff->definition) return nullptr;
    const uint64_t count = buff->definition->Stats.size();
    // The count comes from content: checked against the bytes present before the
    // values are allocated.
    if (stream.Remaining() < count * 4) return nullptr;
    buff->values.reserve(count);
    for (uint64_t i = 0; i < count; ++i) buff->values.push_back(stream.I32());
    if (stream.Underflow()) return nullptr;
    if (flag != 0) buff->flag = flag;
    return buff;
}

std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream)
{
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    return ReadBuff(stream, *table);
}

}  // namespace Game
