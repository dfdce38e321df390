// Animated object types with a client file, written into a temporary folder and read
// through both registries: an ".ao" over a two-animation metadata file ("Idle" loop,
// "Attack" once, the order of the rig's animations) and an ".aoc" beside it.
#pragma once

#include "animation/AnimatedRegistration.h"
#include "animation/SkeletonWriter.h"
#include "objects/AnimationFixture.h"

#include "support/TestSupport.h"

#include <stdexcept>
#include <string>

namespace TestSupport {

class AnimatedTypeFixture : public TestObjects::AnimationFixture {
public:
    static constexpr const wchar_t* Metadata = L"version 1 2\r\n\"Idle\" loop 1000 0\r\n\"Attack\" once 2000 0\r\n";

    // Writes NAME.amd, NAME.ao (with `controller` settings) and NAME.aoc; gives the .ao path.
    std::wstring WriteTypes(const std::string& name, const std::wstring& aoc, const std::wstring& controller = L"")
    {
        const std::wstring ao = WriteAo(name, Metadata, controller);
        WriteAoc(name, aoc);
        return ao;
    }
    // The message of loading the types NAME.ao and NAME.aoc (with `aoc`), "no error" when
    // they load.
    std::string LoadError(const std::string& name, const std::wstring& aoc)
    {
        try {
            Load(WriteTypes(name, aoc));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
    void WriteAoc(const std::string& name, const std::wstring& aoc)
    {
        Write(Narrow(Path(name)) + ".aoc", L"version 2\r\nextends \"nothing\"\r\n" + aoc);
    }
    void WriteSkeleton(const std::string& name, const SkeletonFile& file = Rig())
    {
        WriteFileBytes(Dir() / name, file.Write());
    }
    // A skinned mesh header (version 2, no material) over a raw file that is read only
    // once a device exists; gives its path.
    std::wstring WriteSkin(const std::string& name)
    {
        Write(Narrow(Path(name)), L"version 2 SkinnedMeshData \"" + Path(name + ".raw") + L"\" MaterialFile \"\"");
        return Path(name);
    }
    // The object's component of that static name, as its class (std::logic_error when none).
    template <class T> static T& Get(const Game::ObjectInstance& object, const char* name)
    {
        auto* component = dynamic_cast<T*>(object.GetComponent(name));
        if (component == nullptr) throw std::logic_error("no component");
        return *component;
    }
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> client_ =
        Animation::RegisterClientAnimatedObjectTypes();
};

}  // namespace TestSupport
