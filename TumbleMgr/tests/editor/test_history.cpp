// Edit-history nodes: the stack through the next links, child chains, and each kind's edit and
// its reversal on a world object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TxMatrix.h"
#include "TxStackNode.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace
{
// A world object that notes its delete and undelete hooks.
class NotingObject : public CTxWorldObject
{
public:
    // Both hooks only append to one shared list, so a test can check the order of deletes and
    // undeletes as well as their number.
    void Editor_OnDelete() override { calls.push_back("delete"); }
    void Editor_OnUndelete() override { calls.push_back("undelete"); }
    std::vector<std::string> calls;
};

// Walks from the bottom node up to the top, so the result reads in push order; a null bottom gives
// an empty list. The downcast holds because the tests link nothing but stack nodes.
std::vector<CTxStackNode*> Chain(CTxStackNode* bottom)
{
    std::vector<CTxStackNode*> out;
    for (CTxObject* node = bottom; node != nullptr; node = node->GetNext())
        out.push_back(static_cast<CTxStackNode*>(node));
    return out;
}

// The identity with a translation of 1 along x. The translation sits in elements 12 to 14, which
// is why the tests below read element 12 of the object's matrix.
const float kMoveX[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
} // namespace

TEST(HistoryTest, PushesStackInOrderAndPopTakesTheTop)
{
    // These nodes come from new because Clear deletes what it is given at the end of the test.
    CTxStackNode* bottom = new CTxStackNode(nullptr, 1.0);
    bottom->Push(bottom);
    EXPECT_EQ(nullptr, bottom->GetNext()) << "a push onto itself is ignored";
    EXPECT_EQ(bottom, bottom->Pop()) << "a lone node pops itself";

    CTxStackNode* second = new CTxStackNode(nullptr, 2.0);
    CTxStackNode* third = new CTxStackNode(nullptr, 3.0);
    CTxStackNode* fourth = new CTxStackNode(nullptr, 4.0);
    bottom->Push(second);
    bottom->Push(third);
    bottom->Push(fourth);
    EXPECT_EQ((std::vector<CTxStackNode*>{bottom, second, third, fourth}), Chain(bottom));

    // Pop is called on the bottom node but unlinks the far end of the chain. The node below must
    // lose its link, or the next Chain would still list the popped one.
    EXPECT_EQ(fourth, bottom->Pop());
    EXPECT_EQ((std::vector<CTxStackNode*>{bottom, second, third}), Chain(bottom));
    EXPECT_EQ(third, bottom->Pop());
    // A popped node can be pushed again. It lands above second, since third was popped in between.
    bottom->Push(fourth);
    EXPECT_EQ((std::vector<CTxStackNode*>{bottom, second, fourth}), Chain(bottom));

    // Clear deletes the whole chain (the sanitizer build sees a leak or a double delete); the
    // popped node is the caller's.
    CTxStackNode::Clear(bottom);
    // third was unlinked before fourth went back on the stack, so it is a chain of one here and
    // this call deletes nothing twice.
    CTxStackNode::Clear(third);
    CTxStackNode::Clear(nullptr);
}

TEST(HistoryTest, ChildrenFormOneChainWithoutRepeatingTheDirectChild)
{
    // The nodes are locals, so this test relies on a node's destructor leaving its children alone.
    CTxStackNode root(nullptr, 0.0);
    CTxStackNode first(nullptr, 0.0), second(nullptr, 0.0), third(nullptr, 0.0);
    root.AddChild(&first);
    root.AddChild(&first);
    EXPECT_EQ(&first, root.GetChild());
    EXPECT_EQ(nullptr, first.GetChild()) << "the child is not added below itself";
    // Every add goes to the root, yet only the first child hangs directly from it. Later ones go
    // to the end of the chain: root, first, second, third.
    root.AddChild(&second);
    root.AddChild(&third);
    EXPECT_EQ(&second, first.GetChild());
    EXPECT_EQ(&third, second.GetChild());
    EXPECT_EQ(nullptr, third.GetChild());
}

TEST(HistoryTest, NodesKeepTheirObjectAndTimeAndKindsTheirNames)
{
    NotingObject* object = new NotingObject();
    CTxSDeleteNode del(object, 12.5);
    EXPECT_STREQ("Delete", del.GetName());
    EXPECT_EQ(object, del.GetObjectA());
    EXPECT_EQ(12.5, del.GetTime());
    del.SetTime(3.0);
    EXPECT_EQ(3.0, del.GetTime());
    CTxSTransformNode move(object, kMoveX, 0.0);
    EXPECT_STREQ("Transform", move.GetName());
    CTxSInstantiateNode made(object, 0.0);
    EXPECT_STREQ("", made.GetName());
    CTxWorldObject* other = new CTxWorldObject();
    CTxSToppleLinkNode link(object, other, 0.0);
    EXPECT_EQ(object, link.GetObjectA());
    EXPECT_EQ(other, link.GetSecondLink());
    // The count is still the one reference from new, although four nodes point at the object.
    // Whoever builds a node must therefore keep its object alive for as long as the node is used.
    EXPECT_EQ(1, object->GetRefCount()) << "nodes hold no references";
    // The objects go before the nodes, which live until the closing brace, so a node's destructor
    // must not touch its object.
    other->Release();
    object->Release();
}

TEST(HistoryTest, EachKindInvokesAndRevertsItsEdit)
{
    NotingObject* object = new NotingObject();
    CTxSDeleteNode del(object, 0.0);
    CTxSInstantiateNode made(object, 0.0);
    CTxSPasteNode paste(object, kMoveX, 1, 0.0);
    CTxSToppleLinkNode link(object, nullptr, 0.0);
    CTxStackNode plain(object, 0.0);
    EXPECT_EQ(0u, del.Invoke());
    EXPECT_EQ(0u, del.Revert());
    EXPECT_EQ(0u, made.Invoke());
    EXPECT_EQ(0u, made.Revert());
    for (CTxStackNode* inert : std::vector<CTxStackNode*>{&paste, &link, &plain})
    {
        EXPECT_EQ(0u, inert->Invoke());
        EXPECT_EQ(0u, inert->Revert());
    }
    // The first pair comes from the delete node and the second from the instantiate node, whose
    // Invoke brings the object back and whose Revert deletes it. The three inert nodes add no
    // calls.
    EXPECT_EQ((std::vector<std::string>{"delete", "undelete", "undelete", "delete"}), object->calls);
    EXPECT_EQ(0.0f, object->GetMatrix()[12]) << "the paste node moves nothing";

    CTxSTransformNode move(object, kMoveX, 0.0);
    EXPECT_EQ(0u, move.Invoke());
    EXPECT_EQ(1.0f, object->GetMatrix()[12]);
    // Invoke applies the matrix on top of the object's current one rather than setting a stored
    // result, so x goes 0, 1, 2 and one Revert takes off a single step, back to 1.
    EXPECT_EQ(0u, move.Invoke());
    EXPECT_EQ(2.0f, object->GetMatrix()[12]);
    EXPECT_EQ(0u, move.Revert());
    EXPECT_EQ(1.0f, object->GetMatrix()[12]);
    object->Release();
}

TEST(HistoryTest, APropertyNodeSwapsTheValueBothWays)
{
    CTxWorldObject* object = new CTxWorldObject();
    object->SetProperty("Count", CTxVariant(5L));
    CTxSPropertyNode node(object, "Count", CTxVariant(7L), 0.0);
    // The node holds 7 and the object 5; Invoke exchanges them, so the node then keeps the old
    // value that Revert needs. Revert is the same exchange again, which leaves 7 in the node,
    // ready for a redo.
    EXPECT_EQ(0u, node.Invoke());
    EXPECT_EQ(7u, object->GetProperty("Count")->GetLong());
    EXPECT_EQ(5u, node.GetHeldProperty().GetValue().GetLong());
    EXPECT_EQ(0u, node.Revert());
    EXPECT_EQ(5u, object->GetProperty("Count")->GetLong());
    EXPECT_EQ(7u, node.GetHeldProperty().GetValue().GetLong());

    // A property the object lacks reads as empty: the swap sets it and takes it back to empty.
    CTxSPropertyNode fresh(object, "Fresh", CTxVariant(3L), 0.0);
    fresh.Invoke();
    ASSERT_NE(nullptr, object->GetProperty("Fresh"));
    EXPECT_EQ(3u, object->GetProperty("Fresh")->GetLong());
    fresh.Revert();
    EXPECT_EQ(0u, object->GetProperty("Fresh")->GetLong());
    object->Release();
}

TEST(HistoryTest, WithoutAnObjectOrAnInverseNothingMoves)
{
    CTxSDeleteNode del(nullptr, 0.0);
    CTxSPropertyNode property(nullptr, "Count", CTxVariant(7L), 0.0);
    CTxSTransformNode lost(nullptr, kMoveX, 0.0);
    // With no object, the delete and property nodes still answer 0, while the transform node
    // answers 0xFFFFFFFF. Callers can't read 0 as proof that something changed.
    EXPECT_EQ(0u, del.Invoke());
    EXPECT_EQ(0u, property.Revert());
    EXPECT_EQ(0xFFFFFFFFu, lost.Invoke());
    EXPECT_EQ(0xFFFFFFFFu, lost.Revert());

    // A flattening matrix (y to 0) moved the object once; it cannot be taken back.
    CTxWorldObject* object = new CTxWorldObject();
    // The second row is all zeros, so the determinant is 0 and no inverse exists for Revert to
    // apply.
    const float flatten[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
    CTxSTransformNode squash(object, flatten, 0.0);
    EXPECT_EQ(0u, squash.Invoke());
    float before[16];
    // The copy is taken after Invoke, so the loop below shows that a failed Revert leaves every
    // element exactly as the edit left it.
    MatCopy(before, object->GetMatrix());
    EXPECT_EQ(0xFFFFFFFFu, squash.Revert());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], object->GetMatrix()[i]) << i;
    object->Release();
}
