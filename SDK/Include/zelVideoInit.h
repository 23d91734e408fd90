// Start-up and teardown of the video engine library.
//
// A host calls zelVideoInit once after zelInit and zelVideoDestroy once at exit, on the main
// thread, before any video engine exists and after all are gone. zelVideoInit creates the
// library's pools; faces are carved from the face pool (4,096 faces per block, further blocks
// chained when full), or from zelAllocateBuffer while no pool exists.
#pragma once

#include "zelTypes.h"

// Creates the library's pools; a second call keeps the pools that exist.
ZEL_EXPORT_C void zelVideoInit();
// Deletes the pools. Every face should be gone by then; the memory of faces still alive is kept
// until the last of them is deleted.
ZEL_EXPORT_C void zelVideoDestroy();
