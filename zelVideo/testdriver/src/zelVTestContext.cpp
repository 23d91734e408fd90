/*
 * Keeps what matrix loads, state loads and draws hand to the device, so that a test can read it
 * back later. Internal_MatrixMode picks where Internal_LoadMatrix puts its matrix, and Rasterize
 * copies the matrices held at that moment into a Draw, so a matrix has to be loaded before the
 * list it applies to. The mirror passes raise a flag around their walk of the pass trees, and
 * Rasterize stamps that flag on its record. Window projection and viewport rays work from the
 * matrices passed in, not from the loaded ones.
 */
#include "zelVTestContext.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "CxImage.h"
#include "zelTime.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVPass1Node.h"
#include "zelVPass2Node.h"
#include "zelVPass3Node.h"
#include "zelVPassAVL.h"
#include "zelVTexture.h"
#include "zelVVtx3List.h"
#include "zelVideoEngine.h"

using namespace zelVideoNamespace;

namespace
{

// out = a × b, column-major (b applied first).
void Multiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // Summed in a local, but out is written while a and b are still being read, so out
            // must not be either input.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

Plane4 Normalised(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    // d is divided along with the normal, so the plane equation gives a true distance: (0, 0, 2,
    // 4) becomes (0, 0, 1, 2). A zero normal has no direction and is returned unscaled rather than
    // divided by zero.
    if (length == 0.0f)
        return Plane4{a, b, c, d};
    return Plane4{a / length, b / length, c / length, d / length};
}

} // namespace

CZelVTestContext::CZelVTestContext(CZelVideoEngine* engine, CZelVContext* share) : CZelVContext(engine, share)
{
    // The members start as all zeros; identity makes a draw recorded before the first matrix load
    // carry a usable matrix.
    std::memcpy(m_DeviceModelView, GetIdentityMatrix(), sizeof(m_DeviceModelView));
    std::memcpy(m_DeviceProjection, GetIdentityMatrix(), sizeof(m_DeviceProjection));
}

CZelVTestContext::~CZelVTestContext()
{
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
        m_aLights[i]->Release();
    m_aLights.Clear();
}

CZelVLight* CZelVTestContext::AddLight(CZelVLight* light)
{
    Record("AddLight");
    // What is already queued must be drawn before the light list changes, or it would be lit by a
    // light added after it.
    Flush(nullptr);
    auto* copy = new CZelVLight(GetEngine(), this, light);
    // The list's entry is what the destructor releases, so the caller gets a borrowed pointer.
    m_aLights.Add(copy);
    return copy;
}

void CZelVTestContext::ClearLog()
{
    m_Calls.clear();
    m_Draws.clear();
    m_nCalls = 0;
    m_nRasterized = 0;
}

void CZelVTestContext::Record(const char* call)
{
    // The count rises in both modes; only the string is left out when counting.
    ++m_nCalls;
    if (!m_bCountingOnly)
        m_Calls.emplace_back(call);
}

void CZelVTestContext::BeginRender()
{
    CZelVFrameStatistics& statistics = GetFrameStatistics();
    // The statistics start first because the setup time below is measured from their begin time,
    // and so includes the base's BeginRender.
    statistics.BeginRender();
    CZelVContext::BeginRender();
    if (statistics.IsEnabled())
        statistics.SetFrameSetupTime(int64_t(zelGetTimeElapsed()) - statistics.GetFrameBeginTime());
}

void CZelVTestContext::EndRender()
{
    const uint64_t started = zelGetTimeElapsed();
    CZelVContext::EndRender();
    CZelVFrameStatistics& statistics = GetFrameStatistics();
    // The shutdown time covers the base's EndRender and has to be stored before the statistics
    // close the frame.
    statistics.SetFrameShutdownTime(int64_t(zelGetTimeElapsed() - started));
    statistics.EndRender();
}

const Plane4* CZelVTestContext::GetFrustumPlanes()
{
    // The planes are kept until this flag is cleared, so a matrix change that leaves it set would
    // return the old planes.
    if (m_bFrustumPlanesValid)
        return m_FrustumPlanes;
    float clip[16];
    Multiply(GetCurrentProjMatrix(), GetCurrentModelMatrix(), clip);
    // Row r of the clip matrix is (clip[r], clip[4 + r], clip[8 + r], clip[12 + r]).
    auto row = [&clip](float sign, int base) {
        // Each plane is the fourth row plus or minus one of the others, with inside on the
        // positive side. With identity matrices the left plane is (1, 0, 0, 1): x = -1 gives 0, x
        // = 0 gives 1 and x = -2 gives -1.
        return Normalised(clip[3] + sign * clip[base], clip[7] + sign * clip[4 + base],
                          clip[11] + sign * clip[8 + base], clip[15] + sign * clip[12 + base]);
    };
    m_FrustumPlanes[0] = row(1.0f, 0);  // left
    m_FrustumPlanes[1] = row(-1.0f, 0); // right
    m_FrustumPlanes[2] = row(1.0f, 1);  // bottom
    m_FrustumPlanes[3] = row(-1.0f, 1); // top
    m_FrustumPlanes[4] = row(1.0f, 2);  // near
    m_FrustumPlanes[5] = row(-1.0f, 2); // far
    m_bFrustumPlanesValid = 1;
    return m_FrustumPlanes;
}

void CZelVTestContext::LoadRenderState(CZelVStateNode* state)
{
    Record("LoadRenderState");
    SetActiveRenderState(state);
}

void CZelVTestContext::Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end,
                                 EZelMeshType meshType, CZelVStateNode* state, void* data)
{
    Record("Rasterize");
    ++m_nRasterized;
    if (m_bCountingOnly)
        return;
    // Zeroed first, so a null state or list leaves its fields at 0 or null. State values are
    // copied because the state may change before the test reads the record.
    Draw draw{};
    if (state != nullptr)
    {
        draw.lighting = state->GetLighting();
        draw.cull = state->GetCull();
        draw.depth = state->GetDepth();
        draw.srcBlend = state->GetSrcBlend();
        draw.dstBlend = state->GetDstBlend();
        draw.material = state->GetMaterial();
        draw.ambient = state->GetAmbient();
        draw.diffuse = state->GetDiffuse();
        draw.specular = state->GetSpecular();
    }
    draw.state = state;
    draw.partition = partition;
    draw.list = list;
    if (list != nullptr)
    {
        draw.vertexCount = list->GetVtxCount();
        draw.indexCount = list->GetIdxCount();
    }
    draw.start = start;
    draw.end = end;
    draw.meshType = meshType;
    draw.data = data;
    std::memcpy(draw.modelView, m_DeviceModelView, sizeof(draw.modelView));
    std::memcpy(draw.projection, m_DeviceProjection, sizeof(draw.projection));
    // Only the pointer is kept, unlike the two matrices above, so the block must still exist when
    // a test reads through it.
    draw.texture = m_pDeviceTexture;
    draw.inMirrorPass = IsRenderingMirror();
    m_Draws.push_back(draw);
}

void CZelVTestContext::ProjectToWindow(const PolyVert& point, const float* projection, const float* modelView,
                                       VTriple& out)
{
    ProjectToWindow(point.pos, projection, modelView, out);
}

void CZelVTestContext::ProjectToWindow(const VTriple& point, const float* projection, const float* modelView,
                                       VTriple& out)
{
    // Cleared first, so null matrices or a w of 0 give (0, 0, 0) and not the caller's old value.
    out = VTriple{0, 0, 0};
    if (projection == nullptr || modelView == nullptr)
        return;
    float clip[16];
    Multiply(projection, modelView, clip);
    float v[4];
    for (int r = 0; r < 4; ++r)
        v[r] = clip[r] * point.x + clip[4 + r] * point.y + clip[8 + r] * point.z + clip[12 + r];
    if (v[3] == 0.0f)
        return;
    const float x = v[0] / v[3];
    const float y = v[1] / v[3];
    const float z = v[2] / v[3];
    // Maps -1..1 onto the viewport: with 0, 0, 640, 480 the centre (0, 0, 0) lands on (320, 240,
    // 0.5), and y = 1 lands on 480, so y grows upwards.
    out.x = float(m_Viewport[0]) + (x + 1.0f) * 0.5f * float(m_Viewport[2]);
    out.y = float(m_Viewport[1]) + (y + 1.0f) * 0.5f * float(m_Viewport[3]);
    out.z = (z + 1.0f) * 0.5f;
}

void CZelVTestContext::SetViewport(long x, long y, long width, long height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void CZelVTestContext::GetViewport(long& x, long& y, long& width, long& height)
{
    x = m_Viewport[0];
    y = m_Viewport[1];
    width = m_Viewport[2];
    height = m_Viewport[3];
}

float CZelVTestContext::GetViewportAspect()
{
    // A viewport of no height answers 1 instead of dividing by zero.
    return m_Viewport[3] != 0 ? float(m_Viewport[2]) / float(m_Viewport[3]) : 1.0f;
}

void CZelVTestContext::GetRayFromViewport(float x, float y, VTriple* out, const float* projection,
                                          const float* modelView, float zNear, float zFar)
{
    if (out == nullptr || projection == nullptr || modelView == nullptr)
        return;
    // A perspective matrix has 0 in its last element and an orthographic one has 1. For
    // perspective, x and y in -1..1 become slopes per unit of depth; orthographic rays all run
    // along the view axis, so both are dropped.
    if (projection[15] != 1.0f)
    {
        x /= projection[0];
        y /= projection[5];
    }
    else
    {
        x = 0.0f;
        y = 0.0f;
    }
    const float nearPoint[3] = {x * zNear, y * zNear, -zNear};
    const float farPoint[3] = {x * zFar, y * zFar, -zFar};
    // Through the transposed rotation of the view: the eye-space direction in world space.
    float direction[3];
    for (int i = 0; i < 3; ++i)
    {
        float n = 0.0f;
        float f = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Only the rotation part is used: the view's translation would cancel in f - n anyway.
            // With an identity view, projection[0] = 2, x = 1, y = 0, near 1 and far 11, the
            // difference is (5, 0, -10), normalised to about (0.447, 0, -0.894).
            n += modelView[i * 4 + k] * nearPoint[k];
            f += modelView[i * 4 + k] * farPoint[k];
        }
        direction[i] = f - n;
    }
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // With equal near and far distances there is no direction, and out keeps the caller's value.
    if (length == 0.0f)
        return;
    *out = VTriple{direction[0] / length, direction[1] / length, direction[2] / length};
}

void CZelVTestContext::Internal_MatrixMode(EAstMatrixType mode)
{
    m_eDeviceMode = mode;
}

void CZelVTestContext::Internal_LoadMatrix(const float* matrix)
{
    // A null matrix leaves the one loaded before it in force.
    if (matrix == nullptr)
        return;
    if (m_eDeviceMode == ZEL_MATRIX_MODELVIEW)
        std::memcpy(m_DeviceModelView, matrix, sizeof(m_DeviceModelView));
    else if (m_eDeviceMode == ZEL_MATRIX_PROJECTION)
        std::memcpy(m_DeviceProjection, matrix, sizeof(m_DeviceProjection));
    else
        m_pDeviceTexture = matrix;
}

void CZelVTestContext::Internal_LoadAuxTextureMatrix(const float*) {}

void CZelVTestContext::BindUnboundMaterial(CZelVMaterial*)
{
    Record("BindUnboundMaterial");
}

void CZelVTestContext::SaveMaterialFile(CZelVMaterial* material, EMaterialType type, const char* path)
{
    Record("SaveMaterialFile");
    if (material == nullptr || path == nullptr || path[0] == '\0' || material->GetTexture(0) == nullptr)
        return;
    int format = ZEL_IMAGE_FORMAT_UNKNOWN;
    // The material types are mapped to the image library's own format numbers; an unsupported type
    // leaves before anything is bound or read.
    switch (type)
    {
    case ZEL_MATERIAL_BMP: format = ZEL_IMAGE_FORMAT_BMP; break;
    case ZEL_MATERIAL_JPEG: format = ZEL_IMAGE_FORMAT_JPEG; break;
    case ZEL_MATERIAL_PNG: format = ZEL_IMAGE_FORMAT_PNG; break;
    case ZEL_MATERIAL_TIFF: format = ZEL_IMAGE_FORMAT_TIFF; break;
    default: return;
    }
    CZelVTexture* texture = material->GetTexture(0);
    if (texture->GetDeviceHandle() <= 0)
    {
        // Binding empties the engine's whole queue, not just this material. Afterwards the pixels
        // normally sit in the device copy, so GetBits below takes its read-back path.
        GetEngine()->SetUnboundMaterial(material);
        GetEngine()->BindUnboundMaterials(this);
    }
    std::vector<unsigned char> pixels(std::size_t(texture->GetRowBytes()) * texture->GetHeight());
    if (pixels.empty())
        return;
    texture->GetBits(pixels.data());
    std::unique_ptr<CxImage> image(
        GetEngine()->Internal_LoadRawBits(texture->GetWidth(), texture->GetHeight(), texture->GetBpp(), pixels.data()));
    // The image made from the raw pixels belongs to this method and is freed on return, whether or
    // not it could be saved.
    if (image != nullptr && image->IsValid())
        image->Save(path, format);
}

void CZelVTestContext::RenderShadows(CZelVPass2Node* node)
{
    // Counting mode skips building the text. Otherwise the entry holds receivers, then casters:
    // three receivers and one caster give RenderShadows(3,1).
    if (m_bCountingOnly || node == nullptr)
    {
        Record("RenderShadows");
        return;
    }
    std::string call = "RenderShadows(" + std::to_string(node->GetShadowReceivers().GetSize()) + "," +
                       std::to_string(node->GetShadowCasters().GetSize()) + ")";
    Record(call.c_str());
}

void CZelVTestContext::RenderMirrorView()
{
    // Opaque goes before blended, as blending needs what lies behind it. Either tree may be null.
    // The caller must have set its mirror flag already.
    if (PassTree1* opaque = GetPass1Tree())
        opaque->Render();
    if (PassTree3* blended = GetPass3Tree())
        blended->Render();
}

void CZelVTestContext::RenderEnvMirrorTextureCube()
{
    Record("RenderEnvMirrorTextureCube");
    SetRenderingEnvMirror(1);
    // The flag stays up for the map update and the walk, then drops before the engine picks the
    // next face.
    if (PassTree1* opaque = GetPass1Tree())
        opaque->UpdateEnvironmentMaps();
    RenderMirrorView();
    SetRenderingEnvMirror(0);
    GetEngine()->ScheduleNextEnvMirrorFaceUpdate();
}

void CZelVTestContext::RenderPerfectMirror()
{
    Record("RenderPerfectMirror");
    SetRenderingPerfectMirror(1);
    RenderMirrorView();
    SetRenderingPerfectMirror(0);
}

void CZelVTestContext::PostPassCleanup()
{
    Record("PostPassCleanup");
}

void CZelVTestContext::PrepareSoftShadows()
{
    Record("PrepareSoftShadows");
}

void CZelVTestContext::GetDepthRange(float& zNear, float& zFar)
{
    zNear = m_fDepthNear;
    zFar = m_fDepthFar;
}

void CZelVTestContext::SetDepthRange(float zNear, float zFar)
{
    // Stored for GetDepthRange only; ProjectToWindow keeps its 0..1 depth whatever is set here.
    m_fDepthNear = zNear;
    m_fDepthFar = zFar;
}
