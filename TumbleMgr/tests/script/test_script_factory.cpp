// The script factories: the create name selects a kind by exact name (binary or text values, a
// zero length counted to the terminator), objects made carry the destroy export as their
// destruction procedure, and the destroy export deletes only objects whose destroy name is a kind's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TumbleMgr.h"
#include "TxScriptFactory.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace
{

int g_Made = 0;
int g_Deleted = 0;

// A kind of the tests' own, registered through the test hook.
class FixtureKind : public CTxWorldObject
{
public:
    FixtureKind() { ++g_Made; }
    ~FixtureKind() override { ++g_Deleted; }
};

CTxWorldObject* MakeFixture()
{
    return new FixtureKind();
}

CTxVariant Binary(const char* text)
{
    return CTxVariant(text, static_cast<ZELDWORD>(std::strlen(text)), 1);
}

class ScriptFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Made = 0;
        g_Deleted = 0;
        TxAddScriptKindForTest("CreateTxFixture", "DestroyTxFixture", MakeFixture);
    }
    void TearDown() override
    {
        TxClearScriptKindsForTest();
        TumbleMgr_Destroy();
    }
};

} // namespace

TEST_F(ScriptFactory, TheCreateNameMustMatchExactlyAsBinaryOrText)
{
    CTxVariant text("CreateTxFixture");
    CTxVariant binary = Binary("CreateTxFixture");
    // A binary value whose length field is 0 holds a terminated name.
    static char terminated[] = "CreateTxFixture";
    _TXVARIANT zeroLength = binary.GetRecord();
    zeroLength.value.pVal = terminated;
    zeroLength.length = 0;
    CTxVariant countedView;
    countedView.Attach(zeroLength);
    // The length field decides where the name ends: one byte short is another name.
    _TXVARIANT shortRecord = binary.GetRecord();
    shortRecord.length -= 1;
    CTxVariant shortView;
    shortView.Attach(shortRecord);

    struct Case
    {
        const char* label;
        CTxVariant* value;
        bool makes;
    } cases[] = {
        {"text", &text, true},
        {"binary", &binary, true},
        {"zero length", &countedView, true},
        {"one byte short", &shortView, false},
    };
    for (const Case& c : cases)
    {
        auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(c.value));
        EXPECT_EQ(c.makes, made != nullptr) << c.label;
        if (made == nullptr)
            continue;
        EXPECT_EQ(reinterpret_cast<void*>(&_TumbleMgr_ScriptDestroy),
                  reinterpret_cast<void*>(made->GetDestructionProc()))
            << c.label;
        made->Release();
    }
    EXPECT_EQ(3, g_Made);

    CTxVariant lower("createtxfixture");
    CTxVariant number(7L);
    CTxVariant destroyName("DestroyTxLaser");
    CTxVariant prefix = Binary("CreateTxLase");
    for (CTxVariant* refused : {&lower, &number, &destroyName, &prefix})
        EXPECT_EQ(nullptr, _TumbleMgr_ScriptCreate(refused));
    EXPECT_EQ(nullptr, _TumbleMgr_ScriptCreate(nullptr));
    EXPECT_EQ(3, g_Made);
}

TEST_F(ScriptFactory, DestroyDeletesOnlyObjectsNamingAKindsDestroyName)
{
    struct Case
    {
        const char* label;
        CTxVariant param;
        bool hasParam;
        bool deleted;
    } cases[] = {
        {"fixture", Binary("DestroyTxFixture"), true, true},
        {"table kind", Binary("DestroyTxTriggerBox"), true, true},
        // The destroy name is exactly the length field's characters: a text keeps 0 there.
        {"text", CTxVariant("DestroyTxFixture"), true, false},
        {"curved track's name", Binary("DestroyTxMarbleTrackStraight"), true, true},
        {"no such kind", Binary("DestroyTxNothing"), true, false},
        {"other case", Binary("destroytxfixture"), true, false},
        {"number", CTxVariant(3L), true, false},
        {"no property", CTxVariant(), false, false},
    };
    for (Case& c : cases)
    {
        g_Deleted = 0;
        auto* object = new FixtureKind();
        object->AddRef(); // a second holder: deletion does not wait for the count
        if (c.hasParam)
            object->SetProperty("ScriptDestructorParam", c.param);
        EXPECT_EQ(nullptr, _TumbleMgr_ScriptDestroy(object)) << c.label;
        EXPECT_EQ(c.deleted ? 1 : 0, g_Deleted) << c.label;
        if (!c.deleted)
        {
            object->Release();
            object->Release();
        }
    }
    EXPECT_EQ(nullptr, _TumbleMgr_ScriptDestroy(nullptr));
}
