// The navigation help: the earned items' pane, the selected item's tool tip, the opening screen's
// level with its journal groups glowing, and the way back.
#include "TxgNavHelp.h"

#include <cmath>

#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxMatrix.h"
#include "TxPlayerProfile.h"
#include "TxResources.h"
#include "TxWorldObjectGroup.h"
#include "TxoControls.h"
#include "TxoToolTip.h"
#include "zelGameEngine.h"
#include "zelPlayer.h"
#include "zelTime.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace
{

// Shows the profile's unlocked items beside a live view of the level that belongs to the screen
// which opened this one. Activate takes that opener from its parameter, fills the pane with nodes
// and selects the first. Each Render draws the background, then the items, then the level; the
// item pass also records the node near the cursor, and a left click hands that node to Select,
// which updates the tool tip and the list of glowing groups. Nodes and groups are borrowed
// pointers, so Deactivate drops them before the screen is left.
constexpr std::uint32_t kBackgroundModel = 272;
constexpr ZELDWORD kGlowLockMask = 120;
// Left, bottom, right, top.
const VRectangle kPaneRect{-0.98f, -0.08f, -0.005f, 0.85f};
const VRectangle kToolTipRect{0.0195f, -0.078f, 0.975f, 0.85f};
const VRectangle kCaptionRect{-0.97f, 0.84f, -0.05f, 1.0f};
const VRectangle kLevelView{-0.98f, -0.97f, -0.005f, -0.125f};

// The self player's profile, or null.
CTxoPlayerProfile* SelfProfile(CZelGameEngine* engine)
{
    CZelPlayer* self = engine != nullptr ? engine->GetSelfPlayer() : nullptr;
    return self != nullptr ? TxGetPlayerProfile(self) : nullptr;
}

} // namespace

CTxgNavHelp::CTxgNavHelp() : CTxgBase(CZelString("NavHelp")) {}

CTxgNavHelp::~CTxgNavHelp()
{
    // Destroy leaves the background model alone, so one still held after a missing Deactivate is
    // released here. The light is nulled in Destroy and cannot be released twice.
    if (m_pBackground != nullptr)
        m_pBackground->Release();
    if (m_pLight != nullptr)
        m_pLight->Release();
}

void CTxgNavHelp::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // The null test keeps the existing light if Init runs again.
    if (CZelVideoEngine* video = GetVideoEngine(); video != nullptr && m_pLight == nullptr)
    {
        m_pLight = video->CreateLight(nullptr);
        if (m_pLight != nullptr)
        {
            VTriple direction{15.0f, 25.0f, 6.0f};
            // Scales the direction to unit length: the length is sqrt(886), about 29.77, which
            // gives roughly (0.50, 0.84, 0.20).
            const float length = std::sqrt(VecDot(direction, direction));
            direction = VTriple{direction.x / length, direction.y / length, direction.z / length};
            m_pLight->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
            m_pLight->SetConstantAttenuation(0.0f);
            m_pLight->SetDirection(direction);
            m_pLight->SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
            m_pLight->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
    m_Pane.Init(param);
    // The rectangle holds left, bottom, right, top, while the pane wants its top-left and
    // bottom-right corners, so the y values swap: (-0.98, 0.85) and (-0.005, -0.08).
    m_Pane.SetRect(VDouble{kPaneRect.x1, kPaneRect.y2}, VDouble{kPaneRect.x2, kPaneRect.y1});
    m_pToolTip = new CTxoToolTipWnd(kToolTipRect, nullptr, this);
    m_pToolTip->SetBackgroundOpacity(1.0f);
    m_pToolTip->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    m_pToolTip->SetVisible(1);
    AddWindow(m_pToolTip);
    m_pCaption = new CTxoStaticWnd(CZelString("Available Items"), kCaptionRect, nullptr, this);
    AddWindow(m_pCaption);
}

void CTxgNavHelp::Destroy()
{
    m_Pane.Destroy();
    m_pUnderCursor = nullptr;
    // Must come while m_pToolTip is still set, so that the tool tip lets go of its node before the
    // base class is destroyed.
    Select(nullptr);
    if (m_pLight != nullptr)
        m_pLight->Release();
    m_pLight = nullptr;
    CTxgBase::Destroy();
    m_pToolTip = nullptr;
    m_pCaption = nullptr;
}

// Moves each edge outwards by an amount that rises linearly from 0 at kHoverRange to kHoverRange *
// kHoverGrowth at distance 0. Device y points up, so the top gains v and the bottom loses it. Out
// of range it returns 0 and leaves the corners untouched.
int CTxgNavHelp::GrowHoveredCell(VDouble& topLeft, VDouble& bottomRight, float distance)
{
    if (!(distance < kHoverRange))
        return 0;
    const float v = (kHoverRange - distance) * kHoverGrowth;
    topLeft = VDouble{topLeft.x - v, topLeft.y + v};
    bottomRight = VDouble{bottomRight.x + v, bottomRight.y - v};
    return 1;
}

void CTxgNavHelp::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);
    const CZelVariant* data = GetActivateText(param);
    // The opener travels as an untyped pointer, so whoever activates this screen must have stored
    // exactly a CZelGameModule pointer. With other data, or a module that is no CTxgBase,
    // m_pOpener is null and the level view is simply not drawn.
    auto* opener = data != nullptr && data->GetType() == ZELVAR_BINARY
                       ? static_cast<CZelGameModule*>(const_cast<void*>(data->GetPointer()))
                       : nullptr;
    m_pOpener = dynamic_cast<CTxgBase*>(opener);
    if (m_pOpener != nullptr)
    {
        CTxoCamera* theirs = m_pOpener->GetCamera();
        theirs->Copy(*GetCamera());
        const float width = float(GetRenderWidth());
        const float height = float(GetRenderHeight());
        // Maps device coordinates from -1..1 to pixels: positions are shifted by 1 first, extents
        // are only scaled. At 1024 by 768 this gives x 10, y 11, width 499 and height 324, with
        // fractions cut off. RenderLevelView computes its viewport the same way.
        theirs->SetWindowRect(std::int32_t((kLevelView.x1 + 1.0f) * 0.5f * width),
                              std::int32_t((kLevelView.y1 + 1.0f) * 0.5f * height),
                              std::int32_t((kLevelView.x2 - kLevelView.x1) * 0.5f * width),
                              std::int32_t((kLevelView.y2 - kLevelView.y1) * 0.5f * height), std::int32_t(height));
    }
    if (m_pBackground == nullptr)
        m_pBackground = static_cast<CZelVModel*>(LoadResourceModel(kBackgroundModel));
    // This only adds nodes; ClearNodes in Deactivate is what keeps the items from appearing twice
    // on the next activation.
    if (CTxoPlayerProfile* profile = SelfProfile(GetGameEngine()))
        for (ZELDWORD i = 0; i < profile->GetUnlockItemCount(); ++i)
            if (CTxUnlockItem* item = profile->GetUnlockItem(i))
                m_Pane.AddUnlockNode(item);
    // Needs m_pOpener to be set already, because Select also collects the journal groups from the
    // opener's level.
    Select(m_Pane.GetNodeCount() > 0 ? m_Pane.GetNode(0) : nullptr);
    m_pUnderCursor = nullptr;
}

void CTxgNavHelp::Deactivate()
{
    if (m_pBackground != nullptr)
        m_pBackground->Release();
    m_pBackground = nullptr;
    // The nodes go: nothing may point at them any more.
    Select(nullptr);
    m_pUnderCursor = nullptr;
    m_Pane.ClearNodes();
    // Select(nullptr) above has just refilled this list from the opener's level, so it must be
    // emptied after that call, not before.
    m_JournalGroups.Clear();
    CTxgBase::Deactivate();
}

// Makes the node, which may be null, the tool tip's one subject by clearing the other three kinds.
// The journal groups are rebuilt on every call whatever the node is, and stay empty without an
// opener or level.
void CTxgNavHelp::Select(CTxoToyBoxNode* node)
{
    m_pSelected = node;
    if (m_pToolTip != nullptr)
    {
        m_pToolTip->SetWorldObject(nullptr);
        m_pToolTip->SetGroup(nullptr);
        m_pToolTip->SetToyBoxNode(node);
        m_pToolTip->SetCheckpoint(nullptr);
    }
    m_JournalGroups.Clear();
    CTxBasicDominoSet* level = m_pOpener != nullptr ? m_pOpener->GetDominoSet() : nullptr;
    T_ZELArray<CTxWorldObjectGroup*>* groups = level != nullptr ? level->GetGroupList() : nullptr;
    if (groups == nullptr)
        return;
    // Having a "JournalName" property is enough for a group to glow; its value is not looked at.
    for (ZELDWORD i = 0; i < groups->GetSize(); ++i)
        if (CTxWorldObjectGroup* group = (*groups)[i]; group != nullptr && group->GetProperty("JournalName") != nullptr)
            m_JournalGroups.Add(group);
}

void CTxgNavHelp::Action(CZelGameFrameParam* frame)
{
    // Scales the frame time by 0.001, so 16 becomes 0.016; a null frame counts as no time passed.
    if (m_pToolTip != nullptr)
        m_pToolTip->Update(float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f);
    CTxgBase::Action(frame);
}

void CTxgNavHelp::RenderBackground()
{
    // The background gets the far half of the depth range, so whatever is drawn later in the near
    // half lies in front of it.
    gfxGetContext()->SetDepthRange(0.5f, 1.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    // An orthographic view 8.2 units wide and 6.2 high, so the model's size does not depend on its
    // distance or on the window's shape.
    gfxOrtho(-4.1f, 4.1f, -3.1f, 3.1f, 0.1f, 1000.0f);
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    gfxLoadIdentity();
    gfxLookAt(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    gfxEnableLighting(1);
    gfxResetAllLights();
    if (m_pLight != nullptr)
        gfxAddLight(m_pLight);
    if (m_pBackground != nullptr)
        gfxRenderModel(m_pBackground);
    gfxFlush("journal background");
}

void CTxgNavHelp::RenderItems()
{
    gfxGetContext()->SetDepthRange(0.0f, 0.5f);
    gfxEnableLighting(1);
    gfxResetAllLights();
    if (m_Pane.GetLight() != nullptr)
        gfxAddLight(m_Pane.GetLight());
    // The cursor is converted to device coordinates because the cells are given in them. Without
    // an engine it counts as the screen's centre.
    float cx = 0.0f, cy = 0.0f;
    CZelGameEngine* engine = GetGameEngine();
    const float width = float(GetRenderWidth());
    const float height = float(GetRenderHeight());
    if (engine != nullptr)
        ScreenToDeviceCoords(engine->GetCursorX(), engine->GetCursorY(), cx, cy, int(width), int(height));
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    for (ZELDWORD i = 0; i < m_Pane.GetNodeCount(); ++i)
    {
        CTxoToyBoxNode* node = m_Pane.GetNode(i);
        VDouble tl{}, br{};
        m_Pane.GetNodeRect(i, tl, br);
        // Measured from the cell's centre before it grows, so the enlargement does not feed back
        // into the test. Distances are in device units, which makes the range an ellipse in pixels
        // on a screen that is not square.
        const float d = std::hypot((tl.x + br.x) * 0.5f - cx, (tl.y + br.y) * 0.5f - cy);
        // Each node draws into its own viewport, whose origin is the cell's lower left corner. At
        // width 800, a cell from x -0.5 to -0.25 starts at pixel 200 and is 100 wide.
        gfxSetViewport(ZELLONG((tl.x + 1.0f) / 2.0f * width), ZELLONG((br.y + 1.0f) / 2.0f * height),
                       ZELLONG((br.x - tl.x) / 2.0f * width), ZELLONG((tl.y - br.y) / 2.0f * height));
        // Drawn before the cell grows, so the highlight keeps the plain cell size. With identity
        // transforms, -1 to 1 fills exactly this viewport, and the push and pop keep the blending
        // and colour away from the node.
        if (node == m_pSelected)
        {
            gfxPushState();
            gfxEnableLighting(0);
            gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
            gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
            gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.0f, 0.8f, 0.8f, 0.5f);
            gfxAllIdentityTransforms(1);
            gfxGetContext()->DrawChamferedRectangle(VDouble{-1.0f, 1.0f}, VDouble{1.0f, -1.0f}, 0.0f, 0.4f, 0.4f);
            gfxAllIdentityTransforms(0);
            gfxPopState();
            gfxFlush("journal selection");
        }
        // If several cells are in range, the last in node order ends up in m_pUnderCursor, which
        // is what a click selects.
        if (GrowHoveredCell(tl, br, d))
        {
            m_pUnderCursor = node;
            gfxSetViewport(ZELLONG((tl.x + 1.0f) / 2.0f * width), ZELLONG((br.y + 1.0f) / 2.0f * height),
                           ZELLONG((br.x - tl.x) / 2.0f * width), ZELLONG((tl.y - br.y) / 2.0f * height));
        }
        node->Render(*this);
    }
    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
}

void CTxgNavHelp::RenderLevelView()
{
    CTxBasicDominoSet* level = m_pOpener != nullptr ? m_pOpener->GetDominoSet() : nullptr;
    if (level == nullptr)
        return;
    const float width = float(GetRenderWidth());
    const float height = float(GetRenderHeight());
    ZELLONG saved[4];
    gfxGetViewport(saved[0], saved[1], saved[2], saved[3]);
    gfxSetViewport(ZELLONG((kLevelView.x1 + 1.0f) * 0.5f * width), ZELLONG((kLevelView.y1 + 1.0f) * 0.5f * height),
                   ZELLONG((kLevelView.x2 - kLevelView.x1) * 0.5f * width),
                   ZELLONG((kLevelView.y2 - kLevelView.y1) * 0.5f * height));
    CTxoCamera* mine = GetCamera();
    CTxoCamera* theirs = m_pOpener->GetCamera();
    mine->Look();
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    gfxLoadIdentity();
    // Mixes two cameras: the perspective is this screen's, while the aspect ratio and the clip
    // planes come from the opener's camera, whose window rectangle Activate set to this view.
    gfxPerspective(mine->GetPerspective(), theirs->GetAspectRatio(), theirs->GetNearPlane(), theirs->GetFarPlane());
    gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    m_pOpener->RenderDominoSet(level);
    gfxFlush("journal level");

    CZelVContext* context = gfxGetContext();
    // The glow redraws surfaces the level pass has already drawn at the same depth; the negative
    // offset pulls it towards the viewer so that the two do not fight.
    context->SetPolygonOffset(-1.0f, 0.0f);
    gfxSetTransparentDepthMask(1);
    gfxPushState();
    gfxEnableLighting(0);
    // The opacity swings between 0.1 and 0.7 around 0.4, one full pulse taking 2 * pi * 700, about
    // 4398, ticks of the elapsed time.
    const float a = float(std::sin(double(zelGetTimeElapsed()) / 700.0) * 0.3 + 0.4);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 0.8f, 0.8f, 1.0f, a);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, 0.8f, 0.8f, 1.0f, a);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    // Taken after the glow's colour, blending and empty material are set, so the objects' own
    // Render calls below run under the lock with those in place.
    gfxLockRenderState(kGlowLockMask);
    for (ZELDWORD i = 0; i < m_JournalGroups.GetSize(); ++i)
    {
        CTxWorldObjectGroup* group = m_JournalGroups[i];
        for (ZELDWORD k = 0; k < group->GetSize(); ++k)
        {
            auto* object = dynamic_cast<CTxWorldObject*>(group->GetElement(k));
            // Dominoes in a journal group do not glow, and elements that are no world objects are
            // passed over.
            if (object != nullptr && dynamic_cast<CTxDomino*>(object) == nullptr)
                object->Render();
        }
    }
    gfxUnlockRenderState();
    gfxPopState();
    // The depth mask and polygon offset were set before gfxPushState, so the pop does not cover
    // them and they are reset by hand.
    gfxSetTransparentDepthMask(0);
    context->SetPolygonOffset(0.0f, 0.0f);
    gfxSetViewport(saved[0], saved[1], saved[2], saved[3]);
}

void CTxgNavHelp::Render()
{
    CZelGameEngine* engine = GetGameEngine();
    // While the active module is retiring nothing is drawn, not even the base class's part.
    if (engine != nullptr && engine->RetiringActiveModule())
        return;
    CZelVContext* context = GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context == nullptr)
    {
        CTxgBase::Render();
        return;
    }
    RenderBackground();
    RenderItems();
    RenderLevelView();
    CTxgBase::Render();
    // RenderItems leaves the range at 0 to 0.5, and the level view and the base class draw in that
    // near half. The full range comes back only after them.
    context->SetDepthRange(0.0f, 1.0f);
}

void CTxgNavHelp::OnMouseBtnDown(EZelMouseButton button, int x, int y)
{
    CTxgBase::OnMouseBtnDown(button, x, y);
    // The click position is not tested here; the hit is the node that RenderItems last recorded.
    if (button == ZEL_MOUSE_LEFT && m_pUnderCursor != nullptr)
        Select(m_pUnderCursor);
}

void CTxgNavHelp::OnCharDown(unsigned char c, EZelKeyboardState state)
{
    CTxgBase::OnCharDown(c, state);
    // 27 is the Escape key. It is ignored while the console is showing, so that it does not also
    // leave the screen.
    if (!IsConsoleVisible() && c == 27)
        Retire(CZelString(""), CZelVariant(0), ZEL_RETIRE_DEACTIVATE);
}
