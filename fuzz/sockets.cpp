// Fuzz target: the socket display of arbitrary "Sockets" contents. The first bytes are
// the cell size and the item's width, then the link-group sizes (any count, any size, so
// sums past six occur), six socket colours (any 32-bit value), a held gem colour, then
// pairs of bytes that hover and click points over the display with a cursor mode and
// button each. The display is rebuilt, dimmed, hovered and clicked; every socket must lie
// inside the item's cells and link only to a neighbour of its group. Findings: a crash,
// a hang, an exception or a broken layout.
#include "ingameui/items/SocketDisplay.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void DefineArt()
{
    static bool done = false;
    if (done) return;
    done = true;
    const std::wstring sheet = L"Art/2DArt/UIImages/SampleItemControls.dds";
    const std::wstring items = L"Art/2DArt/UIImages/Items/";
    for (const wchar_t* colour : {L"Red", L"Green", L"Blue", L"White"}) {
        UI::RegisterImageDefinition(items + L"Socket" + colour, sheet, 0, 0, 32, 32);
        UI::RegisterImageDefinition(items + L"ActiveSocketed" + colour, sheet, 0, 32, 20, 20);
        UI::RegisterImageDefinition(items + L"SupportSocketed" + colour, sheet, 0, 56, 20, 20);
    }
    UI::RegisterImageDefinition(items + L"SocketConnection", sheet, 128, 0, 24, 8);
    UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Glow01", sheet, 160, 0, 48, 48);
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return static_cast<int32_t>(value);
    }
    bool More() const { return at_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DefineArt();
    Reader in(data, size);
    const float cell = static_cast<float>(in.Byte());
    const uint32_t width = in.Byte() % 4 + 1;
    UI::SocketLayout layout;
    const uint8_t groups = in.Byte() % 10;
    for (uint8_t g = 0; g < groups; ++g) layout.groups.push_back(in.Byte());
    for (int32_t& colour : layout.colours) colour = in.Byte() < 200 ? in.Byte() % 7 : in.Int();
    const int32_t held = in.Byte() < 200 ? in.Byte() % 7 : in.Int();

    UI::SocketDisplay display(false);
    display.SetCellSize(cell);
    display.SetSocketLayout(layout, width);
    display.DimIncompatible(held);
    const auto sockets = display.AllSockets();
    if (sockets.size() > 6) std::abort();
    for (size_t k = 0; k < sockets.size(); ++k) {
        const UI::Socket& socket = *sockets[k];
        if (socket.Index() != k) std::abort();
        if (socket.GetX() < 0.0f || socket.GetX() >= cell * static_cast<float>(width)) std::abort();
        if (socket.Links().size() > 2) std::abort();
        for (const UI::Socket* link : socket.Links()) {
            const uint32_t other = link->Index();
            if (other + 1 != k && k + 1 != other) std::abort();
        }
    }
    while (in.More()) {
        const UI::PointF point{static_cast<float>(in.Byte()) * 2.0f, static_cast<float>(in.Byte()) * 2.0f};
        display.HoverAt(point);
        const uint8_t how = in.Byte();
        UI::HeldCursor cursor;
        cursor.mode = how % 5;
        cursor.tag = (how & 8) != 0;
        const UI::SocketClick click = UI::DecideSocketClick(cursor, how & 16 ? UI::kMouseRight : UI::kMouseLeft,
                                                            (how & 32) != 0);
        // No item held: only an unsocketing right click can come of it.
        if (click != UI::SocketClick::None && click != UI::SocketClick::UnsocketGem) std::abort();
        if (const UI::Socket* socket = display.SocketAt(point)) {
            UI::MouseEvent event;
            event.button = how & 16 ? UI::kMouseRight : UI::kMouseLeft;
            display.OnSocketClicked(socket->Index(), socket->HasGem(), event);
            if (event.handled) std::abort();   // no session: nothing is raised
        }
    }
    display.ClearHover();
    return 0;
}
