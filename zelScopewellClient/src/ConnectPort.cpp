/*
 * Keeps the port in one atomic; relaxed order suffices because no other data is published with it.
 */
#include "ConnectPort.h"

#include <atomic>

#include "zelScopewellClient.h"

namespace scw {
namespace {
std::atomic<uint16_t> gPort{SCW_DEFAULT_PORT};
}

uint16_t connectPort() { return gPort.load(std::memory_order_relaxed); }

void setConnectPortForTesting(uint16_t port) { gPort.store(port, std::memory_order_relaxed); }

}  // namespace scw
