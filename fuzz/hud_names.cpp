// Fuzz target: arbitrary server names (UTF-16 from the input, split at NUL units) as the
// matches of the PvP match list and as the match of the matchmaking status, rebuilt,
// measured and laid out as the HUD shows them. Findings: a crash, a hang, an exception,
// or a row whose name is not the name that came.
#include "ingame/ClientWorld.h"
#include "ingameui/hud/PvPLobby.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/ImageReference.h"
#include "ui/UIRoot.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setting {
    Setting()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        // The art's textures are never loaded: no device is handed to the resources.
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 22);
        UI::DefineNumberConstant(L"$globalFontSizeMediumLarge", 28);
        UI::DefineNumberConstant(L"$globalFontSizeSmall", 18);
        UI::DefineColourConstant(L"$globalTitleTextColour", 0xFFE8B860u);
        const std::wstring sheet = L"Art/Fuzz.dds";
        for (const wchar_t* state : {L"Normal", L"Hover", L"Pressed"})
            for (const wchar_t* part : {L"Left", L"Middle", L"Right"})
                UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Buttons/GenericButton") + state + part,
                                            sheet, 0, 0, 16, 32);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/PvPMatchRowBackground", sheet, 0, 0, 672, 58);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/NPC/speechbar", sheet, 0, 0, 600, 58);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/NPC/divider", sheet, 0, 0, 600, 12);
        for (const wchar_t* part : {L"ScrollbarTrack", L"ScrollbarThumbTop", L"ScrollbarThumbMiddle", L"ScrollbarThumbBottom",
                                    L"ScrollbarUp", L"ScrollbarDown", L"CompactScrollbarUp", L"CompactScrollbarDown",
                                    L"CompactScrollbarEnd"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/") + part, sheet, 0, 0, 16, 16);
        std::array<uint8_t, 64> keys{};
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1u, L"Hero",
                                                             Network::SessionKeyBlock(keys));
        list = std::make_unique<UI::PvPMatchList>();
        list->SetSession(session.get());
        window = std::make_unique<UI::MatchmakingWindow>();
        window->SetSession(session.get());
    }
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    // Made once, as the HUD makes them. Each input fills the list and the status and
    // empties them again (the rows it made are taken down as a new match list takes
    // them): an input that ends holding more blocks than it found is run a second time
    // and the whole heap searched for a leak, a quarter of the run when each input left
    // its rows to the next.
    std::unique_ptr<UI::PvPMatchList> list;
    std::unique_ptr<UI::MatchmakingWindow> window;
};

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Made once, before the first input: its time is no input's (nor under -timeout).
Setting& TheSetting()
{
    static Setting setting;
    return setting;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setting& setting = TheSetting();
    std::vector<Network::PvpMatchRecord> matches(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = wchar_t(data[i] | data[i + 1] << 8);
        if (unit == 0 && matches.size() < 16) {
            matches.emplace_back();
            continue;
        }
        Network::PvpMatchRecord& match = matches.back();
        match.name.push_back(unit);
        match.levelCap = static_cast<uint16_t>(match.name.size() % 3);
        match.maxPartySize = static_cast<uint16_t>(data[i] & 3);
        match.difficulty = data[i + 1] & 3;
    }

    UI::PvPMatchList& list = *setting.list;
    list.SetMatches(matches);
    list.Rebuild();
    Check(list.List().GetItemCount() == static_cast<int32_t>(matches.size()));
    for (size_t i = 0; i < matches.size(); ++i) {
        UI::PvPMatchRow* row = list.Row(i);
        Check(row != nullptr);
        // A label keeps no text past its limit; any other name is kept as it came.
        Check(matches[i].name.size() > UI::RichText::kMaxLength || row->NameLabel().GetText() == matches[i].name);
        row->NameLabel().GetPlainText();
    }
    UI::UpdateControlTree(list, 1.0f, 0.1f);

    UI::MatchmakingWindow& window = *setting.window;
    window.SetStatus(matches.front().name, static_cast<uint32_t>(size));
    window.StatusLabel().GetPlainText();
    window.StatusLabel().MeasureLines();
    UI::UpdateControlTree(window, 1.0f, 0.1f);

    list.SetMatches({});
    list.Rebuild();
    window.SetStatus(std::wstring(), 0);
    return 0;
}
