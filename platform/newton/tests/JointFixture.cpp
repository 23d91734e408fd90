/*
 * Applies steady loads to test bodies and turns their matrices into the figures the joint tests
 * check: socket gaps, pin angles and energy. A Load travels as the body's user data from
 * makeLoadedBox to the force callback, and tests change it through loadOf. Anchors and pin
 * references capture the pose at the moment they are taken, so take them before stepping; gap and
 * angles then compare the current pose with them. In a matrix, elements 0-2, 4-6 and 8-10 are the
 * body's axes in world space and 12-14 its position.
 */
#include "JointFixture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace newton_test {

Vec toWorld(const Matrix& m, Vec p)
{
    return rotate(m, p) + Vec{m[12], m[13], m[14]};
}

// Adds up the axis rows weighted by v, so {0, 1, 0} yields m[4..6]. The position is left out,
// which makes this right for directions only.
Vec rotate(const Matrix& m, Vec v)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

Vec toLocal(const Matrix& m, Vec p)
{
    return unrotate(m, p - Vec{m[12], m[13], m[14]});
}

// Multiplies by the transpose, which undoes rotate only while the rows are orthonormal; a scaled
// matrix would give wrong results.
Vec unrotate(const Matrix& m, Vec v)
{
    return {v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
            v.x * m[8] + v.y * m[9] + v.z * m[10]};
}

namespace {

void applyLoad(const NewtonBody* body)
{
    dFloat mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    const auto* load = static_cast<const Load*>(NewtonBodyGetUserData(body));
    // Gravity comes from this callback, along world y and from the body's current mass. A body
    // without a Load gets its plain weight; gravityScale 0 leaves only load->force.
    Vec force{0, -mass * kGravity * (load ? load->gravityScale : 1), 0};
    if (load) {
        force = force + load->force;
        NewtonBodySetTorque(body, &load->torque.x);
    }
    NewtonBodySetForce(body, &force.x);
}

}  // namespace

NewtonBody* JointFixture::makeLoadedBox(dFloat sx, dFloat sy, dFloat sz, const Matrix& placement, dFloat mass)
{
    NewtonBody* body = makeBox(sx, sy, sz, placement, mass);
    // Each Load has its own allocation, so the pointer kept as user data stays valid when m_loads
    // grows.
    m_loads.push_back(std::make_unique<Load>());
    NewtonBodySetUserData(body, m_loads.back().get());
    NewtonBodySetForceAndTorqueCallback(body, applyLoad);
    return body;
}

// Only for bodies whose user data is a Load, as makeLoadedBox sets it; there is no null check.
// Changes take effect at the next force callback.
Load& JointFixture::loadOf(const NewtonBody* body)
{
    return *static_cast<Load*>(NewtonBodyGetUserData(body));
}

Anchor JointFixture::anchorAt(Vec pivot, const NewtonBody* child, const NewtonBody* parent) const
{
    // The last field starts as the world pivot and stays so without a parent; gap relies on this.
    Anchor a{child, parent, toLocal(matrixOf(child), pivot), pivot};
    if (parent) a.inParent = toLocal(matrixOf(parent), pivot);
    return a;
}

dFloat JointFixture::gap(const Anchor& a) const
{
    Vec onChild = toWorld(matrixOf(a.child), a.inChild);
    Vec onParent = a.parent ? toWorld(matrixOf(a.parent), a.inParent) : a.inParent;
    return norm(onChild - onParent);
}

// Rows: the child's axes in the parent's frame.
Matrix JointFixture::relative(const NewtonBody* child, const NewtonBody* parent) const
{
    Matrix c = matrixOf(child);
    Matrix r = identity();
    for (int i = 0; i < 3; ++i) {
        Vec axis{c[i * 4], c[i * 4 + 1], c[i * 4 + 2]};
        if (parent) axis = unrotate(matrixOf(parent), axis);
        r[i * 4] = axis.x;
        r[i * 4 + 1] = axis.y;
        r[i * 4 + 2] = axis.z;
    }
    return r;
}

JointFixture::PinReference JointFixture::pinReference(const NewtonBody* child, const NewtonBody* parent,
                                                      Vec worldPin) const
{
    PinReference r{child, parent, unit(worldPin), relative(child, parent)};
    if (parent) r.pinInParent = unit(unrotate(matrixOf(parent), worldPin));
    return r;
}

// Splits the turn since the reference was taken into swing, the angle between the pin and its
// carried image, and twist, the turn about the pin itself. Both are zero at the reference pose.
JointFixture::PinAngles JointFixture::angles(const PinReference& ref) const
{
    // D takes the child's start orientation to its orientation now, in the
    // parent's frame: D = A_now * A_start^T with A the column form of the rows.
    Matrix now = relative(ref.child, ref.parent);
    double d[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(now[k * 4 + i]) * ref.start[k * 4 + j];
            d[i][j] = s;
        }
    }
    // Quaternion of D.
    double w, x, y, z;
    double trace = d[0][0] + d[1][1] + d[2][2];
    // Each branch divides by a component that is well away from zero. A half turn about x has
    // trace -1 and w = 0, so the first formula would divide by zero; the second gives s = 4 and x
    // = 1.
    if (trace > 0) {
        double s = std::sqrt(trace + 1) * 2;
        w = s / 4;
        x = (d[2][1] - d[1][2]) / s;
        y = (d[0][2] - d[2][0]) / s;
        z = (d[1][0] - d[0][1]) / s;
    } else if (d[0][0] > d[1][1] && d[0][0] > d[2][2]) {
        double s = std::sqrt(1 + d[0][0] - d[1][1] - d[2][2]) * 2;
        w = (d[2][1] - d[1][2]) / s;
        x = s / 4;
        y = (d[0][1] + d[1][0]) / s;
        z = (d[0][2] + d[2][0]) / s;
    } else if (d[1][1] > d[2][2]) {
        double s = std::sqrt(1 + d[1][1] - d[0][0] - d[2][2]) * 2;
        w = (d[0][2] - d[2][0]) / s;
        x = (d[0][1] + d[1][0]) / s;
        y = s / 4;
        z = (d[1][2] + d[2][1]) / s;
    } else {
        double s = std::sqrt(1 + d[2][2] - d[0][0] - d[1][1]) * 2;
        w = (d[1][0] - d[0][1]) / s;
        x = (d[0][2] + d[2][0]) / s;
        y = (d[1][2] + d[2][1]) / s;
        z = s / 4;
    }
    const Vec p = ref.pinInParent;
    double along = x * p.x + y * p.y + z * p.z;
    double twist = 2 * std::atan2(along, w);
    // The doubled atan2 spans two full turns. A twist of -160 degrees can arrive as w = -0.174,
    // along = 0.985, giving 2 * 100 = 200 degrees, which folds back to -160.
    if (twist > M_PI) twist -= 2 * M_PI;
    if (twist < -M_PI) twist += 2 * M_PI;
    Vec carried{dFloat(d[0][0] * p.x + d[0][1] * p.y + d[0][2] * p.z),
                dFloat(d[1][0] * p.x + d[1][1] * p.y + d[1][2] * p.z),
                dFloat(d[2][0] * p.x + d[2][1] * p.y + d[2][2] * p.z)};
    // Rounding can push the cosine just past 1, where acos returns NaN.
    dFloat c = std::clamp(dot(carried, p) / norm(carried), dFloat(-1), dFloat(1));
    return {std::acos(c), dFloat(twist)};
}

dFloat JointFixture::energy(const NewtonBody* body) const
{
    dFloat mass, inertia[3];
    NewtonBodyGetMassMatrix(body, &mass, &inertia[0], &inertia[1], &inertia[2]);
    Vec v, w;
    NewtonBodyGetVelocity(body, &v.x);
    NewtonBodyGetOmega(body, &w.x);
    Matrix m = matrixOf(body);
    // The moments of inertia belong to the body's own axes, so the world rotation speed is brought
    // into them first. Height counts from y = 0, so only energy differences mean something.
    Vec local = unrotate(m, w);
    dFloat e = dFloat(0.5) * mass * dot(v, v) + mass * kGravity * m[13];
    e += dFloat(0.5) *
         (inertia[0] * local.x * local.x + inertia[1] * local.y * local.y + inertia[2] * local.z * local.z);
    return e;
}

int JointFixture::stepUntilAsleep(const std::vector<NewtonBody*>& bodies, int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i) {
        bool asleep = std::all_of(bodies.begin(), bodies.end(),
                                  [](const NewtonBody* b) { return NewtonBodyGetSleepingState(b) == 1; });
        // Tested before stepping, so i is the number of steps taken, 0 if all sleep already.
        // Failure returns maxSteps + 1, which a check against maxSteps catches.
        if (asleep) return i;
        step();
    }
    return maxSteps + 1;
}

void JointFixture::measure(const char* format, ...)
{
    if (!std::getenv("NEWTON_JOINT_MEASURES")) return;
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

Matrix JointFixture::rotation(Vec axis, dFloat angle)
{
    // The axis may have any length but zero. A quarter turn about z makes row 0 {0, 1, 0} and row
    // 1 {-1, 0, 0}: x turns towards y.
    Vec a = unit(axis);
    dFloat c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Row i is the image of local axis i.
    Matrix m = identity();
    m[0] = t * a.x * a.x + c;
    m[1] = t * a.x * a.y + s * a.z;
    m[2] = t * a.x * a.z - s * a.y;
    m[4] = t * a.x * a.y - s * a.z;
    m[5] = t * a.y * a.y + c;
    m[6] = t * a.y * a.z + s * a.x;
    m[8] = t * a.x * a.z + s * a.y;
    m[9] = t * a.y * a.z - s * a.x;
    m[10] = t * a.z * a.z + c;
    return m;
}

Matrix JointFixture::placed(const Matrix& rotation, Vec position)
{
    Matrix m = rotation;
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    return m;
}

}  // namespace newton_test
