// One line of the public party list: the party's description, its member count and level
// range, a Join button while open, and below the line the member area, one character bar
// per member. A left click opens or closes the member area; the list watches the party
// while it is open. The first opening shows a spinner until the members arrive.
#pragma once

#include "app/CallbackList.h"
#include "network/SharedRecords.h"
#include "network/instance/InstanceSession.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UI {

class AdvancedLabel;
class Button;
class CollapsableFrame;
class HorizontalLayout;
class Label;
class VerticalLayout;

class PublicPartyEntry : public Frame {
public:
    static constexpr uint32_t kPartySize = 6;
    static constexpr uint32_t kBarFlags = 11;

    PublicPartyEntry(Network::InstanceSession* session, const Network::PublicPartyRecord& summary);
    ~PublicPartyEntry() override;
    PublicPartyEntry(const PublicPartyEntry&) = delete;
    PublicPartyEntry& operator=(const PublicPartyEntry&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void OnMouseDown(MouseEvent& event) override;

    void SetDetails(const Network::PartyRecord& record);
    // A later list message's summary of the same party: the entry becomes what a new
    // entry made from it shows (members forgotten, the spinner again at the next opening).
    // Only a closed entry takes one.
    void SetSummary(const Network::PublicPartyRecord& summary);
    void RefreshTexts();
    void RefreshLine();
    // Asks the memory for what the list reads of an entry, a few entries ahead of its
    // turn: a long list's entries lie far apart and each would otherwise be waited for.
    // Each stage reads what the one before brought in: the entry's own fields (kFields:
    // what a sort, a filter or a scan reads; kEntry: all that taking a summary reads),
    // then its controls, then what they keep elsewhere (their texts and children).
    enum PrefetchStage { kPrefetchFields, kPrefetchEntry, kPrefetchControls, kPrefetchTexts };
    void Prefetch(PrefetchStage stage) const;
    // Both, the header column laid out once.
    void RefreshTextsAndLine();
    void Expand();
    void Collapse();
    bool IsExpanded() const;
    const std::wstring& GetDescription() const;

    uint32_t Id() const { return id_; }
    uint8_t MemberCount() const { return memberCount_; }
    uint8_t MinLevel() const { return minLevel_; }
    uint8_t MaxLevel() const { return maxLevel_; }
    // The last details received, their members looked up again by account now (null for
    // a player the session no longer knows): the entry keeps no record of the session's.
    Network::PartyRecord Details() const;
    Frame& HeaderLine() const { return *headerLine_; }
    Label& DescriptionLabel() const { return *descriptionLabel_; }
    AdvancedLabel& PlayersLabel() const { return *playersLabel_; }
    AdvancedLabel& LevelLabel() const { return *levelLabel_; }
    Button& JoinButton() const { return *joinButton_; }
    CollapsableFrame& DetailsFrame() const { return *details_; }
    VerticalLayout& DetailsList() const { return *detailsList_; }

private:
    void OnDetailsExpanded(Control*);
    void OnDetailsCollapsed(Control*);
    void SetLineArt(const std::wstring& name);
    void UpdateJoinEnabled();
    // Whether the counts' labels show these counts in this colour.
    bool CountsShown(uint32_t colour) const;
    // The description's width on a closed line.
    float ClosedDescriptionWidth() const;

    // What a list message reads of each entry comes first, beside the frame's fields.
    uint32_t id_ = 0;
    // Whether the member area is open, as its events last said: a long list asks every
    // entry, and the member area lies elsewhere in memory.
    bool expanded_ = false;
    std::wstring description_;
    uint8_t memberCount_ = 0;
    uint8_t minLevel_ = 0;
    uint8_t maxLevel_ = 0;
    Network::InstanceSession* session_ = nullptr;
    Frame* headerLine_ = nullptr;
    HorizontalLayout* headerColumn_ = nullptr;
    Label* descriptionLabel_ = nullptr;
    AdvancedLabel* playersLabel_ = nullptr;
    AdvancedLabel* levelLabel_ = nullptr;
    Button* joinButton_ = nullptr;
    CollapsableFrame* details_ = nullptr;
    VerticalLayout* detailsList_ = nullptr;
    bool firstExpansion_ = true;
    bool holdsDetails_ = false;   // details given since the last summary
    // The art on the line now, and what the counts' texts were last made from: a summary
    // listed again mostly keeps both, and each is made again only when it changes.
    const std::wstring* lineArt_ = nullptr;
    bool countsShown_ = false;
    uint32_t countsColour_ = 0;
    uint8_t countsMembers_ = 0, countsMinLevel_ = 0, countsMaxLevel_ = 0;
    Network::PartyRecord detailsRecord_;   // members without their records
    std::vector<std::wstring> detailsAccounts_;

public:
    Utility::CallbackList<PublicPartyEntry*> Expanded;
    Utility::CallbackList<PublicPartyEntry*> Collapsed;
};

}  // namespace UI
