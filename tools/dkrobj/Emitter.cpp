// A sound emitter run outside a world, and the label of an open portal.
#include "Emitter.h"

#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "app/Random.h"
#include "audio/AudioDevice.h"
#include "objects/types/ObjectInstance.h"
#include "platform/Text.h"
#include "scripting/ClientPortal.h"
#include "scripting/SoundEmitter.h"
#include "support/ToolPack.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace Tools {

namespace {

// An object type of one SoundEmitter component, named as the tool.
class EmitterTypeResource : public Game::ObjectTypeResource {
public:
    // Builds the type in memory rather than from a file; EmitterCommand sets its values afterwards
    // through Type().
    explicit EmitterTypeResource(Resource::ResourceManager& manager)
        : ObjectTypeResource(L"dkrobj emitter", &manager), type_(L"dkrobj emitter")
    {
        // EmitterCommand reaches this component by index 0, both in the type and in the object
        // made from it, so a component added ahead of it would break those lookups and the cast
        // there.
        type_.AddComponent(std::make_unique<Game::SoundEmitterType>(type_), Game::SoundEmitterType::ComponentName);
    }
    Game::ObjectType& Type() const override { return type_; }

private:
    // Mutable because the const Type() hands out a writable reference, through which
    // EmitterCommand applies the settings.
    mutable Game::ObjectType type_;
};

// The whole text has to be the number: "12x", an empty text and a value out of T's range all give
// nullopt. from_chars also takes no leading space or plus sign, and no minus for an unsigned T.
template <class T> std::optional<T> Parse(const std::string& text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Six decimals keep the output lines comparable between runs. The largest float has 39 digits
// before the point, so sign, point and decimals still fit the buffer.
std::string Fixed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

}  // namespace

int EmitterCommand(const std::vector<std::string>& args, int (*usage)())
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::optional<std::string> root;
    std::optional<uint32_t> seed;
    std::optional<float> dt;
    std::optional<uint32_t> frames;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // Tested before the search for '=', so an argument with leading dashes is never read as a
        // setting. Options and settings may come in any mix.
        if (arg.rfind("--", 0) == 0) {
            if (at + 1 >= args.size()) return usage();
            const std::string& value = args[++at];
            if (arg == "--root")
                root = value;
            else if (arg == "--seed")
                seed = Parse<uint32_t>(value);
            else if (arg == "--dt")
                dt = Parse<float>(value);
            else if (arg == "--frames")
                frames = Parse<uint32_t>(value);
            else
                return usage();
            // Written as a negated comparison so that NaN, which from_chars accepts, is refused
            // along with negative times. A repeated option replaces the earlier value, and a
            // repeat that does not parse is refused here too.
            if ((arg == "--seed" && !seed) || (arg == "--dt" && (!dt || !(*dt >= 0.0f))) || (arg == "--frames" && !frames))
                return usage();
            continue;
        }
        // Splits at the first '=', so "a=b=c" is key "a" with value "b=c". An empty key is bad
        // usage; an empty value is kept and judged later.
        const size_t equals = arg.find('=');
        if (equals == std::string::npos || equals == 0) return usage();
        keys.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
    }
    if (!root || !seed || !dt || !frames) return usage();
    std::error_code error;
    // This moves the whole process, so it has to come before the pack scope below, which works
    // from the working folder. The error_code form reports a bad folder instead of throwing.
    std::filesystem::current_path(*root, error);
    if (error) {
        std::cerr << "error: no folder " << *root << "\n";
        return 1;
    }
    // The files below the root, not the sample content.
    const Tools::ProcessPackScope files(Tools::ProcessPackScope::WorkingFolder{});
    // Files are found and shared, not decoded.
    Audio::AudioDevice device(Audio::AudioDeviceOptions{.noSound = true});
    // Declared after the device and before the manager, so on every return the manager goes first,
    // then this scope, then the device.
    const Audio::ScopedAudioDevice use(device);
    Resource::ResourceManager manager;
    const auto type = Resource::GetOrLoad<EmitterTypeResource>(
        manager, L"dkrobj emitter", [&] { return std::make_unique<EmitterTypeResource>(manager); });
    // A reference into the type that the handle holds, so what is set here is what the object
    // below is built from.
    Game::ComponentType& settings = type->Type().GetComponentType(0);
    // Settings are applied in command-line order, and the first one refused ends the command
    // before anything is played.
    for (const auto& [key, value] : keys) {
        bool taken = false;
        // Apart from this text key, only a value with a decimal point is tried: "1.0" goes to
        // SetFloat, while "1" leaves taken false and ends in the error below.
        if (key == "sound_group") {
            taken = settings.SetString(key, Platform::WideFromUtf8(value));
        } else if (value.find('.') != std::string::npos) {
            const auto number = Parse<float>(value);
            if (!number) {
                std::cerr << "error: " << key << " = " << value << " is not a number\n";
                return 1;
            }
            taken = settings.SetFloat(key, *number);
        }
        if (!taken) {
            std::cerr << "error: " << key << " = " << value << " is not a SoundEmitter setting\n";
            return 1;
        }
    }
    // Seeded after the type is set up and just before the object is made, so draws during setup do
    // not shift the sequence, while those of the object's construction count.
    Utility::SetRandomState(*seed);
    try {
        // The object and its emitter go before the type and the device.
        Game::ObjectInstance object(Resource::Handle<Game::ObjectTypeResource>(type.Get()));
        auto& emitter = static_cast<Game::SoundEmitter&>(object.GetComponent(0u));
        // Declared outside the loop because the callback captures it by reference and prints its
        // current value.
        uint32_t frame = 0;
        // Called back from within Tick, so a play in the third tick prints "play 3". The callback
        // refers to locals of this block, which outlive the object's use in the loop.
        emitter.onPlay = [&](const Game::SoundEmitter::Play& play) {
            std::cout << "play " << frame << " gain " << Fixed(play.gain) << " pitch " << Fixed(play.pitch) << " sound "
                      << (play.sound ? Platform::Utf8FromWide(play.sound->Name()) : std::string("none")) << "\n";
        };
        // Frames count from 1; with N of 0 there is no tick and only the random state is printed.
        for (frame = 1; frame <= *frames; ++frame) emitter.Tick(*dt);
    } catch (const Resource::Exception& failure) {
        // The group's own message, under the name of the group.
        std::cout.flush();
        std::cerr << "error: " << Platform::Utf8FromWide(L"\"" + failure.Name() + L"\": " + failure.Details()) << "\n";
        return 1;
    }
    // Read after the object is gone, so it covers draws from its whole life. A change in the
    // number of draws shows here even when the plays look the same.
    std::cout << "random " << Utility::GetRandomState() << "\n";
    return 0;
}

int LabelCommand(const std::vector<std::string>& args, int (*usage)())
{
    // Both names are required, though either may be an empty argument.
    if (args.size() != 2) return usage();
    std::cout << Platform::Utf8FromWide(Game::PortalLabel(Platform::WideFromUtf8(args[0]), Platform::WideFromUtf8(args[1])))
              << "\n";
    return 0;
}

}  // namespace Tools
