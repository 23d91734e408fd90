// What the joint tests share: small vector helpers, a per-body load on top of
// gravity, and the measures a joint is judged by (how far its two anchor points
// drift apart, how far the child swings and twists from the pin, how much energy
// a swinging body holds).
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "WorldFixture.h"

namespace newton_test {

struct Vec {
    dFloat x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator*(Vec a, dFloat s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline dFloat dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline dFloat norm(Vec a)
{
    return std::sqrt(dot(a, a));
}
inline Vec unit(Vec a)
{
    return a * (1 / norm(a));
}

// Local point -> world point, world direction -> local direction.
Vec toWorld(const Matrix& m, Vec local);
Vec rotate(const Matrix& m, Vec local);
Vec toLocal(const Matrix& m, Vec world);
Vec unrotate(const Matrix& m, Vec world);

// A steady push on a body on top of its weight, kept as the body's user data.
struct Load {
    Vec force;  // units of force, added to the weight
    Vec torque;
    dFloat gravityScale = 1;  // 0 floats the body
};

// Two anchors, one in each body (or the static world), that a joint keeps together.
struct Anchor {
    const NewtonBody* child = nullptr;
    const NewtonBody* parent = nullptr;  // null: the world
    Vec inChild, inParent;
};

class JointFixture : public WorldFixture {
protected:
    // A box like makeBox whose force callback adds its Load to its weight.
    NewtonBody* makeLoadedBox(dFloat sx, dFloat sy, dFloat sz, const Matrix& placement, dFloat mass);
    Load& loadOf(const NewtonBody* body);

    Anchor anchorAt(Vec pivot, const NewtonBody* child, const NewtonBody* parent) const;
    dFloat gap(const Anchor& anchor) const;  // distance between the two anchor points

    // The child's rotation relative to the parent since this call, split into a
    // swing of the pin and a twist about it (radians).
    struct PinAngles {
        dFloat swing = 0, twist = 0;
    };
    struct PinReference {
        const NewtonBody* child = nullptr;
        const NewtonBody* parent = nullptr;
        Vec pinInParent;
        Matrix start{};  // child's rotation in the parent's frame at the start
    };
    PinReference pinReference(const NewtonBody* child, const NewtonBody* parent, Vec worldPin) const;
    PinAngles angles(const PinReference& reference) const;

    // Kinetic plus potential energy under kGravity (height y = 0 is zero).
    dFloat energy(const NewtonBody* body) const;

    // Steps until every listed body sleeps, at most maxSteps; answers the steps taken
    // (maxSteps + 1 when they never all slept).
    int stepUntilAsleep(const std::vector<NewtonBody*>& bodies, int maxSteps);

    // Prints a measured line when NEWTON_JOINT_MEASURES is set, so the figures
    // behind the checks can be compared between builds.
    static void measure(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Rotation matrix (rows, no translation) of angle about a unit axis.
    static Matrix rotation(Vec axis, dFloat angle);
    static Matrix placed(const Matrix& rotation, Vec position);

private:
    std::vector<std::unique_ptr<Load>> m_loads;
    Matrix relative(const NewtonBody* child, const NewtonBody* parent) const;
};

}  // namespace newton_test
