// Containers: array growth and zero-filled slots, the map's lazy removal, traversal and
// compaction, and the AVL node trees with and without references on their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "zelAVL.h"
#include "zelArray.h"
#include "zelMap.h"
#include "zelMathTypes.h"
#include "zelString.h"

namespace
{
// Copies the live elements into a vector, so that one comparison covers size, order and values
// together. An empty array whose data pointer is null gives an empty vector, because the range
// then has length 0.
std::vector<int> Items(const T_ZELArray<int>& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetSize());
}

// Checks the AVL shape below node: ordered keys, stored balance states matching the heights,
// heights at most one apart. Returns the height.
template <class Node>
int CheckAvl(const Node* node)
{
    // An empty subtree has height 0, which makes a leaf 1 and lets a missing child be compared
    // with a present one.
    if (node == nullptr)
        return 0;
    const int left = CheckAvl(node->left);
    const int right = CheckAvl(node->right);
    if (node->left != nullptr)
    {
        // The comparison is strict, so a key stored twice as parent and child fails too. Only
        // operator< is used, so it is all that a key type needs here.
        EXPECT_TRUE(node->left->key < node->key);
    }
    if (node->right != nullptr)
    {
        EXPECT_TRUE(node->key < node->right->key);
    }
    EXPECT_LE(std::abs(left - right), 1);
    // The balance state names the taller side: 0 for equal heights, 1 for left, 2 for right. A
    // left height of 2 and a right height of 1 must therefore be stored as 1.
    const int expected = left == right ? 0 : (left > right ? 1 : 2);
    EXPECT_EQ(node->balance, expected);
    return 1 + std::max(left, right);
}

// The counterpart of CheckAvl for trees whose nodes are the tree objects themselves, so the root
// pointer is also the first node. The node type is deduced anew at each level, so the child
// pointers may have another type than the root.
template <class Tree>
int CheckAvlTree(const Tree* node)
{
    if (node == nullptr)
        return 0;
    const int left = CheckAvlTree(node->m_pLeft);
    const int right = CheckAvlTree(node->m_pRight);
    if (node->m_pLeft != nullptr)
    {
        EXPECT_TRUE(node->m_pLeft->m_Key < node->m_Key);
    }
    if (node->m_pRight != nullptr)
    {
        EXPECT_TRUE(node->m_Key < node->m_pRight->m_Key);
    }
    // Uses the same three states as CheckAvl. The heights are computed from the links and not from
    // stored data, so a state left stale by a rotation shows up as a mismatch.
    const int expected = left == right ? 0 : (left > right ? 1 : 2);
    EXPECT_EQ(node->m_nBalance, expected);
    return 1 + std::max(left, right);
}

// A counted object as the reference-counting tree expects of its values.
class Counted
{
public:
    int AddRef() { return ++m_refs; }
    // Only counts and never deletes, so the objects can live on the test's stack or in a vector
    // and still be inspected after the tree is gone.
    int Release()
    {
        ++m_releases;
        return --m_refs;
    }
    // Starts at 1 for the test's own reference. A count of 2 therefore means that the tree holds
    // one reference, and 1 that it holds none.
    int m_refs = 1;
    // Counted apart from m_refs, since an AddRef followed by a Release leaves m_refs as it was and
    // would go unnoticed.
    int m_releases = 0;
};
} // namespace

TEST(Array, GrowthDoublesAfterExactFirstAllocation)
{
    T_ZELArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
    // Entry i is the capacity after i + 1 adds. The third add finds 2 slots full and doubles to 4;
    // the ninth finds 8 full and doubles to 16.
    const ZELDWORD expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.Add(i);
        EXPECT_EQ(a.GetCapacity(), expected[i]) << "after " << i + 1 << " adds";
    }
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // A first allocation takes exactly what is asked for.
    T_ZELArray<int> b;
    b.SetSize(3);
    EXPECT_EQ(b.GetCapacity(), 3u);
    b.Add(1);
    // Growth doubles the present capacity and does not round to a power of two: 3 becomes 6, not
    // 4.
    EXPECT_EQ(b.GetCapacity(), 6u);
}

TEST(Array, NewSlotsAreZeroFilled)
{
    T_ZELArray<VTriple> a;
    // Setting an index past the end extends the array to index + 1, here 5 elements. Slots 0 to 3
    // were never written, so they must read as zero.
    a.SetAt(4, VTriple{1, 2, 3});
    // A fatal check, because the reads below would run past the end if the size were smaller.
    ASSERT_EQ(a.GetSize(), 5u);
    for (ZELDWORD i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a[i].x, 0.0f);
        EXPECT_EQ(a[i].z, 0.0f);
    }
    EXPECT_EQ(a[4].y, 2.0f);

    T_ZELArray<int*> pointers;
    pointers.SetSize(6);
    for (ZELDWORD i = 0; i < 6; ++i)
        EXPECT_EQ(pointers[i], nullptr);
}

TEST(Array, InsertRemoveAndSet)
{
    T_ZELArray<int> a;
    for (int i : {10, 20, 30, 40})
        a.Add(i);
    // Index 4 equals the size, so there is nothing to remove and the array stays as it is.
    a.RemoveAt(4, 1);
    EXPECT_EQ(Items(a), (std::vector<int>{10, 20, 30, 40}));
    a.RemoveAt(1);
    EXPECT_EQ(Items(a), (std::vector<int>{10, 30, 40}));
    a.InsertAt(1, 20);
    EXPECT_EQ(Items(a), (std::vector<int>{10, 20, 30, 40}));
    a.InsertAt(0, 5);
    EXPECT_EQ(Items(a), (std::vector<int>{5, 10, 20, 30, 40}));
    // The count of 10 is cut to the three elements that exist from index 2 on.
    a.RemoveAt(2, 10);
    EXPECT_EQ(Items(a), (std::vector<int>{5, 10}));

    // Slots between the count and the new index keep what the storage held.
    a.InsertAt(5, 99);
    // The removal above only lowered the count to 2. Slots 2 to 4 still hold 20, 30 and 40, and
    // they come back into view when the insertion raises the count to 6.
    EXPECT_EQ(Items(a), (std::vector<int>{5, 10, 20, 30, 40, 99}));
    T_ZELArray<int> fresh;
    fresh.Add(1);
    fresh.Add(2);
    fresh.InsertAt(5, 99);
    // Here the two elements fill the storage, so the insertion has to grow it. Slots 2 to 4 never
    // held an element and read as 0.
    EXPECT_EQ(Items(fresh), (std::vector<int>{1, 2, 0, 0, 0, 99}));
    a.SetAt(1, 11);
    EXPECT_EQ(a.GetAt(1), 11);
    a.SetSize(2);
    EXPECT_EQ(Items(a), (std::vector<int>{5, 11}));
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0u);
    // Clear drops the elements but keeps the storage for reuse; only ClearAndFreeHeap returns the
    // array to its initial state with no storage.
    EXPECT_NE(a.GetCapacity(), 0u);
    a.ClearAndFreeHeap();
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(Array, AddFromItsOwnStorageWhileGrowing)
{
    T_ZELArray<int> a;
    a.Add(7);
    a.Add(8);
    a.Add(a[0]); // capacity 2 is full: the storage moves while x refers into it
    // No growth this time, but the insertion shifts the elements up while its argument refers to
    // slot 2. After the shift that slot holds 8, so the value 7 must be taken before anything
    // moves.
    a.InsertAt(0, a[2]);
    EXPECT_EQ(Items(a), (std::vector<int>{7, 7, 8, 7}));
}

TEST(Array, MembershipHelpers)
{
    T_ZELArray<int> a;
    for (int i : {1, 2, 2, 3, 2})
        a.Add(i);
    EXPECT_EQ(a.DoesExist(3), 1);
    EXPECT_EQ(a.DoesExist(4), 0);
    // 3 is present already, so nothing is added; 4 is missing and goes to the end.
    a.EnsureExists(3);
    a.EnsureExists(4);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 2, 3, 2, 4}));
    // Removes every occurrence, not just the first. The 2s at indexes 1 and 2 are neighbours: a
    // loop that steps on after each removal would pass over the second one.
    a.EnsureNotExists(2);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 3, 4}));
}

TEST(Array, AppendCopyAndCompare)
{
    T_ZELArray<int> a, b;
    for (int i : {1, 2, 3, 4})
        a.Add(i);
    // The arguments are the start index and the count, so this takes 2 and 3. Without a count, as
    // below, everything from the start index on is taken.
    b.Append(a, 1, 2);
    EXPECT_EQ(Items(b), (std::vector<int>{2, 3}));
    b.Append(a, 3);
    EXPECT_EQ(Items(b), (std::vector<int>{2, 3, 4}));
    // The count is cut to what the source has: two elements from index 2, not 100.
    b.Append(a, 2, 100);
    EXPECT_EQ(Items(b), (std::vector<int>{2, 3, 4, 3, 4}));
    // A start index equal to the source's size appends nothing.
    b.Append(a, 4);
    EXPECT_EQ(b.GetSize(), 5u);
    // Source and target are the same array. The length of 5 must be fixed before the count grows,
    // and the copy must still find its source if the storage moves.
    b.Append(b);
    EXPECT_EQ(Items(b), (std::vector<int>{2, 3, 4, 3, 4, 2, 3, 4, 3, 4}));

    b.Copy(a);
    EXPECT_EQ(Items(b), Items(a));
    EXPECT_EQ(a.Compare(b), 0);
    b.RemoveAt(3);
    // b is now 1, 2, 3: with a common beginning, the longer array compares greater.
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), -1);
    b.Add(5);
    EXPECT_EQ(a.Compare(b), -1); // 4 < 5 in the last element's bytes

    // Bytewise unsigned: 0x80 compares above 0x7F whatever the element's sign.
    T_ZELArray<signed char> c, d;
    c.Add(static_cast<signed char>(-128));
    d.Add(static_cast<signed char>(127));
    EXPECT_EQ(c.Compare(d), 1);
}

TEST(Map, AscendingKeysGiveAPerfectlyBalancedTree)
{
    T_ZELMap<int, int> map;
    // Ascending keys would make an unbalanced tree a chain of seven nodes. Rotations move the root
    // from 1 to 2 when 3 arrives, and to 4 when 6 arrives.
    for (int k = 1; k <= 7; ++k)
        map.SetAt(k, k * 10);
    const auto* root = map.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->key, 4);
    EXPECT_EQ(root->left->key, 2);
    EXPECT_EQ(root->right->key, 6);
    EXPECT_EQ(root->left->left->key, 1);
    EXPECT_EQ(root->left->right->key, 3);
    EXPECT_EQ(root->right->left->key, 5);
    EXPECT_EQ(root->right->right->key, 7);
    EXPECT_EQ(CheckAvl(root), 3);
    EXPECT_EQ(map.GetCount(), 7u);
}

TEST(Map, RandomInsertionsKeepTheAvlShape)
{
    // The fixed seed gives the same key sequence on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        T_ZELMap<int, int> map;
        std::map<int, int> model;
        for (int i = 0; i < 300; ++i)
        {
            // 300 draws from 500 possible keys produce repeats, so SetAt is exercised both for new
            // keys and for overwriting. The model keeps the last value in the same way.
            const int key = static_cast<int>(random() % 500);
            map.SetAt(key, i);
            model[key] = i;
        }
        const int height = CheckAvl(map.GetRoot());
        // The height of an AVL tree stays below about 1.44 times log2(n + 2). For 250 keys the
        // limit here is about 11.6, so at most 11 levels.
        EXPECT_LE(height, 1.45 * std::log2(model.size() + 2));
        map.BeginTraversal();
        int key = 0, value = 0;
        auto expected = model.begin();
        while (map.GetNextElement(key, value))
        {
            // Stops the test before the model's end is dereferenced if the map yields too many
            // elements. The check after the loop catches too few.
            ASSERT_NE(expected, model.end());
            EXPECT_EQ(key, expected->first);
            EXPECT_EQ(value, expected->second);
            ++expected;
        }
        EXPECT_EQ(expected, model.end());
    }
}

TEST(Map, LazyRemovalAndRevival)
{
    T_ZELMap<int, int> map;
    for (int k = 1; k <= 7; ++k)
        map.SetAt(k, k * 10);
    int value = 0;
    map.RemoveKey(4);
    // Removing a key that was never stored changes nothing: the count below is 6, not 5.
    map.RemoveKey(99);
    EXPECT_FALSE(map.Lookup(4, value));
    EXPECT_EQ(map.GetCount(), 6u);
    EXPECT_EQ(map.GetRoot()->key, 4); // the shape does not change

    std::vector<int> seen;
    map.BeginTraversal();
    while (map.GetNextElement(value))
        seen.push_back(value);
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 50, 60, 70}));

    // Finds the node still in place under key 4, clears its removed state and stores the new
    // value, so the count returns to 7.
    map.SetAt(4, 44);
    EXPECT_TRUE(map.Lookup(4, value));
    EXPECT_EQ(value, 44);
    EXPECT_EQ(map.GetCount(), 7u);
}

TEST(Map, RemovingDuringTraversal)
{
    T_ZELMap<int, int> map;
    for (int k = 1; k <= 10; ++k)
        map.SetAt(k, k);
    std::vector<int> seen;
    int key = 0, value = 0;
    map.BeginTraversal();
    while (map.GetNextElement(key, value))
    {
        seen.push_back(key);
        // Safe for the running traversal because removal only marks the node, and the links being
        // walked stay intact. The mark is seen when the walk gets there: after 1 comes 3.
        map.RemoveKey(key + 1); // skip the next one
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(Map, FillArrayInPreOrderAndCompact)
{
    T_ZELMap<int, int> map;
    for (int k = 1; k <= 7; ++k)
        map.SetAt(k, k);
    map.RemoveKey(2);
    map.RemoveKey(6);

    T_ZELArray<int> values;
    // A leftover element, to show that FillArray replaces the contents of the array and does not
    // append to them.
    values.Add(-1);
    map.FillArray(values);
    // Pre-order from root 4, then the subtrees of 2 and 6. Those two are left out as removed, yet
    // their children 1, 3, 5 and 7 are still visited.
    EXPECT_EQ(Items(values), (std::vector<int>{4, 1, 3, 5, 7}));

    map.Compact();
    // The count was 5 before compaction too, since removed nodes are not counted; compaction drops
    // the nodes themselves.
    EXPECT_EQ(map.GetCount(), 5u);
    CheckAvl(map.GetRoot());
    // This overload collects the nodes instead of the values, which makes the removed flag of each
    // one visible.
    T_ZELArray<T_ZELMap<int, int>::Node*> nodes;
    map.FillArray(nodes);
    ASSERT_EQ(nodes.GetSize(), 5u);
    for (ZELDWORD i = 0; i < nodes.GetSize(); ++i)
        EXPECT_FALSE(nodes[i]->removed);
    int value = 0;
    EXPECT_FALSE(map.Lookup(2, value));
    EXPECT_TRUE(map.Lookup(7, value));

    // Nothing removed since: not rebuilt unless forced.
    const auto* root = map.GetRoot();
    map.Compact();
    EXPECT_EQ(map.GetRoot(), root);
    map.Compact(true);
    EXPECT_EQ(map.GetCount(), 5u);

    map.Clear();
    EXPECT_EQ(map.GetRoot(), nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
    // A traversal of an empty map must end at once instead of following a stale node from before
    // Clear.
    map.BeginTraversal();
    EXPECT_EQ(map.GetNextElement(value), 0);
}

TEST(Map, StringKeysSortByUnsignedUnits)
{
    T_ZELMap<CZelString, int> map;
    map.SetAt(CZelString("b"), 2);
    map.SetAt(CZelString("\xE9"), 3);
    map.SetAt(CZelString(""), 0);
    map.SetAt(CZelString("a"), 1);
    map.SetAt(CZelString("B"), 4);
    std::vector<std::string> keys;
    CZelString key;
    int value = 0;
    map.BeginTraversal();
    while (map.GetNextElement(key, value))
        keys.push_back(key.GetString());
    // The unit 0xE9 is 233 unsigned and sorts after "b", whereas as a signed char it would be -23
    // and come before the letters. The empty string comes first, and "B" (0x42) precedes "a"
    // (0x61).
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b", "\xE9"}));
    EXPECT_TRUE(map.Lookup(CZelString("\xE9"), value));
    EXPECT_EQ(value, 3);
}

TEST(AvlTree, AscendingKeysGiveRootFour)
{
    using Tree = T_ZELAVL_NORMAL<int, int>;
    // There is no separate container object: the first node is the tree. Insert takes the address
    // of the root pointer because a rotation at the top puts another node there.
    Tree* root = new Tree(1, 10);
    for (int k = 2; k <= 7; ++k)
        EXPECT_EQ(root->Insert(&root, k, k * 10), 1);
    EXPECT_EQ(root->m_Key, 4);
    EXPECT_EQ(root->m_pLeft->m_Key, 2);
    EXPECT_EQ(root->m_pRight->m_Key, 6);
    EXPECT_EQ(CheckAvlTree(root), 3);

    int value = 0;
    EXPECT_TRUE(root->Lookup(5, value));
    EXPECT_EQ(value, 50);
    // The key exists, so the result is 0 and only the value is replaced. A result of 1 means that
    // a node was added.
    EXPECT_EQ(root->Insert(&root, 5, 55), 0);
    EXPECT_TRUE(root->Lookup(5, value));
    EXPECT_EQ(value, 55);
    EXPECT_FALSE(root->Lookup(8, value));

    // An owner marks a node removed; inserting its key again revives it.
    root->FindNode(3)->m_bRemoved = true;
    EXPECT_FALSE(root->Lookup(3, value));
    // Still 0, although Lookup had just refused the key: the marked node is found and used again,
    // so none is added.
    EXPECT_EQ(root->Insert(&root, 3, 33), 0);
    EXPECT_TRUE(root->Lookup(3, value));
    EXPECT_EQ(value, 33);
    delete root;
}

TEST(AvlTree, RandomInsertionsKeepTheShape)
{
    std::mt19937 random(777);
    using Tree = T_ZELAVL_NORMAL<int, int>;
    Tree* root = new Tree(250, 0);
    std::map<int, int> model{{250, 0}};
    for (int i = 1; i < 400; ++i)
    {
        const int key = static_cast<int>(random() % 500);
        // Must be determined before the model is updated below, because model[key] creates the
        // entry.
        const bool fresh = model.find(key) == model.end();
        EXPECT_EQ(root->Insert(&root, key, i), fresh ? 1 : 0);
        model[key] = i;
    }
    CheckAvlTree(root);
    for (const auto& [key, expected] : model)
    {
        // No inserted value is negative, so a lookup that leaves its output untouched is noticed.
        int value = -1;
        EXPECT_TRUE(root->Lookup(key, value));
        EXPECT_EQ(value, expected);
    }
    delete root;
}

TEST(AvlTree, ReferenceCountingTreeHoldsOneReferencePerValue)
{
    Counted a, b, c, d;
    using Tree = T_ZELAVL_REFCNT<int, Counted*>;
    Tree* root = new Tree(2, &b);
    EXPECT_EQ(b.m_refs, 2);
    EXPECT_EQ(root->Insert(&root, 1, &a), 1);
    EXPECT_EQ(root->Insert(&root, 3, &c), 1);
    EXPECT_EQ(a.m_refs, 2);
    EXPECT_EQ(c.m_refs, 2);

    // Replacing takes the new reference before releasing the old one.
    EXPECT_EQ(root->Insert(&root, 3, &d), 0);
    // c is back to the test's own reference, while d has gained the tree's.
    EXPECT_EQ(c.m_refs, 1);
    EXPECT_EQ(d.m_refs, 2);
    // Setting the same value again keeps exactly one reference.
    EXPECT_EQ(root->Insert(&root, 3, &d), 0);
    // The count goes from 2 to 3 and back to 2. With the release first it would dip to 1, and an
    // object owned by the tree alone would reach 0 while still needed.
    EXPECT_EQ(d.m_refs, 2);

    delete root;
    // c is absent here because the tree gave it up at the replacement; its single release is
    // checked below.
    for (Counted* value : {&a, &b, &d})
    {
        EXPECT_EQ(value->m_refs, 1);
    }
    EXPECT_EQ(a.m_releases, 1);
    EXPECT_EQ(b.m_releases, 1);
    EXPECT_EQ(c.m_releases, 1);
    EXPECT_EQ(d.m_releases, 2); // once by the same-value replace, once by the destruction
}

TEST(AvlTree, ReferenceCountingTreeAcrossRotations)
{
    // Sized once and never grown, so the addresses handed to the tree stay valid.
    std::vector<Counted> values(50);
    using Tree = T_ZELAVL_REFCNT<int, Counted*>;
    Tree* root = new Tree(0, &values[0]);
    for (int k = 1; k < 50; ++k)
        root->Insert(&root, k, &values[k]);
    CheckAvlTree(root);
    // Ascending keys force many rotations. These only relink nodes, so each value must still have
    // exactly one reference from the tree.
    for (const Counted& v : values)
        EXPECT_EQ(v.m_refs, 2);
    delete root;
    for (const Counted& v : values)
    {
        EXPECT_EQ(v.m_refs, 1);
        // Exactly one release each: a matching extra AddRef and Release during a rotation would
        // leave m_refs correct but show here.
        EXPECT_EQ(v.m_releases, 1);
    }
}

TEST(AvlTree, RemovedNodeKeepsItsClearedValueAndNullValuesAreAllowed)
{
    Counted a, b;
    using Tree = T_ZELAVL_REFCNT<int, Counted*>;
    // A root under an empty key holding no value, as the profile table keeps one.
    Tree* root = new Tree(0, nullptr);
    root->Insert(&root, 1, &a);
    // The owner releases the value itself when it marks the node removed.
    T_ZELAVL_NORMAL<int, Counted*>* node = root->FindNode(1);
    node->m_Value->Release();
    // Clearing the pointer hands the duty over: otherwise the revival below would release a for a
    // second time.
    node->m_Value = nullptr;
    node->m_bRemoved = true;
    EXPECT_EQ(a.m_refs, 1);
    // Reviving the key references the new value and releases nothing.
    EXPECT_EQ(root->Insert(&root, 1, &b), 0);
    EXPECT_EQ(b.m_refs, 2);
    EXPECT_EQ(a.m_releases, 1);
    // The root still holds a null value, so the destruction must pass over it and release only b.
    delete root;
    EXPECT_EQ(b.m_refs, 1);
}

TEST(AvlTree, WithoutReleaseFlagNoReferencesAreTaken)
{
    Counted a, b;
    using Tree = T_ZELAVL_REFCNT<int, Counted*>;
    // The third argument, 0, switches the reference handling off. It is given for the root only,
    // yet it must hold for nodes inserted later as well.
    Tree* root = new Tree(1, &a, 0);
    root->Insert(&root, 2, &b);
    EXPECT_EQ(a.m_refs, 1);
    EXPECT_EQ(b.m_refs, 1);
    delete root;
    EXPECT_EQ(a.m_releases + b.m_releases, 0);
}
