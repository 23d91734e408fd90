// The topple view: life cycle, the parrot's hand-off, the frame step with the follow camera and
// the fading of what hides the falling objects, the drawing and the Menu button's fade.
#include "TxgToppleViewScreen.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxParrot.h"
#include "TxPhysicsModule.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlayScreen.h"
#include "TxoControls.h"
#include "zelConfig.h"
#include "zelGameEngine.h"
#include "zelGameParams.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// Colour, depth and stencil.
constexpr int kClearColourDepthStencil = 7;
constexpr std::uint32_t kHintParrot = 0x400000u;
constexpr unsigned char kOverheadKey = 255;
constexpr ZELDWORD kOccluderQuery = ZEL_FINDPOLY_ALL | ZEL_FINDPOLY_COLLECT;
// A fade of 0 is opaque, and the alpha drawn is 1 minus the fade, so the strongest fade still
// leaves an alpha of 0.2. At or below kMinFade blending is switched off altogether. The two rates
// are per second of scaled time.
constexpr float kMaxFade = 0.8f;
constexpr float kMinFade = 0.1f;
constexpr float kFadeInRate = 10.0f;
constexpr float kFadeOutRate = 2.0f;

VTriple Sub(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector comes back as zero instead of dividing by zero. AimCamera depends on this when its
// target coincides with the reference point.
VTriple Normalised(const VTriple& v)
{
    const float length = Length(v);
    return length > 0.0f ? VTriple{v.x / length, v.y / length, v.z / length} : VTriple{0, 0, 0};
}

VTriple Cross(const VTriple& a, const VTriple& b)
{
    return VTriple{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Reads the translation from elements 12 to 14 of a 16-element matrix; a null matrix gives the
// world origin.
VTriple Origin(const float* m)
{
    return m != nullptr ? VTriple{m[12], m[13], m[14]} : VTriple{0, 0, 0};
}

} // namespace

CTxgToppleViewScreen::CTxgToppleViewScreen()
    : CTxgBase(CZelString("ToppleView")), CTxgToppleView(CZelString("ToppleView"))
{
    CTxgBase::SetDefaultMenuModuleName(CZelString("ToppleViewMenu"));
}

CTxgToppleViewScreen::~CTxgToppleViewScreen() = default;

std::int64_t CTxgToppleViewScreen::TotalTime()
{
    CZelGameEngine* engine = CTxgBase::GetGameEngine();
    return engine != nullptr ? engine->GetTotalTime() : 0;
}

// ---- life cycle ----

void CTxgToppleViewScreen::Init(CZelGameInitParam* param)
{
    BindVideo(param);
    // The value 37 must match kMenuButtonCmd in the input code, which answers it by opening the
    // default menu. The starting alpha of 0.3 equals the lowest value SetMenuButtonAlpha gives, so
    // the fade begins without a jump.
    m_pMenuButton =
        new CTxoButtonWnd(CZelString("Menu"), 37, VRectangle{0.85f, -0.98f, 0.98f, -0.89f}, nullptr, AsModule());
    CTxgBase::AddWindow(m_pMenuButton);
    m_pMenuButton->SetTextScale(0.75f);
    m_pMenuButton->SetFaceColor(Color4{0.4f, 0.4f, 0.4f, 0.3f});
    m_pMenuButton->SetForeColor(Color4{1.0f, 1.0f, 1.0f, 0.3f});
}

void CTxgToppleViewScreen::Destroy()
{
    // The button was handed to AddWindow, so it is not deleted here; clearing the pointer makes
    // SetMenuButtonAlpha return early from now on.
    m_pMenuButton = nullptr;
    CTxgBase::Destroy();
}

void CTxgToppleViewScreen::Activate(CZelGameActivateParam* param)
{
    CTxgBase::Activate(param);

    // The record is the sender's allocation, lent through the variant: copied, then freed.
    const TXGHANDOVERRECORD* handOver = FindHandOver(param != nullptr ? param->GetData() : nullptr);
    // The pointer is taken as a record only from a binary variant of length zero. With any other
    // data m_pMainPlay and m_Direction keep their earlier values.
    if (handOver != nullptr && handOver->nType == ZELVAR_BINARY && handOver->nBinaryLength == 0 &&
        handOver->value.pVal != nullptr)
    {
        auto* record = static_cast<_TXTOPPLEVIEWPARAM*>(handOver->value.pVal);
        m_pMainPlay = record->pMainPlay;
        m_pDomino = record->pDomino;
        m_Direction = VTriple{record->direction[0], record->direction[1], record->direction[2]};
        delete record;
    }

    m_pCamera = m_pMainPlay != nullptr ? m_pMainPlay->GetCamera() : nullptr;
    if (m_pCamera != nullptr)
    {
        // The camera's own setting is saved for Deactivate to restore. While the view is active
        // this screen fades what stands in the way instead.
        m_eSavedObstruction = m_pCamera->GetCompensateForObstructions();
        m_pCamera->SetCompensateForObstructions(0);
    }

    m_bFollow = zelReadUserConfigDWord("Game", "FollowFallingDominoes", 1) != 0 ? 1 : 0;
    // With following switched off the player steers the camera, starting from the overhead
    // checkpoint if the level has one.
    if (!m_bFollow && m_pMainPlay != nullptr)
        if (CTxCheckpoint* overhead = m_pMainPlay->GetCheckpointMgr()->FindCheckpoint(kOverheadKey))
            m_pMainPlay->JumpToCheckpoint(overhead, 0.5f);

    m_nMovingCount = 0;
    m_FallCentre = VTriple{0, 0, 0};

    // The setting is a percentage held as text. "50" gives 0.5, "250" is cut to 1 and "5" is
    // raised to 0.1; text that is not a number reads as 0 and also ends at 0.1, so time never
    // stands still.
    float speed = float(std::atof(zelReadUserConfigString("Game", "DominoFallSpeed", "100").GetString())) * 0.01f;
    if (speed >= 1.0f)
        speed = 1.0f;
    if (speed <= 0.1f)
        speed = 0.1f;
    m_fFallSpeed = speed;

    // Comes after the record is read, since it needs the domino and direction, and may topple the
    // domino at once.
    StartParrotHandOff(m_pDomino, m_Direction);

    if (m_pMainPlay != nullptr)
    {
        // The display stays bound to main play (its checkpoints and tool tips are main play's);
        // it shows this screen's set while the view is active.
        CTxoUI* hud = m_pMainPlay->GetHud();
        m_pSavedHudSet = hud->GetDominoSet();
        hud->SetDominoSet(CTxgBase::GetDominoSet());
        hud->SetBackgroundVisible(0);
        hud->SetHelpBtnVisible(0);
        hud->SetMagnifyBtnVisible(0);
        hud->SetDominoCountVisible(0);
        hud->SetTokenCountVisible(0);
        hud->SetToysVisible(0);
        hud->SetButtonsVisible(0);
        hud->SetMenuBtnVisible(0);
    }
    m_FadeMap.Clear();
}

void CTxgToppleViewScreen::Deactivate()
{
    // The map's keys are raw pointers to subdivisions of the set's model, so they are dropped
    // before the set can be released below.
    m_FadeMap.Clear();
    if (m_pMainPlay != nullptr)
        m_pMainPlay->GetHud()->SetDominoSet(m_pSavedHudSet);
    m_pSavedHudSet = nullptr;
    m_pDomino = nullptr;
    if (m_pCamera != nullptr)
        m_pCamera->SetCompensateForObstructions(m_eSavedObstruction);

    // The flag decides who ends the level. When it is set, this screen stops the sound, ends the
    // simulation and gives up its reference to the set; when it is clear, the set is left as it is
    // for whoever plays on with it.
    if (m_bEndLevelOnLeave)
    {
        StopMusicClip();
        StopAllSoundClips();
        if (CTxBasicDominoSet* set = CTxgBase::GetDominoSet())
        {
            // The simulation has to end while the set is still referenced, so this comes before
            // Release.
            if (auto* level = dynamic_cast<CDominoSet*>(set))
                level->EndSimulation(0);
            set->Release();
            CTxgBase::SetDominoSet(nullptr);
        }
    }
    m_bEndLevelOnLeave = 0;
    CTxgBase::Deactivate();
}

// ---- the parrot ----

CTxParrot* CTxgToppleViewScreen::FindParrot()
{
    // The set is searched anew on each call, so no parrot pointer is held across frames. The cast
    // yields null if the object found is not a parrot.
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr)
        return nullptr;
    CTxWorldObjectIterator it;
    return dynamic_cast<CTxParrot*>(set->GetFirstObject(kHintParrot, it));
}

// Starts the run in one of two ways. Without a parrot the domino topples at once. With one, its
// position and direction are stored for the flight home and it is sent to the domino; the toppling
// then waits until CheckParrotArrival sees it close enough.
void CTxgToppleViewScreen::StartParrotHandOff(CTxDomino* domino, const VTriple& direction)
{
    CTxParrot* parrot = FindParrot();
    if (parrot == nullptr)
    {
        ToppleDomino(domino, direction);
        return;
    }
    m_ParrotHome = parrot->GetCenter();
    m_ParrotHomeDirection = parrot->GetDirectionVector();
    parrot->ResetToIdle();
    parrot->PlaySquawk();
    if (domino != nullptr)
        parrot->FlyToPoint(domino->GetCenter(), parrot->GetDirectionVector(), 1, TX_PARROT_REPLACE, 1.0f);
}

void CTxgToppleViewScreen::ToppleDomino(CTxDomino* domino, const VTriple& direction)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set != nullptr && domino != nullptr)
        set->BeginDominoToppling(domino, direction);
}

// Called from Action on frames where no domino has fallen yet. Once the parrot is within
// kParrotReach of the domino's centre, it topples the domino and flies back to the place stored by
// StartParrotHandOff.
void CTxgToppleViewScreen::CheckParrotArrival()
{
    CTxParrot* parrot = FindParrot();
    if (parrot == nullptr || m_pDomino == nullptr)
        return;
    const VTriple at = Origin(parrot->GetMatrix());
    if (Length(Sub(at, m_pDomino->GetCenter())) >= kParrotReach)
        return;
    parrot->PlaySquawk();
    ToppleDomino(m_pDomino, m_Direction);
    // The outward flight is reset before the flight home is ordered.
    parrot->ResetToIdle();
    parrot->FlyToPoint(m_ParrotHome, m_ParrotHomeDirection, 0, TX_PARROT_REPLACE, 1.0f);
}

// ---- the frame ----

float CTxgToppleViewScreen::GetTimeScale()
{
    // Slow motion applies only after the first domino has fallen, so the parrot's approach runs at
    // normal speed whatever the setting.
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    return set != nullptr && set->HasFirstDominoFallen() ? m_fFallSpeed : 1.0f;
}

void CTxgToppleViewScreen::Action(CZelGameFrameParam* frame)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    // An open menu freezes the view: no timers, camera or set are stepped, and only the base class
    // gets the frame.
    if (CTxgBase::GetActiveMenu() != nullptr || set == nullptr)
    {
        CTxgBase::Action(frame);
        return;
    }
    const float dt = float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f;
    // Scaled step in seconds. A 20 ms frame at a fall speed of 0.5 gives dt 0.02 and h 0.01.
    const float h = dt * GetTimeScale();

    // The level's own multiplier speeds up or slows down the chase and the set, but not the
    // countdown of times in motion or the camera. A level without the property uses 1.
    float multiplier = 1.0f;
    if (set->HasFirstDominoFallen())
        if (CTxVariant* v = set->GetProperty("DominoFallSpeedMultiplier"))
            multiplier = v->GetFloat(0.0f);

    T_ZELArray<float>& times = set->GetObjectTimesInMotion();
    for (ZELDWORD i = 0; i < times.GetSize(); ++i)
        if (times[i] != kNoTimeLimit)
            times[i] -= h;

    if (!set->HasFirstDominoFallen())
        CheckParrotArrival();
    if (m_pCamera != nullptr)
        UpdateFollowCamera(frame);

    if (auto* level = dynamic_cast<CDominoSet*>(set))
        level->AnimateDominoChase(m_pCamera, h * multiplier);
    set->Action(h * multiplier);

    // The level may have ended meanwhile and handed the set on.
    if (CZelGameEngine* engine = CTxgBase::GetGameEngine())
        if (engine->RetiringActiveModule() && engine->GetNextModule() == nullptr)
            m_bEndLevelOnLeave = 1;
    if (CTxgBase::GetDominoSet() != nullptr && CTxgBase::GetDominoSet()->HasFirstDominoFallen())
        SetMenuButtonAlpha();
    CTxgBase::Action(frame);
}

// Expects m_pCamera to be set, which Action checks. The fall centre is updated even when the
// camera does not follow, because the same call fades the occluders and clears finished objects
// from the motion list.
void CTxgToppleViewScreen::UpdateFollowCamera(CZelGameFrameParam* frame)
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    const float d = float(frame != nullptr ? frame->GetFrameTime() : 0) * 0.001f * GetTimeScale();
    UpdateFallCentre(d);
    if (m_bFollow && set != nullptr)
    {
        if (set->HasFirstDominoFallen())
        {
            // When nothing moves any more there is no centre to aim at, so no new aim is given.
            if (m_nMovingCount > 0)
                AimCamera(m_FallCentre, kAimDistance, 0.15f);
        }
        else
        {
            auto* level = dynamic_cast<CDominoSet*>(set);
            // Until the first domino falls the camera tracks the parrot, unless a chase is running
            // (index 0 or above), which steers the camera itself.
            if (level == nullptr || level->GetActiveChaseIndex() < 0)
                if (CTxParrot* parrot = FindParrot())
                    AimCamera(Origin(parrot->GetMatrix()), kAimDistance, 0.2f);
        }
    }
    // The qualified call bypasses any override of Action. The listener is placed afterwards, so
    // that the sound matches the eye position of this frame.
    m_pCamera->CTxCamera::Action(d);
    SetAudioListenerPosition(m_pCamera->GetEye());
    SetAudioListenerOrientation(Sub(m_pCamera->GetCenter(), m_pCamera->GetEye()), m_pCamera->GetUp());
}

// Works in three stages: it averages the centres of the objects still in motion, raises the fade
// of whatever lies between the eye and that average, then applies all fades to the model and lets
// them decay.
void CTxgToppleViewScreen::UpdateFallCentre(float seconds)
{
    m_nMovingCount = 0;
    m_FallCentre = VTriple{0, 0, 0};
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (set == nullptr)
        return;

    T_ZELArray<CTxWorldObject*>& objects = set->GetObjectsInMotion();
    T_ZELArray<float>& times = set->GetObjectTimesInMotion();
    // The index advances only when an object is kept, because a removal changes the list under it.
    // An object with no matching time entry counts as having no limit.
    for (ZELDWORD i = 0; i < objects.GetSize();)
    {
        const float time = i < times.GetSize() ? times[i] : kNoTimeLimit;
        CTxWorldObject* object = objects[i];
        if (object != nullptr && (time > 0.0f || time == kNoTimeLimit))
        {
            const VTriple c = object->GetCenter();
            m_FallCentre.x += c.x;
            m_FallCentre.y += c.y;
            m_FallCentre.z += c.z;
            ++m_nMovingCount;
            ++i;
            continue;
        }
        const ZELDWORD before = objects.GetSize();
        set->RemoveObjectInMotion(object);
        if (objects.GetSize() == before)
            ++i; // not removable: step over it rather than loop on it
    }

    CZelVModel* model = set->GetModel();
    if (m_nMovingCount > 0)
    {
        const float n = float(m_nMovingCount);
        m_FallCentre = VTriple{m_FallCentre.x / n, m_FallCentre.y / n, m_FallCentre.z / n};
        VTriple minimum{}, maximum{};
        // Keeps the aim from sinking below the model when objects drop off it. Centres at heights
        // 2 and -6 average -2; with the model's lowest point at 0 the centre is lifted to 0.
        if (model != nullptr && model->GetBounds(nullptr, minimum, maximum) && m_FallCentre.y < minimum.y)
            m_FallCentre.y = minimum.y;
    }

    if (m_nMovingCount > 0 && model != nullptr && m_pCamera != nullptr)
    {
        const VTriple eye = m_pCamera->GetEye();
        const VTriple toward = Sub(m_FallCentre, eye);
        const float distance = Length(toward);
        if (distance > 0.0f)
        {
            ZelFindPolyIn query;
            query.origin = eye;
            query.direction = Normalised(toward);
            query.flags = kOccluderQuery;
            ZelFindPolyResult hits;
            if (model->FindClosestPolygon(query, hits))
                for (ZELDWORD k = 0; k < hits.hitSubdivisions.GetSize() && k < hits.hitDistances.GetSize(); ++k)
                {
                    // The ray runs on past the fall centre, so hits at or beyond it are not in the
                    // way and are skipped.
                    if (hits.hitDistances[k] >= distance || hits.hitSubdivisions[k] == nullptr)
                        continue;
                    float fade = 0.0f;
                    m_FadeMap.Lookup(hits.hitSubdivisions[k], fade);
                    // A subdivision new to the map starts from 0. With a step of 0.02 s the first
                    // hit gives 0.2, drawn at alpha 0.8; the decay below then stores 0.16, and the
                    // next hit reaches 0.36.
                    m_FadeMap.SetAt(hits.hitSubdivisions[k], std::fmin(kMaxFade, fade + kFadeInRate * seconds));
                }
        }
    }

    T_ZELArray<T_ZELMap<CZelVSubdivisionInfo*, float>::Node*> nodes;
    m_FadeMap.FillArray(nodes);
    for (ZELDWORD i = 0; i < nodes.GetSize(); ++i)
    {
        CZelVSubdivisionInfo* subdivision = nodes[i]->key;
        const float fade = nodes[i]->value;
        // A partition that changes state goes last in its subdivision: the partitions are
        // taken before any changes.
        std::vector<CZelVVtx3List_Partition*> partitions;
        for (ZELDWORD p = 0; p < subdivision->GetPartitionCount(); ++p)
            partitions.push_back(subdivision->GetPartition(p));
        for (CZelVVtx3List_Partition* partition : partitions)
        {
            CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
            if (list == nullptr || list->GetStateNode() == nullptr)
                continue;
            // The changes go into a new node made from the list's current one. Release drops the
            // reference held here once the partition has been given the node.
            auto* state = new CZelVStateNode(list->GetStateNode(), 0);
            // A fade that has decayed to kMinFade turns blending off, so the part is drawn solid
            // again although its alpha is 0.9.
            const int blend = fade > kMinFade ? 1 : 0;
            state->SetSrcBlend(blend ? ZEL_BLEND_SRC_ALPHA : ZEL_BLEND_OFF);
            state->SetDstBlend(blend ? ZEL_BLEND_INV_SRC_ALPHA : ZEL_BLEND_OFF);
            Color4 ambient = state->GetAmbient(), diffuse = state->GetDiffuse(), specular = state->GetSpecular();
            ambient.a = diffuse.a = specular.a = 1.0f - fade;
            state->SetAmbient(ambient);
            state->SetDiffuse(diffuse);
            state->SetSpecular(specular);
            partition->ChangeState(state);
            state->Release();
        }
        // The value stops at kMinFade and the entry stays in the map, so the opaque state goes on
        // being applied until Activate or Deactivate clears the map.
        nodes[i]->value = std::fmax(kMinFade, fade - kFadeOutRate * seconds);
    }
}

// Places the eye above the target and out from it, on the line from a reference point through the
// target. With the reference at the origin, target (10,0,0) and distance 5, the eye goes to
// (15,5,0) and looks back over the middle; if AutoCameraChaseFaceCenter is false it goes to
// (5,5,0) and looks outward.
void CTxgToppleViewScreen::AimCamera(const VTriple& target, float distance, float seconds)
{
    if (m_pCamera == nullptr)
        return;
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    VTriple reference{0, 0, 0};
    bool haveReference = false;
    if (set != nullptr)
        if (CTxVariant* key = set->GetProperty("DominoFallCenterCheckpoint"))
        {
            const CZelString text = key->GetString();
            // The property counts only if it is exactly one character. The cast to unsigned char
            // keeps characters above 127 from turning into negative keys.
            if (text.GetLength() == 1)
                if (CTxCheckpoint* checkpoint = set->GetCheckpoint(static_cast<unsigned char>(text.GetString()[0])))
                {
                    reference = checkpoint->GetCenter();
                    haveReference = true;
                }
        }
    // Without a usable checkpoint the centre of the domino model is the reference, and without a
    // model the world origin.
    if (!haveReference && set != nullptr && set->GetDominoModel() != nullptr)
        set->GetDominoModel()->GetCenter(nullptr, reference);

    VTriple d = Normalised(Sub(target, reference));
    if (set != nullptr)
        if (CTxVariant* faceCentre = set->GetProperty("AutoCameraChaseFaceCenter"))
            if (!faceCentre->GetBool(1))
                d = VTriple{-d.x, -d.y, -d.z};
    d.y = std::fabs(d.y);

    VTriple eye{target.x + distance * d.x, target.y + distance, target.z + distance * d.z};
    VTriple up{0, 1, 0};
    const VTriple f = Normalised(Sub(eye, target));
    // Looking straight down, the usual up vector is parallel to the view and useless. This happens
    // when target and reference coincide: f is (0,1,0), first comes out as zero, and the fallback
    // gives up as (0,0,-1).
    if (Length(Cross(f, up)) < 0.0001f)
    {
        const VTriple first{-f.x * f.y, 1.0f - f.y * f.y, -f.y * f.z};
        up = Normalised(first);
        if (Length(first) == 0.0f || Length(Cross(f, up)) < 0.0001f)
            up = Normalised(VTriple{-f.x * f.z, -f.y * f.z, f.z * f.z - 1.0f});
    }
    m_pCamera->SetDesiredOrientation(eye, target, up, seconds);
}

void CTxgToppleViewScreen::SetMenuButtonAlpha()
{
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    if (m_pMenuButton == nullptr || set == nullptr)
        return;
    CTxPhysicsModule* physics = TumbleMgr_GetPhysicsModule();
    const float now = physics != nullptr ? physics->GetElapsedTime() : 0.0f;
    const float idle = now - set->GetMostRecentDominoFallTime();
    // The button stays at 0.3 for one second after the latest fall, then gains 0.2 per second: 3
    // seconds idle gives 0.7, and 4.5 seconds gives full opacity. A new fall brings it back to
    // 0.3.
    const float alpha = 0.3f + 0.2f * std::fmax(0.0f, idle - 1.0f);
    m_pMenuButton->SetFaceColor(Color4{0.4f, 0.4f, 0.4f, alpha});
    m_pMenuButton->SetForeColor(Color4{1.0f, 1.0f, 1.0f, alpha});
}

// ---- drawing ----

void CTxgToppleViewScreen::Render()
{
    // A retiring screen draws nothing, not even its windows.
    if (CTxgBase::IsRetiring())
        return;
    CTxBasicDominoSet* set = CTxgBase::GetDominoSet();
    CZelVContext* context = CTxgBase::GetVideoEngine() != nullptr ? gfxGetContext() : nullptr;
    if (context != nullptr && m_pCamera != nullptr && m_pMainPlay != nullptr)
    {
        // Depth too: the follow camera moves every frame, and a depth left from the last frame
        // hides part of this one's tables behind where they stood.
        gfxClear(kClearColourDepthStencil);
        m_pCamera->OnSize(CTxgBase::GetRenderWidth(), CTxgBase::GetRenderHeight());
        if (m_bFollow)
        {
            CTxgBase::SetCursorVisible(CTxgBase::GetActiveMenu() != nullptr ? 1 : 0);
            auto* level = dynamic_cast<CDominoSet*>(set);
            // The chase orientation has to reach the camera before Look, or the frame would be
            // drawn from the camera's old orientation.
            if (level != nullptr && level->IsChaseCameraActive())
                level->SyncCameraToChaseOrientation(m_pCamera);
            m_pCamera->Look();
            m_pMainPlay->RenderDominoSet(set);
        }
        else
        {
            CTxgBase::SetCursorVisible(1);
            // In manual mode the scene, display and camera interface use the far half of the depth
            // range. The full range must be restored before the base class draws, as it is context
            // state that would otherwise carry over.
            context->SetDepthRange(0.5f, 1.0f);
            m_pCamera->Look();
            m_pMainPlay->RenderDominoSet(set);
            m_pMainPlay->GetHud()->Render();
            m_pCamera->RenderInterface();
            context->SetDepthRange(0.0f, 1.0f);
        }
    }
    CTxgBase::Render();
}
