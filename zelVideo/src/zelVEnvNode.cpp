/*
 * Keeps a node's light pointers unique and non-null on adding, and answers null for an index past
 * the end.
 */
#include "zelVEnvNode.h"

void CZelVEnvNode::AddLight(CZelVLight* light)
{
    if (light == nullptr)
        return;
    for (ZELDWORD i = 0; i < m_aLights.GetSize(); ++i)
    {
        if (m_aLights[i] == light)
            return;
    }
    m_aLights.Add(light);
}

void CZelVEnvNode::RemoveLight(CZelVLight* light)
{
    // Walks backwards so that a removal shifts only entries already checked.
    for (ZELDWORD i = m_aLights.GetSize(); i-- > 0;)
    {
        if (m_aLights[i] == light)
            m_aLights.RemoveAt(i);
    }
}

CZelVLight* CZelVEnvNode::GetLightByIndex(ZELDWORD index) const
{
    return index < m_aLights.GetSize() ? m_aLights[index] : nullptr;
}
