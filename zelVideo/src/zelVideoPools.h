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
// Empties the pools that live for one frame: temporary materials, per-draw state nodes,
// temporary vertex lists, pass-tree nodes, render-array objects and their element storage.
// Everything taken from them since the last call is gone, without its destructor running.
void zelVideoEmptyFramePools();

// One block of a per-frame pool (made on first need when zelVideoInit did not make it); null
// for a size over the pool's block or when no memory is left. The pools are the drawing
// thread's and do not lock.
void* zelVideoAllocatePassTreeNode(int blended, std::size_t size);
void* zelVideoAllocateFixedStateNode(std::size_t size);
void* zelVideoAllocateTemporaryList(std::size_t size);
