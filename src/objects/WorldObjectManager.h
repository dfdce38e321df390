// The game objects of one world, each either awake (ticked) or asleep (kept), with
// listeners, deferred sleeps and removals during walks, and ids for client-made
// objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace Game {

class GameObject;

class WorldObjectListener {
public:
    virtual ~WorldObjectListener() = default;
    virtual void OnObjectAdded(GameObject& object) = 0;
    virtual void OnObjectRemoved(GameObject& object) = 0;
    virtual void OnObjectWake(GameObject& object) = 0;
    virtual void OnObjectSleep(GameObject& object) = 0;
};

class WorldObjectManager {
public:
    WorldObjectManager() = default;
    // Clears: every object still held is destroyed.
    virtual ~WorldObjectManager();
    WorldObjectManager(const WorldObjectManager&) = delete;
    WorldObjectManager& operator=(const WorldObjectManager&) = delete;

    // Awake first, then asleep; null when the id is in neither.
    GameObject* Find(uint32_t id) const;
    // Files a new object as asleep and tells the listeners. An id already filed keeps
    // its object and false is returned.
    bool Add(GameObject& object);
    // An object's removal at its destruction: tells the listeners, then forgets it.
    // Only the object filed under its id is removed.
    void Remove(GameObject& object);

    // Raises "Tried to wake an object that wasn't asleep" unless the id is asleep or
    // has a pending sleep (which is then cancelled).
    void Wake(uint32_t id);
    // Raises "Trying to sleep an object that isn't awake"; deferred while iterating. An
    // object that the sleep's handlers mark for removal is destroyed with the sleep.
    void Sleep(uint32_t id);
    // Component ticks of every awake object not pending removal, in id order.
    void Tick(float elapsed);
    // Performs the sleeps deferred during walks, then destroys the objects among them
    // whose removal was requested.
    void FlushPending();
    // Destroys every object.
    void Clear();

    // A free id for a client-made object: serialised types draw 1-32767 from the
    // program's generator; others count up with bit 31 set. The client's manager
    // counts for both.
    virtual uint32_t AllocateId(bool serialised);

    void AddListener(WorldObjectListener* listener);
    void RemoveListener(WorldObjectListener* listener);

    // The walk that the tick uses, for any caller that visits every awake object not
    // pending removal: sleeps and removals requested meanwhile wait for the end of the
    // walk. The visitor may destroy objects other than the one it is given.
    template <class Visit> void ForEachAwake(Visit&& visit)
    {
        {
            Iteration iteration(*this);
            WalkAwake(visit);
        }
        FlushPending();
    }

    // The same walk over the asleep objects; no flush follows.
    template <class Visit> void ForEachAsleep(Visit&& visit)
    {
        Iteration iteration(*this);
        WalkAsleep(visit);
    }

    int32_t Depth() const { return depth_; }
    bool IsAwake(uint32_t id) const { return awake_.count(id) != 0; }
    bool IsAsleep(uint32_t id) const { return asleep_.count(id) != 0; }
    bool HasPendingSleep(uint32_t id) const;
    size_t AwakeCount() const { return awake_.size(); }
    size_t AsleepCount() const { return asleep_.size(); }
    int32_t Counter() const { return counter_; }

    // Raises the iteration depth for its life (also when an exception leaves).
    class Iteration {
    public:
        explicit Iteration(WorldObjectManager& manager) : manager_(manager) { ++manager_.depth_; }
        ~Iteration() { --manager_.depth_; }
        Iteration(const Iteration&) = delete;
        Iteration& operator=(const Iteration&) = delete;

    private:
        WorldObjectManager& manager_;
    };

protected:
    // The awake objects by id, for managers that walk them their own way.
    const std::map<uint32_t, GameObject*>& AwakeObjects() const { return awake_; }
    void Destroy(GameObject* object);

private:
    friend class GameObject;

    // Visits the awake objects not pending removal in id order; safe against the
    // visitor destroying or sleeping any object.
    void WalkAwake(const std::function<void(GameObject&)>& visit);
    void WalkAsleep(const std::function<void(GameObject&)>& visit);
    // Moves an awake object to the asleep set and tells everyone.
    void DoSleep(GameObject& object);
    // Called by a game object's destruction: an object that is still awake is put to
    // sleep first so that no set keeps a pointer to it.
    void Forget(GameObject& object);

    int32_t depth_ = 0;
    std::map<uint32_t, GameObject*> awake_;
    std::map<uint32_t, GameObject*> asleep_;
    std::vector<WorldObjectListener*> listeners_;
    // Ids of awake objects whose sleep waits for the end of the walk, in request order.
    std::vector<uint32_t> pendingSleeps_;
    int32_t counter_ = 0;
};

}  // namespace Game
