// A world object's polygon operations on its model part: appending polygons in a subdivision
// record's render state, and moving the object's origin to its centre.
#include <cstdint>
#include <vector>

#include "TxMatrix.h"
#include "TxSubdivision.h"
#include "TxWorldObject.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// AddPolygon returns this when nothing was added because of bad arguments, a missing model or a
// partition the model did not give; 0 means success.
constexpr std::uint32_t kRefused = 0xFFFFFFFFu;

// Replaces the target list rather than adding to it. The two arrays must be different ones, since
// the target is emptied before the source is read.
void CopyGroups(const T_ZELArray<ZELDWORD>& from, T_ZELArray<ZELDWORD>& to)
{
    to.Clear();
    for (ZELDWORD i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

} // namespace

// Writes the field alone and leaves the model part as it is, whereas RecenterModelAndMatrix goes
// through SetMatrix.
void CTxWorldObject::StoreMatrix(const float m[16])
{
    MatCopy(m_Matrix, m);
}

// Adds one triangle mesh to the model under this object's name. A null info means default
// settings, and null indices are accepted only with an index count of 0.
std::uint32_t CTxWorldObject::AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                         unsigned short* indices, CTxModelSubdivisionInfo* info)
{
    if (vertexCount == 0 || vertices == nullptr || (indexCount != 0 && indices == nullptr))
        return kRefused;
    if (m_pModel == nullptr)
        LoadEmptyModel();
    // The empty model may fail to load, so the pointer is tested again before use.
    if (m_pModel == nullptr)
        return kRefused;
    CTxModelSubdivisionInfo fallback;
    const CTxModelSubdivisionInfo& settings = info != nullptr ? *info : fallback;
    CZelVStateNode state;
    settings.MakeStateNode(state);
    // The caller's indices stay as they are: the delta goes into a copy.
    std::vector<unsigned short> moved;
    const unsigned short* used = indices;
    if (indexCount != 0 && settings.GetIndexDelta() != 0)
    {
        moved.assign(indices, indices + indexCount);
        // With a delta of 100 the indices 0, 1, 2 become 100, 101, 102. The vector is declared
        // outside this block because the pointer to its data is still needed by the call below.
        for (unsigned short& index : moved)
            index = static_cast<unsigned short>(index + settings.GetIndexDelta());
        used = moved.data();
    }
    // Position, normal and texture coordinates are interleaved in TXVtx3, so the size of one
    // vertex is passed as the stride between them.
    CZelVVtx3List_Partition* partition = m_pModel->AddPolygonToModel(
        ZEL_MESH_TRIANGLES, vertexCount, &vertices->pos.x, &vertices->normal.x, &vertices->u, nullptr, used, indexCount,
        GetName(), static_cast<long>(sizeof(TXVtx3)), &state);
    if (partition == nullptr)
        return kRefused;
    CopyGroups(const_cast<CTxModelSubdivisionInfo&>(settings).GetCastShadowGroups(), partition->GetCastShadowGroups());
    CopyGroups(const_cast<CTxModelSubdivisionInfo&>(settings).GetCaptureShadowGroups(),
               partition->GetCaptureShadowGroups());
    return 0;
}

// Bakes the record's matrices into a temporary vertex array and hands it to the other overload. A
// record without vertices counts as nothing to do and gives 0, not a refusal.
std::uint32_t CTxWorldObject::AddPolygon(CTxModelSubdivisionInfo* info)
{
    if (info == nullptr || info->GetVertices() == nullptr || info->GetVertexCount() == 0)
        return 0;
    const ZELDWORD count = info->GetVertexCount();
    std::vector<TXVtx3> vertices(count);
    const VTriple* positions = info->GetVertices();
    const VTriple* normals = info->GetNormals();
    const VDouble* texCoords = info->GetTexVerts();
    const Color4* colours = info->GetColors();
    for (ZELDWORD i = 0; i < count; ++i)
    {
        TXVtx3& vertex = vertices[i];
        // Zeroed first, so a normal, texture coordinate or colour the record lacks stays 0.
        vertex = TXVtx3{};
        MatTransformVertices(&positions[i], &vertex.pos, info->GetModelMatrix(), 1);
        if (normals != nullptr)
            MatTransformVertices(&normals[i], &vertex.normal, info->GetNormalMatrix(), 1);
        if (texCoords != nullptr)
        {
            const VTriple uv{texCoords[i].x, texCoords[i].y, 0.0f};
            VTriple mapped;
            MatTransformVertices(&uv, &mapped, info->GetTextureMatrix(0), 1);
            vertex.u = mapped.x;
            vertex.v = mapped.y;
        }
        if (colours != nullptr)
            vertex.color = colours[i];
    }
    return AddPolygon(count, vertices.data(), info->GetIndexCount(), info->GetIndices(), info);
}

// Moves the object's matrix into the vertices and leaves a pure translation to the centre. An
// animated part is left untouched.
void CTxWorldObject::RecenterModelAndMatrix()
{
    CZelVSubdivisionInfo* part = GetOwnSubdivision();
    if (part == nullptr || part->GetAnimationInfo() != nullptr)
        return;
    const VTriple c = GetCenter();
    float toCentre[16];
    MatIdentity(toCentre);
    toCentre[12] = -c.x;
    toCentre[13] = -c.y;
    toCentre[14] = -c.z;
    float k[16];
    // With a translation of 10 and a centre at 11, a vertex at x = 2 goes to 12 and is stored as
    // 1; the matrix placed below adds 11 and brings it back to 12.
    MatMultiply(m_Matrix, toCentre, k);
    for (ZELDWORD p = 0; p < part->GetPartitionCount(); ++p)
    {
        CZelVVtx3List_Partition* partition = part->GetPartition(p);
        if (partition == nullptr)
            continue;
        partition->EnsureOriginalLists();
        VTriple* originals = partition->GetOriginalVertices();
        if (originals != nullptr)
            MatTransformVertices(originals, originals, k, partition->GetOriginalVtxCount());
    }
    part->InvalidateIdentityBounds();
    float placed[16];
    MatIdentity(placed);
    placed[12] = c.x;
    placed[13] = c.y;
    placed[14] = c.z;
    SetMatrix(placed, 1);
}
