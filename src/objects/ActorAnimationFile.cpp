// The actor animation file reader and the animation kind table.
#include "objects/ActorAnimationFile.h"

#include "app/Strings.h"
#include "file/FileAccess.h"
#include "objects/AnimationController.h"

#include <algorithm>

namespace Game {

// A kind's number is its row, so rows can't be reordered or inserted without moving the constants:
// TakeHit must stay at row 4 and Block at row 33, where TakeHitKind and BlockKind point. The array
// holds exactly AnimationKindCount rows, and a missing row would leave a null name for
// FindAnimationKind to compare.
const std::array<AnimationKind, AnimationKindCount>& AnimationKinds()
{
    // name, blends, keepsSpeed
    static constexpr std::array<AnimationKind, AnimationKindCount> kinds{{
        {L"Idle", true, false},
        {L"Melee", false, false},
        {L"OffMelee", false, false},
        {L"Run", true, false},
        {L"TakeHit", false, false},
        {L"Death", true, false},
        {L"Stomp", false, false},
        {L"Impale", false, false},
        {L"Cleave", false, false},
        {L"Charge", true, true},
        {L"ChargeEnd", false, false},
        {L"GroundSlam", false, true},
        {L"LeapSlam", false, true},
        {L"DoubleStrike", false, false},
        {L"Sweep", false, false},
        {L"SpellProjectile", false, false},
        {L"SpellAreaOfEffect", false, false},
        {L"SpellBuff", false, false},
        {L"SpellProjectileFire", false, false},
        {L"SpellProjectileCold", false, false},
        {L"SpellProjectileLightning", false, false},
        {L"SpellAreaOfEffectFire", false, false},
        {L"SpellAreaOfEffectCold", false, false},
        {L"SpellAreaOfEffectLightning", false, false},
        {L"SpellBuffFire", false, false},
        {L"SpellBuffCold", false, false},
        {L"SpellBuffLightning", false, false},
        {L"Throw", false, false},
        {L"Flurry", false, true},
        {L"LayTrap", false, false},
        {L"Emerge", false, false},
        {L"DualStrike", false, false},
        {L"Snipe", false, false},
        {L"Block", false, false},
        {L"GlacialHammer", false, false},
        {L"OffGlacialHammer", false, false},
        {L"Emerge2", false, false},
        {L"Emerge3", false, false},
        {L"HeavyStrike", false, false},
        {L"OffHeavyStrike", false, false},
        {L"RainOfArrows", false, false},
        {L"Backstab", false, false},
        {L"OffBackstab", false, false},
        {L"Frenzy", false, false},
        {L"OffFrenzy", false, false},
        {L"PowerShot", false, false},
        {L"OffPowerShot", false, false},
        {L"Taunt", false, false},
        {L"ChangeToStance1", false, false},
        {L"ChangeToStance2", false, false},
        {L"ChangeToStance3", false, false},
        {L"Revive", false, false},
        {L"ShadowProjectiles", false, false},
        {L"HookOut", false, true},
        {L"HookIn", false, true},
        {L"Dance", true, false},
    }};
    return kinds;
}

// Linear scan whose loop index is the kind number. It serves both the action names at the start of
// an entry and the targets of "@" references.
std::optional<uint32_t> FindAnimationKind(std::wstring_view name)
{
    const auto& kinds = AnimationKinds();
    for (uint32_t i = 0; i < kinds.size(); ++i)
        if (name == kinds[i].name) return i;
    return std::nullopt;
}

// The position in the list is the slot number, so L"Boots" gives 5. A name that isn't listed gives
// 7, the same value as the loop bound, so adding a slot means changing the list, the bound and
// NoItemAnimationSlot together.
int32_t ItemAnimationSlotFromName(std::wstring_view name)
{
    static constexpr const wchar_t* slots[] = {L"MainHand", L"OffHand", L"BodyArmour", L"Helm",
                                               L"Gloves",   L"Boots",   L"Back"};
    for (int32_t i = 0; i < 7; ++i)
        if (name == slots[i]) return i;
    return NoItemAnimationSlot;
}

// Returning the stance count for an unknown name lets a caller reject it with the same range test
// that it uses for indices; Actor::SetStance does so. The view is copied into a string because the
// map's default comparison needs its own key type.
uint32_t ActorAnimationData::FindStance(std::wstring_view name) const
{
    const auto found = stanceIndex.find(std::wstring(name));
    return found == stanceIndex.end() ? static_cast<uint32_t>(stances.size()) : found->second;
}

AnimatedObjectTypeHandle LoadAnimatedTypeForActor(const std::wstring& path)
{
    return GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager());
}

namespace {

// Nested stance blocks deeper than this are refused rather than recursing until the
// stack runs out.
constexpr int MaxStanceDepth = 32;

// Single-pass parser that fills the data as it goes. It keeps only references, so the stream, the
// data and the loader must outlive it, and after an exception the data is left partly filled.
class Reader {
public:
    Reader(std::wistream& in, ActorAnimationData& data, const AnimatedTypeLoader& load)
        : in_(in), data_(data), load_(load)
    {
    }

    // The order matters: the stance block is read with inheritance applied, then "@" references
    // are replaced, then the trailing lines are read. Clip indices come last because the animated
    // object that supplies them is named at the end of the file.
    void Read()
    {
        // Added before anything is parsed so that "default" gets index 0 and a nested stance can't
        // take its name.
        Stance& standard = AddStance(L"default");
        // Seeds Block with a reference to TakeHit. An explicit Block entry in the file replaces
        // it; otherwise nested stances inherit the reference itself.
        standard.kinds[BlockKind].animationNames = {"@TakeHit"};
        standard.kinds[BlockKind].itemAnimationSlot = NoItemAnimationSlot;
        std::vector<Stance*> all;
        ReadBlock(standard, all, 0);
        // Runs after inheritance so that each reference is looked up in the stance that ends up
        // holding it. If "default" has Block "@TakeHit" and a nested stance defines only its own
        // TakeHit, the nested Block takes the nested TakeHit clips, not those of "default".
        for (Stance* stance : all) ResolveReferences(*stance);

        std::wstring token;
        Utility::ReadToken(in_, token);
        if (token == L"movement_speed") {
            float speed = 0.0f;
            if (!(in_ >> speed)) Fail(L"Unable to read movement speed");
            // A speed given after the block overwrites that of every stance, including speeds set
            // inside the stance blocks.
            for (auto& stance : data_.stances) stance->movementSpeed = speed;
            Utility::ReadToken(in_, token);
        }
        if (token != L"action_set") Fail(L"Expected \"action_set\"");
        std::wstring set;
        if (!Utility::ReadToken(in_, set)) Fail(L"Unable to read action set");
        if (set == L"monster") data_.actionSet = ActionSet::Monster;
        else if (set == L"character") data_.actionSet = ActionSet::Character;
        else if (set == L"minion") data_.actionSet = ActionSet::Minion;
        else Fail(L"Unknown action set: " + set);
        if (!Utility::ExpectWord(in_, L"animated_object")) Fail(L"Expected \"animated_object\"");
        std::wstring path;
        if (!ReadQuoted(path)) Fail(L"Unable to read animated object filename");
        data_.animatedObjectType = load_(path);

        // Without an animated object or a controller the file still loads, and each clip index
        // becomes -1.
        const AnimationControllerType* controller =
            data_.animatedObjectType ? GetAnimationControllerType(data_.animatedObjectType->Type()) : nullptr;
        for (auto& stance : data_.stances)
            for (auto& kind : stance->kinds) {
                kind.animationIndices.clear();
                // Pushes one index per name, even for a clip that isn't found, so that positions
                // in animationIndices match those in animationNames and effectAnimationIndices.
                for (const auto& name : kind.animationNames)
                    kind.animationIndices.push_back(controller != nullptr ? controller->FindAnimation(name) : -1);
            }
    }

private:
    // Callers rely on this not returning: ReadKind and ResolveReferences dereference an optional
    // right after the check that calls it.
    [[noreturn]] void Fail(const std::wstring& text)
    {
        Resource::Exception error(data_.Name());
        error << text;
        throw error;
    }

    // A quoted string; also false when the stream ended inside it. The closing quote
    // may be the last character of the file.
    bool ReadQuoted(std::wstring& out)
    {
        wchar_t c = 0;
        while (in_.get(c) && Utility::IsWhitespace(c)) {
        }
        // The first character that isn't whitespace is consumed even when it isn't a quote, so a
        // caller can't retry with another kind of token.
        if (!in_ || c != L'"') return false;
        out.clear();
        // Characters are taken as they are, with no escape sequences, so a quoted string can't
        // contain a quote.
        while (in_.get(c)) {
            if (c == L'"') return true;
            out.push_back(c);
        }
        return false;
    }

    // Returns a reference that stays valid while more stances are added: the vector may move its
    // unique_ptrs, but the Stance objects stay put. ReadBlock depends on this, as it holds stances
    // across recursive calls.
    Stance& AddStance(const std::wstring& name)
    {
        auto stance = std::make_unique<Stance>();
        stance->name = name;
        // The index is taken before the push, when the size equals the position the new stance
        // will get.
        data_.stanceIndex[name] = static_cast<uint32_t>(data_.stances.size());
        data_.stances.push_back(std::move(stance));
        return *data_.stances.back();
    }

    static std::vector<std::string> SplitNames(const std::wstring& text)
    {
        std::vector<std::wstring> pieces;
        Utility::SplitAndTrim(pieces, text, L',');
        std::vector<std::string> names;
        for (const auto& piece : pieces) names.push_back(Utility::NarrowString(piece));
        return names;
    }

    // Reads one brace block and recurses for nested stances. On return, list has gained all
    // stances nested in this one, followed by the stance itself.
    void ReadBlock(Stance& stance, std::vector<Stance*>& list, int depth)
    {
        // "default" is read at depth 0, so depth 32 is still accepted and depth 33 fails.
        if (depth > MaxStanceDepth) Fail(L"Error: Stances are nested too deeply.");
        std::wstring token;
        if (!Utility::ReadToken(in_, token) || token != L"{") Fail(L"Error: Expected '{'.");
        std::vector<Stance*> collected;
        for (;;) {
            if (!Utility::ReadToken(in_, token)) Fail(L"Error: Unexpected End of File. Expected } or an action name.");
            if (token == L"}") break;
            if (token == L"stance") {
                std::wstring name;
                if (!Utility::ReadToken(in_, name)) Fail(L"Error: Unexpected end of file. Expected stance name.");
                // Names are unique across the whole file, not just within a block. A second entry
                // would redirect stanceIndex and leave the first stance unreachable by name.
                if (data_.stanceIndex.count(name) != 0) Fail(L"Error: Stance " + name + L" is already defined.");
                Stance& nested = AddStance(name);
                ReadBlock(nested, collected, depth + 1);
                continue;
            }
            if (token == L"movement_speed") {
                if (!(in_ >> stance.movementSpeed)) Fail(L"Error: Unable to read stance movement speed");
                continue;
            }
            ReadKind(stance, token);
        }
        // Inheritance waits for the closing brace, so entries written after a nested stance still
        // reach it. Inner blocks close first, so the nearest enclosing stance wins: with Idle "a"
        // in "default" and "b" in A, a stance inside A without Idle gets "b", and "default" then
        // leaves it alone.
        for (Stance* descendant : collected) {
            for (uint32_t k = 0; k < AnimationKindCount; ++k)
                if (descendant->kinds[k].animationNames.empty()) descendant->kinds[k] = stance.kinds[k];
            // Zero means not given, so a nested stance that states 0 also inherits.
            if (descendant->movementSpeed == 0.0f) descendant->movementSpeed = stance.movementSpeed;
        }
        list.insert(list.end(), collected.begin(), collected.end());
        list.push_back(&stance);
    }

    // Reads one entry: the kind, "=", quoted clip names, an optional item_animation slot, an
    // optional effect with its path and clip names, then ";". The two options must come in that
    // order.
    void ReadKind(Stance& stance, const std::wstring& kindName)
    {
        const std::optional<uint32_t> kind = FindAnimationKind(kindName);
        if (!kind) Fail(L"Error: " + kindName + L" is not a valid action.");
        std::wstring token;
        if (!Utility::ReadToken(in_, token) || token != L"=") Fail(L"Error: Expected =.");
        std::wstring names;
        if (!ReadQuoted(names)) Fail(L"Error: Expected a string specifying the name of an animation.");
        StanceAnimation entry;
        entry.animationNames = SplitNames(names);
        Utility::ReadToken(in_, token);
        if (token == L"item_animation") {
            std::wstring slot;
            Utility::ReadToken(in_, slot);
            entry.itemAnimationSlot = ItemAnimationSlotFromName(slot);
            Utility::ReadToken(in_, token);
        }
        if (token.starts_with(L"effect")) {
            // The ending of the keyword sets the flag, so "effect" alone leaves it false.
            entry.effectDetached = token.ends_with(L"detached");
            std::wstring path;
            if (!ReadQuoted(path)) Fail(L"Error: Expected a string specifying an effect .ao file.");
            entry.effectType = load_(path);
            // Effect clips are looked up at once because their own object is loaded here, while
            // the actor's clips must wait for the end of the file.
            const AnimationControllerType* controller =
                entry.effectType ? GetAnimationControllerType(entry.effectType->Type()) : nullptr;
            if (controller == nullptr) Fail(L"Error: Effect ao must be animated");
            std::wstring effectNames;
            if (!ReadQuoted(effectNames))
                Fail(L"Error: Expected a string specifying the animation of an animation in an effect");
            const std::vector<std::string> effects = SplitNames(effectNames);
            // The lists are paired by position: three clips need three effect names.
            if (effects.size() != entry.animationNames.size())
                Fail(L"Error: Expected the list of effect animation names to have the same number of animations as "
                     L"the normal animations");
            for (const auto& name : effects) {
                const int32_t index = controller->FindAnimation(name);
                // A missing effect clip rejects the file, unlike a missing actor clip, which is
                // stored as -1.
                if (index < 0) Fail(L"Error: Effect animation doesn't exist");
                entry.effectAnimationIndices.push_back(index);
            }
            Utility::ReadToken(in_, token);
        }
        if (token != L";") Fail(L"Error: Expected ;.");
        // Stored only once the entry is complete. A kind repeated in the same stance replaces the
        // earlier entry.
        stance.kinds[*kind] = std::move(entry);
    }

    void ResolveReferences(Stance& stance)
    {
        for (auto& kind : stance.kinds) {
            // Only a lone name starting with "@" is a reference; in a list of several names the
            // sign has no special meaning.
            if (kind.animationNames.size() != 1 || kind.animationNames[0].empty() || kind.animationNames[0][0] != '@')
                continue;
            const std::string rest = kind.animationNames[0].substr(1);
            const std::optional<uint32_t> target = FindAnimationKind(Utility::WidenString(rest));
            if (!target) Fail(L": animation type \"" + Utility::WidenString(rest) + L"\" specified with @ but not found.");
            const StanceAnimation& referenced = stance.kinds[*target];
            // Copied first: the reference may name the kind itself.
            const std::vector<std::string> names = referenced.animationNames;
            const int32_t slot = referenced.itemAnimationSlot;
            // The kind takes the target's clip names and, below, its item slot, but keeps its own
            // effect.
            kind.animationNames = names;
            if (kind.effectType && kind.effectAnimationIndices.size() != names.size()) {
                const int32_t first = kind.effectAnimationIndices.empty() ? -1 : kind.effectAnimationIndices[0];
                // The entry had one name, "@...", and so one effect clip. Repeating it restores
                // the pairing: effect index 5 with three referenced clips becomes 5, 5, 5.
                kind.effectAnimationIndices.resize(names.size(), first);
            }
            kind.itemAnimationSlot = slot;
        }
    }

    std::wistream& in_;
    ActorAnimationData& data_;
    const AnimatedTypeLoader& load_;
};

}  // namespace

void ReadActorAnimationFile(std::wistream& stream, ActorAnimationData& data, const AnimatedTypeLoader& load)
{
    Reader(stream, data, load).Read();
}

void ReadActorAnimationFile(ActorAnimationData& data)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(data.Name());
    } catch (const std::exception&) {
        Resource::Exception error(data.Name());
        error << L"Could not find file";
        throw error;
    }
    // A stream that opened but can't be read is reported in the same way as a failed open.
    if (!stream->good()) {
        Resource::Exception error(data.Name());
        error << L"Could not find file";
        throw error;
    }
    // The loader function is wrapped in a temporary std::function, which lives until this call
    // ends and so outlasts the Reader's reference to it.
    ReadActorAnimationFile(*stream, data, LoadAnimatedTypeForActor);
}

ActorAnimationDataHandle GetActorAnimationData(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<ActorAnimationData>(manager, path, [&] {
        // The path becomes the resource name, which the reader uses both to open the file and to
        // label errors. If reading throws, the unique_ptr frees the partly filled data.
        auto data = std::make_unique<ActorAnimationData>(path, &manager);
        ReadActorAnimationFile(*data);
        return data;
    });
}

}  // namespace Game
