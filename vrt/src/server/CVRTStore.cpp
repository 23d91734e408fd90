/*
 * Destroying a store or consumer makes the permission code forget it.
 */
#include "CVRTStore.h"

#include "vrtServerInternal.h"

CVRTStore::~CVRTStore()
{
    vrtPermissionForgetTarget(this);
}

CVRTConsumer::~CVRTConsumer()
{
    vrtPermissionForgetConsumer(this);
}
