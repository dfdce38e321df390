// Buff records: the timed effects that the server puts on an object, each defined by a
// row of "Data/BuffDefinitions.dat", as they arrive inside the Life component's state.
//
// Only buffs read from the wire so far: no source objects, pool reservations or buff
// listeners.
#pragma once

#include "data/Tables.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {

struct Buff {
    Data::RowRef<Data::BuffDefinitions_Row> definition;
    float timeLeft = 0.0f;  // seconds
    uint32_t value2 = 0;
    uint32_t ownerId = 0;
    uint32_t auraOwnerId = 0;  // 0 for buffs from the wire
    uint16_t value3 = 0;
    uint16_t value4 = 0;
    uint8_t flag = 0;
    // One per stat of the definition, in its stat order.
    std::vector<int32_t> values;

    uint32_t StackingKind() const { return definition->StackingKind; }
    // Whether the definition's stats include the stat id (row number + 1).
    bool DefinitionHasStat(uint32_t statId) const;
};

// Reads one record against the table; null when the stream ran short or the
// definition index names no row.
std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream, const Data::DataTable<Data::BuffDefinitions_Row>& table);
// Through the table of the default resource manager.
std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream);

}  // namespace Game
