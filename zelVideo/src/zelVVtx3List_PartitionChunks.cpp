// The partition's records in a model file: writing its chunk set and reading each record.
#include <cstdint>
#include <cstring>

#include "zelChunkSet.h"
#include "zelMemory.h"
#include "zelVGeometryArrays.h"
#include "zelVMath.h"
#include "zelVStateNode.h"
#include "zelVTexture.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

using zelVideoGeometry::Duplicate;

namespace
{

// Sixteen 4-byte floats make 64 bytes. Save writes matrices in this unit and ReadRecord refuses a
// matrix record whose size does not fit it, so both sides must change together.
constexpr ZELDWORD kMatrixBytes = 16 * sizeof(float);

// Writes one number as a 4-byte record, the only size ReadValue accepts back.
void AppendValue(CZelChunkSet* set, ZELDWORD tag, const char* name, ZELDWORD value)
{
    set->Append(4, tag, name, ZELVAR_LONG, &value);
}

// Fails on null data or any size but 4 and then leaves value untouched. The bytes are copied
// rather than read through a cast pointer, because record data need not be aligned.
bool ReadValue(const void* data, ZELDWORD size, ZELDWORD& value)
{
    if (data == nullptr || size != 4)
        return false;
    std::memcpy(&value, data, 4);
    return true;
}

// The list's place in its state node's chain (0 = first).
ZELDWORD ChainPosition(const CZelVVtx3List* list)
{
    ZELDWORD position = 0;
    // In a chain A, B, C the list C gives 2. A list that is not in the chain gives the chain's
    // length, a position at which ReadListRecord finds no list. The caller must have checked that
    // the list has a state node.
    for (const CZelVVtx3List* l = list->GetStateNode()->GetVertexLists(); l != nullptr && l != list; l = l->GetNext())
        ++position;
    return position;
}

// Record data need not be aligned for T: it is copied as bytes into a fresh array, which the
// copy fills whole (so it is not cleared first). Null for no count or no memory.
template <class T>
T* CopyRecord(const void* data, ZELDWORD count)
{
    // The product is taken in 64 bits so that a large count cannot wrap to a small allocation; the
    // test against SIZE_MAX matters where size_t is narrower.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (count == 0 || bytes > SIZE_MAX)
        return nullptr;
    T* copy = static_cast<T*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(static_cast<void*>(copy), data, static_cast<std::size_t>(bytes));
    return copy;
}

} // namespace

void CZelVVtx3List_Partition::AppendOriginals(CZelChunkSet* set) const
{
    // The list's record carries no positions or normals: the file keeps a partition's geometry
    // only in these records. A partition that has not needed its originals yet (one just made
    // from polygons, or one whose subdivision keeps none) has its vertices only on the heap;
    // they are read from there as EnsureOriginalLists would, without changing the partition.
    const VTriple* positions = m_pOriginalPositions;
    const VTriple* normals = m_pOriginalNormals;
    ZELDWORD count = m_nOriginalCount;
    VTriple* readPositions = nullptr;
    VTriple* readNormals = nullptr;
    if (count == 0 && m_pList != nullptr && ReadOriginalsFromList(readPositions, readNormals, count))
    {
        positions = readPositions;
        normals = readNormals;
    }
    const ZELDWORD bytes = count * ZELDWORD(sizeof(VTriple));
    // Positions go before normals because ReadRecord takes normals only once it holds positions,
    // and checks their size against that count.
    if (positions != nullptr && bytes != 0)
        set->Append(bytes, ZEL_CHUNK_PARTITION_POSITIONS, "", ZELVAR_FLOAT, positions);
    if (normals != nullptr && bytes != 0)
        set->Append(bytes, ZEL_CHUNK_PARTITION_NORMALS, "", ZELVAR_FLOAT, normals);
    // Only the arrays read from the list are released here; the partition's own originals stay
    // with it.
    zelFree(readPositions);
    zelFree(readNormals);
}

// Builds a new chunk set and hands it to the caller, which owns it. Numbers and matrices are
// written as they stand; the list and the light map are pointers, so they are written as something
// that can be looked up again on reading.
CZelChunkSet* CZelVVtx3List_Partition::Save(const T_ZELMap<CZelVTexture*, ZELDWORD>* lightMapNumbers) const
{
    // The cast gives the null a type, which selects the constructor taking a const char*.
    CZelChunkSet* set = new CZelChunkSet(static_cast<const char*>(nullptr), ZEL_CHUNK_PARTITION);
    AppendValue(set, ZEL_CHUNK_PARTITION_ID, "", m_nID);
    const CZelVStateNode* state = m_pList != nullptr ? m_pList->GetStateNode() : nullptr;
    const char* stateName = state != nullptr && state->GetName() != nullptr ? state->GetName() : "";
    // The list is identified by its state node's name together with its position in that node's
    // chain. ReadListRecord follows the same two steps back.
    AppendValue(set, ZEL_CHUNK_PARTITION_LIST, stateName, state != nullptr ? ChainPosition(m_pList) : 0);
    AppendValue(set, ZEL_CHUNK_PARTITION_START, "", m_nStart);
    AppendValue(set, ZEL_CHUNK_PARTITION_END, "", m_nEnd);
    set->Append(kMatrixBytes, ZEL_CHUNK_PARTITION_MATRIX, "", ZELVAR_FLOAT, m_Matrix);
    set->Append(kMatrixBytes, ZEL_CHUNK_PARTITION_NORMAL_MATRIX, "", ZELVAR_FLOAT, m_NormalMatrix);
    set->Append(kMatrixBytes * kTextureLayers, ZEL_CHUNK_PARTITION_TEXTURE_MATRICES, "", ZELVAR_FLOAT,
                m_TextureMatrices);
    set->Append(kMatrixBytes, ZEL_CHUNK_PARTITION_TRACK_MATRIX, "", ZELVAR_FLOAT, m_TrackMatrix);
    AppendOriginals(set);
    if (m_pLightMapCoords != nullptr && m_nLightMapCoordCount != 0)
        set->Append(m_nLightMapCoordCount * ZELDWORD(sizeof(VDouble)), ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS, "",
                    ZELVAR_FLOAT, m_pLightMapCoords);
    ZELDWORD number = 0;
    // The number is written only when the caller's map knows the light map. Without a map or an
    // entry the record is left out, though the coordinates above are still written.
    if (m_pLightMap != nullptr && lightMapNumbers != nullptr && lightMapNumbers->Lookup(m_pLightMap, number))
        AppendValue(set, ZEL_CHUNK_PARTITION_LIGHTMAP, "", number);
    // Each group gets a record of its own, and ReadRecord adds them one at a time to what the
    // array already holds.
    for (ZELDWORD i = 0; i < m_CastGroups.GetSize(); ++i)
        AppendValue(set, ZEL_CHUNK_PARTITION_CAST_GROUP, "", m_CastGroups[i]);
    for (ZELDWORD i = 0; i < m_CaptureGroups.GetSize(); ++i)
        AppendValue(set, ZEL_CHUNK_PARTITION_CAPTURE_GROUP, "", m_CaptureGroups[i]);
    T_ZELArray<unsigned char> faces;
    SaveFaces(faces);
    set->Append(faces.GetSize(), ZEL_CHUNK_PARTITION_FACES, "", ZELVAR_BINARY, faces.GetData());
    return set;
}

// Returns 1 when the record was taken and 0 when its tag is not handled here or its data does not
// fit. The list and light map tags end in the default case: they need the state chain or the
// texture table, which ReadListRecord and ReadLightMapRecord are given.
int CZelVVtx3List_Partition::ReadRecord(ZELDWORD tag, const void* data, ZELDWORD size)
{
    // Records replace the range, the originals or the matrices the owed directions need.
    ResolvePendingDirections();
    ZELDWORD value = 0;
    switch (tag)
    {
    case ZEL_CHUNK_PARTITION_ID:
        if (!ReadValue(data, size, value))
            return 0;
        m_nID = value;
        return 1;
    case ZEL_CHUNK_PARTITION_START:
    case ZEL_CHUNK_PARTITION_END:
    {
        if (!ReadValue(data, size, value))
            return 0;
        // A range past the list read so far does not fit; views check ranges again at use, for
        // records that come before the list's.
        if (m_pList != nullptr)
        {
            // An indexed list is measured in indices, any other in vertices. With 36 indices and
            // 24 vertices, 36 is accepted and 37 refused. Start and end are not compared with each
            // other.
            const ZELDWORD limit = m_pList->GetIdxCount() != 0 ? m_pList->GetIdxCount() : m_pList->GetVtxCount();
            if (value > limit)
                return 0;
        }
        (tag == ZEL_CHUNK_PARTITION_START ? m_nStart : m_nEnd) = value;
        return 1;
    }
    case ZEL_CHUNK_PARTITION_POSITIONS:
    {
        if (data == nullptr || size == 0 || size % sizeof(VTriple) != 0)
            return 0;
        const ZELDWORD count = size / ZELDWORD(sizeof(VTriple));
        // The copy is made before anything is released, so running out of memory leaves the old
        // originals in place.
        VTriple* positions = CopyRecord<VTriple>(data, count);
        if (positions == nullptr)
            return 0;
        // Normals read before for another count no longer belong to these positions.
        VTriple* normals = nullptr;
        // With 24 normals held, 24 new positions keep them and 30 drop them. They are duplicated
        // because the old lists are let go below.
        if (m_pOriginalNormals != nullptr && m_nOriginalCount == count)
            normals = Duplicate(m_pOriginalNormals, count);
        FreeOriginalTangents();
        // Must come before the three assignments, which install the new arrays.
        ClearOriginalLists();
        m_pOriginalPositions = positions;
        m_pOriginalNormals = normals;
        m_nOriginalCount = count;
        return 1;
    }
    case ZEL_CHUNK_PARTITION_NORMALS:
    {
        // Normals pair with the positions read before them, element for element.
        if (data == nullptr || m_pOriginalPositions == nullptr || !m_bOwnsOriginals ||
            size != m_nOriginalCount * ZELDWORD(sizeof(VTriple)))
            return 0;
        VTriple* normals = CopyRecord<VTriple>(data, m_nOriginalCount);
        if (normals == nullptr)
            return 0;
        // The ownership test above matters here: normals the partition does not own must not be
        // freed.
        zelFree(m_pOriginalNormals);
        m_pOriginalNormals = normals;
        return 1;
    }
    case ZEL_CHUNK_PARTITION_MATRIX:
    case ZEL_CHUNK_PARTITION_NORMAL_MATRIX:
    case ZEL_CHUNK_PARTITION_TRACK_MATRIX:
    {
        if (data == nullptr || size != kMatrixBytes)
            return 0;
        float* target = tag == ZEL_CHUNK_PARTITION_MATRIX
                            ? m_Matrix
                            : (tag == ZEL_CHUNK_PARTITION_NORMAL_MATRIX ? m_NormalMatrix : m_TrackMatrix);
        std::memcpy(target, data, kMatrixBytes);
        return 1;
    }
    case ZEL_CHUNK_PARTITION_TEXTURE_MATRICES:
    {
        if (data == nullptr || size == 0 || size % kMatrixBytes != 0)
            return 0;
        // Layers beyond kTextureLayers are ignored, and layers the record lacks keep their
        // matrices. A 128-byte record, for instance, carries two.
        const ZELDWORD layers = size / kMatrixBytes < kTextureLayers ? size / kMatrixBytes : kTextureLayers;
        std::memcpy(m_TextureMatrices, data, layers * kMatrixBytes);
        return 1;
    }
    case ZEL_CHUNK_PARTITION_CAST_GROUP:
    case ZEL_CHUNK_PARTITION_CAPTURE_GROUP:
        if (!ReadValue(data, size, value))
            return 0;
        (tag == ZEL_CHUNK_PARTITION_CAST_GROUP ? m_CastGroups : m_CaptureGroups).Add(value);
        return 1;
    case ZEL_CHUNK_PARTITION_LIGHTMAP_COORDS:
    {
        if (data == nullptr || size == 0 || size % sizeof(VDouble) != 0)
            return 0;
        VDouble* coords = CopyRecord<VDouble>(data, size / ZELDWORD(sizeof(VDouble)));
        if (coords == nullptr)
            return 0;
        // The old coordinates go only once the new copy exists; the count is then taken from the
        // record's size.
        zelFree(m_pLightMapCoords);
        m_pLightMapCoords = coords;
        m_nLightMapCoordCount = size / ZELDWORD(sizeof(VDouble));
        return 1;
    }
    case ZEL_CHUNK_PARTITION_FACES: return LoadFaces(data, size);
    default: return 0;
    }
}

// The state nodes and their vertex lists must already be linked, since the record is resolved at
// once.
int CZelVVtx3List_Partition::ReadListRecord(const char* name, const void* data, ZELDWORD size,
                                            CZelVStateNode* firstState)
{
    ZELDWORD position = 0;
    if (!ReadValue(data, size, position))
        return 0;
    const char* wanted = name != nullptr ? name : "";
    // The first state node with the wanted name decides; later ones of the same name are not
    // tried.
    for (CZelVStateNode* state = firstState; state != nullptr; state = state->GetNextState())
    {
        const char* stateName = state->GetName() != nullptr ? state->GetName() : "";
        if (std::strcmp(stateName, wanted) != 0)
            continue;
        CZelVVtx3List* list = state->GetVertexLists();
        // In a chain of two lists, position 1 gives the second and position 5 gives null, which is
        // passed on to SetVtx3List and still counts as read.
        for (ZELDWORD i = 0; i < position && list != nullptr; ++i)
            list = list->GetNext();
        SetVtx3List(list);
        return 1;
    }
    return 0;
}

// Turns the number written by Save back into a texture through the caller's table, which maps the
// opposite way to Save's.
int CZelVVtx3List_Partition::ReadLightMapRecord(const void* data, ZELDWORD size,
                                                const T_ZELMap<ZELDWORD, CZelVTexture*>& table)
{
    ZELDWORD number = 0;
    CZelVTexture* lightMap = nullptr;
    // The order matters: number is valid only after ReadValue, and lightMap only after Lookup. If
    // any test fails, the partition keeps the light map it had.
    if (!ReadValue(data, size, number) || !table.Lookup(number, lightMap) || lightMap == nullptr)
        return 0;
    SetLightMap(lightMap);
    return 1;
}
