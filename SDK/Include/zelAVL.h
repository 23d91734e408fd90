// The older AVL trees whose nodes are the tree itself: a tree is a pointer to its root node, null
// while empty. An empty tree is started by constructing its first node as the root; later keys go
// in with Insert, called on any node of the tree with the address of the root pointer.
//
// T_ZELAVL_REFCNT holds one reference on each value (values are pointers to objects with AddRef
// and Release, such as CZelObject-derived classes or CZelVariant; null values are allowed).
// Destroying the root destroys the whole tree, releasing every value of a reference-counting tree.
//
// An owner may mark a node removed (Lookup then treats it as absent); inserting its key again
// revives it. Keys are ordered by the key type's operator< and operator>.
#pragma once

#include "zelAVLBalance.h"
#include "zelTypes.h"

template <class K, class V>
class T_ZELAVL_NORMAL
{
public:
    T_ZELAVL_NORMAL(const K& key, const V& value) : m_Key(key), m_Value(value) {}

    // Subtrees first, then the key and value. Virtual so that deleting a root through this
    // type destroys every node as what it is.
    virtual ~T_ZELAVL_NORMAL()
    {
        delete m_pLeft;
        delete m_pRight;
    }

    T_ZELAVL_NORMAL(const T_ZELAVL_NORMAL&) = delete;
    T_ZELAVL_NORMAL& operator=(const T_ZELAVL_NORMAL&) = delete;

    // Inserts into the tree whose root *root designates (never null: see the top of the file).
    // A new node: stores the possibly rotated root through root and returns 1. A present key:
    // replaces its value, revives it, and returns 0.
    virtual int Insert(T_ZELAVL_NORMAL** root, const K& key, const V& value)
    {
        if (root == nullptr)
            return 0;
        int grew = 0;
        T_ZELAVL_NORMAL* top = *root;
        const int added = InsertNode(top, key, value, grew);
        *root = top;
        return added;
    }

    // The recursive insert below node, with the subtree-grew flag. Returns 1 when a node was made.
    virtual int InsertNode(T_ZELAVL_NORMAL*& node, const K& key, const V& value, int& grew)
    {
        if (node == nullptr)
        {
            node = CreateNode(key, value);
            grew = 1;
            return 1;
        }
        if (key < node->m_Key)
        {
            const int added = InsertNode(node->m_pLeft, key, value, grew);
            if (grew)
            {
                if (node->m_nBalance == 0)
                    node->m_nBalance = 1;
                else
                {
                    if (node->m_nBalance == 2)
                        node->m_nBalance = 0;
                    else
                        RebalanceLeft(node);
                    grew = 0;
                }
            }
            return added;
        }
        if (key > node->m_Key)
        {
            const int added = InsertNode(node->m_pRight, key, value, grew);
            if (grew)
            {
                if (node->m_nBalance == 0)
                    node->m_nBalance = 2;
                else
                {
                    if (node->m_nBalance == 1)
                        node->m_nBalance = 0;
                    else
                        RebalanceRight(node);
                    grew = 0;
                }
            }
            return added;
        }
        node->ReplaceValue(value);
        node->m_bRemoved = false;
        grew = 0;
        return 0;
    }

    // Walks from this node by key order; a node marked removed counts as absent.
    bool Lookup(const K& key, V& value) const
    {
        const T_ZELAVL_NORMAL* node = FindNode(key);
        if (node == nullptr || node->m_bRemoved)
            return false;
        value = node->m_Value;
        return true;
    }

    // The node holding key, removed or not, or null.
    T_ZELAVL_NORMAL* FindNode(const K& key)
    {
        T_ZELAVL_NORMAL* node = this;
        while (node != nullptr)
        {
            if (key < node->m_Key)
                node = node->m_pLeft;
            else if (key > node->m_Key)
                node = node->m_pRight;
            else
                return node;
        }
        return nullptr;
    }

    const T_ZELAVL_NORMAL* FindNode(const K& key) const { return const_cast<T_ZELAVL_NORMAL*>(this)->FindNode(key); }

    T_ZELAVL_NORMAL* m_pLeft = nullptr;  // smaller keys
    T_ZELAVL_NORMAL* m_pRight = nullptr; // greater keys
    int m_nBalance = 0;                  // 0 even, 1 left subtree higher, 2 right subtree higher
    K m_Key;
    V m_Value;
    bool m_bRemoved = false;

protected:
    // The node kind of this tree, so that every node of a tree is of the same kind.
    virtual T_ZELAVL_NORMAL* CreateNode(const K& key, const V& value) { return new T_ZELAVL_NORMAL(key, value); }
    virtual void ReplaceValue(const V& value) { m_Value = value; }

private:
    // Rotations are shared with the other AVL trees of the library; the member pointers are
    // formed here, where the class is complete.
    static void RebalanceLeft(T_ZELAVL_NORMAL*& node)
    {
        ZelAVLBalance<T_ZELAVL_NORMAL, &T_ZELAVL_NORMAL::m_pLeft, &T_ZELAVL_NORMAL::m_pRight,
                      &T_ZELAVL_NORMAL::m_nBalance>::RebalanceLeft(node);
    }

    static void RebalanceRight(T_ZELAVL_NORMAL*& node)
    {
        ZelAVLBalance<T_ZELAVL_NORMAL, &T_ZELAVL_NORMAL::m_pLeft, &T_ZELAVL_NORMAL::m_pRight,
                      &T_ZELAVL_NORMAL::m_nBalance>::RebalanceRight(node);
    }
};

template <class K, class V>
class T_ZELAVL_REFCNT : public T_ZELAVL_NORMAL<K, V>
{
    using Base = T_ZELAVL_NORMAL<K, V>;

public:
    // With release set (the usual case) the node holds one reference on its value; nodes that
    // Insert makes later take the release flag of the node Insert is called on.
    T_ZELAVL_REFCNT(const K& key, const V& value, int release = 1) : Base(key, value), m_bRelease(release != 0)
    {
        if (m_bRelease && value != nullptr)
            value->AddRef();
    }

    ~T_ZELAVL_REFCNT() override
    {
        delete this->m_pLeft;
        delete this->m_pRight;
        this->m_pLeft = nullptr;
        this->m_pRight = nullptr;
        if (m_bRelease && this->m_Value != nullptr)
            this->m_Value->Release();
    }

    using Base::Insert;

    // The reference-counting form of Insert on the tree's own root pointer type.
    int Insert(T_ZELAVL_REFCNT** root, const K& key, const V& value)
    {
        if (root == nullptr)
            return 0;
        Base* top = *root;
        const int added = Base::Insert(&top, key, value);
        *root = static_cast<T_ZELAVL_REFCNT*>(top);
        return added;
    }

    T_ZELAVL_REFCNT* GetLeft() const { return static_cast<T_ZELAVL_REFCNT*>(this->m_pLeft); }
    T_ZELAVL_REFCNT* GetRight() const { return static_cast<T_ZELAVL_REFCNT*>(this->m_pRight); }

    bool m_bRelease;

protected:
    Base* CreateNode(const K& key, const V& value) override { return new T_ZELAVL_REFCNT(key, value, m_bRelease); }

    // The new value is referenced before the old one is released, so that re-setting the same
    // value never drops it to zero. A removed node's old value is not released: its owner
    // cleared it when marking the node.
    void ReplaceValue(const V& value) override
    {
        if (m_bRelease && value != nullptr)
            value->AddRef();
        if (m_bRelease && !this->m_bRemoved && this->m_Value != nullptr)
            this->m_Value->Release();
        this->m_Value = value;
    }
};
