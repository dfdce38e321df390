// The client's actor and its network state.
#include "objects/ClientActor.h"

#include "network/SocketStream.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"

#include <algorithm>

namespace Game {

namespace {

// Beyond these distances the actor's position is snapped to where the server has it.
constexpr int64_t AcceptedSnapDistance = 46;
// Twice the accepted distance, so an actor whose action was not taken over is left alone longer.
// An offset of (40, 30) gives 2500: over 46 squared (2116), so it snaps after an accepted action,
// but under 92 squared (8464), so it stays after a refused one.
constexpr int64_t RefusedSnapDistance = 92;

// One action event record; a record cut before its field mask reads no further.
void ReadActionEvent(Network::SocketStream& in, HitRecord& record)
{
    record.sequence = in.U16();
    record.childIndex = in.U8();
    record.strikeIndex = in.U8();
    record.target = in.U32();
    const uint16_t mask = in.U16();
    if (in.Underflow()) return;
    // The values after the target travel to the hit event as the field mask and the
    // seven values, big-endian, absent ones 0.
    const auto put16 = [&](uint16_t v) { record.details.insert(record.details.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    const auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v >> 16));
        put16(static_cast<uint16_t>(v));
    };
    put16(mask);
    put16((mask & 0x400) ? in.U16() : 0);
    // Values follow in this order, with bit 0x1 last, not in the order of the bits. Absent ones
    // are written as 0, so the details are 28 bytes whatever the mask.
    for (const uint16_t bit : {0x2, 0x4, 0x8, 0x10, 0x1}) put32((mask & bit) ? in.U32() : 0);
    // This last value has no mask bit and is present in every record.
    put32(in.U32());
    record.ready = in.U8();
}

// An end as read, held back until the whole state has been parsed.
struct EventEnd {
    HitKey key;
    bool apply = false;
};

}  // namespace

ClientActor::ClientActor(GameObject& object, ActorType& type)
    : ObjectBoundActor(object, type),
      table_(&object, this, type.mainHandUnarmedType, type.offHandUnarmedType),
      manager_(&object.GetWorld().GetObjectManager())
{
}

void ClientActor::OnCreated()
{
    ObjectBoundActor::OnCreated();
    table_.AddInnateSkills(Type().basicActions);
}

std::unique_ptr<Actions::Action> ClientActor::ReadCurrentAction(Network::SocketStream& stream, uint16_t skillId)
{
    std::unique_ptr<Actions::Action> action;
    const Actions::Skill* skill = table_.FindById(skillId);
    // Creation goes through the skill table, so a skill sent in the same update must have been
    // read into it first.
    if (skill != nullptr) action = table_.CreateActionForSkill(skillId, Components());
    if (action) {
        action->Read(stream);
        return action;
    }
    // The record's fields still have to be passed over.
    Actions::Action scratch;
    scratch.Read(stream);
    return nullptr;
}

// Blocks are read in a fixed order that is not the order of their bits. Team, stance, skills and
// the position take effect while reading; the action, hits, ends, flag and minions are collected
// and applied only once everything was read.
void ClientActor::ReadDelta(Network::SocketStream& in)
{
    const uint32_t mask = in.U32LittleEndian();
    if (in.Underflow()) return;

    // Done first, so that the reset cannot touch an action queued further down.
    if (mask & ActorStateBit::AbortAll) ResetActions();
    if (mask & ActorStateBit::Team) {
        const uint8_t team = in.U8();
        if (in.Underflow()) return;
        GameObject& object = *Components().object;
        if (object.Team() != team) object.SetTeam(team);
    }
    if (mask & ActorStateBit::Stance) {
        const uint16_t stance = in.U16();
        if (in.Underflow()) return;
        SetStance(stance);
    }
    // A full table wins: with both bits set, only the full form is read.
    if (mask & ActorStateBit::Skills) {
        const uint8_t count = in.U8();
        if (in.Underflow()) return;
        table_.ReadSkills(in, count);
    } else if (mask & ActorStateBit::SkillChanges) {
        table_.ReadSkillTableUpdate(in);
    }
    if (in.Underflow()) return;

    std::unique_ptr<Actions::Action> action;
    if (mask & ActorStateBit::CurrentAction) {
        const int32_t x = in.I32();
        const int32_t y = in.I32();
        const uint16_t skillId = in.U16();
        if (in.Underflow()) return;
        action = ReadCurrentAction(in, skillId);
        if (in.Underflow()) return;
        // On a locally driven actor, sequence 0x0003 is its own echo and is refused, while 0x8003
        // is taken. Other actors take both.
        const bool accepted = action && ((action->sequenceId & 0x8000) || !LocallyDriven());
        if (!accepted) action.reset();
        auto& positioned = static_cast<Positioned&>(Components().object->GetPositioned());
        const Utility::Point at = positioned.Position();
        // Widened before subtracting, because the difference of two 32-bit coordinates may not fit
        // in 32 bits.
        const int64_t dx = int64_t{x} - at.x;
        const int64_t dy = int64_t{y} - at.y;
        const int64_t limit = accepted ? AcceptedSnapDistance : RefusedSnapDistance;
        if (dx * dx + dy * dy >= limit * limit) positioned.Teleport({x, y});
    }

    std::vector<HitRecord> events;
    if (mask & ActorStateBit::ActionEvents) {
        const uint16_t count = in.U16();
        // The list grows record by record and stops when the stream runs short, so a large count
        // alone allocates nothing.
        for (uint32_t i = 0; i < count && !in.Underflow(); ++i) ReadActionEvent(in, events.emplace_back());
        if (in.Underflow()) return;
    }
    std::vector<EventEnd> ends;
    if (mask & ActorStateBit::ActionEventEnds) {
        const uint16_t count = in.U16();
        for (uint32_t i = 0; i < count && !in.Underflow(); ++i) {
            EventEnd& end = ends.emplace_back();
            end.key.sequence = in.U16();
            end.key.childIndex = in.U8();
            end.key.strikeIndex = in.U8();
            end.key.target = in.U32();
            end.apply = in.U8() != 0;
        }
        if (in.Underflow()) return;
    }
    // Each entry names an object and the skill that made it the actor's minion (0: no
    // longer one).
    std::vector<MinionEntry> minions;
    if (mask & ActorStateBit::Minions) {
        const uint16_t count = in.U16();
        for (uint32_t i = 0; i < count && !in.Underflow(); ++i) {
            MinionEntry& entry = minions.emplace_back();
            entry.objectId = in.U32();
            entry.skillId = in.U16();
        }
        if (in.Underflow()) return;
    }

    if (action) QueueAction(std::move(action));
    if (mask & ActorStateBit::ActionEnd) OnServerActionEnded();
    for (const HitRecord& record : events) AddPendingHit(record);
    // Ends come after the new hits, so an end can resolve a hit that arrived in the same update.
    for (const EventEnd& end : ends) ResolvePendingHit(end.key, end.apply);
    // Set on each completed update: here a clear bit means false, not "unchanged" as with the team
    // or stance.
    SetServerFlag((mask & ActorStateBit::ServerFlag) != 0);
    for (const MinionEntry& entry : minions) AddMinion(entry.objectId, entry.skillId);
}

}  // namespace Game
