#include "BulletCheck.h"

#include <cstring>
#include <new>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btScalar.h>

namespace newton {

// A double-precision library would read our float objects with twice their size,
// so the probe object and every argument and result live inside zeroed buffers
// large enough for either layout: a mismatch gives a wrong answer, not a write
// past an object.
std::string checkBulletBuild()
{
#ifdef BT_USE_DOUBLE_PRECISION
    return "this layer must be compiled against the single-precision Bullet headers";
#else
    alignas(64) unsigned char shapeBuffer[1024] = {};
    alignas(64) unsigned char transformBuffer[512] = {};
    alignas(64) unsigned char minBuffer[256] = {};
    alignas(64) unsigned char maxBuffer[256] = {};

    const btScalar radius = 2.5f;
    auto* sphere = new (shapeBuffer) btSphereShape(radius);
    auto* transform = new (transformBuffer) btTransform(btMatrix3x3::getIdentity(), btVector3(1, 2, 3));
    auto* aabbMin = new (minBuffer) btVector3(0, 0, 0);
    auto* aabbMax = new (maxBuffer) btVector3(0, 0, 0);

    // btSphereShape::getAabb is compiled into the library.
    sphere->getAabb(*transform, *aabbMin, *aabbMax);
    bool ok = aabbMin->distance(btVector3(1 - radius, 2 - radius, 3 - radius)) < 1e-4f &&
              aabbMax->distance(btVector3(1 + radius, 2 + radius, 3 + radius)) < 1e-4f;
    sphere->~btSphereShape();
    if (!ok) return "the Bullet library in use is not the single-precision (float) build";
    if (btGetVersion() < 324) return "Bullet 3.24 or later is required";
    return {};
#endif
}

}  // namespace newton
