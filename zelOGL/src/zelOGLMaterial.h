// A material of the OpenGL driver: Save writes the material chunk set with the pixels of layer 0
// and the normal map, read back from GL when only the device holds them.
#pragma once

#include "zelVMaterial.h"

class CZelVOpenGLMaterial : public CZelVMaterial
{
public:
    CZelVOpenGLMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid);
    // Null without layer 0, or when a texture's pixels cannot be had (no image and no GL texture
    // readable in the current GL context): a stand-in picture would overwrite the real one.
    CZelChunkSet* Save(int withAlpha) override;
};
