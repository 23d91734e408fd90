// A collision volume: a unit shape or a static triangle mesh, placed by a matrix.
//
// The interface declares nothing beyond reference counting; a driver's volume class adds the
// operation that turns it into its native collision shape when a body is built from it. Volumes
// belong to whoever asked the engine for them and may be released once the body exists.
#pragma once

#include "zelObject.h"
#include "zelTypes.h"

class ZEL_API CZelPVolume : public CZelObject
{
public:
    CZelPVolume();
    ~CZelPVolume() override;

    CZelPVolume(const CZelPVolume&) = delete;
    CZelPVolume& operator=(const CZelPVolume&) = delete;
};
