/*
 * Makes a new native unit box on each call; the caller releases it.
 */
#include "CZelPNewtonBoxVolume.h"

NewtonCollision* CZelPNewtonBoxVolume::CreateCollision()
{
    return WrapInModifier(NewtonCreateBox(m_pWorld, 1.0f, 1.0f, 1.0f, nullptr), m_afMatrix);
}
