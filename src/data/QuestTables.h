// The quest, world map and vote tables, the player's quest flag sets, and the rules
// the quest tracker, the world panel and the vote window read from these rows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/CharacterTables.h"
#include "data/QuestFlags.h"
#include "data/Tables.h"
#include "data/WorldAreas.h"

namespace Data {

#define DKR_QUEST_COLUMNS(C)                                                                         \
    C(0, String, Id)                                                                                \
    C(4, I32, Act)                                                                                  \
    C(8, String, Text)                                                                              \
    C(12, Bytes<4>, Bytes12)                                                                        \
    C(16, String, Icon)
DKR_DECLARE_ROW(Quest, 20, DKR_QUEST_COLUMNS);
DKR_TABLE_KEYS(Quest, IdKey<&Quest_Row::Id>, FurtherKey<&Quest_Row::Id>)

#define DKR_MAP_PINS_COLUMNS(C)                                                                      \
    C(0, String, Id)                                                                                \
    C(4, I32, X)                                                                                    \
    C(8, I32, Y)                                                                                    \
    C(12, Ref<WorldAreas_Row>, WorldArea1)                                                          \
    C(20, List<Col::Ref<WorldAreas_Row>>, WorldAreas1)                                              \
    C(28, String, Text1)                                                                            \
    C(32, String, Text2)                                                                            \
    C(36, List<Col::U32>, RevealFlags)                                                              \
    C(44, U32, VisitFlag)                                                                           \
    C(48, I32, Act)                                                                                 \
    C(52, List<Col::Ref<WorldAreas_Row>>, WorldAreas3)                                              \
    C(60, List<Col::Ref<WorldAreas_Row>>, WorldAreas2)                                              \
    C(68, Ref<WorldAreas_Row>, WorldArea2)                                                          \
    C(76, Ref<WorldAreas_Row>, WorldArea3)                                                          \
    C(84, String, Text3)
DKR_DECLARE_ROW(MapPins, 88, DKR_MAP_PINS_COLUMNS);
DKR_TABLE_KEYS(MapPins, IdKey<&MapPins_Row::Id>)

#define DKR_MAP_CONNECTIONS_COLUMNS(C)                                                               \
    C(0, Ref<MapPins_Row>, MapPin1)                                                                 \
    C(8, Ref<MapPins_Row>, MapPin2)                                                                 \
    C(16, U32, HideFlag)                                                                            \
    C(20, String, Text)                                                                             \
    C(24, U32, ShowFlag)                                                                            \
    C(28, U32, ReopenFlag)                                                                          \
    C(32, U32, CloseFlag)
DKR_DECLARE_ROW(MapConnections, 36, DKR_MAP_CONNECTIONS_COLUMNS);
DKR_TABLE_KEYS(MapConnections, CompositeKey<&MapConnections_Row::MapPin1, &MapConnections_Row::MapPin2>)

// Packed rows: the columns from byte 33 on are not aligned.
#define DKR_QUEST_STATES_COLUMNS(C)                                                                  \
    C(0, Ref<Quest_Row>, Quest)                                                                     \
    C(8, U32, StateNumber)                                                                          \
    C(12, List<Col::U32>, RequiredFlags)                                                            \
    C(20, List<Col::U32>, ForbiddenFlags)                                                           \
    C(28, String, Text)                                                                             \
    C(32, Bool, Finished)                                                                           \
    C(33, String, NoticeText)                                                                       \
    C(37, List<Col::Ref<MapPins_Row>>, MapPins)                                                     \
    C(45, U32, NoticeTime)
DKR_DECLARE_ROW(QuestStates, 49, DKR_QUEST_STATES_COLUMNS);
DKR_TABLE_KEYS(QuestStates, RowRefAndNumberKey<&QuestStates_Row::Quest, &QuestStates_Row::StateNumber>)

#define DKR_QUEST_STATIC_REWARDS_COLUMNS(C)                                                          \
    C(0, U32, QuestFlag)                                                                            \
    C(4, I32, PassiveSkillPoints)                                                                   \
    C(8, Ref<Stats_Row>, Stat)                                                                      \
    C(16, I32, StatValue)                                                                           \
    C(20, Ref<Difficulties_Row>, Difficulty)
DKR_DECLARE_ROW(QuestStaticRewards, 28, DKR_QUEST_STATIC_REWARDS_COLUMNS);
DKR_TABLE_KEYS(QuestStaticRewards,
               CompositeKey<&QuestStaticRewards_Row::QuestFlag, &QuestStaticRewards_Row::Difficulty>)

#define DKR_VOTE_TYPE_COLUMNS(C)                                                                     \
    C(0, String, Id)                                                                                \
    C(4, String, Text)                                                                              \
    C(8, String, AcceptText)                                                                        \
    C(12, String, DeclineText)                                                                      \
    C(16, U32, RewardFlag)
DKR_DECLARE_ROW(VoteType, 20, DKR_VOTE_TYPE_COLUMNS);
DKR_TABLE_KEYS(VoteType, IdKey<&VoteType_Row::Id>)

#define DKR_VOTE_STATE_COLUMNS(C)                                                                    \
    C(0, String, Id)                                                                                \
    C(4, String, Text)
DKR_DECLARE_ROW(VoteState, 8, DKR_VOTE_STATE_COLUMNS);
DKR_TABLE_KEYS(VoteState, IdKey<&VoteState_Row::Id>)

// ---- Quest flags -------------------------------------------------------------------

inline constexpr uint32_t MaxQuestFlagId = 512;
inline constexpr uint32_t QuestFlagSetBytes = 64;

// One set of 512 quest flags: flag f is bit (f - 1) mod 8 of byte (f - 1) div 8.
using QuestFlagSet = std::span<const uint8_t, QuestFlagSetBytes>;

// Whether flag `id` is set. An id outside 1 to 512 is a data error: it throws
// std::out_of_range rather than reading outside the set.
bool HasQuestFlag(QuestFlagSet flags, uint32_t id);
// Every id of `all` set and none of `none` set (each id checked as above).
bool QuestFlagsAllow(QuestFlagSet flags, std::span<const uint32_t> all, std::span<const uint32_t> none);

// ---- Quests ------------------------------------------------------------------------

// The quest's state that holds now: states 0, 1, 2, ... are walked until the first
// missing number; the first whose flags allow it is returned; null when none does. A flag
// id outside 1 to 512 counts as unset (QuestFlagOrUnset).
RowRef<QuestStates_Row> CurrentQuestState(const DataTable<QuestStates_Row>& states, const RowRef<Quest_Row>& quest,
                                          QuestFlagSet flags);

inline constexpr std::wstring_view QuestStateCompleteSound = L"Audio/Sound Effects/Misc/Quest_State_Complete.ogg";
inline constexpr std::wstring_view QuestStateAdvanceSound = L"Audio/Sound Effects/Misc/Quest_State_Advance.ogg";

struct QuestNotice {
    std::wstring_view text;
    uint32_t milliseconds = 0;
    std::wstring_view sound;
};

// Remembers the state number shown for each quest and reports the notices of states
// that advanced.
class QuestTracker {
public:
    // One update: for each quest row in row order, its current state; a state whose
    // number differs from the remembered one and whose NoticeText is not empty becomes
    // remembered and gives a notice.
    std::vector<QuestNotice> Update(const DataTable<Quest_Row>& quests, const DataTable<QuestStates_Row>& states,
                                    QuestFlagSet flags);

private:
    std::map<const Quest_Row*, uint32_t> shown_;
};

// The static reward of quest flag F for difficulty number d: the row of (F, difficulty
// row d - 1), else the row of (F, difficulty row 0); null when neither exists.
RowRef<QuestStaticRewards_Row> StaticRewardFor(const DataTable<QuestStaticRewards_Row>& rewards,
                                               const DataTable<Difficulties_Row>& difficulties, uint32_t questFlag,
                                               uint32_t difficultyNumber);

// The amount of a stat reward: "+" before a positive value, the number, "%" when the
// stat is of a percentage kind (its 32-bit column at byte 7 holds 1 or 5).
std::wstring StatRewardAmount(const Stats_Row& stat, int32_t value);

// The world panel's reward line of a quest in state S.
std::wstring QuestRewardLine(const QuestStates_Row& state, const DataTable<QuestStates_Row>& states,
                             const DataTable<QuestStaticRewards_Row>& rewards,
                             const DataTable<Difficulties_Row>& difficulties, uint32_t difficultyNumber);

// The vote window's text for a vote of type T in difficulty d.
std::wstring VoteText(const VoteType_Row& type, const DataTable<QuestStaticRewards_Row>& rewards,
                      const DataTable<Difficulties_Row>& difficulties, uint32_t difficultyNumber);

// Vote type and vote state numbers are 1-based rows.
RowRef<VoteType_Row> VoteTypeByNumber(const DataTable<VoteType_Row>& table, uint32_t number);
RowRef<VoteState_Row> VoteStateByNumber(const DataTable<VoteState_Row>& table, uint32_t number);

// Replaces the first "%d" of the text by `amount`, then the first "%s" of the result by
// `noun`; a placeholder that is absent is simply not replaced.
std::wstring FillRewardText(std::wstring_view text, std::wstring_view amount, std::wstring_view noun);

// ---- World map ---------------------------------------------------------------------

// The pin's area list and area for difficulty 1, 2 or 3 (others: the empty list, null).
std::span<const RowRef<WorldAreas_Row>> PinAreasFor(const MapPins_Row& pin, uint32_t difficulty);
const RowRef<WorldAreas_Row>& PinAreaFor(const MapPins_Row& pin, uint32_t difficulty);

inline constexpr std::wstring_view LadderPinImage = L"Art/2DArt/UIImages/WorldPanel/ladder";

// A flag test for what the world panel draws: an id outside 1 to 512 is a fault of the
// data that counts as unset and is reported once per id at WARN, so that it never stops
// an update of the interface.
bool QuestFlagOrUnset(QuestFlagSet flags, uint32_t id);
bool AnyQuestFlagOrUnset(QuestFlagSet flags, std::span<const uint32_t> ids);

// The activated waypoints the server sends: bit i stands for the i-th area row with a
// waypoint (from 0, in table order).
using WaypointSet = std::array<uint64_t, 3>;
inline constexpr uint32_t WaypointSetBits = 192;

// The area's place among the areas with a waypoint (its bit), or none when the area has
// none; rows are counted in the area's own table.
std::optional<uint32_t> WaypointBitOf(const RowRef<WorldAreas_Row>& area);
// The area is a waypoint area whose bit is set; an area at bit 192 or later never is.
bool IsWaypointActivated(const RowRef<WorldAreas_Row>& area, const WaypointSet& set);

struct PinState {
    bool placed = false;    // its Act is the act on show
    bool shown = false;     // placed, and revealed or visited
    bool revealed = false;  // it has areas for the difficulty and a reveal flag is set
    bool visited = false;   // its waypoint is activated or its visit flag is set
    bool noAreas = false;   // no areas for the difficulty: drawn red
    bool ladder = false;    // its waypoint area's Id less two characters is "3_10_1"
};
PinState PinStateOf(const MapPins_Row& pin, int32_t act, uint32_t difficulty, QuestFlagSet flags,
                    bool waypointActivated);
// Only area in the difficulty's list, and that area a town.
bool IsTownPin(const MapPins_Row& pin, uint32_t difficulty);

// A connection is left out of the route graph while CloseFlag (other than 485) is set
// and ReopenFlag is 485 or not set.
bool ConnectionInRouteGraph(const MapConnections_Row& connection, QuestFlagSet flags);
// The connection is blocked (and offers its text) while ShowFlag is set and HideFlag is not.
bool ConnectionOffersText(const MapConnections_Row& connection, QuestFlagSet flags);
// The pointer lies in the 30-unit square about the middle of the two pins, the low edges
// inside and the high edges outside.
bool PointerNearConnection(const MapPins_Row& a, const MapPins_Row& b, float x, float y);

// The fewest-connections route over the route graph of the act's connections (both
// pins on the act) from one pin to another, both ends included; empty when there is
// none. Ties go to the connection met first in row order.
std::vector<const MapPins_Row*> FindPinRoute(const DataTable<MapConnections_Row>& connections, int32_t act,
                                             const MapPins_Row& from, const MapPins_Row& to, QuestFlagSet flags);

}  // namespace Data
