// The render context's construction, render-state interface, state stack and settings.
#include "zelVContext.h"

#include <cstring>

#include "zelContigMemMgr.h"
#include "zelFixedMemMgr.h"
#include "zelModule.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVPass1Node.h"
#include "zelVPass2Tree.h"
#include "zelVPass3Node.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace
{

// Element sizes of the five vertex pool kinds: positions, normals, texture coordinates,
// colours, indices.
constexpr std::size_t kVertexPoolElement[5] = {12, 12, 8, 16, 2};
// Text records are carved from the text position pools, which start large enough for a screen
// of prints.
constexpr int kTextPoolInitial = 2048;

// The fields a draw depends on, without touching reference counts or lists.
void CopyStateFields(CZelVStateNode& target, const CZelVStateNode& source)
{
    // Goes through the setters instead of Copy because the current state holds its material
    // uncounted, while a stack entry counts it.
    target.SetAmbient(source.GetAmbient());
    target.SetDiffuse(source.GetDiffuse());
    target.SetSpecular(source.GetSpecular());
    target.SetLighting(source.GetLighting());
    target.SetCull(source.GetCull());
    target.SetDepth(source.GetDepth());
    target.SetSrcBlend(source.GetSrcBlend());
    target.SetDstBlend(source.GetDstBlend());
    target.SetMaterial(source.GetMaterial());
}

} // namespace

// The constructing thread becomes the one that may draw; AssertInValidThread compares against it
// later. The second context argument is ignored.
CZelVContext::CZelVContext(CZelVideoEngine* engine, CZelVContext*)
    : m_nCreatorThread(zelGetCurrentThreadID()), m_pEngine(engine)
{
    // Every stack entry is created once here and reused by PushState, so pushing copies into an
    // existing node and allocates none.
    for (CZelVStateNode*& entry : m_StateStack)
        entry = new CZelVStateNode();
    m_pShadowTree1 = std::make_unique<T_ZELVPass2Tree>(this);
    m_pShadowTree2 = std::make_unique<T_ZELVPass2Tree>(this);
    // The active shadow nodes start as the trees' own nodes, so the trees must exist first.
    // SetActivePass2Node and SetActivePass4Node can point them elsewhere later.
    m_pActivePass2 = m_pShadowTree1->GetNode();
    m_pActivePass4 = m_pShadowTree2->GetNode();
    for (int kind = 0; kind < 5; ++kind)
        for (int pass = 0; pass < kPassIndexCount; ++pass)
            for (int type = 0; type < kMeshTypeCount; ++type)
            {
                const int initial = kind == 0 && type == ZEL_MESH_TEXT ? kTextPoolInitial : 1;
                m_VertexPools[kind][pass][type] = std::make_unique<CZelContigMemMgr>(kVertexPoolElement[kind], initial);
            }
    for (int i = 0; i < 4; ++i)
    {
        // Four 4x4 identities lie end to end, 16 floats apart. Only the diagonals are written, so
        // the other elements must already be zero.
        float* m = m_IdentityMatrices + 16 * i;
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    std::memcpy(m_EnvViewMatrix, m_IdentityMatrices, sizeof(m_EnvViewMatrix));
    m_pMatrixPool[ZEL_MATRIX_MODELVIEW] = std::make_unique<CZelFixedMemMgr>(16 * sizeof(float), 512);
    m_pMatrixPool[ZEL_MATRIX_PROJECTION] = std::make_unique<CZelFixedMemMgr>(16 * sizeof(float), 512);
    // A texture entry is 64 floats, four matrices of 16, where the modelview and projection
    // entries hold one matrix each.
    m_pMatrixPool[ZEL_MATRIX_TEXTURE] = std::make_unique<CZelFixedMemMgr>(64 * sizeof(float), 512);
    m_pRenderMatrixPool = std::make_unique<CZelFixedMemMgr>(16 * sizeof(float), 128);
    m_pRenderTextureMatrixPool = std::make_unique<CZelFixedMemMgr>(64 * sizeof(float), 128);
    ResetMatrices();
    m_CurrentState.Reset();
    m_DeviceStateNode.Reset();
    // The device state starts at the embedded node, which outlives the frame pools. FlushToDevice
    // brings the pointer back to it before per-draw nodes are dropped.
    m_pDeviceState = &m_DeviceStateNode;
}

CZelVContext::~CZelVContext()
{
    // A context destroyed inside its frame must not leave loaders waiting for ever.
    if (m_bHoldsRenderControl && m_pEngine != nullptr)
        m_pEngine->ReleaseRenderControl();
    // Owned members go in this order: shadow trees, pools, state stack, pass nodes.
    m_pShadowTree1.reset();
    m_pShadowTree2.reset();
    for (auto& kind : m_VertexPools)
        for (auto& pass : kind)
            for (std::unique_ptr<CZelContigMemMgr>& pool : pass)
                pool.reset();
    for (std::unique_ptr<CZelFixedMemMgr>& pool : m_pMatrixPool)
        pool.reset();
    m_pRenderMatrixPool.reset();
    m_pRenderTextureMatrixPool.reset();
    for (CZelVStateNode*& entry : m_StateStack)
    {
        // Released and not deleted, since state nodes are reference counted; this also gives up
        // the material an entry may still count from an earlier push.
        entry->Release();
        entry = nullptr;
    }
    m_aPass1Pool.clear();
    m_aPass3Pool.clear();
    // The embedded nodes hold their materials uncounted.
    m_CurrentState.Reset();
    m_DeviceStateNode.Reset();
}

int CZelVContext::AssertInValidThread()
{
    return zelGetCurrentThreadID() == m_nCreatorThread ? 1 : 0;
}

void CZelVContext::SetRenderDevice(ZELHDC) {}

void CZelVContext::EnableLighting(int on)
{
    // A locked group keeps its value: the call is dropped silently and no change is marked. The
    // other setters guarded by m_nLockMask behave the same way.
    if (m_nLockMask & ZEL_STATE_LIGHTING)
        return;
    // The bit is set even if the value stays the same. The next DrawPolygon then computes a new
    // per-draw state and looks up its pass node again.
    m_nChangedMask |= ZEL_STATE_LIGHTING;
    // The stored value is inverted: 0 means lighting is on. CallMeshPartition relies on this when
    // it decides whether a list takes part in shadows.
    m_CurrentState.SetLighting(on != 0 ? 0 : 1);
}

void CZelVContext::EnableTextures(int on)
{
    m_bTexturesEnabled = on;
}

void CZelVContext::CullFace(ECullState cull)
{
    if (m_nLockMask & ZEL_STATE_CULL)
        return;
    m_nChangedMask |= ZEL_STATE_CULL;
    m_CurrentState.SetCull(cull);
}

void CZelVContext::DepthFunc(EDepthState depth)
{
    if (m_nLockMask & ZEL_STATE_DEPTH)
        return;
    m_nChangedMask |= ZEL_STATE_DEPTH;
    m_CurrentState.SetDepth(depth);
}

void CZelVContext::SrcBlendFunc(EBlendState blend)
{
    if (m_nLockMask & ZEL_STATE_SRCBLEND)
        return;
    m_nChangedMask |= ZEL_STATE_SRCBLEND;
    m_CurrentState.SetSrcBlend(blend);
}

void CZelVContext::DstBlendFunc(EBlendState blend)
{
    if (m_nLockMask & ZEL_STATE_DSTBLEND)
        return;
    m_nChangedMask |= ZEL_STATE_DSTBLEND;
    m_CurrentState.SetDstBlend(blend);
}

// The current state keeps the pointer without counting a reference, so the material has to stay
// alive for as long as it is current.
void CZelVContext::SetMaterial(CZelVMaterial* material)
{
    if (m_nLockMask & ZEL_STATE_MATERIAL)
        return;
    m_nChangedMask |= ZEL_STATE_MATERIAL;
    m_CurrentState.SetMaterial(material);
}

// Reads the colours of the current state, not those of the material object. Null outputs are
// skipped, and an unknown selector leaves all four outputs untouched.
void CZelVContext::GetMaterialColor(EMatClrType which, float* r, float* g, float* b, float* a) const
{
    Color4 colour;
    switch (which)
    {
    case ZEL_MATCLR_AMBIENT: colour = m_CurrentState.GetAmbient(); break;
    case ZEL_MATCLR_DIFFUSE: colour = m_CurrentState.GetDiffuse(); break;
    case ZEL_MATCLR_SPECULAR: colour = m_CurrentState.GetSpecular(); break;
    default: return;
    }
    if (r != nullptr)
        *r = colour.r;
    if (g != nullptr)
        *g = colour.g;
    if (b != nullptr)
        *b = colour.b;
    if (a != nullptr)
        *a = colour.a;
}

// The three colours share one lock bit and one changed bit, so locking colours freezes ambient,
// diffuse and specular together.
void CZelVContext::SetMaterialColor(EMatClrType which, float r, float g, float b, float a)
{
    if (m_nLockMask & ZEL_STATE_COLORS)
        return;
    const Color4 colour{r, g, b, a};
    switch (which)
    {
    case ZEL_MATCLR_AMBIENT: m_CurrentState.SetAmbient(colour); break;
    case ZEL_MATCLR_DIFFUSE: m_CurrentState.SetDiffuse(colour); break;
    case ZEL_MATCLR_SPECULAR: m_CurrentState.SetSpecular(colour); break;
    default: return;
    }
    // Marked after the switch, so an unknown selector returns without forcing a new draw state.
    m_nChangedMask |= ZEL_STATE_COLORS;
}

void CZelVContext::PushState()
{
    // A push past the end is refused and counted, so that its pop is refused too and the pairs
    // around it still match.
    if (m_nStateDepth >= kStateStackDepth)
    {
        ++m_nRefusedPushes;
        return;
    }
    // The entry holds a counted reference while it keeps the material, the current state none.
    m_StateStack[m_nStateDepth]->Copy(&m_CurrentState, 0);
    // The depth is the index of the next free entry, which is why PopState lowers it before
    // reading.
    ++m_nStateDepth;
}

void CZelVContext::PopState()
{
    // Refused pushes are the innermost ones, so their pops come first. After two pushes on a full
    // stack, two pops only lower this counter and the third restores a state.
    if (m_nRefusedPushes > 0)
    {
        --m_nRefusedPushes;
        return;
    }
    // A pop without a matching push changes nothing.
    if (m_nStateDepth <= 0)
        return;
    --m_nStateDepth;
    CopyStateFields(m_CurrentState, *m_StateStack[m_nStateDepth]);
    // Any group may differ from the restored values, so all are marked changed. The lock mask is
    // not consulted: locked groups are restored too.
    m_nChangedMask = ZEL_STATE_ALL;
}

// What is already queued must be drawn with the old fog setting, because fog is not part of the
// per-draw state; hence the flush before the assignment. The flush also ends render state and mesh
// locks. The other fog setters, light mapping and the shadow mode follow the same order.
void CZelVContext::EnableFog(int on)
{
    Flush(nullptr);
    m_bFog = on;
}

void CZelVContext::SetFogMode(EFogMode mode)
{
    Flush(nullptr);
    m_eFogMode = mode;
}

void CZelVContext::SetFogDensity(float density)
{
    Flush(nullptr);
    m_fFogDensity = density;
}

void CZelVContext::SetFogStart(float start)
{
    Flush(nullptr);
    m_fFogStart = start;
}

void CZelVContext::SetFogEnd(float end)
{
    Flush(nullptr);
    m_fFogEnd = end;
}

void CZelVContext::SetFogQuality(EFogQuality quality)
{
    Flush(nullptr);
    m_eFogQuality = quality;
}

void CZelVContext::SetFogColor(const Color4& colour)
{
    Flush(nullptr);
    m_FogColor = colour;
}

void CZelVContext::EnableLightMapping(int on)
{
    Flush(nullptr);
    m_bLightMapping = on;
}

void CZelVContext::SetShadowMode(EShadowMode mode)
{
    Flush(nullptr);
    m_eShadowMode = mode;
}

CZelVFont* CZelVContext::GetDefaultFont()
{
    return m_pDefaultFont;
}

CZelVFont* CZelVContext::GetFont()
{
    return m_pFont;
}

// Returns the old font so that a caller can put it back. No flush is needed: text picks up the
// font's material when it is queued.
CZelVFont* CZelVContext::SetFont(CZelVFont* font)
{
    CZelVFont* previous = m_pFont;
    m_pFont = font;
    return previous;
}

int CZelVContext::SetFontStyle(int style)
{
    const int previous = m_nFontStyle;
    m_nFontStyle = style;
    return previous;
}

// Read when a draw is queued, where NoteMirrorMaterial decides whether to request a mirror pass.
// Draws queued earlier keep the request they made.
void CZelVContext::EnableReflections(int on)
{
    m_bReflections = on;
}

// Zero marks a mirrored view: CalculateModelState then swaps front and back culling, and
// CallMeshSubdivision skips subdivisions that do not allow reflections.
void CZelVContext::SetFrontFaceCCW(int ccw)
{
    m_bFrontFaceCCW = ccw;
}

CZelVLight* CZelVContext::GetLight(unsigned long index)
{
    // The full-width index is checked before it is narrowed to ZELDWORD, so a huge value cannot
    // wrap round to a valid light.
    return index < m_aLights.GetSize() ? m_aLights[ZELDWORD(index)] : nullptr;
}

CZelVLight* CZelVContext::AddLight(CZelVLight*)
{
    return nullptr;
}

void CZelVContext::SetLight(CZelVModel*) {}

void CZelVContext::ResetAllLights() {}

unsigned long CZelVContext::GetLightCount() const
{
    return m_aLights.GetSize();
}

void CZelVContext::RenderHiddenMeshes(int on)
{
    // Lets CallMeshPartition queue partitions whose visible flag is off; it has no effect on what
    // is already queued.
    m_bRenderHiddenMeshes = on;
}

void CZelVContext::SetPolygonOffset(float, float) {}

void CZelVContext::SetGlobalAmbientFactor(const Color4& factor)
{
    m_GlobalAmbient = factor;
}

void CZelVContext::SetGlobalDiffuseFactor(const Color4& factor)
{
    m_GlobalDiffuse = factor;
}

void CZelVContext::SetGlobalSpecularFactor(const Color4& factor)
{
    m_GlobalSpecular = factor;
}

void CZelVContext::PrepareSoftShadows() {}

void CZelVContext::SaveMaterialFile(CZelVMaterial*, EMaterialType, const char*) {}

void CZelVContext::PostPassCleanup() {}

void CZelVContext::GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, float* p, float* q)
{
    // The outputs are cleared first, so each early return below leaves zero colours and not the
    // caller's old values.
    const Color4 zero{0, 0, 0, 0};
    for (Color4* out : {ambient, diffuse, specular})
        if (out != nullptr)
            *out = zero;
    // The colours of light 0 only when both float pointers are given (they are not written).
    if (p == nullptr || q == nullptr || m_aLights.GetSize() == 0 || m_aLights[0] == nullptr)
        return;
    const CZelVLight* light = m_aLights[0];
    if (ambient != nullptr)
        *ambient = light->GetAmbientColor();
    if (diffuse != nullptr)
        *diffuse = light->GetDiffuseColor();
    if (specular != nullptr)
        *specular = light->GetSpecularColor();
}
