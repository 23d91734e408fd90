// The main viewport's mouse dispatch without the toolkit: each handler holds the play lock for
// its whole run (released on every exit, a throwing callee included) and hands the event to the
// editor's current tool, or while play runs to the object under the cursor as command events.
// The hover pick's result goes to the frame's context state and to the tool; the cursor and
// the context menu are decided here, drawn and shown by the wx side. Interface thread.
#pragma once

#include <string>

#include "zelMathTypes.h"

class CTxButton;
class CTxWorldObject;

namespace editor
{

// Cursor resources of the editor's own tools.
constexpr int kStripCursor = 440;        // over the help or message strip
constexpr int kPickUpCursor = 466;       // carrying, or able to pick the focus object up
constexpr int kPickMaterialCursor = 478; // the material pick

// What the dispatch asks of the frame, the view and play. Not owned; outlives the dispatch.
class IMainViewportInputHost
{
public:
    virtual ~IMainViewportInputHost() = default;
    // The frame's current tool, null when none is chosen.
    virtual CTxButton* GetCurrentTool() = 0;
    virtual bool IsPlaying() = 0;
    // The view's top strips (client pixels).
    virtual bool IsOverHelpStrip(int x, int y) = 0;
    virtual bool IsOverMessageStrip(int x, int y) = 0;
    // Opens the editor's help at the location.
    virtual void OpenHelp(const std::string& location) = 0;
    // An information message through the editor's interface service.
    virtual void ShowInformation(const std::string& text) = 0;
    // Empties the message strip and redraws the panes.
    virtual void ClearMessageStrip() = 0;
    virtual void OnPlayMouseMove(int x, int y) = 0;
    virtual bool IsDocumentDragging() = 0;
    virtual void Invalidate() = 0;
    // The frame's context point, plane, object and partition, set in that order.
    virtual void SetContext(const VTriple& point, const Plane4& plane, CTxWorldObject* object, void* partition) = 0;
};

// What the view's world pick found: distance -1 when neither an object nor the picking plane.
struct HoverPick
{
    float distance = -1.0f;
    VTriple point{};
    Plane4 plane{0, 1, 0, 0};
    CTxWorldObject* object = nullptr;
    void* partition = nullptr;
};

struct HoverState
{
    CTxWorldObject* object = nullptr;
    VTriple point{};
    Plane4 plane{0, 1, 0, 0};
    bool hit = false;
};

// The client point in viewport coordinates (-1..1, y up); the zero point for an empty window.
VDouble ClientToViewport(int x, int y, int width, int height);

class CMainViewportInput
{
public:
    explicit CMainViewportInput(IMainViewportInputHost& host) : m_host(host) {}

    // Client size for the viewport coordinates.
    void SetWindowSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void OnPrimaryDown(int x, int y);
    void OnPrimaryUp(int x, int y);
    void OnSecondaryDown(int x, int y);
    void OnSecondaryUp(int x, int y);
    void OnMiddleDown(int x, int y);
    void OnMiddleUp(int x, int y);
    // wrapX, wrapY: the cursor-wrap totals of the running drag, in pixels.
    void OnMove(int x, int y, int wrapX, int wrapY);
    // The hover pick's result handed to the frame and the tool.
    void ApplyHoverPick(const HoverPick& pick);

    const HoverState& GetHover() const { return m_hover; }
    CTxWorldObject* GetPlayPressObject() const { return m_playPress; }

private:
    VDouble Position(int x, int y) const { return ClientToViewport(x, y, m_width, m_height); }

    IMainViewportInputHost& m_host;
    HoverState m_hover;
    CTxWorldObject* m_playPress = nullptr; // a secondary press during play, until the next primary release
    int m_width = 0;
    int m_height = 0;
};

struct CursorInputs
{
    bool overStrip = false;
    int zoneCursor = 0; // the camera's cursor for the drag zone, else the hover zone
    bool pickUpMode = false;
    bool documentDragging = false;
    bool hoverIsPickableFocus = false; // the hover object is the focus object and can be picked up
    bool pickMaterialMode = false;
};
int ChooseCursor(const CursorInputs& inputs);

// The context menu opens only with no tool current and play neither running nor paused.
bool ContextMenuAllowed(bool toolCurrent, bool playing, bool paused);

} // namespace editor
