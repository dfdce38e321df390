// The world map verbs of dkrsocial, over the pins' own rules.
//   pin: a pin of N areas (one town with --town), whose waypoint area is the I-th area with
//        a waypoint, revealed by the --reveal ids and visited by --visit, under the set
//        flags and activated waypoint bits: "hidden" or its image name, then " red"
//        without areas. A flag id outside 1 to 512 in --reveal or --visit counts as unset
//        (the log says so).
//   pins: "pin ROW IMAGE" for each pin of the act in the content of the current folder
//        ("hidden" for IMAGE while hidden).
#include "MapVerbs.h"

#include "data/QuestTables.h"
#include "data/TableWriter.h"
#include "ingameui/social/MapPin.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "support/ToolArgs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace SocialTool {

namespace {

// "1,2,3" as numbers in [low, high]; none for an empty item or a bad number.
std::optional<std::vector<uint32_t>> NumberList(const std::string& text, long long low, long long high)
{
    std::vector<uint32_t> values;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const auto value = Tools::WholeNumber(text.substr(start, comma - start), low, high);
        if (!value) return std::nullopt;
        values.push_back(static_cast<uint32_t>(*value));
        start = comma + 1;
    }
    return values;
}

struct MapOptions {
    std::optional<long long> difficulty, areas, waypointBit, visit, act;
    bool town = false;
    std::vector<uint32_t> reveal, flags, waypoints;
};

// Reads the options the verb allows; false on anything else.
bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed, MapOptions& out)
{
    const auto allows = [&](const std::string& word) {
        return std::find(allowed.begin(), allowed.end(), word) != allowed.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!allows(word)) return false;
        if (word == "--town") {
            out.town = true;
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[++i];
        std::optional<std::vector<uint32_t>> list;
        if (word == "--difficulty") out.difficulty = Tools::WholeNumber(value, 0, 255);
        else if (word == "--areas") out.areas = Tools::WholeNumber(value, 0, 64);
        else if (word == "--waypoint-bit") out.waypointBit = Tools::WholeNumber(value, 0, 1023);
        else if (word == "--visit") out.visit = Tools::WholeNumber(value, 0, 0xFFFFFFFFll);
        else if (word == "--act") out.act = Tools::WholeNumber(value, 0, 255);
        else if (word == "--reveal" && (list = NumberList(value, 0, 0xFFFFFFFFll))) out.reveal = *list;
        else if (word == "--flags" && (list = NumberList(value, 1, Data::MaxQuestFlagId))) out.flags = *list;
        else if (word == "--waypoints" && (list = NumberList(value, 0, Data::WaypointSetBits - 1))) out.waypoints = *list;
        else return false;
        if ((word == "--difficulty" && !out.difficulty) || (word == "--areas" && !out.areas) ||
            (word == "--waypoint-bit" && !out.waypointBit) || (word == "--visit" && !out.visit) ||
            (word == "--act" && !out.act))
            return false;
    }
    return true;
}

std::array<uint8_t, Data::QuestFlagSetBytes> FlagBytes(const std::vector<uint32_t>& flags)
{
    std::array<uint8_t, Data::QuestFlagSetBytes> set{};
    for (uint32_t flag : flags) set[(flag - 1) / 8] |= uint8_t(1u << ((flag - 1) % 8));
    return set;
}

Data::WaypointSet WaypointBits(const std::vector<uint32_t>& bits)
{
    Data::WaypointSet set{};
    for (uint32_t bit : bits) set[bit / 64] |= uint64_t{1} << (bit % 64);
    return set;
}

std::string Image(const std::wstring& name)
{
    return name.empty() ? std::string("hidden") : Platform::Utf8FromWide(name);
}

}  // namespace

int PinVerb(const std::vector<std::string>& args)
{
    MapOptions o;
    if (!ReadOptions(args, {"--difficulty", "--areas", "--town", "--waypoint-bit", "--reveal", "--visit", "--flags",
                            "--waypoints"},
                     o) ||
        !o.difficulty || !o.areas)
        return 2;
    const uint32_t difficulty = static_cast<uint32_t>(*o.difficulty);
    const uint32_t areaCount = static_cast<uint32_t>(*o.areas);

    // The areas: waypoint areas 0 to I (the last is the pin's), then the pin's own N.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    Data::TableWriter areas(Data::WorldAreas_Row::RowBytes);
    const auto addArea = [&](bool town, bool waypoint) {
        const uint32_t r = areas.AddRow();
        areas.String(r, 0, L"area" + std::to_wstring(r));
        areas.String(r, 4, L"Area " + std::to_wstring(r));
        areas.U8(r, 12, town ? 1 : 0);
        areas.U8(r, 13, waypoint ? 1 : 0);
        areas.RefList(r, 14, {});
        areas.U32(r, 22, 1);
        areas.U32(r, 31, r + 1);
        areas.RefList(r, 35, {});
        areas.String(r, 51, L"");
        areas.String(r, 63, L"");
        areas.RefList(r, 71, {});
        areas.U32(r, 79, Data::NoRowIndex);
        areas.Ref(r, 83, Data::NoRowIndex);
        areas.RefList(r, 107, {});
        areas.RefList(r, 115, {});
        return r;
    };
    uint32_t waypointArea = Data::NoRowIndex;
    if (o.waypointBit)
        for (long long i = 0; i <= *o.waypointBit; ++i) waypointArea = addArea(false, true);
    std::vector<uint32_t> own;
    for (uint32_t i = 0; i < areaCount; ++i) own.push_back(addArea(o.town && areaCount == 1, false));
    const auto areaTable = Data::GetTableFromBytes<Data::WorldAreas_Row>(manager, areas.Bytes());

    Data::TableWriter pins(Data::MapPins_Row::RowBytes);
    const uint32_t r = pins.AddRow();
    pins.String(r, 0, L"pin");
    for (const uint32_t at : {12u, 68u, 76u}) pins.Ref(r, at, Data::NoRowIndex);
    for (const uint32_t at : {20u, 52u, 60u}) pins.RefList(r, at, {});
    static constexpr uint32_t kAreasAt[] = {20, 60, 52};
    static constexpr uint32_t kWaypointAt[] = {12, 68, 76};
    if (difficulty >= 1 && difficulty <= 3) {
        pins.RefList(r, kAreasAt[difficulty - 1], own);
        pins.Ref(r, kWaypointAt[difficulty - 1], waypointArea);
    }
    pins.String(r, 28, L"Pin");
    pins.String(r, 32, L"");
    pins.U32List(r, 36, o.reveal);
    // Without --visit the pin's visit flag is one the player does not have.
    uint32_t visit = 1;
    while (std::find(o.flags.begin(), o.flags.end(), visit) != o.flags.end()) ++visit;
    pins.U32(r, 44, o.visit ? static_cast<uint32_t>(*o.visit) : visit);
    pins.I32(r, 48, 1);
    pins.String(r, 84, L"");
    const auto pinTable = Data::GetTableFromBytes<Data::MapPins_Row>(manager, pins.Bytes());

    const auto flags = FlagBytes(o.flags);
    const Data::MapPins_Row& pin = pinTable->Rows()[0];
    std::cout << Image(UI::PinImageName(difficulty, Data::QuestFlagSet(flags), pin, WaypointBits(o.waypoints)))
              << (Data::PinAreasFor(pin, difficulty).empty() ? " red" : "") << "\n";
    (void)areaTable;
    return 0;
}

int PinsVerb(const std::vector<std::string>& args)
{
    MapOptions o;
    if (!ReadOptions(args, {"--act", "--difficulty", "--flags", "--waypoints"}, o) || !o.act || !o.difficulty)
        return 2;
    const uint32_t difficulty = static_cast<uint32_t>(*o.difficulty);
    Data::TableHandle<Data::MapPins_Row> pins;
    try {
        pins = Data::GetMapPinsTable(Resource::GetDefaultResourceManager());
    } catch (const std::exception& error) {
        std::cerr << "dkrsocial: " << error.what() << "\n";
        return 1;
    }
    const auto flags = FlagBytes(o.flags);
    const Data::WaypointSet set = WaypointBits(o.waypoints);
    for (uint32_t i = 0; i < pins->RowCount(); ++i) {
        const Data::MapPins_Row& pin = pins->Rows()[i];
        if (pin.Act != *o.act) continue;
        std::cout << "pin " << i << " " << Image(UI::PinImageName(difficulty, Data::QuestFlagSet(flags), pin, set))
                  << "\n";
    }
    return 0;
}

}  // namespace SocialTool
