#include "zelVFixedVtx3List.h"

#include <new>

#include "zelVideoPools.h"

CZelVFixedVtx3List::CZelVFixedVtx3List(const CZelVVtx3List* source) : CZelVVtx3List(nullptr, nullptr, 0)
{
    if (source != nullptr)
        Copy(source, 0); // shares the arrays and clears self-owned
    // The arrays come from the context's per-pass pools (or the source): never freed here.
    SetSelfDelete(0);
}

void* CZelVFixedVtx3List::operator new(std::size_t size)
{
    void* block = zelVideoAllocateTemporaryList(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CZelVFixedVtx3List::operator delete(void*)
{
    // The block stays with the pool until the frame's end empties it.
}
