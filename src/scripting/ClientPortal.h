// The client's portal in the "ot" registry: the portal's destination with what the
// player sees of it, the opening and closing animations, whether it can be clicked and
// the label naming whose portal it is and where it leads.
#pragma once

#include "objects/components/Portal.h"

#include <string>

namespace Game {

class ClientPortalType : public PortalType {
public:
    using PortalType::PortalType;
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
};

// The label of an open portal: "OWNER's Portal - AREA" ("OWNER' Portal - AREA" after a
// lower-case s), the area alone without an owner.
std::wstring PortalLabel(const std::wstring& ownerName, std::wstring_view areaName);

class ClientPortal : public Portal {
public:
    using Portal::Portal;

    // A portal created without a destination shows the end of its closing animation
    // and cannot be targeted; a town portal is labelled with the town.
    void OnCreated() override;
    void SetDestination(uint32_t areaIndex, const std::wstring& ownerName) override;
    // The label keeps the text of the last opening.
    void ClearDestination() override;

private:
    void Play(const char* animation, bool showEnd);
    void SetTargetable(bool targetable);
};

}  // namespace Game
