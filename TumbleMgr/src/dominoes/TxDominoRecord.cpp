// The domino record of a level file and the copy of a domino (which carries its own geometry).
#include <cstring>
#include <new>

#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxDomino.h"
#include "zelVVtx3List.h"

void CTxDomino::Save(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record("", TX_CHUNK_DOMINO);
    const ZELDWORD id = static_cast<ZELDWORD>(GetID());
    record.Append(sizeof(id), TX_CHUNK_DOMINO_ID, "", TXVAR_LONG, &id);
    SaveScriptInfoToMemory(&record);
    SavePropertiesToMemory(&record);
    SaveGroupMembershipInfoToMemory(&record);
    if (m_pRestingObject != nullptr)
    {
        const char* name = m_pRestingObject->GetName();
        const std::size_t length = name != nullptr ? std::strlen(name) : 0;
        record.Append(static_cast<ZELDWORD>(length + 1), TX_CHUNK_DOMINO_RESTING_OBJECT, "", TXVAR_STRING,
                      name != nullptr ? name : "");
    }
    for (ZELDWORD i = 0; i < m_Neighbors.GetSize(); ++i)
    {
        const ZELDWORD neighbour = static_cast<ZELDWORD>(m_Neighbors[i]);
        record.Append(sizeof(neighbour), TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR, "", TXVAR_LONG, &neighbour);
    }
    chunkSet->Append(&record);
}

void CTxDomino::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxDomino();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxToppleLink::Copy(target);
    auto* copy = dynamic_cast<CTxDomino*>(*target);
    CTxBasicDominoSet* set = GetWorld();
    CZelVVtx3List* list = set != nullptr ? set->GetDominoVertexList() : nullptr;
    const std::int32_t slot = GetID() - 1;
    if (copy == nullptr || copy == this || list == nullptr || slot < 0 ||
        std::uint64_t(slot + 1) * GetVertexCount() > list->GetVtxCount())
        return;
    const std::size_t first = std::size_t(slot) * GetVertexCount();
    delete[] copy->m_pPrivateVertices;
    delete[] copy->m_pPrivateNormals;
    delete[] copy->m_pPrivateTexCoords;
    copy->m_pPrivateVertices = new VTriple[16];
    copy->m_pPrivateNormals = new VTriple[16];
    copy->m_pPrivateTexCoords = new VDouble[16];
    // A hidden source hands over its visible vertices.
    const VTriple* positions =
        GetVtxIndexGroup() == slot && GetVertices() != nullptr ? GetVertices() : list->GetVtxAry() + first;
    std::memcpy(copy->m_pPrivateVertices, positions, sizeof(VTriple) * 16);
    std::memcpy(copy->m_pPrivateNormals, list->GetNormalAry() + first, sizeof(VTriple) * 16);
    std::memcpy(copy->m_pPrivateTexCoords, list->GetTexCoordAry() + first, sizeof(VDouble) * 16);
    copy->m_nExplicitID = GetID();
    copy->CalculateBounds();
}
