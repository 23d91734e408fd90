// A pass tree: a balanced binary tree from per-draw render states to the pass nodes that hold
// what was queued with them.
//
// Tree nodes are ordered by the states' sequence numbers (CZelVFixedStateNode::GetSequence), so
// an in-order walk draws in the order in which the states were computed, whatever the number of
// states and wherever the pool placed them. Tree nodes come from the library's per-frame
// tree-node pools (one for each tree kind), which are emptied wholesale at the end of the frame:
// a tree is dropped by forgetting its root, never deleted node by node.
//
// Instances: T_ZELPassAVL<CZelVPass1Node*> (opaque pass) and T_ZELPassAVL<CZelVPass3Node*>
// (blended pass).
#pragma once

#include <cstddef>

#include "zelTypes.h"

class CZelVFixedStateNode;
class CZelVPass1Node;
class CZelVPass3Node;

template <class V>
class ZEL_API T_ZELPassAVL
{
public:
    // Balance values.
    static constexpr unsigned char kEven = 0;
    static constexpr unsigned char kLeftHigh = 1;
    static constexpr unsigned char kRightHigh = 2;

    T_ZELPassAVL(CZelVFixedStateNode* key, V value);

    // The tree node of the key, made (with a null value) when the tree has none; an empty tree
    // gets it as its root. value receives the node's pass node. grown is set when the tree got
    // taller (used while the insertion unwinds). Null when no tree node can be allocated.
    static T_ZELPassAVL* FindOrCreate(T_ZELPassAVL*& root, int& grown, CZelVFixedStateNode* key, V& value);
    // The tree node of the key, or null.
    static T_ZELPassAVL* Find(T_ZELPassAVL* root, const CZelVFixedStateNode* key);

    // In order: each pass node renders with its tree node's key as state.
    void Render();
    // In the same order: each pass node updates its environment maps.
    void UpdateEnvironmentMaps();

    CZelVFixedStateNode* GetKey() const { return m_pKey; }
    V GetValue() const { return m_Value; }
    void SetValue(V value) { m_Value = value; }
    T_ZELPassAVL* GetLeft() const { return m_pLeft; }
    T_ZELPassAVL* GetRight() const { return m_pRight; }
    unsigned char GetBalance() const { return m_nBalance; }

    // Blocks of this tree kind's pool; delete returns nothing (the pool is emptied with the
    // frame).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

private:
    static T_ZELPassAVL* Insert(T_ZELPassAVL*& node, int& grown, CZelVFixedStateNode* key, V& value);
    static void RotateLeft(T_ZELPassAVL*& node);
    static void RotateRight(T_ZELPassAVL*& node);

    unsigned char m_nFlags = 0;
    CZelVFixedStateNode* m_pKey;
    // The key's sequence number, kept here so that a search reads no state node.
    unsigned long long m_nSequence;
    V m_Value;
    T_ZELPassAVL* m_pLeft = nullptr;
    T_ZELPassAVL* m_pRight = nullptr;
    unsigned char m_nBalance = kEven;
};

extern template class T_ZELPassAVL<CZelVPass1Node*>;
extern template class T_ZELPassAVL<CZelVPass3Node*>;

typedef T_ZELPassAVL<CZelVPass1Node*> ZelVPass1Tree;
typedef T_ZELPassAVL<CZelVPass3Node*> ZelVPass3Tree;
