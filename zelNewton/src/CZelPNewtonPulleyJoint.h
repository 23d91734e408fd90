// A pulley between two bodies: each slides along its own pin through its pivot (a slider against
// the world), and the pulley constraint keeps their speeds along the pins equal and opposite.
#pragma once

#include "CZelPNewtonJoint.h"

class NewtonPulleyJoint;

class CZelPNewtonPulleyJoint : public CZelPNewtonJoint
{
public:
    // The pins stand crosswise as the engine takes them: pin1 belongs to body1, pin0 to body0. The
    // constraint always runs with ratio 1; the ratio argument is kept for the interface only.
    CZelPNewtonPulleyJoint(CZelPNewtonEngine* engine, CZelPBody* body0, const VTriple& pivot0, const VTriple& pin1,
                           CZelPBody* body1, const VTriple& pivot1, const VTriple& pin0, float ratio);
    // Destroys the pulley constraint, then slider 0, then slider 1, each when it still exists.
    ~CZelPNewtonPulleyJoint() override;

private:
    CZelPBody* m_pBody0;
    CZelPBody* m_pBody1;
    VTriple m_vPin1;
    VTriple m_vPin0;
    const NewtonJoint* m_pSlider0 = nullptr;
    const NewtonJoint* m_pSlider1 = nullptr;
};
