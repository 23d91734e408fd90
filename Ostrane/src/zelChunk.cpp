/*
 * Encodes and decodes the record format: a little-endian size and tag, a NUL-terminated name, a
 * type byte, then the data. The size field counts the whole record, header included. Parsing
 * checks the bounds before it fills the caller's header, while writing relies on the caller having
 * computed the total with zelGetChunkSize and provided the room. Variant values are turned into
 * record data separately, without being wrapped in a header.
 */
#include "zelChunk.h"

#include <bit>
#include <cstring>

// Record data is stored little-endian; values are copied in memory order.
static_assert(std::endian::native == std::endian::little);

// Keeps the data pointer without copying, so the data must outlive the chunk.
CZelChunk::CZelChunk(ZELDWORD dataSize, ZELDWORD tag, const CZelString& name, ZelVarType type, const void* data)
    : m_nDataSize(dataSize), m_nTag(tag), m_strName(name), m_nType(type), m_pData(data)
{
}

const char* zelChunkStatusText(EZelChunkStatus status)
{
    switch (status)
    {
    case ZEL_CHUNK_OK: return "ok";
    case ZEL_CHUNK_END: return "end of records";
    case ZEL_CHUNK_TRUNCATED: return "record header cut short";
    case ZEL_CHUNK_SIZE_TOO_SMALL: return "record size smaller than its header";
    case ZEL_CHUNK_SIZE_TOO_LARGE: return "record size beyond the enclosing data";
    case ZEL_CHUNK_NAME_UNTERMINATED: return "record name without end";
    case ZEL_CHUNK_TOO_DEEP: return "records nested too deeply";
    case ZEL_CHUNK_BAD_DATA: return "record data refused";
    case ZEL_CHUNK_READ_FAILED: return "record read failed";
    }
    return "unknown record status";
}

// On failure header holds its default values. On success its name points into bytes, so it is
// usable only while they are.
EZelChunkStatus zelParseChunkHeader(const void* bytes, std::size_t available, ZelChunkHeader& header)
{
    header = ZelChunkHeader();
    // Nothing left is a regular end, kept apart from a header that is cut short.
    if (available == 0)
        return ZEL_CHUNK_END;
    if (!bytes || available < ZEL_CHUNK_MIN_SIZE)
        return ZEL_CHUNK_TRUNCATED;

    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const ZELDWORD size = zelLoadLE32(p + ZEL_CHUNK_SIZE_OFFSET);
    if (size < ZEL_CHUNK_MIN_SIZE)
        return ZEL_CHUNK_SIZE_TOO_SMALL;
    if (size > available)
        return ZEL_CHUNK_SIZE_TOO_LARGE;

    // The NUL must leave room for the type byte inside the record.
    ZELDWORD nameBound = size - ZEL_CHUNK_MIN_SIZE;
    if (nameBound > ZEL_CHUNK_MAX_NAME_LENGTH)
        nameBound = ZEL_CHUNK_MAX_NAME_LENGTH;
    // One byte more than the longest name allowed, to include its NUL. With size three above the
    // minimum, four bytes are searched; a NUL at index 3 leaves the type byte last and dataSize 0.
    const void* nul = std::memchr(p + ZEL_CHUNK_NAME_OFFSET, 0, std::size_t(nameBound) + 1);
    if (!nul)
        return ZEL_CHUNK_NAME_UNTERMINATED;

    header.size = size;
    header.tag = zelLoadLE32(p + ZEL_CHUNK_TAG_OFFSET);
    header.name = reinterpret_cast<const char*>(p + ZEL_CHUNK_NAME_OFFSET);
    header.nameLength = ZELDWORD(static_cast<const unsigned char*>(nul) - (p + ZEL_CHUNK_NAME_OFFSET));
    header.type = p[ZEL_CHUNK_NAME_OFFSET + header.nameLength + 1];
    header.headerSize = ZEL_CHUNK_MIN_SIZE + header.nameLength;
    header.dataSize = size - header.headerSize;
    return ZEL_CHUNK_OK;
}

// Returns 0 when the total does not fit the 32-bit size field; no valid record has that size. A
// null name counts as empty.
ZELDWORD zelGetChunkSize(const char* name, ZELDWORD dataLength)
{
    const std::size_t nameLength = name ? std::strlen(name) : 0;
    const std::uint64_t total = std::uint64_t(ZEL_CHUNK_MIN_SIZE) + nameLength + dataLength;
    return total > 0xFFFFFFFFu ? 0 : ZELDWORD(total);
}

// Writes no data and checks no bounds: out must have room for the minimum size plus nameLength.
// Returns the header's length, which is where the data goes.
ZELDWORD zelWriteChunkHeader(void* out, ZELDWORD totalSize, ZELDWORD tag, const char* name, ZELDWORD nameLength,
                             ZELDWORD type)
{
    unsigned char* p = static_cast<unsigned char*>(out);
    zelStoreLE32(p + ZEL_CHUNK_SIZE_OFFSET, totalSize);
    zelStoreLE32(p + ZEL_CHUNK_TAG_OFFSET, tag);
    // The name may be null when its length is 0, and memcpy must not be given a null pointer.
    if (nameLength)
        std::memcpy(p + ZEL_CHUNK_NAME_OFFSET, name, nameLength);
    p[ZEL_CHUNK_NAME_OFFSET + nameLength] = 0;
    p[ZEL_CHUNK_NAME_OFFSET + nameLength + 1] = static_cast<unsigned char>(type);
    return ZEL_CHUNK_MIN_SIZE + nameLength;
}

// The data lies either in out.scratch or in the variant's own memory, so it can be used only while
// both exist and the variant is unchanged. Returns 0 for types that have no record form.
int zelGetVariantChunkData(const CZelVariant& variant, ZelVariantChunkData& out)
{
    out.data = out.scratch;
    out.length = 0;
    const ZelVarValue& value = variant.GetValue();
    switch (variant.GetType())
    {
    case ZELVAR_EMPTY: return 1;
    // The assignment inside the call sets the reported length and the number of bytes copied
    // together.
    case ZELVAR_CHAR: std::memcpy(out.scratch, &value.cVal, out.length = 1); return 1;
    case ZELVAR_SHORT: std::memcpy(out.scratch, &value.sVal, out.length = 2); return 1;
    case ZELVAR_LONG: std::memcpy(out.scratch, &value.lVal, out.length = 4); return 1;
    case ZELVAR_FLOAT:
        // A vector's floats are passed on from its own memory; a single float goes through scratch
        // like the other numbers.
        if (variant.IsVector() && variant.GetPointer())
        {
            out.data = variant.GetPointer();
            out.length = variant.GetLength();
            return 1;
        }
        std::memcpy(out.scratch, &value.fVal, out.length = 4);
        return 1;
    case ZELVAR_DOUBLE: std::memcpy(out.scratch, &value.dVal, out.length = 8); return 1;
    case ZELVAR_BOOL: std::memcpy(out.scratch, &value.bVal, out.length = 4); return 1;
    case ZELVAR_INT64: std::memcpy(out.scratch, &value.i64Val, out.length = 8); return 1;
    case ZELVAR_BINARY:
        out.data = variant.GetPointer();
        out.length = out.data ? variant.GetLength() : 0;
        return 1;
    case ZELVAR_STRING:
        if (variant.GetPointer())
        {
            out.data = variant.GetPointer();
            // The NUL is part of the data, so "abc" takes 4 bytes.
            out.length = variant.Strlen() + 1;
        }
        else
        {
            out.length = 1; // the empty text: its NUL alone
        }
        return 1;
    case ZELVAR_WSTRING:
        if (variant.GetPointer())
        {
            out.data = variant.GetPointer();
            // Two bytes per unit with the terminator included: three units take 8 bytes.
            out.length = 2 * (variant.UStrlen() + 1);
        }
        else
        {
            out.length = 2;
        }
        return 1;
    default: return 0;
    }
}
