// Soft shadows of the render context: the first light's shadow map and scene buffer, rendered
// before the opaque pass of a frame in shadow mode 2.
#include "zelOGLContext.h"

#include "zelVLight.h"

void CZelVOpenGLContext::PrepareSoftShadows()
{
    CZelVLight* light = m_aLights.GetSize() > 0 ? m_aLights[0] : nullptr;
    if (light == nullptr)
        return;
    ZelOGLSavedDrawState saved;
    SaveDrawState(saved);
    light->UpdateSoftShadows();
    RestoreDrawState(saved);
}
