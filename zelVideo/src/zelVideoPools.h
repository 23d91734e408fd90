// The library's pools as the classes carved from them see them.
#pragma once

#include <cstddef>

// Memory for one face: from the face pool while one exists, else from zelAllocateBuffer. Null
// when no memory is left.
void* zelVideoAllocateFace(std::size_t size);
// Returns memory from zelVideoAllocateFace to where it came from; nothing for null.
void zelVideoFreeFace(void* block);
