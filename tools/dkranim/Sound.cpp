// dkranim sound: a sound group as the game loads it from its name (files found on disk
// below --root), its keys and files, and the choices a seed gives.
// dkranim epk: an effect pack's entries in file order (the files it names are not read).
#include "Sound.h"

#include "Particles.h"

#include "Resource/Exception.h"
#include "animation/EffectPack.h"
#include "app/Random.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "file/FileAccess.h"
#include "file/NamedFile.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "support/ToolPack.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace Tools {

namespace {

// "W,G,A,S,H": value names of the five categories, "-" for unset.
bool ParseKey(const std::string& text, Audio::ClassificationKey& key)
{
    // Each name is turned into its index in its category's value list, taking the categories in
    // order; `key` may be partly overwritten when this returns false.
    std::stringstream all(text);
    std::string part;
    size_t n = 0;
    while (std::getline(all, part, ',')) {
        // Refuses a surplus part before it can index past the end of `key`.
        if (n == Audio::kSoundCategories) return false;
        const auto category = Audio::SoundCategory(n);
        const auto values = Audio::SoundCategoryValues(category);
        if (part == "-") {
            key[n] = Audio::SoundCategoryWildcard(category);
        } else {
            const std::wstring wide = Platform::WideFromUtf8(part);
            size_t v = 0;
            while (v < values.size() && values[v] != wide) ++v;
            // The search ran off the end, so the name is not a value of this category; a name
            // valid only in another category fails too.
            if (v == values.size()) return false;
            key[n] = uint32_t(v);
        }
        ++n;
    }
    // A trailing comma yields no extra part, so "a,b,c,d,e," would count as five without the
    // second test. The count is tested first, which also keeps back() away from empty text.
    return n == Audio::kSoundCategories && text.back() != ',';
}

std::string Utf8(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

// Standard output is flushed first so that lines already printed come before the error when both
// streams go to the same place; the result is the exit code.
int Fail(const std::string& detail)
{
    std::fflush(stdout);
    std::cerr << "error: " << detail << "\n";
    return 1;
}

}  // namespace

int RunSound(const std::vector<std::string>& args, int (*usage)())
{
    // sound NAME --root DIR [--choose KEY --seed S --times N]
    if (args.size() != 4 && args.size() != 10) return usage();
    std::string root, choose, seed, times;
    // Four arguments hold one pair and ten hold four. Since repeats and empty values are refused,
    // ten arguments fill every slot, while a lone pair other than --root is caught by the
    // root.empty() test below.
    for (size_t i = 2; i < args.size(); i += 2) {
        std::string* slot = args[i] == "--root"     ? &root
                          : args[i] == "--choose"   ? &choose
                          : args[i] == "--seed"     ? &seed
                          : args[i] == "--times"    ? &times
                                                    : nullptr;
        if (!slot || !slot->empty() || args[i + 1].empty()) return usage();
        *slot = args[i + 1];
    }
    Audio::ClassificationKey key = Audio::DefaultClassificationKey();
    uint64_t state = 0, count = 0;
    // The choice options are parsed only in the ten-argument form; otherwise `key`, `state` and
    // `count` keep their defaults and are not used.
    if (root.empty() || (args.size() == 10 && (!ParseKey(choose, key) || !ParseUnsigned(seed, 0xffffffffu, state) ||
                                              !ParseUnsigned(times, 1000000, count))))
        return usage();

    try {
        // Must come before the working-folder scope below is made. A relative root is resolved
        // against the folder the tool was started in, and the change lasts for the rest of the
        // process.
        std::filesystem::current_path(std::filesystem::u8path(root));
    } catch (const std::exception&) {
        return Fail("cannot enter " + root);
    }
    // The files below the root, not the sample content.
    const Tools::ProcessPackScope files(Tools::ProcessPackScope::WorkingFolder{});
    // Sounds are found and shared, not decoded: the device stays closed.
    Audio::AudioDevice closed(Audio::AudioDeviceOptions{.noSound = true});
    Audio::ScopedAudioDevice use(closed);
    // Declared before `group`, so on every return the group's handle is released before the
    // manager, and the manager before the device.
    Resource::ResourceManager sounds;
    Platform::ClearRecordedMessageBoxes();
    Resource::Handle<Audio::SoundGroup> group;
    try {
        // Made directly: the tool reports its own errors.
        group = Resource::Handle<Audio::SoundGroup>(
            sounds.Add(std::make_unique<Audio::SoundGroup>(Platform::WideFromUtf8(args[1]), &sounds)));
    } catch (const Resource::Exception& error) {
        return Fail(Utf8(error.Details()));
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    // Reached only when the load succeeded; a failed load returns above without printing the
    // recorded boxes. The list was cleared before the load, so these come from it.
    for (const Platform::MessageBoxRecord& box : Platform::RecordedMessageBoxes())
        std::printf("messagebox %s\n", Utf8(box.text).c_str());

    std::string variables;
    for (const Audio::SoundCategory category : group->Categories())
        variables += (variables.empty() ? "" : ",") + Utf8(std::wstring(Audio::SoundCategoryName(category)));
    const std::vector<Audio::SoundGroupKey> keys = group->Keys();
    // The "-" keeps the number of fields on the line constant when the group has no categories.
    std::printf("group chance %u variables %s keys %zu\n", group->PlayChance(), variables.empty() ? "-" : variables.c_str(),
                keys.size());
    for (const Audio::SoundGroupKey& k : keys) {
        std::printf("key %u %u %u %u %u", k[0], k[1], k[2], k[3], k[4]);
        for (const Audio::SoundHandle& sound : *group->Sounds(k)) std::printf(" %s", Utf8(sound->Name()).c_str());
        std::printf("\n");
    }
    if (args.size() == 10) {
        // Seeded only now, so random draws made while loading can't shift the choices.
        Utility::SetRandomState(uint32_t(state));
        for (uint64_t i = 0; i < count; ++i) {
            // The same key is used each time, so results differ only through the generator's
            // state. An empty handle prints as "none".
            const Audio::SoundHandle chosen = group->Choose(key);
            std::printf("choose %s\n", chosen ? Utf8(chosen->Name()).c_str() : "none");
        }
        // The state after the last choice shows whether two runs drew alike even when their
        // choices match; with --times 0 this is the only line added.
        std::printf("random %u\n", Utility::GetRandomState());
    }
    std::fflush(stdout);
    return 0;
}

int RunEffectPack(const std::vector<std::string>& args, int (*usage)())
{
    // Exactly the command and one file; there are no options.
    if (args.size() != 2) return usage();
    try {
        const std::wstring path = Platform::WideFromUtf8(args[1]);
        Resource::Handle<Animation::EffectPackResource> pack(new Animation::EffectPackResource(path, nullptr));
        const auto in = File::OpenNamedFileStream(path);
        // Both callbacks return empty handles in place of loading, so the entries are listed from
        // their stored paths alone. The whole pack is read before the first line is printed, so a
        // read error leaves no partial listing.
        Animation::ReadEffectPack(*pack, *in,
                                  {[](const std::wstring&) { return Resource::Handle<Animation::ParticleEffect>(); },
                                   [](const std::wstring&) { return Game::AnimatedObjectTypeHandle(); }});
        using Kind = Animation::EffectPackResource::EntryKind;
        // `order` pairs a kind with an index into that kind's own list: (Effect, 0), (Particle,
        // 0), (Effect, 1) prints effects[0], particles[0], effects[1].
        for (const auto& [kind, index] : pack->order) {
            if (kind == Kind::Effect) {
                const auto& e = pack->effects[index];
                std::printf("effect %s %s %s\n", e.secondPass ? "second" : "first", e.name.c_str(), e.data.c_str());
            } else if (kind == Kind::Particle) {
                const auto& p = pack->particles[index];
                std::printf("particle %s %s\n", p.boneGroup.c_str(), Utf8(p.path).c_str());
            } else {
                // Any kind other than the two tested above is read from `attached`, so a new kind
                // needs its own branch before this one.
                const auto& a = pack->attached[index];
                std::printf("attached %s %s\n", a.bone.empty() ? "-" : a.bone.c_str(), Utf8(a.path).c_str());
            }
        }
        std::fflush(stdout);
        return 0;
    } catch (const Resource::Exception& error) {
        return Fail(Utf8(error.Details()));
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

}  // namespace Tools
