// The screen base's drawing (menu, console panel, read-outs, cursor) and the console panel's
// input: scroll keys, wheel, the scroll bar's arrows and thumb.
#include <algorithm>
#include <cmath>

#include "TumbleMgr.h"
#include "TxStockAssets.h"
#include "TxgBase.h"
#include "zelConsole.h"
#include "zelGameEngine.h"
#include "zelMenuModule.h"
#include "zelVContext.h"

// The "new" markers are kept in the player profile.
#include "TxPlayerProfile.h"
#include "zelPlayer.h"

namespace
{
// Key codes that ScrollAfterKey switches on. The wheel and the scroll bar's arrows pass the same
// codes in, so all of them scroll by one set of limits.
constexpr ZELLONG kKeyUp = 101;
constexpr ZELLONG kKeyDown = 103;
constexpr ZELLONG kKeyPageUp = 104;
constexpr ZELLONG kKeyPageDown = 105;
constexpr ZELLONG kKeyHome = 106;
constexpr ZELLONG kKeyEnd = 107;

// Fixes the normal along +z, which is all the flat quads of the cursor and the console need.
PolyVert Vertex(float x, float y, float z, float u, float v, const Color4& colour)
{
    return PolyVert{{x, y, z}, {0.0f, 0.0f, 1.0f}, u, v, colour};
}
} // namespace

// May be null, and the callers below then work with a message count of 0.
CZelConsole* CTxgBase::ActiveConsole() const
{
    CZelGameEngine* engine = GetGameEngine();
    return engine != nullptr ? engine->GetActiveConsole() : nullptr;
}

// Turns the scroll, which counts messages back from the latest one, into the index of the message
// on the bottom line: 100 messages at scroll 10 give 89. An empty or missing console gives 0 as
// well, so the result alone does not prove that a message exists.
int CTxgBase::GetNewestShownConsoleMessage()
{
    CZelConsole* console = ActiveConsole();
    if (console == nullptr || console->GetMessageCount() == 0)
        return 0;
    return int(console->GetMessageCount()) - m_nConsoleScroll - 1;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CTxgBase::Render()
{
    CZelGameModule::Render();
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    if (GetActiveMenu() != nullptr)
        RenderMenu();
    if (IsConsoleVisible())
        RenderConsole();
    // Read-outs and cursor are placed directly in view coordinates, so the transforms are switched
    // off here and back on at the end. The cursor comes last to lie over everything else.
    gfxAllIdentityTransforms(1);
    if (m_bShowFPS)
        RenderFPS();
    if (m_bShowPosition)
        RenderPosition();
    if (m_bShowVersion)
        RenderVersion();
    RenderCursor();
    gfxAllIdentityTransforms(0);
}

// The width cancels out of the horizontal scale, so both font scales come to height / 1000: a 1024
// by 768 window gives about 0.768 for each. A width of 0 would divide by zero, so the horizontal
// scale then keeps its old value.
void CTxgBase::OnSize(int width, int height)
{
    CZelGameModule::OnSize(width, height);
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    gfxSetViewport(0, 0, width, height);
    if (width > 0)
        SetFontXScale(float(height) / float(width) * (float(width) * 0.001f));
    SetFontYScale(float(height) * 0.001f);
}

void CTxgBase::RenderMenu()
{
    CZelGameEngine* engine = GetGameEngine();
    CZelMenuModule* menu = GetActiveMenu();
    if (engine == nullptr || menu == nullptr)
        return;
    // Setting a font hands back the previous one, which is put back at the end so that later text
    // does not come out in the menu font.
    CZelVFont* saved = gfxSetFont(engine->GetDefaultMenuFont());
    gfxGetContext()->SetDepthRange(0.0f, 0.1f);
    gfxEnableLighting(0);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxAllIdentityTransforms(1);
    gfxPushState();
    gfxMaterial(gfxGetMaterial("TumblixMenuLogo"));
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    menu->Render();
    RenderMenuNewMarkers();
    gfxPopState();
    gfxFlush("CTxgBase::RenderMenu");
    gfxSetFont(saved);
}

// Works out the two pulsing markers beside a menu item from its selection box. The left one starts
// 0.35 left of the box and is 0.08 wide; the right one is its mirror image about x = 0, which fits
// only a menu centred on the screen. A box starting at x = -0.3 gives -0.65 to -0.57 and,
// mirrored, 0.57 to 0.65, before the pulse.
void CTxgBase::GetMenuNewMarkerRects(const VTriple& minimum, const VTriple& maximum, std::int64_t totalTime,
                                     TXGMARKERRECT out[2])
{
    VTriple lo = minimum;
    VTriple hi = maximum;
    lo.x -= 0.35f;
    hi.x = lo.x + 0.08f;
    lo.y += 0.05f;
    hi.y += 0.1f;
    // The time is cut to steps of 10 units, each worth 0.02 radians, so a full pulse takes about
    // 3142 units. The integer division comes first to keep the number small before it goes into a
    // float.
    const float t = float(totalTime / 10) * 0.02f;
    const float pulse = std::sin(t) * 0.005f;
    // Width and height move against each other: at the peak of 0.005 the marker is 0.07 wide
    // instead of 0.08 and 0.01 taller, and half a cycle later 0.09 wide and 0.01 lower.
    lo.x += pulse;
    hi.x -= pulse;
    lo.y -= pulse;
    hi.y += pulse;
    out[0] = TXGMARKERRECT{lo.x, hi.y, hi.x, lo.y, lo.z};
    // Negating swaps the two sides, so -hi.x goes first to keep x1 left of x2.
    out[1] = TXGMARKERRECT{-hi.x, hi.y, -lo.x, lo.y, lo.z};
}

// Runs inside RenderMenu's pushed state and relies on the blending and identity transforms set
// there. It draws one pair of markers for each profile entry that names the active menu.
void CTxgBase::RenderMenuNewMarkers()
{
    CZelGameEngine* engine = GetGameEngine();
    CZelMenuModule* menu = GetActiveMenu();
    if (engine == nullptr || menu == nullptr)
        return;
    CTxoPlayerProfile* profile = TxGetPlayerProfile(engine->GetSelfPlayer());
    if (profile == nullptr)
        return;
    // The material was loaded at activation: loading takes the video engine's lock, which the
    // open frame holds.
    if (m_pMenuNewMaterial == nullptr)
        return;
    gfxMaterial(m_pMenuNewMaterial);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    const CZelString menuName(menu->GetName());
    const T_ZELArray<CTxoNewMenuEntry*>& entries = profile->GetNewMenuEntries();
    for (ZELDWORD i = 0; i < entries.GetSize(); ++i)
    {
        // Entries of all menus share one list, so those of other menus are passed over. Letter
        // case is ignored, and null slots are allowed.
        if (entries[i] == nullptr || entries[i]->m_strMenu.CompareNoCase(menuName) != 0)
            continue;
        VTriple minimum{0.0f, 0.0f, 0.0f};
        VTriple maximum{0.0f, 0.0f, 0.0f};
        menu->_GetMenuSelectionBox(ZELDWORD(entries[i]->m_nItem), minimum, maximum);
        TXGMARKERRECT rects[2];
        GetMenuNewMarkerRects(minimum, maximum, engine->GetTotalTime(), rects);
        for (const TXGMARKERRECT& r : rects)
            gfxDrawRectangle(r.x1, r.y1, r.x2, r.y2, r.z);
    }
}

void CTxgBase::RenderCursor()
{
    if (!m_bCursorVisible || GetGameEngine() == nullptr)
        return;
    // The pointer position is the quad's top left corner; the picture extends right and down from
    // it.
    const float x = ScreenToViewportX(GetCursorX());
    float y = ScreenToViewportY(GetCursorY());
    const float width = 0.06f;
    // Scaled by the aspect to keep the picture's proportions: at 1.5 the quad is 0.06 by 0.09.
    const float height = 0.06f * gfxGetViewportAspect();
    // Nudges the cursor down while the left button is held. OnMouseBtnDown sets this flag only
    // while the console is hidden, so clicks on the panel do not move it.
    if (m_bLeftButtonHeld)
        y -= 0.005f;
    gfxFlush("CTxgBase::RenderCursor");
    gfxPushState();
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(TumbleMgr_GetStockMaterial(m_nCursorMaterial));
    gfxEnableLighting(0);
    gfxAllIdentityTransforms(1);
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    // Two triangles sharing the diagonal from top left to bottom right, with v running from 0 at
    // the top to 1 at the bottom.
    const PolyVert quad[6] = {Vertex(x, y, 0.0f, 0.0f, 0.0f, white),
                              Vertex(x, y - height, 0.0f, 0.0f, 1.0f, white),
                              Vertex(x + width, y - height, 0.0f, 1.0f, 1.0f, white),
                              Vertex(x, y, 0.0f, 0.0f, 0.0f, white),
                              Vertex(x + width, y - height, 0.0f, 1.0f, 1.0f, white),
                              Vertex(x + width, y, 0.0f, 1.0f, 0.0f, white)};
    gfxDrawPolygon(ZEL_MESH_TRIANGLES, 6, quad);
    gfxFlush("CTxgBase::RenderCursor");
    gfxPopState();
    gfxFlush("CTxgBase::RenderCursor");
}

void CTxgBase::RenderFPS()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    CZelString text;
    // The cast matches %d, which would misread a floating-point argument.
    text.Format("FPS: %d", int(engine->GetRenderFrameRate()));
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxPrint(-1.0f, -1.0f, -1.0f, text.GetString(), 5);
    gfxFlush("CTxgBase::RenderFPS");
}

void CTxgBase::RenderVersion()
{
    CZelString text("Version ");
    text += GetFileVersionString();
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxPrint(-1.0f, -1.0f, -1.0f, text.GetString(), 5);
    gfxFlush("CTxgBase::RenderVersion");
}

void CTxgBase::RenderConsole()
{
    CZelGameEngine* engine = GetGameEngine();
    if (engine == nullptr)
        return;
    CZelConsole* console = ActiveConsole();
    // With no console the count is 0, which also keeps the message loop below from touching the
    // null pointer.
    const int count = console != nullptr ? int(console->GetMessageCount()) : 0;
    const float h = m_fConsoleHeight;
    const float w = m_fScrollBarWidth;
    const float a = m_fScrollArrowHeight;

    gfxEnableLighting(0);
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxAllIdentityTransforms(1);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // Takes the lower left corner first, then the upper right, with y growing upwards. The panel
    // hangs from y = 1, so 1 - h is its lower edge.
    auto quad = [this](float x1, float y1, float x2, float y2, const Color4& colour)
    {
        const PolyVert v[6] = {Vertex(x1, y2, 0.0f, 0, 0, colour), Vertex(x1, y1, 0.0f, 0, 1, colour),
                               Vertex(x2, y1, 0.0f, 1, 1, colour), Vertex(x1, y2, 0.0f, 0, 0, colour),
                               Vertex(x2, y1, 0.0f, 1, 1, colour), Vertex(x2, y2, 0.0f, 1, 0, colour)};
        gfxDrawPolygon(ZEL_MESH_TRIANGLES, 6, v);
    };
    // Panel, scroll bar with its arrows, and the thumb.
    quad(-1.0f, 1.0f - h, 1.0f, 1.0f, Color4{0.0f, 0.0f, 0.0f, 0.7f});
    quad(1.0f - w, 1.0f - h, 1.0f, 1.0f, Color4{0.2f, 0.2f, 0.2f, 0.7f});
    quad(1.0f - w, 1.0f - a, 1.0f, 1.0f, Color4{0.5f, 0.5f, 0.5f, 0.7f});
    quad(1.0f - w, 1.0f - h, 1.0f, 1.0f - h + a, Color4{0.5f, 0.5f, 0.5f, 0.7f});
    const int lines = m_nConsoleLinesPerPage;
    const float trackLength = h - 2.0f * a;
    // Shrinks as messages exceed the page, but not below a fortieth of the track. With 20 lines,
    // 25 messages give a fifth of the track and 101 messages a fortieth. At 21 messages the
    // divisor is 1, so the thumb still fills the track. DragScrollThumb repeats this formula, and
    // the two must stay alike or the thumb will not follow the mouse.
    const float thumb = count <= lines ? trackLength : trackLength / float(std::min(count - lines, 40));
    const int newest = GetNewestShownConsoleMessage();
    // Index 0 puts the thumb at the top and the last index at the bottom. With h = 1, a = 0.05, 20
    // lines and 101 messages, the track is 0.9 and the thumb 0.0225; newest 50 moves it down by
    // 0.8775 * 0.5, about 0.439. The test on count avoids dividing by zero for a single message.
    const float offset = count > 1 ? (trackLength - thumb) * float(newest) / float(count - 1) : 0.0f;
    const float thumbTop = 1.0f - a - offset;
    quad(1.0f - w, thumbTop - thumb, 1.0f, thumbTop, Color4{0.8f, 0.8f, 0.8f, 0.7f});

    // Message lines, newest shown on the bottom line.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < lines && i < count; ++i)
    {
        int index = i;
        // The page ends at the newest shown message: with 20 lines and newest 89 it holds 70 to
        // 89. Near the start there are too few older messages to fill it, so it stays at 0 to 19,
        // although the thumb keeps moving.
        if (count > lines && newest + 1 >= lines)
            index = newest - lines + 1 + i;
        gfxPrint(-0.98f, h - 0.09f - 0.05f * float(i), 0.0f, console->GetConsoleMessage(ZELDWORD(index)).GetString(),
                 5);
    }
    // The input line with its blinking caret.
    CZelString input = engine->GetConsoleInput();
    // Shows the caret for 500 time units and hides it for the next 500. It is added to the local
    // string, so the engine's input text does not gain it.
    if ((engine->GetTotalTime() / 500) % 2 == 0)
        input += "_";
    // Takes the row right after the last message, or the first row when there are none.
    gfxPrint(-0.98f, h - 0.09f - 0.05f * float(std::min(count, lines)), 0.0f, input.GetString(), 5);

    // One tab per console.
    T_ZELArray<CZelConsole*>& consoles = engine->GetConsoles();
    for (ZELDWORD i = 0; i < consoles.GetSize(); ++i)
    {
        const bool activeTab = consoles[i] == console;
        // Tabs start 0.25 apart and are 0.24 wide, leaving a gap of 0.01: the first spans -0.96 to
        // -0.72, the second -0.71 to -0.47.
        const float x = float(i) * 0.25f - 0.94f;
        quad(x - 0.02f, 1.0f - h - 0.1f, x + 0.22f, 1.0f - h, Color4{0.0f, 0.0f, 0.0f, activeTab ? 0.7f : 0.3f});
        if (activeTab)
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        else
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.5f, 0.5f, 0.5f, 1.0f);
        gfxPrint(x, h - 1.065f, 0.0f, consoles[i]->GetName(), 5);
    }
    gfxFlush("CTxgBase::RenderConsole");
}

// ---------------------------------------------------------------------------------------------
// Console input

int CTxgBase::ScrollAfterKey(ZELLONG key, int count) const
{
    const int scroll = m_nConsoleScroll;
    switch (key)
    {
    case kKeyUp:
        // An empty console needs its own case, since count - 1 would make the scroll -1.
        return count == 0 ? 0 : std::min(count - 1, scroll + 1);
    case kKeyDown:
        return std::max(0, scroll - 1);
    case kKeyPageUp:
        return count == 0 ? 0 : std::min(count - 1, scroll + m_nConsoleLinesPerPage);
    case kKeyPageDown:
        return std::max(0, scroll - m_nConsoleLinesPerPage);
    case kKeyHome:
        return count == 0 ? 0 : count - 1;
    case kKeyEnd:
        return 0;
    default:
        // Other keys leave the scroll as it is, so callers can pass in any key unfiltered.
        return scroll;
    }
}

// Inverse of the thumb placement in RenderConsole: takes a device y as the wanted top edge of the
// thumb and stores the matching scroll.
void CTxgBase::DragScrollThumb(float y)
{
    CZelConsole* console = ActiveConsole();
    const int count = console != nullptr ? int(console->GetMessageCount()) : 0;
    const int lines = m_nConsoleLinesPerPage;
    // With every message on the panel there is nothing to scroll (and no room for the thumb).
    if (count <= lines)
    {
        m_nConsoleScroll = 0;
        return;
    }
    const float bottom = 1.0f - m_fConsoleHeight + m_fScrollArrowHeight;
    const float top = 1.0f - m_fScrollArrowHeight;
    const float trackLength = m_fConsoleHeight - 2.0f * m_fScrollArrowHeight;
    y = std::clamp(y, bottom, top);
    const float thumb = trackLength / float(std::min(count - lines, 40));
    const float span = trackLength - thumb;
    // One message more than a page makes the thumb as long as the track, so span is 0. Dividing is
    // then skipped and the view stays on the newest message.
    int index = count - 1;
    // The thumb's top edge can lie between bottom + thumb (last index) and top (index 0). With h =
    // 1, arrows of 0.05, 20 lines and 101 messages, y = 0.95 gives index 0 and scroll 100, while y
    // = 0.06 gives 101, which the clamp below brings to 100 and so scroll 0.
    if (span > 0.0f)
        index = int(float(count - 1) - float(count - 1) * (y - bottom - thumb) / span);
    index = std::clamp(index, 0, count - 1);
    m_nConsoleScroll = count - index - 1;
}

void CTxgBase::OnSpecialKeyDown(ZELLONG key)
{
    CZelGameEngine* engine = GetGameEngine();
    // Works whether the console is shown or not, and the key still goes on to the handling below.
    if (key == TXG_SPECIALKEY_F2 && engine != nullptr)
        if (CZelConsole* video = engine->GetConsole(CZelString("Video")))
            video->SendCmd(CZelString("report frameinfo"));
    // A visible console takes the special keys for itself; the base sees them only while it is
    // hidden.
    if (!IsConsoleVisible())
    {
        CZelGameModule::OnSpecialKeyDown(key);
        return;
    }
    CZelConsole* console = ActiveConsole();
    m_nConsoleScroll = ScrollAfterKey(key, console != nullptr ? int(console->GetMessageCount()) : 0);
}

void CTxgBase::OnMouseWheel(int value, int x, int y)
{
    if (!IsConsoleVisible())
    {
        CZelGameModule::OnMouseWheel(value, x, y);
        return;
    }
    CZelConsole* console = ActiveConsole();
    // One wheel event moves a whole page whatever its size. Values of 0 and below count as down.
    m_nConsoleScroll = ScrollAfterKey(value >= 1 ? kKeyPageUp : kKeyPageDown,
                                      console != nullptr ? int(console->GetMessageCount()) : 0);
}

// While the console is shown, presses do not reach the base; only the left button on the scroll
// bar has an effect.
void CTxgBase::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    if (!IsConsoleVisible())
    {
        CZelGameModule::OnMouseBtnDown(button, x, y);
        if (button == ZEL_MOUSE_LEFT)
            m_bLeftButtonHeld = 1;
        return;
    }
    if (button != ZEL_MOUSE_LEFT)
        return;
    float dx = 0.0f;
    float dy = 0.0f;
    ScreenToDeviceCoords(x, y, dx, dy, GetRenderWidth(), GetRenderHeight());
    if (!(dx > 1.0f - m_fScrollBarWidth && dx < 1.0f))
        return;
    CZelConsole* console = ActiveConsole();
    const int count = console != nullptr ? int(console->GetMessageCount()) : 0;
    // The order of the tests matters, as the last one relies on both arrows being ruled out. With
    // h = 1 and arrows of 0.05, dy above 0.95 scrolls up, 0 to 0.05 scrolls down, and the stretch
    // between starts a drag. That holds for the whole track, not just the thumb, and nothing
    // scrolls until the mouse moves.
    if (dy > 1.0f - m_fScrollArrowHeight)
        m_nConsoleScroll = ScrollAfterKey(kKeyUp, count);
    else if (dy > 1.0f - m_fConsoleHeight && dy <= 1.0f - m_fConsoleHeight + m_fScrollArrowHeight)
        m_nConsoleScroll = ScrollAfterKey(kKeyDown, count);
    else if (dy > 1.0f - m_fConsoleHeight)
        m_bDraggingThumb = 1;
}

void CTxgBase::OnMouseBtnUp(EZelMouseButton button, int x, int y)
{
    if (!IsConsoleVisible())
    {
        CZelGameModule::OnMouseBtnUp(button, x, y);
        if (button == ZEL_MOUSE_LEFT)
            m_bLeftButtonHeld = 0;
        // Cleared here too, because the console may have been hidden in the middle of a drag;
        // otherwise the drag would resume when it is shown again.
        m_bDraggingThumb = 0;
        return;
    }
    if (button == ZEL_MOUSE_LEFT)
    {
        m_bDraggingThumb = 0;
        // The press may date from before the console was shown, so the flag is dropped here as
        // well and the cursor does not stay lowered.
        m_bLeftButtonHeld = 0;
    }
}

void CTxgBase::OnMouseMove(int x, int y)
{
    if (!IsConsoleVisible() || !m_bDraggingThumb)
    {
        CZelGameModule::OnMouseMove(x, y);
        return;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    ScreenToDeviceCoords(x, y, dx, dy, GetRenderWidth(), GetRenderHeight());
    // Only the height counts, so the drag goes on when the pointer slips sideways off the bar.
    DragScrollThumb(dy);
}
