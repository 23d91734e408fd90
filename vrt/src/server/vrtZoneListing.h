// Internal: the zone listing that answers a zone-listing request.
#pragma once

#include <vector>

#include "vrtTypes.h"

class CVRTUser;
class CVRTZone;

// Appends the listing of the zone's sub-zones that the user may read (read right 0x02), in
// ascending name order: each zone's name (UTF-16 with its NUL); with flags bit 0x01 its
// authority block (a u32 count of the authorities the user may read, then for each the
// 21-byte record, the address kind and value, the user-data size and the user data); then
// the byte 1, the sub-zones' listing and the byte 0xFF, or the byte 0 when it has none.
// Expired authorities of a listed zone are removed and destroyed first. Runs under the
// zone-tree lock.
void vrtZoneWriteTree(CVRTZone* parent, CVRTUser* user, uint32_t flags, std::vector<uint8_t>& out);
