// Interface animations: markers, the moving ghost of a group, the ghost of the hand, and the
// manager that keeps a play screen's list of them.
#include "TxoAnimation.h"

#include <cmath>
#include <cstring>

#include "TxCamera.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelMath.h"
#include "zelVContext.h"
#include "zelVMaterial.h"
#include "zelVStateNode.h"

namespace
{

// A null matrix becomes the identity, so an animation made without one has no offset and a scale
// of 1.
void CopyOrIdentity(float out[16], const float* matrix)
{
    if (matrix != nullptr)
        MatCopy(out, matrix);
    else
        MatIdentity(out);
}

// The standard rotation matrix of a quaternion (row vectors), not renormalised.
void QuatToMatrix(const Quat& q, float m[16])
{
    // The input is expected to be of unit length. A shorter one, such as the blend in
    // GetGhostMatrix, gives a rotation mixed with some shrinking. The translation elements are
    // left at zero for the caller to fill.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    MatIdentity(m);
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + z * w);
    m[2] = 2.0f * (x * z - y * w);
    m[4] = 2.0f * (x * y - z * w);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + x * w);
    m[8] = 2.0f * (x * z + y * w);
    m[9] = 2.0f * (y * z - x * w);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
}

} // namespace

// ---- one animation ----

CTxoUIAnimation::CTxoUIAnimation(CTxoUIAnimationMgr* manager, long id, int type, CTxWorldObject* object,
                                 const float* matrix)
    : m_nId(id), m_pManager(manager), m_nType(type)
{
    CopyOrIdentity(m_Matrix, matrix);
    if (object != nullptr)
    {
        // A lone object is wrapped in a group of its own so that the rest of the class deals only
        // with groups. Bounds are recalculated on adding, ready for drawing about the centre. The
        // animation owns the group and releases it in the destructor.
        m_pGroup = new CTxWorldObjectGroup();
        m_pGroup->AddElement(object, 1);
        // The real object stays hidden while its ghost plays; RenderMovingGhost shows it just for
        // each draw and the destructor shows it again.
        if (m_nType == TXO_ANIM_MOVING_GHOST)
            m_pGroup->SetVisible(0, 1);
    }
}

CTxoUIAnimation::CTxoUIAnimation(CTxoUIAnimationMgr* manager, long id, int type, CTxWorldObjectGroup* group,
                                 const float* matrix, int)
    : m_nId(id), m_pManager(manager), m_nType(type), m_pGroup(group)
{
    CopyOrIdentity(m_Matrix, matrix);
    if (m_pGroup != nullptr)
    {
        // This group belongs to someone else, so a reference is taken to match the Release in the
        // destructor. The unnamed int parameter is not read.
        m_pGroup->AddRef();
        if (m_nType == TXO_ANIM_MOVING_GHOST)
            m_pGroup->SetVisible(0, 1);
    }
}

CTxoUIAnimation::~CTxoUIAnimation()
{
    if (m_pGroup != nullptr)
    {
        // Must come before Release, which may drop the last reference. Only the moving ghost hid
        // its group, so only that type shows it again.
        if (m_nType == TXO_ANIM_MOVING_GHOST)
            m_pGroup->SetVisible(1, 1);
        m_pGroup->Release();
        m_pGroup = nullptr;
    }
}

void CTxoUIAnimation::SetTime(CZelGameFrameParam* frame)
{
    // Without a frame the last time is kept, and the animation stands still.
    if (frame != nullptr)
        m_nTime = frame->GetTotalTime();
}

VTriple CTxoUIAnimation::GetMarkerPosition() const
{
    // A group takes precedence over the matrix, so the marker follows its objects as they move;
    // the matrix translation is used only without a group.
    if (m_pGroup != nullptr)
        return m_pGroup->GetCenter();
    return VTriple{m_Matrix[12], m_Matrix[13], m_Matrix[14]};
}

int CTxoUIAnimation::GetFrameIndex(int count) const
{
    if (count <= 0)
        return -1;
    const std::int64_t frame = m_nTime / TXO_ANIM_FRAME_MS;
    const std::int64_t index = frame % count;
    // The remainder takes the sign of the time, so a negative one is shifted into range: with 8
    // frames, frame -3 gives -3 and then 5. A count of zero has already returned -1, which
    // RenderMarker turns into a null material.
    return static_cast<int>(index < 0 ? index + count : index);
}

float CTxoUIAnimation::GetMarkerSize(const VTriple& eye) const
{
    const VTriple p = GetMarkerPosition();
    const VTriple d = VecSubtract(eye, p);
    const float dist = std::sqrt(VecDot(d, d));
    // The size grows with distance so that the marker looks about equally large on screen, until
    // m_Matrix[0] caps it. With a cap of 1, a distance of 5 gives 0.4 and a distance of 50 gives 1
    // instead of 4. The pulse of a tenth either way comes after the cap, so the result can reach
    // 1.1.
    float size = 0.08f * dist;
    if (m_Matrix[0] < size)
        size = m_Matrix[0];
    return size * (1.0f + 0.1f * std::sin(static_cast<float>(m_nTime) / 200.0f));
}

void CTxoUIAnimation::GetGhostMatrix(float out[16]) const
{
    // Runs from 0 to just under 1 and then jumps back to 0. The remainder is taken on the integer
    // time, so the fraction does not lose precision as the total time grows.
    const float f = static_cast<float>(m_nTime % TXO_ANIM_GHOST_LOOP_MS) / static_cast<float>(TXO_ANIM_GHOST_LOOP_MS);
    Quat q1{};
    MatrixToQuaternion(m_Matrix, q1);
    const Quat q0{0.0f, 0.0f, 0.0f, 1.0f};
    // A straight blend from no rotation to the target, not renormalised. For a quarter turn about
    // z with q1 (0, 0, 0.707, 0.707), f = 0.5 gives (0, 0, 0.354, 0.854), so m[0] is 0.75 and m[1]
    // about 0.60: the x axis is 0.96 long halfway and full length at either end.
    const Quat q{(1.0f - f) * q0.x + f * q1.x, (1.0f - f) * q0.y + f * q1.y, (1.0f - f) * q0.z + f * q1.z,
                 (1.0f - f) * q0.w + f * q1.w};
    QuatToMatrix(q, out);
    // Set after QuatToMatrix, which resets the whole matrix to the identity first.
    out[12] = f * m_Matrix[12];
    out[13] = f * m_Matrix[13];
    out[14] = f * m_Matrix[14];
}

void CTxoUIAnimation::Render()
{
    switch (m_nType)
    {
    case TXO_ANIM_MARKER_1:
    case TXO_ANIM_MARKER_2:
        RenderMarker();
        break;
    case TXO_ANIM_MOVING_GHOST:
        RenderMovingGhost();
        break;
    case TXO_ANIM_HAND_GHOST:
        RenderHandGhost();
        break;
    default:
        break;
    }
}

void CTxoUIAnimation::RenderMarker()
{
    if (m_pManager == nullptr || GetVideoEngine() == nullptr)
        return;
    const int set = m_nType == TXO_ANIM_MARKER_1 ? 1 : 2;
    const int index = GetFrameIndex(m_pManager->GetFrameCount(set));
    CZelVMaterial* material = index >= 0 ? m_pManager->GetFrame(set, index) : nullptr;
    ITxoAnimationScreen* screen = m_pManager->GetScreen();
    CTxCamera* camera = screen != nullptr ? screen->GetAnimationCamera() : nullptr;
    const VTriple p = GetMarkerPosition();
    // Without a camera the eye falls on the marker itself, so the distance in GetMarkerSize is 0.
    const VTriple eye = camera != nullptr ? camera->GetEye() : p;
    const float size = GetMarkerSize(eye);
    CZelVContext* context = gfxGetContext();

    gfxPushState();
    gfxMaterial(material);
    gfxEnableLighting(0);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    // With depth off, the marker is drawn over objects that stand in front of it.
    gfxDepthFunc(ZEL_DEPTH_OFF);
    // Has to come before gfxDrawBillboard, whose arguments read back the modelview and projection
    // matrices that the camera sets.
    if (camera != nullptr)
        camera->Look();
    if (context != nullptr)
        context->SetTransparentDepthMask(1);
    gfxDrawBillboard(p, size, gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW),
                     gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION), 1.0f, 10000.0f);
    if (context != nullptr)
        context->SetTransparentDepthMask(0);
    gfxPopState();
    gfxFlush("UI animation marker");
}

void CTxoUIAnimation::RenderMovingGhost()
{
    if (m_pGroup == nullptr || GetVideoEngine() == nullptr)
        return;
    const float f = static_cast<float>(m_nTime % TXO_ANIM_GHOST_LOOP_MS) / static_cast<float>(TXO_ANIM_GHOST_LOOP_MS);
    float r[16];
    GetGhostMatrix(r);
    const VTriple c = m_pGroup->GetCenter();
    gfxPushMatrix();
    // The last translation acts on the vertices first: the centre goes to the origin, the ghost
    // matrix turns it there, and it is moved back. Without the pair, the group would swing round
    // the world origin.
    gfxTranslate(c.x, c.y, c.z);
    gfxMatMul(r);
    gfxTranslate(-c.x, -c.y, -c.z);
    gfxPushState();
    // The same fraction drives movement and fading: the ghost starts solid and has almost vanished
    // at the target, which hides the jump back to the start.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f - f);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    // Locked after colour and blending are set, and unlocked before the state is popped. The
    // members' Render calls must stay between the two.
    gfxLockRenderState(56);
    for (ZELDWORD i = 0; i < m_pGroup->GetSize(); ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(m_pGroup->GetElement(i));
        if (object == nullptr)
            continue;
        // The constructor hid the members, so each is shown only for its own draw and hidden again
        // at once; the real object never stays visible beside its ghost.
        object->SetVisible(1, 1);
        object->Render();
        object->SetVisible(0, 1);
    }
    gfxUnlockRenderState();
    gfxPopState();
    gfxPopMatrix();
    gfxFlush("UI animation ghost");
}

void CTxoUIAnimation::RenderHandGhost()
{
    ITxoAnimationScreen* screen = m_pManager != nullptr ? m_pManager->GetScreen() : nullptr;
    // The hand is asked for at each draw instead of being kept in m_pGroup, so the ghost follows
    // what is held at that moment and nothing is drawn with no hand group.
    CTxWorldObjectGroup* hand = screen != nullptr ? screen->GetHandGroup() : nullptr;
    if (hand == nullptr || GetVideoEngine() == nullptr)
        return;
    const VTriple c = hand->GetCenter();
    const float k = std::cos(static_cast<float>(m_nTime) / 300.0f);
    CZelVContext* context = gfxGetContext();
    gfxPushState();
    // The opacity swings between 0.15 and 0.55: at time 0 the cosine is 1 and 0.35 - 0.2 gives
    // 0.15.
    gfxMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, 1.0f, 1.0f, 0.0f, 0.35f - 0.2f * k);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    gfxMaterial(nullptr);
    gfxLockRenderState(120);
    gfxPushMatrix();
    float t[16], m[16];
    // Takes the hand's centre to the origin before m_Matrix places it, so the centre lands on the
    // matrix translation. With centre (5, 0, 2) and a plain move to (10, 0, 0), the point (6, 0,
    // 2) becomes (1, 0, 0) and then (11, 0, 0).
    MatIdentity(t);
    t[12] = -c.x;
    t[13] = -c.y;
    t[14] = -c.z;
    MatMultiply(t, m_Matrix, m);
    gfxMatMul(m);
    if (context != nullptr)
        context->RenderHiddenMeshes(1);
    for (ZELDWORD i = 0; i < hand->GetSize(); ++i)
    {
        auto* object = static_cast<CTxWorldObject*>(hand->GetElement(i));
        if (object == nullptr)
            continue;
        // The hand is live and not owned by the animation, so each member gets back the visibility
        // it had. The second argument is 0, unlike in RenderMovingGhost, and the context is
        // switched to drawing hidden meshes for this pass instead.
        const int was = object->GetVisible();
        object->SetVisible(1, 0);
        object->Render();
        object->SetVisible(was, 0);
    }
    if (context != nullptr)
        context->RenderHiddenMeshes(0);
    gfxUnlockRenderState();
    gfxPopMatrix();
    gfxPopState();
}

// ---- the manager ----

CTxoUIAnimationMgr::~CTxoUIAnimationMgr()
{
    Destroy();
}

int CTxoUIAnimationMgr::Init(CZelGameEngine* engine, ITxoAnimationScreen* screen)
{
    m_pGameEngine = engine;
    m_pScreen = screen;
    SetVideoEngine(engine != nullptr ? engine->GetVideoEngine() : nullptr);
    // The frames are loaded once. A further Init replaces the engine and screen but keeps them,
    // while one after Destroy loads them again. Without a video engine the lists stay empty and
    // GetFrameCount returns 0.
    if (GetVideoEngine() != nullptr && m_Frames1.GetSize() == 0 && m_Frames2.GetSize() == 0)
    {
        for (std::uint32_t id : TXO_ANIM_FRAMES_1)
            m_Frames1.Add(LoadResourceMaterial(id, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, 0));
        for (std::uint32_t id : TXO_ANIM_FRAMES_2)
            m_Frames2.Add(LoadResourceMaterial(id, TX_RESOURCE_TYPE_BITMAP, nullptr, TXMATERIAL_DETECT, 0));
    }
    return 0;
}

int CTxoUIAnimationMgr::Destroy()
{
    for (T_ZELArray<CZelVMaterial*>* frames : {&m_Frames1, &m_Frames2})
    {
        for (ZELDWORD i = 0; i < frames->GetSize(); ++i)
            if ((*frames)[i] != nullptr)
                (*frames)[i]->Release();
        frames->Clear();
    }
    // Both lists are empty afterwards, so the destructor can call this again after an explicit
    // Destroy without releasing anything twice.
    DismissAll();
    return 0;
}

void CTxoUIAnimationMgr::Action(CZelGameFrameParam* frame)
{
    // Passes one time to the whole list, so animations of the same type run in step. Render uses
    // the time stored here and does not advance it.
    for (ZELDWORD i = 0; i < m_Animations.GetSize(); ++i)
        m_Animations[i]->SetTime(frame);
}

void CTxoUIAnimationMgr::Render()
{
    for (ZELDWORD i = 0; i < m_Animations.GetSize(); ++i)
        m_Animations[i]->Render();
}

void CTxoUIAnimationMgr::AddObjectAnimation(long id, int type, CTxWorldObject* object, const float* matrix)
{
    if (m_pGameEngine == nullptr)
        return;
    // An id already in the list keeps its first animation and the new request is dropped, so
    // asking again in each frame does not restart it. AddGroupAnimation has no such test, and
    // several groups may share an id.
    for (ZELDWORD i = 0; i < m_Animations.GetSize(); ++i)
        if (m_Animations[i]->GetId() == id)
            return;
    auto* animation = new CTxoUIAnimation(this, id, type, object, matrix);
    animation->SetVideoEngine(GetVideoEngine());
    m_Animations.Add(animation);
}

void CTxoUIAnimationMgr::AddGroupAnimation(long id, int type, CTxWorldObjectGroup* group, const float* matrix)
{
    if (m_pGameEngine == nullptr)
        return;
    auto* animation = new CTxoUIAnimation(this, id, type, group, matrix, 1);
    animation->SetVideoEngine(GetVideoEngine());
    m_Animations.Add(animation);
}

void CTxoUIAnimationMgr::RemoveAt(ZELDWORD index)
{
    // The pointer is taken out of the list before it is released, so the list never holds an
    // animation that may already be destroyed.
    CTxoUIAnimation* animation = m_Animations[index];
    m_Animations.RemoveAt(index);
    animation->Release();
}

void CTxoUIAnimationMgr::Dismiss(long id)
{
    if (m_pGameEngine == nullptr)
        return;
    // Walking backwards means a removal shifts only entries already checked. The test precedes the
    // decrement, so the unsigned index ends at 0 without wrapping. The loop does not stop at the
    // first match because ids can repeat.
    for (ZELDWORD i = m_Animations.GetSize(); i-- > 0;)
        if (m_Animations[i]->GetId() == id)
            RemoveAt(i);
}

void CTxoUIAnimationMgr::DismissAll()
{
    // Does not ask for an engine, unlike Dismiss, so Destroy can empty the list whatever Init was
    // given.
    while (m_Animations.GetSize() != 0)
        RemoveAt(0);
}

void CTxoUIAnimationMgr::DismissForObject(CTxWorldObject* object)
{
    for (ZELDWORD i = m_Animations.GetSize(); i-- > 0;)
    {
        CTxWorldObjectGroup* group = m_Animations[i]->GetGroup();
        if (group == nullptr)
            continue;
        // An animation whose group has become empty goes too, whichever object was passed, as it
        // has nothing left to show. Animations without a group are left alone.
        bool holds = group->GetSize() == 0;
        for (ZELDWORD j = 0; !holds && j < group->GetSize(); ++j)
            holds = group->GetElement(j) == object;
        // The object's own link to its group counts as well as the member list, so either one is
        // enough to end the animation.
        if (holds || (object != nullptr && object->GetGroup() == group))
            RemoveAt(i);
    }
}

int CTxoUIAnimationMgr::GetFrameCount(int set) const
{
    if (set == 1)
        return static_cast<int>(m_Frames1.GetSize());
    if (set == 2)
        return static_cast<int>(m_Frames2.GetSize());
    return 0;
}

CZelVMaterial* CTxoUIAnimationMgr::GetFrame(int set, int index) const
{
    // Sets are numbered 1 and 2, as in GetFrameCount; another number, or an index outside the
    // list, gives null. The material stays owned by the manager, which releases it in Destroy.
    const T_ZELArray<CZelVMaterial*>* frames = set == 1 ? &m_Frames1 : set == 2 ? &m_Frames2 : nullptr;
    if (frames == nullptr || index < 0 || static_cast<ZELDWORD>(index) >= frames->GetSize())
        return nullptr;
    return (*frames)[static_cast<ZELDWORD>(index)];
}
