// The canvas of the passive skill screen: the whole passive skill graph laid out once
// on its groups' orbits, one node button per node, the connections kept as a list of
// finished view coordinates, and the background layer (group backdrops, class start
// art, tiled lines with ornaments and arcs along orbits). Clicks only send requests;
// what the view shows changes when the server's answer reaches the allocation.
#pragma once

#include "actions/CharacterPassiveSkills.h"
#include "actions/PassiveSkillGraph.h"
#include "audio/SoundResources.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class PassiveSkillButton;

// A number constant of the UI, 0 when it is not defined.
float PassiveConstant(const wchar_t* name);
// The passive skill screen's image of that name ("Art/2DArt/UIImages/PassiveSkillScreen/...").
ImageReference PassiveScreenArt(const std::wstring& name);

// A node's centre: index 0 straight above the group centre, indices clockwise, screen
// y downwards. An orbit that holds no nodes (count 0) puts the node on the centre.
PointF PassiveNodeCentre(PointF group, float radius, uint32_t orbitIndex, uint32_t count);

// The angle (degrees) of an orbit index as the arcs name points: centre + r (sin a,
// cos a), 0 below the centre, 90 to the right, 180 above.
float PassiveArcAngle(uint32_t orbitIndex, uint32_t count);

// The arc between two indices of an orbit, start and end in degrees in [0, 360), going
// up in angle from start to end (through 360 when end is below start): always the
// shorter way; exactly half an orbit apart keeps the order given.
struct PassiveArc {
    float start = 0.0f;
    float end = 0.0f;
};
PassiveArc PassiveArcBetween(uint32_t fromIndex, uint32_t toIndex, uint32_t count);

// One quadrant of ring art drawn for an arc: the angles handed to the ring sector
// (radians) and how the quarter art is mirrored onto the quadrant.
struct PassiveArcPiece {
    float start = 0.0f;
    float end = 0.0f;
    bool mirrorX = false;
    bool mirrorY = false;
};
// The pieces of an arc from start to end degrees (wrapping through 360 when end is not
// above start). Nothing when both angles are below 0.0001.
std::vector<PassiveArcPiece> PassiveArcPieces(float startDegrees, float endDegrees);

// Quarter-ring art of one edge state and orbit: the ring's centre is the image's
// bottom-right texel.
struct PassiveArcArt {
    ImageReference image;
    float cornerU = 0.0f;
    float cornerV = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};

// One drawn connection in view coordinates.
struct PassiveEdge {
    const Actions::PassiveSkillGroup* fromGroup = nullptr;
    const Actions::PassiveSkillGroup* toGroup = nullptr;
    bool toAllocated = false, toCanAllocate = false, fromAllocated = false, fromCanAllocate = false;
    uint32_t fromOrbit = 0, toOrbit = 0, fromOrbitIndex = 0, toOrbitIndex = 0;
    PointF fromPoint;
    PointF toPoint;
    PointF arcCentre;
    uint32_t fromId = 0, toId = 0;  // graph ids of the two ends

    enum State : int32_t { Normal = 0, Intermediate = 1, Active = 2 };
    State GetState() const;
    bool IsArc() const { return fromGroup == toGroup && fromOrbit == toOrbit; }
};

class PassiveSkillGraphView : public Frame {
public:
    static constexpr int32_t kClassCount = 7;
    static constexpr uint32_t kOrbitCount = 5;
    enum Mode : int32_t { kAllocate = 0, kRefund = 1 };

    explicit PassiveSkillGraphView(const Actions::PassiveSkillGraph& graph);
    ~PassiveSkillGraphView() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Binds the session (null unbinds) and loads the bound class's start backdrop.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    // Places frames, buttons and labels again and rebuilds the edge list for the
    // allocation (null: everything unallocated).
    void Rebuild(const Actions::CharacterPassiveSkills* passives);
    void LocateClassStarts();
    // The size of the laid-out graph, symmetric about the graph origin.
    PointF ComputeExtent() const;
    void SetAttributeText(int32_t index, const std::wstring& text);
    void PlaceAttributeLabels(PointF start);
    // Moves the view so that the bound class's start is in the parent's view.
    void CentreOnClassStart();

    void DrawBackground(const DrawContext& context) override;
    // The rectangle (view units from the top-left) lies at least partly on the screen.
    bool IsOnScreen(PointF size, PointF topLeft) const;

    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    // The class number of the bound character: its allocation's class, else the local
    // player's; -1 without a session or with neither.
    int32_t BoundClass() const;

    const std::vector<PassiveEdge>& Edges() const { return edges_; }
    const std::array<PointF, kClassCount>& ClassStartPositions() const { return classStartPositions_; }
    const std::array<Actions::PassiveSkillRow, kClassCount>& ClassStartNodes() const { return classStartNodes_; }
    const std::array<float, kOrbitCount>& OrbitRadii() const { return orbitRadii_; }
    // The button of a graph id, or null (class starts and group-less nodes have none).
    PassiveSkillButton* FindButton(uint32_t graphId) const;
    AdvancedLabel* AttributeLabel(int32_t index) const { return attributeLabels_[size_t(index)]; }
    const Actions::PassiveSkillGraph& Graph() const { return *graph_; }
    // The node's centre in graph coordinates.
    PointF NodeCentre(const Actions::PassiveSkillNode& node) const;

    // Plays a sound; the audio device unless a test or tool puts its own.
    std::function<void(const Audio::SoundHandle&)> playSound;

private:
    // A grouped node's centre in the graph and its offset from its group's centre.
    struct NodePlace {
        PointF centre;
        PointF offset;
        bool placed = false;
    };
    void PlaceNodes();
    const NodePlace* PlaceOf(const Actions::PassiveSkillNode& node) const;
    float NodeRadius(const Actions::PassiveSkillNode& node) const;
    uint32_t NodeOrbitCount(const Actions::PassiveSkillNode& node) const;
    void AddNodeButton(const Actions::PassiveSkillNode& node, const std::vector<std::wstring>& lines);
    void UpdateNodeButton(PassiveSkillButton& button, const Actions::PassiveSkillNode& node,
                          const Actions::CharacterPassiveSkills* passives, bool anyAllocated);
    void OnNodeClicked(Control* button);
    bool IsClassStart(const Actions::PassiveSkillRow& row) const;
    void DrawGroupBackgrounds(const DrawContext& context) const;
    void DrawClassStarts(const DrawContext& context) const;
    void DrawEdge(const DrawContext& context, const PassiveEdge& edge) const;
    void DrawArc(const DrawContext& context, const PassiveArcArt& art, PointF centre, float start, float end) const;
    void DrawStart(const DrawContext& context, const ImageReference& background, const ImageReference& face,
                   PointF at) const;
    void Play(const Audio::SoundHandle& sound) const;

    Network::InstanceSession* session_ = nullptr;
    const Actions::PassiveSkillGraph* graph_;
    float edgeBuffer_ = 0.0f;
    std::array<float, kOrbitCount> orbitRadii_{};
    std::array<AdvancedLabel*, 3> attributeLabels_{};
    ImageReference lineNormal_, lineIntermediate_, lineActive_, ornament_;
    ImageReference groupBackgroundSmall_, groupBackgroundMedium_, groupBackgroundLargeHalf_;
    ImageReference classStartBackground_, inactiveStartBackground_;
    std::array<ImageReference, kClassCount> classFaces_;
    Audio::SoundHandle allocateSound_, clickSound_;
    std::array<std::array<PassiveArcArt, 4>, 3> arcArt_;
    std::vector<PassiveEdge> edges_;
    // By node index.
    std::vector<NodePlace> places_;
    // One frame per group with a button, by group in graph order.
    std::map<const Actions::PassiveSkillGroup*, Frame*> groupFrames_;
    std::map<uint32_t, PassiveSkillButton*> buttons_;
    std::array<PointF, kClassCount> classStartPositions_{};
    std::array<Actions::PassiveSkillRow, kClassCount> classStartNodes_{};
    int32_t mode_ = kAllocate;
};

}  // namespace UI
