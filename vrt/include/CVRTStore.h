// Permission targets (zones, authorities, chat channels, plug-ins) derive from CVRTStore;
// permission holders (users and groups) derive from CVRTConsumer. Both only give their
// derived classes a common base the rights table can point at.
#pragma once

#include "vrtTypes.h"

class VRT_API CVRTStore
{
public:
    CVRTStore() = default;
    virtual ~CVRTStore();
    CVRTStore(const CVRTStore&) = delete;
    CVRTStore& operator=(const CVRTStore&) = delete;
};

// A zone's sub-zone, property and authority factories: targets whose create right allows
// making that kind of thing inside the zone.
class VRT_API CVRTStoreFactory : public CVRTStore
{};

class VRT_API CVRTConsumer
{
public:
    CVRTConsumer() = default;
    virtual ~CVRTConsumer();
    CVRTConsumer(const CVRTConsumer&) = delete;
    CVRTConsumer& operator=(const CVRTConsumer&) = delete;
};
