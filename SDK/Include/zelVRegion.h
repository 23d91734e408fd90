// The common base type of bounded shapes of the video engine.
#pragma once

#include "zelObject.h"

class ZEL_API CZelVRegion : public CZelObject
{
public:
    CZelVRegion() = default;
    ~CZelVRegion() override = default;
};
