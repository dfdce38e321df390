// Game states (the program's screens and modes) and the manager that keeps them in a
// stack and a registry by name, and turns each frame callback into calls on the
// right states.
#pragma once

#include "app/ApplicationListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace App {

class GameState {
public:
    // The flags stop the manager's walks at this state (the state itself takes part).
    GameState(std::wstring name, bool blocksUpdate, bool blocksRendering, bool blocksInput);
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    virtual void Update(uint64_t now, uint32_t elapsed);
    virtual void Render(Platform::Device& device, double time, double elapsed);
    virtual HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    virtual HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    virtual void OnDeviceLost();
    virtual void OnDeviceDestroyed();
    virtual bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                               Platform::LPARAM lParam);
    virtual void OnEnter();
    virtual void OnExit();
    virtual void OnCovered();
    virtual void OnUncovered();

    std::wstring GetName() const { return name_; }
    bool BlocksUpdate() const { return blocksUpdate_; }
    bool BlocksRendering() const { return blocksRendering_; }
    bool BlocksInput() const { return blocksInput_; }

protected:
    // A state may let input through to the states below it from then on.
    void SetBlocksInput(bool blocks) { blocksInput_ = blocks; }

private:
    std::wstring name_;
    bool blocksUpdate_;
    bool blocksRendering_;
    bool blocksInput_;
};

using GameStatePtr = std::shared_ptr<GameState>;

class GameStateManager : public ApplicationListener {
public:
    // The process-wide manager, created on first use.
    static std::shared_ptr<GameStateManager> Instance();

    virtual ~GameStateManager() = default;

    // Update walks down from the top to the first state that blocks update and updates
    // them top first; Render collects down to the first that blocks rendering and
    // draws them bottom first. Both walk a snapshot, so a state popped during the
    // walk is still reached and a pushed one waits for the next frame.
    void Update(uint64_t now, uint32_t elapsed) override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    // Every stacked state, top down, then every registered state not on the stack:
    // each exactly once. The first negative result stops the walk.
    HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    void OnDeviceLost() override;
    void OnDeviceDestroyed() override;
    // Top down until a state handles it; never below a state that blocks input.
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;

    size_t StackSize() const { return stack_.size(); }
    // The state at `index` counted from the bottom; std::out_of_range past the top.
    GameStatePtr GetAt(size_t index) const;
    // The top state, or empty.
    GameStatePtr Top() const;
    // The registered state of that name, or empty.
    GameStatePtr GetState(const std::wstring& name) const;
    size_t RegisteredCount() const { return registry_.size(); }

    // Shut-down: OnExit on every stacked state from the top down, then an empty stack
    // (no OnUncovered).
    void ExitAll();
    void ClearRegistry();

private:
    friend void PushState(GameStateManager& manager, GameStatePtr state);
    friend void PopStates(size_t count, GameStateManager& manager);
    friend void SwitchState(GameStatePtr state, GameStateManager& manager);
    friend void RegisterState(GameStateManager& manager, GameStatePtr state);

    // The stacked states top first, then the registered ones not stacked, each once.
    std::vector<GameStatePtr> EveryStateOnce() const;

    std::vector<GameStatePtr> stack_;   // bottom first, top at the back
    std::map<std::wstring, GameStatePtr> registry_;
};

// OnCovered on the old top, then the state goes on top and OnEnter.
void PushState(GameStateManager& manager, GameStatePtr state);
// `count` times: OnExit on the top, remove it, OnUncovered on the new top. A count
// beyond the stack's length throws std::out_of_range and pops nothing.
void PopStates(size_t count, GameStateManager& manager);
// Nothing when the state is already on top; otherwise OnExit and removal of the top,
// then the state goes on top and OnEnter.
void SwitchState(GameStatePtr state, GameStateManager& manager);
// registry[name] = state, replacing an earlier state of that name.
void RegisterState(GameStateManager& manager, GameStatePtr state);

}  // namespace App
