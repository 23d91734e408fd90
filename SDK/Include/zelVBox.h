// An axis-aligned box given by its two corners, as models, the driver and the game store bounds.
// Neither SetBounds orders or checks the corners: a low corner above the high one stays so.
#pragma once

#include "zelMathTypes.h"
#include "zelVRegion.h"

class ZEL_API CZelVBox : public CZelVRegion
{
public:
    // The corners are left unset.
    CZelVBox() = default;
    // Stores the corners through the virtual two-corner SetBounds.
    CZelVBox(const VTriple& low, const VTriple& high);
    CZelVBox(const CZelVBox& other);
    CZelVBox& operator=(const CZelVBox& other);
    ~CZelVBox() override = default;

    virtual VTriple GetMin() const { return m_Min; }
    virtual VTriple GetMax() const { return m_Max; }
    // Low x, y, z then high x, y, z; forwards to the two-corner form through the virtual table,
    // so a class that overrides that form receives these calls too.
    virtual void SetBounds(float lowX, float lowY, float lowZ, float highX, float highY, float highZ);
    virtual void SetBounds(const VTriple& low, const VTriple& high);

protected:
    VTriple m_Min;
    VTriple m_Max;
};
