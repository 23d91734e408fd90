/*
 * Cuts a byte stream that arrives in arbitrary pieces into whole packets and hands each valid one
 * to a sink. Feed appends input to one buffer, whose unread bytes lie between m_start and m_held,
 * and checks them in steps: magic, size, one header byte, then the full packet. m_needed says how
 * many unread bytes the current step wants, so a packet split over several calls resumes where it
 * stopped.
 */
#include "CVRTPacketAssembler.h"

#include <cstdlib>
#include <cstring>

#include "CVRTPacket.h"
#include "vrtProtocol.h"
#include "vrtRuntime.h"

namespace
{

// Bytes left over after processing are always fewer than one packet, so this much room
// takes them plus a fresh piece of input of the same size.
constexpr uint32_t kMaxCapacity = 2 * VRT_PACKET_MAX_SIZE;

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

CVRTPacketAssembler::CVRTPacketAssembler()
{
    Reserve(1);
}

CVRTPacketAssembler::~CVRTPacketAssembler()
{
    free(m_buffer);
}

void CVRTPacketAssembler::Reset()
{
    m_start = 0;
    m_held = 0;
    m_needed = 4;
    m_step = 0;
    m_packetSize = 0;
}

bool CVRTPacketAssembler::Reserve(uint32_t needed)
{
    if (needed <= m_capacity)
        return true;
    // Capacity doubles from its present value, so growing from 1 to hold 20 bytes ends at 32.
    uint32_t capacity = m_capacity ? m_capacity : 1;
    while (capacity < needed)
        capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(vrtAllocate(capacity));
    if (!grown)
        return false;
    if (m_held > m_start)
        memcpy(grown, m_buffer + m_start, m_held - m_start);
    free(m_buffer);
    m_buffer = grown;
    m_capacity = capacity;
    // Only the unread bytes were copied, so both offsets move down by the consumed part.
    m_held -= m_start;
    m_start = 0;
    return true;
}

void CVRTPacketAssembler::Compact()
{
    if (m_start == 0)
        return;
    memmove(m_buffer, m_buffer + m_start, m_held - m_start);
    m_held -= m_start;
    m_start = 0;
}

void CVRTPacketAssembler::Resynchronise()
{
    // Drops one byte and not the whole rejected header, because a real packet may begin inside it.
    ++m_start;
    m_needed = 4;
    m_step = 0;
    m_packetSize = 0;
}

bool CVRTPacketAssembler::Feed(const void* bytes, uint32_t count, PacketSink sink, void* userData)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    if (!input)
        count = 0;
    while (count > 0)
    {
        // Take the input in pieces: a peer that sends a huge block costs no huge buffer.
        Compact();
        uint32_t piece = kMaxCapacity - m_held;
        if (piece > count)
            piece = count;
        if (!Reserve(m_held + piece))
        {
            // The unread bytes and the rest of the input are lost here; packets already given to
            // the sink stay delivered.
            Reset();
            return false;
        }
        memcpy(m_buffer + m_held, input, piece);
        m_held += piece;
        input += piece;
        count -= piece;

        while (m_held - m_start >= m_needed)
        {
            const uint8_t* head = m_buffer + m_start;
            switch (m_step)
            {
            case 0:
                if (LoadU32(head) == VRT_PACKET_MAGIC)
                {
                    m_needed = 8;
                    m_step = 1;
                }
                else
                    Resynchronise();
                break;
            case 1:
                m_packetSize = LoadU32(head + 4);
                // The size becomes m_needed later, and one above the maximum might never fit into
                // kMaxCapacity.
                if (m_packetSize >= VRT_PACKET_MIN_SIZE && m_packetSize <= VRT_PACKET_MAX_SIZE)
                {
                    m_needed = 12;
                    m_step = 2;
                }
                else
                    Resynchronise();
                break;
            case 2:
                if ((LoadU32(head + 8) >> 24) <= 4)
                {
                    m_needed = m_packetSize;
                    m_step = 3;
                }
                else
                    Resynchronise();
                break;
            default:
            {
                // Packets are read as 16-bit units: keep each one on an even address.
                if (m_start & 1)
                {
                    Compact();
                    // Compact moved the bytes, so head has to follow them to the front.
                    head = m_buffer;
                }
                uint32_t size = m_packetSize;
                CVRTPacket packet(head, size, false);
                // A packet that fails IsValid is skipped by its full size, unlike a bad header.
                // The packet object ends with this round, so the sink must not keep a pointer to
                // it.
                if (packet.IsValid() && sink)
                    sink(packet, userData);
                m_start += size;
                m_needed = 4;
                m_step = 0;
                m_packetSize = 0;
                break;
            }
            }
        }
    }
    Compact();
    return true;
}
