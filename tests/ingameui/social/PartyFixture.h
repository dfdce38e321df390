// The party views' tests: the in-game UI bound to a session whose world holds the local
// player "Hero" (account "HeroAcc"), the server's party messages handed to that session
// as its stream hands them over, and the requests it sends as hex.
#pragma once

#include "HudFixture.h"
#include "SocialFixture.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/social/SocialPanel.h"
#include "network/MessageShapes.h"
#include "network/game/GameMessages.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SocialTest {

// A member's wire state in the party message, and the own index that says the local
// player is not a member.
inline constexpr uint8_t kInvited = 0, kMember = 1, kLeader = 2, kNotAMember = 255;

class PartyHud : public HudTest::LocalPlayerHud {
protected:
    PartyHud()
    {
        Bind();
        panel_ = dynamic_cast<UI::SocialPanel*>(hud_->Panel(UI::HudPanel::Social));
        EXPECT_NE(panel_, nullptr);
        hud_->ui->OpenPanel(panel_, false);
        Know(L"HeroAcc", L"Hero", 30);
        Know(L"AnnaAcc", L"Anna", 12);
        Know(L"BoAcc", L"Bo", 20);
        Know(L"CyAcc", L"Cy", 5);
        Know(L"LeaAcc", L"Lea", 40);
        Frame();
        Take();
    }

    UI::SocialPanel& Panel() { return *panel_; }
    Network::InstanceSession& Session() { return *session_; }
    void Feed(std::unique_ptr<Network::Message> message) { session_->OnMessage(*session_->Stream(), std::move(message)); }
    // A known online player (message 37's record).
    void Know(const std::wstring& account, const std::wstring& character, uint32_t level)
    {
        auto message = std::make_unique<Network::KnownPlayerMessage>();
        message->player.playerName = account;
        message->player.online = 1;
        message->player.characterName = character;
        message->player.level = level;
        message->player.characterClass = 1;
        Feed(std::move(message));
    }
    void Forget(const std::wstring& account)
    {
        Feed(std::make_unique<Network::WideStringMessage>(GameMessageId::kKnownPlayerRemoved, account));
    }
    // Message 62: party `id` with its description, the local player's index (255: not a
    // member) and its members by account (wire state: 0 invited, 1 member, 2 leader).
    void Party(uint32_t id, const std::wstring& text, uint8_t ownIndex,
               const std::vector<std::pair<std::wstring, uint8_t>>& members)
    {
        auto message = std::make_unique<Network::PartyStateMessage>();
        message->partyId = id;
        message->text = text;
        message->ownIndex = ownIndex;
        for (const auto& [name, state] : members) message->members.push_back({name, state});
        Feed(std::move(message));
    }
    // 63: the party or invitation is gone; 64: the watched public party is gone.
    void Gone(uint8_t id, uint32_t party) { Feed(std::make_unique<Network::U32Message>(id, party)); }
    // Message 66: the public parties (id, description, members, levels).
    void PublicList(const std::vector<Network::PublicPartyRecord>& parties)
    {
        auto message = std::make_unique<Network::PublicPartyListMessage>();
        message->parties = parties;
        Feed(std::move(message));
    }
    void Frame(uint32_t ms = 16) { hud_->harness.Root().Update(ms); }
    // The requests sent since the last call, as hex.
    std::string Take()
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const uint8_t byte : Sent())
            text += std::string(text.empty() ? "" : " ") + kDigits[byte >> 4] + kDigits[byte & 15];
        return text;
    }
    static void Click(UI::ClickableFrame& button) { button.Clicked.Invoke(&button); }
    static bool Key(UI::Control& control, int32_t key)
    {
        UI::KeyEvent event;
        event.key = key;
        control.OnKeyDown(event);
        return event.handled;
    }
    static bool Press(UI::Control& control, int32_t button)
    {
        UI::MouseEvent event;
        event.button = button;
        control.OnMouseDown(event);
        return event.handled;
    }
    void SelectTab(int32_t index) { Panel().Tabs().SelectTab(index); }

    UI::SocialPanel* panel_ = nullptr;
};

// Hex of several requests, one after another.
inline std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) text += (text.empty() || part.empty() ? "" : " ") + part;
    return text;
}

}  // namespace SocialTest
