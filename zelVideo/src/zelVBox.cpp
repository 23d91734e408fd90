/*
 * Holds a box as its low and high corners; the corner constructor and the float overload both go
 * through the VTriple SetBounds, which stores them unsorted.
 */
#include "zelVBox.h"

CZelVBox::CZelVBox(const VTriple& low, const VTriple& high)
{
    SetBounds(low, high);
}

CZelVBox::CZelVBox(const CZelVBox& other) : CZelVRegion(), m_Min(other.m_Min), m_Max(other.m_Max)
{
    // The base starts out default-constructed, so the name is carried over here.
    SetName(other.GetName()[0] != '\0' ? other.GetName() : nullptr);
}

CZelVBox& CZelVBox::operator=(const CZelVBox& other)
{
    if (this != &other)
    {
        SetName(other.GetName()[0] != '\0' ? other.GetName() : nullptr);
        m_Min = other.m_Min;
        m_Max = other.m_Max;
    }
    return *this;
}

void CZelVBox::SetBounds(float lowX, float lowY, float lowZ, float highX, float highY, float highZ)
{
    SetBounds(VTriple{lowX, lowY, lowZ}, VTriple{highX, highY, highZ});
}

void CZelVBox::SetBounds(const VTriple& low, const VTriple& high)
{
    m_Min = low;
    m_Max = high;
}
