// A block of per-face arrays that a state node or a subdivision allocates for collision work;
// blocks chain through next and a chain is freed from its head. The arrays come from
// zelAllocateBuffer and belong to the block.
#pragma once

#include "zelObject.h"
#include "zelTypes.h"

class ZEL_API CZelVCollisionInfo : public CZelObject
{
public:
    // Everything null, no faces.
    CZelVCollisionInfo() = default;
    // Frees the arrays that are present.
    ~CZelVCollisionInfo() override;

    // A new block with a copy of the face count and of the face, corner and short arrays; owner,
    // next and the word array stay null. Null when the block or an array cannot be allocated.
    CZelVCollisionInfo* Clone() const;

    // Allocates the four arrays for count faces (freeing earlier ones); 0 when memory runs out.
    int Allocate(ZELDWORD count);

    void* owner = nullptr;                  // the state node that allocated the block, not owned
    float* faceRecords = nullptr;           // faceCount × 4 floats
    unsigned char* cornerRecords = nullptr; // faceCount × 48 bytes
    ZELDWORD faceCount = 0;
    CZelVCollisionInfo* next = nullptr;
    ZELDWORD* faceWords = nullptr; // faceCount values
    ZELWORD* faceShorts = nullptr; // faceCount values

private:
    void FreeArrays();
};
