// Cuts the packets of one peer out of its byte stream (a TCP connection, or the datagrams
// that arrive on one UDP socket). Damaged or foreign bytes are skipped one at a time until
// a plausible header appears; a header declaring a size outside 14..65536 or a type above
// 4 is skipped the same way, so no peer can make the reader wait for or allocate more than
// one packet's worth. The buffer only grows, by doubling, to at most twice the largest
// packet.
#pragma once

#include "vrtTypes.h"

class CVRTPacket;

class VRT_API CVRTPacketAssembler
{
public:
    // Called for every complete, valid packet. The packet is a view of the assembler's
    // buffer: it dies when the call returns, so the sink copies what it keeps.
    typedef void (*PacketSink)(CVRTPacket& packet, void* userData);

    CVRTPacketAssembler();
    ~CVRTPacketAssembler();
    CVRTPacketAssembler(const CVRTPacketAssembler&) = delete;
    CVRTPacketAssembler& operator=(const CVRTPacketAssembler&) = delete;

    // Appends received bytes and hands every packet they complete to the sink, in order.
    // False (last error 4) when memory runs out; the bytes not yet taken are then dropped.
    bool Feed(const void* bytes, uint32_t count, PacketSink sink, void* userData);
    // Forgets held bytes and any partial packet.
    void Reset();

    // Bytes held for a packet not yet complete.
    uint32_t GetHeldBytes() const { return m_held - m_start; }
    bool HasPartialPacket() const { return m_step != 0 || GetHeldBytes() != 0; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    bool Reserve(uint32_t needed);
    void Compact();
    void Resynchronise();

    uint8_t* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_start = 0; // first byte not yet consumed
    uint32_t m_held = 0;  // end of the bytes held
    uint32_t m_needed = 4;
    uint32_t m_step = 0; // 0 magic, 1 size, 2 type, 3 body
    uint32_t m_packetSize = 0;
};
