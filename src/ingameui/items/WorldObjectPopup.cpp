// The ground item label, its socket diagram and the saturating colour sum.
#include "ingameui/items/WorldObjectPopup.h"

#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemTooltip.h"
#include "ingameui/items/RarityTags.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "objects/components/WorldItem.h"
#include "platform/System.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ProgressBar.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace UI {

namespace {

// Indexed by the rarity value, so the order must stay. The first entry doubles as the fallback,
// and GroundRarityColour takes its upper bound from the array's size, so a colour appended here
// becomes reachable without another change.
constexpr std::array<uint32_t, 7> kRarityColours{0xFFC8C8C8u, 0xFF8888FFu, 0xFFFFFF77u, 0xFFAF6025u,
                                                 0xFF1BA29Bu, 0xFFFFDFACu, 0xFF4AE63Au};

FontDescription PopupFont(const wchar_t* sizeConstant)
{
    // A constant that is not found, or is not positive, gives a size of 0 points. Larger values
    // are cut to 65535 before the cast, because converting a float that does not fit in 16 bits is
    // undefined.
    const float* size = FindNumberConstant(sizeConstant);
    const auto points = size != nullptr && *size > 0.0f ? static_cast<uint16_t>(std::min(*size, 65535.0f)) : uint16_t{0};
    return FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false, points, 1.0f, false);
}

// Makes a control and hands it to the parent's child list. After release() the returned pointer is
// borrowed: callers use it to set the child up and must not delete it.
template <class T, class... Args> T* Add(Control& parent, Args&&... args)
{
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = made.get();
    parent.Children().Append(made.release());
    return raw;
}

// The popup's column and name row: each tells the popup that holds it when it moves, is
// resized or anchored again, the three ways the row's centre in the popup's units can
// change. The popup is found when it is told, so that a part being destroyed with it
// (by then no popup any more) tells nobody.
template <class Layout> class PopupPart final : public Layout {
public:
    void OnMoved() override
    {
        Layout::OnMoved();
        Changed();
    }
    void OnResized() override
    {
        Layout::OnResized();
        Changed();
    }
    void OnAnchored() override
    {
        Layout::OnAnchored();
        Changed();
    }

private:
    // Walks up the parents rather than looking at the nearest one, since the name row sits inside
    // the column and the popup is two steps above it. All it does there is clear a flag, so
    // several changes in one layout pass cost little. GetParent needs this-> because the base
    // class depends on the template parameter.
    void Changed()
    {
        for (Control* above = this->GetParent(); above != nullptr; above = above->GetParent())
            if (auto* popup = dynamic_cast<WorldObjectPopup*>(above)) {
                popup->ForgetNameRowCentre();
                return;
            }
    }
};

// A pixel count times the scale, truncated, held at its floor.
uint32_t Scaled(float pixels, float scale, uint32_t floor)
{
    const float product = std::trunc(pixels * scale);
    // Written as a negated comparison so that a NaN product also falls back to the floor. The cap
    // on the next line keeps the cast to an integer within range.
    if (!(product > static_cast<float>(floor))) return floor;
    return product < 1e6f ? static_cast<uint32_t>(product) : 1000000u;
}

}  // namespace

// Each channel is cut out and summed on its own, so an overflow cannot carry into its neighbour:
// 0xF0 + 0x2B is 0x11B and is held at 0xFF.
uint32_t ColourAddSaturate(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = std::min<uint32_t>(((a >> shift) & 0xFF) + ((b >> shift) & 0xFF), 0xFF);
        sum |= channel << shift;
    }
    return sum;
}

uint32_t GroundRarityColour(int32_t rarity)
{
    // The sign is tested before the cast, as a negative rarity would otherwise turn into a huge
    // index. Rarity 7, one past the table, gives the first colour.
    return rarity >= 0 && rarity < static_cast<int32_t>(kRarityColours.size()) ? kRarityColours[static_cast<size_t>(rarity)]
                                                                               : kRarityColours[0];
}

uint32_t DiagramSocketColour(int32_t colour)
{
    switch (colour) {
    case 1: return 0xFFCA1736u;
    case 2: return 0xFF9ECB16u;
    case 3: return 0xFF5B83FFu;
    case 4: return 0xFFC8C8C8u;
    default: return 0;
    }
}

// --- SocketDiagram ---

SocketDiagram::Sizes SocketDiagram::SizesAt(float scaleY)
{
    Sizes sizes;
    sizes.socket = Scaled(6.0f, scaleY, 4);
    sizes.link = Scaled(4.0f, scaleY, 2);
    sizes.spacing = Scaled(5.0f, scaleY, 3);
    // Socket and link are both made even so that their halves are whole and a link sits exactly in
    // the middle of a socket's side. At scale 1.25 the socket goes from 7 to 8 and the link from 5
    // to 6, with an offset of 4 - 3 = 1.
    if (sizes.socket % 2 != 0) ++sizes.socket;
    // Rounding goes down instead of up where the link would become as wide as the socket. At scale
    // 0.75 the socket is 4 and the link 3, so the link becomes 2 rather than 4.
    if (sizes.link % 2 != 0) sizes.link = sizes.link + 1 == sizes.socket ? sizes.link - 1 : sizes.link + 1;
    sizes.linkOffset = sizes.socket / 2 - sizes.link / 2;
    sizes.fillInset = sizes.socket / 4;
    return sizes;
}

// Divides the pixel sizes by the scale to get back to UI units. At scale 1 five sockets in two
// columns take three rows: 2 * 6 + 5 = 17 wide and 3 * 6 + 2 * 5 = 28 high. A single socket is one
// column wide in either arrangement. No sockets, or a scale that is not positive, give an empty
// size.
PointF SocketDiagram::SizeInUnits(const Sizes& sizes, float scaleY, uint32_t count, bool oneColumn)
{
    count = std::min(count, kMaxSockets);
    if (count == 0 || !(scaleY > 0.0f)) return {0.0f, 0.0f};
    const float s = static_cast<float>(sizes.socket) / scaleY;
    const float g = static_cast<float>(sizes.spacing) / scaleY;
    if (oneColumn) return {s, static_cast<float>(count) * s + static_cast<float>(count - 1) * g};
    const uint32_t rows = (count + 1) / 2;
    return {count == 1 ? s : 2.0f * s + g, static_cast<float>(rows) * s + static_cast<float>(rows - 1) * g};
}

std::vector<SocketDiagram::Piece> SocketDiagram::Pieces(const Sizes& sizes, const Items::ItemDescription& description,
                                                        bool oneColumn)
{
    const uint32_t count = std::min(description.socketCount, kMaxSockets);
    const auto step = static_cast<int32_t>(sizes.socket + sizes.spacing);
    const auto socket = static_cast<int32_t>(sizes.socket);
    const auto spacing = static_cast<int32_t>(sizes.spacing);
    const auto link = static_cast<int32_t>(sizes.link);
    const auto offset = static_cast<int32_t>(sizes.linkOffset);
    const auto inset = static_cast<int32_t>(sizes.fillInset);
    // Top left corner of a socket's cell. The exclusive or with the row number flips the column on
    // every second row, which makes the snake: sockets 0 to 5 fall in columns 0, 1, 1, 0, 0, 1.
    // Consecutive sockets are therefore side by side or one above the other, never diagonal.
    const auto cell = [&](uint32_t j) -> std::pair<int32_t, int32_t> {
        if (oneColumn) return {0, static_cast<int32_t>(j) * step};
        const uint32_t row = j / 2;
        const uint32_t column = ((j / 2) ^ j) & 1u;
        return {static_cast<int32_t>(column) * step, static_cast<int32_t>(row) * step};
    };

    std::vector<Piece> pieces;
    // The last socket has nothing to link to.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (!description.sockets[i].linkedToNext) continue;
        const auto [x, y] = cell(i);
        Piece bar{Piece::Link, i, 0, 0, 0, 0, kLinkColour};
        if (oneColumn) {
            bar.x = offset;
            bar.y = y + socket;
            bar.width = link;
            bar.height = spacing;
        } else if (i % 2 == 0) {
            bar.x = socket;
            bar.y = y + offset;
            bar.width = spacing;
            bar.height = link;
        } else {
            // An odd socket is the last of its row and the next one lies straight below it, so the
            // bar hangs from its lower edge in the same column: 1 to 2 on the right, 3 to 4 on the
            // left.
            bar.x = x + offset;
            bar.y = y + socket;
            bar.width = link;
            bar.height = spacing;
        }
        pieces.push_back(bar);
    }
    // Squares come after the links and each fill after its own square, because later pieces are
    // painted over earlier ones. At scale 1 the inset is 1, so a 6 pixel socket with a gem keeps a
    // coloured rim of 1 pixel around a 4 pixel fill.
    for (uint32_t j = 0; j < count; ++j) {
        const auto [x, y] = cell(j);
        pieces.push_back({Piece::Socket, j, x, y, socket, socket, DiagramSocketColour(description.sockets[j].colour)});
        if (description.sockets[j].holdsGem)
            pieces.push_back({Piece::Fill, j, x + inset, y + inset, socket - 2 * inset, socket - 2 * inset, kFillColour});
    }
    return pieces;
}

SocketDiagram::SocketDiagram(const Items::ItemDescription& description, uint32_t widthInCells)
    : description_(description), oneColumn_(widthInCells == 1)
{
    Measure();
}

// The pixel sizes are rounded for one particular scale, so they and the control's size must be
// worked out again together whenever the scale changes.
void SocketDiagram::Measure()
{
    const float scaleY = GetScale().y;
    sizes_ = SizesAt(scaleY);
    const PointF size = SizeInUnits(sizes_, scaleY, description_.socketCount, oneColumn_);
    SetSize(size.x, size.y);
}

void SocketDiagram::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    Measure();
}

void SocketDiagram::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    if (!(context.scale.x > 0.0f) || !(context.scale.y > 0.0f)) return;
    // Whole pixels from the control's screen position, through the units of the context.
    const float ox = std::trunc(context.origin.x * context.scale.x);
    // Truncating the origin once and adding whole-number offsets keeps gaps and squares equally
    // sized wherever the label stands; scaling each piece by itself could round neighbours
    // differently. An origin of 10.3 at scale 1.5 starts at pixel 15. The context below has scale
    // 1, so the pixels are not scaled a second time.
    const float oy = std::trunc(context.origin.y * context.scale.y);
    const DrawContext pixels{{0.0f, 0.0f}, {1.0f, 1.0f}, context.batch};
    for (const Piece& piece : Pieces(sizes_, description_, oneColumn_)) {
        const float x = ox + static_cast<float>(piece.x), y = oy + static_cast<float>(piece.y);
        FillRect(piece.colour, {x, y, x + static_cast<float>(piece.width), y + static_cast<float>(piece.height)}, pixels);
    }
}

// --- WorldObjectPopup ---

WorldObjectPopup::WorldObjectPopup(Network::InstanceSession* owner, const Items::Item& item)
{
    AddTypeId(TypeId);
    DeferredItemDescription values;
    FillPlayerValues(values, owner != nullptr ? owner->World().LocalPlayer() : nullptr);
    description_ = Items::BuildItemDescription(values.attributes, item, true, values.playerLevel, false, nullptr);
    // A width of 0 counts as one cell and so gives the one-column diagram.
    widthInCells_ = std::max(item.Width(), 1u);
    SetAutoSize(true, true);
    SetPropagateProperties(false);
    SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
    Rebuild();
}

WorldObjectPopup::~WorldObjectPopup() = default;

// Throws away the children and makes them again from the description and the kept allocation
// state. Pointers to the parts obtained earlier are invalid afterwards. Sizes are settled from the
// inside out: label and diagram, name row, allocation block, column, then the popup.
void WorldObjectPopup::Rebuild()
{
    const Items::ItemDescription& d = *description_;
    std::wstring text = d.name;
    // Name and type line go on two lines when both are present; an item without a name shows its
    // type line alone, with no blank line above it.
    if (!d.typeLine.empty()) text = d.name.empty() ? d.typeLine : d.name + L"\n" + d.typeLine;
    const FontDescription nameFont = PopupFont(L"$globalFontSizeNormal");
    const FontDescription smallFont = PopupFont(L"$globalFontSizeSmall");

    Children().DeleteAllOfType(kAnyControlType, true);
    // The deletion above leaves all of these pointing at destroyed controls, so they are cleared
    // before anything new is built. The kept centre belonged to the old row and goes with them.
    column_ = nullptr;
    nameRow_ = nullptr;
    nameRowCentreKept_ = false;
    nameLabel_ = nullptr;
    diagram_ = nullptr;
    allocationBlock_ = nullptr;
    allocationBar_ = nullptr;
    allocationLabel_ = nullptr;

    const uint32_t colour = GroundRarityColour(d.rarity);
    if (d.isMap) SetPixelBorderColour(colour);

    column_ = Add<PopupPart<VerticalLayout>>(*this);
    column_->LockLayout();
    column_->SetPropagateProperties(false);
    column_->SetAutoSize(true, true);
    column_->SetPadding(4.0f, 4.0f, 4.0f, 4.0f);

    nameRow_ = Add<PopupPart<HorizontalLayout>>(*column_);
    nameRow_->LockLayout();
    nameRow_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    nameRow_->SetAutoSize(true, true);
    nameLabel_ = Add<AdvancedLabel>(*nameRow_);
    nameLabel_->SetFont(nameFont);
    nameLabel_->SetForegroundColour(colour);
    nameLabel_->SetTextAlign(1);
    nameLabel_->SetAutoSize(true, true);
    nameLabel_->SetText(TagItemName(d.rarity, text));
    // Laid out at once, because the label's height is compared with the diagram's below.
    nameLabel_->ApplyAutoLayout();

    if (d.socketCount > 0) {
        diagram_ = Add<SocketDiagram>(*nameRow_, d, widthInCells_);
        // The 6 units of margin return in the row's left padding: a diagram 17 wide takes 23 on
        // the right of the name, and the padding puts 23 on its left.
        diagram_->SetMargin(6.0f, 0.0f, 0.0f, 0.0f);
        const Insets padding = nameRow_->GetPadding();
        // The row's left padding balances the diagram, so the name stays centred.
        nameRow_->SetPadding(diagram_->GetWidth() + 6.0f, padding.top, padding.right, padding.bottom);
        // The shorter of the two gets a top margin that centres it on the taller one. A label 20
        // high beside a diagram 28 high moves down by 14 - 10 = 4. With equal heights neither is
        // moved.
        Frame* lower = nameLabel_->GetHeight() < diagram_->GetHeight() ? static_cast<Frame*>(nameLabel_)
                       : diagram_->GetHeight() < nameLabel_->GetHeight() ? static_cast<Frame*>(diagram_)
                                                                         : nullptr;
        if (lower != nullptr) {
            const float taller = std::max(nameLabel_->GetHeight(), diagram_->GetHeight());
            const Insets margin = lower->GetMargin();
            lower->SetMargin(margin.left, taller / 2.0f - lower->GetHeight() / 2.0f, margin.right, margin.bottom);
        }
    }
    // The row must have its final size before the allocation block is finished, since the bar's
    // length is taken from the row's width.
    nameRow_->UnlockLayout();
    nameRow_->RequestLayout();
    nameRow_->ApplyAutoLayout();

    allocationBlock_ = Add<VerticalLayout>(*column_);
    allocationBlock_->LockLayout();
    allocationBlock_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    allocationBlock_->SetAutoSize(true, true);
    // Starts hidden; UpdateAllocation shows it once it finds time left.
    allocationBlock_->SetVisible(false);
    allocationBar_ = Add<ProgressBar>(*allocationBlock_);
    allocationBar_->SetMargin(0.0f, 4.0f, 0.0f, 4.0f);
    allocationBar_->SetBackgroundColour(kBarBackground);
    allocationBar_->SetBarColour(kBarColour);
    allocationBar_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    allocationLabel_ = Add<AdvancedLabel>(*allocationBlock_);
    allocationLabel_->SetFont(smallFont);
    allocationLabel_->SetForegroundColour(colour);
    allocationLabel_->SetAutoSize(true, true);
    allocationLabel_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    allocationLabel_->SetText(allocationName_);
    // The bar spans the wider of block and name row, less 12 units: a row of 120 over a block of
    // 90 gives a bar of 108. It is sized before the block's own layout so that the layout takes it
    // into account.
    allocationBar_->SetSize(std::max(allocationBlock_->GetWidth(), nameRow_->GetWidth()) - 12.0f, 8.0f);

    allocationBlock_->UnlockLayout();
    allocationBlock_->RequestLayout();
    allocationBlock_->ApplyAutoLayout();
    column_->UnlockLayout();
    column_->RequestLayout();
    column_->ApplyAutoLayout();
    ApplyAutoLayout();
    // A countdown that was running before the rebuild goes on in the new block without waiting for
    // the next Update.
    if (allocation_ != nullptr) UpdateAllocation(Platform::TickCount());
}

// A full rebuild is needed, not just a new measure of the diagram: the row's padding and the
// vertical centring are computed from the diagram's size in Rebuild.
void WorldObjectPopup::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    Rebuild();
}

void WorldObjectPopup::SetHighlighted(bool highlighted)
{
    // Starts from the constant instead of the current background, so highlighting twice does not
    // brighten twice. The added colour has a zero alpha channel, which leaves the opacity as it
    // was.
    const uint32_t base = GetConstantColour(L"$globalBackgroundColour").second;
    SetBackgroundColour(highlighted ? ColourAddSaturate(base, kHighlightAdd) : base);
}

void WorldObjectPopup::SetAllocation(const std::wstring& name, const Game::WorldItem* ground, bool own)
{
    SetAllocation(name, ground, own, Platform::TickCount());
}

// The ground item is kept as a plain pointer and read on each update while its allocation runs, so
// it must stay alive for that long or be replaced by another call first.
void WorldObjectPopup::SetAllocation(const std::wstring& name, const Game::WorldItem* ground, bool own, uint32_t now)
{
    // Repeating the same values costs no layout. Once a countdown has ended allocation_ is null,
    // so a call with that same ground item gets past this test and its remaining time is asked for
    // again.
    if (ground == allocation_ && name == allocationName_ && own == allocationIsOwn_) return;
    const bool taken = ground != nullptr && ground->AllocationFraction(now) > 0.0f;
    // The name is kept and shown either way; only a running allocation counts down.
    allocationName_ = name;
    allocationIsOwn_ = own;
    if (taken) {
        allocation_ = ground;
        // Needs allocation_ and allocationIsOwn_ to be set already: it returns at once without the
        // first and chooses the dimming by the second.
        UpdateAllocation(now);
    } else {
        allocation_ = nullptr;
    }
    allocationLabel_->SetText(allocationName_);
    allocationLabel_->ApplyAutoLayout();
    allocationBlock_->RequestLayout();
    allocationBlock_->ApplyAutoLayout();
    column_->RequestLayout();
    column_->ApplyAutoLayout();
    // From now on the column keeps its width while the block comes and goes.
    if (taken) column_->SetAutoSize(false, true);
    ApplyAutoLayout();
}

// One step of the countdown, with two outcomes: time is left and the bar moves, or it has run out
// and the label goes back to its plain look.
void WorldObjectPopup::UpdateAllocation(uint32_t now)
{
    if (allocation_ == nullptr) return;
    const float fraction = allocation_->AllocationFraction(now);
    if (fraction > 0.0f) {
        if (!allocationIsOwn_) {
            SetBrightness(kOtherBrightness);
            SetSaturation(kOtherSaturation);
        }
        // The layout is redone only on the step that brings the block into view; later steps just
        // move the bar.
        if (!allocationBlock_->IsVisible()) {
            allocationBlock_->SetVisible(true);
            column_->RequestLayout();
            column_->ApplyAutoLayout();
            ApplyAutoLayout();
        }
        allocationBar_->SetPercentage(fraction);
        return;
    }
    // Dropping the pointer ends the countdown: Update stops calling, and the ground item is no
    // longer read from here.
    allocation_ = nullptr;
    SetBrightness(1.0f);
    SetSaturation(1.0f);
    allocationBlock_->SetVisible(false);
    column_->RequestLayout();
    column_->ApplyAutoLayout();
    ApplyAutoLayout();
}

void WorldObjectPopup::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // The allocation is measured in system ticks, so the frame time passed to Update is not used
    // for it.
    if (allocation_ != nullptr) UpdateAllocation(Platform::TickCount());
}

// Adds up two nested positions, the row's within the column and the column's within the popup.
// With the column at (0, 0) and a row of 100 by 20 at (4, 4) the centre is (54, 14). Until both
// parts exist it answers with the popup's own centre and keeps nothing.
PointF WorldObjectPopup::GetNameRowCentre() const
{
    if (nameRow_ == nullptr || column_ == nullptr) return {GetWidth() * 0.5f, GetHeight() * 0.5f};
    if (!nameRowCentreKept_) {
        nameRowCentre_ = {column_->GetX() + nameRow_->GetX() + nameRow_->GetWidth() * 0.5f,
                          column_->GetY() + nameRow_->GetY() + nameRow_->GetHeight() * 0.5f};
        // Stays set until a PopupPart reports a change or Rebuild clears it. Any new way of
        // shifting the row within the popup has to clear it too, or callers get the old centre.
        nameRowCentreKept_ = true;
    }
    return nameRowCentre_;
}

}  // namespace UI
