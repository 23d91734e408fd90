// The records a pass node keeps for each queued partition of a model.
#pragma once

#include "zelVideoTypes.h"

class CZelVVtx3List_Partition;

// One partition queued in the opaque or blended pass. The matrices are the context's current
// ones at queue time: immutable blocks that live until the end of the frame.
struct _ZelVPass1Frame
{
    CZelVVtx3List_Partition* pPartition;
    EZelMeshType eMeshType; // the context's locked mesh type, else the partition list's own
    float* pModelMatrix;
    float* pProjMatrix;
    float* pTexMatrix; // texture unit 0
};

// One shadow receiver or caster.
struct _ZelVPass2Frame
{
    CZelVVtx3List_Partition* pPartition;
    EZelMeshType eMeshType;
    float* pModelMatrix;
    float* pProjMatrix;
};
