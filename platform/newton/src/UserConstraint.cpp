/*
 * Turns a caller's submit callback into solver rows for two bodies. Each solve begins in getInfo1,
 * which empties the row list and runs the callback; the callback adds rows, and their number is
 * reported to Bullet. getInfo2 then writes those same rows into the solver's arrays, so it relies
 * on getInfo1 having run first.
 */
#include "UserConstraint.h"

namespace newton {

UserConstraint::UserConstraint(btRigidBody& a, btRigidBody& b, int maxRows, NewtonUserBilateralCallBack submit,
                               const NewtonJoint* handle)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), m_maxRows(maxRows), m_submit(submit), m_handle(handle)
{
    m_rows.reserve(maxRows);
}

void UserConstraint::addGeneralRow(const float* j0, const float* j1)
{
    // Rows offered outside the submit callback or beyond the limit are dropped silently, so the
    // count given to Bullet stays within m_maxRows.
    if (!m_collecting || int(m_rows.size()) >= m_maxRows) return;
    Row row;
    row.linear0.setValue(j0[0], j0[1], j0[2]);
    row.angular0.setValue(j0[3], j0[4], j0[5]);
    row.linear1.setValue(j1[0], j1[1], j1[2]);
    row.angular1.setValue(j1[3], j1[4], j1[5]);
    m_rows.push_back(row);
}

void UserConstraint::setRowAcceleration(float acceleration)
{
    if (!m_collecting || m_rows.empty()) return;
    m_rows.back().acceleration = acceleration;
}

void UserConstraint::getInfo1(btConstraintInfo1* info)
{
    m_rows.clear();
    if (m_submit) {
        m_collecting = true;
        m_submit(m_handle);
        m_collecting = false;
    }
    info->m_numConstraintRows = int(m_rows.size());
    info->nub = 0;
}

// Bullet drives J.v to the row's constraint error, so a row asking for the
// acceleration a ends the step at J.v = (J.v now) + a * dt.
void UserConstraint::getInfo2(btConstraintInfo2* info)
{
    const btRigidBody& a = getRigidBodyA();
    const btRigidBody& b = getRigidBodyB();
    btScalar dt = info->fps > 0 ? 1 / info->fps : 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // Bullet's arrays are flat, with consecutive rows rowskip scalars apart.
        int at = int(i) * info->rowskip;
        for (int k = 0; k < 3; ++k) {
            info->m_J1linearAxis[at + k] = row.linear0[k];
            info->m_J1angularAxis[at + k] = row.angular0[k];
            info->m_J2linearAxis[at + k] = row.linear1[k];
            info->m_J2angularAxis[at + k] = row.angular1[k];
        }
        btScalar speed = row.linear0.dot(a.getLinearVelocity()) + row.angular0.dot(a.getAngularVelocity()) +
                         row.linear1.dot(b.getLinearVelocity()) + row.angular1.dot(b.getAngularVelocity());
        // With J.v at 2, an acceleration of -160 and dt of 0.0125, the target is 2 - 2 = 0.
        info->m_constraintError[at] = speed + row.acceleration * dt;
        // Unbounded limits let the row push and pull alike.
        info->m_lowerLimit[at] = -SIMD_INFINITY;
        info->m_upperLimit[at] = SIMD_INFINITY;
        info->cfm[at] = 0;
    }
}

}  // namespace newton
