// The zone directory: dotted names, creation of missing levels and the task lookup.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "vrt.h"

namespace
{

// Every test starts from a fresh vrtInit. The tests free no zones themselves and leave that to
// vrtDestroy.
class Zones : public ::testing::Test
{
protected:
    void SetUp() override { vrtInit(); }
    void TearDown() override { vrtDestroy(); }

    // The address is the same loopback one for every call, so in these tests the port alone tells
    // endpoints apart. Adding a name that already exists gives the same zone one more authority.
    static CVRTZone* Add(const char16_t* name, uint16_t order, uint32_t tasks, uint16_t port = 1000, uint32_t id = 0)
    {
        CVRTAddress address = CVRTAddress::FromIPv4(htonl(INADDR_LOOPBACK));
        return vrtZoneAdd(id, name, order, &address, VRT_PROTOCOL_TCP, port, VRT_LIFETIME_FOREVER, tasks, nullptr, 0,
                          nullptr);
    }
    // The result is copied into a string before the local buffer goes away.
    static std::u16string FullName(CVRTZone* zone)
    {
        char16_t buffer[64];
        return vrtZoneGetFullName(zone, buffer, 64);
    }
};

} // namespace

TEST_F(Zones, NamesAreLeafFirstWithQuotedLabelsAndTrailingDotsIgnored)
{
    CVRTZone* game = Add(u"game", 1, 1);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(vrtZoneFindExact(u"game."), game);
    EXPECT_EQ(vrtZoneFindExact(u"game.."), game);

    // The dot inside the quotes does not split the name: this is the label 'a.b' under c. The
    // quotes stay part of the label.
    CVRTZone* quoted = Add(u"'a.b'.c", 1, 1);
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->GetName(), u"'a.b'");
    EXPECT_EQ(FullName(quoted), u"'a.b'.c");
    EXPECT_EQ(quoted->GetParent(), vrtZoneFindExact(u"c"));

    // A doubled apostrophe does not end the quoted label, and it is kept doubled in the name.
    CVRTZone* doubled = Add(u"'it''s.x'.c", 1, 1);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->GetName(), u"'it''s.x'");

    CVRTZone* top = Add(u".", 1, 1);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->GetName().IsEmpty());
    EXPECT_EQ(FullName(top), u"");
    CVRTZone* hosted = Add(u"Tumblix..", 1, 1);
    EXPECT_EQ(hosted, vrtZoneFindExact(u"Tumblix"));

    // Cleared first, so the code checked below can only come from this lookup.
    vrtResetLastError();
    EXPECT_EQ(vrtZoneFindExact(u""), nullptr);
    EXPECT_EQ(vrtGetLastError(), 2);
}

TEST_F(Zones, AddingMakesMissingLevelsAndFindingNeedsThem)
{
    CVRTZone* leaf = Add(u"a.b.c", 1, 1);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(FullName(leaf), u"a.b.c");
    CVRTZone* middle = vrtZoneFindExact(u"b.c");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(leaf->GetParent(), middle);
    // Only the leaf receives the authority; a level made on the way has none.
    EXPECT_EQ(middle->GetAuthorityCount(), 0u);

    // Null alone does not say what was missing. Error 5 means the level above was not found; when
    // only the last label is missing, the error stays 0.
    vrtResetLastError();
    EXPECT_EQ(vrtZoneFindExact(u"x.nowhere"), nullptr);
    EXPECT_EQ(vrtGetLastError(), 5);
    vrtResetLastError();
    EXPECT_EQ(vrtZoneFindExact(u"nowhere"), nullptr);
    EXPECT_EQ(vrtGetLastError(), 0);
    EXPECT_EQ(vrtZoneParentFindExact(u"a.b.c"), middle);
}

TEST_F(Zones, TaskLookupGivesTheFirstAuthorityByOrder)
{
    // The lookup order is 1003, 1002, 1001. Bit 0x01 is held by both 1003 and 1002, and the newer
    // one wins; 0x40 is found only in 0x41. Asking for 0x03 gives none, although 0x01 and 0x02
    // each have a holder.
    CVRTZone* zone = Add(u"tasks", 2, 0x02, 1001);
    Add(u"tasks", 1, 0x41, 1002);
    Add(u"tasks", 1, 0x01, 1003); // equal order: the newer comes first
    struct Row
    {
        uint32_t bit;
        int port; // 0: none
    };
    for (const Row& row :
         {Row{0x01, 1003}, Row{0x02, 1001}, Row{0x40, 1002}, Row{0x04, 0}, Row{0x03, 0}, Row{0x80, 0}, Row{0, 0}})
    {
        SCOPED_TRACE(row.bit);
        CVRTAuthority* found = zone->GetTaskAuthority(row.bit);
        EXPECT_EQ(found ? found->GetPort() : 0, row.port);
    }
}

TEST_F(Zones, ANewerRegistrationOfAnEndpointTakesOverItsTasks)
{
    // The first authority holds 0x01 and 0x02. Each later call with the same port takes one: 0x03
    // becomes 0x02, then nothing.
    CVRTZone* zone = Add(u"endpoint", 1, 0x03, 2000);
    CVRTAuthority* first = zone->GetAuthorityAt(0);
    Add(u"endpoint", 1, 0x01, 2000);
    ASSERT_EQ(zone->GetAuthorityCount(), 2u);
    EXPECT_EQ(first->GetTasks(), 0x02u);
    // Equal order puts the newer one in front, so the first moves to index 1.
    EXPECT_EQ(zone->GetAuthorityAt(1), first);
    Add(u"endpoint", 1, 0x02, 2000);
    // Still two: the new one came in, and the first, left without tasks, dropped out of the zone.
    EXPECT_EQ(zone->GetAuthorityCount(), 2u);
    for (uint32_t i = 0; i < zone->GetAuthorityCount(); ++i)
        EXPECT_NE(zone->GetAuthorityAt(i), first);
    // It stays in the authority table.
    EXPECT_EQ(vrtAuthorityFind(first->GetID()), first);
}
