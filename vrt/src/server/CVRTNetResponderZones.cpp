// Request handlers of logins and of the zone directory: login, logout, hosting a game and
// keeping it alive, removing an authority, destroying a zone, zone properties and the zone
// listing.
#include <vector>

#include "CVRTAuthority.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTUser.h"
#include "CVRTZone.h"
#include "vrtLoginGuard.h"
#include "vrtMutex.h"
#include "vrtProtocol.h"
#include "vrtRequests.h"
#include "vrtRequestChecks.h"
#include "vrtServer.h"
#include "vrtServerInternal.h"
#include "vrtText16.h"
#include "vrtZoneListing.h"

namespace
{

constexpr uint32_t kStringLimit = 4096;

// Copies the user's rights from one target to another when the user holds any there.
void PassOn(const CVRTStore* from, const CVRTStore* to, CVRTUser* user, uint32_t extra)
{
    // Without a successful lookup nothing is set, so a user with no rights on the source does not
    // get the extra ones either.
    uint32_t rights = 0;
    if (vrtPermissionLookupUser(from, user, &rights))
        vrtPermissionSet(to, user, rights | extra);
}

void SendListing(CVRTNetResponder* session, const CVRTPacket& packet, uint32_t flags,
                 const std::vector<uint8_t>& listing)
{
    // Summed in 64 bits so that a huge listing cannot wrap round and pass the size check below.
    // The packet's name counts there too, at two bytes per character.
    uint64_t size = 4ull + listing.size();
    // A listing larger than one packet cannot be answered.
    if (uint64_t(VRT_PACKET_MIN_SIZE) + 2ull * wcslen16(packet.GetFQGN()) + size > VRT_PACKET_MAX_SIZE)
        throw CVRTException(VRT_ERR_WRONG_DATA_SIZE);
    uint8_t head[4];
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<uint8_t>(flags >> (8 * i));
    session->SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), static_cast<uint32_t>(size));
    session->SendRaw(4, head);
    // An empty listing is still answered, with the four flag bytes as the whole body.
    if (!listing.empty())
        session->SendRaw(static_cast<uint32_t>(listing.size()), listing.data());
}

} // namespace

// An empty name logs in as the anonymous user without a password; any other name must pass the
// login guard and the password check. Both ways then need the connect right on the zone before the
// login period starts.
void CVRTNetResponder::OnLogin(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    CVRTString name = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CVRTString password = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    if (!name.IsEmpty())
    {
        // The try is taken on arrival, before anything is looked up or hashed.
        uint32_t address = GetPeerAddress().sin_addr.s_addr;
        // Lives to the end of this block, so an exception thrown before Succeeded() leaves the try
        // without a success.
        CVRTLoginAttempt attempt(address, zone, name);
        // A refused connection is not read for a while either, so a peer cannot turn the
        // cheap refusal into a flood that takes the processors from other sessions.
        auto refuse = [this] {
            m_readPauseMilliseconds = vrtServerCurrentSettings().loginRefusedPauseMilliseconds;
            throw CVRTException(VRT_ERR_TRY_LATER);
        };
        if (attempt.Refused() != VrtLoginRefusal::None)
            refuse();
        CVRTUser* user = zone->FindUser(name);
        if (!user)
            throw CVRTException(VRT_ERR_USER_NOT_FOUND);
        // The wait comes before the password check, so that work starts only when it is this try's
        // turn. PeerHasGone lets the wait notice a peer that has left. Every result but None ends
        // as a refusal, with the read pause.
        if (attempt.WaitForTurn([this] { return PeerHasGone(); }) != VrtLoginRefusal::None)
            refuse();
        if (!user->CheckPassword(password.GetString()))
            throw CVRTException(VRT_ERR_ACCESS_DENIED);
        // A correct password counts as a success even if the zone then denies the user the connect
        // right below.
        attempt.Succeeded();
        SetUser(user);
    }
    else
    {
        SetUser(vrtServerAnonymousUser());
    }
    uint32_t rights = 0;
    if (!vrtPermissionLookupUser(zone, GetUser(), &rights) || !(rights & VRT_RIGHT_CONNECT))
    {
        // The session's user was already switched above, so a refusal must undo it. It falls back
        // to the anonymous user, not to whoever was logged in before.
        SetUser(vrtServerAnonymousUser());
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    }
    // Read once, so the lifetime told to the peer is the one the session uses even if the settings
    // change meanwhile.
    uint32_t lifetime = vrtServerCurrentSettings().loginLifetime;
    SetLogin(lifetime, vrtServerGetTime());
    uint8_t reply[4];
    for (int i = 0; i < 4; ++i)
        reply[i] = static_cast<uint8_t>(lifetime >> (8 * i));
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_LOGIN, packet.GetFQGN(), sizeof(reply));
    SendRaw(sizeof(reply), reply);
}

void CVRTNetResponder::OnLogout(const CVRTPacket& packet)
{
    // Ends the login whether or not the session is in a chat; a chat membership is left too.
    ReleaseChatMember();
    SetUser(vrtServerAnonymousUser());
    SetLogin(0, 0);
    // Answers with the packet's own purpose because Dispatch sends both the logout and the
    // leave-chat requests here.
    SendHeader(VRT_PACKET_REPLY, packet.GetPurpose(), packet.GetFQGN(), 0);
}

// Adds an authority to the named zone, or creates the zone under its parent when it does not
// exist. The body is the record, an address, the user data size and the user data; it is read
// completely before anything changes, so a malformed request leaves the directory as it was.
void CVRTNetResponder::OnHostGame(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    // Kept because reading the record moves the cursor on, and the reply repeats these bytes.
    const uint8_t* recordBytes = cursor;
    _VRT_AUTHORITY_RECORD record = vrtReadAuthorityRecord(cursor, left);
    CVRTAddress address = CVRTPacket::ReadAddress(cursor, left, kStringLimit);
    uint32_t userDataSize = CVRTPacket::ReadDWord(cursor, left);
    // The user data must fill the rest of the packet exactly. With 10 bytes left, a stated size of
    // 9 or 11 is refused, which keeps the later copies of the data within the packet.
    if (left != userDataSize)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    const uint8_t* userData = cursor;
    CVRTUser* user = vrtRequireUser(GetUser());
    const char16_t* name = packet.GetFQGN();
    // The parent is needed even when the zone exists, because a new host's rights are copied from
    // it.
    CVRTZoneHold heldParent(vrtZoneHoldParentExact(name));
    CVRTZone* parent = heldParent.Get();
    if (!parent)
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    bool root = user == vrtGetRootUser();
    // A host that gives no address of its own is reached where its request came from. Only
    // asked once the rights allow the request: a host name is looked up to answer it.
    auto resolve = [&] {
        if (address.IsEmpty())
            address.SetFromSocketAddress(GetPeerAddress());
    };

    CVRTZoneHold held(vrtZoneHoldExact(name));
    CVRTZone* zone = held.Get();
    if (zone)
    {
        // Hosting again for the same tasks needs the write right on the authority already there; a
        // new one needs the create right. This is decided before AddAuthority, since afterwards a
        // new authority could not be told from an old one.
        CVRTAuthority* existing = zone->FindAuthority(record.tasks, 0);
        bool grant = false;
        if (existing)
            vrtRequireRight(existing, user, VRT_RIGHT_WRITE);
        else
        {
            vrtRequireRight(zone->GetAuthorityFactory(), user, VRT_RIGHT_CREATE);
            grant = true;
        }
        resolve();
        CVRTAuthority* authority = zone->AddAuthority(0, record.authority, address, record.protocol, record.port,
                                                      record.lifetime, record.tasks, record.zoneId,
                                                      userDataSize ? userData : nullptr, userDataSize, CVRTString(u""));
        // Only a new authority passes rights on, so hosting again leaves them unchanged. The added
        // delete right is what OnRemoveAuthority asks for later.
        if (grant && !root)
            PassOn(parent->GetAuthorityFactory(), authority, user, VRT_RIGHT_DELETE);
    }
    else
    {
        // Both rights are needed, as the call below creates the zone together with its first
        // authority.
        vrtRequireRight(parent->GetSubZoneFactory(), user, VRT_RIGHT_CREATE);
        vrtRequireRight(parent->GetAuthorityFactory(), user, VRT_RIGHT_CREATE);
        resolve();
        zone = vrtZoneAdd(0, name, record.authority, &address, record.protocol, record.port, record.lifetime,
                          record.tasks, userDataSize ? userData : nullptr, userDataSize, nullptr);
        // The cause of the failure is in the last error, so nothing that could change it may come
        // between the two calls.
        if (!zone)
            throw CVRTException(vrtGetLastError());
        // Held from here on; destroyed before that by another thread, it is no longer there.
        held.Reset(vrtZoneHoldExact(name));
        zone = held.Get();
        if (!zone)
            throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
        if (!root)
        {
            // The user's rights on the parent and its three factories carry over to their
            // counterparts in the new zone. The factories get exact copies; the zone and its
            // authority also get the delete right, which OnStopHosting and OnRemoveAuthority
            // require.
            PassOn(parent, zone, user, VRT_RIGHT_DELETE);
            PassOn(parent->GetSubZoneFactory(), zone->GetSubZoneFactory(), user, 0);
            PassOn(parent->GetPropertyFactory(), zone->GetPropertyFactory(), user, 0);
            PassOn(parent->GetAuthorityFactory(), zone->GetAuthorityFactory(), user, 0);
            // Looked up by its tasks because vrtZoneAdd returns the zone, not the authority.
            if (CVRTAuthority* authority = zone->FindAuthority(record.tasks, 0))
                PassOn(parent->GetAuthorityFactory(), authority, user, VRT_RIGHT_DELETE);
        }
    }

    // The record as received with the zone's key, then the address as registered.
    std::vector<uint8_t> reply(recordBytes, recordBytes + VRT_AUTHORITY_RECORD_SIZE);
    // The host needs this key afterwards: pulses, removing the authority, stopping and setting
    // properties are refused when the key they send differs.
    uint32_t key = zone->GetKey();
    // Overwrites bytes 15 to 18 of the copied record, low byte first; the rest of the record stays
    // as the host sent it.
    for (int i = 0; i < 4; ++i)
        reply[15 + i] = static_cast<uint8_t>(key >> (8 * i));
    reply.push_back(address.GetKind());
    const uint8_t* value = static_cast<const uint8_t*>(address.GetValue());
    uint32_t valueSize = address.GetValueSize();
    // An address without a value is filled with zeros to its stated size, so the user data size
    // that follows keeps its place.
    if (value)
        reply.insert(reply.end(), value, value + valueSize);
    else
        reply.resize(reply.size() + valueSize, 0);
    for (int i = 0; i < 4; ++i)
        reply.push_back(static_cast<uint8_t>(userDataSize >> (8 * i)));
    reply.insert(reply.end(), userData, userData + userDataSize);
    // The game is already hosted at this point, so a header that cannot be sent just skips the
    // body and raises no error.
    if (SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_HOST_GAME, name, static_cast<uint32_t>(reply.size())) >= 0)
        SendRaw(static_cast<uint32_t>(reply.size()), reply.data());
}

// Renews the authority's pulse time and can replace its user data in the same request.
void CVRTNetResponder::OnHostPulse(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t key = CVRTPacket::ReadDWord(cursor, left);
    uint32_t tasks = CVRTPacket::ReadDWord(cursor, left);
    CVRTUser* user = vrtRequireUser(GetUser());
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    // Compared before the authority is looked up, so a wrong key is reported whatever tasks or
    // rights the request has.
    if (key != zone->GetKey())
        throw CVRTException(VRT_ERR_ZONE_ID_MISMATCH);
    CVRTAuthority* authority = vrtRequireAuthority(zone, tasks);
    vrtRequireRight(authority, user, VRT_RIGHT_WRITE);
    {
        // The zone listing reads the user data under the zone lock.
        CVRTMutexLock guard(zone->GetLock());
        // The time is set first, so the pulse counts even if storing the user data fails. The data
        // is what follows the 8 bytes of key and tasks: a 20-byte body stores 12 bytes, while an
        // 8-byte body keeps the old data.
        authority->SetLastPulse(vrtServerGetTime());
        if (left > 0 && !authority->SetUserData(cursor, left))
            throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_HOST_PULSE, packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnRemoveAuthority(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t key = CVRTPacket::ReadDWord(cursor, left);
    uint32_t tasks = CVRTPacket::ReadDWord(cursor, left);
    CVRTUser* user = vrtRequireUser(GetUser());
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    if (key != zone->GetKey())
        throw CVRTException(VRT_ERR_ZONE_ID_MISMATCH);
    CVRTAuthority* authority = vrtRequireAuthority(zone, tasks);
    vrtRequireRight(authority, user, VRT_RIGHT_DELETE);
    // Destroyed only when the zone reports that it took the authority out; otherwise it is left
    // alone. The reply is the same in both cases.
    if (zone->RemoveAuthority(authority))
        vrtAuthorityDestroy(authority);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_REMOVE_AUTHORITY, packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnStopHosting(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t key = CVRTPacket::ReadDWord(cursor, left);
    CVRTUser* user = vrtRequireUser(GetUser());
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    if (key != zone->GetKey())
        throw CVRTException(VRT_ERR_ZONE_ID_MISMATCH);
    // The right is asked on the zone itself, whereas OnRemoveAuthority asks it on a single
    // authority.
    vrtRequireRight(zone, user, VRT_RIGHT_DELETE);
    // The hold keeps the zone's memory in place through this call; the pointer must not be used
    // once the hold is reset below.
    vrtZoneDestroy(zone);
    // Freed (its chat members let go) before the reply, unless another request still holds it.
    held.Reset(nullptr);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_STOP_HOSTING, packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnSetZoneProperty(const CVRTPacket& packet)
{
    CVRTZoneHold held;
    CVRTZone* zone = vrtRequireZone(packet.GetFQGN(), held);
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t key = CVRTPacket::ReadDWord(cursor, left);
    CVRTString name = CVRTPacket::ReadUnicodeString(cursor, left, kStringLimit);
    VRTVARIANT value = CVRTPacket::ReadVariant(cursor, left, kStringLimit);
    CVRTUser* user = vrtRequireUser(GetUser());
    // Changing an existing property needs the write right on that property; adding one needs the
    // create right on the zone's property factory.
    if (CVRTStore* property = zone->GetPropertyTarget(name))
        vrtRequireRight(property, user, VRT_RIGHT_WRITE);
    else
        vrtRequireRight(zone->GetPropertyFactory(), user, VRT_RIGHT_CREATE);
    // Compared after the rights here, unlike in the hosting requests, so a user without the right
    // is refused before the key matters.
    if (key != zone->GetKey())
        throw CVRTException(VRT_ERR_ZONE_ID_MISMATCH);
    zone->SetProperty(name, value);
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_SET_ZONE_PROPERTY, packet.GetFQGN(), 0);
}

void CVRTNetResponder::OnListZones(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
    const char16_t* query = packet.GetFQGN();
    // The name must start with "*.": "*.games" lists from the zone games, and "*." alone lists
    // from the root.
    if (wcsncmp16(query, u"*.", 2) != 0)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    const char16_t* rest = query + 2;
    // Cleared first so that the code read after a failed lookup comes from that lookup and not
    // from an earlier call.
    vrtResetLastError();
    CVRTZoneHold held(*rest ? vrtZoneHoldExact(rest) : nullptr);
    CVRTZone* zone = held.Get();
    if (!zone)
    {
        // Two codes reach the peer as they are; every other cause is reported as zone not found.
        // With nothing after "*." the missing zone is no error and the root is used.
        int code = vrtGetLastError();
        if (*rest)
            throw CVRTException(code == VRT_ERR_BAD_VALUE || code == VRT_ERR_ZONE_NOT_FOUND ? code
                                                                                            : VRT_ERR_ZONE_NOT_FOUND);
        zone = vrtZoneGetRoot();
    }
    std::vector<uint8_t> listing;
    // The listing is built in full before anything is sent, because the header must state its
    // size.
    vrtZoneWriteTree(zone, GetUser(), flags, listing);
    SendListing(this, packet, flags, listing);
}
