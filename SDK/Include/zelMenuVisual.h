// A decoration of a menu: a rectangle at one depth, drawn by the derived menu module.
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"

class ZEL_API CZelMenuVisual : public CZelObject
{
public:
    CZelMenuVisual() = default;
    // First corner (x1, y1, z), second corner (x2, y2, z): both share the depth z.
    CZelMenuVisual(ZELDWORD id, float x1, float y1, float x2, float y2, float z) : m_nID(id)
    {
        m_vCorner1.x = x1;
        m_vCorner1.y = y1;
        m_vCorner1.z = z;
        m_vCorner2.x = x2;
        m_vCorner2.y = y2;
        m_vCorner2.z = z;
    }

    ZELDWORD _GetID() const { return m_nID; }
    void _SetID(ZELDWORD id) { m_nID = id; }
    const VTriple& GetFirstCorner() const { return m_vCorner1; }
    const VTriple& GetSecondCorner() const { return m_vCorner2; }

private:
    ZELDWORD m_nID = 0;
    VTriple m_vCorner1{};
    VTriple m_vCorner2{};
};
