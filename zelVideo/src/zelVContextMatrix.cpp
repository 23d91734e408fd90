// The context's matrix stacks. Every matrix that becomes current lives in its own block of the
// mode's per-frame pool and is never written again, so queued draws can keep pointers to it.
#include <cmath>
#include <cstring>

#include "zelFixedMemMgr.h"
#include "zelVContext.h"

using namespace zelVideoNamespace;

namespace
{

// The mode values index the pools, current pointers and stacks directly, and the loops below run
// over 0, 1 and 2, so the three constants must stay within that range with modelview lowest and
// texture highest, as the range checks assume.
constexpr int kModelView = ZEL_MATRIX_MODELVIEW;
constexpr int kProjection = ZEL_MATRIX_PROJECTION;
constexpr int kTexture = ZEL_MATRIX_TEXTURE;

void SetIdentity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The viewing rotation of LookAt: forward f, side s = f × up, true up u = s × f.
void LookAtRotation(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                    float upY, float upZ, float out[16])
{
    float f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // When eye and centre coincide the length is zero; skipping the division leaves f zero instead
    // of filling the matrix with NaN.
    if (fl != 0.0f)
        for (float& v : f)
            v /= fl;
    float up[3] = {upX, upY, upZ};
    const float ul = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    if (ul != 0.0f)
        for (float& v : up)
            v /= ul;
    const float s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    std::memset(out, 0, 16 * sizeof(float));
    // The rows are s, u and -f, so the viewing direction lands on negative z. With the eye at the
    // origin, centre (0, 0, -1) and up (0, 1, 0), s is (1, 0, 0), u is (0, 1, 0) and the result is
    // the identity.
    out[0] = s[0];
    out[1] = u[0];
    out[2] = -f[0];
    out[4] = s[1];
    out[5] = u[1];
    out[6] = -f[1];
    out[8] = s[2];
    out[9] = u[2];
    out[10] = -f[2];
    out[15] = 1.0f;
}

// out = a × b in the stored column-major convention (b acts first).
void Multiply(const float* a, const float* b, float* out)
{
    // Here r picks the column and c the row of the result. An element of out is written while a
    // and b are still being read, so out must not overlap either of them; MatMul multiplies into a
    // local array for that reason.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int i = 0; i < 4; ++i)
                sum += b[r * 4 + i] * a[i * 4 + c];
            out[r * 4 + c] = sum;
        }
}

} // namespace

// Taking a block does not make it current. Callers fill it first and then pass its index, the
// block count minus one, to MakeCurrent.
float* CZelVContext::NewMatrixBlock(int mode)
{
    return static_cast<float*>(m_pMatrixPool[mode]->Allocate());
}

void CZelVContext::MakeCurrent(int mode, int unit, int index)
{
    // Texture units have an index each, so two units can be current in different blocks; modelview
    // and projection use unit 0 only.
    m_nCurrentIndex[mode][unit] = index;
    float* block = static_cast<float*>(m_pMatrixPool[mode]->GetBlock(index));
    if (mode == kTexture)
    {
        // Unit u's matrix is the u-th matrix of its block; the pointer follows the active unit.
        if (unit == int(m_nActiveUnit))
            m_pCurrentMatrix[kTexture] = block + 16 * unit;
    }
    else
    {
        m_pCurrentMatrix[mode] = block;
    }
}

void CZelVContext::ResetMatrices()
{
    for (int mode = 0; mode < 3; ++mode)
    {
        // The pool is emptied first so that the block taken next is block 0, which the indices and
        // pointers set below rely on. Pointers to matrices handed out earlier are stale from here
        // on.
        m_pMatrixPool[mode]->FreeAll();
        float* block = NewMatrixBlock(mode);
        // A texture block has room for one matrix per unit, and all units start out sharing block
        // 0, so each slot needs its identity.
        const int matrices = mode == kTexture ? kTextureUnits : 1;
        for (int i = 0; i < matrices; ++i)
            SetIdentity(block + 16 * i);
        for (int unit = 0; unit < kTextureUnits; ++unit)
        {
            m_nCurrentIndex[mode][unit] = 0;
            m_nUntransformMark[mode][unit] = -1;
        }
    }
    // Saved matrices point into the emptied pools: a pop after the frame must not bring them back.
    for (T_ZELArray<float*>& stack : m_aMatrixStack)
        stack.Clear();
    m_nActiveUnit = 0;
    m_pCurrentMatrix[kModelView] = static_cast<float*>(m_pMatrixPool[kModelView]->GetBlock(0));
    m_pCurrentMatrix[kProjection] = static_cast<float*>(m_pMatrixPool[kProjection]->GetBlock(0));
    m_pCurrentMatrix[kTexture] = static_cast<float*>(m_pMatrixPool[kTexture]->GetBlock(0));
    m_bFrustumPlanesValid = 0;
}

void CZelVContext::SetMatrixMode(EAstMatrixType mode)
{
    m_eMatrixMode = mode;
}

EAstMatrixType CZelVContext::GetMatrixMode()
{
    return m_eMatrixMode;
}

void CZelVContext::SetMatrix(EAstMatrixType mode, const float m[16])
{
    if (mode < kModelView || mode > kTexture || m == nullptr)
        return;
    // Copied before the block is taken: m may be a block of this very pool.
    float copy[16];
    std::memcpy(copy, m, sizeof(copy));
    float* block = NewMatrixBlock(mode);
    // The active unit picks the slot to write: unit 2 fills floats 32 to 47 of the new block, and
    // MakeCurrent and GetCurrentTextureMatrix apply the same offset of 16 floats per unit.
    const int unit = mode == kTexture ? int(m_nActiveUnit) : 0;
    if (mode == kTexture)
    {
        // The other three slots of a texture block are never read through this unit; keep them
        // defined all the same.
        for (int i = 0; i < kTextureUnits; ++i)
            SetIdentity(block + 16 * i);
    }
    std::memcpy(block + 16 * unit, copy, sizeof(copy));
    MakeCurrent(mode, unit, m_pMatrixPool[mode]->GetBlockCount() - 1);
    // The frustum planes depend on modelview and projection, so a change to either drops them,
    // while a texture matrix leaves them valid.
    if (mode != kTexture)
        m_bFrustumPlanesValid = 0;
}

float* CZelVContext::GetMatrix(EAstMatrixType mode) const
{
    if (mode < kModelView || mode > kTexture)
        return nullptr;
    return m_pCurrentMatrix[mode];
}

// Works for a unit that is not active, because it goes through the unit's own block index and not
// through m_pCurrentMatrix.
float* CZelVContext::GetCurrentTextureMatrix(unsigned long unit) const
{
    if (unit >= unsigned(kTextureUnits))
        return nullptr;
    float* block = static_cast<float*>(m_pMatrixPool[kTexture]->GetBlock(m_nCurrentIndex[kTexture][unit]));
    return block + 16 * unit;
}

unsigned long CZelVContext::GetActiveMatrixUnit() const
{
    return m_eMatrixMode == ZEL_MATRIX_TEXTURE ? m_nActiveUnit : 0;
}

void CZelVContext::SetActiveMatrixUnit(unsigned long unit)
{
    if (unit >= unsigned(kTextureUnits))
        return;
    m_nActiveUnit = unit;
    // The single texture pointer has to follow the unit, or GetMatrix and MatMul would go on
    // reading the matrix of the previous one.
    m_pCurrentMatrix[kTexture] = GetCurrentTextureMatrix(unit);
}

void CZelVContext::MatMul(const float m[16])
{
    if (m == nullptr)
        return;
    float product[16];
    // The new matrix goes on the right, so it acts on a point before everything already
    // accumulated. The product then gets a fresh block through SetMatrix, leaving the old current
    // matrix intact for whoever points to it.
    Multiply(m_pCurrentMatrix[m_eMatrixMode], m, product);
    SetMatrix(m_eMatrixMode, product);
}

void CZelVContext::Translate(float x, float y, float z)
{
    float m[16];
    SetIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    MatMul(m);
}

// The angle goes straight to cos and sin, so it is in radians, and the axis is used as given, so
// it must have unit length. A quarter turn about (0, 0, 1) gives m[1] = 1 and m[4] = -1, which
// takes the x axis to the y axis.
void CZelVContext::Rotate(float angle, float x, float y, float z)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    float m[16] = {};
    m[0] = c + t * x * x;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = c + t * y * y;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = c + t * z * z;
    m[15] = 1.0f;
    MatMul(m);
}

void CZelVContext::Scale(float x, float y, float z)
{
    float m[16] = {};
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1.0f;
    MatMul(m);
}

void CZelVContext::LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                          float upY, float upZ)
{
    float m[16];
    LookAtRotation(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ, m);
    MatMul(m);
    // Multiplied in after the rotation and therefore applied before it: points are first moved so
    // that the eye is the origin, then turned.
    Translate(-eyeX, -eyeY, -eyeZ);
}

void CZelVContext::Perspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // Half the field of view in radians: 90 degrees gives a quarter of pi, for which g is 1. A
    // zero angle, a zero aspect or equal near and far distances would divide by zero.
    const float h = fovyDegrees * 3.1415927f / 180.0f * 0.5f;
    const float g = std::cos(h) / std::sin(h);
    float m[16] = {};
    m[0] = g / aspect;
    m[5] = g;
    // Near maps to -1 and far to 1 after the division by w, which m[11] makes equal to -z. With
    // near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1, z = -3 gives 3 / 3.
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[11] = -1.0f;
    m[14] = 2.0f * zNear * zFar / (zNear - zFar);
    const EAstMatrixType previous = m_eMatrixMode;
    m_eMatrixMode = ZEL_MATRIX_PROJECTION;
    // Replaces the projection instead of multiplying into it, whatever mode the caller had
    // selected.
    SetMatrix(ZEL_MATRIX_PROJECTION, m);
    m_eMatrixMode = previous;
}

void CZelVContext::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    float m[16] = {};
    // Each pair of bounds must differ. With left 0 and right 800, m[0] is 0.0025 and m[12] is -1,
    // so x = 0 maps to -1 and x = 800 to 1.
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    m[15] = 1.0f;
    const EAstMatrixType previous = m_eMatrixMode;
    m_eMatrixMode = ZEL_MATRIX_PROJECTION;
    SetMatrix(ZEL_MATRIX_PROJECTION, m);
    m_eMatrixMode = previous;
}

void CZelVContext::IdentityTransform()
{
    SetMatrix(m_eMatrixMode, m_IdentityMatrices);
}

void CZelVContext::AllIdentityTransforms(int reset)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        const int unit = mode == kTexture ? int(m_nActiveUnit) : 0;
        const int index = reset != 0 ? 0 : m_pMatrixPool[mode]->GetBlockCount() - 1;
        MakeCurrent(mode, unit, index);
    }
}

void CZelVContext::Untransform(unsigned long count)
{
    const int current = m_nCurrentIndex[kModelView][0];
    // A count above the current index would reach below block 0, so such a request changes
    // nothing.
    if (count == 0 || count > unsigned(current))
        return;
    int& mark = m_nUntransformMark[kModelView][0];
    if (mark == current)
    {
        // Nothing was written since the last undo: only the mark moves back.
        mark -= int(count);
        return;
    }
    const float* earlier = static_cast<const float*>(m_pMatrixPool[kModelView]->GetBlock(current - int(count)));
    float* block = NewMatrixBlock(kModelView);
    std::memcpy(block, earlier, 16 * sizeof(float));
    MakeCurrent(kModelView, 0, m_pMatrixPool[kModelView]->GetBlockCount() - 1);
    mark = m_nCurrentIndex[kModelView][0];
    m_bFrustumPlanesValid = 0;
}

void CZelVContext::PushMatrix()
{
    if (m_eMatrixMode == ZEL_MATRIX_TEXTURE)
    {
        // Texture mode saves one pointer for every unit, in ascending order, and PopMatrix depends
        // on both the number and the order. Pointers are enough because SetMatrix writes new
        // blocks.
        for (unsigned long unit = 0; unit < unsigned(kTextureUnits); ++unit)
            m_aMatrixStack[kTexture].Add(GetCurrentTextureMatrix(unit));
        return;
    }
    m_aMatrixStack[m_eMatrixMode].Add(m_pCurrentMatrix[m_eMatrixMode]);
}

void CZelVContext::PopMatrix()
{
    T_ZELArray<float*>& stack = m_aMatrixStack[m_eMatrixMode];
    if (m_eMatrixMode != ZEL_MATRIX_TEXTURE)
    {
        if (stack.GetSize() == 0)
            return;
        float* top = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        // The saved matrix is copied into a new block, so the popped matrix becomes the newest one
        // and the frustum planes are dropped as for any other change.
        SetMatrix(m_eMatrixMode, top);
        return;
    }
    if (stack.GetSize() < ZELDWORD(kTextureUnits))
        return;
    const unsigned long active = m_nActiveUnit;
    for (unsigned long unit = 0; unit < unsigned(kTextureUnits); ++unit)
    {
        SetActiveMatrixUnit(unit);
        // Each removal shortens the stack by one while the distance from its end shrinks by one,
        // so the position stays put. With four units and eight entries it is 8 - 4, 7 - 3, 6 - 2
        // and 5 - 1, that is 4 each time.
        const ZELDWORD at = stack.GetSize() - ZELDWORD(kTextureUnits - unit);
        float* saved = stack[at];
        stack.RemoveAt(at);
        SetMatrix(ZEL_MATRIX_TEXTURE, saved);
    }
    // SetMatrix writes to the active unit, so the loop had to switch units; the caller's choice is
    // put back here.
    SetActiveMatrixUnit(active);
}

void CZelVContext::SetEnvTexCubeRay(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                                    float upX, float upY, float upZ)
{
    if (!m_bRenderingEnvCube)
        return;
    float rotation[16];
    LookAtRotation(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ, rotation);
    float translation[16];
    SetIdentity(translation);
    translation[12] = -eyeX;
    translation[13] = -eyeY;
    translation[14] = -eyeZ;
    // The same view as LookAt, but built from scratch in its own matrix, so neither the current
    // matrices nor the stacks are touched.
    Multiply(rotation, translation, m_EnvViewMatrix);
}

float* CZelVContext::AllocateNewRenderMatrix()
{
    return static_cast<float*>(m_pRenderMatrixPool->Allocate());
}

float* CZelVContext::AllocateNewRenderTextureMatrix()
{
    return static_cast<float*>(m_pRenderTextureMatrixPool->Allocate());
}
