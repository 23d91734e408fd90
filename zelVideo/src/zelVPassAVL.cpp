/*
 * Keeps render passes in a height-balanced tree ordered by the sequence number of their state
 * node, while the key pointer decides whether two entries are the same. FindOrCreate descends
 * through Insert, which rebalances on the way back up, and Render then visits the nodes in
 * ascending sequence. Nodes come from a pool that is emptied as a whole, so delete frees nothing.
 * A new node starts with a null value, which the walks skip until one is stored.
 */
#include "zelVPassAVL.h"

#include <type_traits>

#include "zelVFixedStateNode.h"
#include "zelVPass1Node.h"
#include "zelVPass3Node.h"
#include "zelVideoPools.h"

template <class V>
T_ZELPassAVL<V>::T_ZELPassAVL(CZelVFixedStateNode* key, V value)
    : m_pKey(key), m_nSequence(key->GetSequence()), m_Value(value)
{
}

template <class V>
void* T_ZELPassAVL<V>::operator new(std::size_t size) noexcept
{
    // The first argument keeps the two instantiations apart: 1 for CZelVPass3Node*, 0 otherwise.
    return zelVideoAllocatePassTreeNode(std::is_same_v<V, CZelVPass3Node*> ? 1 : 0, size);
}

template <class V>
void T_ZELPassAVL<V>::operator delete(void*) noexcept
{
    // The block stays with the pool until the frame's end empties it.
}

template <class V>
T_ZELPassAVL<V>* T_ZELPassAVL<V>::Find(T_ZELPassAVL* root, const CZelVFixedStateNode* key)
{
    if (key == nullptr)
        return nullptr;
    const unsigned long long sequence = key->GetSequence();
    while (root != nullptr)
    {
        if (root->m_pKey == key)
            return root;
        // Equal sequences go right, the same choice Insert makes; the two tests must stay alike.
        root = sequence < root->m_nSequence ? root->m_pLeft : root->m_pRight;
    }
    return nullptr;
}

template <class V>
T_ZELPassAVL<V>* T_ZELPassAVL<V>::FindOrCreate(T_ZELPassAVL*& root, int& grown, CZelVFixedStateNode* key, V& value)
{
    grown = 0;
    if (key == nullptr)
        return nullptr;
    return Insert(root, grown, key, value);
}

// The parameter refers to the parent's own link, so assigning it relinks the subtree. The right
// child must exist, and the balances are left to Insert.
template <class V>
void T_ZELPassAVL<V>::RotateLeft(T_ZELPassAVL*& node)
{
    T_ZELPassAVL* right = node->m_pRight;
    node->m_pRight = right->m_pLeft;
    right->m_pLeft = node;
    node = right;
}

template <class V>
void T_ZELPassAVL<V>::RotateRight(T_ZELPassAVL*& node)
{
    T_ZELPassAVL* left = node->m_pLeft;
    node->m_pLeft = left->m_pRight;
    left->m_pRight = node;
    node = left;
}

template <class V>
T_ZELPassAVL<V>* T_ZELPassAVL<V>::Insert(T_ZELPassAVL*& node, int& grown, CZelVFixedStateNode* key, V& value)
{
    if (node == nullptr)
    {
        // Because operator new is noexcept, a null block from the pool skips the constructor and
        // arrives here as null.
        node = new T_ZELPassAVL(key, V());
        if (node == nullptr)
            return nullptr;
        value = node->m_Value;
        grown = 1;
        return node;
    }
    if (node->m_pKey == key)
    {
        value = node->m_Value;
        grown = 0;
        return node;
    }

    // Keys arrive mostly in ascending order, so the right side is the usual path; the depth
    // stays logarithmic, so recursion is bounded.
    const bool left = key->GetSequence() < node->m_nSequence;
    T_ZELPassAVL* found = Insert(left ? node->m_pLeft : node->m_pRight, grown, key, value);
    // Once a subtree reports that it got no taller, no ancestor has anything to rebalance.
    if (grown == 0)
        return found;

    const unsigned char grewSide = left ? kLeftHigh : kRightHigh;
    const unsigned char otherSide = left ? kRightHigh : kLeftHigh;
    if (node->m_nBalance == kEven)
    {
        node->m_nBalance = grewSide;
        return found; // still grown
    }
    grown = 0;
    if (node->m_nBalance == otherSide)
    {
        node->m_nBalance = kEven;
        return found;
    }

    // Heavy twice on the same side: rotate.
    T_ZELPassAVL* child = left ? node->m_pLeft : node->m_pRight;
    // Inserting sequences 1, 2, 3 makes 1 heavy to the right twice; RotateLeft then puts 2 on top,
    // with 1 and 3 even below it.
    if (child->m_nBalance == grewSide)
    {
        // Single rotation.
        if (left)
            RotateRight(node);
        else
            RotateLeft(node);
        node->m_nBalance = kEven;
        (left ? node->m_pRight : node->m_pLeft)->m_nBalance = kEven;
        return found;
    }

    // Double rotation: the grandchild becomes the subtree's root.
    T_ZELPassAVL* grandchild = left ? child->m_pRight : child->m_pLeft;
    const unsigned char grandBalance = grandchild->m_nBalance;
    if (left)
    {
        RotateLeft(node->m_pLeft);
        RotateRight(node);
    }
    else
    {
        RotateRight(node->m_pRight);
        RotateLeft(node);
    }
    T_ZELPassAVL* newLeft = node->m_pLeft;
    T_ZELPassAVL* newRight = node->m_pRight;
    // The grandchild's left subtree now hangs right of newLeft, its right subtree left of
    // newRight. A right-high grandchild therefore leaves newLeft one level short on the right,
    // hence kLeftHigh.
    newLeft->m_nBalance = grandBalance == kRightHigh ? kLeftHigh : kEven;
    newRight->m_nBalance = grandBalance == kLeftHigh ? kRightHigh : kEven;
    node->m_nBalance = kEven;
    return found;
}

template <class V>
void T_ZELPassAVL<V>::Render()
{
    // The right spine iteratively, the left subtrees recursively (logarithmic depth).
    for (T_ZELPassAVL* node = this; node != nullptr; node = node->m_pRight)
    {
        if (node->m_pLeft != nullptr)
            node->m_pLeft->Render();
        if (node->m_Value != nullptr)
            node->m_Value->Render(node->m_pKey);
    }
}

template <class V>
void T_ZELPassAVL<V>::UpdateEnvironmentMaps()
{
    for (T_ZELPassAVL* node = this; node != nullptr; node = node->m_pRight)
    {
        if (node->m_pLeft != nullptr)
            node->m_pLeft->UpdateEnvironmentMaps();
        if (node->m_Value != nullptr)
            node->m_Value->UpdateEnvironmentMaps();
    }
}

// The member bodies live in this source file, so each value type in use needs its instantiation
// here.
template class T_ZELPassAVL<CZelVPass1Node*>;
template class T_ZELPassAVL<CZelVPass3Node*>;
