// Model editing: vertex layout of the lists (expand, collapse), joining alike partitions and
// equal state nodes, and finding a list equal to another.
#include <cstring>
#include <vector>

#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

namespace
{

template <class Visit>
void ForEachList(CZelVSubdivisionInfo* first, const char* name, Visit visit)
{
    for (CZelVSubdivisionInfo* sub = first; sub != nullptr; sub = sub->GetNext())
    {
        if (name != nullptr && std::strcmp(sub->GetName(), name) != 0)
            continue;
        for (ZELDWORD n = 0; n < sub->GetPartitionCount(); ++n)
        {
            if (CZelVVtx3List* list = sub->GetPartitionVtxList(n))
                visit(list);
        }
    }
}

// A list's positions and its indices counted from its first vertex: a heap list's from its
// blocks (read under a read lock), a plain list's from its own arrays.
struct ListContents
{
    std::vector<VTriple> positions;
    std::vector<ZELWORD> indices;
};

ListContents ReadContents(CZelVVtx3List* list)
{
    ListContents out;
    const ZELDWORD vertexCount = list->GetVtxCount();
    const ZELDWORD indexCount = list->GetIdxCount();
    if (list->GetVertexHeap() == nullptr)
    {
        if (const VTriple* positions = list->GetVtxAry())
            out.positions.assign(positions, positions + vertexCount);
        if (const ZELWORD* indices = list->GetIndices())
            out.indices.assign(indices, indices + indexCount);
        return out;
    }
    CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
    if (const VTriple* positions = list->GetBufferVertices())
        out.positions.assign(positions, positions + vertexCount);
    if (const ZELWORD* indices = list->GetBufferIndices())
    {
        const ZELWORD base = list->GetIndexValueBase();
        for (ZELDWORD i = 0; i < indexCount; ++i)
            out.indices.push_back(ZELWORD(indices[i] - base));
    }
    return out;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameBytes(const ListContents& a, const ListContents& b)
{
    return SameBytes(a.positions, b.positions) && SameBytes(a.indices, b.indices);
}

} // namespace

void CZelVModel::ExpandVertexLists(const char* name)
{
    // A list already expanded (by an earlier partition over it) answers 0 and stays as it is.
    ForEachList(m_pSubdivisions, name, [](CZelVVtx3List* list) { list->ExpandVertices(); });
}

void CZelVModel::CollapseVertexLists(const char* name)
{
    ForEachList(m_pSubdivisions, name, [](CZelVVtx3List* list) { list->CollapseVertices(); });
}

void CZelVModel::MergeLikePartitions()
{
    FreeOctree();
    for (CZelVSubdivisionInfo* sub = m_pSubdivisions; sub != nullptr; sub = sub->GetNext())
        sub->MergeLikePartitions();
}

void CZelVModel::DefragmentStateData()
{
    for (bool joined = true; joined;)
    {
        joined = false;
        for (CZelVStateNode* keep = m_pStates; keep != nullptr && !joined; keep = keep->GetNextState())
        {
            CZelVStateNode* previous = keep;
            for (CZelVStateNode* later = keep->GetNextState(); later != nullptr; later = later->GetNextState())
            {
                if (keep->Compare(later) != 0)
                {
                    previous = later;
                    continue;
                }
                // The later node's chain goes whole to the end of the kept node's chain, which
                // takes over the lists' references.
                CZelVVtx3List* moving = later->GetVertexLists();
                for (CZelVVtx3List* list = moving; list != nullptr; list = list->GetNext())
                    list->SetStateNode(keep);
                CZelVVtx3List* tail = keep->GetVertexLists();
                while (tail != nullptr && tail->GetNext() != nullptr)
                    tail = tail->GetNext();
                if (tail != nullptr)
                {
                    tail->SetNext(moving);
                }
                else
                {
                    // An empty kept chain: linked in front one by one from the back, keeping
                    // the order.
                    std::vector<CZelVVtx3List*> lists;
                    for (CZelVVtx3List* list = moving; list != nullptr; list = list->GetNext())
                        lists.push_back(list);
                    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
                    {
                        (*it)->SetNext(nullptr);
                        keep->AddVertexList(*it);
                    }
                }
                previous->SetNextState(later->GetNextState());
                later->SetNextState(nullptr);
                // The node gives up its lists without releasing them; its material reference,
                // which self-delete would have released, is given back here.
                CZelVMaterial* material = later->GetMaterial();
                later->SetSelfDelete(0);
                later->SetMaterial(nullptr);
                later->Release();
                if (material != nullptr)
                    material->Release();
                joined = true;
                break;
            }
        }
    }
}

CZelVVtx3List* CZelVModel::FindMatchingList(const CZelVModel* /*unused*/, const CZelVVtx3List* list) const
{
    if (list == nullptr)
        return nullptr;
    // Lists on a heap are compared by what their blocks hold, so that a plain list finds its
    // copy on the heap and two heap lists are not equal merely for having no plain arrays.
    const ListContents wanted = ReadContents(const_cast<CZelVVtx3List*>(list));
    for (const CZelVStateNode* state = m_pStates; state != nullptr; state = state->GetNextState())
    {
        for (CZelVVtx3List* walk = state->GetVertexLists(); walk != nullptr; walk = walk->GetNext())
        {
            if (walk->GetVtxCount() == list->GetVtxCount() && walk->GetIdxCount() == list->GetIdxCount() &&
                SameBytes(ReadContents(walk), wanted))
                return walk;
        }
    }
    return nullptr;
}
