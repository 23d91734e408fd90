/*
 * Reads and writes named variants in a tree whose nodes can be marked removed but stay findable,
 * so both functions test that mark.
 */
#include "PropertyTree.h"

const CZelVariant* zelPropertyTreeGet(const ZelPropertyTree* tree, const CZelString& name)
{
    if (tree == nullptr)
        return nullptr;
    const auto* node = tree->FindNode(name);
    if (node == nullptr || node->m_bRemoved)
        return nullptr;
    return node->m_Value;
}

void zelPropertyTreeSet(ZelPropertyTree*& tree, const CZelString& name, const CZelVariant& value)
{
    if (tree != nullptr)
    {
        auto* node = tree->FindNode(name);
        if (node != nullptr && !node->m_bRemoved && node->m_Value != nullptr)
        {
            *node->m_Value = value;
            return;
        }
    }
    auto* copy = new CZelVariant(value);
    if (tree == nullptr)
        tree = new ZelPropertyTree(name, copy);
    else
        tree->Insert(&tree, name, copy);
    // Drops the creating reference, leaving the tree as the copy's only owner.
    copy->Release();
}
