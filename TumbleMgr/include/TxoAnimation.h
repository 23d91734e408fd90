// The hints level scripts draw over the level: a flashing marker over an object or a point, a
// ghost of a group sliding and turning the way it should be moved, or a ghost of the objects in
// the player's hand at the place where they belong. Each is a CTxoUIAnimation with a number the
// script chooses; CTxoUIAnimationMgr keeps a play screen's list, advances its clock and draws it.
// What the animations need of the screen (its camera, the hand) they reach through
// ITxoAnimationScreen. Main thread only.
#pragma once

#include <cstdint>

#include "TxObject.h"
#include "TxTypes.h"
#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelVideoInterface.h"

class CTxCamera;
class CTxWorldObject;
class CTxWorldObjectGroup;
class CTxoUIAnimationMgr;
class CZelGameEngine;
class CZelGameFrameParam;
class CZelVMaterial;

enum EUIAnimationType : int
{
    TXO_ANIM_MARKER_1 = 1,     // marker, first frame set
    TXO_ANIM_MARKER_2 = 2,     // marker, second frame set
    TXO_ANIM_MOVING_GHOST = 3, // a group's ghost sliding and turning; the real objects hidden
    TXO_ANIM_HAND_GHOST = 4,   // the hand's ghost where it belongs
};

// Resource numbers (bitmap) of the two marker frame sets.
constexpr std::uint32_t TXO_ANIM_FRAMES_1[3] = {154, 155, 156};
constexpr std::uint32_t TXO_ANIM_FRAMES_2[3] = {157, 158, 159};
// Each marker frame lasts this long; the moving ghost loops over the second.
constexpr std::int64_t TXO_ANIM_FRAME_MS = 300;
constexpr std::int64_t TXO_ANIM_GHOST_LOOP_MS = 1200;

// What the animations ask of the play screen.
class TX_API ITxoAnimationScreen
{
public:
    virtual ~ITxoAnimationScreen() = default;
    virtual CTxCamera* GetAnimationCamera() = 0;
    // The objects in the player's hand, or null.
    virtual CTxWorldObjectGroup* GetHandGroup() = 0;
};

class TX_API CTxoUIAnimation : public CTxObject, public CZelVideoInterface
{
public:
    // For an object: a group of its own holding the object (none without an object). A null
    // matrix stands for the identity. Type 3 hides the group's objects.
    CTxoUIAnimation(CTxoUIAnimationMgr* manager, long id, int type, CTxWorldObject* object, const float* matrix);
    // For a group: one reference taken. Type 3 hides it.
    CTxoUIAnimation(CTxoUIAnimationMgr* manager, long id, int type, CTxWorldObjectGroup* group, const float* matrix,
                    int /*forGroup*/);
    // Type 3 shows its group again; the group reference is released.
    ~CTxoUIAnimation() override;

    using CTxObject::AddRef;
    using CTxObject::GetRefCount;
    using CTxObject::Release;
    using CTxObject::operator new;
    using CTxObject::operator delete;

    long GetId() const { return m_nId; }
    int GetType() const { return m_nType; }
    CTxWorldObjectGroup* GetGroup() const { return m_pGroup; }
    const float* GetMatrix() const { return m_Matrix; }
    std::int64_t GetTime() const { return m_nTime; }
    void SetTime(CZelGameFrameParam* frame);
    void SetTotalTime(std::int64_t milliseconds) { m_nTime = milliseconds; }

    // The marker's position (the group's centre, else the matrix's translation), the index of the
    // frame shown now in a set of count frames, and its size seen from the eye.
    VTriple GetMarkerPosition() const;
    int GetFrameIndex(int count) const;
    float GetMarkerSize(const VTriple& eye) const;
    // The moving ghost's matrix at this time: the rotation blended from the identity toward the
    // matrix's, the translation that fraction of the matrix's.
    void GetGhostMatrix(float out[16]) const;

    void Render();

private:
    void RenderMarker();
    void RenderMovingGhost();
    void RenderHandGhost();

    long m_nId = 0;
    CTxoUIAnimationMgr* m_pManager = nullptr;
    int m_nType = 0;
    CTxWorldObjectGroup* m_pGroup = nullptr;
    float m_Matrix[16];
    std::int64_t m_nTime = 0;
};

class TX_API CTxoUIAnimationMgr : public CZelVideoInterface
{
public:
    CTxoUIAnimationMgr() = default;
    ~CTxoUIAnimationMgr() override;

    // Stores the engine and the screen, binds the video facade, loads the six frame pictures. 0.
    int Init(CZelGameEngine* engine, ITxoAnimationScreen* screen);
    // Releases every frame picture and every animation. 0.
    int Destroy();
    void Deactivate() { DismissAll(); }
    void Action(CZelGameFrameParam* frame);
    void Render();

    // Nothing before Init, nor when an animation with the id exists.
    void AddObjectAnimation(long id, int type, CTxWorldObject* object, const float* matrix);
    // Nothing before Init; the id may repeat.
    void AddGroupAnimation(long id, int type, CTxWorldObjectGroup* group, const float* matrix);
    // Removes every animation with the id (nothing before Init).
    void Dismiss(long id);
    void DismissAll();
    // Removes every animation whose group is empty, holds the object or is the object's own group.
    void DismissForObject(CTxWorldObject* object);

    ZELDWORD GetAnimationCount() const { return m_Animations.GetSize(); }
    CTxoUIAnimation* GetAnimation(ZELDWORD index) const
    {
        return index < m_Animations.GetSize() ? m_Animations[index] : nullptr;
    }
    // Set 1 or 2; null past the end.
    int GetFrameCount(int set) const;
    CZelVMaterial* GetFrame(int set, int index) const;
    CZelGameEngine* GetGameEngine() const { return m_pGameEngine; }
    ITxoAnimationScreen* GetScreen() const { return m_pScreen; }

private:
    void RemoveAt(ZELDWORD index);

    CZelGameEngine* m_pGameEngine = nullptr;
    ITxoAnimationScreen* m_pScreen = nullptr;
    T_ZELArray<CZelVMaterial*> m_Frames1;
    T_ZELArray<CZelVMaterial*> m_Frames2;
    T_ZELArray<CTxoUIAnimation*> m_Animations;
};
