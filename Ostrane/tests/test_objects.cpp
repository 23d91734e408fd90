// Reference-counted objects: counts, names, the extension hook and their allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include "zelInit.h"
#include "zelMemManager.h"
#include "zelMemory.h"
#include "zelObject.h"
#include "zelString.h"

namespace
{

int g_destroyed = 0;

class Counted : public CZelObject
{
public:
    ~Counted() override { ++g_destroyed; }
    double payload[4] = {};
};

} // namespace

TEST(Objects, ReferenceCountLifecycle)
{
    g_destroyed = 0;
    CZelObject* object = new Counted;
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(object->Release(), 0); // destroys it through the virtual destructor
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Objects, ARefHoldsOneReferenceAndReleasesItWhenDropped)
{
    g_destroyed = 0;
    Counted* object = new Counted; // born with the creator's reference
    {
        T_ZELRef<Counted> first(object);
        EXPECT_EQ(object->GetRefCount(), 2);
        T_ZELRef<Counted> copy = first;
        EXPECT_EQ(object->GetRefCount(), 3);
        T_ZELRef<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.Get(), object);
        EXPECT_EQ(object->GetRefCount(), 3);
        moved = first; // the same object: the count stays
        EXPECT_EQ(object->GetRefCount(), 3);
        moved.Reset();
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
    {
        T_ZELRef<Counted> adopted = T_ZELRef<Counted>::Adopt(object); // the creator's reference
        EXPECT_EQ(object->GetRefCount(), 1);
        T_ZELRef<Counted> other = T_ZELRef<Counted>::Adopt(new Counted);
        adopted = other; // drops the first object's last reference
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(other->GetRefCount(), 2);
        Counted* detached = other.Detach();
        EXPECT_EQ(detached->Release(), 1);
    }
    EXPECT_EQ(g_destroyed, 2);
}

TEST(Objects, NameIsNeverNull)
{
    Counted* object = new Counted;
    EXPECT_STREQ(object->GetName(), "");
    object->SetName("Console");
    EXPECT_STREQ(object->GetName(), "Console");
    object->SetName(object->GetName()); // its own name: kept, not lost while copying
    EXPECT_STREQ(object->GetName(), "Console");
    object->SetName(nullptr);
    EXPECT_STREQ(object->GetName(), "");
    object->Release();
}

TEST(Objects, BaseExtensionAnswersNotHandledAndLeavesArguments)
{
    Counted* object = new Counted;
    CZelExtensionData in;
    CZelExtensionData out;
    for (ZELDWORD value : out.m_dwData)
        EXPECT_EQ(value, 0u);
    in.m_dwData[0] = 5;
    out.m_dwData[7] = 9;
    EXPECT_EQ(object->CallExtension(CZelString("AnyExtension"), &in, &out), 0);
    EXPECT_EQ(in.m_dwData[0], 5u);
    EXPECT_EQ(out.m_dwData[7], 9u);
    object->TrackReferenceCounts(1); // stored, never consulted
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
}

TEST(Objects, MemoryComesFromTheProcessWideAllocator)
{
    // Without zelInit the first object allocation creates the process-wide manager, which
    // shows that class-level new went through zelAllocateBuffer.
    zelDestroy();
    ASSERT_EQ(zelGetMemManager(), nullptr);
    Counted* object = new Counted;
    EXPECT_NE(zelGetMemManager(), nullptr);
    object->Release(); // zelFree hands the block back to the same manager

    // An object outliving zelDestroy is still freed safely.
    Counted* survivor = new Counted;
    zelDestroy();
    EXPECT_EQ(zelGetMemManager(), nullptr);
    survivor->Release();
}
