// The checkpoint manager: start checkpoint, glides between checkpoints, letter keys, key-button
// clicks and the key-button row.
#include "TxoCheckpointMgr.h"

#include <cctype>
#include <cmath>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxWorldObjectIterator.h"
#include "TxgBase.h"
#include "TxgMainPlay.h"
#include "TxoCamera.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVideoEngine.h"

namespace
{

// While this is null the key buttons are drawn with no material.
TxoButtonMaterialQuery g_ButtonMaterialQuery = nullptr;

// The comparison is exact: the slightest difference counts as another place, and JumpToCheckpoint
// then starts a real move.
bool SameTriple(const VTriple& a, const VTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

PolyVert ButtonVertex(float x, float y, float u, float v, float brightness, float alpha)
{
    PolyVert out{};
    out.pos = VTriple{x, y, 0.0f};
    out.normal = VTriple{0.0f, 0.0f, 1.0f};
    out.u = u;
    out.v = v;
    out.color = Color4{brightness, brightness, brightness, alpha};
    return out;
}

} // namespace

VDouble Vec2Subtract(const VDouble& a, const VDouble& b)
{
    return VDouble{a.x - b.x, a.y - b.y};
}

float Vec2Magnitude(const VDouble& v)
{
    const float squared = v.x * v.x + v.y * v.y;
    // Vectors shorter than about 0.0032 count as zero length: (0.003, 0) squares to 0.000009 and
    // returns 0.
    return squared < 0.00001f ? 0.0f : std::sqrt(squared);
}

void TxoSetButtonMaterialQuery(TxoButtonMaterialQuery query)
{
    g_ButtonMaterialQuery = query;
}

CTxoCheckpointMgr::CTxoCheckpointMgr() = default;

int CTxoCheckpointMgr::Init(CZelGameInitParam* param, CTxgBase* screen, CTxoCamera* camera, CTxoUI* hud)
{
    m_pScreen = screen;
    m_pGameEngine = param != nullptr ? param->GetGameEngine() : nullptr;
    m_pCamera = camera;
    m_pHud = hud;
    SetVideoEngine(m_pGameEngine != nullptr ? m_pGameEngine->GetVideoEngine() : nullptr);
    return 0;
}

int CTxoCheckpointMgr::Destroy()
{
    // With no camera, JumpToCheckpoint takes its clearing branch from now on.
    m_pCamera = nullptr;
    return 0;
}

// Picks the start checkpoint in order of preference: the overhead one, then 'A', then the first in
// the set. CTxoCamera::Activate asks this manager for the current checkpoint, so the choice has to
// be made before that runs.
void CTxoCheckpointMgr::Activate(CZelGameActivateParam* /*param*/, CTxBasicDominoSet* set)
{
    m_pDominoSet = set;
    m_pHovered = nullptr; // a button of the previous level is never hovered in this one
    m_pCurrent = FindCheckpoint(TX_CHECKPOINT_KEY_OVERHEAD);
    if (m_pCurrent == nullptr)
        m_pCurrent = FindCheckpoint('A');
    if (m_pCurrent == nullptr && set != nullptr)
    {
        CTxWorldObjectIterator iterator;
        m_pCurrent = static_cast<CTxCheckpoint*>(set->GetFirstObject(TX_HINT_CHECKPOINT, iterator));
    }
}

void CTxoCheckpointMgr::Reset()
{
    m_pCurrent = nullptr;
    m_pTarget = nullptr;
}

// Counts down the glide that JumpToCheckpoint started. The camera does the moving; here the target
// only becomes current when the time is up. A jump of 0.5 seconds at 16 ms a frame ends on the
// 32nd frame.
void CTxoCheckpointMgr::Action(CZelGameFrameParam* frame)
{
    if (m_pTarget == nullptr)
        return;
    m_fTimeLeft -= float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f;
    if (m_fTimeLeft <= 0.0f)
    {
        m_pCurrent = m_pTarget;
        m_pTarget = nullptr;
    }
}

// Upper and lower case match alike. If two checkpoints share a key, the first in the set's order
// is found.
CTxCheckpoint* CTxoCheckpointMgr::FindCheckpoint(int key)
{
    if (m_pDominoSet == nullptr)
        return nullptr;
    const int wanted = std::toupper(static_cast<unsigned char>(key));
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pDominoSet->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = m_pDominoSet->GetNextObject(iterator))
    {
        auto* checkpoint = static_cast<CTxCheckpoint*>(object);
        if (std::toupper(checkpoint->GetKey()) == wanted)
            return checkpoint;
    }
    return nullptr;
}

// Starts a glide, or places the camera at once when seconds is 0. The result is 1 when a jump was
// made or the state was cleared, and 0 when the jump is already under way or the camera is already
// there.
int CTxoCheckpointMgr::JumpToCheckpoint(CTxCheckpoint* checkpoint, float seconds)
{
    if (checkpoint == nullptr || m_pCamera == nullptr)
    {
        m_fJumpDistance = 0.0f;
        m_fTimeLeft = 0.0f;
        m_pTarget = nullptr;
        m_pCurrent = nullptr;
        return 1;
    }
    // Asking again for the running target must not restart its clock. A zero time still passes, so
    // a glide can be cut short by an immediate placement.
    if (checkpoint == m_pTarget && seconds != 0.0f)
        return 0; // under way

    m_pTarget = checkpoint;
    const VTriple startEye = m_pCamera->GetEye();
    const float* m = checkpoint->GetMatrix();
    float inverse[16];
    // As in CTxoCamera::Activate, the eye is the matrix's translation and the up vector comes from
    // the inverse's second column.
    MatInvert(m, inverse);
    const VTriple eye{m[12], m[13], m[14]};
    const VTriple up{inverse[1], inverse[5], inverse[9]};
    const VTriple centre = checkpoint->GetCheckpointCenterVertex();

    if (SameTriple(m_pCamera->GetEye(), eye) && SameTriple(m_pCamera->GetCenter(), centre) &&
        SameTriple(m_pCamera->GetUp(), up))
    {
        // Already there: the checkpoint becomes current, and any running camera glide stops.
        m_pCurrent = m_pTarget;
        m_pCamera->SetDesiredOrientation(eye, centre, up, 0.0f);
        m_pTarget = nullptr;
        m_fJumpDistance = 0.0f;
        m_fTimeLeft = 0.0f;
        return 0;
    }

    const VTriple travel = VecSubtract(startEye, centre);
    // Kept as the scale by which KeyButtonSize judges how far the glide has come.
    m_fJumpDistance = std::sqrt(VecDot(travel, travel));
    m_fTimeLeft = seconds;
    m_pCamera->SetDesiredOrientation(eye, centre, up, seconds);
    // For an immediate jump the centre, direction and up vector are set directly, the direction
    // being centre minus eye so that the eye lands on the checkpoint's position. No target
    // remains, so Action has nothing to count down; m_fTimeLeft is already 0 from seconds.
    if (seconds == 0.0f)
    {
        m_pCurrent = m_pTarget;
        m_pCamera->SetCenter(centre, 0);
        m_pCamera->SetDirection(VecSubtract(centre, eye), 0);
        m_pCamera->SetUp(up, 1);
        m_fJumpDistance = 0.0f;
        m_pTarget = nullptr;
    }

    auto* mainPlay = static_cast<CZelGameModule*>(FindGameModule("MainPlay"));
    // Zoom steps are reset only if this manager belongs to the play screen itself. Both pointers
    // are brought to the same base type so the comparison is valid.
    if (mainPlay != nullptr && mainPlay == static_cast<CZelGameModule*>(m_pScreen))
        if (auto* play = dynamic_cast<CTxgMainPlay*>(mainPlay))
            play->ResetZoomSteps();
    return 1;
}

void CTxoCheckpointMgr::JumpWithSound(CTxCheckpoint* checkpoint)
{
    // The sound plays whatever the jump returns, even when the camera is already there.
    JumpToCheckpoint(checkpoint, 0.5f);
    PlayGlobalSoundClip("SLIDE", 0);
}

int CTxoCheckpointMgr::OnMouseBtnDown()
{
    // The press is judged by the button under the pointer now: drawing finds it only once a frame,
    // and on a slow frame the pointer may reach a button and press it before the next.
    UpdateHoveredButton();
    // A press on the target of a running jump is not taken. The current checkpoint's button does
    // work, which brings back a camera the player has moved away.
    if (m_pHovered == nullptr || m_pHovered == m_pTarget)
        return 0;
    JumpWithSound(m_pHovered);
    return 1;
}

void CTxoCheckpointMgr::OnCharDown(unsigned char c, EZelKeyboardState /*state*/)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z')
        return;
    // The letter O stands for the overhead checkpoint, whose key is a constant of its own. Other
    // letters are looked up as they are.
    CTxCheckpoint* checkpoint = FindCheckpoint(c == 'o' ? TX_CHECKPOINT_KEY_OVERHEAD : c);
    if (checkpoint == nullptr || checkpoint->GetVisible() == 0 || checkpoint == m_pTarget)
        return;
    JumpWithSound(checkpoint);
}

// True as soon as the set holds any checkpoint, even a hidden or system one, so the row may still
// be empty. It also assures its callers that m_pDominoSet is not null.
int CTxoCheckpointMgr::HasKeyButtons()
{
    CTxWorldObjectIterator probe;
    return m_pDominoSet != nullptr && m_pDominoSet->GetFirstObject(TX_HINT_CHECKPOINT, probe) != nullptr ? 1 : 0;
}

float CTxoCheckpointMgr::KeyButtonSize(CTxCheckpoint* checkpoint)
{
    if (m_pTarget == nullptr)
        return checkpoint == m_pCurrent ? kCurrentButtonSize : kButtonSize;
    // While a jump runs the target's button grows as the camera closes in and the current's shrinks.
    float grow = 0.0f;
    // The distance is a divisor below, so without one the sizes stay unchanged.
    if (m_fJumpDistance > 0.0f && m_pCamera != nullptr)
    {
        const VTriple left = VecSubtract(m_pCamera->GetCenter(), m_pTarget->GetCheckpointCenterVertex());
        const float d = std::sqrt(VecDot(left, left));
        // Grows from zero to the full size difference: with a jump distance of 20 and 5 still to
        // go it is three quarters of it. A camera farther away than the jump distance gives zero,
        // not a negative size.
        grow = (kCurrentButtonSize - kButtonSize) * std::fmax(m_fJumpDistance - d, 0.0f) / m_fJumpDistance;
    }
    if (checkpoint == m_pTarget)
        return kButtonSize + grow;
    if (checkpoint == m_pCurrent)
        return kCurrentButtonSize - grow;
    return kButtonSize;
}

// Walks the row just as RenderKeyButtons does; the two loops must skip the same checkpoints and
// use the same spacing, or the hover would miss the drawn buttons.
void CTxoCheckpointMgr::UpdateHoveredButton()
{
    if (!HasKeyButtons())
        return;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    if (m_pScreen != nullptr)
        m_pScreen->ScreenToDeviceCoords(m_pScreen->GetCursorX(), m_pScreen->GetCursorY(), cursorX, cursorY,
                                        m_pScreen->GetRenderWidth(), m_pScreen->GetRenderHeight());
    const VDouble cursor{cursorX, cursorY};
    m_pHovered = nullptr;
    float x = kFirstButtonX;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pDominoSet->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = m_pDominoSet->GetNextObject(iterator))
    {
        auto* checkpoint = static_cast<CTxCheckpoint*>(object);
        if (checkpoint->IsSystemCheckpoint() != 0 || checkpoint->GetVisible() == 0)
            continue;
        // The sensitive area is a circle with the button's current size as radius. Where circles
        // overlap, the later button wins.
        if (Vec2Magnitude(Vec2Subtract(cursor, VDouble{x, kButtonY})) < KeyButtonSize(checkpoint))
            m_pHovered = checkpoint;
        x += kButtonSpacing;
    }
}

void CTxoCheckpointMgr::RenderKeyButtons(float alpha)
{
    if (!HasKeyButtons())
        return;
    // Must come before drawing, as the hovered button is drawn at brightness 1.0 and the others at
    // 0.7.
    UpdateHoveredButton();
    // Without a video engine and context the row is only measured, so hovering still follows the
    // cursor.
    if (GetVideoEngine() == nullptr || gfxGetContext() == nullptr)
        return;
    gfxPushState();
    gfxDepthFunc(ZEL_DEPTH_OFF);
    gfxEnableLighting(0);
    gfxAllIdentityTransforms(1);
    gfxMaterial(m_pHud != nullptr && g_ButtonMaterialQuery != nullptr ? g_ButtonMaterialQuery(m_pHud) : nullptr);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, alpha);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    float x = kFirstButtonX;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = m_pDominoSet->GetFirstObject(TX_HINT_CHECKPOINT, iterator); object != nullptr;
         object = m_pDominoSet->GetNextObject(iterator))
    {
        auto* checkpoint = static_cast<CTxCheckpoint*>(object);
        if (checkpoint->IsSystemCheckpoint() != 0 || checkpoint->GetVisible() == 0)
            continue;
        const float s = KeyButtonSize(checkpoint);
        const float v = checkpoint == m_pHovered ? 1.0f : 0.7f;
        // Buttons are narrower than high: size s gives a half width of 0.85 s and a half height of
        // s.
        const float x0 = x - 0.85f * s;
        const float x1 = x + 0.85f * s;
        const float y0 = kButtonY - s;
        const float y1 = kButtonY + s;
        // The strip runs right, left, right, left, which makes two triangles sharing a diagonal.
        // Its texture coordinates take just one corner of the material's texture.
        const PolyVert strip[4] = {
            ButtonVertex(x1, y1, 1.0f, 0.31f, v, alpha), ButtonVertex(x0, y1, 0.68f, 0.31f, v, alpha),
            ButtonVertex(x1, y0, 1.0f, 0.0f, v, alpha), ButtonVertex(x0, y0, 0.68f, 0.0f, v, alpha)};
        gfxDrawPolygon(ZEL_MESH_TRIANGLE_STRIP, 4, strip);
        const char text[2] = {static_cast<char>(checkpoint->GetKey()), 0};
        gfxPrint(x, kButtonY, 0.0f, text, 0);
        // Reached only for drawn buttons, so skipped checkpoints leave no gap.
        x += kButtonSpacing;
    }
    gfxPopState();
    gfxFlush("CTxoCheckpointMgr::RenderKeyButtons");
}
