// The sending side of a content transfer, and the session operations that open and drop one.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CVRTAuthority.h"
#include "CVRTContentXfer.h"
#include "CVRTException.h"
#include "CVRTNetResponder.h"
#include "CVRTPacket.h"
#include "CVRTZone.h"
#include "vrtGlobals.h"
#include "vrtPermissions.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"
#include "vrtServerInternal.h"
#include "vrtUtf8.h"
#include "vrtText16.h"

namespace
{

// Eight bytes of chunk index and four of checksum, in the order ServeChunk writes them; the file
// data begins right behind.
constexpr uint32_t kChunkHead = 12;
// Counted for each authority, not for the whole server.
constexpr uint32_t kMaxOpenTransfers = 500;

// Open transfers by the id of the content authority that serves them. Keyed by id, so a
// session dropping the transfer of an authority that has gone meets nothing dangling.
std::mutex g_openLock;
// The sets do not own their transfers; the session does, through m_contentXfer. Access needs
// g_openLock.
std::map<uint32_t, std::set<CVRTContentXfer*>> g_open;

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// A relative path that stays below its folder by its text: not absolute, no drive, no "..".
bool IsPlainRelative(const CVRTString& path)
{
    const char16_t* p = path.GetString();
    // The second character is read only if the first is not the terminator, so an empty path is
    // not overrun.
    if (IsSeparator(p[0]) || (p[0] && p[1] == u':'))
        return false;
    const char16_t* component = p;
    for (const char16_t* q = p;; ++q)
    {
        if (!*q || IsSeparator(*q))
        {
            // Tests each component by length and content: "a\..\b" is refused at its second
            // component, while "..a" passes because it has three characters.
            if (q - component == 2 && component[0] == u'.' && component[1] == u'.')
                return false;
            if (!*q)
                return true;
            component = q + 1;
        }
    }
}

// Whether the resolved form of path lies inside the resolved folder (links included).
bool ResolvesInside(const std::string& folder, const std::string& path)
{
    std::unique_ptr<char, decltype(&free)> root(realpath(folder.c_str(), nullptr), &free);
    std::unique_ptr<char, decltype(&free)> target(realpath(path.c_str(), nullptr), &free);
    if (!root || !target)
        return true; // a missing file is reported as such when it is opened
    std::string base(root.get());
    // The closing slash keeps /srv/c from matching /srv/cold/f. It also means that the folder
    // itself, which resolves without one, does not count as inside unless it is "/".
    if (base.empty() || base.back() != '/')
        base += '/';
    return std::string(target.get()).compare(0, base.size(), base) == 0;
}

} // namespace

void CVRTContentXfer::StartSending()
{
    if (m_file || m_pending)
        throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
    m_file = vrtOpenFile(m_path.GetString(), u"rb");
    if (!m_file)
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    SeekToStart();
    // One packet for every chunk, read straight into.
    std::unique_ptr<CVRTPacket> packet(
        new CVRTPacket(VRT_PACKET_REPLY, VRT_PURPOSE_CONTENT_CHUNK, m_zoneName, kChunkHead + ChunkSize, nullptr));
    if (!packet->IsValid())
    {
        // Closing the file lets a later attempt start afresh instead of failing with
        // VRT_ERR_ALREADY_ACTIVE.
        CloseFile();
        throw CVRTException(VRT_ERR_OUT_OF_MEMORY);
    }
    m_pending = packet.release();
}

// Turns the requested index into a byte range, reads it into the reused packet behind the head,
// then fills in the head and sends both together. A chunk beyond the end is answered with a head
// alone.
void CVRTContentXfer::ServeChunk(const CVRTPacket* packet)
{
    if (!packet)
        throw CVRTException(VRT_ERR_NULL_ARGUMENT);
    if (!m_file || !m_pending)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    const uint8_t* cursor = packet->GetData();
    uint32_t left = packet->GetDataSize();
    uint64_t index = CVRTPacket::ReadQWord(cursor, left);
    uint64_t first = 0, count = 0;
    // An index so large that its offset would not fit is a chunk beyond the end.
    if (index <= (UINT64_MAX - m_start) / ChunkSize)
    {
        // With a ChunkSize of 1000, m_start 0 and m_end 2500, index 2 gives first 2000 and count
        // 500, while index 3 starts at 3000 and leaves count at 0.
        first = m_start + index * ChunkSize;
        if (first < m_end)
            count = m_end - first < ChunkSize ? m_end - first : ChunkSize;
    }
    uint8_t* data = m_pending->GetData();
    if (count)
    {
        if (first > static_cast<uint64_t>(INT64_MAX))
            throw CVRTException(VRT_ERR_CONTENT_FILE);
        // Only a request for another chunk than the next moves the file position.
        if (static_cast<uint64_t>(ftello(m_file)) != first && fseeko(m_file, static_cast<off_t>(first), SEEK_SET) != 0)
            throw CVRTException(VRT_ERR_CONTENT_FILE);
        // count never goes past m_end, so a short read means that the file has shrunk or cannot be
        // read.
        if (fread(data + kChunkHead, 1, count, m_file) != count)
            throw CVRTException(VRT_ERR_CONTENT_FILE);
    }
    uint32_t crc = (m_flags & 1) ? vrtGetBlockChecksum(data + kChunkHead, static_cast<uint32_t>(count), 0xFFFFFFFF) : 0;
    // head moves along as values are written; data stays at the start of the buffer for SendRaw.
    uint8_t* head = data;
    uint32_t room = kChunkHead;
    CVRTPacket::WriteQWord(head, room, index);
    CVRTPacket::WriteDWord(head, room, crc);
    if (!m_session)
        return;
    // Only the used part is sent, as the buffer may still hold bytes of an earlier, longer chunk
    // behind it.
    uint32_t size = kChunkHead + static_cast<uint32_t>(count);
    m_session->SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_CONTENT_CHUNK, m_zoneName.GetString(), size);
    m_session->SendRaw(size, data);
}

void CVRTNetResponder::OpenContentXfer(const char16_t* zoneName, const CVRTString& path, uint64_t start, uint64_t end,
                                       uint32_t flags)
{
    CVRTZoneHold held(zoneName ? vrtZoneHoldExact(zoneName) : nullptr);
    CVRTZone* zone = held.Get();
    if (!zone)
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    CVRTString folder = zone->GetContentPath();
    CVRTAuthority* authority = zone->GetTaskAuthority(VRT_TASK_CONTENT);
    if (!authority)
        throw CVRTException(VRT_ERR_NO_AUTHORITY);
    uint32_t authorityId = authority->GetID();

    if (!IsPlainRelative(path))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    CVRTString full = folder;
    full += CVRTString(u"\\");
    full += path;
    std::string nativeFolder, nativeFull;
    if (!vrtNativePath(folder.GetString(), nativeFolder) || !vrtNativePath(full.GetString(), nativeFull))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    // A link inside the folder must not lead out of it.
    if (!ResolvesInside(nativeFolder, nativeFull))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    struct stat info
    {};
    // Opened here just to learn its type and size; StartSending opens it again for reading.
    // Folders and devices fail the S_ISREG test.
    FILE* file = vrtOpenFile(full.GetString(), u"rb");
    if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (file)
            fclose(file);
        vrtServerLog("(EE) Failed to open file '%s' for content transfer\r\n", vrtUtf8(full.GetString()).c_str());
        throw CVRTException(VRT_ERR_CONTENT_FILE);
    }
    fclose(file);
    uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size == 0)
    {
        vrtServerLog("(EE) Invalid size for file '%s' in content transfer operation\r\n",
                     vrtUtf8(full.GetString()).c_str());
        throw CVRTException(VRT_ERR_CONTENT_FILE);
    }
    // An end of 0 stands for the whole file: with a size of 5000, both 0 and 9000 become 5000.
    if (end == 0 || end > size)
        end = size;

    char16_t fullName[512] = {};
    vrtZoneGetFullName(zone, fullName, 512);

    uint32_t rights = 0;
    // Asked on the authority whose ID the transfer is counted under. A session without a user is
    // refused before the lookup.
    if (!GetUser() || !vrtPermissionLookupUser(authority, GetUser(), &rights) || !(rights & VRT_RIGHT_READ))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);

    // Until release() the transfer belongs to this pointer, so the throw at the limit below
    // deletes it.
    std::unique_ptr<CVRTContentXfer> transfer(new CVRTContentXfer(full, start, end, flags));
    transfer->SetZoneName(CVRTString(fullName));
    transfer->SetSession(this);
    // Must be set before the transfer is listed, because DropContentXfer uses this ID to find it
    // again.
    transfer->SetAuthorityID(authorityId);
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        std::set<CVRTContentXfer*>& open = g_open[authorityId];
        if (open.size() >= kMaxOpenTransfers)
            throw CVRTException(VRT_ERR_TOO_MANY_TRANSFERS);
        open.insert(transfer.get());
    }
    SetContentXfer(transfer.release());
    // A failure here leaves the record with the session until the peer ends the transfer.
    m_contentXfer->StartSending();

    // Two bytes for each UTF-16 unit plus the terminator: "a.txt" takes 12.
    uint32_t pathBytes = 2 * static_cast<uint32_t>(path.GetLength()) + 2;
    uint8_t head[20];
    uint8_t* cursor = head;
    uint32_t room = sizeof(head);
    CVRTPacket::WriteQWord(cursor, room, start);
    CVRTPacket::WriteQWord(cursor, room, end);
    CVRTPacket::WriteDWord(cursor, room, flags);
    // The announced size must equal the two pieces sent after it: 20 bytes of head, then the path.
    // The end in the head is the adjusted one.
    SendHeader(VRT_PACKET_REPLY, VRT_PURPOSE_START_DOWNLOAD, fullName, sizeof(head) + pathBytes);
    SendRaw(sizeof(head), head);
    SendRaw(pathBytes, path.GetString());
}

void CVRTNetResponder::DropContentXfer()
{
    CVRTContentXfer* transfer = m_contentXfer;
    // Cleared first, so a second call finds nothing to do.
    m_contentXfer = nullptr;
    if (!transfer)
        return;
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        auto open = g_open.find(transfer->GetAuthorityID());
        if (open != g_open.end())
        {
            open->second.erase(transfer);
            if (open->second.empty())
                g_open.erase(open);
        }
    }
    // Deleted after it has left g_open, so the table never holds a freed transfer.
    delete transfer;
}

void CVRTNetResponder::OnStartDownload(const CVRTPacket& packet)
{
    const uint8_t* cursor = packet.GetData();
    uint32_t left = packet.GetDataSize();
    uint64_t start = CVRTPacket::ReadQWord(cursor, left);
    uint64_t end = CVRTPacket::ReadQWord(cursor, left);
    uint32_t flags = CVRTPacket::ReadDWord(cursor, left);
    CVRTString path = CVRTPacket::ReadUnicodeString(cursor, left, 4096);
    if (m_contentXfer)
        throw CVRTException(VRT_ERR_ALREADY_ACTIVE);
    static const char16_t kPrefix[] = u"file:\\\\";
    // The prefix is seven characters long, so "file:\\maps\a.bin" becomes "maps\a.bin".
    if (wcsncmp16(path.GetString(), kPrefix, 7) != 0)
        throw CVRTException(VRT_ERR_BAD_VALUE);
    path = path.Mid(7, path.GetLength() - 7);
    const uint64_t limit = 1ull << 32;
    // Both ends must be below 4 GiB. Start must come before end, except that 0 and 0 ask for the
    // whole file; 5 and 0 are refused.
    if (start >= limit || end >= limit || !(start < end || (start == 0 && end == 0)))
        throw CVRTException(VRT_ERR_BAD_VALUE);
    CVRTZoneHold held(vrtZoneHoldExact(packet.GetFQGN()));
    CVRTZone* zone = held.Get();
    if (!zone)
        throw CVRTException(VRT_ERR_ZONE_NOT_FOUND);
    CVRTAuthority* authority = zone->FindAuthority(VRT_TASK_CONTENT, 0);
    if (!authority)
        throw CVRTException(VRT_ERR_NO_TASK_AUTHORITY);
    uint32_t rights = 0;
    // Tested before OpenContentXfer touches the disk, so a user without the right cannot tell from
    // the error which files exist.
    if (!vrtPermissionLookupUser(authority, GetUser(), &rights) || !(rights & VRT_RIGHT_READ))
        throw CVRTException(VRT_ERR_ACCESS_DENIED);
    OpenContentXfer(packet.GetFQGN(), path, start, end, flags);
}

void CVRTNetResponder::OnContentChunk(const CVRTPacket& packet)
{
    // After DropContentXfer the pointer is null, so a late chunk packet ends here.
    if (!m_contentXfer)
        throw CVRTException(VRT_ERR_NO_TRANSFER);
    m_contentXfer->OnChunk(&packet);
}
