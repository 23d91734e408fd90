/*
 * Looks up properties by 8-bit name in two ways. Find searches the sorted index, first rebuilding
 * it from the tree if a change has made it stale; FindLive walks the tree itself and returns the
 * node, for callers that replace a value in place. Both pass over removed nodes.
 */
#include "TxPropertyMap.h"

#include <cstring>

#include "TxProperty.h"

namespace
{

// Packing the first bytes high keeps the order of unsigned bytes, which for Latin-1 names is the
// order of their 16-bit code units.
std::uint64_t PrefixOf(const char* name)
{
    std::uint64_t prefix = 0;
    // "AB" packs to 0x4142000000000000; the zero padding puts it before "ABC".
    for (int i = 0; i < 8 && name[i] != 0; ++i)
        prefix |= std::uint64_t(static_cast<unsigned char>(name[i])) << (56 - 8 * i);
    return prefix;
}

} // namespace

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
        // A removed node keeps its key and place in the tree, so meeting one settles that the name
        // is not live.
        if (order == 0)
            return node->removed ? nullptr : node;
        node = order < 0 ? node->right : node->left;
    }
    return nullptr;
}

void CTxPropertyMap::AddLive(const Node* node, std::vector<Entry>& index)
{
    for (; node != nullptr; node = node->right)
    {
        // Left subtree, node, then right gives the entries in key order, so no sort is needed. The
        // prefix comes from the property's own name, which must therefore equal the node's key.
        AddLive(node->left, index);
        if (!node->removed && node->value != nullptr)
            index.push_back(Entry{PrefixOf(node->value->GetName()), node->value});
    }
}

void CTxPropertyMap::RebuildIndex()
{
    m_Index.clear();
    AddLive(GetRoot(), m_Index);
    m_bIndexStale = false;
}

CTxProperty* CTxPropertyMap::Find(const char* name)
{
    if (m_bIndexStale)
        RebuildIndex();
    const std::uint64_t prefix = PrefixOf(name);
    // A shorter name has a zero byte inside its prefix, so equal prefixes already mean equal
    // names, and name + 8 would lie beyond its terminator.
    const bool longName = std::strlen(name) >= 8;
    std::size_t low = 0;
    std::size_t high = m_Index.size();
    while (low < high)
    {
        const std::size_t middle = (low + high) / 2;
        const Entry& entry = m_Index[middle];
        int order = entry.prefix < prefix ? -1 : entry.prefix > prefix ? 1 : 0;
        // Equal prefixes of names of 8 or more bytes: the rest decides.
        if (order == 0 && longName)
            order = std::strcmp(entry.property->GetName() + 8, name + 8);
        if (order == 0)
            return entry.property;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}
