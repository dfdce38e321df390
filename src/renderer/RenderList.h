// A render list: the draw calls one viewer sees, in drawing order. Not built yet: the
// command stream beside the entries, ranges, drawing and batching; it keeps the
// entries sorted and the draw calls' memberships.
#pragma once

#include <map>

namespace Renderer {

class DrawCall;

struct DrawCallOrder {
    bool operator()(const DrawCall* a, const DrawCall* b) const;
};

class RenderList {
public:
    using Entries = std::multimap<DrawCall*, int, DrawCallOrder>;
    using Position = Entries::iterator;

    RenderList() = default;
    ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // Adds the draw call after its equals and records the membership; a hidden draw
    // call only gains the membership and enters when shown.
    void Insert(DrawCall& drawCall);
    // Takes the draw call out, membership and all; one not in the list is left alone.
    void Remove(DrawCall& drawCall);
    // Takes this list out of every entry's memberships and empties it.
    void Clear();

    const Entries& GetEntries() const { return entries_; }

private:
    friend class DrawCall;
    Position InsertEntry(DrawCall& drawCall) { return entries_.emplace(&drawCall, 0); }
    void EraseEntry(Position position) { entries_.erase(position); }

    Entries entries_;
};

}  // namespace Renderer
