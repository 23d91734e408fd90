#include "zelVFixedStateNode.h"

#include <new>

#include "zelVideoPools.h"

namespace
{
// Never reset: numbers only grow, so the order they give holds across frames and pool pages.
// Per-draw states are made on the drawing thread only (their pool does not lock either).
std::uint64_t g_nextSequence = 1;
} // namespace

CZelVFixedStateNode::CZelVFixedStateNode() : m_nSequence(g_nextSequence++)
{
    // A per-draw state owns neither its material nor lists.
    SetSelfDelete(0);
}

CZelVFixedStateNode::CZelVFixedStateNode(const CZelVStateNode* source) : CZelVFixedStateNode()
{
    CopyUncounted(source);
}

void CZelVFixedStateNode::CopyUncounted(const CZelVStateNode* source)
{
    if (source == nullptr || source == this)
        return;
    SetAmbient(source->GetAmbient());
    SetDiffuse(source->GetDiffuse());
    SetSpecular(source->GetSpecular());
    SetLighting(source->GetLighting());
    SetCull(source->GetCull());
    SetDepth(source->GetDepth());
    SetSrcBlend(source->GetSrcBlend());
    SetDstBlend(source->GetDstBlend());
    SetMaterial(source->GetMaterial());
    SetModel(source->GetModel());
}

void* CZelVFixedStateNode::operator new(std::size_t size)
{
    void* block = zelVideoAllocateFixedStateNode(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CZelVFixedStateNode::operator delete(void*)
{
    // The block stays with the pool until the frame's end empties it.
}
