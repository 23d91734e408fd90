/*
 * Turns plain values into the editor view's decisions, so no function here draws or touches a
 * window. For domino numbers, the settings are read, the eye distance is cut to a whole number,
 * and both are tested together with the domino's id. For picking, a kind mask limits what may be
 * hit, then an object hit or the reference plane becomes one snapped point. Only the mouse-move
 * filter and the message strip keep state between calls.
 */
#include "ViewRules.h"

#include <cmath>
#include <cstdio>

#include "EditorSettings.h"
#include "ViewMath.h"
#include "edit/EditModuleHost.h"

namespace editor
{
namespace
{
// Checkpoints (0x100) and particle emitters (0x8) are not picked while play runs.
constexpr std::uint32_t kKindsUnpickedInPlay = 0x108;
constexpr float kNearDistanceSquared = 0.00001f;
constexpr const char* kErrorTag = "(EE)";
constexpr const char* kWarningTag = "(WW)";
// Both tags must have this length, because one cut serves either of them.
constexpr std::size_t kTagLength = 4;
} // namespace

ETimerRoute RouteTimer(std::uint32_t id)
{
    switch (id)
    {
    case kTimerMessageStrip: return ETimerRoute::MessageStrip;
    case kTimerCursorCheck: return ETimerRoute::CursorCheck;
    case kTimerCameraAnimation: return ETimerRoute::CameraAnimation;
    // An id without its own case goes to the tool, so a new timer of the view needs a case above.
    default: return ETimerRoute::Tool;
    }
}

bool CMouseMoveFilter::Accept(int x, int y)
{
    const ViewPoint point{x, y};
    // The flag lets a first move to (-1, -1) through, although it equals the starting value of the
    // last point.
    if (m_bAny && point == m_Last)
        return false;
    m_bAny = true;
    m_Last = point;
    return true;
}

void CMessageStrip::Show(int type, const std::string& text)
{
    m_nType = type;
    m_Text = text;
}

bool CMessageStrip::Expire()
{
    if (m_Text.empty())
        return false;
    m_Text.clear();
    return true;
}

std::string CMessageStrip::GetDisplayText() const
{
    // Only the four tag characters go: "(EE) Disk full" is drawn as " Disk full", with its space.
    if (m_Text.size() >= kTagLength &&
        (m_Text.compare(0, kTagLength, kErrorTag) == 0 || m_Text.compare(0, kTagLength, kWarningTag) == 0))
        return m_Text.substr(kTagLength);
    return m_Text;
}

StripColours MessageStripColours(int type)
{
    if (type == kMessageTypeNotice)
        return StripColours{{0.1f, 0.1f, 0.8f}, {1, 1, 1}, {1, 1, 1}};
    return StripColours{{1, 1, 0.8f}, {0.1f, 0.1f, 0.1f}, {0, 0, 0}};
}

NumberSettings ReadNumberSettings()
{
    NumberSettings s;
    s.skip = ReadEditorDWord("SkipDominoNumberDisplay", 0) != 0;
    s.interval = ReadEditorDWord("SkipDominoNumberInterval", 5);
    s.hideDistant = ReadEditorDWord("HideDistantDominoes", 0) != 0;
    s.hideDistance = ReadEditorDWord("HideDistance", 200);
    return s;
}

int TruncatedDistance(const VTriple& eye, const VTriple& centre)
{
    const VTriple d = Sub(centre, eye);
    const float squared = Dot(d, d);
    // A NaN or overflowing square also answers 0, so it never reaches the conversion to int.
    if (squared < kNearDistanceSquared || !std::isfinite(squared))
        return 0;
    const float distance = std::sqrt(squared);
    // As a float the limit is 2147483648, and converting a value that large to int would be
    // undefined, hence the clamp.
    return distance >= 2147483647.0f ? 2147483647 : static_cast<int>(distance);
}

bool ShowsNumber(int id, int truncatedDistance, const NumberSettings& settings)
{
    // An interval of 0 would divide by zero in the remainder below.
    const std::uint32_t interval = settings.interval == 0 ? 1 : settings.interval;
    // With interval 5, ids 0, 5 and 10 keep their number and id 7 loses it.
    const bool skipped = settings.skip && static_cast<std::uint32_t>(id) % interval != 0;
    // The limit itself is hidden: with 200, distance 199 shows and 200 does not. Widening to 64
    // bits keeps limits above the int range positive.
    const bool hidden = settings.hideDistant && static_cast<std::int64_t>(truncatedDistance) >=
                                                    static_cast<std::int64_t>(settings.hideDistance);
    return !skipped && !hidden;
}

std::uint32_t ComputePickMask(std::uint32_t displayFlags, std::uint32_t visibleKinds, bool playing)
{
    // Display flags 0x10A with visible kinds 0x1FF give 0x10A, and play reduces that to 0x002.
    std::uint32_t mask = displayFlags & visibleKinds;
    if (playing)
        mask &= ~kKindsUnpickedInPlay;
    return mask;
}

WorldPick ResolveWorldPick(const VTriple& eye, const VTriple& direction, const ObjectHit* hit,
                           const float referencePlane[4], float gridStep)
{
    WorldPick pick;
    // A hit record without an object counts as a miss and falls through to the plane.
    if (hit != nullptr && hit->object != nullptr)
    {
        pick.object = hit->object;
        pick.partition = hit->partition;
        pick.distance = hit->distance;
        pick.hasPlane = hit->hasPlane;
        for (int i = 0; i < 4; ++i)
            pick.plane[i] = hit->plane[i];
        // The hit distance must be counted in lengths of direction, since it multiplies the vector
        // as given.
        pick.point = VTriple{eye.x + hit->distance * direction.x, eye.y + hit->distance * direction.y,
                             eye.z + hit->distance * direction.z};
    }
    else
    {
        const PlanePick onPlane = IntersectPickPlane(eye, direction, referencePlane);
        if (onPlane.result != 0)
            return pick;
        pick.point = onPlane.point;
        pick.distance = onPlane.distance;
    }
    // Only the point is snapped; the distance stays that of the unsnapped hit.
    pick.point = VTriple{SnapToStep(pick.point.x, gridStep), SnapToStep(pick.point.y, gridStep),
                         SnapToStep(pick.point.z, gridStep)};
    pick.result = 0;
    return pick;
}

std::string FormatStatusCoordinates(const VTriple& point)
{
    char text[128];
    std::snprintf(text, sizeof(text), "X=%.02f Y=%.02f Z=%.02f", static_cast<double>(point.x),
                  static_cast<double>(point.y), static_cast<double>(point.z));
    return text;
}

std::string FormatObjectPane(const std::string& label, const std::string& group, bool pickMaterial,
                             const std::string& material, const std::string& category)
{
    std::string text = label;
    if (!group.empty())
        text += " (" + group + ")";
    // Material "steel", category "Metal", label "Block" and group "Wall" give "steel [Metal] -
    // Block (Wall)".
    if (pickMaterial && !material.empty())
        text = material + (category.empty() ? std::string() : " [" + category + "]") + " - " + text;
    return text;
}

} // namespace editor
