// The material editor's preview, drawn on the current render context: the working copy on a
// lit sphere ("Sphere") or on a flat square covering the view ("Flat"). The caller makes the
// preview window's context current around the call. Interface thread only.
#pragma once

class CTxSphereVolume;
class CZelVContext;
class CZelVLight;
class CZelVMaterial;

namespace editor
{

// The preview's light, added to the context once: ambient 0.5 grey, diffuse and specular white,
// directional; the clear colour becomes black with alpha 0.
CZelVLight* SetUpMaterialPreview(CZelVContext& context);

// One frame of the preview (begin, clear, draw; the caller ends it on its device).
void PaintMaterialPreview(CZelVContext& context, CZelVLight* light, CZelVMaterial* material, CTxSphereVolume* sphere,
                          bool asSphere, long width, long height);

} // namespace editor
