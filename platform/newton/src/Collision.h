// A reference-counted collision shape description made in a world.
#pragma once

#include <memory>

#include "BodyShape.h"

namespace newton {

class World;
class ConvexCollision;
class TreeCollision;

class Collision {
public:
    explicit Collision(World& world);
    virtual ~Collision();
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    World& world() const { return m_world; }
    void addRef() { ++m_refs; }
    // Drops one reference; deletes the collision at zero.
    void release();

    // The Bullet shapes for a new body, or null when this collision cannot make one.
    virtual std::unique_ptr<BodyShape> makeBodyShape() = 0;
    virtual ConvexCollision* asConvex() { return nullptr; }
    virtual TreeCollision* asTree() { return nullptr; }

private:
    World& m_world;
    int m_refs = 1;
};

}  // namespace newton
