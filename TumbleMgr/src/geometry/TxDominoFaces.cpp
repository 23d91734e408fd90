// The pick faces of the level's shared domino model: six quads over each domino's 16 vertices.
#include "TxDomino.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELWORD kDominoFaces[6][4] = {{1, 0, 2, 3},     {7, 5, 4, 6},     {9, 8, 10, 11},
                                        {11, 10, 12, 13}, {13, 12, 14, 15}, {15, 14, 8, 9}};

} // namespace

void BuildDominoFaceList(CZelVVtx3List_Partition* partition, CTxDomino* domino)
{
    if (partition == nullptr || partition->GetVtx3List() == nullptr || partition->GetVtx3List()->GetVtxCount() == 0)
        return;
    const ZELDWORD faceCount = CTxDomino::GetFaceCount();
    if (domino != nullptr)
    {
        const std::int32_t place = domino->GetPartitionPositionIndex();
        if (place < 0)
            return;
        // The model's octree files the faces where they stood: the moved domino's subdivision
        // leaves it and is searched on its own from now on.
        CZelVSubdivisionInfo* subdivision = partition->GetSubInfo();
        if (subdivision != nullptr && subdivision->IsInOctree() != 0 && subdivision->GetModel() != nullptr)
            subdivision->GetModel()->DisplaceOctreeSubdivision(subdivision);
        // The planes follow the vertices now; the edge planes are rebuilt by the first ray that
        // reaches a face's plane (every pick ensures them), so a move of many dominoes pays for
        // the few faces a later ray tests, not for every edge of every face.
        // One list per thread, kept with its room: a beam brings every moved domino's faces here
        // each frame.
        thread_local T_ZELArray<CZelVFace*> moved;
        moved.Clear();
        for (ZELDWORD face = 0; face < faceCount; ++face)
            if (CZelVFace* built = partition->GetFace(static_cast<ZELDWORD>(place) * faceCount + face))
                moved.Add(built);
        CZelVFace::CalculatePlanes(moved);
        return;
    }
    const ZELDWORD start = partition->GetStart();
    const ZELDWORD end = partition->GetEnd();
    const ZELDWORD perDomino = CTxDomino::GetIndexCount();
    if (partition->GetFaceCount() != 0 || end <= start || (end - start) % perDomino != 0 || start % perDomino != 0)
        return;
    partition->ClearFaceList();
    const ZELDWORD vertexCount = partition->GetVtx3List()->GetVtxCount();
    for (ZELDWORD number = start / perDomino; number < end / perDomino; ++number)
    {
        const ZELDWORD first = number * CTxDomino::GetVertexCount();
        // A range longer than the vertices (a damaged model) gets faces only where vertices are.
        if (first + CTxDomino::GetVertexCount() > vertexCount)
            break;
        for (const ZELWORD(&quad)[4] : kDominoFaces)
        {
            ZELWORD corners[4];
            for (int k = 0; k < 4; ++k)
                corners[k] = static_cast<ZELWORD>(quad[k] + first);
            auto* face = new CZelVFace(partition, 4, corners, 0, nullptr);
            partition->AddFace(face);
            face->Release();
        }
    }
    partition->EnsureEdgeList();
}
