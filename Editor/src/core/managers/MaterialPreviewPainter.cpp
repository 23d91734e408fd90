/*
 * Draws a material preview frame, either on a sphere model or on a four-corner polygon.
 * SetUpMaterialPreview runs first and returns the light, which the caller keeps and passes to
 * PaintMaterialPreview for each frame. Painting sets the viewport, material, blending and matrices
 * before it branches into the two shapes, so both are drawn with the same setup. Each branch ends
 * with a flush, and ending the frame is left to the caller.
 */
#include "MaterialPreviewPainter.h"

#include "TxVolume.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVMaterial.h"

namespace editor
{

namespace
{
constexpr unsigned long kClearAllBuffers = 7;
constexpr ZELDWORD kLockAllStates = 0xFFFFFFFFu;
constexpr float kSphereScale = 1.5f;
constexpr float kFlatEdge = 0.99f;

PolyVert FlatCorner(float x, float y, float u, float v)
{
    return PolyVert{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, u, v, {1.0f, 1.0f, 1.0f, 1.0f}};
}
} // namespace

CZelVLight* SetUpMaterialPreview(CZelVContext& context)
{
    context.SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    CZelVLight* light = context.AddLight(nullptr);
    // A null result is passed on to the caller, and PaintMaterialPreview accepts a null light.
    if (light == nullptr)
        return nullptr;
    light->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 1.0f});
    light->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    light->SetSpecularColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
    light->SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    light->SetEnabled(1);
    return light;
}

void PaintMaterialPreview(CZelVContext& context, CZelVLight* light, CZelVMaterial* material, CTxSphereVolume* sphere,
                          bool asSphere, long width, long height)
{
    context.BeginRender();
    context.Clear(kClearAllBuffers);
    context.SetViewport(0, 0, width, height);
    context.SetMaterial(material);
    if (material != nullptr)
    {
        // With every state locked the draw takes its colours from the context: the material's.
        const Color4 ambient = material->GetAmbientColor(), diffuse = material->GetDiffuseColor(),
                     specular = material->GetSpecularColor();
        context.SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_AMBIENT, ambient.r, ambient.g, ambient.b, ambient.a);
        context.SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_DIFFUSE, diffuse.r, diffuse.g, diffuse.b, diffuse.a);
        context.SetMaterialColor(zelVideoNamespace::ZEL_MATCLR_SPECULAR, specular.r, specular.g, specular.b,
                                 specular.a);
    }
    context.EnableLighting(1);
    // The colours' alpha carries the opacity: the preview blends the material over the background.
    context.SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context.DstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    if (light != nullptr)
        light->SetDirection(VTriple{0.0f, 0.0f, 1.0f});
    // With both matrices at identity the flat square's corners at 0.99 lie just inside the view
    // edges at 1. The mode is left on modelview, which the LookAt and Scale below rely on.
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
    context.IdentityTransform();
    context.SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    context.IdentityTransform();
    if (asSphere)
    {
        context.LookAt(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        context.LockRenderState(kLockAllStates);
        context.Scale(kSphereScale, kSphereScale, kSphereScale);
        // Without a sphere model the frame keeps its cleared background. The flush and the unlock
        // still run, so the lock does not outlast this call.
        if (sphere != nullptr && sphere->GetModel() != nullptr)
            context.CallMesh(sphere->GetModel());
        // Flushing before the unlock keeps anything the context has held back under the locked
        // states.
        context.Flush(nullptr);
        context.UnlockRenderState();
    }
    else
    {
        // The corners go round the square, so the fan from the first one gives triangles 0-1-2 and
        // 0-2-3, with u and v running from 0 to 1 across it.
        const PolyVert fan[4] = {FlatCorner(-kFlatEdge, -kFlatEdge, 0, 0), FlatCorner(kFlatEdge, -kFlatEdge, 1, 0),
                                 FlatCorner(kFlatEdge, kFlatEdge, 1, 1), FlatCorner(-kFlatEdge, kFlatEdge, 0, 1)};
        context.DrawPolygon(ZEL_MESH_TRIANGLE_FAN, 4, fan, 0, nullptr);
        context.Flush(nullptr);
    }
}

} // namespace editor
