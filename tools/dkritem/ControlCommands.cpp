/*
 * Turns command-line options into calls on the item UI's layout and decision functions and prints
 * the results as text. The verbs share one path: Options splits the arguments, WholeNumber,
 * NumberList and FiniteNumber check the values, and bad input ends in VerbUsage before anything is
 * printed. Place and Click only calculate; Flask and Cell print their figures first and enter the
 * UI through RunOnUi just for --screenshot, while Sockets always enters it because its figures are
 * read from live controls. An exception during the UI work becomes an error line and exit code 1.
 */
#include "ControlCommands.h"
#include "VerbUsage.h"

#include "TooltipCommand.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"

#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/items/ItemGrids.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "Resource/ResourceManager.h"
#include "ingameui/items/ItemControls.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/Components.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ItemTool {

namespace {

using Tools::FiniteNumber;

// A whole number within the bounds.
std::optional<long long> WholeNumber(const std::string& text, long long low, long long high)
{
    // The length cap doubles as the overflow check: twelve characters reach at most 999999999999,
    // well inside long long, so errno needs no look after strtoll. The 32-bit bounds used by the
    // verbs still fit, since -2147483648 takes 11 characters.
    if (text.empty() || text.size() > 12) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves `end` on the x and is
    // refused. Both bounds are inclusive.
    if (end != text.c_str() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Comma-separated whole numbers within the bounds, at least one.
std::optional<std::vector<long long>> NumberList(const std::string& text, long long low, long long high)
{
    std::vector<long long> values;
    size_t start = 0;
    // Takes one piece per turn, up to the next comma: "3,1" gives 3, then 1. After a trailing
    // comma `start` equals the text's length, where substr still yields an empty piece;
    // WholeNumber refuses it, so an empty entry fails the whole list.
    for (;;) {
        const size_t comma = text.find(',', start);
        const auto value = WholeNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                                       low, high);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) return values;
        start = comma + 1;
    }
}

// Options each followed by a fixed number of values, each given once. None for an
// unknown or repeated option or too few values.
std::optional<std::map<std::string, std::vector<std::string>>> Options(const std::vector<std::string>& args,
                                                                       const std::map<std::string, size_t>& counts)
{
    std::map<std::string, std::vector<std::string>> options;
    // The first argument is already looked up as an option, so callers must pass the arguments
    // without the verb's name. An empty list gives an empty map, and finding missing options is
    // left to the caller.
    for (size_t at = 0; at < args.size();) {
        const auto known = counts.find(args[at]);
        // With five arguments, a one-value option at index 4 fails because 4 + 1 reaches the size,
        // while a flag with no values passes there because 4 + 0 does not.
        if (known == counts.end() || options.count(args[at]) != 0 || at + known->second >= args.size())
            return std::nullopt;
        // Indexing creates the entry even when there are no values to copy, which is what lets
        // callers detect a flag with count(). Values are copied unread, so "-5" is accepted here
        // and judged later by the number parsers.
        options[args[at]].assign(args.begin() + static_cast<long>(at) + 1,
                                 args.begin() + static_cast<long>(at + 1 + known->second));
        at += 1 + known->second;
    }
    return options;
}

// The flask layers of an item flask's art at a fixed fill, for the picture.
class FlaskDrawing final : public UI::Frame {
public:
    FlaskDrawing(UI::ImageReference image, const UI::FlaskRects& rects, float fill)
        : image_(std::move(image)), rects_(rects), fill_(fill)
    {
    }
    // The layers cover the frame's own size, so the size the caller sets decides how large the
    // flask is drawn.
    void DrawBorder(const UI::DrawContext& context) override
    {
        UI::DrawFlaskLayers(context, image_, rects_, fill_, {0.0f, 0.0f}, {GetWidth(), GetHeight()}, false);
    }

private:
    UI::ImageReference image_;
    UI::FlaskRects rects_;
    // The same fill that Flask prints, so the picture and the figures describe one state.
    float fill_;
};

// The indices of the linked sockets, sorted so that the text does not depend on the order in which
// Links() lists them: links to 2 and 0 give "0,2". A socket without links gives "-", which keeps
// the column filled.
std::string Links(const UI::Socket& socket)
{
    std::vector<uint32_t> indices;
    for (const UI::Socket* link : socket.Links()) indices.push_back(link->Index());
    std::sort(indices.begin(), indices.end());
    if (indices.empty()) return "-";
    std::string text;
    for (const uint32_t index : indices) text += (text.empty() ? "" : ",") + std::to_string(index);
    return text;
}

}  // namespace

// Lays the sockets out in a real SocketDisplay and prints what the controls report after one
// update, so the UI runs even when no picture was asked for.
int Sockets(const std::vector<std::string>& args)
{
    const auto options = Options(args, {{"--cell", 1}, {"--width", 1}, {"--groups", 1}, {"--colours", 1},
                                        {"--held", 1}, {"--screenshot", 1}});
    if (!options) return VerbUsage("sockets");
    // Checked before the at() calls below, which would throw on a missing option outside the try
    // block.
    for (const char* required : {"--cell", "--width", "--groups", "--colours"})
        if (options->count(required) == 0) return VerbUsage("sockets");
    const auto cell = FiniteNumber(options->at("--cell")[0]);
    const auto width = WholeNumber(options->at("--width")[0], 1, 16);
    // Group sizes are stored as uint8_t below, so the bound of 255 keeps the cast from changing
    // them.
    const auto groups = NumberList(options->at("--groups")[0], 0, 255);
    const auto colours = NumberList(options->at("--colours")[0], INT32_MIN, INT32_MAX);
    // Stays empty without --held, which is not the same as 0: any value given, 0 included, leads
    // to DimIncompatible.
    std::optional<long long> held;
    if (options->count("--held") != 0) {
        held = WholeNumber(options->at("--held")[0], INT32_MIN, INT32_MAX);
        if (!held) return VerbUsage("sockets");
    }
    // The limit of six colours must hold before the loop below writes layout.colours by index. A
    // cell size of zero is accepted, a negative one is not.
    if (!cell || *cell < 0.0f || !width || !groups || !colours || colours->size() > 6) return VerbUsage("sockets");
    const std::string screenshot = options->count("--screenshot") != 0 ? options->at("--screenshot")[0] : "";

    UI::SocketLayout layout;
    for (const long long size : *groups) layout.groups.push_back(static_cast<uint8_t>(size));
    for (size_t k = 0; k < colours->size(); ++k) layout.colours[k] = static_cast<int32_t>((*colours)[k]);
    try {
        const Tools::ProcessPackScope scope(L"");
        RunOnUi(screenshot, [&](UI::UIRoot& root) {
            // The item's cells behind the sockets, as an item control lays them over its art.
            auto* cells = new UI::Frame();
            cells->SetBackgroundColour(0xFF202838u);
            // The backing frame is three cells high whatever the layout: a width of 2 with cells
            // of 50 gives 100 by 150.
            const float rows = 3.0f;
            cells->SetSize(*cell * static_cast<float>(*width), *cell * rows);
            cells->SetPosition(20.0f, 20.0f);
            root.GetRootFrame()->Children().Append(cells);
            auto* display = new UI::SocketDisplay(false);
            cells->Children().Append(display);
            display->SetCellSize(*cell);
            display->SetSocketLayout(layout, static_cast<uint32_t>(*width));
            display->SetVisible(true);
            if (held) display->DimIncompatible(static_cast<int32_t>(*held));
            // The positions are read only after this update, once the size, layout, visibility and
            // dimming have been set.
            root.Update(0);
            for (const UI::Socket* socket : display->AllSockets())
                std::printf("socket %u %g %g colour %d links %s dimmed %d\n", socket->Index(),
                            static_cast<double>(socket->GetX()), static_cast<double>(socket->GetY()), socket->Colour(),
                            Links(*socket).c_str(), socket->Dimmed() ? 1 : 0);
            std::fflush(stdout);
        });
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Works out the fill and the liquid's rectangles without the UI; the content is opened only if a
// picture is wanted.
int Flask(const std::vector<std::string>& args)
{
    const auto options = Options(args, {{"--charges", 1}, {"--per-use", 1}, {"--stat756", 1}, {"--max-charges", 1},
                                        {"--local19", 1}, {"--local397", 1}, {"--consts", 4}, {"--size", 2},
                                        {"--screenshot", 1}});
    if (!options) return VerbUsage("flask");
    for (const char* required : {"--charges", "--per-use", "--stat756", "--max-charges", "--local19", "--local397",
                                 "--consts", "--size"})
        if (options->count(required) == 0) return VerbUsage("flask");
    const auto charges = WholeNumber(options->at("--charges")[0], 0, UINT32_MAX);
    const auto perUse = WholeNumber(options->at("--per-use")[0], 0, UINT32_MAX);
    const auto stat = WholeNumber(options->at("--stat756")[0], INT32_MIN, INT32_MAX);
    const auto typeMax = WholeNumber(options->at("--max-charges")[0], INT32_MIN, INT32_MAX);
    const auto local19 = WholeNumber(options->at("--local19")[0], INT32_MIN, INT32_MAX);
    const auto local397 = WholeNumber(options->at("--local397")[0], INT32_MIN, INT32_MAX);
    std::vector<float> consts;
    // A malformed constant is skipped here and caught by the size check below: Options guarantees
    // four texts, so fewer than four numbers means one was bad.
    for (const std::string& text : options->at("--consts"))
        if (const auto value = FiniteNumber(text)) consts.push_back(*value);
    const auto w = FiniteNumber(options->at("--size")[0]);
    const auto h = FiniteNumber(options->at("--size")[1]);
    if (!charges || !perUse || !stat || !typeMax || !local19 || !local397 || consts.size() != 4 || !w || !h ||
        *w < 0.0f || *h < 0.0f)
        return VerbUsage("flask");

    const UI::FlaskRects rects = UI::ComputeFlaskRects(consts[0], consts[1], consts[2], consts[3]);
    // The maximum is derived from the two local values and the type's own maximum, and has to be
    // known before FlaskFill can relate the charges to it.
    const uint32_t maximum = Items::MaxCharges(static_cast<int32_t>(*local19), static_cast<int32_t>(*local397),
                                               static_cast<int32_t>(*typeMax));
    const float fill = UI::FlaskFill(static_cast<uint32_t>(*charges), static_cast<uint32_t>(*perUse),
                                     static_cast<int32_t>(*stat), maximum);
    std::printf("fill %.4f\n", static_cast<double>(fill));
    UI::LiquidLayer liquid;
    // `liquid` is read only when FlaskLiquid returns true; otherwise the line says "none".
    if (UI::FlaskLiquid(rects, fill, {0.0f, 0.0f}, {*w, *h}, liquid)) {
        std::printf("liquid %.2f %.2f %.2f %.2f -> %.2f %.2f %.2f %.2f\n", static_cast<double>(liquid.source[0]),
                    static_cast<double>(liquid.source[1]), static_cast<double>(liquid.source[2]),
                    static_cast<double>(liquid.source[3]), static_cast<double>(liquid.destination.left),
                    static_cast<double>(liquid.destination.top), static_cast<double>(liquid.destination.right),
                    static_cast<double>(liquid.destination.bottom));
    } else {
        std::printf("liquid none\n");
    }
    // Flushed before the picture is attempted, so the figures are already out if drawing fails and
    // the verb returns 1.
    std::fflush(stdout);
    if (options->count("--screenshot") == 0) return 0;
    try {
        const Tools::ProcessPackScope scope(L"");
        RunOnUi(options->at("--screenshot")[0], [&](UI::UIRoot& root) {
            auto* flask = new FlaskDrawing(UI::GetImageReference(L"Art/2DArt/UIImages/Items/SampleFlask"), rects, fill);
            flask->SetSize(*w, *h);
            flask->SetPosition(20.0f, 20.0f);
            root.GetRootFrame()->Children().Append(flask);
            root.Update(0);
        });
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Prints where PlaceTooltipGroup puts a tooltip group for the given item, main and group
// rectangles and screen size.
int Place(const std::vector<std::string>& args)
{
    const auto options = Options(args, {{"--item", 4}, {"--main", 4}, {"--group", 4}, {"--screen", 2}});
    // Options refuses unknown and repeated names, so four entries can only be the four listed
    // here, each with its full number of values. The indexing below relies on that.
    if (!options || options->size() != 4) return VerbUsage("place");
    std::map<std::string, std::vector<float>> values;
    for (const auto& [name, texts] : *options)
        for (const std::string& text : texts) {
            const auto value = FiniteNumber(text);
            if (!value) return VerbUsage("place");
            values[name].push_back(*value);
        }
    const auto& i = values["--item"];
    const auto& m = values["--main"];
    const auto& g = values["--group"];
    const auto& s = values["--screen"];
    // The item comes as x, y, width, height and is turned into edges: 10 20 50 60 becomes 10, 20,
    // 60, 80. The main and group numbers are passed on as given.
    const UI::PointF at = UI::PlaceTooltipGroup({i[0], i[1], i[0] + i[2], i[1] + i[3]}, {m[0], m[1], m[2], m[3]},
                                                {g[0], g[1], g[2], g[3]}, {s[0], s[1]});
    std::printf("group %.2f %.2f\n", static_cast<double>(at.x), static_cast<double>(at.y));
    return 0;
}

namespace {

// The sample items the picture's grid holds: path, column, row.
struct SampleItem {
    const wchar_t* path;
    int32_t x, y;
};
// The order matters: it fixes the item ids, starting at 1, and when several samples have the held
// size the first one placed is taken.
constexpr SampleItem GridSamples[] = {
    {L"Metadata/Items/Weapons/OneHandSwords/RustedBlade", 0, 0},
    {L"Metadata/Items/Armours/Helmets/LeatherCap", 3, 1},
    {L"Metadata/Items/Currency/ScrollOfWisdom", 6, 0},
    {L"Metadata/Items/Flasks/SmallLifeFlask", 8, 2},
    {L"Metadata/Items/Gems/SkillGemSpark", 10, 4},
};

// A grid of the sample items, the cursor holding the first of the held size by
// reference from it: the session and cursor outlive the picture's drawing.
class GridPicture {
public:
    // Fills the inventory with the samples, then registers itself as the source of the held
    // cursor.
    GridPicture(uint32_t width, uint32_t height, uint32_t heldW, uint32_t heldH, int32_t mode)
        : session_(world_, Network::SocketStream::InMemory(), 1, L"Tool",
                   Network::SessionKeyBlock(std::array<uint8_t, 64>{}))
    {
        Items::InventoryGrid::Header header;
        header.width = width;
        header.height = height;
        auto inventory = std::make_shared<Items::InventoryGrid>(header);
        session_.Inventories(0).ApplyAdd(1, inventory, 0, 0);
        uint32_t id = 1;
        for (const SampleItem& sample : GridSamples) {
            auto placed = std::make_shared<Items::PlacedItem>();
            placed->itemId = id;
            placed->item = std::make_shared<Items::Item>(
                Items::GetItemObjectType(sample.path, Resource::GetDefaultResourceManager()));
            placed->PlaceAt(sample.x, sample.y);
            // A sample that PlaceItem refuses cannot become the held item, yet it still uses up
            // its id, so ids follow the position in GridSamples.
            if (inventory->PlaceItem(placed) && held_ == nullptr && placed->item->Width() == heldW &&
                placed->item->Height() == heldH) {
                held_ = placed->item.get();
                heldId_ = id;
            }
            ++id;
        }
        // The source captures `this` and reads held_ when it is called, so the object must stay at
        // its address until the destructor unregisters it. With no sample of the held size the
        // mode is forced to 0.
        UI::SetHeldCursorSource(this, [this, mode] {
            UI::HeldCursor cursor{held_ != nullptr ? mode : 0, held_, heldId_, false, 0};
            // The same 1 that ApplyAdd receives above and the grid control receives in Build; the
            // three must stay equal.
            cursor.inventoryId = 1;
            return cursor;
        });
    }
    ~GridPicture()
    {
        // Unregistered before the inventories are cleared, because the source hands out a pointer
        // to an item placed in them.
        UI::ClearHeldCursorSource(this);
        session_.Inventories(0).Clear();
    }
    // A copy would carry held_ into another object's items, and its destructor would clear a
    // source it never registered.
    GridPicture(const GridPicture&) = delete;
    GridPicture& operator=(const GridPicture&) = delete;

    // The grid at (x, y) units, the mouse at the pixel position.
    void Build(UI::UIRoot& root, float cellSize, UI::PointF position, UI::PointF mouse, bool border)
    {
        auto* grid = new UI::InventoryGridControl(session_, true, 1);
        root.GetRootFrame()->Children().Append(grid);
        grid->SetCellSize(cellSize);
        if (border) grid->LoadGridBorder(L"12x5");
        grid->SetPosition(position.x, position.y);
        // Set before the update, so that the update already runs with the mouse at its place.
        root.SetMousePosition(mouse);
        root.Update(0);
    }

private:
    // Declared before session_, which is constructed from it; members are initialised in
    // declaration order.
    InGame::ClientWorld world_;
    Network::InstanceSession session_;
    // Borrowed from a placed item, not owned.
    const Items::Item* held_ = nullptr;
    uint32_t heldId_ = 0;
};

}  // namespace

// Prints the cell ComputeHoveredCell finds under the mouse for a held item of the given size, then
// optionally draws a grid of the same size.
int Cell(const std::vector<std::string>& args)
{
    const auto options = Options(args, {{"--grid", 1}, {"--cell", 1}, {"--scale", 1}, {"--pos", 2}, {"--mouse", 2},
                                        {"--held", 2}, {"--mode", 1}, {"--single", 0}, {"--screenshot", 1}});
    if (!options) return VerbUsage("cell");
    for (const char* required : {"--grid", "--cell", "--scale", "--pos", "--mouse", "--held", "--mode"})
        if (options->count(required) == 0) return VerbUsage("cell");
    const std::string& grid = options->at("--grid")[0];
    const size_t by = grid.find('x');
    if (by == std::string::npos) return VerbUsage("cell");
    const auto width = WholeNumber(grid.substr(0, by), 1, 255);
    // Whatever follows the first x must be a whole number, so "12x5" passes and "12x5x" is
    // refused.
    const auto height = WholeNumber(grid.substr(by + 1), 1, 255);
    const auto cell = FiniteNumber(options->at("--cell")[0]);
    const auto scale = FiniteNumber(options->at("--scale")[0]);
    const auto mode = WholeNumber(options->at("--mode")[0], 0, 4);
    std::vector<float> numbers;
    // The order of this list, not that of the command line, fixes the layout of `numbers`: the
    // grid's position at 0 and 1, the mouse at 2 and 3.
    for (const char* name : {"--pos", "--mouse"})
        for (const std::string& text : options->at(name)) {
            const auto value = FiniteNumber(text);
            if (!value) return VerbUsage("cell");
            numbers.push_back(*value);
        }
    const auto heldW = WholeNumber(options->at("--held")[0], 0, 255);
    const auto heldH = WholeNumber(options->at("--held")[1], 0, 255);
    if (!width || !height || !cell || !(*cell > 0.0f) || !scale || !(*scale > 0.0f) || !mode || !heldW || !heldH)
        return VerbUsage("cell");
    const UI::HoveredCell at = UI::ComputeHoveredCell(
        {numbers[2], numbers[3]}, *scale, {numbers[0], numbers[1]}, *cell, static_cast<uint32_t>(*heldW),
        static_cast<uint32_t>(*heldH), static_cast<uint32_t>(*width), static_cast<uint32_t>(*height),
        static_cast<int32_t>(*mode), options->count("--single") != 0);
    std::printf("cell %d %d raw %d %d snapped %d %d\n", at.x, at.y, at.rawX, at.rawY, static_cast<int>(at.snapped.x),
                static_cast<int>(at.snapped.y));
    std::fflush(stdout);
    if (options->count("--screenshot") == 0) return 0;
    try {
        const Tools::ProcessPackScope scope(L"");
        // Created before the picture, which looks up item types in its constructor, and so
        // destroyed after it.
        const Items::ItemObjectTypes items;
        GridPicture picture(static_cast<uint32_t>(*width), static_cast<uint32_t>(*height),
                            static_cast<uint32_t>(*heldW), static_cast<uint32_t>(*heldH), static_cast<int32_t>(*mode));
        RunOnUi(options->at("--screenshot")[0], [&](UI::UIRoot& root) {
            // The border loaded by Build is the 12x5 one, so it is requested for a grid of exactly
            // that size.
            picture.Build(root, *cell, {numbers[0], numbers[1]}, {numbers[2], numbers[3]}, *width == 12 && *height == 5);
        });
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Prints the name of the action DecideItemClick chooses for a button, the modifier keys and the
// item's state.
int Click(const std::vector<std::string>& args)
{
    const auto options = Options(args, {{"--button", 1}, {"--shift", 0}, {"--alt", 0}, {"--ctrl", 0}, {"--usable", 1},
                                        {"--flagged", 0}, {"--holding", 0}});
    if (!options || options->count("--button") == 0) return VerbUsage("click");
    const auto button = WholeNumber(options->at("--button")[0], 0, 16);
    if (!button) return VerbUsage("click");
    // Three states: -1 when --usable is absent, 0 for a given 0, and 1 for any other accepted
    // number, so --usable 7 counts as 1.
    int32_t useType = -1;
    if (options->count("--usable") != 0) {
        const auto value = WholeNumber(options->at("--usable")[0], 0, 1000000);
        if (!value) return VerbUsage("click");
        useType = *value == 0 ? 0 : 1;
    }
    const auto has = [&](const char* name) { return options->count(name) != 0; };
    const UI::ItemClick click = UI::DecideItemClick(static_cast<int32_t>(*button), has("--shift"), has("--alt"),
                                                    has("--ctrl"), has("--flagged"), has("--holding"), useType);
    std::printf("%ls\n", UI::ItemClickName(click));
    return 0;
}

}  // namespace ItemTool
