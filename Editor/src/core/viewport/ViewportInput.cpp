// The main viewport's mouse dispatch, hover pick, cursor and context-menu decisions.
#include "ViewportInput.h"

#include "CPlayThreadMutex.h"
#include "TxButton.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"

namespace editor
{
namespace
{
// Passes mouse events to the current tool, to the help and message strips or to the playing level,
// and keeps the latest hover pick for them. ApplyHoverPick fills the shared hover state, which
// later presses and moves read, so a press acts on the last pick applied and does no picking
// itself. The mouse handlers hold the play mutex for their whole run, because they reach objects
// the play thread may use. The cursor and context-menu choices are plain functions of their
// arguments.
constexpr int kPlatform = 0;
constexpr int kPrimaryCommand = 0;
constexpr int kSecondaryCommand = 1;
constexpr const char* kNoHelpText = "There is no help available for this feature.";
} // namespace

VDouble ClientToViewport(int x, int y, int width, int height)
{
    // A window without area would divide by zero; it answers the centre instead.
    if (width <= 0 || height <= 0)
        return {0, 0};
    // Maps to -1..1 with y pointing up. In an 800 x 600 window (0, 0) becomes (-1, 1), (400, 300)
    // becomes (0, 0) and (200, 150) becomes (-0.5, 0.5).
    return {2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f,
            1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(height)};
}

void CMainViewportInput::OnPrimaryDown(int x, int y)
{
    CPlayThreadMutex lock;
    CTxButton* tool = m_host.GetCurrentTool();
    // Presses on the strips are swallowed here because the strips act on the release, in
    // OnPrimaryUp.
    if (m_host.IsPlaying() || tool == nullptr || m_host.IsOverHelpStrip(x, y) || m_host.IsOverMessageStrip(x, y))
        return;
    tool->OnBtnDown(TXCMD_LEFT, Position(x, y), &m_hover.point);
}

void CMainViewportInput::OnPrimaryUp(int x, int y)
{
    CPlayThreadMutex lock;
    CTxButton* tool = m_host.GetCurrentTool();
    if (m_host.IsPlaying())
    {
        CTxWorldObject* pressed = m_playPress;
        m_playPress = nullptr;
        if (pressed != nullptr)
            pressed->OnCmdBtnUp(kPlatform, kPrimaryCommand, Position(x, y), nullptr);
        return;
    }
    // The help strip answers just when a tool is current; otherwise the click goes on to the
    // message strip test.
    if (m_host.IsOverHelpStrip(x, y) && tool != nullptr)
    {
        // The local string keeps the text alive while the host uses its character pointer.
        const CZelString location = tool->GetHtmlHelpLocation();
        if (location.GetLength() > 0)
            m_host.OpenHelp(location.GetString());
        else
            m_host.ShowInformation(kNoHelpText);
        return;
    }
    // Clearing the message uses up the release, so the tool isn't told of it.
    if (m_host.IsOverMessageStrip(x, y))
    {
        m_host.ClearMessageStrip();
        return;
    }
    if (tool != nullptr)
        tool->OnBtnUp(TXCMD_LEFT, Position(x, y), nullptr);
}

void CMainViewportInput::OnSecondaryDown(int x, int y)
{
    CPlayThreadMutex lock;
    if (m_host.IsPlaying())
    {
        m_playPress = m_hover.object;
        if (m_playPress == nullptr)
            return;
        // The group hears the press before its member.
        if (CTxWorldObjectGroup* group = m_playPress->GetGroup())
            group->OnCmdBtnDown(kPlatform, kSecondaryCommand, Position(x, y), &m_hover.point, m_playPress);
        m_playPress->OnCmdBtnDown(kPlatform, kSecondaryCommand, Position(x, y), &m_hover.point);
        return;
    }
    if (CTxButton* tool = m_host.GetCurrentTool())
        tool->OnBtnDown(TXCMD_RIGHT, Position(x, y), nullptr);
}

void CMainViewportInput::OnSecondaryUp(int x, int y)
{
    CPlayThreadMutex lock;
    if (CTxButton* tool = m_host.GetCurrentTool())
        tool->OnBtnUp(TXCMD_RIGHT, Position(x, y), nullptr);
}

void CMainViewportInput::OnMiddleDown(int x, int y)
{
    CPlayThreadMutex lock;
    if (CTxButton* tool = m_host.GetCurrentTool())
        tool->OnBtnDown(TXCMD_MIDDLE, Position(x, y), nullptr);
}

void CMainViewportInput::OnMiddleUp(int x, int y)
{
    CPlayThreadMutex lock;
    if (CTxButton* tool = m_host.GetCurrentTool())
        tool->OnBtnUp(TXCMD_MIDDLE, Position(x, y), nullptr);
}

void CMainViewportInput::OnMove(int x, int y, int wrapX, int wrapY)
{
    CPlayThreadMutex lock;
    // The wrap offsets keep the tool's position continuous: x = 10 with wrapX = 800 is reported as
    // 810. The playing level below gets the plain client position. Without a hit the tool receives
    // null, not the zero point stored in m_hover.
    if (CTxButton* tool = m_host.GetCurrentTool())
        tool->OnCursorOn(Position(x + wrapX, y + wrapY), m_hover.hit ? &m_hover.point : nullptr);
    if (m_host.IsPlaying())
        m_host.OnPlayMouseMove(x, y);
    if (m_host.IsDocumentDragging())
        m_host.Invalidate();
}

void CMainViewportInput::ApplyHoverPick(const HoverPick& pick)
{
    // A distance of -1 or less marks a miss. All the hover fields are then reset together, so no
    // object from an earlier pick lingers beside a new point.
    const bool hit = pick.distance > -1.0f;
    m_hover.hit = hit;
    m_hover.point = hit ? pick.point : VTriple{0, 0, 0};
    m_hover.plane = hit ? pick.plane : Plane4{0, 1, 0, 0};
    m_hover.object = hit ? pick.object : nullptr;
    void* partition = hit ? pick.partition : nullptr;
    // The frame and the tool get the same values; the partition goes to the frame alone and is not
    // kept.
    m_host.SetContext(m_hover.point, m_hover.plane, m_hover.object, partition);
    if (CTxButton* tool = m_host.GetCurrentTool())
    {
        tool->Editor_SetWorldPosition(m_hover.point);
        tool->Editor_SetWorldObjectPlane(m_hover.plane);
        tool->Editor_SetWorldObject(m_hover.object);
    }
}

int ChooseCursor(const CursorInputs& inputs)
{
    // The order is the priority: a strip beats material picking, which beats picking up, and the
    // handle zone's cursor is what remains.
    if (inputs.overStrip)
        return kStripCursor;
    if (inputs.pickMaterialMode)
        return kPickMaterialCursor;
    if (inputs.pickUpMode && (inputs.documentDragging || inputs.hoverIsPickableFocus))
        return kPickUpCursor;
    return inputs.zoneCursor;
}

// A current tool rules the menu out, as OnSecondaryDown and OnSecondaryUp hand the right button to
// it.
bool ContextMenuAllowed(bool toolCurrent, bool playing, bool paused)
{
    return !toolCurrent && !playing && !paused;
}

} // namespace editor
