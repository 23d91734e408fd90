// The ruler's and the machine placement's rules.
#include "ViewportTools.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "EditorUtil.h"
#include "zelVMath.h"

namespace editor
{
namespace
{
constexpr float kQuarterTurn = 1.5707964f;
// Viewport units per radian of a turn drag, and the movement below which it is a click.
constexpr float kTurnPerUnit = 2.0f;
// Compared with the straight distance in viewport units, not with the angle; at kTurnPerUnit it
// equals 0.02 radians, a little over one degree.
constexpr float kTurnClickDistance = 0.01f;

ToolMatrix Multiply(const ToolMatrix& a, const ToolMatrix& b)
{
    ToolMatrix out{};
    MatrixMultiply(a.data(), b.data(), out.data());
    return out;
}
} // namespace

bool CRulerState::OnPrimaryPress(bool cursorInView, const VTriple* point)
{
    if (!cursorInView || point == nullptr)
        return false;
    // Presses alternate: set, clear, set anew. Clearing leaves the old coordinates in m_anchor, so
    // they mean something only while m_hasAnchor is true.
    m_hasAnchor = !m_hasAnchor;
    if (m_hasAnchor)
        m_anchor = *point;
    return true;
}

std::string RulerText(const std::string& objectName, const VTriple& anchor, const VTriple& cursor)
{
    const VTriple d{cursor.x - anchor.x, cursor.y - anchor.y, cursor.z - anchor.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // From anchor (0,0,0) to cursor (3,4,0) the length is 5 and the direction (0.6,0.8,0); the
    // test keeps a zero length out of the division.
    const VTriple direction = length > 0.0f ? VTriple{d.x / length, d.y / length, d.z / length} : VTriple{0, 0, 0};
    char text[256];
    std::snprintf(text, sizeof(text),
                  "Object: %s\nPos: (%.02f,%.02f,%.02f)\nDir: (%.02f,%.02f,%.02f)\nDistance: %.02f cm",
                  objectName.empty() ? "(none)" : objectName.c_str(), static_cast<double>(cursor.x),
                  static_cast<double>(cursor.y), static_cast<double>(cursor.z), static_cast<double>(direction.x),
                  static_cast<double>(direction.y), static_cast<double>(direction.z), static_cast<double>(length));
    return text;
}

void CMachinePlacement::OnSelected()
{
    m_turning = false;
    m_turn = Identity();
    m_accumulated = Identity();
    m_total = 0.0f;
    m_angle = 0.0f;
}

bool CMachinePlacement::OnChar(int character)
{
    struct KeyTurn
    {
        char key;
        VTriple axis;
    };
    static constexpr KeyTurn kTurns[] = {{'Q', {1, 0, 0}},  {'A', {-1, 0, 0}}, {'W', {0, 1, 0}},
                                         {'S', {0, -1, 0}}, {'E', {0, 0, 1}},  {'D', {0, 0, -1}}};
    const int upper = std::toupper(static_cast<unsigned char>(character & 0xFF));
    for (const KeyTurn& turn : kTurns)
        if (turn.key == upper)
        {
            ToolMatrix rotation{};
            MatrixRotationAxis(turn.axis, kQuarterTurn, rotation.data());
            // Each press multiplies onto the earlier ones, so their order matters: Q then W
            // differs from W then Q.
            m_key = Multiply(m_key, rotation);
            return true;
        }
    return false;
}

void CMachinePlacement::BeginTurn(const VDouble& press)
{
    m_turning = true;
    m_press = press;
}

void CMachinePlacement::UpdateTurn(const VDouble& position, const std::function<float(float)>& snap)
{
    if (!m_turning)
        return;
    // Measured from the press point on each move, not summed over moves. Press (0.5,0.5) and
    // cursor (0.4,0.3) give (0.2 + 0.1) * 2 = 0.6 radians.
    float angle = ((m_press.y - position.y) + (m_press.x - position.x)) * kTurnPerUnit;
    if (snap)
        angle = snap(angle);
    m_angle = angle;
    m_turn = Identity();
    m_turn[0] = m_turn[10] = std::cos(angle);
    m_turn[2] = -std::sin(angle);
    m_turn[8] = std::sin(angle);
}

bool CMachinePlacement::EndTurn(const VDouble& position)
{
    m_turning = false;
    const float dx = position.x - m_press.x;
    const float dy = position.y - m_press.y;
    // Only press and release points count, so a drag that returns to its start is a click too.
    if (std::sqrt(dx * dx + dy * dy) <= kTurnClickDistance)
        return false;
    // The same operand order as in PlacementMatrix, so the template does not jump on release. The
    // running turn and angle must then be cleared, or they would count twice.
    m_accumulated = Multiply(m_turn, m_accumulated);
    m_total += m_angle;
    m_angle = 0.0f;
    m_turn = Identity();
    return true;
}

ToolMatrix CMachinePlacement::PlacementMatrix(const VTriple& point, const VTriple* templateMinimum) const
{
    ToolMatrix matrix = Multiply(m_key, Multiply(m_turn, m_accumulated));
    VTriple offset = point;
    if (templateMinimum != nullptr)
    {
        VTriple lowest{};
        // The matrix has no translation yet, so lowest.y is the turned corner's height relative to
        // the template's origin. With the corner at -20 and the point at 100, the offset is 120
        // and the corner lands at 100. X and Z take the point unchanged.
        TransformPoints(templateMinimum, &lowest, matrix.data(), 1);
        offset.y = point.y - lowest.y;
    }
    matrix[12] += offset.x;
    matrix[13] += offset.y;
    matrix[14] += offset.z;
    return matrix;
}

std::string CMachinePlacement::StatusText() const
{
    return "Rotate " + FormatAngleDegrees(m_total + m_angle) + " degrees";
}

std::optional<VTriple> FindSmartSnapOffset(const std::vector<SnapDomino>& dominoes, const VTriple& placement,
                                           const SnapQuery& inTemplate, const SnapQuery& inLevel)
{
    for (const SnapDomino& domino : dominoes)
    {
        const VTriple& c = domino.centre;
        // The centre is added without any rotation, so centres and directions must come in already
        // turned as the template will stand.
        const VTriple from{placement.x + c.x, placement.y + c.y, placement.z + c.z};
        for (const float sign : {1.0f, -1.0f})
        {
            const VTriple way{sign * domino.forward.x, sign * domino.forward.y, sign * domino.forward.z};
            const VTriple back{-way.x, -way.y, -way.z};
            const float out = domino.clearance;
            const VTriple past{c.x + out * way.x, c.y + out * way.y, c.z + out * way.z};
            VTriple point{};
            // A partner inside the template rules out this direction only; the point written here
            // is not used.
            if (inTemplate(past, way, point))
                continue;
            // With centre (10,0,0) and placement (100,0,0) the ray starts at (110,0,0). An answer
            // of (112,0,0) returns (102,0,0), the placement that puts the centre on the answer.
            if (inLevel(from, way, point) || inLevel(from, back, point))
                return VTriple{point.x - c.x, point.y - c.y, point.z - c.z};
        }
    }
    return std::nullopt;
}

} // namespace editor
