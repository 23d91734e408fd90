// Ordered map built as an AVL tree, with lazy removal and a built-in in-order traversal.
//
// Keys are ordered by the key type's operator< and operator> (CZelString keys by unsigned 16-bit
// code unit, numbers and pointers by value). RemoveKey only marks a node: lookups, counts and
// traversals skip it, the tree keeps its shape, and Compact rebuilds the tree from the live
// entries. Because removal never frees a node, entries may be removed while a traversal runs;
// only one traversal runs at a time per map, and keys must not change during it.
//
// The map owns its nodes, not what the values point to.
#pragma once

#include "zelAVLBalance.h"
#include "zelArray.h"
#include "zelTypes.h"

template <class K, class V>
class T_ZELMap
{
public:
    struct Node
    {
        Node(const K& k, const V& v) : key(k), value(v) {}

        K key;
        V value;
        Node* left = nullptr;  // smaller keys
        Node* right = nullptr; // greater keys
        int balance = 0;       // 0 even, 1 left subtree higher, 2 right subtree higher
        bool removed = false;
    };

    T_ZELMap() = default;
    ~T_ZELMap() { Clear(); }
    T_ZELMap(const T_ZELMap&) = delete;
    T_ZELMap& operator=(const T_ZELMap&) = delete;

    // Deletes every node and frees the traversal stack.
    void Clear()
    {
        DeleteTree(m_pRoot);
        m_pRoot = nullptr;
        m_Stack.ClearAndFreeHeap();
        m_bRemoved = 0;
    }

    // Inserts, or gives an existing key the new value and brings it back when it was removed.
    void SetAt(const K& key, const V& value)
    {
        int grew = 0;
        NodeSetAt(m_pRoot, key, value, grew);
    }

    bool Lookup(const K& key, V& value) const
    {
        const Node* node = NodeLookup(key);
        if (node == nullptr || node->removed)
            return false;
        value = node->value;
        return true;
    }

    void RemoveKey(const K& key) { NodeRemoveKey(key); }

    ZELDWORD GetCount() const { return NodeGetCount(m_pRoot); }

    void BeginTraversal()
    {
        m_Stack.Clear();
        PushLeftPath(m_pRoot);
    }

    // The next live entry in ascending key order: 1 with its key and value, 0 at the end.
    int GetNextElement(K& key, V& value)
    {
        Node* node = NextLiveNode();
        if (node == nullptr)
            return 0;
        key = node->key;
        value = node->value;
        return 1;
    }

    int GetNextElement(V& value)
    {
        Node* node = NextLiveNode();
        if (node == nullptr)
            return 0;
        value = node->value;
        return 1;
    }

    // Empty the array, then append the live values (nodes) in pre-order.
    void FillArray(T_ZELArray<V>& values) const
    {
        values.Clear();
        NodeAddToArray(m_pRoot, values);
    }

    void FillArray(T_ZELArray<Node*>& nodes) const
    {
        nodes.Clear();
        NodeAddToArray(m_pRoot, nodes);
    }

    Node* GetRoot() const { return m_pRoot; }

    // Rebuilds the tree from the live entries (inserted again in pre-order) and frees every old
    // node. Does nothing when nothing was removed since the last compaction, unless forced. A
    // traversal in progress ends.
    void Compact(bool force = false)
    {
        if (!m_bRemoved && !force)
            return;
        T_ZELArray<Node*> live;
        FillArray(live);
        Node* oldRoot = m_pRoot;
        m_pRoot = nullptr;
        for (ZELDWORD i = 0; i < live.GetSize(); ++i)
            SetAt(live[i]->key, live[i]->value);
        DeleteTree(oldRoot);
        m_Stack.Clear();
        m_bRemoved = 0;
    }

protected:
    // 1 when the node's key is below key, -1 when above, 0 when equal.
    static int NodeCompare(const Node* node, const K& key)
    {
        if (node->key < key)
            return 1;
        if (node->key > key)
            return -1;
        return 0;
    }

    Node* NodeLookup(const K& key) const
    {
        Node* node = m_pRoot;
        while (node != nullptr)
        {
            const int c = NodeCompare(node, key);
            if (c == 0)
                return node;
            node = c > 0 ? node->right : node->left;
        }
        return nullptr;
    }

    void NodeSetAt(Node*& node, const K& key, const V& value, int& grew)
    {
        if (node == nullptr)
        {
            node = new Node(key, value);
            grew = 1;
            return;
        }
        const int c = NodeCompare(node, key);
        if (c == 0)
        {
            node->value = value;
            node->removed = false;
            grew = 0;
            return;
        }
        if (c < 0)
        {
            NodeSetAt(node->left, key, value, grew);
            if (!grew)
                return;
            if (node->balance == 0)
            {
                node->balance = 1;
                return;
            }
            if (node->balance == 2)
                node->balance = 0;
            else
                RebalanceLeftTree(node);
            grew = 0;
        }
        else
        {
            NodeSetAt(node->right, key, value, grew);
            if (!grew)
                return;
            if (node->balance == 0)
            {
                node->balance = 2;
                return;
            }
            if (node->balance == 1)
                node->balance = 0;
            else
                RebalanceRightTree(node);
            grew = 0;
        }
    }

    void NodeRemoveKey(const K& key)
    {
        Node* node = NodeLookup(key);
        if (node == nullptr)
            return;
        node->removed = true;
        m_bRemoved = 1;
    }

    static ZELDWORD NodeGetCount(const Node* node)
    {
        if (node == nullptr)
            return 0;
        return (node->removed ? 0 : 1) + NodeGetCount(node->left) + NodeGetCount(node->right);
    }

    static void NodeAddToArray(Node* node, T_ZELArray<V>& values)
    {
        if (node == nullptr)
            return;
        if (!node->removed)
            values.Add(node->value);
        NodeAddToArray(node->left, values);
        NodeAddToArray(node->right, values);
    }

    static void NodeAddToArray(Node* node, T_ZELArray<Node*>& nodes)
    {
        if (node == nullptr)
            return;
        if (!node->removed)
            nodes.Add(node);
        NodeAddToArray(node->left, nodes);
        NodeAddToArray(node->right, nodes);
    }

    // Rotations and rebalancing are shared with the other AVL trees of the library.
    typedef ZelAVLBalance<Node, &Node::left, &Node::right, &Node::balance> Balance;
    static void SingleRotateLeft(Node*& node) { Balance::SingleRotateLeft(node); }
    static void SingleRotateRight(Node*& node) { Balance::SingleRotateRight(node); }
    static void DoubleRotateLeft(Node*& node) { Balance::DoubleRotateLeft(node); }
    static void DoubleRotateRight(Node*& node) { Balance::DoubleRotateRight(node); }
    static void RebalanceLeftTree(Node*& node) { Balance::RebalanceLeft(node); }
    static void RebalanceRightTree(Node*& node) { Balance::RebalanceRight(node); }

private:
    static void DeleteTree(Node* node)
    {
        if (node == nullptr)
            return;
        DeleteTree(node->left);
        DeleteTree(node->right);
        delete node;
    }

    void PushLeftPath(Node* node)
    {
        for (; node != nullptr; node = node->left)
            m_Stack.Add(node);
    }

    Node* NextLiveNode()
    {
        while (m_Stack.GetSize() > 0)
        {
            Node* node = m_Stack[m_Stack.GetSize() - 1];
            m_Stack.RemoveAt(m_Stack.GetSize() - 1);
            PushLeftPath(node->right);
            if (!node->removed)
                return node;
        }
        return nullptr;
    }

    T_ZELArray<Node*> m_Stack; // traversal stack
    Node* m_pRoot = nullptr;
    ZELDWORD m_bRemoved = 0; // set by RemoveKey, cleared by Compact
};
