/*
 * Settles once, in the constructor, which array a face's corners index, so the inline readers need
 * no further choice. A requested heap lock is taken before the heap's positions are fetched.
 */
#include "zelVOctreeFaceCorners.h"

#include "zelVFace.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

ZelOctreeFaceCorners::ZelOctreeFaceCorners(CZelVFace* face, int lock) : m_pFace(face)
{
    if (face == nullptr)
        return;
    // Six indices over four vertices make six corners; an unindexed face with four vertices has
    // four.
    m_nCorners = face->GetIndexCount() != 0 ? face->GetIndexCount() : face->GetVertexCount();
    if (face->GetIndexCount() != 0)
        m_pIndices = face->GetIndices();
    CZelVVtx3List* list = face->GetPartition() != nullptr ? face->GetPartition()->GetVtx3List() : nullptr;
    if (face->GetPartition() == nullptr)
    {
        m_pPositions = face->GetVertices();
        m_nCount = face->GetVertexCount();
    }
    else if (list != nullptr)
    {
        m_nCount = list->GetVtxCount();
        if (list->GetVertexHeap() != nullptr)
        {
            if (lock)
                m_Lock.Lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
            m_pPositions = list->GetBufferVertices();
        }
        else
        {
            m_pPositions = list->GetVtxAry();
        }
    }
    // Zero corners make GetCorner return null before it touches either array.
    if (m_pPositions == nullptr)
        m_nCount = m_nCorners = 0;
}
