// Variants and the named-property table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vrt.h"

TEST(Variant, DataSizesAndExportedAccessors)
{
    VRTVARIANT v;
    EXPECT_EQ(v.type, 0u);
    EXPECT_EQ(v.GetDataSize(), 0u);
    struct Case
    {
        uint32_t type;
        uint32_t size;
        bool hasData;
    };
    // A size does not promise data: VRT_VT_I8 reports 8 bytes, yet the data accessor gives null.
    // An unknown type such as 11 has neither.
    const Case cases[] = {{VRT_VT_I1, 1, true},   {VRT_VT_I2, 2, true},     {VRT_VT_I4, 4, true},
                          {VRT_VT_I8, 8, false},  {VRT_VT_R4, 4, true},     {VRT_VT_R8, 8, true},
                          {VRT_VT_BOOL, 1, true}, {VRT_VT_EMPTY, 0, false}, {11, 0, false}};
    for (const Case& c : cases)
    {
        // Only the type is set, since both accessors are checked for how they go by it.
        VRTVARIANT x;
        x.type = c.type;
        EXPECT_EQ(x.GetDataSize(), c.size) << c.type;
        EXPECT_EQ(vrtGetVariantData(&x) != nullptr, c.hasData) << c.type;
    }
    VRTVARIANT s;
    s.SetString(u"abc");
    // Three units and the NUL, two bytes each.
    EXPECT_EQ(s.GetDataSize(), 8u);
    EXPECT_EQ(vrtGetVariantType(&s), 12u);
    EXPECT_EQ(vrtGetVariantDataSize(&s), 8u);
    // For a string the accessor gives the address of the pointer field, not of the text, so a
    // caller dereferences once more.
    EXPECT_EQ(*static_cast<char16_t**>(vrtGetVariantData(&s)), s.value.string);

    EXPECT_EQ(vrtGetVariantType(nullptr), 0u);
    EXPECT_EQ(vrtGetVariantDataSize(nullptr), 0u);
    EXPECT_EQ(vrtGetVariantData(nullptr), nullptr);
    VRTVARIANT* created = vrtCreateVariant();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->type, 0u);
    vrtDestroyVariant(created);
    vrtDestroyVariant(nullptr);
}

TEST(Variant, CopiesOwnTheirBytes)
{
    uint8_t bytes[3] = {1, 2, 3};
    VRTVARIANT blob;
    blob.SetBlob(bytes, 3);
    VRTVARIANT copy(blob);
    // Changing the source after the copy shows that the two do not share bytes: the copy still
    // reads 1.
    blob.value.blob[0] = 99;
    EXPECT_EQ(copy.value.blob[0], 1);
    EXPECT_TRUE(copy.owned);
    EXPECT_NE(copy.value.blob, blob.value.blob);

    // It holds a number first, so the assignment has to replace the type as well as the value. It
    // reads 99 because the blob was changed before it was assigned.
    VRTVARIANT assigned;
    assigned.SetInt32(5);
    assigned = blob;
    EXPECT_EQ(assigned.type, VRT_VT_BLOB);
    EXPECT_EQ(assigned.value.blob[0], 99);
    EXPECT_NE(assigned.value.blob, blob.value.blob);

    // Assignment from a variant that only borrows its string shares the pointer.
    char16_t text[] = u"shared";
    // The fields are filled by hand, not through SetString, so the variant does not own the text.
    // The array must outlive both this variant and the view.
    VRTVARIANT borrowed;
    borrowed.type = VRT_VT_STRING;
    borrowed.value.string = text;
    VRTVARIANT view;
    view = borrowed;
    EXPECT_EQ(view.value.string, text);
    EXPECT_FALSE(view.owned);

    // A null pointer with length 0 is a valid blob, and copying it must work without any bytes.
    VRTVARIANT emptyBlob;
    emptyBlob.SetBlob(nullptr, 0);
    VRTVARIANT emptyCopy(emptyBlob);
    EXPECT_EQ(emptyCopy.GetDataSize(), 0u);
}

// Each test gets its own vrtInit and vrtDestroy, so no property carries over from one test to the
// next.
class Properties : public ::testing::Test
{
protected:
    void SetUp() override { vrtInit(); }
    void TearDown() override { vrtDestroy(); }
};

TEST_F(Properties, TypedLookupsFallBackToTheDefault)
{
    vrtSetPropertyInt32(u"bugrep_mysql_port", 3307);
    vrtSetPropertyString(u"bugrep_mysql_db", u"reports");
    EXPECT_EQ(vrtGetPropertyInt32(u"bugrep_mysql_port", 3306), 3307);
    EXPECT_EQ(std::u16string(vrtGetPropertyString(u"bugrep_mysql_db", u"none")), u"reports");

    EXPECT_EQ(vrtGetPropertyInt32(u"bugrep_mysql_db", -1), -1) << "a string read as a number";
    EXPECT_EQ(std::u16string(vrtGetPropertyString(u"bugrep_mysql_port", u"dflt")), u"dflt");
    EXPECT_EQ(vrtGetPropertyInt32(u"BUGREP_MYSQL_PORT", 3306), 3306) << "names are case-sensitive";
    // A null name gives the default on reading, and a write under it is ignored.
    EXPECT_EQ(vrtGetPropertyInt32(nullptr, 1), 1);
    vrtSetPropertyInt32(nullptr, 5);

    // Names are shared by both types: the string replaces the number, so the number lookup falls
    // back to its default.
    vrtSetPropertyInt32(u"x", 1);
    vrtSetPropertyString(u"x", u"two");
    EXPECT_EQ(std::u16string(vrtGetPropertyString(u"x", u"")), u"two");
    EXPECT_EQ(vrtGetPropertyInt32(u"x", 0), 0) << "only the last value is kept";

    vrtPropertyClearAll();
    EXPECT_EQ(vrtGetPropertyInt32(u"bugrep_mysql_port", 3306), 3306);
}

TEST_F(Properties, TeardownClearsTheTable)
{
    vrtSetPropertyInt32(u"kept", 9);
    // The table is torn down and set up again inside the test, which leaves TearDown an
    // initialised library to destroy.
    vrtDestroy();
    vrtInit();
    EXPECT_EQ(vrtGetPropertyInt32(u"kept", 0), 0);
}

TEST_F(Properties, ConcurrentWritersAndReaders)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each thread writes only its own name, p0 to p3, so it must read back exactly what it
            // just wrote although all four use one table. The index is captured by value because
            // the loop goes on changing it.
            std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            for (int i = 0; i < 500; ++i)
            {
                vrtSetPropertyInt32(name.c_str(), i);
                EXPECT_EQ(vrtGetPropertyInt32(name.c_str(), -1), i);
            }
        });
    for (std::thread& t : threads)
        t.join();
}
