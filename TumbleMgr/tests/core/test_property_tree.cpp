// The property tree record (0x80000126) and the single property record (0x80000107): the exact
// bytes written, the shape and notifications of a read, and damaged or crafted records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "TxObject.h"
#include "TxProperty.h"
#include "TxStream.h"
#include "tx_test_support.h"

namespace
{

// Builds the value record of a text property as it appears inside a node. The terminating NUL is
// part of the data, so "x" gives two data bytes.
Bytes TextValue(const std::string& text)
{
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return Record(0x80000127u, "", 9, data);
}

// Takes a long so that the CTxVariant built is of the long type the expected records hold,
// whatever integer the caller passes.
void SetLong(CTxObject& object, const char* name, long value)
{
    object.SetProperty(name, CTxVariant(value));
}

} // namespace

// Inserting b, a, c leaves b at the root with a and c as leaves, so pre-order output matches
// insertion order here while a sorted walk would give a, b, c.
TEST(TxPropertyTree, WritesNodesInPreOrderWithTheirRecordsByteForByte)
{
    CTxObject object;
    SetLong(object, "b", 2);
    SetLong(object, "a", 1);
    CTxVariant flagged("x");
    flagged.SetFlags(1);
    object.SetProperty("c", flagged);

    // The last three arguments of a node are the value's flags, the child bits and the balance.
    // Child bit 1 promises a left child and bit 2 a right one, so b carries 3. Balance 0 means
    // both sides are equally tall, 1 marks the left side and 2 the right.
    const Bytes expected =
        TreeRecord(Join({NodeRecord("b", LongValue(2), 0, 3, 0), NodeRecord("a", LongValue(1), 0, 0, 0),
                         NodeRecord("c", TextValue("x"), 1, 0, 0)}));
    EXPECT_EQ(expected, WriteTree(object));
}

// A deleted property must leave no trace in the bytes. Before the deletion b is the root over a
// and c; afterwards the writer's output has to match a tree that never held b.
TEST(TxPropertyTree, IsCompactedFirstAndAbsentWithoutLiveProperties)
{
    CTxObject object;
    EXPECT_TRUE(WriteTree(object).empty());
    SetLong(object, "a", 1);
    SetLong(object, "b", 2);
    SetLong(object, "c", 3);
    // Removes the root rather than a leaf, so the remaining nodes cannot simply keep their old
    // places.
    object.DeleteProperty("b");
    // The live nodes a, c inserted afresh: a with a right child, right side taller.
    const Bytes expected =
        TreeRecord(Join({NodeRecord("a", LongValue(1), 0, 2, 2), NodeRecord("c", LongValue(3), 0, 0, 0)}));
    EXPECT_EQ(expected, WriteTree(object));
    // With the last live properties gone the writer must produce no record at all, not a tree
    // record without nodes.
    object.DeleteProperty("a");
    object.DeleteProperty("c");
    EXPECT_TRUE(WriteTree(object).empty());
}

TEST(TxPropertyTree, ReadRestoresTheStoredShapeAndBalance)
{
    // 24 names inserted in a shuffled order give a tree that sorted insertion would not.
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("P" + std::to_string(100 + i));
    // The fixed seed gives the same order on every run with a given standard library, so a failure
    // can be repeated.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    CTxObject source;
    // Each name has four characters ("P100" to "P123"), so each value is 4. Two trees over these
    // names can therefore differ in their bytes only through shape and balance.
    for (const std::string& name : names)
        SetLong(source, name.c_str(), static_cast<long>(name.size()));
    const Bytes written = WriteTree(source);

    CTxObject sorted;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        SetLong(sorted, name.c_str(), static_cast<long>(name.size()));
    // Guards the test itself: if sorted insertion gave the same bytes, the comparison at the end
    // could not tell a restored shape from a rebuilt one.
    ASSERT_NE(written, WriteTree(sorted));

    CTxObject copy;
    ZELDWORD position = 0;
    EXPECT_EQ(0u, ReadRecord(copy, written, &position));
    EXPECT_EQ(written.size(), position);
    EXPECT_EQ(written, WriteTree(copy));
}

// A tree read replaces the whole property set, so "old" has to vanish. It reports "changed"
// without the "changing" call that SetProperty makes first.
TEST(TxPropertyTree, ReadReplacesPropertiesAndNotifiesOncePerPropertyInFileOrder)
{
    HookObject object;
    SetLong(object, "old", 1);
    object.SetPropertyDisplayName("old", "Old");
    // Drops the calls recorded while "old" was set up, so that the list below holds only those
    // made by the read.
    object.calls.clear();
    const Bytes tree = TreeRecord(Join({NodeRecord("b", LongValue(2), 0, 3, 0), NodeRecord("a", LongValue(1), 0, 0, 0),
                                        NodeRecord("c", TextValue("x"), 5, 0, 0)}));
    EXPECT_EQ(0u, ReadRecord(object, tree));
    // The calls follow the stored pre-order b, a, c, whereas the walk below is sorted by name. A
    // handler must not expect sorted notifications.
    EXPECT_EQ((std::vector<std::string>{"changed:b=2", "changed:a=1", "changed:c=x"}), object.calls);
    EXPECT_EQ("a,b,c", WalkNames(object));
    CTxProperty* c = object.GetPropertyObject("c");
    EXPECT_EQ(5u, c->GetValue().GetFlags());
    // The tree record stores neither category nor display name, so a property read from it gets
    // "General" and its own name.
    EXPECT_STREQ("General", c->GetCategory().GetString());
    EXPECT_STREQ("c", c->GetDisplayName());
}

// Unlike the tree, a single record adds to the properties already there and raises both
// notifications. The plain form holds the value directly; the nested form (type 7) holds an
// unnamed value record followed by a flags record.
TEST(TxPropertyTree, SingleRecordInBothFormsGoesThroughSetProperty)
{
    HookObject object;
    const Bytes plain = Record(0x80000107u, "Plain", 3, LE32(7));
    // In this form the inner value record has the same tag as its parent, 0x80000107, where tree
    // nodes use 0x80000127. The flags record must be of type 8.
    const Bytes nested = Record(0x80000107u, "Nested", 7,
                                Join({Record(0x80000107u, "", 9, {'h', 'i', 0}), Record(0x8000010Au, "", 8, LE32(1))}));
    EXPECT_EQ(0u, ReadRecord(object, plain));
    EXPECT_EQ(0u, ReadRecord(object, nested));
    EXPECT_EQ(7u, object.GetProperty("Plain")->GetDWord());
    EXPECT_EQ("hi", std::string(object.GetProperty("Nested")->GetString().GetString()));
    EXPECT_EQ(1u, object.GetProperty("Nested")->GetFlags());
    EXPECT_EQ((std::vector<std::string>{"changing:Plain", "changed:Plain=7", "changing:Nested", "changed:Nested=hi"}),
              object.calls);

    // A value type the reader does not take gives an empty value.
    EXPECT_EQ(0u, ReadRecord(object, Record(0x80000107u, "Odd", 13, Bytes(16, 1))));
    // The property is still created and the read still succeeds. Inside a tree node or a nested
    // record, a value type the reader does not take fails the read instead.
    EXPECT_EQ(TXVAR_EMPTY, object.GetProperty("Odd")->GetType());
}

// The value has flag 1 set, yet the expected bytes are the plain form without a flags record: this
// writer does not carry flags.
TEST(TxPropertyTree, WriterStoresTheSingleRecordOfAValue)
{
    CTxMemoryStream stream(64);
    CTxVariant value(static_cast<long>(7));
    value.SetFlags(1);
    // Four bytes of size, four of tag, six for "Plain" with its NUL, one of type and four of data
    // make 19.
    EXPECT_EQ(19u, stream.WritePropertyChunk(&value, "Plain"));
    const auto* raw = static_cast<const std::uint8_t*>(stream.GetBasePointer());
    EXPECT_EQ(Record(0x80000107u, "Plain", 3, LE32(7)), Bytes(raw, raw + 19));
}

// A damaged or crafted record: what the read answers, which names it keeps, where it stops.
struct BadTreeCase
{
    const char* name;
    // The complete record including its header; its length is also where the stream must stand
    // after the read, failed or not.
    Bytes record;
    // What the read returns: 0 for success, all ones for failure.
    ZELDWORD result;
    // The surviving property names in walk order, joined by commas, or an empty string when none
    // survive.
    const char* names;
};

// GoogleTest finds this by argument-dependent lookup and uses it when printing a parameter, which
// would otherwise appear as a dump of the struct's bytes.
void PrintTo(const BadTreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class TxPropertyTreeBadInput : public ::testing::TestWithParam<BadTreeCase>
{
};

TEST_P(TxPropertyTreeBadInput, EndsWithTheFailureValueKeepsWhatWasReadAndStaysInsideTheRecord)
{
    const BadTreeCase& c = GetParam();
    // Bytes after the record must never be touched: a trailing record marks the place.
    const Bytes trailer = Record(0x80000999u, "after", 3, LE32(0));
    Bytes bytes = Join({c.record, trailer});
    HookObject object;
    ZELDWORD position = 0;
    EXPECT_EQ(c.result, ReadRecord(object, bytes, &position));
    // Holds for failures too: the reader must skip to the end of the damaged record, so the caller
    // can go on with the next one.
    EXPECT_EQ(c.record.size(), position);
    EXPECT_EQ(c.names, WalkNames(object));
    // rfind with position 0 matches only at the start of the string, so the check fails exactly
    // for calls that begin with "changing:".
    for (const std::string& call : object.calls)
        EXPECT_NE(0u, call.rfind("changing:", 0)) << call;
    // The map is whole: more properties go in and walk in order.
    SetLong(object, "zz", 1);
    SetLong(object, "0", 1);
    // "0" sorts before all the case names and "zz" after them, so both ends of the map take an
    // insertion. The comma after c.names is added only when names survived: "m" gives "0,m,zz" and
    // an empty list gives "0,zz".
    EXPECT_EQ(std::string("0,") + c.names + (c.names[0] ? "," : "") + "zz", WalkNames(object));
}

// Builds a tree in which each node but the last promises a left child, so the depth equals the
// node count. Names count down from n999 because a left child must sort before its parent.
Bytes DeepLeftChain(int depth)
{
    Bytes nodes;
    for (int i = 0; i < depth; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "n%03d", 999 - i);
        // The balance is 1 even on the leaf and does not describe so lopsided a chain; the reader
        // accepts such markers and does not fail on them.
        nodes = Join({nodes, NodeRecord(name, LongValue(static_cast<std::uint32_t>(i)), 0, i + 1 < depth ? 1 : 0, 1)});
    }
    return TreeRecord(nodes);
}

const Bytes kGoodNode = NodeRecord("m", LongValue(1), 0, 0, 0);

// Two outcomes are mixed here. Broken sizes, types or promised children give all ones, and nodes
// completed before the fault stay: in RightChildPromisedPastTheEnd both m and its left child a
// survive. Oddities that leave the records readable, such as unknown records, wrong order or wrong
// balance, give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TxPropertyTreeBadInput,
    ::testing::Values(
        BadTreeCase{"LeftChildPromisedPastTheEnd", TreeRecord(NodeRecord("m", LongValue(1), 0, 1, 1)), 0xFFFFFFFFu,
                    "m"},
        BadTreeCase{"RightChildPromisedPastTheEnd",
                    TreeRecord(Join({NodeRecord("m", LongValue(1), 0, 3, 0), NodeRecord("a", LongValue(2), 0, 0, 0)})),
                    0xFFFFFFFFu, "a,m"},
        BadTreeCase{"NodeLongerThanTheTree",
                    []
                    {
                        Bytes tree = TreeRecord(kGoodNode);
                        // The tree's own header takes 10 bytes (size 4, tag 4, the NUL of the
                        // empty name, type 1), so index 10 is the low byte of the first node's
                        // size.
                        tree[10] += 8; // the node's size runs 8 bytes past the tree
                        return tree;
                    }(),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"ValueLongerThanItsType",
                    TreeRecord(NodeRecord("m", Record(0x80000127u, "", 3, Bytes(8, 1)), 0, 0, 0)), 0xFFFFFFFFu, ""},
        BadTreeCase{"FloatVectorValue", TreeRecord(NodeRecord("m", Record(0x80000127u, "", 4, Bytes(16, 1)), 0, 0, 0)),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"BalanceOfTheWrongType",
                    TreeRecord(Record(0x80000107u, "m", 7,
                                      Join({LongValue(1), Record(0x8000010Au, "", 8, LE32(0)),
                                            Record(0x80000125u, "", 1, {0}), Record(0x80000128u, "", 8, LE32(0))}))),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"ChildFlagsTooLong",
                    TreeRecord(Record(0x80000107u, "m", 7,
                                      Join({LongValue(1), Record(0x80000125u, "", 1, {0, 0}),
                                            Record(0x80000128u, "", 3, LE32(0))}))),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"NodeNameWithoutNul",
                    []
                    {
                        Bytes node = Record(0x80000107u, "m", 7); // 11 bytes: the name's NUL is the last but one
                        // The name starts at index 8. Overwriting its NUL here and the type byte
                        // after it leaves no terminator before the node ends, so a scan for one
                        // must stop at that end.
                        node[9] = 'x';
                        node[10] = 'y';
                        return TreeRecord(node);
                    }(),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"ChildHeaderCrossesTheNodeEnd",
                    []
                    {
                        // The node's size stops inside the header of its balance record, whose
                        // record lies whole inside the tree: the header must not be read.
                        Bytes node = NodeRecord("m", LongValue(1), 0, 0, 0);
                        // The balance record is the last 14 bytes of the node (10 of header, 4 of
                        // data), so the shortened node keeps just 2 of them.
                        node[0] -= 12;
                        return TreeRecord(node);
                    }(),
                    0xFFFFFFFFu, ""},
        BadTreeCase{"NodeNotNested", TreeRecord(Record(0x80000107u, "m", 3, LE32(1))), 0xFFFFFFFFu, ""},
        BadTreeCase{"NotATreeNode", TreeRecord(Record(0x80000999u, "m", 7)), 0xFFFFFFFFu, ""},
        BadTreeCase{"TextWithoutNulEndsAtTheRecord",
                    TreeRecord(NodeRecord("m", Record(0x80000127u, "", 9, {'a', 'b'}), 0, 0, 0)), 0u, "m"},
        BadTreeCase{"UnknownRecordInANodeIsSkipped",
                    TreeRecord(Record(0x80000107u, "m", 7,
                                      Join({Record(0x80000555u, "junk", 6, Bytes(5, 9)), LongValue(1),
                                            Record(0x80000128u, "", 3, LE32(0))}))),
                    0u, "m"},
        BadTreeCase{"BytesAfterTheBalanceRecordAreSkipped",
                    TreeRecord(Record(0x80000107u, "m", 7,
                                      Join({LongValue(1), Record(0x80000128u, "", 3, LE32(0)),
                                            Record(0x80000127u, "", 3, LE32(9))}))),
                    0u, "m"},
        BadTreeCase{"ChildOutOfOrderIsInsertedNormally",
                    TreeRecord(Join({NodeRecord("m", LongValue(1), 0, 1, 1), NodeRecord("z", LongValue(2), 0, 1, 1),
                                     NodeRecord("a", LongValue(3), 0, 0, 0)})),
                    0u, "a,m,z"},
        BadTreeCase{"RepeatedNameReplacesTheEarlierValue",
                    TreeRecord(Join({NodeRecord("m", LongValue(1), 0, 2, 2), NodeRecord("m", LongValue(2), 0, 0, 0)})),
                    0u, "m"},
        BadTreeCase{"WrongBalanceMarkersAreRebuilt",
                    TreeRecord(Join({NodeRecord("a", LongValue(1), 0, 2, 1), NodeRecord("b", LongValue(2), 0, 2, 7),
                                     NodeRecord("c", LongValue(3), 0, 0, 2)})),
                    0u, "a,b,c"},
        BadTreeCase{"EmptyTree", TreeRecord({}), 0xFFFFFFFFu, ""}),
    [](const ::testing::TestParamInfo<BadTreeCase>& info) { return std::string(info.param.name); });

// Pins the depth limit: the 65th level fails the read, but the 64 nodes above it stay in the
// object.
TEST(TxPropertyTree, DeepChainKeepsItsFirst64Nodes)
{
    CTxObject object;
    const Bytes tree = DeepLeftChain(70);
    EXPECT_EQ(0xFFFFFFFFu, ReadRecord(object, tree));
    int count = 0;
    CTxObjectPropIterator walk(&object);
    for (CTxProperty* p = walk.GetFirstProperty(); p != nullptr; p = walk.GetNextProperty())
        ++count;
    EXPECT_EQ(64, count);
    EXPECT_NE(nullptr, object.GetProperty("n999"));
    // The kept names run from n999 down to n936, so n935 is the first one refused.
    EXPECT_EQ(nullptr, object.GetProperty("n935"));
    // A chain of exactly 64 is still within the limit and reads without failure.
    CTxObject exact;
    EXPECT_EQ(0u, ReadRecord(exact, DeepLeftChain(64)));
}

// The case table shows that one "m" remains; this shows that it holds the value read last.
TEST(TxPropertyTree, RepeatedNameKeepsTheLaterValue)
{
    CTxObject object;
    ReadRecord(object,
               TreeRecord(Join({NodeRecord("m", LongValue(1), 0, 2, 2), NodeRecord("m", LongValue(2), 0, 0, 0)})));
    EXPECT_EQ(2u, object.GetProperty("m")->GetDWord());
}

// A nested single record is all or nothing: when either the value or the flags record is bad, the
// property is not created, unlike the tree, which keeps earlier nodes.
TEST(TxPropertyTree, SingleRecordFailuresStayInsideTheRecord)
{
    const Bytes trailer = Record(0x80000999u, "after", 3, LE32(0));
    // The value is sound, but the flags record has type 3 instead of 8, so the fault appears only
    // after the value was read.
    const Bytes badFlag =
        Record(0x80000107u, "S", 7, Join({Record(0x80000107u, "", 3, LE32(1)), Record(0x8000010Au, "", 3, LE32(1))}));
    const Bytes badValue = Record(0x80000107u, "S", 7, Record(0x80000107u, "", 5, Bytes(12, 0)));
    Bytes childPastEnd = Record(0x80000107u, "S", 7, Record(0x80000107u, "", 3, LE32(1)));
    // Index 11 is the low byte of the child's size, behind the parent's 11-byte header. The child
    // now claims 22 bytes where the parent has 14 left.
    childPastEnd[11] += 8;
    // The child's header (a long name) runs past the parent's end.
    Bytes headerPastEnd = Record(0x80000107u, "S", 7, Record(0x80000107u, "longname", 3, LE32(1)));
    // Cuts the parent from 33 to 17 bytes, which leaves 6 bytes for a child whose header alone
    // needs 18.
    headerPastEnd[0] -= 16;
    // The expected position comes from each record's stored size and not from its built length,
    // because the two differ for headerPastEnd: the read must stop at 17 although 33 bytes were
    // built.
    for (const Bytes& record : {badFlag, badValue, childPastEnd, headerPastEnd})
    {
        CTxObject object;
        ZELDWORD position = 0;
        EXPECT_EQ(0xFFFFFFFFu, ReadRecord(object, Join({record, trailer}), &position));
        // The record ends where its size says.
        EXPECT_EQ(ZELDWORD(record[0] | (record[1] << 8)), position);
        EXPECT_EQ(nullptr, object.GetProperty("S"));
    }
}
