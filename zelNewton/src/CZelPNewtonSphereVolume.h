// The sphere of diameter 1 about the local origin, placed and scaled by the volume's matrix.
#pragma once

#include "CZelPNewtonVolume.h"

class CZelPNewtonSphereVolume : public CZelPNewtonVolume
{
public:
    using CZelPNewtonVolume::CZelPNewtonVolume;

    NewtonCollision* CreateCollision() override;
};
