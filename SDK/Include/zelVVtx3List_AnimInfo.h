// The animation of one rigid part of a model: three key-frame tracks (position, rotation,
// scale), a pivot, a base matrix applied last and an optional parent whose motion the part
// follows. For a frame it yields the track matrix that every partition of the part applies to
// its original vertices before its own matrix.
//
// Matrices are 16 floats laid out for row vectors (translation in elements 12, 13, 14); A × B
// means B is applied first.
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelVVtx3List_Keyframe;

class ZEL_API CZelVVtx3List_AnimInfo : public CZelObject
{
public:
    // No keys, pivot 0, identity base matrix, frame range 0..0, node ID -1, no parent.
    CZelVVtx3List_AnimInfo();
    // Copies of every key, the pivot, the frame range and the base matrix; node ID 0, no parent,
    // no children.
    CZelVVtx3List_AnimInfo(const CZelVVtx3List_AnimInfo& source);
    CZelVVtx3List_AnimInfo& operator=(const CZelVVtx3List_AnimInfo&) = delete;
    // Deletes the keys and lets go of the parent.
    ~CZelVVtx3List_AnimInfo() override;

    // Each takes ownership of the key and keeps the track in ascending time (a key joins after
    // those of the same time). Null is ignored.
    void AddPositionKey(CZelVVtx3List_Keyframe* key);
    void AddRotationKey(CZelVVtx3List_Keyframe* key);
    void AddScaleKey(CZelVVtx3List_Keyframe* key);
    ZELDWORD GetPositionKeyCount() const { return m_PositionKeys.GetSize(); }
    ZELDWORD GetRotationKeyCount() const { return m_RotationKeys.GetSize(); }
    ZELDWORD GetScaleKeyCount() const { return m_ScaleKeys.GetSize(); }

    // The translation of the position key in force at frame (interpolated between two keys, the
    // last key's value up to frame 1); the identity before the first key or past 1.
    void GetPositionMatrix(float frame, float* out) const;
    // The same search on the scale keys, as a diagonal.
    void GetScaleMatrix(float frame, float* out) const;
    // Rotation keys turn further from where the previous key ended: every key at or before the
    // frame turns fully, the next one by the fraction of its span reached. A frame before the
    // first key turns nothing.
    void GetRotationMatrix(float frame, float* out) const;
    // base × parent's track matrix × position × rotation × scale × translation by -pivot, the
    // frame clamped to each node's range. The parent chain is followed at most
    // kMaxParentDepth links and never through a node twice.
    void GetTrackMatrix(float frame, float* out) const;

    static constexpr int kMaxParentDepth = 64;

    const VTriple& GetPivot() const { return m_Pivot; }
    void SetPivot(const VTriple& pivot) { m_Pivot = pivot; }
    const float* GetBaseMatrix() const { return m_BaseMatrix; }
    void SetBaseMatrix(const float* matrix);
    float GetFirstFrame() const { return m_fFirstFrame; }
    void SetFirstFrame(float frame) { m_fFirstFrame = frame; }
    float GetLastFrame() const { return m_fLastFrame; }
    void SetLastFrame(float frame) { m_fLastFrame = frame; }
    int GetNodeID() const { return m_nNodeID; }
    void SetNodeID(int id) { m_nNodeID = id; }
    int GetParentNodeID() const { return m_nParentNodeID; }
    void SetParentNodeID(int id) { m_nParentNodeID = id; }

    // The parent is held by a reference, so it lives as long as this node needs it. A node
    // cannot be its own parent.
    CZelVVtx3List_AnimInfo* GetParent() const { return m_pParent; }
    void SetParent(CZelVVtx3List_AnimInfo* parent);
    // Filled by the importer, without references; the evaluation does not use them.
    void AddChild(CZelVVtx3List_AnimInfo* child);
    ZELDWORD GetChildCount() const { return m_Children.GetSize(); }
    // Null past the end.
    CZelVVtx3List_AnimInfo* GetChild(ZELDWORD n) const;

private:
    // The node's own part: position × rotation × scale × translation by -pivot.
    void GetLocalMatrix(float frame, float* out) const;
    float ClampFrame(float frame) const;

    T_ZELArray<CZelVVtx3List_Keyframe*> m_PositionKeys;
    T_ZELArray<CZelVVtx3List_Keyframe*> m_RotationKeys;
    T_ZELArray<CZelVVtx3List_Keyframe*> m_ScaleKeys;
    VTriple m_Pivot{0, 0, 0};
    float m_BaseMatrix[16];
    float m_fFirstFrame = 0.0f;
    float m_fLastFrame = 0.0f;
    int m_nNodeID = -1;
    int m_nParentNodeID = 0;
    CZelVVtx3List_AnimInfo* m_pParent = nullptr;
    T_ZELArray<CZelVVtx3List_AnimInfo*> m_Children;
};
