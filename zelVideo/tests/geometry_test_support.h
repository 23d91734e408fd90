// Shared fixture of the geometry tests: a heap, lists on it or with plain arrays, and readers of
// what a list holds on the heap.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "zelMemory.h"
#include "zelVMath.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"
#include "zelVideoInit.h"

// A cube of side 1 from (0, 0, 0): 8 corners, 12 outward triangles.
inline std::vector<VTriple> CubeCorners()
{
    // Corners 0 to 3 go round the z = 0 face, and corner i + 4 is corner i moved to z = 1, which
    // is the numbering CubeIndices relies on.
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

inline std::vector<ZELWORD> CubeIndices()
{
    // Two triangles per face, in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1. The winding
    // gives outward normals by the right-hand rule: for 0, 2, 1 the edges (1, 1, 0) and (1, 0, 0)
    // cross to (0, 0, -1).
    return {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
}

// Plain arrays for a self-owned list, from zelAllocateBuffer as the list expects.
template <class T>
T* PlainCopy(const std::vector<T>& values)
{
    // An empty vector becomes a null array, which is how PlainList passes on normals or texture
    // coordinates the test left out.
    if (values.empty())
        return nullptr;
    T* copy = static_cast<T*>(zelAllocateBuffer(values.size() * sizeof(T), __FILE__, __LINE__));
    // The elements are copied as raw bytes, so T must be trivially copyable.
    std::memcpy(static_cast<void*>(copy), values.data(), values.size() * sizeof(T));
    return copy;
}

inline VTriple Sub3(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline float Length3(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline void ExpectNear3(const VTriple& got, const VTriple& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

inline std::vector<float> Translation(float x, float y, float z)
{
    std::vector<float> m(16);
    MatrixIdentity(m.data());
    // The offset goes in elements 12 to 14, the same layout the matrices passed to Transform use.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline std::vector<float> RotationY(float radians)
{
    std::vector<float> m(16);
    MatrixRotationAxis(VTriple{0, 1, 0}, radians, m.data());
    return m;
}

class GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        heap = new CZelVVertexBuffer();
    }

    void TearDown() override
    {
        // Release runs in reverse order of building: partitions stand on lists, and lists on the
        // heap. Everything in these two vectors gets one Release here, so a test must not release
        // those objects itself.
        for (CZelVVtx3List_Partition* p : partitions)
            p->Release();
        for (CZelVVtx3List* l : lists)
            l->Release();
        heap->Release();
        zelVideoDestroy();
    }

    // A list on the heap, after pad vertices of other lists, so its index values carry a base.
    CZelVVtx3List* HeapList(const std::vector<VTriple>& positions, const std::vector<ZELWORD>& indices,
                            const std::vector<VTriple>& normals = {}, const std::vector<VDouble>& texCoords = {},
                            ZELDWORD pad = 5)
    {
        // The padding moves the list's block away from the start of the heap, so a test that
        // forgets the index base shows up. A pad of 0 skips it.
        if (pad != 0)
        {
            void* handle = nullptr;
            heap->LoadVertices(nullptr, nullptr, nullptr, pad, &handle);
        }
        CZelVVtx3List* list = new CZelVVtx3List(heap);
        // Normals and texture coordinates are either empty, passed as null, or as long as
        // positions, because a single count covers all three arrays.
        EXPECT_EQ(list->LoadVertices(positions.data(), normals.empty() ? nullptr : normals.data(),
                                     texCoords.empty() ? nullptr : texCoords.data(), ZELDWORD(positions.size())),
                  1);
        if (!indices.empty())
        {
            // The base is read only after LoadVertices has given the list its block. With a base
            // of 5, local index 2 is stored as 7; LocalIndices undoes this.
            const ZELWORD base = list->GetIndexValueBase();
            std::vector<ZELWORD> stored(indices);
            for (ZELWORD& v : stored)
                v = ZELWORD(v + base);
            EXPECT_EQ(list->LoadIndices(stored.data(), ZELDWORD(stored.size())), 1);
        }
        lists.push_back(list);
        return list;
    }

    // A self-owned list of plain arrays.
    CZelVVtx3List* PlainList(const std::vector<VTriple>& positions, const std::vector<ZELWORD>& indices,
                             const std::vector<VTriple>& normals = {}, const std::vector<VDouble>& texCoords = {})
    {
        // A null heap marks the list as one with plain arrays; Positions and LocalIndices test for
        // it to choose where to read.
        CZelVVtx3List* list = new CZelVVtx3List(nullptr);
        list->SetVtxAry(PlainCopy(positions));
        list->SetNormalAry(PlainCopy(normals));
        list->SetTexCoordAry(PlainCopy(texCoords));
        list->SetVtxCount(ZELDWORD(positions.size()));
        list->SetIndices(PlainCopy(indices));
        list->SetIdxCount(ZELDWORD(indices.size()));
        lists.push_back(list);
        return list;
    }

    // A partition the fixture releases, without subdivision.
    CZelVVtx3List_Partition* Partition(CZelVVtx3List* list, ZELDWORD start = 0, ZELDWORD end = 0)
    {
        CZelVVtx3List_Partition* p = new CZelVVtx3List_Partition(nullptr, list, start, end, 0, nullptr, nullptr);
        partitions.push_back(p);
        return p;
    }

    // What the list holds now, read under a read lock (heap) or from its plain arrays.
    static std::vector<VTriple> Positions(CZelVVtx3List* list)
    {
        if (list->GetVertexHeap() == nullptr)
            return std::vector<VTriple>(list->GetVtxAry(), list->GetVtxAry() + list->GetVtxCount());
        // The lock must outlive the copy: the returned vector is built from p before the lock's
        // destructor runs.
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        const VTriple* p = list->GetBufferVertices();
        return std::vector<VTriple>(p, p + list->GetVtxCount());
    }

    // Unlike Positions, this has no plain-array branch, so it needs a list on a heap, as do
    // Tangents and TexCoords.
    static std::vector<VTriple> Normals(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        const VTriple* p = list->GetBufferNormals();
        return std::vector<VTriple>(p, p + list->GetVtxCount());
    }

    static std::vector<VTriple> Tangents(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        const VTriple* p = list->GetBufferTangents();
        return std::vector<VTriple>(p, p + list->GetVtxCount());
    }

    static std::vector<VDouble> TexCoords(CZelVVtx3List* list)
    {
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        const VDouble* p = list->GetBufferTexCoords();
        return std::vector<VDouble>(p, p + list->GetVtxCount());
    }

    // Local indices (stored value minus the base), or the plain indices.
    static std::vector<ZELWORD> LocalIndices(CZelVVtx3List* list)
    {
        if (list->GetVertexHeap() == nullptr)
            return std::vector<ZELWORD>(list->GetIndices(), list->GetIndices() + list->GetIdxCount());
        // A list without indices returns empty before any lock is taken, and Triangles reads that
        // as unindexed.
        if (list->GetIdxCount() == 0)
            return {};
        CZelVVtxBufferLock lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        const ZELWORD base = list->GetIndexValueBase();
        std::vector<ZELWORD> out;
        for (ZELDWORD i = 0; i < list->GetIdxCount(); ++i)
            out.push_back(ZELWORD(list->GetBufferIndices()[i] - base));
        return out;
    }

    // The triangles a list draws, corner positions in drawing order.
    static std::vector<VTriple> Triangles(CZelVVtx3List* list)
    {
        const std::vector<VTriple> positions = Positions(list);
        const std::vector<ZELWORD> indices = LocalIndices(list);
        // Without indices the vertices are already the corners in drawing order. With them a
        // shared vertex is repeated, so the cube's 8 positions come out as 36 corners.
        if (indices.empty())
            return positions;
        std::vector<VTriple> out;
        // The checked at() throws on an index outside the list instead of reading past the
        // positions.
        for (ZELWORD v : indices)
            out.push_back(positions.at(v));
        return out;
    }

    CZelVVertexBuffer* heap = nullptr;
    std::vector<CZelVVtx3List*> lists;
    std::vector<CZelVVtx3List_Partition*> partitions;
};
