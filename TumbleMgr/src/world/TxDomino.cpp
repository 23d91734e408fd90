// A domino over its slot of the level's shared domino model: id, slot, partition and bounds.
#include "TxDomino.h"

#include <algorithm>

#include "TxBasicDominoSet.h"
#include "TxVariant.h"
#include "zelVVtx3List_Partition.h"

// Ties a domino to its run of vertices in an array shared by the whole set. The second constructor
// checks and stores two pointers, the shared base and the domino's own first vertex, and their
// distance in whole dominoes is the slot. The id and the partition position are derived from that
// slot, while the bounds are measured over the domino's own vertices. Without the pointers the
// slot is -1 and the bounds come from the base class.
CTxDomino::CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level) : m_pDominoWorld(world)
{
    SetHint(TX_HINT_DOMINO);
    if (level != nullptr)
        SetWorld(level);
}

CTxDomino::CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level, ZELDWORD vertexCount, VTriple* vertexBase,
                     VTriple* ownVertices, ZELDWORD indexCount, ZELWORD*, VTriple*)
    : CTxDomino(world, level)
{
    // The pointers are taken only if both counts match one domino and the offset is a whole number
    // of dominoes. With 16 vertices each, an offset of 32 is slot 2, while an offset of 20 is
    // refused.
    if (vertexCount == GetVertexCount() && indexCount == GetIndexCount() && vertexBase != nullptr &&
        ownVertices >= vertexBase && (ownVertices - vertexBase) % GetVertexCount() == 0)
    {
        m_pVertexBase = vertexBase;
        m_pVertices = ownVertices;
    }
}

CTxDomino::~CTxDomino() = default;

std::int32_t CTxDomino::GetVtxIndexGroup() const
{
    if (m_pVertexBase == nullptr || m_pVertices == nullptr)
        return -1;
    return static_cast<std::int32_t>((m_pVertices - m_pVertexBase) / GetVertexCount());
}

std::int32_t CTxDomino::GetID() const
{
    // A stored id wins. Otherwise slot 0 gives id 1, which keeps 0 free to mean no id.
    if (m_nID != 0)
        return m_nID;
    const std::int32_t slot = GetVtxIndexGroup();
    return slot >= 0 ? slot + 1 : 0;
}

std::int32_t CTxDomino::GetPartitionPositionIndex() const
{
    const std::int32_t slot = GetVtxIndexGroup();
    if (m_pPartition == nullptr || slot < 0)
        return slot;
    // With 36 indices per domino, slot 5 starts at index 180; in a partition starting at 72 that
    // is position 3. Signed 64-bit arithmetic keeps the difference from wrapping.
    const std::int64_t first = static_cast<std::int64_t>(slot) * GetIndexCount();
    return static_cast<std::int32_t>((first - static_cast<std::int64_t>(m_pPartition->GetStart())) /
                                     static_cast<std::int64_t>(GetIndexCount()));
}

int CTxDomino::GetSmartSnappable()
{
    const CTxVariant* value = GetProperty("SmartSnappable");
    if (value == nullptr)
        return 0;
    switch (value->GetType())
    {
    case TXVAR_CHAR:
        return value->GetByte();
    case TXVAR_SHORT:
        return value->GetWord();
    case TXVAR_LONG:
        return static_cast<int>(static_cast<std::int32_t>(value->GetDWord()));
    case TXVAR_BOOL:
        return value->GetBool();
    case TXVAR_FLOAT:
    {
        const float number = value->GetFloat();
        // Converting NaN or an out-of-range float to int is undefined, so those read as 0.
        return number == number && number > -2e9f && number < 2e9f ? static_cast<int>(number) : 0;
    }
    case TXVAR_DOUBLE:
    {
        const double number = value->GetDouble();
        return number == number && number > -2e9 && number < 2e9 ? static_cast<int>(number) : 0;
    }
    default:
        return 0;
    }
}

void CTxDomino::CalculateBounds()
{
    if (m_pVertices == nullptr)
    {
        CTxWorldObject::CalculateBounds();
        return;
    }
    VTriple minimum = m_pVertices[0];
    VTriple maximum = m_pVertices[0];
    for (ZELDWORD i = 1; i < GetVertexCount(); ++i)
    {
        const VTriple& p = m_pVertices[i];
        minimum = VTriple{std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = VTriple{std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    SetBounds(minimum, maximum);
}

// The box itself (its 16 vertices, normals, texture cell and 36 indices) comes with the domino
// geometry; until then no slot is filled and no domino is placed.
int CTxDomino::AddToWorldDominoModel(CTxBasicDominoSet*, const float*, int)
{
    return 0;
}
