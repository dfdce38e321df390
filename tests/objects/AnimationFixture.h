// Animated object types written as files for the animation tests: an ".ao" file with
// an AnimationController over a metadata file, loaded through the game's register.
// Names are made unique per fixture: loaded types and metadata stay cached by name in
// the default resource manager for the rest of the run.
#pragma once

#include "TestComponents.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"

#include <string>

namespace TestObjects {

class AnimationFixture : public ObjectFilesFixture {
public:
    AnimationFixture() : prefix_("Anim" + std::to_string(Counter()++) + "/") {}

    // Writes "<prefix><name>.amd" and "<prefix><name>.ao" and gives the .ao path.
    std::wstring WriteAo(const std::string& name, const std::wstring& metadata, const std::wstring& controller,
                         const std::wstring& moreBlocks = L"")
    {
        Write(prefix_ + name + ".amd", metadata);
        Write(prefix_ + name + ".ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                           Wide(prefix_ + name) + L".amd\" " + controller + L" }\r\n" + moreBlocks);
        return Wide(prefix_ + name + ".ao");
    }
    std::wstring Path(const std::string& name) const { return Wide(prefix_ + name); }
    Game::AnimatedObjectTypeHandle Load(const std::wstring& path)
    {
        return Game::GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager());
    }
    static Resource::Handle<Game::ObjectTypeResource> AsObjectType(const Game::AnimatedObjectTypeHandle& type)
    {
        return Resource::Handle<Game::ObjectTypeResource>(type.Get());
    }
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    Game::AnimatedObjectTypeRegistration registration_;

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    std::string prefix_;
};

// Records what a controller tells its listeners.
class ControllerRecorder : public Game::AnimationControllerListener {
public:
    void OnAnimationStarted(const Game::AnimationPlayState& state, bool blend) override
    {
        calls.push_back("start " + std::to_string(state.index) + (blend ? " blend" : ""));
    }
    void OnTimeSet(const Game::AnimationPlayState& state) override
    {
        calls.push_back("time next " + std::to_string(state.nextEvent));
    }
    void OnAnimationEvent(const Game::AnimationEventBase& event) override
    {
        if (event.kind == 0)
            calls.push_back("event " + static_cast<const Game::AnimationEvent&>(event).name);
        else
            calls.push_back("kind " + std::to_string(event.kind));
    }
    void OnAnimationComplete(Game::AnimationController&, int32_t index) override
    {
        calls.push_back("complete " + std::to_string(index));
        if (onComplete) onComplete();
    }

    std::vector<std::string> calls;
    std::function<void()> onComplete;
};

}  // namespace TestObjects
