// One entry of a menu: an id for the menu's script, a text and the box it occupies in the
// viewport (laid out by its menu, CZelMenuModule::_AddMenuSelection).
#pragma once

#include "zelMathTypes.h"
#include "zelObject.h"
#include "zelString.h"

class ZEL_API CZelMenuSelection : public CZelObject
{
public:
    CZelMenuSelection() = default;
    CZelMenuSelection(ZELDWORD id, const CZelString& text) : m_nID(id), m_strText(text) {}

    ZELDWORD _GetID() const { return m_nID; }
    void _SetID(ZELDWORD id) { m_nID = id; }
    CZelString _GetText() const { return m_strText; }
    void _SetText(const CZelString& text) { m_strText = text; }
    void _GetBounds(VTriple& minimum, VTriple& maximum) const
    {
        minimum = m_vMin;
        maximum = m_vMax;
    }
    void _SetBounds(const VTriple& minimum, const VTriple& maximum)
    {
        m_vMin = minimum;
        m_vMax = maximum;
    }

private:
    ZELDWORD m_nID = 0;
    CZelString m_strText;
    VTriple m_vMin{};
    VTriple m_vMax{};
};
