// The polygon collision volume: chosen faces of the owner's own model part, bound through a model
// subdivision record; its faces' index copies, drawing, record and copies.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "TxChunkSet.h"
#include "TxPhysicsModule.h"
#include "TxSubdivision.h"
#include "TxVolume.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// A new volume, or null when memory runs out.
template <class T, class... A> T* TryNew(A&&... arguments)
{
    try
    {
        return new T(std::forward<A>(arguments)...);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

// The first vertex the partition's indices count from: its start in a list without indices.
std::int64_t FirstVertex(const CZelVVtx3List_Partition* partition)
{
    const CZelVVtx3List* list = partition->GetVtx3List();
    // An indexed list's indices address its vertices directly, so their base is 0; in a list
    // without indices a partition that starts at 100 gives 100. CopyCollisionFacesTo subtracts two
    // such bases, hence the signed result.
    return list != nullptr && list->GetIdxCount() == 0 ? partition->GetStart() : 0;
}

// A face's key in the index: FNV-1a over its partition, count and indices.
std::uint64_t FaceKey(std::uint32_t count, const unsigned short* indices, const CZelVVtx3List_Partition* partition)
{
    constexpr std::uint64_t kOffset = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t key = kOffset;
    const auto mix = [&key](std::uint64_t value) { key = (key ^ value) * kPrime; };
    // The partition enters as its address, so a key holds only while the program runs and must not
    // be written to a file.
    mix(reinterpret_cast<std::uintptr_t>(partition));
    mix(count);
    for (std::uint32_t k = 0; k < count; ++k)
        mix(indices[k]);
    return key;
}

bool SameFace(const TxPolyCollisionFace& face, std::uint32_t count, const unsigned short* indices,
              const CZelVVtx3List_Partition* partition)
{
    // The order of the indices counts: {0, 1, 2} and {1, 2, 0} are different faces. The counts are
    // compared first, so memcmp stays inside the stored copy.
    return face.indexCount == count && face.partition == partition &&
           std::memcmp(face.indices, indices, count * sizeof(unsigned short)) == 0;
}

} // namespace

// The faces' positions by key in an open-addressed table: two flat arrays, so that a volume's
// index costs two blocks to make and to free.
struct TxCollisionFaceIndex
{
    std::vector<std::uint64_t> keys;  // each face's key, by position
    std::vector<std::uint32_t> slots; // a position + 1, or 0 for a free slot; a power of two long

    // The first position in the list whose face is equal to the one given, or -1.
    std::int32_t Find(const T_ZELArray<TxPolyCollisionFace>& faces, std::uint64_t key, std::uint32_t count,
                      const unsigned short* indices, const CZelVVtx3List_Partition* partition) const
    {
        std::int32_t first = -1;
        // Without this check the mask of an empty table would be all ones and the first probe
        // would read outside it.
        if (slots.empty())
            return first; // nothing filed yet
        const std::size_t mask = slots.size() - 1;
        // Linear probing from the key's own slot, wrapping at the end: with 16 slots key 31 starts
        // at slot 15 and goes on to 0. The walk ends because Add keeps at least half of the slots
        // free.
        for (std::size_t at = key & mask; slots[at] != 0; at = (at + 1) & mask)
        {
            const std::uint32_t position = slots[at] - 1;
            // Different faces can share a key, so an equal key is only a cheap first test and
            // SameFace decides. The walk goes on after a hit and keeps the lowest position, so the
            // answer does not depend on the order of the slots.
            if (keys[position] == key && SameFace(faces[position], count, indices, partition) &&
                (first < 0 || position < static_cast<std::uint32_t>(first)))
                first = static_cast<std::int32_t>(position);
        }
        return first;
    }
    // Files the next position under the key, the table doubled first when half full.
    void Add(std::uint64_t key)
    {
        // Eight faces fill 16 slots to the half (2 * 8 = 16, not more); the ninth makes 18 and the
        // table grows to 32. Growing comes before push_back, so that Grow files the earlier keys
        // only and Place adds the new one once.
        if (2 * (keys.size() + 1) > slots.size())
            Grow();
        keys.push_back(key);
        Place(key, static_cast<std::uint32_t>(keys.size()));
    }

private:
    // Has to be a power of two: doubling keeps it one, and the probes use the size - 1 as a bit
    // mask.
    static constexpr std::size_t kFirstSlots = 16;
    void Place(std::uint64_t key, std::uint32_t entry)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = key & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = entry;
    }
    void Grow()
    {
        // A key's slot depends on the table's size, so the slots are wiped and each key is placed
        // again from the keys array, without reading the faces.
        slots.assign(std::max(kFirstSlots, 2 * slots.size()), 0u);
        for (std::size_t position = 0; position < keys.size(); ++position)
            Place(keys[position], static_cast<std::uint32_t>(position + 1));
    }
};

namespace
{

// The index of the faces, or null when memory runs out (the faces are then walked).
std::unique_ptr<TxCollisionFaceIndex> IndexFaces(const T_ZELArray<TxPolyCollisionFace>& faces)
{
    try
    {
        auto index = std::make_unique<TxCollisionFaceIndex>();
        index->keys.reserve(faces.GetSize());
        // Filed in list order, since position i in the index has to mean the face at i in the
        // list.
        for (ZELDWORD i = 0; i < faces.GetSize(); ++i)
            index->Add(FaceKey(faces[i].indexCount, faces[i].indices, faces[i].partition));
        return index;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

} // namespace

CTxPolyVolume::CTxPolyVolume()
{
    SetName("Polygonal");
}

CTxPolyVolume::CTxPolyVolume(CTxWorldObject* owner) : CTxVolume(owner)
{
    SetName("Polygonal");
    BindToOwner();
}

// Binds to a named part with no owner involved. SetWorldObject later replaces this binding with
// one to the new owner's part.
CTxPolyVolume::CTxPolyVolume(CZelVModel* model, const char* partName)
{
    SetName("Polygonal");
    if (model != nullptr && partName != nullptr)
        m_pBinding = new CTxModelSubdivisionInfo(model, partName, 1);
}

CTxPolyVolume::~CTxPolyVolume()
{
    ClearAllCollisionFaces();
    ReleaseBinding();
}

// Overwrites m_pBinding without releasing it, so it must be null on entry: the callers release it
// first or have found it null. The part is looked up by the owner's name in the owner's model;
// without either the binding stays null.
void CTxPolyVolume::BindToOwner()
{
    if (m_pOwner != nullptr && m_pOwner->GetModel() != nullptr)
        m_pBinding = new CTxModelSubdivisionInfo(m_pOwner->GetModel(), m_pOwner->GetName(), 1);
}

void CTxPolyVolume::ReleaseBinding()
{
    if (m_pBinding != nullptr)
        m_pBinding->Release();
    m_pBinding = nullptr;
}

void CTxPolyVolume::SetWorldObject(CTxWorldObject* owner)
{
    CTxVolume::SetWorldObject(owner);
    if (m_pBinding != nullptr)
    {
        ReleaseBinding();
        BindToOwner();
    }
}

void CTxPolyVolume::EnsureFaceList()
{
    if (m_pBinding == nullptr)
        BindToOwner();
    if (m_pBinding != nullptr)
        m_pBinding->CalculateFaceList();
}

// The new record begins with an empty face list, so GetFaceCount gives 0 until the list is
// collected again. The chosen faces in m_Faces are not touched.
void CTxPolyVolume::ReloadCachedMesh()
{
    ReleaseBinding();
    BindToOwner();
}

void CTxPolyVolume::Transform(const float t[16], int updatePhysics)
{
    CTxVolume::Transform(t, updatePhysics);
    // The face list is collected again after the base has applied the transform. A null matrix
    // still goes to the base but leaves the list alone.
    if (t != nullptr && m_pBinding != nullptr)
        m_pBinding->CalculateFaceList();
}

void CTxPolyVolume::SetMatrix(const float m[16], int updatePhysics)
{
    CTxVolume::SetMatrix(m, updatePhysics);
    if (updatePhysics && m_pBinding != nullptr)
        m_pBinding->CalculateFaceList();
}

void CTxPolyVolume::CalculateBounds()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || m_pBinding == nullptr || m_pBinding->GetModel() == nullptr ||
        m_pBinding->GetName() == nullptr || m_pBinding->GetName()[0] == '\0')
        return;
    // The bounds go to locals and reach SetBounds only on a nonzero result, so a failed query,
    // like the early return above, leaves the earlier bounds in place.
    VTriple minimum{0, 0, 0};
    VTriple maximum{0, 0, 0};
    if (video->gfxGetModelBounds(m_pBinding->GetModel(), m_pBinding->GetName(), minimum, maximum) != 0)
        SetBounds(minimum, maximum);
}

void CTxPolyVolume::AddToBody(CTxPBody* body)
{
    if (body != nullptr)
        body->AddVolume(this);
}

TxFace* CTxPolyVolume::FindClosestFace(const VTriple& origin, const VTriple& direction)
{
    return m_pBinding != nullptr ? m_pBinding->FindClosestFace(origin, direction, nullptr) : nullptr;
}

int CTxPolyVolume::FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit)
{
    if (m_pBinding == nullptr)
        return 0;
    // The search writes into a copy, so a miss leaves the caller's hit as it came in.
    VTriple point = hit;
    if (m_pBinding->FindClosestFace(origin, direction, &point) == nullptr)
        return 0;
    hit = point;
    return 1;
}

// Counts the faces of the bound part, not the chosen ones in m_Faces.
std::uint32_t CTxPolyVolume::GetFaceCount()
{
    return m_pBinding != nullptr ? m_pBinding->GetFaceCount() : 0;
}

TxFace* CTxPolyVolume::GetFaceFromIndex(std::uint32_t i)
{
    return m_pBinding != nullptr && i < m_pBinding->GetFaceCount() ? m_pBinding->GetFace(i) : nullptr;
}

// Compares addresses, not geometry, so the face must come from the current list of the binding.
std::uint32_t CTxPolyVolume::GetIndexFromFace(const TxFace* face)
{
    if (m_pBinding == nullptr || face == nullptr)
        return kNotFound;
    for (ZELDWORD i = 0; i < m_pBinding->GetFaceCount(); ++i)
        if (m_pBinding->GetFace(i) == face)
            return i;
    return kNotFound;
}

// Returned by value, but its indices still point to the volume's own copy, which lasts until the
// face is removed or the list is cleared; the caller must not free it. An index past the end gives
// an empty face.
TxPolyCollisionFace CTxPolyVolume::GetCollisionFace(std::uint32_t i) const
{
    return i < m_Faces.GetSize() ? m_Faces[i] : TxPolyCollisionFace{0, nullptr, nullptr};
}

// Pair it with UnlockCollisionVertices. The vertices are those of the list behind the record's
// current partition.
VTriple* CTxPolyVolume::LockCollisionVertices(int mode)
{
    if (m_pBinding == nullptr)
        return nullptr;
    m_pBinding->LockVertexBuffer(mode);
    return m_pBinding->GetVerticesDirect();
}

void CTxPolyVolume::UnlockCollisionVertices()
{
    if (m_pBinding != nullptr)
        m_pBinding->UnlockVertexBuffer();
}

std::int32_t CTxPolyVolume::FindCollisionFace(std::uint32_t count, const unsigned short* indices,
                                              CZelVVtx3List_Partition* partition)
{
    // The index is made on first use and dropped by each removal, so it is made again here when
    // needed.
    if (m_pFaceIndex == nullptr)
        m_pFaceIndex = IndexFaces(m_Faces);
    if (m_pFaceIndex == nullptr)
    {
        for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
            if (SameFace(m_Faces[i], count, indices, partition))
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // The first equal face in the list, as the walk above would find it.
    return m_pFaceIndex->Find(m_Faces, FaceKey(count, indices, partition), count, indices, partition);
}

// Stores a private copy of the indices, so the caller's array may go afterwards. Unusable input, a
// face already stored, an index out of range and a lack of memory for the copy each end in a
// silent return with the list unchanged.
void CTxPolyVolume::AddCollisionFace(std::uint32_t count, const unsigned short* indices,
                                     CZelVVtx3List_Partition* partition)
{
    if (m_pBinding == nullptr || count == 0 || indices == nullptr)
        return;
    // One key serves the equal-face check and the filing of the new face.
    if (m_pFaceIndex == nullptr)
        m_pFaceIndex = IndexFaces(m_Faces);
    const std::uint64_t key = FaceKey(count, indices, partition);
    if (m_pFaceIndex != nullptr ? m_pFaceIndex->Find(m_Faces, key, count, indices, partition) >= 0
                                : FindCollisionFace(count, indices, partition) >= 0)
        return;
    // A face must address vertices its partition's list has (a read or copied index list may not).
    const CZelVVtx3List* list = partition != nullptr ? partition->GetVtx3List() : nullptr;
    // With 8 vertices the indices 0 to 7 pass and an 8 refuses the whole face. A face without a
    // partition or list has no count to compare with and passes.
    if (list != nullptr)
        for (std::uint32_t k = 0; k < count; ++k)
            if (indices[k] >= list->GetVtxCount())
                return;
    auto* copy = new (std::nothrow) unsigned short[count];
    if (copy == nullptr)
        return;
    std::memcpy(copy, indices, count * sizeof(unsigned short));
    // The list comes first and the index second: Add files the key under the next position, which
    // is the one the face has just taken.
    m_Faces.Add(TxPolyCollisionFace{count, copy, partition});
    if (m_pFaceIndex == nullptr)
        return;
    try
    {
        m_pFaceIndex->Add(key);
    }
    catch (const std::bad_alloc&)
    {
        m_pFaceIndex.reset(); // made again, whole, at the next check
    }
}

// Matches by content, so the caller's array need not be the stored one.
void CTxPolyVolume::RemoveCollisionFace(std::uint32_t count, const unsigned short* indices,
                                        CZelVVtx3List_Partition* partition)
{
    if (count == 0 || indices == nullptr)
        return;
    const std::int32_t at = FindCollisionFace(count, indices, partition);
    if (at < 0)
        return;
    // Freed before RemoveAt, which drops the entry and with it the pointer to the copy.
    delete[] m_Faces[at].indices;
    m_Faces.RemoveAt(at);
    m_pFaceIndex.reset(); // the later faces moved up
}

void CTxPolyVolume::AddCollisionFace(const TxFace* face)
{
    if (face == nullptr || face->videoFace == nullptr)
        return;
    AddCollisionFace(face->videoFace->GetIndexCount(), face->videoFace->GetIndices(), face->videoFace->GetPartition());
}

void CTxPolyVolume::RemoveCollisionFace(const TxFace* face)
{
    if (face == nullptr || face->videoFace == nullptr)
        return;
    RemoveCollisionFace(face->videoFace->GetIndexCount(), face->videoFace->GetIndices(),
                        face->videoFace->GetPartition());
}

// The entries hold plain pointers, so each index copy is freed by hand before the list is emptied.
void CTxPolyVolume::ClearAllCollisionFaces()
{
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
        delete[] m_Faces[i].indices;
    m_Faces.Clear();
    m_pFaceIndex.reset();
}

// Faces with equal indices in the same partition are stored once, so the result can be shorter
// than the part's face list. If no binding can be made, the list ends empty.
void CTxPolyVolume::FillAllCollisionFaces()
{
    ClearAllCollisionFaces();
    EnsureFaceList();
    for (std::uint32_t i = 0; i < GetFaceCount(); ++i)
        AddCollisionFace(GetFaceFromIndex(i));
}

void CTxPolyVolume::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return;
    LockCollisionVertices(1);
    for (ZELDWORD f = 0; f < m_Faces.GetSize(); ++f)
    {
        const TxPolyCollisionFace& face = m_Faces[f];
        CZelVVtx3List* list = face.partition != nullptr ? face.partition->GetVtx3List() : nullptr;
        if (list == nullptr)
            break;
        // With a vertex heap the data are read from the buffer between lock and unlock; without
        // one the list's own arrays serve and no lock is taken.
        const bool heap = list->GetVertexHeap() != nullptr;
        if (heap)
            list->LockVertexBuffer(1);
        const VTriple* positions = heap ? list->GetBufferVertices() : list->GetVtxAry();
        const VTriple* normals = heap ? list->GetBufferNormals() : list->GetNormalAry();
        const ZELDWORD vertexCount = list->GetVtxCount();
        if (positions == nullptr || normals == nullptr)
        {
            if (heap)
                list->UnlockVertexBuffer();
            break;
        }
        // Draws the face as a fan around its first corner: five indices give the corners (0, 1,
        // 2), (0, 2, 3) and (0, 3, 4). Written as k + 2 < count, the test cannot wrap below zero,
        // and a face with fewer than three indices draws nothing.
        for (std::uint32_t k = 0; k + 2 < face.indexCount; ++k)
        {
            const unsigned short corners[3] = {face.indices[0], face.indices[k + 1], face.indices[k + 2]};
            // A stored face that reaches past its list is not drawn.
            if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
                continue;
            TXVtx3 triangle[3];
            for (int c = 0; c < 3; ++c)
                triangle[c] = TXVtx3{positions[corners[c]], normals[corners[c]], 0.0f, 0.0f, {0, 0, 0, 0}};
            video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, triangle);
        }
        if (heap)
            list->UnlockVertexBuffer();
    }
    UnlockCollisionVertices();
}

// Each face is written as a pair: the ID of its partition, then its indices. No count is written,
// but the size tells it: three indices take 6 bytes. A face without a partition has no ID to be
// found by and is left out.
void CTxPolyVolume::SaveDetails(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record("", TX_CHUNK_POLY_VOLUME);
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
    {
        const TxPolyCollisionFace& face = m_Faces[i];
        if (face.partition == nullptr)
            continue;
        const ZELDWORD id = face.partition->GetID();
        record.Append(sizeof(id), TX_CHUNK_VOLUME_PARTITION, "", TXVAR_LONG, &id);
        // Typed float in the stored files although the data are 16-bit indices.
        record.Append(face.indexCount * sizeof(unsigned short), TX_CHUNK_VOLUME_FACE, "", TXVAR_FLOAT, face.indices);
    }
    chunkSet->Append(&record);
}

// Gives a volume bound to the owner but without collision faces; Copy adds those.
CTxVolume* CTxPolyVolume::MakeCopy(CTxWorldObject* owner) const
{
    return TryNew<CTxPolyVolume>(owner);
}

// Carries the faces over by partition ID and index, since the target may be bound to another
// model. They are added to those the target already has, except in the whole-mesh case, where the
// target's list is filled anew.
void CTxPolyVolume::CopyCollisionFacesTo(CTxPolyVolume& target)
{
    if (m_pBinding == nullptr || m_Faces.GetSize() == 0)
        return;
    m_pBinding->CalculateFaceList();
    target.EnsureFaceList();
    if (target.m_pBinding == nullptr || target.GetFaceCount() == 0)
        return;
    if (target.GetFaceCount() != GetFaceCount())
    {
        // The same mesh (as many vertices and indices) cut into faces another way, as a track
        // piece's part is once appended to another model without its face settings: a volume that
        // collides with every face of its mesh still does. Another mesh gets no faces.
        const bool sameMesh = target.m_pBinding->GetVertexCount() == m_pBinding->GetVertexCount() &&
                              target.m_pBinding->GetIndexCount() == m_pBinding->GetIndexCount();
        if (sameMesh && m_Faces.GetSize() == GetFaceCount())
            target.FillAllCollisionFaces();
        return;
    }
    CZelVSubdivisionInfo* part = target.m_pBinding->GetSubdivision();
    if (part == nullptr)
        return;
    for (ZELDWORD i = 0; i < m_Faces.GetSize(); ++i)
    {
        const TxPolyCollisionFace& face = m_Faces[i];
        if (face.partition == nullptr)
            continue;
        CZelVVtx3List_Partition* match = nullptr;
        // Stops at the first partition with the same ID. A face whose partition has no counterpart
        // is left out and the others go on.
        for (ZELDWORD p = 0; p < part->GetPartitionCount() && match == nullptr; ++p)
            if (part->GetPartition(p) != nullptr && part->GetPartition(p)->GetID() == face.partition->GetID())
                match = part->GetPartition(p);
        if (match == nullptr)
            continue;
        // If the source partition starts at vertex 100 and its match at 40, delta is -60 and index
        // 102 becomes 42. Between two indexed lists delta is 0.
        const std::int64_t delta = FirstVertex(match) - FirstVertex(face.partition);
        T_ZELArray<unsigned short> moved;
        for (std::uint32_t k = 0; k < face.indexCount; ++k)
            moved.Add(static_cast<unsigned short>(face.indices[k] + delta));
        // The moved indices last for this round only, which is enough because AddCollisionFace
        // copies them; it also checks them against the target's list.
        target.AddCollisionFace(face.indexCount, &moved[0], match);
    }
}

void CTxPolyVolume::Copy(CTxObject** target, CTxWorldObject* owner)
{
    // The base copies name, properties, matrix and model; the binding follows the new owner.
    const bool made = target != nullptr && *target == nullptr;
    // This call may set *target, so whether the copy is new had to be noted before it.
    CTxVolume::Copy(target, owner);
    auto* copy = target != nullptr ? dynamic_cast<CTxPolyVolume*>(*target) : nullptr;
    if (copy == nullptr)
        return;
    copy->m_pOwner = owner;
    // A new copy that is already bound keeps its binding. A reused target may still be bound to
    // the part of an earlier owner, so it is bound again.
    if (!made || copy->m_pBinding == nullptr)
    {
        copy->ReleaseBinding();
        copy->BindToOwner();
    }
    // Comes last: the faces are matched against the target's binding, which has to be the new
    // owner's by now.
    CopyCollisionFacesTo(*copy);
}
