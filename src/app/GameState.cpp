// Game states and the game-state manager.
#include "app/GameState.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace App {

// Runs the program's states as a stack, with a registry that finds them by name. The manager
// passes each frame, device and message callback on to the states it concerns, and the blocking
// flags decide how far down the stack a frame or message reaches. PushState, PopStates and
// SwitchState change the stack and call the enter, exit, cover and uncover hooks around each
// change. Hooks may change the stack themselves, so the code works on copied pointers and searches
// again after an exit.
GameState::GameState(std::wstring name, bool blocksUpdate, bool blocksRendering, bool blocksInput)
    : name_(std::move(name)), blocksUpdate_(blocksUpdate), blocksRendering_(blocksRendering), blocksInput_(blocksInput)
{
}

void GameState::Update(uint64_t, uint32_t) {}
void GameState::Render(Platform::Device&, double, double) {}
// The defaults succeed, so a state without device resources does not stop the manager's walk.
HRESULT GameState::OnDeviceCreated(Platform::Device&, const Platform::SurfaceDescription&) { return Platform::S_OK; }
HRESULT GameState::OnDeviceReset(Platform::Device&, const Platform::SurfaceDescription&) { return Platform::S_OK; }
void GameState::OnDeviceLost() {}
void GameState::OnDeviceDestroyed() {}
bool GameState::HandleMessage(Platform::Window*, uint32_t, Platform::WPARAM, Platform::LPARAM) { return false; }
void GameState::OnEnter() {}
void GameState::OnExit() {}
void GameState::OnCovered() {}
void GameState::OnUncovered() {}

std::shared_ptr<GameStateManager> GameStateManager::Instance()
{
    static const auto manager = std::make_shared<GameStateManager>();
    return manager;
}

void GameStateManager::Update(uint64_t now, uint32_t elapsed)
{
    std::vector<GameStatePtr> snapshot;
    for (auto state = stack_.rbegin(); state != stack_.rend(); ++state) {
        snapshot.push_back(*state);
        // Tested after the push, so the blocking state is updated too. With A, B, C from bottom to
        // top and B blocking, the snapshot is C, B and A is left out.
        if ((*state)->BlocksUpdate()) break;
    }
    for (const auto& state : snapshot) state->Update(now, elapsed);
}

void GameStateManager::Render(Platform::Device& device, double time, double elapsed)
{
    std::vector<GameStatePtr> snapshot;
    for (auto state = stack_.rbegin(); state != stack_.rend(); ++state) {
        snapshot.push_back(*state);
        if ((*state)->BlocksRendering()) break;
    }
    // Reversed so that upper states draw over lower ones: a snapshot of C, B renders B, then C.
    for (auto state = snapshot.rbegin(); state != snapshot.rend(); ++state) (*state)->Render(device, time, elapsed);
}

std::vector<GameStatePtr> GameStateManager::EveryStateOnce() const
{
    std::vector<GameStatePtr> states;
    // Keyed by address, not name, so a state that is stacked twice, or both stacked and
    // registered, is listed once.
    std::set<const GameState*> seen;
    for (auto state = stack_.rbegin(); state != stack_.rend(); ++state)
        if (seen.insert(state->get()).second) states.push_back(*state);
    for (const auto& [name, state] : registry_)
        if (state && seen.insert(state.get()).second) states.push_back(state);
    return states;
}

HRESULT GameStateManager::OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    for (const auto& state : EveryStateOnce()) {
        const HRESULT result = state->OnDeviceCreated(device, backBuffer);
        if (Platform::Failed(result)) return result;
    }
    return Platform::S_OK;
}

HRESULT GameStateManager::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    for (const auto& state : EveryStateOnce()) {
        const HRESULT result = state->OnDeviceReset(device, backBuffer);
        if (Platform::Failed(result)) return result;
    }
    return Platform::S_OK;
}

void GameStateManager::OnDeviceLost()
{
    for (const auto& state : EveryStateOnce()) state->OnDeviceLost();
}

void GameStateManager::OnDeviceDestroyed()
{
    for (const auto& state : EveryStateOnce()) state->OnDeviceDestroyed();
}

// The walk goes over a snapshot of the stack, so a state that changes the stack while
// it handles the message cannot invalidate the walk; the states below it that were
// stacked when the message arrived are offered it in turn.
bool GameStateManager::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                     Platform::LPARAM lParam)
{
    const std::vector<GameStatePtr> snapshot(stack_.rbegin(), stack_.rend());
    for (const auto& state : snapshot) {
        if (state->HandleMessage(window, message, wParam, lParam)) return true;
        // Read after the call, so a state that clears its flag with SetBlocksInput while handling
        // the message lets that same message go on down.
        if (state->BlocksInput()) return false;
    }
    return false;
}

GameStatePtr GameStateManager::GetAt(size_t index) const
{
    if (index >= stack_.size())
        throw std::out_of_range("Game state index " + std::to_string(index) + " is past the top of a stack of " +
                                std::to_string(stack_.size()));
    return stack_[index];
}

GameStatePtr GameStateManager::Top() const
{
    return stack_.empty() ? GameStatePtr() : stack_.back();
}

GameStatePtr GameStateManager::GetState(const std::wstring& name) const
{
    const auto found = registry_.find(name);
    return found == registry_.end() ? GameStatePtr() : found->second;
}

void GameStateManager::ExitAll()
{
    while (!stack_.empty()) {
        // The copy keeps the state alive while its OnExit runs, even if that call takes it off the
        // stack.
        const GameStatePtr top = stack_.back();
        top->OnExit();
        // OnExit may itself have changed the stack; remove this state wherever it is.
        const auto found = std::find(stack_.rbegin(), stack_.rend(), top);
        // The base() of a reverse iterator lies one past its element, hence std::next. Searching
        // from the back removes the topmost entry when a state is stacked twice.
        if (found != stack_.rend()) stack_.erase(std::next(found).base());
    }
}

void GameStateManager::ClearRegistry()
{
    registry_.clear();
}

void PushState(GameStateManager& manager, GameStatePtr state)
{
    if (!state) throw std::invalid_argument("PushState: no state");
    if (!manager.stack_.empty()) {
        const GameStatePtr covered = manager.stack_.back();
        // Called before the push, so the new state is not yet stacked during OnCovered; OnEnter
        // below runs with it already in place.
        covered->OnCovered();
    }
    manager.stack_.push_back(state);
    state->OnEnter();
}

void PopStates(size_t count, GameStateManager& manager)
{
    if (count > manager.stack_.size())
        throw std::out_of_range("Cannot pop " + std::to_string(count) + " game states from a stack of " +
                                std::to_string(manager.stack_.size()));
    // Emptiness is tested again because OnExit or OnUncovered may have popped states since the
    // count was checked. Popping 2 from A, B, C runs: C exits, B is uncovered, B exits, A is
    // uncovered.
    for (size_t i = 0; i < count && !manager.stack_.empty(); ++i) {
        const GameStatePtr top = manager.stack_.back();
        top->OnExit();
        const auto found = std::find(manager.stack_.rbegin(), manager.stack_.rend(), top);
        if (found != manager.stack_.rend()) manager.stack_.erase(std::next(found).base());
        if (!manager.stack_.empty()) {
            const GameStatePtr uncovered = manager.stack_.back();
            uncovered->OnUncovered();
        }
    }
}

void SwitchState(GameStatePtr state, GameStateManager& manager)
{
    if (!state) throw std::invalid_argument("SwitchState: no state");
    if (!manager.stack_.empty()) {
        const GameStatePtr top = manager.stack_.back();
        if (top == state) return;
        top->OnExit();
        const auto found = std::find(manager.stack_.rbegin(), manager.stack_.rend(), top);
        if (found != manager.stack_.rend()) manager.stack_.erase(std::next(found).base());
    }
    // States further down get no OnUncovered or OnCovered from the switch, since one top directly
    // replaces another.
    manager.stack_.push_back(state);
    state->OnEnter();
}

void RegisterState(GameStateManager& manager, GameStatePtr state)
{
    if (!state) throw std::invalid_argument("RegisterState: no state");
    // The key is the state's own name. A replaced state that is still stacked stays there, as the
    // stack holds its own reference.
    manager.registry_[state->GetName()] = state;
}

}  // namespace App
