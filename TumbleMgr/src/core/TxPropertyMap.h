// The property map of a core object: the base library's AVL map from names to the properties
// the object owns, with a look-up by 8-bit name that builds no string.
#pragma once

#include "TxObject.h"
#include "zelMap.h"
#include "zelString.h"

class CTxProperty;

class CTxPropertyMap : public T_ZELMap<CZelString, CTxProperty*>
{
public:
    using Node = T_ZELMap<CZelString, CTxProperty*>::Node;

    // The node of the live property with that name, or null.
    Node* FindLive(const char* name) const;

    static Node* FromHandle(TxPropertyNode* node) { return reinterpret_cast<Node*>(node); }
    static const Node* FromHandle(const TxPropertyNode* node) { return reinterpret_cast<const Node*>(node); }
    static TxPropertyNode* ToHandle(Node* node) { return reinterpret_cast<TxPropertyNode*>(node); }
    static Node** FromHandle(TxPropertyNode** slot) { return reinterpret_cast<Node**>(slot); }
    static TxPropertyNode** ToHandle(Node** slot) { return reinterpret_cast<TxPropertyNode**>(slot); }
};

// Orders a stored name against an 8-bit name as CZelString's operators do: by 16-bit code unit,
// the 8-bit text read as Latin-1. Negative when key comes first, 0 when equal.
int TxCompareName(const CZelString& key, const char* name);
