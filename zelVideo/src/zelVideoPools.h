// The library's pools as the classes carved from them see them.
#pragma once

#include <cstddef>

// Memory for one face: from the face pool while one exists, else from zelAllocateBuffer. Null
// when no memory is left.
void* zelVideoAllocateFace(std::size_t size);
// Returns memory from zelVideoAllocateFace to where it came from; nothing for null.
void zelVideoFreeFace(void* block);

// The same for materials: a block of the material pool when the size fits one, else
// zelAllocateBuffer.
void* zelVideoAllocateMaterial(std::size_t size);
void zelVideoFreeMaterial(void* block);

// A block of the temporary-material pool; null without the pool or for a size over a block.
void* zelVideoAllocateTempMaterial(std::size_t size);
// Empties the pools that live for one frame.
void zelVideoEmptyFramePools();
