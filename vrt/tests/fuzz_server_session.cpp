/*
 * Fuzz entry point of the server's packet handling: any bytes a peer sends must be framed,
 * dispatched and answered (or refused) by its session without a crash, a read past a packet or
 * a large allocation. The session is attached over UDP to a loopback peer that has logged in to
 * nothing and has no console rights, as any stranger on the network starts out; its replies
 * are read and dropped.
 *
 * The first byte is the size of the pieces the rest is received in (0: all at once), which
 * moves the framing across reads. Such a peer cannot make the server write a file: content is
 * only read for sending, and plug-ins and settings need console rights.
 *
 * Under g++ this file is linked with the corpus driver and run by ctest over
 * corpus/server_session:
 *   build/<dir>/tests/vrt_fuzz_server_session --prefixes vrt/tests/corpus/server_session
 * For open-ended runs, build with clang and libFuzzer as the chunk reader's fuzz target
 * describes (ZEL_LIBFUZZER=ON), with -DZEL_ONLY=vrt.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "CVRTNetResponder.h"
#include "vrt.h"
#include "vrtServer.h"

namespace
{

struct Harness
{
    VRTSOCKET server = VRT_INVALID_SOCKET;
    VRTSOCKET peer = VRT_INVALID_SOCKET;
    sockaddr_in peerAddress{};

    Harness()
    {
        vrtInit();
        vrtServerSetLogCallback([](const char*, void*) {}, nullptr);
        VRTSERVERSETTINGS settings;
        settings.listenAddress = htonl(INADDR_LOOPBACK);
        settings.passwordIterations = 1;
        vrtServerSetSettings(&settings);
        server = vrtCreateSocketBound(VRT_PROTOCOL_UDP, htonl(INADDR_LOOPBACK), 0);
        peer = vrtCreateSocketBound(VRT_PROTOCOL_UDP, htonl(INADDR_LOOPBACK), 0);
        peerAddress.sin_family = AF_INET;
        peerAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        peerAddress.sin_port = htons(vrtGetSocketPort(peer));
    }

    // The replies are read and dropped, so the peer's buffer never fills.
    void Drain() const
    {
        static uint8_t block[65536];
        while (recv(peer, block, sizeof block, MSG_DONTWAIT) > 0)
        {
        }
    }
};

Harness& TheHarness()
{
    static Harness harness;
    return harness;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& harness = TheHarness();
    if (size < 1 || harness.server == VRT_INVALID_SOCKET || harness.peer == VRT_INVALID_SOCKET)
        return 0;
    const size_t piece = data[0] ? data[0] : size;
    CVRTNetResponder* session = new CVRTNetResponder(nullptr, nullptr);
    if (session->Attach(VRT_PROTOCOL_UDP, harness.server, harness.peerAddress))
    {
        for (size_t at = 1; at < size; at += piece)
        {
            const size_t count = size - at < piece ? size - at : piece;
            if (!session->ReceiveBytes(static_cast<uint32_t>(count), data + at, nullptr, nullptr))
                break;
            harness.Drain();
        }
    }
    delete session;
    harness.Drain();
    return 0;
}
