// The description file: UTF-8, one entry a line, fields separated by tabs, "\n" in a text
// a line break; blank lines are skipped.
//   rarity N | name T | typeline T | flag unusable|unidentified|mirrored
//   property|requirement|secondary|nextlevel KIND PROGRESS LABEL [VKIND VTEXT]...
//   mod|identified|effect|skill|flavour|description T
//   cost COUNT NAME HELD   (NAME's base type; HELD of it in the stand-in inventory set)
#include "TooltipCommand.h"
#include "VerbUsage.h"

#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/UiScreenshot.h"

#include "Resource/ResourceManager.h"
#include "Resource/GraphicsResourceManager.h"
#include "data/BaseItemTypes.h"
#include "data/DataTable.h"
#include "file/FileAccess.h"
#include "ingameui/items/ItemTooltip.h"
#include "items/Components.h"
#include "items/Item.h"
#include "objects/components/InventoryGrid.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "ui/ControlTypes.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ItemTool {

namespace {

std::wstring Text(const std::string& field)
{
    std::wstring text = Platform::WideFromUtf8(field);
    // Looks for a backslash followed by n, two characters, and puts one line break in their place.
    // The search goes on just after it. There is no way to write a literal backslash and n in a
    // text.
    for (size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1)) text.replace(at, 2, L"\n");
    return text;
}

// Accepts only a field that is a number from first to last character. A leading space or plus
// sign, a value out of range for T, and a minus sign with an unsigned T are all refused.
template <class T> bool Number(const std::string& field, T& value)
{
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    return ec == std::errc() && ptr == end && !field.empty();
}

bool Float(const std::string& field, float& value)
{
    if (field.empty()) return false;
    std::istringstream in(field);
    // The classic locale fixes the decimal point as ".", whatever locale the process runs under.
    in.imbue(std::locale::classic());
    in >> value;
    // Anything left after the number, as in "0.5x", makes the peek differ from end of file and the
    // field is refused.
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

// One entry into the description; an empty string, else what is wrong with it.
std::string ReadEntry(const std::vector<std::string>& f, TooltipFile& file)
{
    Items::ItemDescription& d = file.description;
    // The caller must pass at least one field, since the key is read without a check.
    const std::string& key = f[0];
    const auto count = [&](size_t n) { return f.size() == n; };
    if (key == "rarity") {
        if (!count(2)) return "rarity takes one number";
        int32_t rarity = 0;
        if (!Number(f[1], rarity) || rarity < 0 || rarity > 6) return "rarity " + f[1] + " is not 0 to 6";
        d.rarity = rarity;
        return "";
    }
    // Picks the target by key so that all single texts share one path below. Giving such an entry
    // twice keeps the last text.
    std::wstring* text = key == "name" ? &d.name
                         : key == "typeline" ? &d.typeLine
                         : key == "skill" ? &d.skillDescription
                         : key == "flavour" ? &d.flavourText
                         : key == "description" ? &d.descriptionText
                                                : nullptr;
    // These keys add to a list instead, so repeated entries pile up in file order.
    std::vector<std::wstring>* list = key == "mod" ? &d.implicitTexts
                                      : key == "identified" ? &d.explicitTexts
                                      : key == "effect" ? &d.effectTexts
                                                        : nullptr;
    if (text != nullptr || list != nullptr) {
        if (!count(2)) return key + " takes one text";
        if (text != nullptr) *text = Text(f[1]);
        else list->push_back(Text(f[1]));
        return "";
    }
    if (key == "flag") {
        if (!count(2)) return "flag takes one word";
        bool* flag = f[1] == "unusable" ? &d.unusable
                     : f[1] == "unidentified" ? &d.unidentified
                     : f[1] == "mirrored" ? &d.mirrored
                                          : nullptr;
        if (flag == nullptr) return "unknown flag " + f[1];
        *flag = true;
        return "";
    }
    std::vector<Items::DescriptionLine>* lines = key == "property" ? &d.properties
                                                 : key == "requirement" ? &d.requirements
                                                 : key == "secondary" ? &d.progress
                                                 : key == "nextlevel" ? &d.nextLevelRequirements
                                                                      : nullptr;
    if (lines != nullptr) {
        // Key, kind, progress and label make four fields, and each value adds two, so valid counts
        // are 4, 6, 8 and so on. Five fields would be a value kind without its text.
        if (f.size() < 4 || f.size() % 2 != 0) return key + " takes KIND PROGRESS LABEL and VKIND VTEXT pairs";
        Items::DescriptionLine line(0, L"");
        if (!Number(f[1], line.kind)) return "bad kind " + f[1];
        if (!Float(f[2], line.progress)) return "bad progress " + f[2];
        line.label = Text(f[3]);
        for (size_t i = 4; i < f.size(); i += 2) {
            int32_t kind = 0;
            if (!Number(f[i], kind)) return "bad value kind " + f[i];
            // Kinds 1 and 2 each switch on one of the constructor's two flags. Any other number
            // leaves both off, but is still kept as the colour kind.
            Items::DescriptionValue value(Text(f[i + 1]), kind == 1, kind == 2);
            value.colourKind = kind;
            line.values.push_back(std::move(value));
        }
        // Added only once every pair has been read, so a bad entry leaves no partial line in the
        // description.
        lines->push_back(std::move(line));
        return "";
    }
    if (key == "cost") {
        if (!count(4)) return "cost takes COUNT NAME HELD";
        TooltipFile::Cost cost;
        if (!Number(f[1], cost.count)) return "bad count " + f[1];
        if (!Number(f[3], cost.held)) return "bad held count " + f[3];
        cost.name = Text(f[2]);
        // Only the name is stored here. HoldCosts looks it up later, when the content is open, so
        // an unknown name is reported there without a line number.
        file.costs.push_back(std::move(cost));
        return "";
    }
    return "unknown entry " + key;
}

// The base item type of that name, through the content's types.
Items::ItemObjectTypeHandle TypeNamed(const std::wstring& name)
{
    const auto table = Data::GetBaseItemTypesTable(Resource::GetDefaultResourceManager());
    // The name must match exactly, including case, and if several rows share it the first one
    // wins.
    for (const Data::BaseItemTypes_Row& row : table->Rows())
        if (std::wstring(row.Name) == name)
            return Items::GetItemObjectType(std::wstring(row.Id), Resource::GetDefaultResourceManager());
    throw std::runtime_error("no base item type named " + Platform::Utf8FromWide(name));
}

// The most single items one price line may ask the stand-in set to hold.
constexpr uint32_t kMostHeldSingles = 10000;

// The stand-in inventory set: one inventory per price, holding its count of the type in
// one stack (or that many single items when the type does not stack), each inventory
// made as large as its items need: rows of up to 12 items of the type's size.
void HoldCosts(const TooltipFile& file, Items::ItemDescription& d, Game::InventorySet& set)
{
    // Both counters run on across all prices, so no two inventories and no two items in the set
    // share an id.
    uint32_t inventoryId = 1, itemId = 1;
    for (const TooltipFile::Cost& cost : file.costs) {
        const Items::ItemObjectTypeHandle type = TypeNamed(cost.name);
        d.costs.push_back({type, cost.count});
        const Items::Item sample(type);
        const bool stacks = sample.HasStack();
        // The limit concerns single items only, as each becomes an object of its own and enlarges
        // the grid. A stack is one item whatever its count.
        if (!stacks && cost.held > kMostHeldSingles)
            throw std::runtime_error("cost " + Platform::Utf8FromWide(cost.name) + " holds " +
                                     std::to_string(cost.held) + " single items, more than " +
                                     std::to_string(kMostHeldSingles));
        // A stacking type held 40 times is one item, and held 0 times none. A type that does not
        // stack and is held 25 times is 25 items.
        const uint32_t items = stacks ? (cost.held > 0 ? 1 : 0) : cost.held;
        // At least one cell each way, so a zero size cannot produce an empty grid.
        const uint32_t width = std::max(sample.Width(), 1u), height = std::max(sample.Height(), 1u);
        const uint32_t perRow = 12;
        Items::InventoryGrid::Header header;
        header.width = perRow * width;
        // Rounds up to whole rows and keeps at least one. For 25 items of 2 by 3 cells, (25 + 11)
        // / 12 gives 3 rows, so the grid is 24 wide and 9 high. With nothing held there is still
        // one empty row.
        header.height = std::max((items + perRow - 1) / perRow, 1u) * height;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        set.ApplyAdd(inventoryId++, grid, 0, 0);
        for (uint32_t i = 0; i < items; ++i) {
            auto item = std::make_shared<Items::Item>(type);
            if (stacks) item->Get<Items::Stack>()->value = cost.held;
            auto placed = std::make_shared<Items::PlacedItem>();
            placed->itemId = itemId++;
            placed->item = std::move(item);
            // Fills rows from left to right. With items of 2 by 3 cells, item 13 is second in the
            // second row, at column 2 and row 3.
            placed->PlaceAt(int32_t(i % perRow * width), int32_t(i / perRow * height));
            if (!grid->PlaceItem(placed)) throw std::runtime_error("the stand-in inventory is full");
        }
    }
}

// Turns a failed result into an exception naming the step, which the verbs print before returning
// 1.
void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace


// Calls build with the root of a UI on a 1280 by 720 device, through the screenshot helper when a
// path is given and on a local device otherwise. Both use the same size, so the layout does not
// depend on whether a picture is taken. Failures are thrown, so callers need a try block and an
// open resource pack.
void RunOnUi(const std::string& screenshot, const std::function<void(UI::UIRoot&)>& build)
{
    if (!screenshot.empty()) {
        Tools::DrawUiScreenshot(1280, 720, [&](Platform::Device& device) { Tools::OnUiDevice(device, true, build); },
                                screenshot);
    } else {
        // This branch loads the UI settings itself before making the device. Any result but zero
        // stops the run.
        const int result = UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml");
        if (result != 0) throw std::runtime_error("settings result " + std::to_string(result));
        Platform::Device device;
        Check(device.Reset(Platform::SurfaceDescription{1280, 720, Platform::D3DFMT_A8R8G8B8, 0}), "device reset");
        Tools::OnUiDevice(device, false, build);
    }
    // Reached after either branch, when the local device has already been destroyed. It clears the
    // process-wide image definitions and manager state, so that a later call does not start from
    // what this one left.
    UI::ClearImageDefinitions();
    UI::GetUIManager().Reset();
}


// Stops at the first bad entry and names its line. Entries read before it stay in the file object,
// so after a false return the caller should drop it. An empty text succeeds and changes nothing.
bool ReadTooltipFile(const std::string& text, TooltipFile& file, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    // Blank lines are counted too, so the reported number matches the line in a text editor.
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary mode, so Windows line ends leave a carriage return here. It
        // goes before the blank test, so a line holding nothing else is skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string problem = ReadEntry(Tools::TabFields(line), file);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}

int Tooltip(const std::vector<std::string>& args)
{
    std::string path, screenshot;
    uint32_t flags = 0;
    // A --screenshot with nothing after it falls to the next branch and is bad usage, as are
    // unknown options and a second path. If --screenshot is repeated, the last path counts.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hide-unusable") {
            flags |= UI::ItemTooltip::HideUnusableWarning;
        } else if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i].starts_with("--") || !path.empty()) {
            return VerbUsage("tooltip");
        } else {
            path = args[i];
        }
    }
    if (path.empty()) return VerbUsage("tooltip");
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::cerr << "error: cannot read " << path << "\n";
        return 1;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    TooltipFile file;
    std::string error;
    if (!ReadTooltipFile(bytes.str(), file, error)) {
        std::cerr << "error: " << error << "\n";
        return 1;
    }
    try {
        // The scope and the type registration come before the description and the set, which hold
        // item types. Locals are destroyed in reverse order, so those two outlast everything made
        // from them.
        const Tools::ProcessPackScope scope(L"");
        const Items::ItemObjectTypes registration;
        Items::ItemDescription description = file.description;
        Game::InventorySet set;
        // Adds the resolved costs to the copied description and fills the set, so it must run
        // before the tooltip is built from both.
        HoldCosts(file, description, set);
        RunOnUi(screenshot, [&](UI::UIRoot& root) {
            auto shared = std::make_shared<Items::ItemDescription>(description);
            auto* tooltip = new UI::ItemTooltip(nullptr, UI::DeferredItemDescription::Of(shared), flags);
            // No session: the price block reads the stand-in set.
            tooltip->SetCostInventories(&set);
            tooltip->SetPosition(20.0f, 20.0f);
            root.GetRootFrame()->Children().Append(tooltip);
            // The update runs with the tooltip in the tree and its set assigned; only then are its
            // lines read and printed.
            root.Update(0);
            for (const std::wstring& line : tooltip->Lines()) std::cout << Platform::Utf8FromWide(line) << "\n";
        });
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace ItemTool
