// Planar stencil shadows. The upward faces of each receiver are marked in the stencil buffer with
// the receiver's identifier; every caster of that receiver is then flattened onto the receiver's
// plane along the first light and drawn as a translucent black layer where the stencil matches.
// Drawing a shadow zeroes the stencil under it, so no pixel is darkened twice.
#include "zelOGLContext.h"

#include <cmath>

#include "zelVFace.h"
#include "zelVLight.h"
#include "zelVPass2Node.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVVtxBufferLock.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

namespace
{

// A face counts as horizontal and upward when its normal's y is this close to 1.
constexpr float kHorizontalTolerance = 0.0001f;
// With the height filter on, a face's first vertex lies this close to the partition's height.
constexpr float kHeightTolerance = 0.5f;

// The first identifier of a shadow group list, or 0 when the list is empty.
ZELDWORD FirstGroup(const T_ZELArray<ZELDWORD>& groups)
{
    return groups.GetSize() > 0 ? groups[0] : 0;
}

bool FaceQualifies(const CZelVVtx3List_Partition* partition, const CZelVFace* face)
{
    if (face == nullptr || std::fabs(face->GetPlane().b - 1.0f) > kHorizontalTolerance)
        return false;
    if (partition->GetUseShadowCapYOverride() == 0)
        return true;
    return std::fabs(face->GetVertex(0).y - partition->GetShadowCapYOverride()) <= kHeightTolerance;
}

// out = a × b, column-major (b applied first).
void Multiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// The matrix that flattens points onto plane p along the line through the light l (w = 0: a
// parallel projection): element (i, j) = (p · l) δij − l_i p_j, stored column-major.
void ShadowMatrix(const float p[4], const float l[4], float* out)
{
    const float k = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[j * 4 + i] = (i == j ? k : 0.0f) - l[i] * p[j];
}

// Draws one receiver face as a fan with positions only. The face's corners index the list's
// vertices; a corner past them draws nothing.
void DrawFace(CZelVVtx3List* list, const CZelVFace* face)
{
    const ZELWORD* indices = face->GetIndices();
    const ZELDWORD count = face->GetIndexCount();
    if (list == nullptr || indices == nullptr || count < 3)
        return;
    CZelVVtxBufferLock lock;
    const VTriple* positions = nullptr;
    if (list->GetVertexHeap() != nullptr)
    {
        lock.Lock(list->GetVertexHeap(), CZelVVertexBuffer::kLockRead);
        positions = list->GetBufferVertices();
    }
    else
        positions = list->GetVtxAry();
    const ZELDWORD vertices = list->GetVtxCount();
    if (positions == nullptr)
        return;
    for (ZELDWORD i = 0; i < count; ++i)
        if (indices[i] >= vertices)
            return;
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glDrawElements(GL_TRIANGLE_FAN, GLsizei(count), GL_UNSIGNED_SHORT, indices);
}

} // namespace

void CZelVOpenGLContext::RenderShadows(CZelVPass2Node* node)
{
    if (node == nullptr || m_aLights.GetSize() == 0 || m_aLights[0] == nullptr)
        return;
    const T_ZELArray<_ZelVPass2Frame>& receivers = node->GetShadowReceivers();
    const T_ZELArray<_ZelVPass2Frame>& casters = node->GetShadowCasters();
    if (receivers.GetSize() == 0 || casters.GetSize() == 0)
        return;
    CZelVLight* light = m_aLights[0];

    // The current colour is pushed too: the darkening layer sets it.
    glPushAttrib(GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_TRANSFORM_BIT |
                 GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    for (int unit = 0; unit < m_nTextureUnits; ++unit)
    {
        glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // The layer lies on the receiver: pulled toward the eye by the slope and by one depth unit,
    // so a receiver seen face-on (no slope) still passes the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -1.0f);
    glEnable(GL_CULL_FACE);
    m_bRasterizingShadows = 1;
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    // Marking.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    for (int unit = 0; unit < m_nTextureUnits; ++unit)
    {
        glClientActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (ZELDWORD r = 0; r < receivers.GetSize(); ++r)
    {
        const _ZelVPass2Frame& frame = receivers[r];
        CZelVVtx3List_Partition* partition = frame.pPartition;
        if (partition == nullptr)
            continue;
        Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        Internal_LoadMatrix(frame.pModelMatrix);
        Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        Internal_LoadMatrix(frame.pProjMatrix);
        PreRasterize_EnsureMatrices(frame.eMeshType);
        glStencilFunc(GL_ALWAYS, GLint(FirstGroup(partition->GetCastShadowGroups())), ~0u);
        for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
        {
            const CZelVFace* face = partition->GetFace(f);
            if (FaceQualifies(partition, face))
                DrawFace(partition->GetVtx3List(), face);
        }
    }
    glPopClientAttrib();

    // Darkening: the frame buffer keeps alpha times its colour where a shadow falls.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    const bool positional = light->GetType() == zelVideoNamespace::ZEL_LIGHT_POINT;
    const VTriple source = positional ? light->GetPosition() : light->GetDirection();
    const float lightVector[4] = {source.x, source.y, source.z, positional ? 1.0f : 0.0f};
    VTriple towardLight = source;
    if (positional)
    {
        const float length = std::sqrt(source.x * source.x + source.y * source.y + source.z * source.z);
        if (length > 0.0f)
            towardLight = VTriple{source.x / length, source.y / length, source.z / length};
    }
    for (ZELDWORD r = 0; r < receivers.GetSize(); ++r)
    {
        CZelVVtx3List_Partition* receiver = receivers[r].pPartition;
        if (receiver == nullptr)
            continue;
        const ZELDWORD id = FirstGroup(receiver->GetCastShadowGroups());
        const CZelVFace* plane = nullptr;
        for (ZELDWORD f = 0; f < receiver->GetFaceCount() && plane == nullptr; ++f)
            if (FaceQualifies(receiver, receiver->GetFace(f)))
                plane = receiver->GetFace(f);
        if (plane == nullptr)
            continue;
        glStencilFunc(GL_EQUAL, GLint(id), ~0u);
        // The plane through the face's own first corner: that corner lies on the face whatever
        // kind of list holds it.
        const Plane4& facePlane = plane->GetPlane();
        const VTriple corner = plane->GetVertex(0);
        const float p[4] = {facePlane.a, facePlane.b, facePlane.c,
                            -(facePlane.a * corner.x + facePlane.b * corner.y + facePlane.c * corner.z)};
        float shadow[16];
        ShadowMatrix(p, lightVector, shadow);
        const float k = facePlane.a * towardLight.x + facePlane.b * towardLight.y + facePlane.c * towardLight.z;
        const float t = 0.4f * k;
        glColor4f(0.0f, 0.0f, 0.0f, 0.95f - std::fmin(0.95f, t));
        for (ZELDWORD c = 0; c < casters.GetSize(); ++c)
        {
            const _ZelVPass2Frame& caster = casters[c];
            CZelVVtx3List_Partition* partition = caster.pPartition;
            if (partition == nullptr || partition->GetCaptureShadowGroups().GetSize() == 0 ||
                partition->GetCaptureShadowGroups()[0] != id || partition->GetVtx3List() == nullptr)
                continue;
            // The flattened model-view lives as long as the frame's other matrices.
            float* modelView = AllocateNewRenderMatrix();
            if (modelView == nullptr || caster.pModelMatrix == nullptr)
                continue;
            Multiply(caster.pModelMatrix, shadow, modelView);
            Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
            Internal_LoadMatrix(modelView);
            Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
            Internal_LoadMatrix(caster.pProjMatrix);
            CZelVVtx3List* list = partition->GetVtx3List();
            long first = long(partition->GetStart());
            long end = long(partition->GetEnd());
            if (first == 0 && end == 0)
                end = long(list->GetIdxCount() != 0 ? list->GetIdxCount() : list->GetVtxCount());
            Rasterize(partition, list, first, end, caster.eMeshType, list->GetStateNode(), nullptr);
        }
    }

    m_bRasterizingShadows = 0;
    glPopAttrib();
    m_bModelViewChanged = 1;
    m_bProjectionChanged = 1;
}
