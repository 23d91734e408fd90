// The per-draw path: one queued vertex list gets its matrices, shader, texture units, lights and
// arrays, then one GL call; what must not leak into the next draw is undone afterwards.
#include "zelOGLContext.h"

#include <cstdint>
#include <cstdio>

#include "zelOGLEngine.h"
#include "zelOGLLight.h"
#include "zelOGLShader.h"
#include "zelString.h"
#include "zelVFixedVtx3List.h"
#include "zelVMaterial.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoEngine.h"

#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

namespace
{

// Keeps only the low 32 bits on a 64-bit build, so the result is fit for the log text and must not
// be turned back into a pointer.
unsigned Address(const void* pointer)
{
    return unsigned(reinterpret_cast<std::uintptr_t>(pointer));
}

GLenum PrimitiveOf(EZelMeshType type)
{
    switch (type)
    {
    case ZEL_MESH_POINTS: return GL_POINTS;
    case ZEL_MESH_LINES: return GL_LINES;
    case ZEL_MESH_LINE_STRIP: return GL_LINE_STRIP;
    case ZEL_MESH_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case ZEL_MESH_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    // Wire triangles land here as well: they are ordinary triangles to GL, and Rasterize gets the
    // wire look from the polygon mode.
    default: return GL_TRIANGLES;
    }
}

// A pointer count elements before base, formed without leaving the array in C++ terms (GL only
// reads from the elements the draw names, which lie inside it).
template <class T>
const void* Before(const T* base, std::size_t count)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) - count * sizeof(T));
}

} // namespace

// ---- Array-binding cache -------------------------------------------------------------------------

void CZelVOpenGLContext::SetVertexArray(const void* pointer)
{
    // The cached pointer also records the client state: null means the array is disabled, anything
    // else means it is enabled. Every change to this array must therefore go through the cache, or
    // a later call with the same pointer would wrongly return here.
    if (pointer == m_pBoundVertices)
        return;
    if (pointer == nullptr)
        glDisableClientState(GL_VERTEX_ARRAY);
    else
    {
        // The enable is needed only on the step from null to an array; going from one array to
        // another changes just the pointer.
        if (m_pBoundVertices == nullptr)
            glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, pointer);
    }
    m_pBoundVertices = pointer;
}

void CZelVOpenGLContext::SetNormalArray(const void* pointer)
{
    if (pointer == m_pBoundNormals)
        return;
    if (pointer == nullptr)
        glDisableClientState(GL_NORMAL_ARRAY);
    else
    {
        if (m_pBoundNormals == nullptr)
            glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, pointer);
    }
    m_pBoundNormals = pointer;
}

void CZelVOpenGLContext::SetColorArray(const void* pointer)
{
    if (pointer == m_pBoundColors)
        return;
    if (pointer == nullptr)
        glDisableClientState(GL_COLOR_ARRAY);
    else
    {
        if (m_pBoundColors == nullptr)
            glEnableClientState(GL_COLOR_ARRAY);
        // Colours are read as four tightly packed floats a vertex, so a list with another layout
        // must pass null here.
        glColorPointer(4, GL_FLOAT, 0, pointer);
    }
    m_pBoundColors = pointer;
}

void CZelVOpenGLContext::SetTexCoordArray(int unit, const void* pointer, int components)
{
    // The range test comes first because unit also indexes the cache. Past this line the
    // client-active unit is moved and left there, which is why callers select unit 0 again once
    // they have set their units.
    if (unit < 0 || unit >= m_nTextureUnits || pointer == m_pBoundTexCoords[unit])
        return;
    glClientActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    if (pointer == nullptr)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    else
    {
        if (m_pBoundTexCoords[unit] == nullptr)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(components, GL_FLOAT, 0, pointer);
    }
    m_pBoundTexCoords[unit] = pointer;
}

// ---- Streamed arrays (text) ---------------------------------------------------------------------

namespace
{

// While a vertex buffer object is bound, GL reads the pointer argument of the array calls as a
// byte offset into that buffer, so the number is passed in the shape of a pointer.
const void* OffsetPointer(long offset)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

} // namespace

// The pointer call is made every time, since the offset can change while the cache entry stays the
// same. The address of m_StreamBuffer is stored only as a marker: being non-null it says the array
// is enabled, and as it differs from a list's own array, the next SetVertexArray issues its
// pointer again. The texture coordinate version below works the same way.
void CZelVOpenGLContext::SetStreamedVertexArray(long offset)
{
    if (m_pBoundVertices == nullptr)
        glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, OffsetPointer(offset));
    m_pBoundVertices = &m_StreamBuffer;
}

void CZelVOpenGLContext::SetStreamedTexCoordArray(int unit, long offset, int components)
{
    if (unit < 0 || unit >= m_nTextureUnits)
        return;
    glClientActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    if (m_pBoundTexCoords[unit] == nullptr)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(components, GL_FLOAT, 0, OffsetPointer(offset));
    m_pBoundTexCoords[unit] = &m_StreamBuffer;
}

// Disables everything without asking the cache, then leaves the cache all null to match. After
// this the next draw enables and points each array it needs from scratch.
void CZelVOpenGLContext::ResetVertexBuffers()
{
    for (int unit = 0; unit < m_nTextureUnits; ++unit)
    {
        glClientActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        m_pBoundTexCoords[unit] = nullptr;
    }
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    m_pBoundVertices = nullptr;
    m_pBoundNormals = nullptr;
    m_pBoundColors = nullptr;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// ---- Vertices ------------------------------------------------------------------------------------

void CZelVOpenGLContext::BindVertices(CZelVVtx3List* list, const ZELWORD* indices)
{
    // Whatever stays null is switched off by the setters below, so an array of the previous draw
    // cannot reach a list that lacks it.
    const void* positions = nullptr;
    const void* normals = nullptr;
    const void* colours = nullptr;
    const void* texCoords = nullptr;
    const void* tangents = nullptr;
    if (list != nullptr)
    {
        if (CZelVVertexBuffer* heap = list->GetVertexHeap())
        {
            if (indices != nullptr)
            {
                // Index values count from the start of the heap that holds the block.
                void* base = heap->GetBaseHandle(list->GetVertexHandle());
                positions = heap->GetVertices(base);
                normals = heap->GetNormals(base);
                texCoords = heap->GetTexCoords(base);
                if (m_pSelectedMaterial != nullptr && m_pSelectedMaterial->GetNormalMap() != nullptr)
                    tangents = heap->GetTangents(base);
            }
            else
            {
                // Without indices the arrays start at the list's own block, not at the heap's
                // start, so glDrawArrays can count from the list's first vertex.
                positions = list->GetBufferVertices();
                normals = list->GetBufferNormals();
                texCoords = list->GetBufferTexCoords();
                if (m_pSelectedMaterial != nullptr && m_pSelectedMaterial->GetNormalMap() != nullptr)
                    tangents = list->GetBufferTangents();
            }
        }
        else
        {
            positions = list->GetVtxAry();
            normals = list->GetNormalAry();
            texCoords = list->GetTexCoordAry();
            // Only the frame's temporary lists carry colours (in the tangent slot); a plain model
            // list's tangents there are three floats a vertex and must not be read as colours.
            if (auto* fixed = dynamic_cast<CZelVFixedVtx3List*>(list))
                colours = fixed->GetColorAry();
        }
    }

    SetVertexArray(positions);
    SetNormalArray(normals);
    SetColorArray(colours);

    const void* unit0 = nullptr;
    const void* unit1 = nullptr;
    int unit1Components = 2;
    if (m_pSelectedMaterial != nullptr)
    {
        // Fixed function uses the coordinates on unit 0 only. With a program bound, they are
        // passed only if the material's first layer has a device texture; otherwise units 0 and 1
        // are both switched off.
        if (m_pActiveShader == nullptr)
            unit0 = texCoords;
        else
        {
            CZelVTexture* layer0 = m_pSelectedMaterial->GetTexture(0);
            if (layer0 != nullptr && layer0->GetDeviceHandle() > 0)
            {
                unit0 = texCoords;
                // The built-in programs read the tangent as their second texture coordinate.
                unit1 = tangents;
                unit1Components = 3;
            }
        }
    }
    SetTexCoordArray(0, unit0, 2);
    SetTexCoordArray(1, unit1, unit1Components);
    // Clears units left over from a material with more layers. The light map's unit is set after
    // this by PreRasterize_EnsureVertices, so the order of the two must stay.
    for (int unit = 2; unit < m_nTextureUnits; ++unit)
        SetTexCoordArray(unit, nullptr, 2);
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);

    if (GetDebugState() == ZEL_VDEBUG_FRAMEINFO)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "[V] - Vertices: v = %x  n = %x  c = %x  tx0 = %x tx1 = %x",
                      Address(m_pBoundVertices), Address(m_pBoundNormals), Address(m_pBoundColors),
                      Address(m_pBoundTexCoords[0]), Address(m_nTextureUnits > 1 ? m_pBoundTexCoords[1] : nullptr));
        LogFrameInfoString(CZelString(text));
    }
}

// Turns the half-open range [first, end) into a count and a start, and binds the arrays. On 1 a
// heap list stays locked until Rasterize has drawn and unlocks it; on 0 nothing is left locked. A
// range of 6 to 18 gives count 12 and firstIndex 6.
int CZelVOpenGLContext::PreRasterize_EnsureVertices(CZelVVtx3List* list, long first, long end, EZelMeshType meshType,
                                                    long& count, long& firstIndex, const ZELWORD*& indices)
{
    count = end - first;
    firstIndex = first;
    indices = nullptr;
    if (meshType == ZEL_MESH_TEXT)
    {
        // Text brings its own streamed arrays, so the list's arrays are switched off and no lock
        // is taken; a null list is accepted here.
        BindVertices(nullptr, nullptr);
        return 1;
    }
    if (list == nullptr)
        return 0;
    CZelVVertexBuffer* heap = list->GetVertexHeap();
    if (heap != nullptr)
    {
        if (list->HasBufferIndices())
        {
            // Held until the draw is done: GL reads the indices then.
            if (!list->LockIndexBuffer(CZelVVertexBuffer::kLockRead))
                return 0;
            indices = list->GetBufferIndices();
            if (indices == nullptr)
            {
                list->UnlockIndexBuffer();
                return 0;
            }
        }
        // Taken before BindVertices asks for the array addresses. If it fails, the index lock
        // taken above has to be given back, because the caller unlocks only after success.
        if (!list->LockVertexBuffer(CZelVVertexBuffer::kLockRead))
        {
            if (indices != nullptr)
                list->UnlockIndexBuffer();
            return 0;
        }
    }
    else if (list->GetIndices() != nullptr && list->GetIdxCount() > 0)
        indices = list->GetIndices();
    // The pair 0, 0 stands for the whole list: with 36 indices the count becomes 36, and without
    // indices it is the number of vertices.
    if (first == 0 && end == 0)
        count = long(indices != nullptr ? list->GetIdxCount() : list->GetVtxCount());

    // Arrays start at the heap's (or the list's) vertex 0; the draw names its first index or
    // vertex, so draws from one heap keep their arrays.
    BindVertices(list, indices);

    // The light map's coordinates follow the material's units, one (u, v) per vertex from the
    // partition's first vertex on.
    const int unit = CalculateMaterialTextureCount();
    const void* lightMapCoords = nullptr;
    if (m_pPartition != nullptr && m_pPartition->GetLightMap() != nullptr &&
        m_pPartition->GetLightMapCoords() != nullptr && GetLightMappingEnabled())
    {
        ZELDWORD firstVertex = ZELDWORD(first);
        if (indices != nullptr)
        {
            // The lowest vertex the range names, counted from the bound arrays' start.
            ZELDWORD lowest = 0xFFFFFFFFu;
            for (long i = first; i < first + count; ++i)
                if (indices[i] < lowest)
                    lowest = indices[i];
            firstVertex = lowest == 0xFFFFFFFFu ? 0 : lowest;
        }
        // GL applies one vertex number to all arrays, while these coordinates begin at the
        // partition's first vertex. Moving the start back lines them up: if the lowest index is
        // 120, the pointer lies 120 pairs before the data, and vertex 120 reads pair 0. An empty
        // index range leaves firstVertex at 0.
        lightMapCoords = Before(m_pPartition->GetLightMapCoords(), firstVertex);
    }
    // Runs without a light map too: the null pointer then switches off the unit that an earlier
    // light-mapped draw may have used.
    if (unit < m_nTextureUnits)
        SetTexCoordArray(unit, lightMapCoords, 2);
    glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    return 1;
}

// ---- Shaders -------------------------------------------------------------------------------------

void CZelVOpenGLContext::PreRasterize_EnsureShaders()
{
    // The shadow pass leaves the program state as it finds it.
    if (m_bRasterizingShadows)
        return;
    // Stays null, meaning fixed function, unless every condition below holds and the material has
    // a shader.
    CZelVOpenGLShader* wanted = nullptr;
    CZelVideoEngine* engine = GetEngine();
    // The soft-shadow passes take the light's program, which is none: they draw fixed function.
    if (engine->SupportsShaders() && engine->GetShadersEnabled() && m_nSoftShadowMapTarget == 0 &&
        m_nSoftShadowBufferTarget == 0 && m_pSelectedMaterial != nullptr && m_pSelectedMaterial->GetEnableShaders())
        wanted = static_cast<CZelVOpenGLShader*>(m_pSelectedMaterial->GetShader());
    // Binding is done only on a change, and Bind fills the parameters itself. m_pActiveShader must
    // always tell what is bound, since BindVertices chooses the coordinate units by it.
    if (wanted != m_pActiveShader)
    {
        if (wanted != nullptr)
            wanted->Bind(this);
        else
            CZelVOpenGLShader::Unbind();
        m_pActiveShader = wanted;
    }
    else if (wanted != nullptr)
        // Every draw has its own matrices, and the light or material may differ: the parameters
        // of a program already bound are filled again.
        wanted->RefreshParameters(this);
}

// ---- The draw ------------------------------------------------------------------------------------

void CZelVOpenGLContext::TraceRasterize()
{
    TraceOpenGLState("[RS]");
}

// The order of the preparation matters. Matrices come first because the shader parameters are
// computed from the matrices read back from GL; shaders come before vertices because BindVertices
// looks at m_pActiveShader. The state and data arguments are used for text only.
void CZelVOpenGLContext::Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end,
                                   EZelMeshType meshType, CZelVStateNode* state, void* data)
{
    // A mirror is never drawn into its own cube map.
    if (m_pSelectedMaterial != nullptr && m_pSelectedMaterial->GetMaterialMode() == ZEL_MATERIAL_MODE_ENV_MIRROR &&
        GetRenderingEnvMirror())
        return;
    if (meshType < ZEL_MESH_POINTS || meshType >= ZEL_MESH_NONE)
        return;

    // Has to be set before the vertices are prepared, which take the light map and its coordinates
    // from it.
    m_pPartition = partition;
    PreRasterize_EnsureMatrices(meshType);
    PreRasterize_EnsureShaders();
    int spotUnits[kTextureUnits];
    // Counts the entries of spotUnits that are filled; it stays 0 in the shadow pass, so the
    // clean-up at the end does nothing there.
    int spotCount = 0;
    if (!m_bRasterizingShadows)
        PreRasterize_EnsureMaterialAndLights(spotUnits, spotCount);

    long count = 0;
    long firstIndex = 0;
    const ZELWORD* indices = nullptr;
    // A failure does not return early: the spotlight units set up above still have to be released
    // at the end.
    const bool bound = PreRasterize_EnsureVertices(list, start, end, meshType, count, firstIndex, indices) != 0;

    const bool wire = meshType == ZEL_MESH_WIRE_TRIANGLES;
    if (bound && wire)
    {
        // The polygon bit covers both the polygon mode and the culling switch, so the one pop
        // after the draw restores them together.
        glPushAttrib(GL_POLYGON_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_CULL_FACE);
    }
    GLint frontFace = 0;
    const bool flipped = bound && GetRenderingPerfectMirror();
    if (flipped)
    {
        // A reflection reverses the winding of every triangle. The current front face is swapped
        // rather than set to a fixed value, so culling keeps the same faces whichever winding was
        // in force, and the old value is put back after the draw.
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        glFrontFace(frontFace == GL_CW ? GL_CCW : GL_CW);
        const Plane4& plane = GetMirrorPlane();
        const GLdouble equation[4] = {plane.a, plane.b, plane.c, plane.d};
        // GL transforms the equation by the model-view matrix current at this call, so it is given
        // again for each draw, after the matrices are in place. CZelVOpenGLPerfectMirror::Update
        // switches the plane itself on and off.
        glClipPlane(GL_CLIP_PLANE0, equation);
    }
    const bool trace = GetDebugState() == ZEL_VDEBUG_FRAMEINFO;
    if (bound && trace)
        TraceRasterize();

    if (bound && meshType == ZEL_MESH_TEXT)
    {
        // The list's first vertex serves as the text's anchor; without a list the anchor is null.
        // The count plays no part for text.
        const VTriple* anchor = list != nullptr ? list->GetVtxAry() : nullptr;
        RasterizeText(state, static_cast<const _RASTER_TEXT_PARAMS*>(data), anchor);
    }
    else if (bound && count > 0)
    {
        const GLenum mode = PrimitiveOf(meshType);
        if (indices != nullptr)
        {
            // The offset is in elements, not bytes, and ZELWORD must stay 16 bits wide to agree
            // with GL_UNSIGNED_SHORT. The index values themselves count from the start of the
            // bound arrays.
            glDrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, indices + firstIndex);
            if (trace && mode == GL_TRIANGLES)
            {
                char text[160];
                std::snprintf(text, sizeof(text), "[R] glDrawElements(GL_TRIANGLES, %d, GL_UNSIGNED_SHORT, %x + %d);",
                              int(count), Address(indices), int(firstIndex));
                LogFrameInfoString(CZelString(text));
            }
        }
        else
        {
            glDrawArrays(mode, GLint(firstIndex), GLsizei(count));
            if (trace && mode == GL_TRIANGLES)
            {
                char text[128];
                std::snprintf(text, sizeof(text), "[R] glDrawArrays(GL_TRIANGLES, %d, %d);", int(firstIndex),
                              int(count));
                LogFrameInfoString(CZelString(text));
            }
        }
    }

    // Done before the pop below, so the winding is restored for wire and solid draws alike.
    if (flipped)
        glFrontFace(GLenum(frontFace));
    if (bound && wire)
        glPopAttrib();
    // A failed PreRasterize_EnsureVertices has already given back its locks, hence the test of
    // bound. For a heap list, non-null indices mean the index lock is held as well.
    if (bound && list != nullptr && list->GetVertexHeap() != nullptr)
    {
        list->UnlockVertexBuffer();
        if (indices != nullptr)
            list->UnlockIndexBuffer();
    }
    for (int i = 0; i < spotCount; ++i)
    {
        // The spotlight call works on the active unit, so each used unit is selected in turn; unit
        // 0 is made active again afterwards, as later code expects.
        glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + spotUnits[i]));
        EnableTexturedSpotlight(0, nullptr);
    }
    if (spotCount > 0)
        glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    // The soft-shadow scene buffer is a framebuffer object's texture: nothing to release after a
    // draw, and it stays on unit 2 for the following draws of the same material.
}

// Draws bare geometry for the shadow code, with positions only and no material, matrix or shader
// set-up of its own. Meshes other than triangle lists and fans are skipped.
void CZelVOpenGLContext::RenderShadowFace(CZelVVtx3List* list, long start, long end)
{
    if (list == nullptr)
        return;
    const EZelMeshType type = list->GetMeshType();
    if (type != ZEL_MESH_TRIANGLES && type != ZEL_MESH_TRIANGLE_FAN)
        return;
    const GLenum mode = type == ZEL_MESH_TRIANGLES ? GL_TRIANGLES : GL_TRIANGLE_FAN;
    CZelVVertexBuffer* heap = list->GetVertexHeap();
    const ZELWORD* indices = nullptr;
    const void* positions = nullptr;
    if (heap != nullptr)
    {
        if (!list->LockVertexBuffer(CZelVVertexBuffer::kLockRead))
            return;
        if (list->HasBufferIndices() && list->LockIndexBuffer(CZelVVertexBuffer::kLockRead))
            indices = list->GetBufferIndices();
        // Same rule as in BindVertices: index values count from the heap's start, whereas an
        // unindexed draw starts at the list's own block.
        positions = indices != nullptr ? heap->GetVertices(heap->GetBaseHandle(list->GetVertexHandle()))
                                       : list->GetBufferVertices();
    }
    else
    {
        positions = list->GetVtxAry();
        if (list->GetIdxCount() > 0)
            indices = list->GetIndices();
    }
    long count = end - start;
    // As in the normal draw path, 0, 0 means the whole list; any other range is half-open.
    if (start == 0 && end == 0)
        count = long(indices != nullptr ? list->GetIdxCount() : list->GetVtxCount());
    if (positions != nullptr && count > 0)
    {
        // The other arrays are switched off through the cache rather than by direct GL calls, so
        // the next normal draw sees that it must enable them again.
        SetNormalArray(nullptr);
        SetColorArray(nullptr);
        for (int unit = 0; unit < m_nTextureUnits; ++unit)
            SetTexCoordArray(unit, nullptr, 2);
        glClientActiveTextureARB_Safe(GL_TEXTURE0_ARB);
        SetVertexArray(positions);
        if (indices != nullptr)
            glDrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, indices + start);
        else
            glDrawArrays(mode, GLint(start), GLsizei(count));
    }
    if (heap != nullptr)
    {
        if (indices != nullptr)
            list->UnlockIndexBuffer();
        list->UnlockVertexBuffer();
    }
}

// Leaves nothing of the pass behind in GL or in the caches, so the next pass, or other code using
// this GL context, starts with no arrays and no program of ours.
void CZelVOpenGLContext::PostPassCleanup()
{
    // Texture matrices may be edited between passes (between flushes of one frame): the next
    // pass sets them up again.
    m_bTextureMatricesDirty = 1;
    if (m_bPerfectMirrorBound)
        UnbindPerfectMirror();
    ResetVertexBuffers();
    if (m_pActiveShader != nullptr)
    {
        // The pointer must be cleared along with the program: if it kept its value,
        // PreRasterize_EnsureShaders would take the shader for bound and only refresh its
        // parameters.
        CZelVOpenGLShader::Unbind();
        m_pActiveShader = nullptr;
    }
}
