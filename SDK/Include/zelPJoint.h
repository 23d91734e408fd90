// A constraint between two physics bodies.
//
// Joints are made by the engine and belong to the caller, which releases them before the world
// they were made in is destroyed.
#pragma once

#include "zelObject.h"
#include "zelTypes.h"

class ZEL_API CZelPJoint : public CZelObject
{
public:
    CZelPJoint();
    ~CZelPJoint() override;

    CZelPJoint(const CZelPJoint&) = delete;
    CZelPJoint& operator=(const CZelPJoint&) = delete;

    // Makes the joint follow its bodies after they were moved by hand; a driver's joint kind may
    // have nothing to do here.
    virtual void UpdateWorldOrientation() = 0;
};
