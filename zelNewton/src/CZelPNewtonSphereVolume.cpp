/*
 * Builds a sphere of radius 0.5; the modifier's matrix sizes and places it.
 */
#include "CZelPNewtonSphereVolume.h"

NewtonCollision* CZelPNewtonSphereVolume::CreateCollision()
{
    return WrapInModifier(NewtonCreateSphere(m_pWorld, 0.5f, 0.5f, 0.5f, nullptr), m_afMatrix);
}
