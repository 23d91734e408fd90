// Copying a partition's geometry, shared by the model's editing operations.
#pragma once

#include <vector>

#include "zelMathTypes.h"
#include "zelTypes.h"

class CZelVVtx3List_Partition;

// The vertices a partition uses, copied out: its originals (or, without originals, the drawn
// vertices), texture coordinates, and its range's indices counted from the first copied vertex.
struct ZelPartitionCopy
{
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;   // empty without normals
    std::vector<VDouble> texCoords; // empty without texture coordinates
    std::vector<ZELWORD> indices;   // empty for an unindexed range
    ZELDWORD unindexedCount = 0;    // the range's length when unindexed
    bool fromOriginals = false;
};

// 0 for a partition without list or without vertices in its range.
int ZelReadPartitionCopy(CZelVVtx3List_Partition* partition, ZelPartitionCopy& out);
// The target takes the source's track matrix, its matrices (only when the copy came from
// originals: drawn vertices are already placed), texture matrices and shadow groups.
void ZelCopyPartitionPlacement(const CZelVVtx3List_Partition* source, CZelVVtx3List_Partition* target,
                               bool fromOriginals);
