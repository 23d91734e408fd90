// The per-draw render state of a frame: a state node carved from the library's per-frame
// state-node pool.
//
// The render context computes one for every queued draw and uses it as the key of its pass
// trees. The pool is emptied wholesale at the end of every frame, so a fixed node lives for one
// frame at most and is never released singly; it holds its material without a reference and
// has no vertex lists.
//
// Every node takes a sequence number when it is made. The numbers only grow, so the pass trees,
// which are ordered by them, are walked in the order in which the states were computed, however
// many states a frame has and whichever pool pages they landed on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelVStateNode.h"

class ZEL_API CZelVFixedStateNode : public CZelVStateNode
{
public:
    // The default state (every colour 1, lit, cull none, depth test and write, no blending).
    CZelVFixedStateNode();
    // A copy of the source's colours, switches and material pointer (no reference taken, no
    // lists); a null source gives the default state.
    explicit CZelVFixedStateNode(const CZelVStateNode* source);

    // The order in which per-draw states were made: later states have larger numbers.
    std::uint64_t GetSequence() const { return m_nSequence; }

    // Takes the colours, switches and material pointer of the source without a reference; a
    // null source or the node itself changes nothing.
    void CopyUncounted(const CZelVStateNode* source);

    // A block of the state-node pool, or of the general allocator while no pool exists (then
    // the node must be deleted). operator delete hands pool blocks back to nothing: the pool
    // is emptied wholesale.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    std::uint64_t m_nSequence;
};
