// A world with helpers for the tests: the game's units (gravity 980 units/s^2
// applied in the force callback, fixed step 0.0125 s), floors and boxes.
#pragma once

#include <array>

#include <gtest/gtest.h>

#include "Newton.h"

namespace newton_test {

using Matrix = std::array<dFloat, 16>;

inline constexpr dFloat kStep = 0.0125f;
inline constexpr dFloat kGravity = 980.0f;  // 100 x 9.8: model units are centimetres

Matrix identity();
Matrix translation(dFloat x, dFloat y, dFloat z);
Matrix scale(dFloat x, dFloat y, dFloat z);

// Pulls every body down with its mass times kGravity.
void applyGravity(const NewtonBody* body);

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A square static tree floor at height y, half size `half`, built like the
    // game's level floors (one face plus the deep face below the world).
    NewtonBody* makeFloor(dFloat y = 0, dFloat half = 500);
    // A dynamic box made like the game makes bodies: unit box, hull modifier with
    // the scale, placed at the position; inertia of a solid box unless given.
    NewtonBody* makeBox(dFloat sx, dFloat sy, dFloat sz, const Matrix& placement, dFloat mass);
    // One material for dominoes and floor, paired with itself as the driver pairs
    // it: softness 0.05, elasticity 0.5, friction 0.8 and 0.4, collidable, with
    // callbacks that keep every pair and contact.
    int makeDominoMaterial();
    void step(int count = 1);
    Matrix matrixOf(const NewtonBody* body) const;

    NewtonWorld* world = nullptr;
};

}  // namespace newton_test
