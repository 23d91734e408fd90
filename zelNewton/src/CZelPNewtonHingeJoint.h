// A hinge that can be rebuilt after its first body was moved by hand.
//
// The hinge remembers its pivot, axis and body 0's matrix at creation; UpdateWorldOrientation
// carries pivot and axis along body 0's whole motion since then and makes the native hinge anew.
#pragma once

#include "CZelPNewtonJoint.h"

class CZelPNewtonHingeJoint : public CZelPNewtonJoint
{
public:
    // The bodies are not referenced.
    CZelPNewtonHingeJoint(CZelPNewtonEngine* engine, CZelPBody* body0, CZelPBody* body1, const VTriple& pivot,
                          const VTriple& axis, int collide);
    ~CZelPNewtonHingeJoint() override;

    // Rebuilds the native hinge where body 0 now holds the stored pivot and axis, then freezes
    // both bodies. Nothing without body 0 or a native hinge.
    void UpdateWorldOrientation() override;
    // The setters only store; the values take effect at the next UpdateWorldOrientation.
    virtual VTriple GetPivot() { return m_vPivot; }
    virtual void SetPivot(const VTriple& pivot) { m_vPivot = pivot; }
    virtual VTriple GetDir() { return m_vAxis; }
    virtual void SetDir(const VTriple& axis) { m_vAxis = axis; }

private:
    CZelPBody* m_pBody0;
    CZelPBody* m_pBody1;
    VTriple m_vPivot;
    VTriple m_vAxis;
    float m_afCreationMatrix[16];
    int m_nCollide;
};
