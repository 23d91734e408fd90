// Render states through the GL switch cache, matrices sent lazily, the projection helpers.
#include "zelOGLContext.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelOGLEngine.h"
#include "zelOGLMirrorPerfect.h"
#include "zelOGLStateCalls.h"
#include "zelOGLTexture.h"
#include "zelMath.h"
#include "zelString.h"
#include "zelVMaterial.h"
#include "zelVShader.h"
#include "zelVTexture.h"

#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_X
// The guard tests one name for all four faces. The values run consecutively, so
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + 4 used further down is 0x8519, the positive Z face.
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_X 0x8516
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Y 0x8517
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Y 0x8518
#endif
#ifndef GL_TEXTURE0_ARB
// Texture units are addressed by adding their index to this value, so unit 3 is 0x84C3.
#define GL_TEXTURE0_ARB 0x84C0
#endif

using namespace zelVideoNamespace;

namespace
{

// The matrix stack last selected; one for every context, as GL has one selector per thread.
EAstMatrixType g_eMatrixMode = ZEL_MATRIX_MODELVIEW;

// Maps a render state's blend number to the GL factor. Anything outside 2 to 7 falls to
// GL_SRC_ALPHA, so 1 relies on the default. 0 would land there too, but LoadRenderState takes 0 as
// "no blending" and does not ask.
GLenum BlendFactor(int factor)
{
    switch (factor)
    {
    case 2: return GL_ONE_MINUS_SRC_ALPHA;
    case 3: return GL_ONE;
    case 4: return GL_SRC_COLOR;
    case 5: return GL_ONE_MINUS_SRC_COLOR;
    case 6: return GL_DST_COLOR;
    case 7: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_SRC_ALPHA;
    }
}

// out = a × b, column-major (b applied first).
void Multiply(const float* a, const float* b, float* out)
{
    // The product is built in a local array and copied at the end, so out may be the same array as
    // a or b.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            result[c * 4 + r] = sum;
        }
    std::memcpy(out, result, sizeof(result));
}

// General 4 × 4 inverse (cofactors); false for a singular matrix.
bool Invert(const float* m, float* out)
{
    // out is written only after the determinant test, so it keeps its old contents when the result
    // is false. The test is for exactly zero; a nearly singular matrix still passes and gives very
    // large values.
    float inv[16];
    const float det = MatrixAdjugate(m, inv);
    if (det == 0.0f)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

// Multiplies a column-major matrix by a four-component point. w is carried through and no
// perspective divide is done; the local result lets out and p be the same array.
void TransformPoint(const float* m, const float* p, float* out)
{
    float result[4];
    for (int r = 0; r < 4; ++r)
        result[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    std::memcpy(out, result, sizeof(result));
}

// Prints the sixteen floats in memory order, so each group between bars is one column of the
// matrix, with the translation in the last. Returns buffer so the call can sit inside a log call.
const char* MatrixLine(char* buffer, std::size_t size, const char* prefix, const float* m)
{
    std::snprintf(buffer, size,
                  "%s| %.02f %.02f %.02f %.02f | %.02f %.02f %.02f %.02f | %.02f %.02f %.02f %.02f | %.02f %.02f "
                  "%.02f %.02f |",
                  prefix, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                  m[15]);
    return buffer;
}

} // namespace

// ---- The switch cache --------------------------------------------------------------------------

void CZelVOpenGLContext::Internal_GLEnableLighting(int on)
{
    // Any non-zero value becomes 1 first, since the cached flag is compared by value: a raw 5
    // against a stored 1 would look like a change. The other switches below do the same.
    on = on ? 1 : 0;
    if (m_pActiveAttribs->m_bLighting == on)
        return;
    zelOGLStateCalls::Enable(GL_LIGHTING, on != 0);
    m_pActiveAttribs->m_bLighting = on;
}

// Switches one light through the cache, whose array grows to the highest index asked for. Negative
// indices are ignored; an upper limit is not checked here.
void CZelVOpenGLContext::Internal_GLEnableLight(int index, int on)
{
    if (index < 0)
        return;
    on = on ? 1 : 0;
    T_ZELArray<int>& lights = m_pActiveAttribs->m_aLights;
    if (ZELDWORD(index) >= lights.GetSize())
    {
        const ZELDWORD old = lights.GetSize();
        lights.SetSize(ZELDWORD(index) + 1);
        // New slots start at 0, which matches GL's initial state of every light being off. Asking
        // for light 3 with one slot present makes four slots and clears 1 to 3; if the request was
        // "off", no GL call follows.
        for (ZELDWORD i = old; i < lights.GetSize(); ++i)
            lights[i] = 0;
    }
    if (lights[ZELDWORD(index)] == on)
        return;
    zelOGLStateCalls::Enable(GLenum(GL_LIGHT0 + index), on != 0);
    lights[ZELDWORD(index)] = on;
}

void CZelVOpenGLContext::Internal_GLEnableCullFace(int on)
{
    on = on ? 1 : 0;
    if (m_pActiveAttribs->m_bCullFace == on)
        return;
    zelOGLStateCalls::Enable(GL_CULL_FACE, on != 0);
    m_pActiveAttribs->m_bCullFace = on;
}

void CZelVOpenGLContext::Internal_GLCullFace(GLenum face)
{
    if (m_pActiveAttribs->m_eCullFace == face)
        return;
    zelOGLStateCalls::CullFace(face);
    m_pActiveAttribs->m_eCullFace = face;
}

void CZelVOpenGLContext::Internal_GLEnableBlend(int on)
{
    // m_bBlending is a master switch: while it is 0, a request to enable blending is turned into a
    // disable.
    on = (on && m_bBlending) ? 1 : 0;
    if (m_pActiveAttribs->m_bBlend == on)
        return;
    zelOGLStateCalls::Enable(GL_BLEND, on != 0);
    m_pActiveAttribs->m_bBlend = on;
}

void CZelVOpenGLContext::Internal_GLBlendFunc(GLenum source, GLenum destination)
{
    // With blending switched off, neither GL nor the cached factors change, so the cache goes on
    // describing what GL holds.
    if (!m_bBlending)
        return;
    // One GL call sets both factors, so it may be skipped only when both already match.
    if (m_pActiveAttribs->m_eBlendSource == source && m_pActiveAttribs->m_eBlendDestination == destination)
        return;
    zelOGLStateCalls::BlendFunc(source, destination);
    m_pActiveAttribs->m_eBlendSource = source;
    m_pActiveAttribs->m_eBlendDestination = destination;
}

void CZelVOpenGLContext::Internal_GLEnableDepthTest(int on)
{
    on = on ? 1 : 0;
    if (m_pActiveAttribs->m_bDepthTest == on)
        return;
    zelOGLStateCalls::Enable(GL_DEPTH_TEST, on != 0);
    m_pActiveAttribs->m_bDepthTest = on;
}

void CZelVOpenGLContext::Internal_GLDepthFunc(GLenum function)
{
    if (m_pActiveAttribs->m_eDepthFunc == function)
        return;
    zelOGLStateCalls::DepthFunc(function);
    m_pActiveAttribs->m_eDepthFunc = function;
}

void CZelVOpenGLContext::Internal_GLDepthMask(int on)
{
    on = on ? 1 : 0;
    if (m_pActiveAttribs->m_bDepthMask == on)
        return;
    zelOGLStateCalls::DepthMask(on != 0);
    m_pActiveAttribs->m_bDepthMask = on;
}

// Swaps the record that the switch cache compares against and returns the former one, so a caller
// can put it back. Null selects the context's own m_Attribs. No GL state is sent: the new record
// must already describe what GL holds, or later switches will be skipped wrongly. Only the pointer
// is kept, so the record must outlive its use.
CZelVOpenGLAttribs* CZelVOpenGLContext::SetActiveGLAttribs(CZelVOpenGLAttribs* attribs)
{
    CZelVOpenGLAttribs* previous = m_pActiveAttribs;
    m_pActiveAttribs = attribs != nullptr ? attribs : &m_Attribs;
    return previous;
}

// ---- Render states -----------------------------------------------------------------------------

void CZelVOpenGLContext::LoadRenderState(CZelVStateNode* state)
{
    // While shadows are rasterized the state is dropped entirely; it does not even become the
    // active render state.
    if (m_bRasterizingShadows || state == nullptr)
        return;
    SetActiveRenderState(state);

    // 0 draws both sides, 1 culls front faces and 2 culls back faces. Any other value leaves the
    // previous culling in force.
    switch (state->GetCull())
    {
    case 0: Internal_GLEnableCullFace(0); break;
    case 1:
        Internal_GLEnableCullFace(1);
        Internal_GLCullFace(GL_FRONT);
        break;
    case 2:
        Internal_GLEnableCullFace(1);
        Internal_GLCullFace(GL_BACK);
        break;
    default: break;
    }

    // This only notes the material; no texture is bound at this point.
    SelectMaterial(state->GetMaterial());

    const int source = int(state->GetSrcBlend());
    const int destination = int(state->GetDstBlend());
    // Blending needs both factors; a 0 on either side turns it off. Source 1 with destination 2
    // gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the usual transparency.
    if (source != 0 && destination != 0)
    {
        Internal_GLEnableBlend(1);
        Internal_GLBlendFunc(BlendFactor(source), BlendFactor(destination));
    }
    else
        Internal_GLEnableBlend(0);

    const int depth = int(state->GetDepth());
    // The number packs two switches: 0 is test and mask on, 1 is mask only, 2 is test only, 3 is
    // neither. Values outside the range keep the current depth setup.
    if (depth >= 0 && depth <= 3)
    {
        Internal_GLEnableDepthTest(depth == 0 || depth == 2);
        Internal_GLDepthMask(depth == 0 || depth == 1);
    }
    // A soft shadow map target overrides the state's own depth choice, so this block has to come
    // after it.
    if (m_nSoftShadowMapTarget != 0)
    {
        Internal_GLEnableDepthTest(1);
        Internal_GLDepthMask(1);
    }

    // Lighting value 0 is the lit case and sets material colours; other values set a plain vertex
    // colour. Neither branch switches GL_LIGHTING itself. Passing the address of r relies on the
    // four floats of Color4 lying next to each other.
    if (state->GetLighting() == 0)
    {
        const Color4 ambient = state->GetAmbient();
        const Color4 diffuse = state->GetDiffuse();
        const Color4 specular = state->GetSpecular();
        glMaterialfv(GL_FRONT, GL_AMBIENT, &ambient.r);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, &diffuse.r);
        glMaterialfv(GL_FRONT, GL_SPECULAR, &specular.r);
    }
    else
    {
        const Color4 ambient = state->GetAmbient();
        // The global ambient factor scales only the unlit colour, component by component: an
        // ambient red of 0.5 with a factor of 0.5 is sent as 0.25.
        const Color4& factor = GetGlobalAmbientFactor();
        glColor4f(ambient.r * factor.r, ambient.g * factor.g, ambient.b * factor.b, ambient.a * factor.a);
    }

    if (GetDebugState() == ZEL_VDEBUG_FRAMEINFO)
        TraceRenderState(state);
}

void CZelVOpenGLContext::TraceRenderState(const CZelVStateNode* state)
{
    char name[32];
    const char* materialName = "0";
    // A material without a name is shown by the low 32 bits of its address in hex, so different
    // materials can still be told apart in the trace. "0" stands for no material.
    if (CZelVMaterial* material = state->GetMaterial())
    {
        materialName = material->GetName();
        if (materialName == nullptr || materialName[0] == '\0')
        {
            std::snprintf(name, sizeof(name), "%08x", unsigned(reinterpret_cast<std::uintptr_t>(material)));
            materialName = name;
        }
    }
    // The buffer grows with the name, and the extra 256 bytes cover the fixed text and the five
    // numbers, so a long name does not cut off the fields after it.
    std::vector<char> line(std::strlen(materialName) + 256);
    std::snprintf(line.data(), line.size(),
                  "[S] Ostrane: Lighting = %d  Cull = %d  Mat = %s  srcblend = %d  dstblend = %d  depth = %d",
                  state->GetLighting(), int(state->GetCull()), materialName, int(state->GetSrcBlend()),
                  int(state->GetDstBlend()), int(state->GetDepth()));
    LogFrameInfoString(CZelString(line.data()));

    TraceOpenGLState("[S]");
}

// The GL side of a frame-info trace: what GL itself holds, tagged by the caller.
void CZelVOpenGLContext::TraceOpenGLState(const char* tag)
{
    // These values are asked of GL and not taken from the cache, so a trace shows any difference
    // between the two.
    GLint matrixMode = 0;
    GLint blendSource = 0;
    GLint blendDestination = 0;
    GLint depthFunction = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    char text[512];
    std::snprintf(text, sizeof(text),
                  "%s OpenGL : Lighting = %x  Cull = %x  MatrixMode = %x  srcblend = %x dstblend = %x  depth = %x", tag,
                  unsigned(glIsEnabled(GL_LIGHTING) ? 1 : 0), unsigned(glIsEnabled(GL_CULL_FACE) ? 1 : 0),
                  unsigned(matrixMode), unsigned(blendSource), unsigned(blendDestination), unsigned(depthFunction));
    LogFrameInfoString(CZelString(text));
    // The matrix lines carry "[S]" whichever trace asks for them.
    float matrix[16];
    // Matrices are sent only before a draw, so a trace made while a state is being loaded shows
    // the last ones sent, not those still pending.
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    LogFrameInfoString(CZelString(MatrixLine(text, sizeof(text), "[S] OpenGL Model Matrix : ", matrix)));
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    LogFrameInfoString(CZelString(MatrixLine(text, sizeof(text), "[S] OpenGL Projection Matrix : ", matrix)));
}

// Records the material for the next draw and raises m_bMaterialChanged if it differs. With
// textures disabled, every material counts as null. The pointer is stored without taking a
// reference, so the material must stay alive while selected.
void CZelVOpenGLContext::SelectMaterial(CZelVMaterial* material)
{
    if (!GetTexturesEnabled())
        material = nullptr;
    if (material == m_pSelectedMaterial)
        return;
    m_pSelectedMaterial = material;
    m_bMaterialChanged = 1;
}

// Takes one material reference for a model's use of it. The model is only tested for null, so the
// pairing itself is not recorded, and repeated calls add repeated references.
void CZelVOpenGLContext::AssociateMaterial(CZelVModel* model, CZelVMaterial* material)
{
    if (model != nullptr && material != nullptr)
        material->AddRef();
}

// Gives back the reference taken by AssociateMaterial. Calls must balance one for one; the null
// tests are the same, so a pair skipped there is skipped here too.
void CZelVOpenGLContext::UnassociateMaterial(CZelVModel* model, CZelVMaterial* material)
{
    if (model != nullptr && material != nullptr)
        material->Release();
}

// Binds on whichever texture unit is active. A null texture leaves the present binding alone,
// while a texture with no positive device handle binds GL's default texture 0.
void CZelVOpenGLContext::BindTexture(CZelVTexture* texture, int texEnv)
{
    if (texture == nullptr)
        return;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture->GetDeviceHandle() > 0 ? texture->GetDeviceHandle() : 0));
    // Slot 0 is a filler so that texEnv 1 to 5 can index directly; 3 gives GL_MODULATE. Other
    // values leave the unit's environment mode as it was.
    static const GLint kModes[] = {0, GL_REPLACE, GL_ADD, GL_MODULATE, GL_DECAL, GL_BLEND};
    if (texEnv >= 1 && texEnv <= 5)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kModes[texEnv]);
}

// ---- Matrices ----------------------------------------------------------------------------------

void CZelVOpenGLContext::Internal_MatrixMode(EAstMatrixType mode)
{
    // The table is indexed by the enum's value, so its order must follow EAstMatrixType. A mode
    // out of range changes neither GL nor the recorded selector.
    static const GLenum kModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
    if (int(mode) < 0 || int(mode) > 2)
        return;
    glMatrixMode(kModes[mode]);
    g_eMatrixMode = mode;
}

// Stores the pointer for the stack chosen by Internal_MatrixMode and sends nothing;
// PreRasterize_EnsureMatrices reads the floats later, so the array must live until then. Changes
// are detected by address, not by content: refilling the same array raises no flag. The texture
// pointer has no flag because the draw compares it with the one last used.
void CZelVOpenGLContext::Internal_LoadMatrix(const float* matrix)
{
    switch (g_eMatrixMode)
    {
    case ZEL_MATRIX_MODELVIEW:
        if (matrix != m_pModelView)
            m_bModelViewChanged = 1;
        m_pModelView = matrix;
        break;
    case ZEL_MATRIX_PROJECTION:
        if (matrix != m_pProjection)
            m_bProjectionChanged = 1;
        m_pProjection = matrix;
        break;
    case ZEL_MATRIX_TEXTURE: m_pPartitionTextureMatrices = matrix; break;
    }
}

void CZelVOpenGLContext::Internal_LoadAuxTextureMatrix(const float* matrices)
{
    // The shadow pass does not touch texture matrices, so a set arriving during it is ignored and
    // the earlier one stays. The pointer leads to 16 floats per texture unit.
    if (!m_bRasterizingShadows)
        m_pAuxTextureMatrices = matrices;
}

void CZelVOpenGLContext::ApplyMirrorMatrixToGL()
{
    // Each rotation turns the face's direction onto -Z, where a GL camera looks: for positive X,
    // 90 degrees about Y takes (1, 0, 0) to (0, 0, -1). Negative Z needs no turn and shares the
    // default with targets that are not cube faces. The rotation multiplies the current matrix, so
    // the model-view stack must be selected.
    switch (m_nRenderTarget)
    {
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X: glRotatef(90.0f, 0.0f, 1.0f, 0.0f); break;
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X: glRotatef(-90.0f, 0.0f, 1.0f, 0.0f); break;
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y: glRotatef(-90.0f, 1.0f, 0.0f, 0.0f); break;
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y: glRotatef(90.0f, 1.0f, 0.0f, 0.0f); break;
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X + 4: glRotatef(180.0f, 0.0f, 1.0f, 0.0f); break;
    default: break;
    }
}

// Builds the model-view for a render target. GL multiplies on the right, so vertices meet these
// steps in reverse: the mirror reflection first, then the view matrix, then the cube face
// rotation. An environment mirror uses its own view matrix in place of m_pModelView.
void CZelVOpenGLContext::ComposeRenderTargetModelView()
{
    glMatrixMode(GL_MODELVIEW);
    zelOGLStateCalls::LoadIdentity();
    ApplyMirrorMatrixToGL();
    if (GetRenderingEnvMirror())
        glMultMatrixf(GetEnvViewMatrix());
    else if (m_pModelView != nullptr)
        glMultMatrixf(m_pModelView);
    ApplyPerfectMirrorReflection();
}

void CZelVOpenGLContext::ApplyPerfectMirrorReflection()
{
    // The perfect mirror's view: the scene reflected about the horizontal mirror plane
    // y = -d, applied to the vertices before the model-view.
    if (m_pPerfectMirror == nullptr || !GetRenderingPerfectMirror() ||
        !m_pPerfectMirror->IsActiveRenderTarget(m_nRenderTarget))
        return;
    // The scale acts on the vertex before the translation, so y becomes -y - 2d. With d = -3 the
    // plane is y = 3, and a point at y = 5 goes to -5 + 6 = 1, just as far below the plane.
    glTranslatef(0.0f, -2.0f * GetMirrorPlane().d, 0.0f);
    glScalef(1.0f, -1.0f, 1.0f);
}

// Loads own × partition × aux into one unit's texture matrix, so a coordinate meets aux first and
// own last; null factors are left out. GL_TEXTURE must already be the matrix mode.
// m_nIdentityTextureMatrices holds one bit per unit, set while GL has the identity there: unit 2
// is bit value 4.
void CZelVOpenGLContext::LoadTextureMatrix(int unit, const float* own, const float* partition, const float* aux)
{
    const unsigned bit = 1u << unit;
    if (own == nullptr && partition == nullptr && aux == nullptr)
    {
        // An identity GL already holds is not sent again: each load makes the GL derive its
        // fixed-function state afresh at the next draw.
        if ((m_nIdentityTextureMatrices & bit) != 0)
            return;
        glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
        zelOGLStateCalls::LoadIdentity();
        m_nIdentityTextureMatrices |= bit;
        return;
    }
    // Each unit has its own texture matrix stack, so the unit has to be active before anything is
    // loaded.
    glActiveTextureARB_Safe(GLenum(GL_TEXTURE0_ARB + unit));
    if (own != nullptr)
        zelOGLStateCalls::LoadMatrix(own);
    else
        zelOGLStateCalls::LoadIdentity();
    if (partition != nullptr)
        glMultMatrixf(partition);
    if (aux != nullptr)
        glMultMatrixf(aux);
    // The bit must go once a real matrix is loaded, or a later request for the identity would be
    // skipped and this matrix would stay in use.
    m_nIdentityTextureMatrices &= ~bit;
}

// Sends the pending matrices to GL just before a draw and leaves the model-view stack selected.
// Model-view and projection go out when their flags are raised, or on every draw while a render
// target is set; texture matrices follow only outside the shadow pass.
void CZelVOpenGLContext::PreRasterize_EnsureMatrices(EZelMeshType meshType)
{
    if (m_bModelViewChanged || m_nRenderTarget != 0)
    {
        if (m_nRenderTarget != 0)
            ComposeRenderTargetModelView();
        else
        {
            glMatrixMode(GL_MODELVIEW);
            if (m_pModelView != nullptr)
                zelOGLStateCalls::LoadMatrix(m_pModelView);
            else
                zelOGLStateCalls::LoadIdentity();
            m_bModelViewChanged = 0;
        }
    }
    if (m_bProjectionChanged || m_nRenderTarget != 0)
    {
        glMatrixMode(GL_PROJECTION);
        if (m_pProjection != nullptr)
            zelOGLStateCalls::LoadMatrix(m_pProjection);
        else
            zelOGLStateCalls::LoadIdentity();
        m_bProjectionChanged = 0;
    }
    if (m_bRasterizingShadows)
    {
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    glMatrixMode(GL_TEXTURE);
    if (m_nSoftShadowBufferTarget != 0)
    {
        // The scene buffer's pass samples the shadow map on unit 0 untransformed.
        m_bTextureMatricesDirty = 1;
        glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
        zelOGLStateCalls::LoadIdentity();
        // Unit 0 now holds the identity, so its bit is set to keep the record true. The dirty flag
        // raised above makes the next ordinary draw rebuild the texture matrices.
        m_nIdentityTextureMatrices |= 1u;
        glMatrixMode(GL_MODELVIEW);
        g_eMatrixMode = ZEL_MATRIX_MODELVIEW;
        return;
    }
    // The texture matrices of the previous draw stand when nothing they are made of changed
    // (a run of one model's partitions): no unit is touched again.
    const int text = meshType == ZEL_MESH_TEXT ? 1 : 0;
    if (!m_bTextureMatricesDirty && !m_bMaterialChanged && m_nRenderTarget == 0 &&
        m_pSelectedMaterial == m_pTextureMatrixMaterial && m_pPartitionTextureMatrices == m_pTextureMatrixPartition &&
        m_pAuxTextureMatrices == m_pTextureMatrixAux && text == m_bTextureMatrixText)
    {
        glMatrixMode(GL_MODELVIEW);
        g_eMatrixMode = ZEL_MATRIX_MODELVIEW;
        return;
    }
    // These members are the key for the early return above: material, partition matrices,
    // auxiliary matrices and whether the mesh is text. Text belongs to the key because text meshes
    // leave out the partition matrices.
    m_bTextureMatricesDirty = 0;
    m_pTextureMatrixMaterial = m_pSelectedMaterial;
    m_pTextureMatrixPartition = m_pPartitionTextureMatrices;
    m_pTextureMatrixAux = m_pAuxTextureMatrices;
    m_bTextureMatrixText = text;
    int units = 0;
    if (m_pSelectedMaterial != nullptr)
    {
        const ZELDWORD layers = m_pSelectedMaterial->GetTextureCount();
        // Layers beyond the available units get no matrix. With 3 layers and 8 units, units 0 to 2
        // are loaded here and 3 to 7 are set to the identity by the loop below.
        units = int(layers < ZELDWORD(m_nTextureUnits) ? layers : ZELDWORD(m_nTextureUnits));
        for (int unit = 0; unit < units; ++unit)
        {
            const float* own = m_pSelectedMaterial->GetTexMatrix(ZELDWORD(unit));
            // The matrices lie one after another, 16 floats each, so unit 2 starts at float 32.
            const float* partition = meshType != ZEL_MESH_TEXT && m_pPartitionTextureMatrices != nullptr
                                         ? m_pPartitionTextureMatrices + unit * 16
                                         : nullptr;
            const float* aux = m_pAuxTextureMatrices != nullptr ? m_pAuxTextureMatrices + unit * 16 : nullptr;
            LoadTextureMatrix(unit, own, partition, aux);
        }
    }
    for (int unit = units; unit < m_nTextureUnits; ++unit)
        LoadTextureMatrix(unit, nullptr, nullptr, nullptr);
    // Unit 0 is made active again because the loop leaves whichever unit it loaded last.
    glActiveTextureARB_Safe(GL_TEXTURE0_ARB);
    glMatrixMode(GL_MODELVIEW);
    g_eMatrixMode = ZEL_MATRIX_MODELVIEW;
}

// Returns six normalized planes with normals pointing inward, in the space the model-view takes
// its input from. They are kept until m_bFrustumPlanesValid is cleared, which must happen when a
// matrix or the target changes. The array belongs to the context and is overwritten by the next
// computation.
const Plane4* CZelVOpenGLContext::GetFrustumPlanes()
{
    if (m_bFrustumPlanesValid)
        return m_FrustumPlanes;
    float modelView[16];
    const float* current = GetCurrentModelMatrix();
    if (m_nRenderTarget != 0)
    {
        // GL's own stack does the multiplication here, with the same steps as the draw. The saved
        // transform attribute restores the matrix mode, so g_eMatrixMode stays right. The matrix
        // must be popped before the attribute, while the model-view stack is still selected.
        glPushAttrib(GL_TRANSFORM_BIT);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        ApplyMirrorMatrixToGL();
        if (GetRenderingEnvMirror())
            glMultMatrixf(GetEnvViewMatrix());
        else if (current != nullptr)
            glMultMatrixf(current);
        ApplyPerfectMirrorReflection();
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glPopMatrix();
        glPopAttrib();
    }
    else if (current != nullptr)
        std::memcpy(modelView, current, sizeof(modelView));
    else
        std::memcpy(modelView, GetIdentityMatrix(), sizeof(modelView));
    const float* projection = GetCurrentProjMatrix() != nullptr ? GetCurrentProjMatrix() : GetIdentityMatrix();
    float c[16];
    Multiply(projection, modelView, c);
    // Row i of the column-major matrix: c[i], c[4 + i], c[8 + i], c[12 + i].
    auto row = [&c](int i, int k) { return c[k * 4 + i]; };
    // A clip-space point is inside when -w <= x, y, z <= w, so each plane is row 3 plus or minus
    // another row. The order is right, left, bottom, top, far, near. With identity matrices the
    // first plane is (-1, 0, 0, 1): x = 0.5 gives 0.5, inside, and x = 2 gives -1, outside.
    const int kRows[6] = {0, 0, 1, 1, 2, 2};
    const float kSigns[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    for (int p = 0; p < 6; ++p)
    {
        float plane[4];
        for (int k = 0; k < 4; ++k)
            plane[k] = row(3, k) + kSigns[p] * row(kRows[p], k);
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // All four values are divided by the normal's length, so plugging in a point gives its
        // true distance. A plane with a zero normal is left as it is.
        if (length > 0.0f)
            for (float& value : plane)
                value /= length;
        m_FrustumPlanes[p] = Plane4{plane[0], plane[1], plane[2], plane[3]};
    }
    m_bFrustumPlanesValid = 1;
    return m_FrustumPlanes;
}

// Projects a point to window coordinates using the viewport GL currently has, so a context must be
// current. Null matrices count as the identity, and the floats are widened because gluProject
// takes doubles.
void CZelVOpenGLContext::ProjectToWindow(const VTriple& point, const float* projection, const float* modelView,
                                         VTriple& out)
{
    GLdouble model[16];
    GLdouble project[16];
    const float* m = modelView != nullptr ? modelView : GetIdentityMatrix();
    const float* p = projection != nullptr ? projection : GetIdentityMatrix();
    for (int i = 0; i < 16; ++i)
    {
        model[i] = m[i];
        project[i] = p[i];
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0.0;
    GLdouble y = 0.0;
    GLdouble z = 0.0;
    gluProject(point.x, point.y, point.z, model, project, viewport, &x, &y, &z);
    out.x = float(x);
    // GL counts y from the bottom, while the result counts from the top: in a viewport 600 high,
    // 100 becomes 500.
    out.y = float(viewport[3] - y);
    out.z = float(z);
}

void CZelVOpenGLContext::ProjectToWindow(const PolyVert& point, const float* projection, const float* modelView,
                                         VTriple& out)
{
    ProjectToWindow(point.pos, projection, modelView, out);
}

// Gives the unit direction, without an origin, of the ray through a view position, where x and y
// run from -1 to 1 as in clip space. out is left untouched for a null argument or a model-view
// that cannot be inverted.
void CZelVOpenGLContext::GetRayFromViewport(float x, float y, VTriple* out, const float* projection,
                                            const float* modelView, float zNear, float zFar)
{
    if (out == nullptr || projection == nullptr || modelView == nullptr)
        return;
    float sx = 0.0f;
    float sy = 0.0f;
    // Element 15 is 1 in an orthographic projection and 0 in a perspective one. Orthographic rays
    // are parallel, so the slopes stay 0 and x and y have no effect. In perspective, x = 0.75 with
    // projection[0] = 1.5 gives a slope of 0.5, which is 1 unit sideways at a depth of 2.
    if (projection[15] != 1.0f)
    {
        sx = x / projection[0];
        sy = y / projection[5];
    }
    float inverse[16];
    if (!Invert(modelView, inverse))
        return;
    // The eye looks down -Z, hence the negated depths. Both points lie on the same ray, and the
    // inverse model-view carries them out of eye space.
    const float nearPoint[4] = {sx * zNear, sy * zNear, -zNear, 1.0f};
    const float farPoint[4] = {sx * zFar, sy * zFar, -zFar, 1.0f};
    float a[4];
    float b[4];
    TransformPoint(inverse, nearPoint, a);
    TransformPoint(inverse, farPoint, b);
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Equal zNear and zFar make the two points coincide; the direction then stays zero instead of
    // being divided by zero.
    if (length > 0.0f)
        for (float& value : d)
            value /= length;
    *out = VTriple{d[0], d[1], d[2]};
}

// ---- Device binding and the draw path's entry points --------------------------------------------

void CZelVOpenGLContext::BindUnboundMaterial(CZelVMaterial* material)
{
    // Uploading needs a current GL context, so without one the call does nothing and can be made
    // again later.
    if (material == nullptr || glXGetCurrentContext() == nullptr)
        return;
    for (ZELDWORD layer = 0; layer < material->GetTextureCount(); ++layer)
        BindTextureToDevice(material->GetTexture(layer), material);
    BindTextureToDevice(material->GetNormalMap(), material);
    CZelVideoEngine* engine = GetEngine();
    if (engine->GetShadersEnabled() && engine->SupportsShaders() && material->GetEnableShaders() &&
        material->GetShader() == nullptr)
    {
        // A cached pair comes back with a reference for the caller; a new one shares the
        // engine list's reference, which must stay.
        const bool cached =
            engine->GetShader(material->GetVertexShaderScript(), material->GetPixelShaderScript()) != nullptr;
        // The lookup above has to come before this call, since it tells an existing pair from one
        // created here. If creation fails, the material keeps no shader and a later call tries
        // again.
        CZelVShader* shader = engine->CreateShader(CZelString(material->GetName()), material->GetVertexShaderScript(),
                                                   material->GetPixelShaderScript());
        if (shader != nullptr)
        {
            material->SetShader(shader);
            if (cached)
                shader->Release();
        }
    }
}

void CZelVOpenGLContext::BindTextureToDevice(CZelVTexture* texture, CZelVMaterial* material)
{
    // The cast yields null both for a null texture and for one of another class, so empty layers
    // and a missing normal map can be passed in without a test.
    if (auto* own = dynamic_cast<CZelVOpenGLTexture*>(texture))
        own->Upload(this, material);
}
