#include "TxPropertyMap.h"

int TxCompareName(const CZelString& key, const char* name)
{
    const zelwchar* a = key.GetWString();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(name);
    for (;; ++a, ++b)
    {
        const unsigned unitA = *a;
        const unsigned unitB = *b;
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
        if (unitA == 0)
            return 0;
    }
}

CTxPropertyMap::Node* CTxPropertyMap::FindLive(const char* name) const
{
    Node* node = GetRoot();
    while (node != nullptr)
    {
        const int order = TxCompareName(node->key, name);
        if (order == 0)
            return node->removed ? nullptr : node;
        node = order < 0 ? node->right : node->left;
    }
    return nullptr;
}
