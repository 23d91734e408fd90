/*
 * Fuzz entry point of the client's reply handling and of the plain-text report converter: any
 * bytes, whatever the client waits for, must end cleanly.
 *
 * The first byte sets the client up before the bytes arrive: bit 0 starts a download, bit 1 a
 * report query, bit 2 hosting, and bits 3 to 7 name the purpose of one more request that waits
 * for its answer. The second byte is the size of the pieces the rest is received in (framing
 * across reads). The rest is what the server sends, framed by the client's session as
 * received. The whole input, read as UTF-16 text, also goes through the CSV converter.
 *
 * Under g++ this file is linked with the corpus driver and run by ctest over corpus/client_reply:
 *   build/<dir>/tests/vrt_fuzz_client_reply vrt/tests/corpus/client_reply
 * For open-ended runs, build with clang and libFuzzer as the chunk reader's fuzz target
 * describes (ZEL_LIBFUZZER=ON), with -DZEL_ONLY=vrt.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "CVRTNetResponder.h"
#include "vrt.h"

namespace
{

void Deliver(CVRTClient* client, int, CVRTPacket* packet, void*)
{
    client->OnPacket(packet);
}

bool Prepare()
{
    vrtInit();
    // Protocol 3 is neither TCP nor UDP: the client routes its requests and sends nothing.
    CVRTAddress address = CVRTAddress::FromIPv4(0x0100007F);
    vrtZoneAdd(0, u"fuzz", 1, &address, 3, 1, VRT_LIFETIME_FOREVER, 0x7F, nullptr, 0, nullptr);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = Prepare();
    (void)prepared;
    // Downloads land in the test's temporary folder (TMPDIR, else /tmp), nowhere else.
    static const std::string target = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vrt_fuzz_download_" +
               std::to_string(getpid());
    }();

    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    (void)vrtReportTextToCsv(text.c_str());

    if (size < 2)
        return 0;
    CVRTClient* client = vrtClientCreate(u"Fuzz");
    vrtClientSetHomeZone(client, u"fuzz");
    const uint8_t setup = data[0];
    const size_t piece = data[1] ? data[1] : 256;
    const std::u16string path(target.begin(), target.end());
    if (setup & 1)
        vrtClientDownload(client, u"f", path.c_str(), 0, 0, 0, 0);
    if (setup & 2)
        vrtClientGetErrorReports(client, 0, u"");
    if (setup & 4)
        vrtClientHostGame(client, true);
    if (uint32_t purpose = setup >> 3)
    {
        CVRTPacket* waiting = new CVRTPacket(VRT_PACKET_REQUEST, purpose, CVRTString(u"fuzz"), 0, nullptr);
        try
        {
            client->QueueRequest(waiting, VRT_TASK_ZONE, true);
        }
        catch (...)
        {
            delete waiting;
        }
    }
    vrtClientConsoleLogout(client); // hands the worker the queue

    {
        CVRTNetResponder session(nullptr, client);
        for (size_t at = 2; at < size; at += piece)
        {
            size_t count = size - at < piece ? size - at : piece;
            session.ReceiveBytes(static_cast<uint32_t>(count), data + at, Deliver, nullptr);
        }
    }
    vrtClientDestroy(client);
    unlink(target.c_str());
    return 0;
}
