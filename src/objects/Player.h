// The player character component: name, experience and level, the three quest flag
// sets (one per difficulty) with the one in force, and the washed-up start, kept in
// step with the server; and its type, configured from the character class row.
#pragma once

#include "data/CharacterTables.h"
#include "data/ExperienceTables.h"
#include "data/QuestTables.h"
#include "objects/types/ObjectType.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

class Actor;

class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void OnExperienceChanged(uint32_t experience) { (void)experience; }
    virtual void OnLevelChanged(int32_t level) { (void)level; }
    virtual void OnQuestFlagsChanged() {}
};

class PlayerComponentType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Player";

    explicit PlayerComponentType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    ObjectType& Owner() const { return *owner_; }

    // Lives in the Characters table; "Player" until a class row configures the type.
    std::wstring_view className = L"Player";
    int32_t inventoriesIndex = -1;
    // The character experience table; read from the default manager's tables when the
    // first player type is finalised unless set before.
    const Data::ExperienceThresholds* thresholds = nullptr;
    // The character class number (0 to 6) whose body meshes equipped items show.
    int32_t characterClass = 0;

private:
    ObjectType* owner_;
};

// The character class row's values pushed into the other component types of a player
// object type: actor file and body values, starting skills, animated object, class
// name and base stats. Returns false (nothing done) for a row that is null.
bool ApplyCharacterClass(PlayerComponentType& type, const Data::RowRef<Data::Characters_Row>& row);

class Player : public NetworkedComponent {
public:
    static constexpr uint32_t FlagSets = 3;

    Player(ObjectInstance& owner, PlayerComponentType& type);

    void OnCreated() override;
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override;
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override;

    virtual void NotifyLevelChanged();
    virtual void MarkQuestFlagsChanged();

    void SetExperience(uint32_t experience);
    // Stops at the last level's threshold; the amount still counts in full towards
    // what the next delta reports.
    void AddExperience(uint32_t amount);
    void OnActionRefused(uint16_t sequence);
    void ClearWashedUp();

    // Flag ids 1 to 512 of set 1 to 3; anything else throws std::out_of_range.
    bool HasQuestFlag(uint32_t set, uint32_t flag) const;
    Data::QuestFlagSet FlagSet(uint32_t set) const;
    Data::QuestFlagSet CurrentFlags() const { return FlagSet(currentFlagSet_); }

    void AddListener(PlayerListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(PlayerListener* listener);
    // The object's actor, found by component name unless attached explicitly.
    void AttachActor(Actor* actor) { actor_ = actor; }
    Actor* GetActor() const;

    PlayerComponentType& Type() const { return *type_; }
    // The character class index (0 to 6) of the class row that configured the type.
    int32_t CharacterClass() const { return type_->characterClass; }
    const std::wstring& Name() const { return name_; }
    uint8_t StateByte() const { return stateByte_; }
    uint32_t Experience() const { return experience_; }
    int32_t Level() const { return level_; }
    uint32_t CurrentFlagSet() const { return currentFlagSet_; }
    bool WashedUp() const { return washedUp_; }
    uint32_t TrailingValue() const { return trailingValue_; }
    uint32_t PendingExperience() const { return pendingExperience_; }
    bool FlagsChanged() const { return flagsChanged_; }

    // Whether the player has completed a difficulty (0-based): the quest flag set of that
    // difficulty, as the server sends it, read as 32-bit words, has bit 27 of its first
    // word set (flag 28). Difficulties past the third never count as completed.
    static constexpr uint32_t kDifficultyCompletedFlag = 28;
    bool CompletedDifficulty(uint32_t difficulty) const
    {
        return difficulty < FlagSets && HasQuestFlag(difficulty + 1, kDifficultyCompletedFlag);
    }

private:
    uint32_t ExperienceCap() const;
    template <class Call> void Tell(Call&& call);

    PlayerComponentType* type_;
    std::wstring name_;
    uint8_t stateByte_ = 7;
    uint32_t experience_ = 0;
    int32_t level_ = 1;
    uint32_t currentFlagSet_ = 1;
    bool washedUp_ = false;
    uint32_t trailingValue_ = 0;
    std::array<std::array<uint8_t, Data::QuestFlagSetBytes>, FlagSets> questFlags_{};
    uint32_t pendingExperience_ = 0;
    bool flagsChanged_ = false;
    std::vector<PlayerListener*> listeners_;
    Actor* actor_ = nullptr;
    bool replacing_ = false;
};

// The object's Player component, or null.
Player* GetPlayerComponent(const ObjectInstance& object);

}  // namespace Game
