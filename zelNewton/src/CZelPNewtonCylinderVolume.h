// The cylinder of diameter 1 and height 1 along the local y axis, centred on the local origin,
// placed and scaled by the volume's matrix.
#pragma once

#include "CZelPNewtonVolume.h"

class CZelPNewtonCylinderVolume : public CZelPNewtonVolume
{
public:
    using CZelPNewtonVolume::CZelPNewtonVolume;

    NewtonCollision* CreateCollision() override;
};
