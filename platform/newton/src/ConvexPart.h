// One convex primitive under an affine placement: the unit of every convex shape.
#pragma once

#include "Affine.h"

namespace newton {

enum class PrimitiveKind {
    Box,
    Sphere,
    Cylinder
};

struct ConvexPart {
    PrimitiveKind kind = PrimitiveKind::Box;
    // Box: half extents. Sphere: radius in x. Cylinder (axis x): half height in x, radius in y.
    btVector3 size{0.5, 0.5, 0.5};
    Affine placement;
};

}  // namespace newton
