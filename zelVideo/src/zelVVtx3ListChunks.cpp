// The vertex list's records in a model file: writing its chunk set and reading each record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zelChunkSet.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtxBufferLock.h"

namespace
{

// Every block of a heap holds fewer than this many elements.
constexpr ZELDWORD kMaxBlock = 0x10000;

// Address handed to Append with a texture coordinate record of zero bytes, so that the call does
// not get a null pointer.
const unsigned char kNothing = 0;

} // namespace

// Returns a new chunk set that the caller must delete. The indices come last because
// ReadIndexRecord checks them against the vertex count, which one of the earlier records has to
// establish.
CZelChunkSet* CZelVVtx3List::Save()
{
    CZelVVtxBufferLock lock(m_pHeap, CZelVVertexBuffer::kLockRead);
    CZelChunkSet* set = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_VTXLIST);
    const ZELDWORD count = m_nVtxCount;
    if (m_pHeap != nullptr)
    {
        const VDouble* texCoords = GetBufferTexCoords();
        const ZELDWORD bytes = texCoords != nullptr ? count * ZELDWORD(sizeof(VDouble)) : 0;
        set->Append(bytes, ZEL_CHUNK_VTXLIST_TEXCOORDS, "", ZELVAR_FLOAT,
                    bytes != 0 ? static_cast<const void*>(texCoords) : &kNothing);
    }
    else if (m_pTexCoords != nullptr)
    {
        set->Append(count * ZELDWORD(sizeof(VDouble)), ZEL_CHUNK_VTXLIST_TEXCOORDS, "", ZELVAR_FLOAT,
                    count != 0 ? static_cast<const void*>(m_pTexCoords) : &kNothing);
    }
    set->Append(4, ZEL_CHUNK_VTXLIST_COUNT, "", ZELVAR_LONG, &count);
    // Nonzero only for a list without a heap: 8 vertices with plain coordinates write 8 here,
    // while the same list on a heap writes 0.
    const ZELDWORD plain = m_pHeap == nullptr && m_pTexCoords != nullptr ? count : 0;
    set->Append(4, ZEL_CHUNK_VTXLIST_PLAIN_TEXCOORDS, "", ZELVAR_LONG, &plain);
    if (m_pHeap != nullptr && m_nIdxCount > 0)
    {
        const ZELWORD* stored = GetBufferIndices();
        if (stored != nullptr)
        {
            // Stored indices include the block's position in the heap, which will differ after
            // loading. With base 300, a stored 305 is written as 5.
            const ZELWORD base = GetIndexValueBase();
            std::vector<ZELWORD> local(m_nIdxCount);
            for (ZELDWORD i = 0; i < m_nIdxCount; ++i)
                local[i] = static_cast<ZELWORD>(stored[i] - base);
            set->Append(m_nIdxCount * 2, ZEL_CHUNK_VTXLIST_INDICES, "", ZELVAR_SHORT, local.data());
        }
    }
    else if (m_pHeap == nullptr && m_pIndices != nullptr && m_nIdxCount > 0)
    {
        set->Append(m_nIdxCount * 2, ZEL_CHUNK_VTXLIST_INDICES, "", ZELVAR_SHORT, m_pIndices);
    }
    return set;
}

// Returns 1 once coordinates are copied. It can come before the count record: if there is no
// vertex block yet, it loads one sized by its own number of pairs.
int CZelVVtx3List::ReadTexCoordRecord(const void* data, ZELDWORD size)
{
    if (m_pHeap == nullptr || m_pTexCoords != nullptr || data == nullptr || size == 0 || size % sizeof(VDouble) != 0)
        return 0;
    const ZELDWORD pairs = size / ZELDWORD(sizeof(VDouble));
    if (m_hVertices == nullptr && (pairs >= kMaxBlock || !LoadVertices(nullptr, nullptr, nullptr, pairs)))
        return 0;
    if (!LockVertexBuffer(CZelVVertexBuffer::kLockWrite))
        return 0;
    // A block already there keeps its size: only what fits is copied.
    VDouble* target = GetBufferTexCoords();
    // A block of 6 takes 6 of 10 pairs; with only 4 pairs, its last two entries are not written.
    const ZELDWORD copied = pairs < m_nVtxCount ? pairs : m_nVtxCount;
    if (target != nullptr)
        std::memcpy(target, data, copied * sizeof(VDouble));
    UnlockVertexBuffer();
    return target != nullptr ? 1 : 0;
}

int CZelVVtx3List::ReadVertexCountRecord(const void* data, ZELDWORD size)
{
    if (m_pHeap == nullptr || data == nullptr || size < 4)
        return 0;
    ZELDWORD value;
    std::memcpy(&value, data, 4);
    // A block already made by the texture coordinate record is kept, and this record is then
    // refused. Otherwise 1 to 65535 vertices are accepted.
    if (value == 0 || value >= kMaxBlock || m_pVertices != nullptr || m_hVertices != nullptr)
        return 0;
    return LoadVertices(nullptr, nullptr, nullptr, value);
}

int CZelVVtx3List::ReadIndexRecord(const void* data, ZELDWORD size)
{
    if (m_pHeap == nullptr || m_pIndices != nullptr || data == nullptr || size == 0 || size % 2 != 0)
        return 0;
    const ZELDWORD count = size / 2;
    // Record data need not be aligned for ZELWORD: each value is read as bytes, in place.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const auto valueAt = [bytes](ZELDWORD i) {
        ZELWORD v;
        std::memcpy(&v, bytes + 2 * std::size_t(i), 2);
        return v;
    };
    // Indices must name vertices of the list's own block: the highest decides.
    ZELWORD highest = 0;
    for (ZELDWORD i = 0; i < count; ++i)
        highest = std::max(highest, valueAt(i));
    // With 6 vertices, a highest index of 5 passes and 6 is refused. A list with no vertices
    // refuses any record. The test precedes LoadIndices, so a refusal keeps the former index
    // block.
    if (highest >= m_nVtxCount)
        return 0;
    // Adding the base of the present vertex block reverses the subtraction in Save: 5 becomes 305
    // with base 300.
    const ZELWORD base = GetIndexValueBase();
    if (!LoadIndices(nullptr, count))
        return 0;
    if (!LockIndexBuffer(CZelVVertexBuffer::kLockWrite))
        return 0;
    ZELWORD* target = GetBufferIndices();
    if (target != nullptr)
        for (ZELDWORD i = 0; i < count; ++i)
            target[i] = static_cast<ZELWORD>(base + valueAt(i));
    UnlockIndexBuffer();
    return target != nullptr ? 1 : 0;
}
