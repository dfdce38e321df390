// The shape every client presentation class shares: a subclass of the shared action
// class that keeps the whole shared behaviour, is built with the shared class's own
// constructor, and whose copies keep the presentation class.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace Skills {

// A shared class whose ongoing copies are made through Clone.
template <class Shared>
concept ClonedAction = requires(const Shared& action) { action.Clone(); };

template <class Self, class Shared> class Presentation : public Shared {
public:
    using Shared::Shared;
};

template <class Self, class Shared>
    requires ClonedAction<Shared>
class Presentation<Self, Shared> : public Shared {
public:
    using Shared::Shared;
    using CloneResult = decltype(std::declval<const Shared&>().Clone());

    // A copy of the presentation class, never of the shared one.
    CloneResult Clone() const override { return CloneResult(new Self(static_cast<const Self&>(*this))); }
};

}  // namespace Skills
