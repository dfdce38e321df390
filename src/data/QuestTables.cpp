// Quest flags, quest states, rewards, vote texts and the world map's pins and routes.
#include "data/QuestTables.h"

#include "app/Log.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace Data {

// Ids count from 1 and bits from 0. Id 10 becomes bit 9, which is bit 1 of byte 1, and id 512 is
// bit 7 of byte 63, the last one in the set.
bool HasQuestFlag(QuestFlagSet flags, uint32_t id)
{
    // The flag set is a bitset: an id outside it is a fault of the data, never a read past it.
    if (id < 1 || id > MaxQuestFlagId) throw std::out_of_range("invalid bitset<N> position");
    const uint32_t bit = id - 1;
    return (flags[bit / 8] >> (bit % 8)) & 1;
}

bool QuestFlagsAllow(QuestFlagSet flags, std::span<const uint32_t> all, std::span<const uint32_t> none)
{
    // Both loops stop at the first flag that decides the answer, so an id outside the set throws
    // only if the walk reaches it. Two empty lists allow everything.
    for (uint32_t id : all)
        if (!HasQuestFlag(flags, id)) return false;
    for (uint32_t id : none)
        if (HasQuestFlag(flags, id)) return false;
    return true;
}

namespace {

// Quest states are read by interface updates: a flag id outside the set counts as unset.
bool StateFlagsAllow(QuestFlagSet flags, const QuestStates_Row& state)
{
    // An id outside 1 to 512 makes a required flag fail the state but lets a forbidden flag pass,
    // because both count as unset.
    for (uint32_t id : state.RequiredFlags)
        if (!QuestFlagOrUnset(flags, id)) return false;
    for (uint32_t id : state.ForbiddenFlags)
        if (QuestFlagOrUnset(flags, id)) return false;
    return true;
}

}  // namespace

RowRef<QuestStates_Row> CurrentQuestState(const DataTable<QuestStates_Row>& states, const RowRef<Quest_Row>& quest,
                                          QuestFlagSet flags)
{
    // A number past the row count cannot have a row of its own (keys are unique).
    for (uint32_t n = 0; n < states.RowCount(); ++n) {
        RowRef<QuestStates_Row> state = states.FindByRowAndNumber(quest, n);
        // The walk ends at the first gap. With states 0, 1 and 3 stored, state 3 is never looked
        // at.
        if (!state) break;
        // The state numbers act as a priority: when the flags allow several states, the lowest
        // number wins.
        if (StateFlagsAllow(flags, *state)) return state;
    }
    return {};
}

std::vector<QuestNotice> QuestTracker::Update(const DataTable<Quest_Row>& quests,
                                              const DataTable<QuestStates_Row>& states, QuestFlagSet flags)
{
    std::vector<QuestNotice> notices;
    for (uint32_t i = 0; i < quests.RowCount(); ++i) {
        const RowRef<Quest_Row> quest = quests.RowAt(i);
        const RowRef<QuestStates_Row> state = CurrentQuestState(states, quest, flags);
        // A state without notice text leaves the remembered number alone. Going from a noticed
        // state 3 to a silent state 2 and back to 3 therefore gives no second notice.
        if (!state || state->NoticeText.empty()) continue;
        // Quests are remembered by row address, so a tracker's memory only means something for the
        // same loaded quest table. A new tracker remembers nothing, and its first update reports
        // every current state that has notice text.
        const auto known = shown_.find(quest.Get());
        if (known != shown_.end() && known->second == state->StateNumber) continue;
        shown_[quest.Get()] = state->StateNumber;
        // The notice holds views rather than copies, so the text it points to must outlive it.
        notices.push_back({state->NoticeText, state->NoticeTime,
                           state->Finished ? QuestStateCompleteSound : QuestStateAdvanceSound});
    }
    return notices;
}

RowRef<QuestStaticRewards_Row> StaticRewardFor(const DataTable<QuestStaticRewards_Row>& rewards,
                                               const DataTable<Difficulties_Row>& difficulties, uint32_t questFlag,
                                               uint32_t difficultyNumber)
{
    // Number 0 is caught before the subtraction, which would wrap to the largest 32-bit value. It
    // then takes the fallback to the first difficulty below.
    const Difficulties_Row* wanted = difficultyNumber == 0 ? nullptr : difficulties.RowPointer(difficultyNumber - 1);
    if (wanted) {
        RowRef<QuestStaticRewards_Row> found = rewards.FindByKey(questFlag, wanted);
        if (found) return found;
    }
    const Difficulties_Row* first = difficulties.RowPointer(0);
    if (!first) return {};
    return rewards.FindByKey(questFlag, first);
}

std::wstring StatRewardAmount(const Stats_Row& stat, int32_t value)
{
    // The stat's kind is the 32-bit column at byte 7 of its row, inside Bytes5.
    const uint32_t kind = uint32_t{stat.Bytes5[2]} | uint32_t{stat.Bytes5[3]} << 8 | uint32_t{stat.Bytes5[4]} << 16 |
                          uint32_t{stat.Bytes5[5]} << 24;
    // Only positive values need a sign added, since to_wstring writes the minus itself and zero
    // stays bare. For kind 1, 5 gives "+5%" and -5 gives "-5%".
    std::wstring amount = value > 0 ? L"+" : L"";
    amount += std::to_wstring(value);
    if (kind == 1 || kind == 5) amount += L'%';
    return amount;
}

std::wstring FillRewardText(std::wstring_view text, std::wstring_view amount, std::wstring_view noun)
{
    std::wstring out(text);
    // Each search runs just before its own replacement, because inserting the amount shifts what
    // follows. "%d %s" with "+5%" and "Life" becomes "+5% %s" and then "+5% Life".
    const size_t d = out.find(L"%d");
    if (d != std::wstring::npos) out.replace(d, 2, amount);
    const size_t s = out.find(L"%s");
    if (s != std::wstring::npos) out.replace(s, 2, noun);
    return out;
}

std::wstring QuestRewardLine(const QuestStates_Row& state, const DataTable<QuestStates_Row>& states,
                             const DataTable<QuestStaticRewards_Row>& rewards,
                             const DataTable<Difficulties_Row>& difficulties, uint32_t difficultyNumber)
{
    const std::wstring plain(state.Text);
    // The reward is found through state 0 of the quest, not the state being shown. Its single
    // required flag is the key into the reward table; with no such flag or several, the text stays
    // as it is.
    const RowRef<QuestStates_Row> first = states.FindByRowAndNumber(state.Quest, 0);
    if (!first || first->RequiredFlags.size() != 1) return plain;
    const RowRef<QuestStaticRewards_Row> reward =
        StaticRewardFor(rewards, difficulties, first->RequiredFlags[0], difficultyNumber);
    if (!reward || !reward->Stat || reward->StatValue == 0) return plain;
    // Without a "%d" the text is returned whole, so a lone "%s" is left unfilled here.
    if (plain.find(L"%d") == std::wstring::npos) return plain;
    return FillRewardText(plain, StatRewardAmount(*reward->Stat, reward->StatValue), reward->Stat->Text);
}

std::wstring VoteText(const VoteType_Row& type, const DataTable<QuestStaticRewards_Row>& rewards,
                      const DataTable<Difficulties_Row>& difficulties, uint32_t difficultyNumber)
{
    const RowRef<QuestStaticRewards_Row> reward = StaticRewardFor(rewards, difficulties, type.RewardFlag, difficultyNumber);
    // Passive points take precedence over a stat in the same row; zero or negative points fall
    // through to the stat.
    if (reward && reward->PassiveSkillPoints >= 1)
        return FillRewardText(type.Text, std::to_wstring(reward->PassiveSkillPoints), L"Passive Skill Points");
    if (reward && reward->Stat)
        return FillRewardText(type.Text, StatRewardAmount(*reward->Stat, reward->StatValue), reward->Stat->Text);
    return FillRewardText(type.Text, L"+0", L"nothing");
}

RowRef<VoteType_Row> VoteTypeByNumber(const DataTable<VoteType_Row>& table, uint32_t number)
{
    return number == 0 ? RowRef<VoteType_Row>{} : table.RowAt(number - 1);
}

RowRef<VoteState_Row> VoteStateByNumber(const DataTable<VoteState_Row>& table, uint32_t number)
{
    return number == 0 ? RowRef<VoteState_Row>{} : table.RowAt(number - 1);
}

std::span<const RowRef<WorldAreas_Row>> PinAreasFor(const MapPins_Row& pin, uint32_t difficulty)
{
    switch (difficulty) {
        case 1: return pin.WorldAreas1;
        case 2: return pin.WorldAreas2;
        case 3: return pin.WorldAreas3;
        default: return {};
    }
}

const RowRef<WorldAreas_Row>& PinAreaFor(const MapPins_Row& pin, uint32_t difficulty)
{
    // The function returns a reference, so the null result has to be an object that outlives the
    // call.
    static const RowRef<WorldAreas_Row> none;
    switch (difficulty) {
        case 1: return pin.WorldArea1;
        case 2: return pin.WorldArea2;
        case 3: return pin.WorldArea3;
        default: return none;
    }
}

bool QuestFlagOrUnset(QuestFlagSet flags, uint32_t id)
{
    // The range is tested first, so the throw in HasQuestFlag cannot happen from here, and valid
    // ids never take the lock.
    if (id >= 1 && id <= MaxQuestFlagId) return HasQuestFlag(flags, id);
    static std::mutex lock;
    static std::set<uint32_t> told;
    // The set of reported ids is shared by all callers, so the lock covers both the insertion and
    // the log call.
    const std::lock_guard<std::mutex> hold(lock);
    if (told.insert(id).second)
        Utility::LogMessage(L"Quest flag " + std::to_wstring(id) + L" is outside 1 to 512 and counts as unset", 0,
                            Utility::LogLevel::Warn);
    return false;
}

bool AnyQuestFlagOrUnset(QuestFlagSet flags, std::span<const uint32_t> ids)
{
    for (uint32_t id : ids)
        if (QuestFlagOrUnset(flags, id)) return true;
    return false;
}

std::optional<uint32_t> WaypointBitOf(const RowRef<WorldAreas_Row>& area)
{
    if (!area || !area->HasWaypoint || !area.Table()) return std::nullopt;
    uint32_t bit = 0;
    for (const WorldAreas_Row& row : area.Table()->Rows()) {
        // The row is compared before it is counted, so the bit is the number of waypoint rows
        // ahead of it. With waypoints in rows 0, 2 and 5, row 5 gets bit 2. Reordering the table
        // therefore changes the bits.
        if (&row == area.Get()) return bit;
        if (row.HasWaypoint) ++bit;
    }
    return std::nullopt;
}

bool IsWaypointActivated(const RowRef<WorldAreas_Row>& area, const WaypointSet& set)
{
    const std::optional<uint32_t> bit = WaypointBitOf(area);
    // The set has three 64-bit words, so this bound keeps the index below 3. Bit 70 is bit 6 of
    // word 1.
    if (!bit || *bit >= WaypointSetBits) return false;
    return (set[*bit / 64] >> (*bit % 64)) & 1;
}

PinState PinStateOf(const MapPins_Row& pin, int32_t act, uint32_t difficulty, QuestFlagSet flags,
                    bool waypointActivated)
{
    PinState state;
    state.placed = pin.Act == act;
    state.noAreas = PinAreasFor(pin, difficulty).empty();
    // Reveal flags count only when the pin has areas, while a visit counts without them, so a pin
    // with no areas can still be shown.
    state.revealed = !state.noAreas && AnyQuestFlagOrUnset(flags, pin.RevealFlags);
    state.visited = waypointActivated || QuestFlagOrUnset(flags, pin.VisitFlag);
    state.shown = state.placed && (state.revealed || state.visited);
    const RowRef<WorldAreas_Row>& area = PinAreaFor(pin, difficulty);
    // The length test comes first because substr throws when its start lies past the end.
    state.ladder = area && area->Id.size() >= 2 && area->Id.substr(2) == L"3_10_1";
    return state;
}

bool IsTownPin(const MapPins_Row& pin, uint32_t difficulty)
{
    const auto areas = PinAreasFor(pin, difficulty);
    return areas.size() == 1 && areas[0] && areas[0]->IsTown;
}

namespace {

// 485 stands for no flag in the columns that allow it.
bool FlagSetOrNone(QuestFlagSet flags, uint32_t id, bool whenNone)
{
    // 485 lies within 1 to 512, so without this case it would be read as an ordinary flag, bit 4
    // of byte 60.
    return id == NoQuestFlag ? whenNone : QuestFlagOrUnset(flags, id);
}

}  // namespace

bool ConnectionInRouteGraph(const MapConnections_Row& connection, QuestFlagSet flags)
{
    // With no CloseFlag the connection never closes, and with no ReopenFlag a closed one stays
    // out. With CloseFlag 10 and ReopenFlag 20, it is out while 10 is set and 20 is not.
    const bool closed = FlagSetOrNone(flags, connection.CloseFlag, false);
    if (!closed) return true;
    return FlagSetOrNone(flags, connection.ReopenFlag, false);
}

bool ConnectionOffersText(const MapConnections_Row& connection, QuestFlagSet flags)
{
    return QuestFlagOrUnset(flags, connection.ShowFlag) && !QuestFlagOrUnset(flags, connection.HideFlag);
}

bool PointerNearConnection(const MapPins_Row& a, const MapPins_Row& b, float x, float y)
{
    // Converting before adding keeps halves and avoids integer overflow. For X values 100 and 140
    // the middle is 120, so 105 is inside and 135 is outside.
    const float middleX = (float(a.X) + float(b.X)) / 2.0f;
    const float middleY = (float(a.Y) + float(b.Y)) / 2.0f;
    return middleX - 15.0f <= x && x < middleX + 15.0f && middleY - 15.0f <= y && y < middleY + 15.0f;
}

std::vector<const MapPins_Row*> FindPinRoute(const DataTable<MapConnections_Row>& connections, int32_t act,
                                             const MapPins_Row& from, const MapPins_Row& to, QuestFlagSet flags)
{
    std::map<const MapPins_Row*, std::vector<const MapPins_Row*>> edges;
    for (const MapConnections_Row& c : connections.Rows()) {
        if (!c.MapPin1 || !c.MapPin2 || c.MapPin1->Act != act || c.MapPin2->Act != act) continue;
        if (!ConnectionInRouteGraph(c, flags)) continue;
        edges[c.MapPin1.Get()].push_back(c.MapPin2.Get());
        edges[c.MapPin2.Get()].push_back(c.MapPin1.Get());
    }
    // This map is both the visited set and the trail back. The start has a null predecessor, which
    // ends the walk that rebuilds the route.
    std::map<const MapPins_Row*, const MapPins_Row*> cameFrom{{&from, nullptr}};
    std::deque<const MapPins_Row*> open{&from};
    while (!open.empty()) {
        const MapPins_Row* at = open.front();
        open.pop_front();
        // Pins leave the queue in order of distance, and emplace keeps the first predecessor
        // found, so the trail to the target is already a shortest one.
        if (at == &to) break;
        for (const MapPins_Row* next : edges[at])
            if (cameFrom.emplace(next, at).second) open.push_back(next);
    }
    // This test must precede the walk back: cameFrom[at] would insert a null for an unreached
    // target and yield a route of that pin alone. When both ends are the same pin, the route is
    // that one pin.
    if (!cameFrom.contains(&to)) return {};
    std::vector<const MapPins_Row*> route;
    for (const MapPins_Row* at = &to; at; at = cameFrom[at]) route.insert(route.begin(), at);
    return route;
}

// The loaders of the tables declared in QuestTables.h.
DKR_INSTANTIATE_TABLE(Quest)
DKR_INSTANTIATE_TABLE(MapPins)
DKR_INSTANTIATE_TABLE(MapConnections)
DKR_INSTANTIATE_TABLE(QuestStates)
DKR_INSTANTIATE_TABLE(QuestStaticRewards)
DKR_INSTANTIATE_TABLE(VoteType)
DKR_INSTANTIATE_TABLE(VoteState)

}  // namespace Data
