// Finishing a 3DS object: its vertices into object space, its faces grouped by render state,
// normals over all its faces, and one vertex list per state (and per 65,535 indices) drawn as a
// partition of the object's subdivision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "zelMath.h"
#include "zelV3DSWalk.h"
#include "zelVMath.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVtx3List.h"

namespace
{

// A list's indices are 16 bits wide and counted per list: larger groups take several lists.
constexpr std::size_t kMaxListIndices = 65535;

VTriple Difference(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The unit vector, or false for a zero or non-finite one.
bool Unit(VTriple& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    v = VTriple{v.x / length, v.y / length, v.z / length};
    return true;
}

// Whether the local axes form a left-handed frame: each axis must be the cross product of the
// other two (within 0.001 per component) for the frame to count as unmirrored.
bool IsMirrored(const float* m)
{
    VTriple x{m[0], m[1], m[2]}, y{m[4], m[5], m[6]}, z{m[8], m[9], m[10]};
    Unit(x);
    Unit(y);
    Unit(z);
    VTriple yz, zx, xy;
    VectorCrossProduct(yz, y, z);
    VectorCrossProduct(zx, z, x);
    VectorCrossProduct(xy, x, y);
    auto near = [](const VTriple& a, const VTriple& b) {
        return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
    };
    return !(near(yz, x) && near(zx, y) && near(xy, z));
}

} // namespace

void CZel3DSWalk::FinishObject()
{
    std::unique_ptr<CZel3DSObject> object = std::move(m_pObject);
    if (object == nullptr || object->indices.empty())
        return;
    std::vector<VTriple>& vertices = object->vertices;
    const std::size_t vertexCount = vertices.size();

    // World to object space through the inverse of the local axes; a mirrored frame also negates
    // x. Axes that cannot be inverted leave the vertices as stored.
    bool mirrored = false;
    if (object->hasMatrix)
    {
        float inverse[16];
        const float det = MatrixAdjugate(object->matrix, inverse);
        bool usable = det != 0.0f && std::isfinite(det);
        for (int i = 0; i < 16 && usable; ++i)
        {
            inverse[i] /= det;
            usable = std::isfinite(inverse[i]);
        }
        if (usable)
        {
            mirrored = IsMirrored(object->matrix);
            if (mirrored)
            {
                const float flip[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                float both[16];
                MatrixMultiply(inverse, flip, both);
                MatrixCopy(inverse, both);
            }
            TransformPoints(vertices.data(), vertices.data(), inverse, unsigned(vertexCount));
        }
    }

    // Faces by state record, records in order of first use; faces naming missing vertices are
    // dropped.
    std::vector<CZel3DSStateNode*> order;
    std::map<CZel3DSStateNode*, std::vector<ZELWORD>> cornersOf;
    std::vector<VTriple> normals(vertexCount, VTriple{0, 0, 0});
    const std::size_t faceCount = object->indices.size() / 3;
    for (std::size_t f = 0; f < faceCount; ++f)
    {
        const ZELWORD* stored = &object->indices[3 * f];
        if (stored[0] >= vertexCount || stored[1] >= vertexCount || stored[2] >= vertexCount)
            continue;
        const ZELWORD corners[3] = {stored[0], mirrored ? stored[2] : stored[1], mirrored ? stored[1] : stored[2]};
        CZel3DSStateNode* record = f < object->faceStates.size() ? object->faceStates[f] : nullptr;
        if (record == nullptr)
            record = StateRecord(m_ObjectName, nullptr);
        auto& list = cornersOf[record];
        if (list.empty())
            order.push_back(record);
        list.insert(list.end(), corners, corners + 3);

        // Every face adds its unit normal to its corners, whatever state it is drawn with;
        // degenerate faces add nothing.
        const VTriple& a = vertices[corners[0]];
        VTriple ab = Difference(vertices[corners[1]], a);
        VTriple ac = Difference(vertices[corners[2]], a);
        VTriple n;
        if (!Unit(ab) || !Unit(ac))
            continue;
        VectorCrossProduct(n, ab, ac);
        if (!Unit(n))
            continue;
        for (ZELWORD c : corners)
            VectorAdd(normals[c], n);
    }
    for (VTriple& n : normals)
    {
        if (!Unit(n))
            n = VTriple{0, 0, 0};
    }

    CZelVVertexBuffer* heap = m_pModel->GetVertexHeap();
    for (CZel3DSStateNode* record : order)
    {
        const std::vector<ZELWORD>& corners = cornersOf[record];
        for (std::size_t first = 0; first < corners.size(); first += kMaxListIndices)
        {
            const std::size_t count = std::min(kMaxListIndices, corners.size() - first);
            // The vertices this list draws, in order of first use.
            std::vector<std::int32_t> local(vertexCount, -1);
            std::vector<VTriple> positions, listNormals;
            std::vector<VDouble> texCoords;
            std::vector<ZELWORD> indices(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                const ZELWORD v = corners[first + i];
                if (local[v] < 0)
                {
                    local[v] = std::int32_t(positions.size());
                    positions.push_back(vertices[v]);
                    listNormals.push_back(normals[v]);
                    texCoords.push_back(object->texCoords[v]);
                }
                indices[i] = ZELWORD(local[v]);
            }
            CZelVVtx3List* list = new CZelVVtx3List(heap);
            list->SetMeshType(ZEL_MESH_TRIANGLES);
            if (!list->LoadVertices(positions.data(), listNormals.data(),
                                    object->hasTexCoords ? texCoords.data() : nullptr, ZELDWORD(positions.size())))
            {
                list->Release();
                continue;
            }
            const ZELWORD base = list->GetIndexValueBase();
            for (ZELWORD& index : indices)
                index = ZELWORD(index + base);
            if (!list->LoadIndices(indices.data(), ZELDWORD(count)))
            {
                list->Release();
                continue;
            }
            list->SetIdxCount(ZELDWORD(count));
            record->stateNode->AddVertexList(list);
            m_pModel->AddSubdivision(m_ObjectName.c_str(), list, 0, ZELDWORD(count));
        }
    }
}
