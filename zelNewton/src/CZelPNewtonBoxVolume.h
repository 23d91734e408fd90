// The box from -0.5 to 0.5 on each local axis, placed and scaled by the volume's matrix.
#pragma once

#include "CZelPNewtonVolume.h"

class CZelPNewtonBoxVolume : public CZelPNewtonVolume
{
public:
    using CZelPNewtonVolume::CZelPNewtonVolume;

    NewtonCollision* CreateCollision() override;
};
