// The property map of a core object: the base library's AVL map from names to the properties
// the object owns, with a look-up by 8-bit name that builds no string.
//
// Look-ups by name go through a sorted index of the live properties (the first 8 bytes of each
// name packed into a number, and the property), rebuilt after any change of the map's entries:
// it keeps the bytes a look-up touches together, where the tree's nodes and their names lie
// scattered over the heap. Every change goes through SetAt, RemoveKey, Clear or Compact, or is
// announced with MarkChanged (nodes placed directly, values replaced in place).
#pragma once

#include <cstdint>
#include <vector>

#include "TxObject.h"
#include "zelMap.h"
#include "zelString.h"

class CTxProperty;

class CTxPropertyMap : public T_ZELMap<CZelString, CTxProperty*>
{
public:
    using Base = T_ZELMap<CZelString, CTxProperty*>;
    using Node = Base::Node;

    void SetAt(const CZelString& key, CTxProperty* value)
    {
        Base::SetAt(key, value);
        MarkChanged();
    }
    void RemoveKey(const CZelString& key)
    {
        Base::RemoveKey(key);
        MarkChanged();
    }
    void Clear()
    {
        Base::Clear();
        MarkChanged();
    }
    void Compact(bool force = false)
    {
        Base::Compact(force);
        MarkChanged();
    }
    void MarkChanged() { m_bIndexStale = true; }

    // True when a live property exists (stops at the first one found).
    bool HasLive() const { return HasLive(GetRoot()); }
    // The live property with that name, or null (through the index; the walk state is untouched).
    CTxProperty* Find(const char* name);
    // The node of the live property with that name, or null (through the tree).
    Node* FindLive(const char* name) const;

    static Node* FromHandle(TxPropertyNode* node) { return reinterpret_cast<Node*>(node); }
    static const Node* FromHandle(const TxPropertyNode* node) { return reinterpret_cast<const Node*>(node); }
    static TxPropertyNode* ToHandle(Node* node) { return reinterpret_cast<TxPropertyNode*>(node); }
    static Node** FromHandle(TxPropertyNode** slot) { return reinterpret_cast<Node**>(slot); }
    static TxPropertyNode** ToHandle(Node** slot) { return reinterpret_cast<TxPropertyNode**>(slot); }

private:
    struct Entry
    {
        std::uint64_t prefix;  // the name's first 8 bytes, first byte highest, zero-padded
        CTxProperty* property; // live, owned by the object
    };

    void RebuildIndex();
    static bool HasLive(const Node* node)
    {
        return node != nullptr && (!node->removed || HasLive(node->left) || HasLive(node->right));
    }
    static void AddLive(const Node* node, std::vector<Entry>& index);

    std::vector<Entry> m_Index;
    bool m_bIndexStale = true;
};

// Orders a stored name against an 8-bit name as CZelString's operators do: by 16-bit code unit,
// the 8-bit text read as Latin-1. Negative when key comes first, 0 when equal.
int TxCompareName(const CZelString& key, const char* name);
