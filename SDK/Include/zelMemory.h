// The process-wide allocator.
//
// Objects, chunk sets and memory streams of the base library and of every module built on it
// take their memory here, so a block allocated in one module can be freed in another. Every
// request names where it was made (source name and line) for the allocation records of a
// tracking manager.
#pragma once

#include <cstddef>

#include "zelTypes.h"

class CZelMemManager;

// A block of the size from the process-wide manager, created on first need when zelInit has
// not run yet; null when no memory is left.
ZEL_API void* zelAllocateBuffer(std::size_t size, const char* sourceName, int line);
// Returns a block from zelAllocateBuffer; nothing for null. Blocks still live when zelDestroy
// deletes the manager go back to the general heap, which every manager draws from.
ZEL_API void zelFree(void* block);
// 1 when the pointer is not null, else 0.
ZEL_API int zelIsValidPointer(const void* block);
// Copies count bytes.
ZEL_API void zelMemcpy(void* destination, const void* source, std::size_t count);

// The process-wide manager, or null before zelInit and after zelDestroy (unless an allocation
// created it in between).
ZEL_API CZelMemManager* zelGetMemManager();
