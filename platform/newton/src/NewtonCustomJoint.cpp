/*
 * Ties a C++ object to a Newton user joint and supplies the frame arithmetic such joints need. The
 * constructor stores the object as the joint's user data; Submit reads it back to call
 * SubmitConstraint, and Destructor reads it back to delete the object. Whichever of the two goes
 * first clears the user data and the callback, so neither is destroyed twice. Frames are 16
 * floats, axes in rows, position in elements 12 to 14.
 */
#include "NewtonCustomJoint.h"

#include <cmath>

namespace {

// Row-layout product c = a * b of two 4x4 matrices.
void multiply(const dFloat* a, const dFloat* b, dFloat* c)
{
    // Built apart from c, so c may be the same array as a or b.
    dFloat r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
        }
    }
    for (int i = 0; i < 16; ++i) c[i] = r[i];
}

// Inverse of a rigid matrix: transposed rotation, position rotated back.
void inverseRigid(const dFloat* m, dFloat* out)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = m[j * 4 + i];
        out[i * 4 + 3] = 0;
    }
    // Uses the rotation just written to out, so it must come after the loop, and out must not be
    // m. With front (0,1,0), up (-1,0,0) and position (5,0,0), the inverse's position is (0,5,0).
    for (int j = 0; j < 3; ++j) out[12 + j] = -(m[12] * out[j] + m[13] * out[4 + j] + m[14] * out[8 + j]);
    out[15] = 1;
}

}  // namespace

NewtonCustomJoint::NewtonCustomJoint(int maxDOF, const NewtonBody* body0, const NewtonBody* body1)
    : m_body0(body0), m_body1(body1)
{
    m_world = body0 ? NewtonBodyGetWorld(body0) : nullptr;
    if (!m_world) return;
    m_joint = NewtonConstraintCreateUserJoint(m_world, maxDOF, &NewtonCustomJoint::Submit, body0, body1);
    if (!m_joint) return;
    NewtonJointSetUserData(m_joint, this);
    NewtonJointSetDestructor(m_joint, &NewtonCustomJoint::Destructor);
}

NewtonCustomJoint::~NewtonCustomJoint()
{
    // Still attached: the world has not destroyed the joint, so it goes with us.
    if (m_joint && NewtonJointGetUserData(m_joint) == this) {
        // Cleared before the destroy, so that no callback from it can delete this object again.
        NewtonJointSetDestructor(m_joint, nullptr);
        NewtonJointSetUserData(m_joint, nullptr);
        NewtonDestroyJoint(m_world, m_joint);
    }
}

void NewtonCustomJoint::Submit(const NewtonJoint* joint)
{
    if (auto* self = static_cast<NewtonCustomJoint*>(NewtonJointGetUserData(joint))) self->SubmitConstraint();
}

void NewtonCustomJoint::Destructor(const NewtonJoint* joint)
{
    auto* self = static_cast<NewtonCustomJoint*>(NewtonJointGetUserData(joint));
    NewtonJointSetDestructor(joint, nullptr);
    NewtonJointSetUserData(joint, nullptr);
    if (self) {
        // Makes the destructor run by the delete skip the joint, which is already going. The
        // object must therefore come from new.
        self->m_joint = nullptr;
        delete self;
    }
}

void NewtonCustomJoint::FrameFromDirection(const dFloat* dir, const dFloat* origin, dFloat* frame)
{
    dFloat len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    dFloat f[3] = {1, 0, 0};
    // A direction of almost no length keeps the world x axis as front.
    if (len > 1e-12f) {
        for (int i = 0; i < 3; ++i) f[i] = dir[i] / len;
    }
    // Up: the world axis least aligned with the front, made orthogonal to it.
    dFloat a[3] = {0, 0, 0};
    // The smallest component of a unit vector is at most about 0.577, so the up vector is never
    // near zero length before the division. Direction (0,0,2) gives front (0,0,1), up (1,0,0) and
    // third row (0,1,0).
    int least = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(f[i]) < std::fabs(f[least])) least = i;
    }
    a[least] = 1;
    dFloat d = a[0] * f[0] + a[1] * f[1] + a[2] * f[2];
    dFloat u[3] = {a[0] - d * f[0], a[1] - d * f[1], a[2] - d * f[2]};
    dFloat ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (dFloat& c : u) c /= ul;
    dFloat r[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    const dFloat* rows[3] = {f, u, r};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) frame[i * 4 + j] = rows[i][j];
        frame[i * 4 + 3] = 0;
    }
    for (int j = 0; j < 3; ++j) frame[12 + j] = origin ? origin[j] : 0;
    frame[15] = 1;
}

void NewtonCustomJoint::LocalFrame(const dFloat* globalFrame, const NewtonBody* body, dFloat* localFrame)
{
    if (!body) {
        for (int i = 0; i < 16; ++i) localFrame[i] = globalFrame[i];
        return;
    }
    dFloat m[16], inv[16];
    NewtonBodyGetMatrix(body, m);
    inverseRigid(m, inv);
    // Row layout applies the left matrix first; GlobalFrame undoes this by multiplying with the
    // body's matrix.
    multiply(globalFrame, inv, localFrame);
}

void NewtonCustomJoint::GlobalFrame(const dFloat* localFrame, const NewtonBody* body, dFloat* globalFrame)
{
    if (!body) {
        for (int i = 0; i < 16; ++i) globalFrame[i] = localFrame[i];
        return;
    }
    dFloat m[16];
    NewtonBodyGetMatrix(body, m);
    multiply(localFrame, m, globalFrame);
}
