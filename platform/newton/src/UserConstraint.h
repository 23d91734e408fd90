// A Bullet constraint whose rows come from the caller's submit callback, called
// once per step when the solver gathers its rows.
#pragma once

#include <vector>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include "Newton.h"

namespace newton {

class UserConstraint : public btTypedConstraint {
public:
    UserConstraint(btRigidBody& a, btRigidBody& b, int maxRows, NewtonUserBilateralCallBack submit,
                   const NewtonJoint* handle);

    void addGeneralRow(const float* jacobian0, const float* jacobian1);
    void setRowAcceleration(float acceleration);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    struct Row {
        btVector3 linear0, angular0, linear1, angular1;
        btScalar acceleration = 0;
    };

    int m_maxRows;
    NewtonUserBilateralCallBack m_submit;
    const NewtonJoint* m_handle;
    std::vector<Row> m_rows;
    bool m_collecting = false;
};

}  // namespace newton
