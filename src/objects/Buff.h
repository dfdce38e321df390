// Buff records: the timed effects on an object, each defined by a row of
// "Data/BuffDefinitions.dat", as they arrive inside the Life component's state or as a
// local object creates them (then with a source object and perhaps a reservation on a
// pool that is given back when the buff ends).
#pragma once

#include "data/Tables.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {

class GameObject;
class LifePool;
struct Buff;

class BuffListener {
public:
    virtual ~BuffListener() = default;
    // The buff is being destroyed.
    virtual void OnBuffDestroyed(const Buff& buff) = 0;
};

// What a buff holds reserved on a pool: a flat amount and a percent. The pool must
// outlive the buff.
struct BuffReservation {
    LifePool* pool = nullptr;
    int32_t flat = 0;
    int32_t percent = 0;
};

struct Buff {
    Buff() = default;
    // A buff made locally: takes over the reservation and the stat values; the flag
    // byte is set when there is a source object.
    Buff(Data::RowRef<Data::BuffDefinitions_Row> definition, float timeLeft, uint32_t value2, uint16_t value3,
         uint16_t value4, uint16_t value5, GameObject* sourceObject, BuffReservation reservation,
         std::vector<int32_t> values);
    // Tells the listeners, then gives the reservation back when the pool still holds it.
    ~Buff();
    Buff(const Buff&) = delete;
    Buff& operator=(const Buff&) = delete;

    Data::RowRef<Data::BuffDefinitions_Row> definition;
    float timeLeft = 0.0f;  // seconds
    uint32_t value2 = 0;
    uint32_t ownerId = 0;
    uint32_t auraOwnerId = 0;  // 0 for buffs from the wire
    GameObject* sourceObject = nullptr;  // none for buffs from the wire
    uint16_t value3 = 0;
    uint16_t value4 = 0;
    uint16_t value5 = 0;  // 0 for buffs from the wire
    uint8_t flag = 0;
    BuffReservation reservation;  // none for buffs from the wire
    std::vector<BuffListener*> listeners;
    // One per stat of the definition, in its stat order.
    std::vector<int32_t> values;

    uint32_t StackingKind() const { return definition->StackingKind; }
    // Whether the definition's stats include the stat id (row number + 1).
    bool DefinitionHasStat(uint32_t statId) const;
    // Takes a newer record of the same buff from the wire: its record fields replace
    // these; the source object, reservation and listeners stay.
    void UpdateFrom(Buff&& record);
    void AddListener(BuffListener* listener) { listeners.push_back(listener); }
    void RemoveListener(BuffListener* listener);
};

// Reads one record against the table; null when the stream ran short or the
// definition index names no row.
std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream, const Data::DataTable<Data::BuffDefinitions_Row>& table);
// Through the table of the default resource manager.
std::unique_ptr<Buff> ReadBuff(Network::SocketStream& stream);

}  // namespace Game
