// Internal: what keeps password guessing from costing the server its processors. Failed
// logins draw on two small token buckets, one per peer address and one per user name; while
// either is empty a login is refused without its password being checked. Password checks
// themselves run a bounded number at a time, server-wide.
#pragma once

#include <cstdint>

#include "CVRTString.h"

// Whether a login from this address for this zone (the object) and name may have its password checked.
bool vrtLoginMayTry(uint32_t address, const void* zone, const CVRTString& name);
// A login from this address for this zone and name failed: one token from each bucket.
void vrtLoginFailed(uint32_t address, const void* zone, const CVRTString& name);
// Forgets every bucket (the library's teardown).
void vrtLoginForgetAll();

// Held while one password is hashed: waits while the bound of concurrent checks is reached.
class CVRTPasswordCheckSlot
{
public:
    CVRTPasswordCheckSlot();
    ~CVRTPasswordCheckSlot();
    CVRTPasswordCheckSlot(const CVRTPasswordCheckSlot&) = delete;
    CVRTPasswordCheckSlot& operator=(const CVRTPasswordCheckSlot&) = delete;
};
