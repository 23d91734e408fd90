// The rules of the editor's own tools without their drawing: the ruler's anchor and text, and
// the machine placement's turns (quarter turns by key, a turn about Y by a secondary drag) and
// its placement matrix. The tool buttons own one each. Interface thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zelMathTypes.h"

namespace editor
{

using ToolMatrix = std::array<float, 16>;

class CRulerState
{
public:
    // A primary press in the active view with a world point: sets the anchor, or clears it when
    // one is set. False when the press did nothing.
    bool OnPrimaryPress(bool cursorInView, const VTriple* point);
    void Reset() { m_hasAnchor = false; }
    bool HasAnchor() const { return m_hasAnchor; }
    const VTriple& GetAnchor() const { return m_anchor; }

private:
    bool m_hasAnchor = false;
    VTriple m_anchor{};
};

// The text drawn at the cursor: the object under it ("(none)" for an empty name), its position,
// the direction from the anchor (zero when the cursor is on the anchor) and the distance.
std::string RulerText(const std::string& objectName, const VTriple& anchor, const VTriple& cursor);

// A smart-snappable domino of a machine template: its centre, forward direction, and how far
// from its centre along that direction (and against it) the template is asked for a partner:
// just past the domino's own faces, which a ray from its centre would otherwise meet first.
struct SnapDomino
{
    VTriple centre{};
    VTriple forward{};
    float clearance = 0.0f;
};
// One set's smart-snap query along a ray: true with the snapped point when a partner is there.
using SnapQuery = std::function<bool(const VTriple& origin, const VTriple& direction, VTriple& point)>;
// Where the placement snaps: for each template domino in order, first along its forward
// direction, then against it: when the template itself has no partner for it that way (asked
// from the centre moved by the clearance that way), the level is asked from the domino's place
// (placement point + centre) that way and then the other; the first answer gives the offset
// (answer - centre). None when nothing snaps.
std::optional<VTriple> FindSmartSnapOffset(const std::vector<SnapDomino>& dominoes, const VTriple& placement,
                                           const SnapQuery& inTemplate, const SnapQuery& inLevel);

class CMachinePlacement
{
public:
    // The tool chosen again: the turns are forgotten, the key turns kept.
    void OnSelected();
    // Q/A, W/S, E/D (either case): a quarter turn about +X/-X, +Y/-Y, +Z/-Z. False for others.
    bool OnChar(int character);
    void BeginTurn(const VDouble& press);
    // The drag's turn about Y, its angle passed through snap (the editor's angle snapping).
    void UpdateTurn(const VDouble& position, const std::function<float(float)>& snap);
    // The end of a secondary drag: true when the cursor moved (the turn is kept), false for a
    // click without movement (the caller then cancels the tool).
    bool EndTurn(const VDouble& position);
    bool IsTurning() const { return m_turning; }
    // key x (turn x accumulated) with the template's lowest corner lifted onto the point (the
    // point itself without a template).
    ToolMatrix PlacementMatrix(const VTriple& point, const VTriple* templateMinimum) const;
    // "Rotate %s degrees" over the finished and the running turn.
    std::string StatusText() const;
    const ToolMatrix& GetKeyMatrix() const { return m_key; }

private:
    bool m_turning = false;
    VDouble m_press{};
    float m_angle = 0.0f;
    float m_total = 0.0f;
    ToolMatrix m_turn = Identity();
    ToolMatrix m_accumulated = Identity();
    ToolMatrix m_key = Identity();
    static ToolMatrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
};

} // namespace editor
