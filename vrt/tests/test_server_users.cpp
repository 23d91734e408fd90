// Users, groups and the permission table.
#include "server_test_support.h"

#include <set>

using namespace servertest;

namespace
{

class Users : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        CheapPasswordHashing();
    }
    // Folds the lookup's success flag and its result into one value: a failed lookup becomes
    // 0xFFFFFFFF, which keeps "no entry" apart from an entry of 0x00. The 0xDEAD seed exposes a
    // lookup that reports success without writing the rights, because no test expects that value.
    static uint32_t Rights(const CVRTStore* target, CVRTUser* user)
    {
        uint32_t rights = 0xDEAD;
        return vrtPermissionLookupUser(target, user, &rights) ? rights : 0xFFFFFFFF;
    }
};

// Must equal the value Rights returns on a failed lookup.
constexpr uint32_t kNone = 0xFFFFFFFF;

} // namespace

TEST_F(Users, RootHoldsEveryRightAndOthersOnlyTheirEntries)
{
    CVRTUser* root = vrtUserCreate(0, u"vrtroot", u"secret", u".", 0, nullptr);
    CVRTUser* someone = vrtUserCreate(0, u"someone", u"pw", u".", 0, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(someone, nullptr);
    EXPECT_EQ(vrtGetRootUser(), root);
    // Nothing here adds the zone explicitly: creating a user in "." is enough to make it exist.
    CVRTZone* zone = vrtZoneFindExact(u".");
    ASSERT_NE(zone, nullptr);
    // No entry was set for root, so all seven low bits (127 = 0x7F) come from being root and not
    // from the table.
    EXPECT_EQ(Rights(zone, root), 127u);
    EXPECT_EQ(Rights(zone->GetAuthorityFactory(), root), 127u);
    EXPECT_EQ(Rights(zone, someone), kNone);
    vrtPermissionSet(zone, someone, 0x03);
    EXPECT_EQ(Rights(zone, someone), 0x03u);
    // Setting replaces the earlier entry. Had the two been combined, 0x03 | 0x01 would still read
    // 0x03.
    vrtPermissionSet(zone, someone, 0x01);
    EXPECT_EQ(Rights(zone, someone), 0x01u);
    // A root user of another zone is an ordinary user.
    CVRTUser* other = vrtUserCreate(0, u"vrtroot", u"x", u"games", 0, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Rights(zone, other), kNone);
    uint32_t rights = 0;
    // A missing target or user fails the lookup, even when the user asking is root.
    EXPECT_FALSE(vrtPermissionLookup(nullptr, root, &rights));
    EXPECT_FALSE(vrtPermissionLookupUser(zone, nullptr, &rights));
}

TEST_F(Users, GroupRightsComeFromTheFirstGroupWithAnEntryAndAreNeverMerged)
{
    CVRTUser* user = vrtUserCreate(0, u"player", u"pw", u"games", 0, nullptr);
    CVRTGroup* g1 = vrtGroupCreate(u"readers");
    CVRTGroup* g2 = vrtGroupCreate(u"writers");
    ASSERT_TRUE(user && g1 && g2);
    EXPECT_EQ(g1->GetID(), 1u);
    EXPECT_EQ(g2->GetID(), 2u);
    g1->AddMember(user);
    g2->AddMember(user);
    // Joining a second time changes nothing, so the count below stays at 2.
    g1->AddMember(user);
    EXPECT_EQ(user->GetGroupCount(), 2u);
    CVRTZone* zone = user->GetZone();
    vrtPermissionSet(zone, g1, 0x02);
    vrtPermissionSet(zone, g2, 0x07);
    // The values tell the rules apart: readers was joined first and gives 0x02, while merging both
    // groups, or taking the last one, would give 0x07.
    EXPECT_EQ(Rights(zone, user), 0x02u);
    // An own entry, even an empty one, hides the groups.
    vrtPermissionSet(zone, user, 0x00);
    // The lookup succeeds with zero rights here, which is not the same as kNone.
    EXPECT_EQ(Rights(zone, user), 0x00u);

    EXPECT_EQ(vrtGroupCreate(u"readers"), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_GROUP_EXISTS);
    EXPECT_EQ(vrtGroupFind(u"writers"), g2);
    EXPECT_EQ(vrtGroupFind(u"Writers"), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_GROUP_NOT_FOUND);
    // Unlike the failed create and find above, which return null and set the last error, a null
    // member is reported by an exception.
    EXPECT_THROW(g1->AddMember(nullptr), CVRTException);
}

TEST_F(Users, GroupSettersKeepTheCreateRightForTheFactories)
{
    CVRTGroup* group = vrtGroupCreate(u"hosts");
    CVRTUser* user = vrtUserCreate(0, u"host", u"pw", u"region", 0, nullptr);
    group->AddMember(user);
    CVRTZone* zone = user->GetZone();
    // The zone setter splits the mask. The zone's own entry loses bit 0x08, so 0x2F becomes 0x27,
    // while the sub-zone factory gets the full 0x2F. The authority factory gets no entry from this
    // call.
    vrtPermissionSetZone(zone, group, 0x2F);
    EXPECT_EQ(Rights(zone, user), 0x27u);
    EXPECT_EQ(Rights(zone->GetSubZoneFactory(), user), 0x2Fu);
    EXPECT_EQ(Rights(zone->GetAuthorityFactory(), user), kNone);

    CVRTAddress address = CVRTAddress::FromIPv4(kLoopback);
    CVRTZone* game =
        vrtZoneAdd(0, u"game.region", 1, &address, VRT_PROTOCOL_TCP, 20345, 600, VRT_TASK_ZONE, nullptr, 0, nullptr);
    ASSERT_NE(game, nullptr);
    CVRTAuthority* authority = game->FindAuthority(VRT_TASK_ZONE, 0);
    ASSERT_NE(authority, nullptr);
    // The same split for an authority: 0x1F loses 0x08 and becomes 0x17 on the authority itself,
    // and the full mask goes to the authority factory of the zone that holds it.
    vrtPermissionSetAuthority(authority, group, 0x1F);
    EXPECT_EQ(Rights(authority, user), 0x17u);
    EXPECT_EQ(Rights(game->GetAuthorityFactory(), user), 0x1Fu);

    // A plain object has no factory entry to carry the create right, so 0x09 is just cut to 0x01.
    // The setter decides this, not the target's type: the target here is itself a factory.
    CVRTStoreFactory object;
    vrtPermissionSetObject(&object, group, 0x09);
    EXPECT_EQ(Rights(&object, user), 0x01u);
}

TEST_F(Users, IdsAndNames)
{
    CVRTUser* a = vrtUserCreate(0, u"a", u"pw", u"zone", 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetID(), 0u);
    // The same name in the same zone is refused, and the id is used up all the same.
    EXPECT_EQ(vrtUserCreate(0, u"a", u"pw", u"zone", 0, nullptr), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_USER_EXISTS);
    CVRTUser* b = vrtUserCreate(0, u"b", u"pw", u"zone", 0, nullptr);
    // The ids run a = 0, refused duplicate = 1, b = 2.
    EXPECT_EQ(b->GetID(), 2u);
    // Names are exact, and another zone has names of its own.
    CVRTUser* upper = vrtUserCreate(0, u"A", u"pw", u"zone", 0, nullptr);
    CVRTUser* elsewhere = vrtUserCreate(0, u"a", u"pw", u"other.zone", 0, nullptr);
    ASSERT_TRUE(upper && elsewhere);
    // A requested id moves the counter up; a lower one is not honoured.
    CVRTUser* high = vrtUserCreate(50, u"high", u"pw", u"zone", 0, nullptr);
    // The counter stands at 51 after the request for 50, so asking for 3 yields 51, even though
    // the user is created normally.
    CVRTUser* low = vrtUserCreate(3, u"low", u"pw", u"zone", 0, nullptr);
    EXPECT_EQ(high->GetID(), 50u);
    EXPECT_EQ(low->GetID(), 51u);
    EXPECT_EQ(vrtUserFind(50), high);
    // Id 1 went to the refused duplicate and stays a gap.
    EXPECT_EQ(vrtUserFind(1), nullptr);

    CVRTZone* zone = vrtZoneFindExact(u"zone");
    EXPECT_EQ(zone->FindUser(CVRTString(u"b")), b);
    vrtResetLastError();
    EXPECT_EQ(zone->FindUser(CVRTString(u"nobody")), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_USER_NOT_FOUND);
    CVRTZone* empty = vrtZoneFindOrCreateLocked(u"empty");
    // Clears the code left by the failed search above; otherwise the check for 0 below would see
    // it. A zone without users reports a miss by the null result alone.
    vrtResetLastError();
    EXPECT_EQ(empty->FindUser(CVRTString(u"nobody")), nullptr);
    EXPECT_EQ(vrtGetLastError(), 0);
    EXPECT_EQ(vrtUserCreate(0, nullptr, u"pw", u"zone", 0, nullptr), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_NULL_ARGUMENT);
}

TEST_F(Users, PasswordsAreCheckedAgainstASaltedHash)
{
    CVRTUser* a = vrtUserCreate(0, u"a", u"open sesame", u"zone", 1, u"extra");
    CVRTUser* b = vrtUserCreate(0, u"b", u"open sesame", u"zone", 0, nullptr);
    // The password text "null" means no password: the empty string and a null pointer are then
    // accepted, and the word itself is refused.
    CVRTUser* none = vrtUserCreate(0, u"c", u"null", u"zone", 0, nullptr);
    ASSERT_TRUE(a && b && none);
    EXPECT_TRUE(a->CheckPassword(u"open sesame"));
    EXPECT_FALSE(a->CheckPassword(u"open sesamE"));
    EXPECT_FALSE(a->CheckPassword(u""));
    EXPECT_FALSE(a->CheckPassword(nullptr));
    EXPECT_TRUE(none->CheckPassword(u""));
    EXPECT_TRUE(none->CheckPassword(nullptr));
    EXPECT_FALSE(none->CheckPassword(u"null"));
    EXPECT_EQ(a->GetFlag(), 1);
    EXPECT_EQ(a->GetExtraText(), u"extra");
    // The text itself is nowhere in the user object, and equal passwords hash differently.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(a);
    const char16_t needle[] = u"open sesame";
    // Searches the raw bytes for the 11 characters at two bytes each, without the terminator.
    // Getting the end pointer back means no match. Only the object's own bytes are covered, not
    // memory it points to.
    EXPECT_EQ(std::search(bytes, bytes + sizeof(CVRTUser), reinterpret_cast<const uint8_t*>(needle),
                          reinterpret_cast<const uint8_t*>(needle) + 2 * 11),
              bytes + sizeof(CVRTUser));
    EXPECT_NE(memcmp(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), sizeof(CVRTUser)), 0);
}

TEST_F(Users, DestroyedObjectsLeaveNothingBehind)
{
    CVRTUser* user = vrtUserCreate(0, u"u", u"pw", u"doomed.zone", 0, nullptr);
    ASSERT_NE(user, nullptr);
    CVRTZone* zone = vrtZoneFindExact(u"doomed.zone");
    ASSERT_EQ(user->GetZone(), zone);
    vrtZoneDestroy(zone);
    // The user outlives its zone: it is detached, yet can still be found by id.
    EXPECT_EQ(user->GetZone(), nullptr);
    EXPECT_EQ(vrtUserFind(user->GetID()), user);

    // An entry dies with its target: a later target at the same address starts with none.
    for (int round = 0; round < 2; ++round)
    {
        // Scoped to the loop body, so each round destroys its target. If the entry survived and
        // the address were reused, round two would read 0x04.
        CVRTStoreFactory target;
        EXPECT_EQ(Rights(&target, user), round == 0 ? kNone : kNone);
        vrtPermissionSet(&target, user, 0x04);
        EXPECT_EQ(Rights(&target, user), 0x04u);
    }
}

TEST_F(Users, SessionsActAsTheAnonymousUserOfTheTopZone)
{
    {
        // With no anonymous user to adopt, a new session simply has no user.
        CVRTNetResponder before(nullptr, nullptr);
        EXPECT_EQ(before.GetUser(), nullptr);
    }
    EXPECT_EQ(vrtGetAnonymousUser(), nullptr);
    EXPECT_EQ(vrtGetLastError(), VRT_ERR_ZONE_NOT_FOUND);
    CVRTUser* anonymous = vrtUserCreate(0, u"anonymous", u"null", u".", 0, nullptr);
    ASSERT_NE(anonymous, nullptr);
    EXPECT_EQ(vrtGetAnonymousUser(), anonymous);
    CVRTNetResponder session(nullptr, nullptr);
    EXPECT_EQ(session.GetUser(), anonymous);
    CVRTUser* player = vrtUserCreate(0, u"player", u"pw", u".", 0, nullptr);
    session.SetUser(player);
    session.SetLogin(600, vrtServerGetTime());
    // One past the login's 600, so it has run out when the ping arrives.
    vrtServerAdvanceClock(601);
    Bytes ping = Request(VRT_PURPOSE_PING);
    session.ReceiveBytes(uint32_t(ping.size()), ping.data(), nullptr, nullptr);
    // The clock is restored before GetUser is asked, so the fall back to anonymous must have
    // happened while the ping was handled.
    vrtServerAdvanceClock(-601);
    EXPECT_EQ(session.GetUser(), anonymous);
}

TEST_F(Users, ZoneKeysAreDrawnAfreshAndNeverZero)
{
    std::set<uint32_t> keys;
    for (int i = 0; i < 64; ++i)
    {
        // Each name must be new, since an existing zone would be returned with its old key. The
        // two letters count in base 26: 0 gives "zaa", 27 gives "zbb", 63 gives "zlc".
        std::u16string name =
            u"z" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26));
        CVRTZone* zone = vrtZoneFindOrCreateLocked(name.c_str());
        ASSERT_NE(zone, nullptr);
        EXPECT_NE(zone->GetKey(), 0u);
        keys.insert(zone->GetKey());
    }
    // Independent 32-bit draws: a repeat among 64 is all but impossible.
    EXPECT_EQ(keys.size(), 64u);
}
