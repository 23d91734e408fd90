/*
 * Builds materials in blocks from zelVideoAllocateTempMaterial; deleting one runs its destructor
 * but hands no memory back here.
 */
#include "zelVTempMaterial.h"

#include <new>

#include "zelVideoPools.h"

CZelVTempMaterial::CZelVTempMaterial(CZelVideoEngine* engine, const CZelVMaterial* source)
    : CZelVMaterial(engine, source, nullptr)
{
}

CZelVTempMaterial::CZelVTempMaterial(CZelVideoEngine* engine, zelVideoNamespace::EMaterialType type, CZelStream* stream,
                                     long size)
    : CZelVMaterial(engine, nullptr, nullptr)
{
    Load(type, stream, size, 0, 0);
}

void* CZelVTempMaterial::operator new(std::size_t size)
{
    void* block = zelVideoAllocateTempMaterial(size);
    // A throwing operator new must not return null, so a failed allocation becomes bad_alloc.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CZelVTempMaterial::operator delete(void*) {}
