// The pick faces of the shared domino model.
#include <cstdint>

#include "TxGeneratedMeshes.h"
#include "TxWorldObject.h"
#include "zelVFace.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

constexpr ZELDWORD kIndicesPerDomino = 36;
constexpr ZELDWORD kVerticesPerDomino = 16;
constexpr ZELDWORD kFacesPerDomino = 6;
// The corners of a domino's six faces among its 16 vertices.
constexpr ZELWORD kFaceCorners[kFacesPerDomino][4] = {{1, 0, 2, 3},     {7, 5, 4, 6},     {9, 8, 10, 11},
                                                      {11, 10, 12, 13}, {13, 12, 14, 15}, {15, 14, 8, 9}};

} // namespace

void BuildDominoFaceList(CZelVVtx3List_Partition* partition, CTxWorldObject* domino)
{
    CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    if (list == nullptr || list->GetVtxCount() == 0)
        return;
    const ZELDWORD first = partition->GetStart() / kIndicesPerDomino;
    if (domino != nullptr)
    {
        const std::int64_t position = std::int64_t(domino->GetID()) - 1 - std::int64_t(first);
        if (position < 0 || std::uint64_t(position + 1) * kFacesPerDomino > partition->GetFaceCount())
            return;
        for (ZELDWORD f = 0; f < kFacesPerDomino; ++f)
        {
            CZelVFace* face = partition->GetFace(ZELDWORD(position) * kFacesPerDomino + f);
            if (face == nullptr)
                continue;
            face->ClearEdges();
            face->CalculatePlane();
            face->EnsureEdges();
        }
        return;
    }
    if (partition->GetFaceCount() != 0 || partition->GetEnd() <= partition->GetStart())
        return;
    const ZELDWORD range = partition->GetEnd() - partition->GetStart();
    if (range % kIndicesPerDomino != 0)
        return;
    const ZELDWORD count = range / kIndicesPerDomino;
    // Every domino of the range needs its 16 vertices in the list.
    if ((std::uint64_t(first) + count) * kVerticesPerDomino > list->GetVtxCount())
        return;
    partition->ClearFaceList();
    for (ZELDWORD d = first; d < first + count; ++d)
        for (const auto& corners : kFaceCorners)
        {
            ZELWORD indices[4];
            for (int k = 0; k < 4; ++k)
                indices[k] = static_cast<ZELWORD>(corners[k] + d * kVerticesPerDomino);
            CZelVFace* face = list->GetVertexHeap() != nullptr
                                  ? new CZelVFace(partition, 4, indices, 0, nullptr)
                                  : new CZelVFace(list->GetVtxCount(), list->GetVtxAry(), 4, indices, 0, 0, nullptr);
            partition->AddFace(face);
            face->Release();
        }
    partition->EnsureEdgeList();
}
