// A model's light list: plain pointers, no references (the model owns its lights). The list
// applies no selection; the light-map bake takes its lights from it.
#pragma once

#include "zelArray.h"
#include "zelObject.h"
#include "zelTypes.h"

class CZelVLight;

class ZEL_API CZelVEnvNode : public CZelObject
{
public:
    CZelVEnvNode() = default;
    ~CZelVEnvNode() override = default;

    // Appends the light unless it is already listed; null is ignored.
    void AddLight(CZelVLight* light);
    // Removes every occurrence, keeping the order of the others.
    void RemoveLight(CZelVLight* light);
    ZELDWORD GetLightCount() const { return m_aLights.GetSize(); }
    // Null when the index is not below the count.
    CZelVLight* GetLightByIndex(ZELDWORD index) const;

private:
    T_ZELArray<CZelVLight*> m_aLights;
};
