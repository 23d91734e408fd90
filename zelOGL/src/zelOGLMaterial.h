// A material of the OpenGL driver; Save writes the material chunk set.
#pragma once

#include "zelVMaterial.h"

class CZelVOpenGLMaterial : public CZelVMaterial
{
public:
    CZelVOpenGLMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid);
    CZelChunkSet* Save(int withAlpha) override;
};
