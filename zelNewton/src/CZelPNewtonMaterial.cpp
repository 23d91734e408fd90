/*
 * Each material draws its own native group id from the world.
 */
#include "CZelPNewtonMaterial.h"

CZelPNewtonMaterial::CZelPNewtonMaterial(const NewtonWorld* world)
    : m_pWorld(world), m_nGroupID(NewtonMaterialCreateGroupID(world))
{
}
