// A material that lives for one frame: carved from the library's contiguous pool of temporary
// materials, which the render context empties at the end of every frame (no destructor runs
// then), and never registered.
#pragma once

#include "zelVMaterial.h"

class ZEL_API CZelVTempMaterial : public CZelVMaterial
{
public:
    // A copy of the source, without a GUID.
    CZelVTempMaterial(CZelVideoEngine* engine, const CZelVMaterial* source);
    // Loaded from the stream, without a GUID.
    CZelVTempMaterial(CZelVideoEngine* engine, zelVideoNamespace::EMaterialType type, CZelStream* stream, long size);

    // Null when no pool exists (zelVideoInit has not run) or the block is too small.
    static void* operator new(std::size_t size);
    // Blocks go back only when the pool is emptied.
    static void operator delete(void* block);
};
