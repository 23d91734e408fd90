// The port scw_connect dials. It is always the viewer's well-known port in a shipped
// program; tests move it to the port of their own loopback listener.
#pragma once

#include <cstdint>

namespace scw {

uint16_t connectPort();
void setConnectPortForTesting(uint16_t port);

}  // namespace scw
