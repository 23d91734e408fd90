// A convex primitive, optionally wrapped as a hull modifier whose affine matrix
// the caller may set (scale, shear, rotation, translation).
#pragma once

#include "Collision.h"
#include "ConvexPart.h"

namespace newton {

class ConvexCollision : public Collision {
public:
    ConvexCollision(World& world, const ConvexPart& part, bool modifier);

    bool isModifier() const { return m_modifier; }
    void setModifierMatrix(const Affine& m) { m_modifierMatrix = m; }
    const Affine& modifierMatrix() const { return m_modifierMatrix; }

    // The primitive under its own offset and then the modifier matrix.
    ConvexPart effectivePart() const;

    std::unique_ptr<BodyShape> makeBodyShape() override;
    ConvexCollision* asConvex() override { return this; }

private:
    ConvexPart m_part;
    bool m_modifier;
    Affine m_modifierMatrix;
};

}  // namespace newton
