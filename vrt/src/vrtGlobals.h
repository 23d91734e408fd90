// Internal: process-wide state of the library that several of its parts share.
#pragma once

#include <string>

#include "CVRTString.h"
#include "vrtTypes.h"

// The global locks, created by vrtInit and destroyed by vrtDestroy.
enum EVRTGlobalLock
{
    VRT_LOCK_PLUGINS,
    VRT_LOCK_ZONES,
    VRT_LOCK_PERMISSIONS,
    VRT_LOCK_PROPERTIES,
    VRT_LOCK_AUTHORITIES,
    VRT_LOCK_COUNT
};

// The lock, or null before vrtInit and after vrtDestroy.
VRTMUTEX vrtGlobalLock(EVRTGlobalLock which);

// Clears the named-property table (the property lock must still exist).
void vrtPropertiesClear();

// The update program and the folder it runs in, kept across teardown.
struct VRTUpdateLaunch
{
    CVRTString program;
    CVRTString folder;
};
VRTUpdateLaunch vrtGetUpdateLaunch();

// UTF-16 to 8-bit (Latin-1) for the C library, backslashes turned into folder separators.
// False for a null path or one with a unit that has no 8-bit form: cutting it short could
// name another file.
bool vrtNativePath(const char16_t* path, std::string& out);
