#include "CZelPNewtonPulleyJoint.h"

#include "NewtonPulleyJoint.h"

CZelPNewtonPulleyJoint::CZelPNewtonPulleyJoint(CZelPNewtonEngine* engine, CZelPBody* body0, const VTriple& pivot0,
                                               const VTriple& pin1, CZelPBody* body1, const VTriple& pivot1,
                                               const VTriple& pin0, float ratio)
    : CZelPNewtonJoint(engine), m_pBody0(body0), m_pBody1(body1), m_vPin1(pin1), m_vPin0(pin0)
{
    const NewtonBody* native0 = NativeOf(body0);
    const NewtonBody* native1 = NativeOf(body1);

    // The constraint object belongs to its user joint: Newton's destructor callback deletes it when
    // the joint is destroyed, and it clears m_pJoint then. A refused joint leaves it to us.
    auto* pulley = new NewtonPulleyJoint(1.0f, &m_vPin0.x, &m_vPin1.x, native0, native1, &m_pJoint);
    if (!pulley->GetJoint())
        delete pulley;

    m_pSlider0 = NewtonConstraintCreateSlider(m_pWorld, &pivot0.x, &m_vPin0.x, native0, nullptr);
    Watch(&m_pSlider0);
    m_pSlider1 = NewtonConstraintCreateSlider(m_pWorld, &pivot1.x, &m_vPin1.x, native1, nullptr);
    Watch(&m_pSlider1);
}

CZelPNewtonPulleyJoint::~CZelPNewtonPulleyJoint()
{
    DestroyWatched(&m_pJoint);
    DestroyWatched(&m_pSlider0);
    DestroyWatched(&m_pSlider1);
}
