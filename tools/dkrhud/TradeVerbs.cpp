// The trade panel's verb and the trade window's scene, over a session without a socket
// and sample items.
#include "TradeVerbs.h"

#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/TradePanel.h"
#include "ingameui/windows/TradeWindow.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemComponentTypes.h"
#include "items/ItemRegistration.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/components/InventoryGrid.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "support/HeadlessScreen.h"
#include "support/ToolArgs.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabContainer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace HudTool {

namespace {

// Runs the trade UI without a server: one entry point sets up a single trade panel and returns its
// state as a line of text, the other fills the trade window for a drawn scene. Both keep their
// item grids in the second inventory set of an in-memory session and tie a trade to them by
// putting the grid ids into the request record. The order is the same in both: grids and items,
// then the controls, an update of the root so that the item controls exist, and only then the
// viewing of the partner's items. The session has to outlive the controls that refer to it.
constexpr uint32_t kCells = 12 * 5;

// A session without a socket whose second set holds offers of 12 x 5 cells.
struct OfferSession {
    // The session is built on a reference to the world, so the world is declared first and
    // destroyed last.
    InGame::ClientWorld world;
    Network::InstanceSession session{world, Network::SocketStream::InMemory(), 1, L"Hero",
                                     Network::SessionKeyBlock(std::array<uint8_t, 64>{})};

    // The destructor's body runs before the members go, so the offers are emptied while the
    // session and world are still whole.
    ~OfferSession() { session.Inventories(1).Clear(); }

    // The returned reference does not keep the grid alive; it relies on the inventory set holding
    // the shared pointer. The id is what a trade record's value1 or value2 names.
    Items::InventoryGrid& AddOffer(uint32_t id)
    {
        Items::InventoryGrid::Header header;
        header.width = 12;
        header.height = 5;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session.Inventories(1).ApplyAdd(id, grid, 0, 0);
        return *grid;
    }
};

// Items of the type at the offer's next free cells, ids from `firstId`.
void Fill(Items::InventoryGrid& offer, const Items::ItemObjectTypeHandle& type, uint32_t count, uint32_t firstId)
{
    for (uint32_t i = 0; i < count; ++i) {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = firstId + i;
        placed->item = std::make_shared<Items::Item>(type);
        // The number of items already placed serves as the next cell, counted row by row: with 13
        // placed, the next goes to column 1, row 1. This holds while each earlier item takes one
        // cell and none has been removed.
        const auto cell = static_cast<int32_t>(offer.Placements().size());
        placed->PlaceAt(cell % 12, cell / 12);
        if (!offer.PlaceItem(placed)) throw std::runtime_error("an offer item does not fit");
    }
}

// Makes an item type in memory from the Base component alone and hands it to the default resource
// manager.
Items::ItemObjectTypeHandle PlainType(const wchar_t* path)
{
    const Items::ItemComponentKind kinds[] = {Items::ItemComponentKind::Base};
    auto& manager = Resource::GetDefaultResourceManager();
    auto built = Items::BuildItemObjectType(path, kinds);
    auto* base = Game::FindComponentTypeAs<Items::BaseType>(*built, "Base");
    // One cell per item is what Fill's cell arithmetic counts on, and it lets all 60 cells be
    // used.
    base->xSize = base->ySize = 1;
    return Items::ItemObjectTypeHandle(manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(built))));
}

// Marks the partner's first `count` items seen, as the mouse entering each would.
void View(UI::PartnerOfferGrid& grid, uint32_t firstId, uint32_t count)
{
    // Items without a control are passed over silently, so the root must have been updated after
    // the grid was filled.
    for (uint32_t i = 0; i < count; ++i)
        if (UI::Item* control = grid.ItemControl(firstId + i)) grid.SetActiveItem(control);
}

std::string Quoted(const std::wstring& text)
{
    return "\"" + Platform::Utf8FromWide(text) + "\"";
}

}  // namespace

std::optional<std::string> TradePanelVerb(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> values;
    bool removal = false, sell = false;
    // Starts at 1 because args[0] is the verb itself. An option given twice, an unknown one or one
    // lacking its value ends in the last branch as bad usage.
    for (size_t at = 1; at < args.size(); ++at) {
        const std::string& name = args[at];
        if (name == "--removal" && !removal) {
            removal = true;
        } else if (name == "--sell" && !sell) {
            sell = true;
        } else if ((name == "--flags" || name == "--own" || name == "--partner" || name == "--viewed" ||
                    name == "--elapsed") &&
                   at + 1 < args.size() && values.count(name) == 0) {
            // Steps over the value, so it is never read as an option.
            values[name] = args[++at];
        } else {
            return std::nullopt;
        }
    }
    for (const char* required : {"--flags", "--own", "--partner", "--viewed"})
        if (values.count(required) == 0) return std::nullopt;
    const auto flags = Tools::WholeNumber(values["--flags"], 0, UINT32_MAX);
    const auto own = Tools::WholeNumber(values["--own"], 0, kCells);
    const auto partner = Tools::WholeNumber(values["--partner"], 0, kCells);
    const auto viewed = Tools::WholeNumber(values["--viewed"], 0, kCells);
    // More items cannot have been viewed than the partner offers.
    if (!flags || !own || !partner || !viewed || *viewed > *partner) return std::nullopt;
    float elapsed = 0.0f;
    if (values.count("--elapsed") != 0) {
        const auto seconds = Tools::FiniteNumber(values["--elapsed"]);
        if (!seconds || *seconds < 0.0f || *seconds > 3600.0f) return std::nullopt;
        elapsed = *seconds;
    }

    Tools::HeadlessScreen screen(1920, 1080, 1920, 1080);
    LoadCommonConstants();
    OfferSession offers;
    Items::InventoryGrid& ownOffer = offers.AddOffer(40);
    Items::InventoryGrid& partnerOffer = offers.AddOffer(41);
    Network::TradeRequestRecord record;
    // With --sell the record has request id 0, no partner name and default panel flags; otherwise
    // it is request 1 with Ada.
    record.requestId = sell ? 0 : 1;
    // The ids of the two grids added above, own offer first, then the partner's.
    record.value1 = 40;
    record.value2 = 41;
    record.flags = static_cast<uint32_t>(*flags);
    record.text = sell ? L"" : L"Ada";
    std::wstring sound;
    const UI::TradePanelFlags panelFlags = sell ? UI::TradePanelFlags{} : UI::TradePanelFlags{true, true, true, true};
    // The callback overwrites one string, so only the last sound played is reported.
    auto* panel = new UI::TradePanel(offers.session, record, L"", panelFlags,
                                     [&sound](const std::wstring& path) { sound = path; });
    screen.root.GetRootFrame()->Children().Append(panel);
    const Items::ItemObjectTypeHandle type = PlainType(L"Metadata/Items/Rings/SampleRing");
    // At most 60 items go into each offer, so the ids run within 100 to 159 and 200 to 259 and
    // cannot clash.
    Fill(ownOffer, type, static_cast<uint32_t>(*own), 100);
    Fill(partnerOffer, type, static_cast<uint32_t>(*partner), 200);
    // Lets no time pass but makes the item controls, which View needs.
    screen.root.Update(0);
    View(panel->PartnerGrid(), 200, static_cast<uint32_t>(*viewed));
    // Forgets sounds from the set-up, leaving those of the applied record and the clock.
    sound.clear();
    panel->Apply(record, removal);
    // The clock in frames of a tenth of a second, the rest in one.
    const auto ms = static_cast<uint32_t>(std::lround(elapsed * 1000.0f));
    // With 1.25 s elapsed this makes twelve updates of 100 ms and one of 50; with 0 it makes none.
    for (uint32_t done = 0; done < ms; done += 100) screen.root.Update(std::min<uint32_t>(100, ms - done));

    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%08X", panel->PartnerGrid().GlowColour());
    std::string line = "accept " + Quoted(panel->AcceptText()) + " enabled " +
                       (panel->AcceptButton().IsEnabled() ? "1" : "0") + " status " +
                       Quoted(panel->StatusLabel().GetText()) + " glow " + (panel->OwnGrid().TradeGlow() ? "1" : "0") +
                       " " + (panel->PartnerGrid().TradeGlow() ? "1" : "0") + " colour " + colour + " timer " +
                       (panel->DelayRunning() ? "1" : "0") + " sound " +
                       (sound.empty() ? std::string("-") : Platform::Utf8FromWide(sound));
    // The line is already built from the panel, which must go before the session it was given.
    screen.root.GetRootFrame()->Children().Delete(panel);
    return line;
}

namespace {

// Keeps what the window refers to alive for as long as the caller holds the scene. Members go in
// reverse order, so the offers and their items are released before the item types.
struct TradeScene : WindowScene {
    Items::ItemObjectTypes itemTypes;
    OfferSession offers;
    ~TradeScene() override = default;
};

}  // namespace

std::unique_ptr<WindowScene> AddTradeScene(UI::Frame& top)
{
    LoadCommonConstants();
    auto scene = std::make_unique<TradeScene>();
    Network::InstanceSession& session = scene->offers.session;
    auto& resources = Resource::GetDefaultResourceManager();
    const auto sample = [&](const wchar_t* path) { return Items::GetItemObjectType(path, resources); };
    Items::InventoryGrid& ownOffer = scene->offers.AddOffer(40);
    Items::InventoryGrid& partnerOffer = scene->offers.AddOffer(41);
    // Bo's trade gets two grids of its own, both left empty.
    scene->offers.AddOffer(42);
    scene->offers.AddOffer(43);
    Fill(ownOffer, sample(L"Metadata/Items/Currency/ScrollOfWisdom"), 3, 100);
    Fill(partnerOffer, sample(L"Metadata/Items/Currency/ScrollOfWisdom"), 2, 200);
    // The ids carry on from the two scrolls, so 200 to 202 cover the whole offer and one View call
    // reaches them all.
    Fill(partnerOffer, sample(L"Metadata/Items/Flasks/SmallLifeFlask"), 1, 202);

    auto* window = new UI::TradeWindow([](const std::wstring&) {});
    top.Children().Append(window);
    window->SetVisible(true);
    // Must come before the two updates below, which reach the window through the session's event.
    window->SetSession(&session);
    Network::TradeRequestRecord ada;
    ada.requestId = 5;
    ada.value1 = 40;
    ada.value2 = 41;
    ada.flags = UI::TradeFlags::Active | UI::TradeFlags::RequestAccepted | UI::TradeFlags::HasRoom;
    ada.text = L"Ada";
    Network::TradeRequestRecord bo = ada;
    bo.requestId = 6;
    bo.value1 = 42;
    bo.value2 = 43;
    // Without Active, unlike Ada's trade; the rest of the copied flags stay.
    bo.flags = UI::TradeFlags::RequestAccepted | UI::TradeFlags::HasRoom;
    bo.text = L"Bo";
    session.TradeRequestUpdated.Invoke(ada);
    session.TradeRequestUpdated.Invoke(bo);
    UI::TradePanel* panel = window->PanelOf(5);
    // Both are dereferenced below, so a missing one stops the scene here.
    if (panel == nullptr || top.GetRoot() == nullptr) throw std::runtime_error("the scene's trade has no panel");
    // Centred on the screen, which is tall enough for the window and the centre piece
    // rising over its top.
    window->SetPosition((top.GetWidth() - window->GetWidth()) * 0.5f, (top.GetHeight() - window->GetHeight()) * 0.5f);
    // The item controls are made on screen; then every partner item has been looked at.
    top.GetRoot()->Update(0);
    View(panel->PartnerGrid(), 200, 3);
    // Takes back one scroll after everything was viewed; this is the change that starts the delay
    // on accepting, which the next line checks.
    partnerOffer.RemoveItem(201);
    if (!panel->DelayRunning()) throw std::runtime_error("the scene's removal does not hold accepting back");
    return scene;
}

}  // namespace HudTool
