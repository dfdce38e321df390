// Buff records from the wire.
#include "objects/Buff.h"

#include "network/SocketStream.h"
#include "objects/Life.h"

#include <algorithm>

namespace Game {

// Buffs come into being in two ways: built here for a local object, or read from a stream by
// ReadBuff, which leaves the source object and reservation empty. A later wire record is merged
// into the living buff with UpdateFrom, so listeners and reservation survive. The destructor tells
// the listeners, then releases the reservation.
Buff::Buff(Data::RowRef<Data::BuffDefinitions_Row> definition_, float timeLeft_, uint32_t value2_, uint16_t value3_,
           uint16_t value4_, uint16_t value5_, GameObject* sourceObject_, BuffReservation reservation_,
           std::vector<int32_t> values_)
    : definition(std::move(definition_)), timeLeft(timeLeft_), value2(value2_), sourceObject(sourceObject_),
      value3(value3_), value4(value4_), value5(value5_), flag(sourceObject_ != nullptr ? 1 : 0),
      reservation(reservation_), values(std::move(values_))
{
}

Buff::~Buff()
{
    // By position, re-checking the size: a listener may remove itself while told.
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i]->OnBuffDestroyed(*this);
    // Released after the listeners were told, so the amounts are still reserved while they run.
    if (reservation.pool != nullptr) reservation.pool->ReleaseReservation(reservation.flat, reservation.percent);
}

void Buff::UpdateFrom(Buff&& record)
{
    definition = std::move(record.definition);
    timeLeft = record.timeLeft;
    value2 = record.value2;
    // A wire record carries neither auraOwnerId nor value5, so an update from one sets both to 0.
    ownerId = record.ownerId;
    auraOwnerId = record.auraOwnerId;
    value3 = record.value3;
    value4 = record.value4;
    value5 = record.value5;
    flag = record.flag;
    values = std::move(record.values);
}

void Buff::RemoveListener(BuffListener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
}

bool Buff::DefinitionHasStat(uint32_t statId) const
{
    if (!definition) return false;
    // Ids are one above the row index: row 41 answers to id 42. Empty references are skipped.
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
    // The fixed part is 21 bytes; the index is not looked up until all of them were present.
    if (stream.Underflow()) return nullptr;
    buff->definition = table.RowAt(index);
    // Without the row the number of values is unknown, so the rest of the record stays unread.
    if (!buff->definition) return nullptr;
    const uint64_t count = buff->definition->Stats.size();
    // The count comes from content: checked against the bytes present before the
    // values are allocated.
    if (stream.Remaining() < count * 4) return nullptr;
    buff->values.reserve(count);
    for (uint64_t i = 0; i < count; ++i) buff->values.push_back(stream.I32());
    if (stream.Underflow()) return nullptr;
    // The byte is kept as sent, not reduced to 1.
    if (flag != 0) buff->flag = flag;
    return buff;
}

std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream)
{
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    return ReadBuff(stream, *table);
}

}  // namespace Game
