// The passive skill graph view: layout on orbits, the edge list, node clicks and the
// background layer.
#include "ingameui/panels/PassiveSkillGraphView.h"

#include "actions/CharacterPassiveSkills.h"
#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "ingameui/panels/PassiveSkillButton.h"
#include "items/CharacterTables.h"
#include "network/instance/InstanceSession.h"
#include "objects/Player.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// These angles are in radians and mark the quadrant boundaries that PassiveArcPieces cuts arcs at.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kThreePi = 9.424778f;
constexpr float kDegreesToRadians = 0.017453292f;

// Outer radius of each orbit's ring in the curve art (pixels from its corner).
constexpr float kArcOuterRadius[4] = {104.0f, 184.0f, 357.0f, 515.0f};
// The order follows PassiveEdge::State (0 Normal, 1 Intermediate, 2 Active), because DrawEdge
// indexes arcArt_ with the state's number.
constexpr const wchar_t* kCurveArt[3] = {L"CurvesNormal", L"CurvesIntermediate", L"CurvesActive"};

// Text colour and tooltip of one attribute label. The table below, kAttributeAngles,
// attributeLabels_ and the index taken by SetAttributeText share one order: strength, dexterity,
// intelligence.
struct AttributeLabel {
    uint32_t colour;
    const wchar_t* help;
};
constexpr AttributeLabel kAttributeLabels[3] = {
    {0xFFEB2E10u, L"2 Strength = +1 Life\n5 Strength = +1% Melee Physical Damage"},
    {0xFF01D901u, L"1 Dexterity = +2 Accuracy\n5 Dexterity = +1% Evasion"},
    {0xFF5882FFu, L"2 Intelligence = +1 Mana\n5 Intelligence = +1% Energy Shield"},
};
// Strength below-left, dexterity below-right, intelligence above the start node.
constexpr float kAttributeAngles[3] = {5.0f * 3.1415927f / 3.0f, 3.1415927f / 3.0f, 3.1415927f};

// Into [0, 360). A remainder, not repeated steps: an orbit index far beyond its orbit's
// count gives an angle that adding 360 at a time would never bring back.
float Reduce(float degrees)
{
    // fmod keeps the sign of its input, so a negative angle needs one more step: -450 becomes -90
    // here and 270 on the next line.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360 in float; folding it to 0 keeps the
    // range half open.
    return degrees >= 360.0f ? 0.0f : degrees;
}

}  // namespace

// With a missing radius constant read as 0, the nodes of that orbit land on their group centre.
float PassiveConstant(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

ImageReference PassiveScreenArt(const std::wstring& name)
{
    return GetImageReference(L"Art/2DArt/UIImages/PassiveSkillScreen/" + name);
}

// Theta runs clockwise from straight up, and the minus before the cosine accounts for y growing
// downwards. Index 3 of 12 gives a quarter turn, so the node sits at group.x + radius, level with
// the centre.
PointF PassiveNodeCentre(PointF group, float radius, uint32_t orbitIndex, uint32_t count)
{
    if (count == 0) return group;
    const float theta = kTwoPi * float(orbitIndex) / float(count);
    return {group.x + radius * std::sin(theta), group.y - radius * std::cos(theta)};
}

// This is 180 degrees minus the theta of PassiveNodeCentre, so centre + r (sin a, cos a) gives the
// same point as that function. With 12 nodes, index 3 gives 90 and index 9 gives -90, reduced to
// 270.
float PassiveArcAngle(uint32_t orbitIndex, uint32_t count)
{
    if (count == 0) return 180.0f;
    return Reduce(180.0f - 360.0f * float(orbitIndex) / float(count));
}

PassiveArc PassiveArcBetween(uint32_t fromIndex, uint32_t toIndex, uint32_t count)
{
    const float from = PassiveArcAngle(fromIndex, count), to = PassiveArcAngle(toIndex, count);
    // Swaps when the rising way from the first angle to the second is the longer one. With 12
    // nodes, indices 1 and 4 are at 150 and 60 and become 60 to 150; indices 7 and 5 are at 330
    // and 30 and stay, since 330 up through 360 to 30 is just 60 degrees.
    const bool swap = (to > from && to - from > 180.0f) || (to < from && from - to < 180.0f);
    return swap ? PassiveArc{to, from} : PassiveArc{from, to};
}

std::vector<PassiveArcPiece> PassiveArcPieces(float startDegrees, float endDegrees)
{
    std::vector<PassiveArcPiece> pieces;
    // Without this return, 0 to 0 would count as wrapping below and come out as the whole ring.
    if (startDegrees < 0.0001f && endDegrees < 0.0001f) return pieces;
    float f = startDegrees * kDegreesToRadians;
    const float g = endDegrees * kDegreesToRadians;
    // An end on a quadrant boundary leaves an empty piece in the next quadrant: dropped.
    const auto add = [&pieces](float start, float end, bool mirrorX, bool mirrorY) {
        if (end - start >= 0.0001f) pieces.push_back({start, end, mirrorX, mirrorY});
    };
    // The art holds the upper-left quarter, angles pi to three half pi, so each quadrant is mapped
    // onto that range and mirrored back. Mirroring one axis reverses the direction, which is why
    // those pieces swap start and end. For 60 to 150 degrees this gives 240 to 270 mirrored both
    // ways and 210 to 270 mirrored in x. It expects from not to be above to.
    const auto quadrants = [&add](float from, float to) {
        if (from < kHalfPi || to < kHalfPi)
            add(std::max(from, 0.0f) + kPi, std::min(to, kHalfPi) + kPi, true, true);
        // The last test catches an arc that spans the whole quadrant with neither end inside it;
        // the two quadrants below do the same.
        if ((from >= kHalfPi && from < kPi) || (to >= kHalfPi && to < kPi) || (from <= kHalfPi && to >= kPi))
            add(kTwoPi - std::min(to, kPi), kTwoPi - std::max(from, kHalfPi), true, false);
        if ((from >= kPi && from < kThreeHalfPi) || (to >= kPi && to < kThreeHalfPi) ||
            (from <= kPi && to >= kThreeHalfPi))
            add(std::max(from, kPi), std::min(to, kThreeHalfPi), false, false);
        if ((from >= kThreeHalfPi && from < kTwoPi) || (to >= kThreeHalfPi && to < kTwoPi) ||
            (from <= kThreeHalfPi && to >= kTwoPi))
            add(kThreePi - std::min(to, kTwoPi), kThreePi - std::max(from, kThreeHalfPi), false, true);
    };
    // An arc whose end is not above its start is cut at 360. For 330 to 30 the first call yields
    // 180 to 210 mirrored in y, and the call after this block, now starting at 0, yields 180 to
    // 210 mirrored both ways.
    if (f >= g) {
        quadrants(f, kTwoPi);
        f = 0.0f;
        // The second piece runs from 0 to the end; one that ends at 0 draws nothing.
        if (endDegrees < 0.0001f) return pieces;
    }
    quadrants(f, g);
    return pieces;
}

// Intermediate needs one end allocated and the other open to allocation. Two ends that can both be
// allocated, with neither taken yet, still give Normal.
PassiveEdge::State PassiveEdge::GetState() const
{
    if (fromAllocated && toAllocated) return Active;
    if ((fromAllocated && toCanAllocate) || (fromCanAllocate && toAllocated)) return Intermediate;
    return Normal;
}

// The graph is kept by pointer and must outlive the view. The steps at the end depend on each
// other: radii before PlaceNodes, places before LocateClassStarts, class starts before the
// buttons, and buttons before ComputeExtent, which reads the group frames they create.
PassiveSkillGraphView::PassiveSkillGraphView(const Actions::PassiveSkillGraph& graph) : graph_(&graph)
{
    // Index 0 is the orbit at the group centre, hence radius 0; the others come from UI constants.
    orbitRadii_ = {0.0f, PassiveConstant(L"$PSSOrbit1Radius"), PassiveConstant(L"$PSSOrbit2Radius"), PassiveConstant(L"$PSSOrbit3Radius"),
                   PassiveConstant(L"$PSSOrbit4Radius")};
    edgeBuffer_ = PassiveConstant(L"$PSSGraphEdgeBuffer");
    SetMouseEnabled(false);

    lineNormal_ = PassiveScreenArt(L"LineNormal");
    lineIntermediate_ = PassiveScreenArt(L"LineIntermediate");
    lineActive_ = PassiveScreenArt(L"LineActive");
    ornament_ = PassiveScreenArt(L"Ornament1");
    groupBackgroundSmall_ = PassiveScreenArt(L"GroupBackgroundSmall");
    groupBackgroundMedium_ = PassiveScreenArt(L"GroupBackgroundMedium");
    groupBackgroundLargeHalf_ = PassiveScreenArt(L"GroupBackgroundLargeHalf");
    inactiveStartBackground_ = PassiveScreenArt(L"StartNodeBackgroundInactive");
    for (int32_t n = 0; n < kClassCount; ++n) {
        const std::wstring face = L"PSFace" + std::wstring(Items::ClassAttributeSuffix(uint32_t(n)));
        // A class without a face image keeps an empty reference, and DrawStart then draws the
        // backdrop alone.
        if (FindImageDefinition(face) != nullptr) classFaces_[size_t(n)] = GetImageReference(face);
    }

    SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Background1"));
    SetBackgroundDisplayType(2);

    for (size_t i = 0; i < 3; ++i) {
        auto label = std::make_unique<AdvancedLabel>();
        label->SetMouseEnabled(true);
        label->SetFont(FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false,
                                       uint16_t(PassiveConstant(L"$globalFontSizeNormal")), 1.0f, false));
        label->SetForegroundColour(kAttributeLabels[i].colour);
        auto help = std::make_unique<Popup>();
        help->SetText(kAttributeLabels[i].help);
        // The popup is released to the label here and the label to the child list below;
        // attributeLabels_ keeps a plain pointer for later text and position changes.
        label->SetTooltipPart(0, help.release());
        attributeLabels_[i] = label.get();
        Children().Append(label.release());
    }

    const float arcLineWidth = PassiveConstant(L"$PSSArcLineWidth");
    for (size_t state = 0; state < 3; ++state) {
        const ImageReference curves = PassiveScreenArt(kCurveArt[state]);
        // Slot 0 belongs to orbit 1, so DrawEdge looks the art up with orbit - 1. Orbit 0 has no
        // ring to draw.
        for (size_t orbit = 0; orbit < 4; ++orbit) {
            PassiveArcArt& art = arcArt_[state][orbit];
            art.image = curves;
            // The ring's centre is the last texel, so the corner is the size minus one: an image
            // 512 wide gives 511.
            art.cornerU = float(curves.Width()) - 1.0f;
            art.cornerV = float(curves.Height()) - 1.0f;
            art.outerRadius = kArcOuterRadius[orbit];
            art.innerRadius = art.outerRadius - 32.0f - arcLineWidth;
        }
    }

    // A sound that fails to load is logged and becomes an empty handle, which Play skips, so a
    // missing file does not stop the view from being built.
    const auto sound = [](const wchar_t* path) -> Audio::SoundHandle {
        try {
            return Audio::GetSoundResource(path, Resource::GetDefaultResourceManager());
        } catch (const std::exception& error) {
            Utility::LogMessage(std::wstring(path) + L": " + Platform::WideFromUtf8(error.what()), 0,
                                Utility::LogLevel::Warn);
            return {};
        }
    };
    allocateSound_ = sound(L"Audio/Sound Effects/UI/allocate_passive.ogg");
    clickSound_ = sound(L"Audio/Sound Effects/UI/click_01_up.ogg");

    // An orbit that holds nodes but counts none cannot spread them: one warning.
    const auto& counts = graph.SkillsPerOrbit();
    for (const auto& node : graph.Nodes()) {
        if (node->group && (node->orbit >= counts.size() || counts[node->orbit] == 0)) {
            Utility::LogMessage(L"Passive skill graph: orbit " + std::to_wstring(node->orbit) +
                                    L" counts no nodes; its nodes sit on their group centres",
                                0, Utility::LogLevel::Warn);
            break;
        }
    }

    PlaceNodes();
    LocateClassStarts();
    for (const auto& node : graph.Nodes()) {
        // Class starts get no button: DrawClassStarts paints them as part of the background. A
        // node without a group has no frame to hold a button.
        if (node->IsRoot() || IsClassStart(node->row)) continue;
        if (node->group) AddNodeButton(*node, node->GetDescriptionLines());
    }
    const PointF extent = ComputeExtent();
    // The buffer is added on both sides, so an extent of 1200 with a buffer of 100 gives a width
    // of 1400.
    SetSize(extent.x + 2.0f * edgeBuffer_, extent.y + 2.0f * edgeBuffer_);
    // Puts the graph's origin at the middle of the view, so group frames can use graph coordinates
    // as they are, negative ones included.
    SetClientOrigin({GetSize().x * 0.5f, GetSize().y * 0.5f});
    SetUseClientOrigin(true);
}

PassiveSkillGraphView::~PassiveSkillGraphView() = default;

// Uses the stored place when there is one and computes the same formula for a node that PlaceOf
// does not recognise. A node without a group yields the graph origin.
PointF PassiveSkillGraphView::NodeCentre(const Actions::PassiveSkillNode& node) const
{
    if (!node.group) return {};
    if (const NodePlace* place = PlaceOf(node)) return place->centre;
    return PassiveNodeCentre({node.group->x, node.group->y}, NodeRadius(node), node.orbitIndex, NodeOrbitCount(node));
}

float PassiveSkillGraphView::NodeRadius(const Actions::PassiveSkillNode& node) const
{
    return node.orbit < kOrbitCount ? orbitRadii_[node.orbit] : 0.0f;
}

// An orbit beyond the table counts as 0 nodes, which PassiveNodeCentre turns into the group centre
// instead of dividing by zero.
uint32_t PassiveSkillGraphView::NodeOrbitCount(const Actions::PassiveSkillNode& node) const
{
    const auto& counts = graph_->SkillsPerOrbit();
    return node.orbit < counts.size() ? counts[node.orbit] : 0;
}

// Stores two results per node: the centre in the graph, used for edges and class starts, and the
// offset from the group, used for buttons because they are children of the group's frame. Nodes
// without a group keep placed false.
void PassiveSkillGraphView::PlaceNodes()
{
    // The graph and the orbit radii never change: every rebuild reads these.
    const auto& nodes = graph_->Nodes();
    places_.assign(nodes.size(), NodePlace{});
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Actions::PassiveSkillNode& node = *nodes[i];
        if (!node.group) continue;
        places_[i].centre =
            PassiveNodeCentre({node.group->x, node.group->y}, NodeRadius(node), node.orbitIndex, NodeOrbitCount(node));
        places_[i].offset = PassiveNodeCentre({}, NodeRadius(node), node.orbitIndex, NodeOrbitCount(node));
        places_[i].placed = true;
    }
}

const PassiveSkillGraphView::NodePlace* PassiveSkillGraphView::PlaceOf(const Actions::PassiveSkillNode& node) const
{
    const auto& nodes = graph_->Nodes();
    // The address check rejects a node from another graph whose index happens to be in range. The
    // range test must come first because the index is used right after it.
    if (node.index >= places_.size() || nodes[node.index].get() != &node || !places_[node.index].placed) return nullptr;
    return &places_[node.index];
}

// Compares rows, not nodes, so two nodes that share a start row both count as class starts. Reads
// what LocateClassStarts last stored.
bool PassiveSkillGraphView::IsClassStart(const Actions::PassiveSkillRow& row) const
{
    if (!row) return false;
    return std::any_of(classStartNodes_.begin(), classStartNodes_.end(),
                       [&](const Actions::PassiveSkillRow& start) { return start && start.Get() == row.Get(); });
}

void PassiveSkillGraphView::LocateClassStarts()
{
    // In node order, the last node that starts a class is its start.
    for (const auto& node : graph_->Nodes()) {
        if (node->IsRoot()) continue;
        // One node can start several classes, which then share the same position; DrawClassStarts
        // relies on that.
        for (const Data::RowRef<Data::Characters_Row>& character : node->row->Characters) {
            // The class index comes from table data and is used as an array index, so values
            // outside 0 to 6 are skipped.
            if (!character || character->ClassIndex < 0 || character->ClassIndex >= kClassCount) continue;
            classStartPositions_[size_t(character->ClassIndex)] = NodeCentre(*node);
            classStartNodes_[size_t(character->ClassIndex)] = node->row;
        }
    }
}

void PassiveSkillGraphView::AddNodeButton(const Actions::PassiveSkillNode& node,
                                          const std::vector<std::wstring>& lines)
{
    const Actions::PassiveSkillGroup* group = node.group.get();
    // The lookup inserts a null entry for a new group, and the reference lets the frame made below
    // fill it. Frames are thus created with a group's first button, and groups without buttons
    // have none.
    Frame*& frame = groupFrames_[group];
    if (frame == nullptr) {
        auto made = std::make_unique<Frame>();
        made->SetMouseEnabled(false);
        made->SetPosition(group->x, group->y);
        frame = made.get();
        Children().Append(made.release());
    }
    auto button = std::make_unique<PassiveSkillButton>(node, lines);
    PassiveSkillButton* made = button.get();
    // Icon-only nodes go to the front of the child list, ahead of the group's other buttons, and
    // get no click handler.
    if (node.row->IconOnly) frame->Children().Add(0, button.release());
    else frame->Children().Append(button.release());
    if (made->GetName() != node.row->Id) made->SetName(std::wstring(node.row->Id));
    if (!node.row->IconOnly) made->Clicked.Add(this, &PassiveSkillGraphView::OnNodeClicked);
    // If two nodes had the same graph id, the later one would win here, while both buttons would
    // stay in their frames and still be updated by Rebuild, which walks the frames.
    buttons_[node.GraphId()] = made;
}

PassiveSkillButton* PassiveSkillGraphView::FindButton(uint32_t graphId) const
{
    const auto found = buttons_.find(graphId);
    return found != buttons_.end() ? found->second : nullptr;
}

void PassiveSkillGraphView::UpdateNodeButton(PassiveSkillButton& button, const Actions::PassiveSkillNode& node,
                                             const Actions::CharacterPassiveSkills* passives, bool anyAllocated)
{
    const PointF size = button.GetSize();
    const NodePlace* place = PlaceOf(node);
    const PointF offset =
        place != nullptr ? place->offset : PassiveNodeCentre({}, NodeRadius(node), node.orbitIndex, NodeOrbitCount(node));
    button.Refresh(passives);
    // A position is the top-left corner, so half the size is taken off: offset (100, 0) with a 40
    // by 40 button gives (80, -20).
    const PointF at{offset.x - size.x * 0.5f, offset.y - size.y * 0.5f};
    // Setters run just on a real change, and x is left alone when the button is anchored.
    if (at.x != button.GetX() && button.GetAnchorMode() == kAnchorNone) button.SetX(at.x);
    if (at.y != button.GetY()) button.SetY(at.y);
    // The glow marks possible first picks: once any node is allocated it goes off, even on nodes
    // that can be allocated.
    button.SetCanAllocateGlow(button.CanAllocate() && !anyAllocated);
}

// Pads each group by the largest orbit's radius, whichever orbits it uses, then doubles the
// farther side so the origin stays in the middle. Groups at x -300 and 500 with radius 100 reach
// -400 and 600, giving a width of 1200.
PointF PassiveSkillGraphView::ComputeExtent() const
{
    if (groupFrames_.empty()) return {};
    const float r = orbitRadii_[4];
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& [group, frame] : groupFrames_) {
        (void)frame;
        if (first) {
            minX = group->x - r, minY = group->y - r, maxX = group->x + r, maxY = group->y + r;
            first = false;
        }
        minX = std::min(minX, group->x - r);
        minY = std::min(minY, group->y - r);
        maxX = std::max(maxX, group->x + r);
        maxY = std::max(maxY, group->y + r);
    }
    return {2.0f * std::max(std::fabs(minX), std::fabs(maxX)), 2.0f * std::max(std::fabs(minY), std::fabs(maxY))};
}

// The result is not checked against kClassCount, so callers test the range before indexing the
// class arrays.
int32_t PassiveSkillGraphView::BoundClass() const
{
    if (session_ == nullptr) return -1;
    if (const Actions::CharacterPassiveSkills* passives = session_->PassiveSkills())
        return int32_t(passives->Class());
    if (Game::Player* player = session_->World().LocalPlayerComponent()) return player->Type().characterClass;
    return -1;
}

void PassiveSkillGraphView::SetSession(Network::InstanceSession* session)
{
    session_ = session;
    // Cleared first, so that unbinding, or a class outside 1 to 6, leaves no backdrop from the
    // previous character. The backdrop is chosen here alone; if the class becomes known or changes
    // later, the session has to be set again. Buttons and edges change in Rebuild, not here.
    classStartBackground_ = ImageReference();
    const int32_t cls = BoundClass();
    static constexpr const wchar_t* kStarts[] = {L"",       L"Str",    L"Dex",   L"Int",
                                                 L"StrDex", L"StrInt", L"DexInt"};
    if (cls >= 1 && cls < kClassCount) classStartBackground_ = PassiveScreenArt(L"StartNodeBackground" + std::wstring(kStarts[cls]));
}

// Must run after each change of the allocation: edges hold copies of the node states and of the
// view's half size, so drawing shows what was true at the last call.
void PassiveSkillGraphView::Rebuild(const Actions::CharacterPassiveSkills* passives)
{
    LocateClassStarts();
    if (passives != nullptr && passives->Class() < uint32_t(kClassCount))
        PlaceAttributeLabels(classStartPositions_[passives->Class()]);
    const bool anyAllocated = passives != nullptr && !passives->Allocated().empty();
    for (const auto& [group, frame] : groupFrames_) {
        if (frame->GetX() != group->x || frame->GetY() != group->y) frame->SetPosition(group->x, group->y);
        for (int32_t i = 0; i < frame->Children().Count(); ++i) {
            // Children that are not node buttons fail the cast and are left alone.
            auto* button = dynamic_cast<PassiveSkillButton*>(frame->Children().At(i));
            if (button != nullptr) UpdateNodeButton(*button, button->Node(), passives, anyAllocated);
        }
    }
    const PointF extent = ComputeExtent();
    SetSize(extent.x + 2.0f * edgeBuffer_, extent.y + 2.0f * edgeBuffer_);
    // Shift from graph to view coordinates for everything stored in the edges. In a view 1200
    // wide, graph x -300 becomes 300.
    const PointF half{GetSize().x * 0.5f, GetSize().y * 0.5f};
    SetClientOrigin(half);

    edges_.clear();
    edges_.reserve(graph_->Links().size());
    // Both helpers answer false without an allocation, so the edges then come out Normal.
    const auto allocated = [passives](const Actions::PassiveSkillNode& n) {
        return passives != nullptr && passives->IsAllocated(n.row);
    };
    const auto canAllocate = [passives](const Actions::PassiveSkillNode& n) {
        return passives != nullptr && passives->CanAllocate(n.row);
    };
    for (const auto& node : graph_->Nodes()) {
        if (node->IsRoot() || IsClassStart(node->row) || !node->group) continue;
        const PointF fromCentre{node->group->x + half.x, node->group->y + half.y};
        const PointF from = NodeCentre(*node);
        // Following outgoing links alone keeps a connection from being added a second time from
        // its target.
        for (const Actions::PassiveSkillLink* link : node->linksOut) {
            const Actions::PassiveSkillNode& target = *link->second;
            // Links to class starts, roots or group-less nodes are dropped, as those ends have no
            // button to connect.
            if (target.IsRoot() || IsClassStart(target.row) || !target.group) continue;
            const PointF to = NodeCentre(target);
            PassiveEdge edge;
            edge.fromGroup = node->group.get();
            edge.toGroup = target.group.get();
            edge.toAllocated = allocated(target);
            edge.toCanAllocate = canAllocate(target);
            edge.fromAllocated = allocated(*node);
            edge.fromCanAllocate = canAllocate(*node);
            edge.fromOrbit = node->orbit;
            edge.toOrbit = target.orbit;
            edge.fromOrbitIndex = node->orbitIndex;
            edge.toOrbitIndex = target.orbitIndex;
            edge.fromPoint = {from.x + half.x, from.y + half.y};
            edge.toPoint = {to.x + half.x, to.y + half.y};
            edge.arcCentre = fromCentre;
            edge.fromId = node->GraphId();
            edge.toId = target.GraphId();
            edges_.push_back(edge);
        }
    }
}

void PassiveSkillGraphView::SetAttributeText(int32_t index, const std::wstring& text)
{
    if (index < 0 || index > 2) return;
    attributeLabels_[size_t(index)]->SetText(text);
    // Placement centres each label by its size, so it is repeated after the text changes. Without
    // a valid class the labels stay where they are.
    const int32_t cls = BoundClass();
    if (cls >= 0 && cls < kClassCount) PlaceAttributeLabels(classStartPositions_[size_t(cls)]);
}

// Uses the arcs' angle convention, 0 below and 180 above. Intelligence at pi lands r straight
// above the start; dexterity at a third of pi lands 0.87 r to the right and 0.5 r below.
void PassiveSkillGraphView::PlaceAttributeLabels(PointF start)
{
    const float r = PassiveConstant(L"$PSSCentreInnerRadius");
    for (size_t i = 0; i < 3; ++i) {
        AdvancedLabel& label = *attributeLabels_[i];
        const float a = kAttributeAngles[i];
        const PointF size = label.GetSize();
        const PointF at{start.x + r * std::sin(a) - size.x * 0.5f, start.y + r * std::cos(a) - size.y * 0.5f};
        if (at.x != label.GetX() && label.GetAnchorMode() == kAnchorNone) label.SetX(at.x);
        if (at.y != label.GetY()) label.SetY(at.y);
    }
}

// Does nothing without a parent or a valid class, leaving the view where it was.
void PassiveSkillGraphView::CentreOnClassStart()
{
    Control* parent = GetParent();
    const int32_t cls = BoundClass();
    if (parent == nullptr || cls < 0 || cls >= kClassCount) return;
    PointF p = classStartPositions_[size_t(cls)];
    const float viewScale = GetScaleFactor();
    const float parentScale = parent->GetScaleFactor();
    const PointF parentPixels{parent->GetSize().x * parentScale, parent->GetSize().y * parentScale};
    const PointF viewPixels{GetSize().x * viewScale, GetSize().y * viewScale};
    // The parent's size in view units, so it can be mixed with graph coordinates.
    const float a = parentPixels.x / viewScale, b = parentPixels.y / viewScale;
    // Moves the target outwards, which leaves the start on the inner side with more of the graph
    // in view. With a parent of 1600 by 1000, a start on the left shifts by 450 and appears 350
    // from the right edge; one at the top shifts by 150 and appears 350 from the bottom. Within 50
    // units of an axis the start stays centred on it.
    if (p.x < -50.0f) p.x -= a / 2 - 0.35f * b;
    else if (p.x > 50.0f) p.x += a / 2 - 0.35f * b;
    if (p.y < -50.0f) p.y -= b / 2 - 0.35f * b;
    else if (p.y > 50.0f) p.y += b / 2 - 0.35f * b;
    const PointF t{p.x * viewScale, p.y * viewScale};
    // Solves for the position at which the view's middle plus the target falls on the parent's
    // middle, then divides by the scale because positions are set in unscaled units. A parent 1600
    // wide, a view 1200 wide, scale 1 and target 0 give x = 200.
    const PointF at{((parentPixels.x - viewPixels.x) * 0.5f - t.x) / viewScale,
                    ((parentPixels.y - viewPixels.y) * 0.5f - t.y) / viewScale};
    if (at.x != GetX() && GetAnchorMode() == kAnchorNone) SetX(at.x);
    if (at.y != GetY()) SetY(at.y);
}

// An empty handle is silent; a set playSound replaces the audio device.
void PassiveSkillGraphView::Play(const Audio::SoundHandle& sound) const
{
    if (!sound) return;
    if (playSound) playSound(sound);
    else Audio::GetAudioDevice().PlayUnpositioned(sound);
}

void PassiveSkillGraphView::OnNodeClicked(Control* control)
{
    auto* button = dynamic_cast<PassiveSkillButton*>(control);
    if (session_ == nullptr || button == nullptr) return;
    const Actions::CharacterPassiveSkills* passives = session_->PassiveSkills();
    const Actions::PassiveSkillNode& node = button->Node();
    // The request goes whatever the local rules say: the server decides.
    if (mode_ == kAllocate) {
        Play(passives != nullptr && passives->CanAllocate(node.row) ? allocateSound_ : clickSound_);
        session_->AllocatePassive(node.GraphId());
    } else if (mode_ == kRefund) {
        Play(passives != nullptr && passives->CanRefund(node.row) ? allocateSound_ : clickSound_);
        session_->DeallocatePassive(node.GraphId());
    }
}

// The comparisons are strict, so a rectangle that merely touches the border counts as off screen.
// One with zero width or height still passes when it lies inside, which vertical and horizontal
// lines need.
bool PassiveSkillGraphView::IsOnScreen(PointF size, PointF topLeft) const
{
    const PointF scale = GetScale();
    const PointF origin = GetScreenPosition();
    const float x = (origin.x + topLeft.x) * scale.x, y = (origin.y + topLeft.y) * scale.y;
    const float w = size.x * scale.x, h = size.y * scale.y;
    const UIManager& manager = GetUIManager();
    return x + w > 0.0f && x < float(manager.ScreenWidth()) && y + h > 0.0f && y < float(manager.ScreenHeight());
}

// Later calls paint over earlier ones: group backdrops, then class starts, then connections.
void PassiveSkillGraphView::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
    DrawGroupBackgrounds(context);
    DrawClassStarts(context);
    for (const PassiveEdge& edge : edges_) DrawEdge(context, edge);
}

void PassiveSkillGraphView::DrawGroupBackgrounds(const DrawContext& context) const
{
    const PointF half{GetSize().x * 0.5f, GetSize().y * 0.5f};
    for (const auto& group : graph_->Groups()) {
        const PointF gc{group->x + half.x, group->y + half.y};
        // The large art is just the upper half; the second draw flips it vertically below the
        // group centre. The halves are tested separately, so one can be skipped while the other
        // shows.
        if (group->orbitInUse[3]) {
            const ImageReference& art = groupBackgroundLargeHalf_;
            const float w = art.Width(), h = art.Height(), hw = float(art.Width() / 2);
            if (IsOnScreen({w, h}, {gc.x - hw, gc.y - h})) DrawImageAt(context, art, gc.x - hw, gc.y - h);
            if (IsOnScreen({w, h}, {gc.x - hw, gc.y}))
                DrawImageRegionSized({}, art, {}, context, gc.x - hw, gc.y, w, h, 0.0f, false, true);
        }
        // Medium before small, so the smaller backdrop ends up on top when a group uses both
        // orbits. Orbits 0 and 4 have no backdrop.
        for (const auto& [orbit, art] : {std::pair{2, &groupBackgroundMedium_}, std::pair{1, &groupBackgroundSmall_}}) {
            if (!group->orbitInUse[orbit]) continue;
            const PointF at{gc.x - float(art->Width() / 2), gc.y - float(art->Height() / 2)};
            if (IsOnScreen({float(art->Width()), float(art->Height())}, at)) DrawImageAt(context, *art, at.x, at.y);
        }
    }
}

void PassiveSkillGraphView::DrawStart(const DrawContext& context, const ImageReference& background,
                                      const ImageReference& face, PointF at) const
{
    // Without a backdrop the face is not drawn either, since it is centred on the backdrop's
    // rectangle.
    if (background.IsEmpty()) return;
    const float w = background.Width(), h = background.Height();
    const PointF topLeft{at.x - w / 2, at.y - h / 2};
    if (!IsOnScreen({w, h}, topLeft)) return;
    DrawImageAt(context, background, topLeft.x, topLeft.y);
    if (!face.IsEmpty())
        DrawImageAt(context, face, topLeft.x + (w - face.Width()) / 2, topLeft.y + (h - face.Height()) / 2);
}

void PassiveSkillGraphView::DrawClassStarts(const DrawContext& context) const
{
    const int32_t cls = BoundClass();
    if (cls < 0 || cls >= kClassCount) return;
    const PointF o = GetClientOrigin();
    const PointF bound = classStartPositions_[size_t(cls)];
    DrawStart(context, classStartBackground_, classFaces_[size_t(cls)], {bound.x + o.x, bound.y + o.y});
    for (int32_t i = 0; i < kClassCount; ++i) {
        // Classes that share the bound class's node are skipped, or their inactive art would cover
        // it. Exact comparison works because shared starts get their position from the same node.
        const PointF p = classStartPositions_[size_t(i)];
        // A class no node starts has no place of its own to mark.
        if (!classStartNodes_[size_t(i)] || (p.x == bound.x && p.y == bound.y)) continue;
        DrawStart(context, inactiveStartBackground_, classFaces_[size_t(i)], {p.x + o.x, p.y + o.y});
    }
}

void PassiveSkillGraphView::DrawEdge(const DrawContext& context, const PassiveEdge& edge) const
{
    const PassiveEdge::State state = edge.GetState();
    if (edge.IsArc()) {
        const uint32_t orbit = edge.fromOrbit;
        // Orbit 0 has no ring, and the art table ends at orbit 4.
        if (orbit < 1 || orbit > 4) return;
        const float r = orbitRadii_[orbit];
        const PointF half{GetSize().x * 0.5f, GetSize().y * 0.5f};
        // Tests the box of the whole orbit, not of the arc, so an arc may be drawn while it is
        // itself off screen but its ring is not.
        if (!IsOnScreen({2 * r, 2 * r}, {half.x + edge.fromGroup->x - r, half.y + edge.fromGroup->y - r})) return;
        const auto& counts = graph_->SkillsPerOrbit();
        const uint32_t n = orbit < counts.size() ? counts[orbit] : 0;
        const PassiveArc arc = PassiveArcBetween(edge.fromOrbitIndex, edge.toOrbitIndex, n);
        DrawArc(context, arcArt_[size_t(state)][orbit - 1], edge.arcCentre, arc.start, arc.end);
        return;
    }
    const PointF a = edge.fromPoint, b = edge.toPoint;
    const PointF topLeft{std::min(a.x, b.x), std::min(a.y, b.y)};
    if (!IsOnScreen({std::max(a.x, b.x) - topLeft.x, std::max(a.y, b.y) - topLeft.y}, topLeft)) return;
    const ImageReference& line = state == PassiveEdge::Active         ? lineActive_
                                 : state == PassiveEdge::Intermediate ? lineIntermediate_
                                                                      : lineNormal_;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two ends on the same point have no direction; the divisions by length below need this
    // return.
    if (length <= 0.0f) return;
    DrawImageSegment(line, context, a.x, a.y, b.x, b.y, 1);
    const PointF u{dx / length, dy / length};
    // atan covers just the right half, so the quadrant is restored by hand into one turn from 0. A
    // step of (-10, 10) gives -0.785 + 3.142 = 2.356; a vertical step divides by zero to an
    // infinity, which atan turns into a quarter turn.
    float angle = std::atan(dy / dx);
    if (dx < 0.0f) angle += 3.141594f;
    else if (dy < 0.0f) angle += 6.283185f;
    float back = angle - 3.141594f;
    // Brings the opposite direction back into one turn: 0.785 - 3.142 = -2.356, which becomes
    // 3.927.
    back -= 6.283185f * std::floor(back / 6.283185f);
    if (back < 0.0f) back += 6.283185f;
    // The pivot is the middle of the ornament's left edge, so each ornament starts 30 units in
    // from its end of the line and points towards the other end.
    const PointF origin{0.0f, ornament_.Height() * 0.5f};
    DrawImage({}, ornament_, origin, context, {a.x + 30 * u.x, a.y + 30 * u.y}, {1, 1}, angle, false, false);
    DrawImage({}, ornament_, origin, context, {b.x - 30 * u.x, b.y - 30 * u.y}, {1, 1}, back, false, false);
}

// The ring's size comes from the art's own radii, not from orbitRadii_, so a changed orbit radius
// constant moves the nodes but not the drawn arcs.
void PassiveSkillGraphView::DrawArc(const DrawContext& context, const PassiveArcArt& art, PointF centre, float start,
                                    float end) const
{
    for (const PassiveArcPiece& piece : PassiveArcPieces(start, end))
        DrawImageRingSector(centre, art.image, context, {art.cornerU, art.cornerV}, art.outerRadius, art.innerRadius,
                            art.outerRadius, art.innerRadius, piece.start, piece.end, piece.mirrorX, piece.mirrorY);
}

}  // namespace UI
