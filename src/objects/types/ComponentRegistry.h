// Component factory registries: one per object file kind ("ot", "otc", "ao", "aoc"),
// mapping the component names that files of that kind may use to the factories that
// make their component types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Game {

class ComponentRegistry;
class ComponentType;
class ObjectType;

// The registration of one component name. A factory enters itself in its registry
// when constructed and removes every entry of its name when destroyed.
class ComponentFactory {
public:
    explicit ComponentFactory(ComponentRegistry& registry);
    virtual ~ComponentFactory();
    ComponentFactory(const ComponentFactory&) = delete;
    ComponentFactory& operator=(const ComponentFactory&) = delete;

    // A new component type for an object type being loaded.
    virtual std::unique_ptr<ComponentType> Create(ObjectType& owner) const = 0;
    // The same static string on every call: object types key their component index
    // by its address.
    virtual const char* Name() const = 0;
    // Called after a component of this name was added or inherited, once per
    // inheritance level, the last call carrying the path of the type asked for.
    virtual void Configure(ComponentType& type, const std::wstring& path) const = 0;

protected:
    // Derived constructors call this once their Name() is answerable.
    void Register();

private:
    ComponentRegistry* registry_;
    std::string name_;
    bool registered_ = false;
};

// A factory for a component type that is constructed from its owner, is named by
// its static `ComponentName` array and needs no configure step.
template <class Type>
class SimpleComponentFactory : public ComponentFactory {
public:
    explicit SimpleComponentFactory(ComponentRegistry& registry) : ComponentFactory(registry) { Register(); }
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override { return std::make_unique<Type>(owner); }
    const char* Name() const override { return Type::ComponentName; }
    void Configure(ComponentType&, const std::wstring&) const override {}
};

class ComponentRegistry {
public:
    ComponentRegistry() = default;
    virtual ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // Case-sensitive, exact; null when the name is not registered.
    virtual ComponentFactory* Find(std::string_view name) const;

    // Makes a factory owned by this registry (it registers itself); factories are
    // destroyed in reverse order of construction.
    template <class Factory, class... Args> Factory& Emplace(Args&&... args)
    {
        auto factory = std::make_unique<Factory>(*this, std::forward<Args>(args)...);
        Factory& result = *factory;
        owned_.push_back(std::move(factory));
        return result;
    }

private:
    friend class ComponentFactory;
    void Enter(ComponentFactory& factory);
    void Erase(const char* name);

    std::unordered_map<std::string, ComponentFactory*> map_;
    std::vector<std::unique_ptr<ComponentFactory>> owned_;
};

// The reader's creation of a component type by name: the factory's new type added to
// the object type under the factory's static name. Null factory means "no such
// component"; the caller reports that.
uint32_t CreateComponentType(ObjectType& type, const ComponentFactory& factory);

}  // namespace Game
