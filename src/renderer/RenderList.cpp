// Render lists and their command streams.
#include "renderer/RenderList.h"

#include "renderer/DrawCall.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Renderer {

namespace {

// Stateless: one object serves every run's draw.
const PerformDrawParameter kPerformDraw;

// Entries of one group share a program: same key and combined hash.
bool SameProgram(const DrawCall& a, const DrawCall& b) { return a.Key() == b.Key() && a.CombinedHash() == b.CombinedHash(); }

// Whether applying `next` after `previous` (either may be missing) changes nothing.
bool Inherits(const ShaderParameter* previous, const ShaderParameter* next)
{
    // Parameters of two kinds under one id are never the same.
    return previous != nullptr && typeid(*previous) == typeid(*next) && previous->Equal(*next);
}

}  // namespace

void* RenderList::NodePool::do_allocate(size_t bytes, size_t alignment)
{
    if (bytes > kBlock || alignment > alignof(std::max_align_t))
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    if (free_ == nullptr) {
        auto& chunk = chunks_.emplace_back(std::make_unique<std::byte[]>(kBlock * kBlocksPerChunk));
        for (size_t i = kBlocksPerChunk; i-- > 0;) free_ = new (chunk.get() + i * kBlock) FreeBlock{free_};
    }
    return std::exchange(free_, free_->next);
}

void RenderList::NodePool::do_deallocate(void* block, size_t bytes, size_t alignment)
{
    if (bytes > kBlock || alignment > alignof(std::max_align_t)) {
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
        return;
    }
    free_ = new (block) FreeBlock{free_};
}

bool DrawCallOrder::operator()(const DrawCall* a, const DrawCall* b) const { return DrawCall::Compare(*a, *b) < 0; }

RenderList::~RenderList() { Clear(); }

void RenderList::Insert(DrawCall& drawCall)
{
    const Position position = drawCall.HideCount() == 0 ? InsertEntry(drawCall) : entries_.end();
    drawCall.memberships.emplace_back(this, position);
}

void RenderList::Remove(DrawCall& drawCall)
{
    auto& memberships = drawCall.memberships;
    auto found = std::find_if(memberships.begin(), memberships.end(), [this](auto& m) { return m.first == this; });
    if (found == memberships.end()) return;
    if (drawCall.HideCount() == 0) EraseEntry(found->second);
    memberships.erase(found);
}

bool RenderList::HasBinding(Position position) const
{
    return position == entries_.begin() || !SameProgram(*std::prev(position)->first, *position->first);
}

RenderList::Commands::iterator RenderList::RunStart(Position position) const
{
    return HasBinding(position) ? std::prev(position->second) : position->second;
}

void RenderList::DropCommand(Position n, ShaderParameterId id, const ShaderParameter* parameter)
{
    for (auto c = n->second; c != commands_.end() && c->id != PERFORM_DRAW; ++c) {
        if (c->id != id || c->parameter != parameter) continue;
        if (c == n->second) n->second = std::next(c);
        commands_.erase(c);
        return;
    }
}

void RenderList::AddCommandInFront(Position n, ShaderParameterId id, const ShaderParameter* parameter)
{
    n->second = commands_.emplace(n->second, id, parameter);
}

RenderList::Position RenderList::InsertEntry(DrawCall& d)
{
    const Position at = entries_.emplace(&d, commands_.end());
    const DrawCall* p = at != entries_.begin() ? std::prev(at)->first : nullptr;
    const Position n = std::next(at);
    const bool hasNext = n != entries_.end();
    const bool binds = p == nullptr || !SameProgram(*p, d);
    const bool nextBinds = !hasNext || !SameProgram(*n->first, d);

    // The run goes in front of n's run; when n joins d's group, behind n's binding,
    // which then becomes d's (or is redundant when d follows its own group).
    const Commands::iterator place = !hasNext ? commands_.end() : nextBinds ? std::prev(n->second) : n->second;
    if (binds) {
        if (nextBinds) {
            commands_.emplace(place, d);
        } else {
            std::prev(n->second)->binding->drawCall = &d;
        }
    }
    Commands::iterator front = commands_.emplace(place, PERFORM_DRAW, &kPerformDraw);

    // The slots side by side; p's matter only without a binding, n's only when n
    // continues d's group. n's command for a slot is needed unless d leaves an Equal
    // value; it was there before unless n had no binding and p left an Equal one.
    SlotCursor dc(d), pc = binds ? SlotCursor() : SlotCursor(*p), nc = nextBinds ? SlotCursor() : SlotCursor(*n->first);
    for (; dc.Get() != nullptr || nc.Get() != nullptr; dc.Next(), pc.Next(), nc.Next()) {
        const ShaderParameter* dp = dc.Parameter();
        const ShaderParameter* pp = pc.Parameter();
        if (dp != nullptr && (binds || !Inherits(pp, dp)))
            front = commands_.emplace(front, dc.Get()->Id(), dp);
        const ShaderParameter* np = nc.Parameter();
        if (np == nullptr) continue;
        const bool had = binds || !Inherits(pp, np);
        const bool needs = !Inherits(dp, np);
        if (had && !needs) DropCommand(n, nc.Get()->Id(), np);
        if (!had && needs) AddCommandInFront(n, nc.Get()->Id(), np);
    }
    at->second = front;
    return at;
}

void RenderList::EraseEntry(Position at)
{
    const DrawCall& e = *at->first;
    const DrawCall* p = at != entries_.begin() ? std::prev(at)->first : nullptr;
    const Position n = std::next(at);
    const bool hasNext = n != entries_.end();
    const bool hadBinding = p == nullptr || !SameProgram(*p, e);
    const bool nextBinds = !hasNext || !SameProgram(*n->first, e);

    if (hadBinding) {
        const Commands::iterator binding = std::prev(at->second);
        if (nextBinds) {
            commands_.erase(binding);
        } else {
            binding->binding->drawCall = n->first;
        }
    }
    const Commands::iterator runEnd = !hasNext ? commands_.end() : nextBinds ? std::prev(n->second) : n->second;
    commands_.erase(at->second, runEnd);

    if (hasNext && !nextBinds) {
        // n had no binding and followed e; now it has e's binding, or follows p.
        SlotCursor ec(*at->first), pc = hadBinding ? SlotCursor() : SlotCursor(*p), nc(*n->first);
        for (; nc.Get() != nullptr; ec.Next(), pc.Next(), nc.Next()) {
            const ShaderParameter* np = nc.Parameter();
            if (np == nullptr) continue;
            const bool had = !Inherits(ec.Parameter(), np);
            const bool needs = hadBinding || !Inherits(pc.Parameter(), np);
            if (had && !needs) DropCommand(n, nc.Get()->Id(), np);
            if (!had && needs) AddCommandInFront(n, nc.Get()->Id(), np);
        }
    }
    entries_.erase(at);
}

RenderList::CommandPosition RenderList::UpperBound(const DrawCall& drawCall) const
{
    auto& entries = const_cast<Entries&>(entries_);
    const Position bound = entries.upper_bound(const_cast<DrawCall*>(&drawCall));
    return bound == entries.end() ? commands_.end() : CommandPosition(RunStart(bound));
}

uint32_t RenderList::DrawRange(const DrawContext& source, CommandPosition first, CommandPosition end, bool shadowPass,
                               const Platform::D3DXVECTOR3& cameraPosition)
{
    DrawContext context{.device = source.device,
                        .cameraPosition = cameraPosition,
                        .shadowPass = shadowPass,
                        .displaySettings = source.displaySettings,
                        .programLibrary = source.programLibrary,
                        .sceneParameters = source.sceneParameters};
    for (CommandPosition c = first; c != end; ++c) c->parameter->Apply(context, c->id);
    // The last program's states end with the range: an outline's stencil test left on
    // would hide whatever is drawn after it (the post-processed picture, the interface)
    // wherever the outlined object stands.
    LeaveProgramDescription(context);
    return context.drawCount;
}

void RenderList::Rebuild()
{
    std::vector<DrawCall*> order;
    order.reserve(entries_.size());
    for (const auto& entry : entries_) order.push_back(entry.first);
    entries_.clear();
    commands_.clear();
    for (DrawCall* drawCall : order) {
        const Position position = InsertEntry(*drawCall);
        for (auto& membership : drawCall->memberships)
            if (membership.first == this) membership.second = position;
    }
}

void RenderList::Clear()
{
    for (auto& [drawCall, unused] : entries_) {
        auto& memberships = drawCall->memberships;
        std::erase_if(memberships, [this](auto& m) { return m.first == this; });
    }
    entries_.clear();
    commands_.clear();
}

}  // namespace Renderer
