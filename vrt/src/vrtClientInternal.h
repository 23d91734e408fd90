// Internal: the client's operations shared by its C interface, its receive threads and its
// transfers.
#pragma once

#include <cstdint>

class CVRTClient;
class CVRTPacket;

// Worker messages besides the end message.
constexpr int32_t VRT_WORKER_SEND_NEXT = 2;
constexpr int32_t VRT_WORKER_TIMEOUT_STEP = 3;

uint32_t vrtClientWorker(void* client);
// Hands the worker a message and returns once it has been handled.
void vrtClientPost(CVRTClient* client, int32_t message);
// Takes the next queued request as the pending one and sends it, unless one is pending;
// performs a requested disconnect.
void vrtClientSendNext(CVRTClient* client);
// Deletes the pending and every queued request.
void vrtClientDropRequests(CVRTClient* client);
// Closes both sockets; release lets the receive threads end on their own instead of
// waiting for them (for callers that may be one of them).
void vrtClientCloseConnections(CVRTClient* client, bool release);
void vrtClientDeleteDownload(CVRTClient* client);
// Queue a login for the tasks given, or an owned packet (deleted when it cannot be queued;
// null throws the last error). Both throw CVRTException.
void vrtClientQueueLogin(CVRTClient* client, uint32_t tasks);
void vrtClientQueueOwned(CVRTClient* client, CVRTPacket* packet, uint32_t tasks);
bool vrtClientHost(CVRTClient* client, bool host);
// True while the calling thread runs this client's event callback.
bool vrtClientInCallback(CVRTClient* client);
