// The physics interfaces: engine, bodies, joints, materials and volumes.
#pragma once

#include "zelPhysicsEngine.h"
#include "zelPBody.h"
#include "zelPJoint.h"
#include "zelPMaterial.h"
#include "zelPVolume.h"
