#include "CVRTStore.h"

CVRTStore::~CVRTStore() = default;

CVRTConsumer::~CVRTConsumer() = default;
