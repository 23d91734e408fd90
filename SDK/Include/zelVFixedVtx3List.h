// A temporary vertex list of the current frame, carved from the library's per-frame list pool.
//
// It holds plain arrays that the render context extends from its per-pass vertex pools, so it
// never owns them (self-owned is 0) and has no heap. Its fourth per-vertex array, which holds
// tangents in a model's lists, holds one colour per vertex here.
#pragma once

#include <cstddef>

#include "zelMathTypes.h"
#include "zelVVtx3List.h"

class ZEL_API CZelVFixedVtx3List : public CZelVVtx3List
{
public:
    // A list without heap: the source's mesh type, counts and arrays (shared, never owned), or
    // an empty triangle list without a source.
    explicit CZelVFixedVtx3List(const CZelVVtx3List* source = nullptr);

    // The colours share the tangent slot: 16-byte elements, one per vertex.
    Color4* GetColorAry() const { return reinterpret_cast<Color4*>(GetTangentAry()); }
    void SetColorAry(Color4* colours) { SetTangentAry(reinterpret_cast<VTriple*>(colours)); }

    // A block of the temporary-list pool, or of the general allocator while no pool exists.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);
};
