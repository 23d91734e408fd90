// One closed loop of wire: the control points in the order the loop was walked, the distinct
// objects they hang on (in order of first appearance) and its power, the sum of those objects'
// "CircuitPower" values fixed when the circuit is made. The level owns its circuits; the points
// and objects are not owned.
#pragma once

#include "TxWorldObject.h"
#include "zelArray.h"

class CTxCordCtrlPoint;

class TX_API CTxCircuit
{
public:
    explicit CTxCircuit(const T_ZELArray<CTxCordCtrlPoint*>& points);

    // Powered when the sum is above 0.
    int HasPower() const { return m_fPower > 0.0f ? 1 : 0; }
    float GetPower() const { return m_fPower; }
    // The same points in any order; false for lists of different sizes or two empty lists.
    int IsSameCircuit(const T_ZELArray<CTxCordCtrlPoint*>& points) const;
    ZELDWORD GetPointCount() const { return m_Points.GetSize(); }
    CTxCordCtrlPoint* GetPoint(ZELDWORD index) const { return index < m_Points.GetSize() ? m_Points[index] : nullptr; }
    ZELDWORD GetObjectCount() const { return m_Objects.GetSize(); }
    CTxWorldObject* GetObject(ZELDWORD index) const { return index < m_Objects.GetSize() ? m_Objects[index] : nullptr; }

private:
    float m_fPower = 0.0f;
    T_ZELArray<CTxCordCtrlPoint*> m_Points; // not owned
    T_ZELArray<CTxWorldObject*> m_Objects;  // not owned
};
