// The tooltip frame that describes an item, shown as a tooltip part of item controls.
#pragma once

#include "ui/Frame.h"

namespace Items {
class Item;
}

namespace Network {
class InstanceSession;
}

namespace UI {

// It draws no description yet (the item's name, properties, requirements and mod
// lines come with the item windows); it only keeps the item it stands for.
class ItemTooltip : public Frame {
public:
    ItemTooltip(Network::InstanceSession* session, const Items::Item* item) : session_(session), item_(item) {}
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    Network::InstanceSession* Session() const { return session_; }
    const Items::Item* GetItem() const { return item_; }

private:
    Network::InstanceSession* session_;
    const Items::Item* item_;
};

}  // namespace UI
