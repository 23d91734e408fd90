// Where a picked face's corner positions are read: its partition's list (on the vertex heap,
// read-locked while the reader lives unless told not to lock, or the list's own array) or the
// face's own vertices. Corners outside the array read as null.
#pragma once

#include "zelVVtxBufferLock.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

class CZelVFace;

class ZelOctreeFaceCorners
{
public:
    ZelOctreeFaceCorners(CZelVFace* face, int lock);

    ZelOctreeFaceCorners(const ZelOctreeFaceCorners&) = delete;
    ZelOctreeFaceCorners& operator=(const ZelOctreeFaceCorners&) = delete;

    // The array the face's indices refer to; null without vertex data.
    const VTriple* GetPositions() const { return m_pPositions; }
    // The face's corners: its indices, or every vertex of an unindexed face.
    ZELDWORD GetCornerCount() const { return m_nCorners; }
    // The number of vertices in the array GetPositions gives.
    ZELDWORD GetVertexCount() const { return m_nCount; }
    // Null when the corner lies past the array. Inline: bounds of whole models read every
    // corner through here.
    const VTriple* GetCorner(ZELDWORD i) const
    {
        if (i >= m_nCorners)
            return nullptr;
        const ZELDWORD v = m_pIndices != nullptr ? m_pIndices[i] : i;
        return v < m_nCount ? &m_pPositions[v] : nullptr;
    }

private:
    CZelVVtxBufferLock m_Lock;
    const CZelVFace* m_pFace = nullptr;
    // The face's indices, null for an unindexed face.
    const ZELWORD* m_pIndices = nullptr;
    const VTriple* m_pPositions = nullptr;
    ZELDWORD m_nCount = 0;
    ZELDWORD m_nCorners = 0;
};
