// The render context's light list: AddLight, SetLight and ResetAllLights.
#include "zelOGLContext.h"

#include "zelOGLLight.h"
#include "zelVEnvNode.h"
#include "zelVModel.h"

CZelVLight* CZelVOpenGLContext::AddLight(CZelVLight* light)
{
    // Queued draws keep the lights they were queued with.
    Flush(nullptr);
    auto* own = new CZelVOpenGLLight(GetEngine(), this, light);
    m_aLights.Add(own);
    m_bLightingModified = 1;
    return own;
}

void CZelVOpenGLContext::SetLight(CZelVModel* model)
{
    ResetAllLights();
    if (model != nullptr)
        if (CZelVEnvNode* node = model->GetEnvNode())
            for (ZELDWORD i = 0; i < node->GetLightCount(); ++i)
            {
                CZelVLight* light = node->GetLightByIndex(i);
                if (light == nullptr)
                    continue;
                // The draw path reads the driver's own light; a light made elsewhere joins as a
                // copy.
                if (dynamic_cast<CZelVOpenGLLight*>(light) != nullptr)
                {
                    light->AddRef();
                    m_aLights.Add(light);
                }
                else
                    m_aLights.Add(new CZelVOpenGLLight(GetEngine(), this, light));
            }
    m_bLightingModified = 1;
}

void CZelVOpenGLContext::ResetAllLights()
{
    Flush(nullptr);
    while (m_aLights.GetSize() > 0)
    {
        CZelVLight* light = m_aLights[m_aLights.GetSize() - 1];
        m_aLights.RemoveAt(m_aLights.GetSize() - 1);
        if (light != nullptr)
            light->Release();
    }
    m_bLightingModified = 1;
}
