// The editor view's rules that need no window: which mouse moves go on, where a timer goes, the
// message strip's look and life, which domino numbers show, the pick mask, the point a pick
// lands on (an object, else the hidden reference plane, snapped to the grid) and the status-bar
// texts. The wx view applies them; interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ViewportTypes.h"
#include "zelMathTypes.h"

class CTxWorldObject;

namespace editor
{

// Timer ids on the view's window.
constexpr std::uint32_t kTimerMessageStrip = 33769;
constexpr std::uint32_t kTimerCursorCheck = 33770;
constexpr std::uint32_t kTimerCameraAnimation = 33771;
constexpr std::uint32_t kMessageStripMilliseconds = 5000;
constexpr std::uint32_t kCameraAnimationMilliseconds = 20;
// One step of a held navigation button.
constexpr float kCameraAnimationStep = 0.04f;
// The top strips' height in pixels.
constexpr int kStripHeight = 18;
// The console's message type shown light on dark.
constexpr int kMessageTypeNotice = 5;
// The Delete command the view's Delete key runs.
constexpr std::uint32_t kCommandDelete = 205;

enum class ETimerRoute
{
    MessageStrip,
    CursorCheck,
    CameraAnimation,
    Tool,
};
// 33770 is the view's own and never reaches the tool.
ETimerRoute RouteTimer(std::uint32_t id);

// Drops a mouse move to the point of the previous one.
class CMouseMoveFilter
{
public:
    // True when the move goes on (and becomes the last point).
    bool Accept(int x, int y);

private:
    ViewPoint m_Last{-1, -1};
    bool m_bAny = false;
};

// The message strip: empty, or a text with its console type until the time-out.
class CMessageStrip
{
public:
    void Show(int type, const std::string& text);
    // The time-out fired: true when a text was showing (the panes repaint).
    bool Expire();
    bool IsShowing() const { return !m_Text.empty(); }
    int GetType() const { return m_nType; }
    // The text as drawn: a leading "(EE)" or "(WW)" removed.
    std::string GetDisplayText() const;

private:
    int m_nType = 3;
    std::string m_Text;
};

struct StripColours
{
    VTriple band;
    VTriple line;
    VTriple text;
};
StripColours MessageStripColours(int type);

// The domino-number settings of section "Editor".
struct NumberSettings
{
    bool skip = false;
    std::uint32_t interval = 5; // 0 counts as 1
    bool hideDistant = false;
    std::uint32_t hideDistance = 200;
};
NumberSettings ReadNumberSettings();
// The eye-to-centre distance truncated toward zero (0 below a squared distance of 0.00001).
int TruncatedDistance(const VTriple& eye, const VTriple& centre);
bool ShowsNumber(int id, int truncatedDistance, const NumberSettings& settings);

// Object kinds picking may hit: display flags AND visible kinds, without checkpoints and particle
// emitters while in-editor play runs.
std::uint32_t ComputePickMask(std::uint32_t displayFlags, std::uint32_t visibleKinds, bool playing);

// What a pick ray met in the scene, when it met an object.
struct ObjectHit
{
    CTxWorldObject* object = nullptr;
    float distance = 0.0f;
    int partition = 0;
    bool hasPlane = false;
    float plane[4] = {0, 0, 0, 0};
};
struct WorldPick
{
    int result = -1;
    VTriple point{0, 0, 0};
    float distance = -1.0f;
    CTxWorldObject* object = nullptr;
    int partition = 0;
    bool hasPlane = false;
    float plane[4] = {0, 0, 0, 0};
};
// The object's point when there is a hit, else the ray against the reference plane; the point
// snapped to the grid step (0: none). A miss of both answers -1, (0, 0, 0) and distance -1.
WorldPick ResolveWorldPick(const VTriple& eye, const VTriple& direction, const ObjectHit* hit,
                           const float referencePlane[4], float gridStep);

// "X=%.02f Y=%.02f Z=%.02f".
std::string FormatStatusCoordinates(const VTriple& point);
// The object pane: label, " (group)" when grouped, and in pick-material mode the material in
// front ("name - " or "name [category] - ").
std::string FormatObjectPane(const std::string& label, const std::string& group, bool pickMaterial,
                             const std::string& material, const std::string& category);

} // namespace editor
