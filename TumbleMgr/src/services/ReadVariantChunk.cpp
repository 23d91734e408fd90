// Reading one value record into a plain value record. Records come from shared files: fixed-size
// values never take more than their type's size, and texts are terminated at the record's end
// whatever the record holds.
#include <cstring>

#include "TumbleMgr.h"
#include "TxStream.h"
#include "zelMemory.h"

namespace
{

// Data bytes of the fixed-size types; 0 for the others.
ZELDWORD FixedSize(ZELDWORD type)
{
    switch (type)
    {
    case TXVAR_CHAR:
        return 1;
    case TXVAR_SHORT:
        return 2;
    case TXVAR_LONG:
    case TXVAR_FLOAT:
    case TXVAR_BOOL:
        return 4;
    case TXVAR_DOUBLE:
    case TXVAR_INT64:
        return 8;
    default:
        return 0;
    }
}

// A new buffer of the record's data followed by terminator bytes of zero, or null.
unsigned char* ReadTerminated(CTxStream* stream, ZELDWORD size, ZELDWORD terminator)
{
    auto* buffer =
        static_cast<unsigned char*>(zelAllocateBuffer(std::size_t(size) + terminator, "TxVariant", __LINE__));
    if (buffer == nullptr)
        return nullptr;
    if (size != 0 && stream->ReadChunkData(buffer) != size)
    {
        zelFree(buffer);
        return nullptr;
    }
    std::memset(buffer + size, 0, terminator);
    return buffer;
}

} // namespace

ZELDWORD ReadVariantChunk(CTxStream* stream, _TXVARIANT* record)
{
    if (record == nullptr)
        return TX_VARIANT_REFUSED;
    std::memset(record, 0, sizeof(*record));
    if (stream == nullptr)
        return TX_VARIANT_REFUSED;
    const ZELDWORD type = stream->GetInputChunkType();
    const ZELDWORD size = stream->GetInputChunkDataSize();
    switch (type)
    {
    case TXVAR_EMPTY:
        return size == 0 ? 0 : TX_VARIANT_REFUSED;
    case TXVAR_BINARY:
    {
        if (size == 0)
        {
            record->type = type;
            return 0;
        }
        unsigned char* data = ReadTerminated(stream, size, 0);
        if (data == nullptr)
            return TX_VARIANT_REFUSED;
        record->type = type;
        record->length = size;
        record->value.pVal = data;
        return 0;
    }
    case TXVAR_STRING:
    case TXVAR_WSTRING:
    {
        // A 16-bit text gets a whole zero unit after its last complete one (an odd byte is kept
        // in front of it).
        const ZELDWORD terminator = type == TXVAR_STRING ? 1 : 2 + (size & 1);
        unsigned char* text = ReadTerminated(stream, size, terminator);
        if (text == nullptr)
            return TX_VARIANT_REFUSED;
        record->type = type;
        record->value.pVal = text;
        return 0;
    }
    default:
    {
        const ZELDWORD fixed = FixedSize(type);
        if (fixed == 0 || size > fixed)
            return TX_VARIANT_REFUSED;
        if (size != 0 && stream->ReadChunkData(record->value.raw) != size)
        {
            std::memset(record, 0, sizeof(*record));
            return TX_VARIANT_REFUSED;
        }
        record->type = type;
        return 0;
    }
    }
}
