/*
 * Fuzz entry point of a partition's record readers and its face chunk: any sequence of records
 * fed to a partition over a heap list, followed by every operation that walks the partition's
 * vertices, indices, originals and faces, must stay inside the arrays; what it saves must read
 * back.
 *
 * Input: one byte choosing the list (bit 0: indexed; bits 1-7: heap vertices before its block),
 * then partition records as a model file holds them (size, tag, name, type, data). The list
 * record names the state "s" whose chain holds the indexed list first, the unindexed one second.
 *
 * Under g++ it is linked with the base library's corpus driver and run by ctest over
 * corpus/partition_records, every input also cut at every byte boundary. For open-ended runs
 * build with clang and -DZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "partition_record_feed.h"
#include "zelVFace.h"
#include "zelVMath.h"
#include "zelVStateNode.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_PartitionVertices.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"

namespace
{

const VTriple kPositions[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
const VTriple kNormals[6] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
const ZELWORD kIndices[9] = {0, 1, 2, 0, 2, 3, 1, 4, 5};

CZelVVtx3List* MakeList(CZelVVertexBuffer* heap, bool indexed)
{
    CZelVVtx3List* list = new CZelVVtx3List(heap);
    list->LoadVertices(kPositions, kNormals, nullptr, 6);
    if (indexed)
    {
        ZELWORD stored[9];
        for (int i = 0; i < 9; ++i)
            stored[i] = static_cast<ZELWORD>(kIndices[i] + list->GetIndexValueBase());
        list->LoadIndices(stored, 9);
    }
    return list;
}

// A view never reaches past its list; every face corner read stays inside it.
void Check(CZelVVtx3List_Partition* p)
{
    {
        CZelVVtx3List_PartitionVertices view(p, CZelVVertexBuffer::kLockRead);
        if (view.GetCount() != 0 && view.GetFirst() + view.GetCount() > view.GetListVertexCount())
            std::abort();
        volatile float sink = 0;
        for (ZELDWORD i = 0; i < view.GetCount() && view.GetPositions() != nullptr; ++i)
            sink = view.GetPositions()[i].x;
        for (ZELDWORD i = 0; i < view.GetCount() && view.GetOriginalPositions() != nullptr; ++i)
            sink = view.GetOriginalPositions()[i].y;
        (void)sink;
    }
    for (ZELDWORD f = 0; f < p->GetFaceCount(); ++f)
    {
        CZelVFace* face = p->GetFace(f);
        for (ZELDWORD i = 0; i < face->GetIndexCount(); ++i)
        {
            face->GetVertex(i);
            face->GetNormal(i);
            face->GetTexCoord(i);
        }
        face->EnsureEdges();
    }
}

void Exercise(CZelVVtx3List_Partition* p)
{
    float move[16];
    MatrixIdentity(move);
    move[12] = 1.0f;
    Check(p);
    p->SetMatrix(move, move, 1);
    p->Transform(move, move, 1);
    p->EnsureTangentVectors();
    ZELDWORD crc = 0;
    p->GetChecksum(crc);
    Check(p);
    p->EnsureEdgeList();
    p->ClearFaceList();
    p->EnsureFaceList(1);
    Check(p);
    p->ClearFaceList();
    p->EnsureFaceList(0);
    Check(p);
    p->RemoveTriangle(p->GetStart() + 1);
    CZelVVtx3List_Partition* tail = p->Split(p->GetStart() + (p->GetEnd() - p->GetStart()) / 2, 1);
    Check(p);
    if (tail != nullptr)
    {
        Check(tail);
        tail->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    zelVideoInit();
    CZelVVertexBuffer* heap = new CZelVVertexBuffer();
    if ((data[0] >> 1) != 0)
    {
        void* before = nullptr;
        heap->LoadVertices(nullptr, nullptr, nullptr, data[0] >> 1, &before);
    }
    CZelVStateNode* state = new CZelVStateNode();
    state->SetName("s");
    state->AddVertexList(MakeList(heap, false));
    state->AddVertexList(MakeList(heap, true));
    T_ZELMap<ZELDWORD, CZelVTexture*> noLightMaps;

    CZelVVtx3List_Partition* p = new CZelVVtx3List_Partition(nullptr, (data[0] & 1) ? state->GetVertexLists() : nullptr,
                                                             0, 0, 0, nullptr, nullptr);
    FeedPartitionRecords(p, data + 1, size - 1, state, noLightMaps);
    Check(p);

    // What it holds saves and reads back into a partition that passes the same checks.
    CZelChunkSet* saved = p->Save(nullptr);
    const std::uint8_t* records = nullptr;
    std::size_t length = 0;
    if (!SetChildren(saved, records, length))
        std::abort();
    CZelVVtx3List_Partition* back = new CZelVVtx3List_Partition(nullptr, nullptr, 0, 0, 0, nullptr, nullptr);
    FeedPartitionRecords(back, records, length, state, noLightMaps);
    if (back->GetFaceCount() > p->GetFaceCount())
        std::abort();
    Exercise(back);
    back->Release();
    delete saved;

    Exercise(p);
    CZelVVtx3List* list = p->GetVtx3List();
    if (list != nullptr)
    {
        list->ExpandVertices();
        Check(p);
        list->CollapseVertices();
        Check(p);
    }
    p->Release();
    state->Release();
    heap->Release();
    zelVideoDestroy();
    return 0;
}
