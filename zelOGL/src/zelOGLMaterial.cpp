#include "zelOGLMaterial.h"

CZelVOpenGLMaterial::CZelVOpenGLMaterial(CZelVideoEngine* engine, const CZelVMaterial* source, const zelGUID* guid)
    : CZelVMaterial(engine, source, guid)
{
}

CZelChunkSet* CZelVOpenGLMaterial::Save(int withAlpha)
{
    return WriteChunkSet(withAlpha);
}
