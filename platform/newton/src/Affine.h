// Affine maps and matrix conversions between the row-vector matrix layout of the
// interface and Bullet's column-vector transforms.
#pragma once

#include <LinearMath/btTransform.h>

#include <cmath>

namespace newton {

// p' = linear * p + origin (column vectors).
struct Affine {
    btMatrix3x3 linear = btMatrix3x3::getIdentity();
    btVector3 origin{0, 0, 0};

    // From 16 floats in rows (axis rows, then the position row).
    static Affine fromRows(const float* m)
    {
        Affine a;
        a.linear.setValue(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
        a.origin.setValue(m[12], m[13], m[14]);
        return a;
    }

    void toRows(float* m) const
    {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) m[c * 4 + r] = linear[r][c];
            m[c * 4 + 3] = 0;
        }
        m[12] = origin.x();
        m[13] = origin.y();
        m[14] = origin.z();
        m[15] = 1;
    }

    btVector3 apply(const btVector3& p) const { return linear * p + origin; }

    // First this map, then next.
    Affine then(const Affine& next) const
    {
        Affine r;
        r.linear = next.linear * linear;
        r.origin = next.linear * origin + next.origin;
        return r;
    }
};

// A rigid transform from a matrix in rows; the axis rows are re-orthonormalised so
// that small drift in the caller's matrices cannot shear a body.
inline btTransform transformFromRows(const float* m)
{
    btTransform t;
    t.setFromOpenGLMatrix(m);
    btQuaternion q;
    t.getBasis().getRotation(q);
    if (q.length2() > btScalar(0)) {
        q.normalize();
        t.setRotation(q);
    } else {
        t.setBasis(btMatrix3x3::getIdentity());
    }
    return t;
}

inline void transformToRows(const btTransform& t, float* m)
{
    t.getOpenGLMatrix(m);
}

inline bool allFinite(const float* v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

}  // namespace newton
