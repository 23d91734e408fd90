/*
 * Implements a tagged value that holds either a scalar or a pointer to a byte block or 16-bit
 * string, with C functions that wrap it. The setters build a new block, drop the old content
 * through Clear, then record type, length and ownership. The owned flag decides whether Clear
 * frees the block, so code that takes or hands over a block must keep that flag right.
 */
#include "VRTVARIANT.h"

#include <cstring>
#include <new>

#include "vrtRuntime.h"
#include "vrtText16.h"

namespace
{

bool HoldsBlock(uint32_t type)
{
    return type == VRT_VT_BLOB || type == VRT_VT_STRING;
}

} // namespace

// Copy construction gives the new variant its own copy of a non-null block even when the source
// only borrows it, unlike assignment.
VRTVARIANT::VRTVARIANT(const VRTVARIANT& other) : type(other.type), length(other.length)
{
    if (HoldsBlock(type))
    {
        if (type == VRT_VT_BLOB && other.value.blob)
            SetBlob(other.value.blob, other.length);
        else if (type == VRT_VT_STRING && other.value.string)
        {
            // SetString recomputes length from the text, so the source's recorded length is put
            // back afterwards.
            uint32_t keepLength = length;
            SetString(other.value.string);
            length = keepLength;
        }
    }
    else
        value.raw = other.value.raw;
}

VRTVARIANT& VRTVARIANT::operator=(const VRTVARIANT& other)
{
    if (this == &other)
        return *this;
    if (HoldsBlock(other.type) && !other.owned)
    {
        // A borrowed block stays borrowed.
        Clear();
        type = other.type;
        length = other.length;
        value.raw = other.value.raw;
        return *this;
    }
    // Copy first: the source may live inside this variant's own block.
    VRTVARIANT copy(other);
    Clear();
    type = copy.type;
    length = copy.length;
    value.raw = copy.value.raw;
    owned = copy.owned;
    // Ownership has moved to this variant; without this the destructor of copy would free the
    // block now in use.
    copy.owned = false;
    return *this;
}

VRTVARIANT::~VRTVARIANT()
{
    Clear();
}

void VRTVARIANT::Clear()
{
    if (owned && HoldsBlock(type))
    {
        if (type == VRT_VT_BLOB)
            delete[] value.blob;
        else
            delete[] value.string;
    }
    type = VRT_VT_EMPTY;
    length = 0;
    owned = false;
    value.raw = 0;
}

uint32_t VRTVARIANT::GetDataSize() const
{
    switch (type)
    {
    case VRT_VT_I1:
    case VRT_VT_BOOL: return 1;
    case VRT_VT_I2: return 2;
    case VRT_VT_I4:
    case VRT_VT_R4: return 4;
    case VRT_VT_I8:
    case VRT_VT_R8: return 8;
    case VRT_VT_BLOB: return length;
    // Counted from the text, not from length: "abc" gives 2 * (3 + 1) = 8 bytes, terminator
    // included.
    case VRT_VT_STRING: return value.string ? 2u * (static_cast<uint32_t>(wcslen16(value.string)) + 1u) : 0u;
    default: return 0;
    }
}

void VRTVARIANT::SetInt32(int32_t v)
{
    Clear();
    type = VRT_VT_I4;
    length = 4;
    value.i4 = v;
}

void VRTVARIANT::SetString(const char16_t* text)
{
    int units = wcslen16(text);
    // The new block is filled before Clear runs, because text may point into the block that Clear
    // frees. A failed allocation also leaves the old value intact.
    char16_t* copy = new char16_t[static_cast<size_t>(units) + 1];
    if (units)
        memcpy(copy, text, static_cast<size_t>(units) * sizeof(char16_t));
    copy[units] = 0;
    Clear();
    type = VRT_VT_STRING;
    length = 2u * (static_cast<uint32_t>(units) + 1u);
    value.string = copy;
    owned = true;
}

void VRTVARIANT::SetBlob(const void* bytes, uint32_t count)
{
    // An empty blob still gets one byte, so its pointer is non-null.
    uint8_t* copy = new uint8_t[count ? count : 1];
    if (count && bytes)
        memcpy(copy, bytes, count);
    Clear();
    type = VRT_VT_BLOB;
    length = count;
    value.blob = copy;
    owned = true;
}

extern "C" {

VRTVARIANT* vrtCreateVariant()
{
    VRTVARIANT* variant = new (std::nothrow) VRTVARIANT;
    if (!variant)
        vrtSetLastError(VRT_ERR_OUT_OF_MEMORY);
    return variant;
}

void vrtDestroyVariant(VRTVARIANT* variant)
{
    delete variant;
}

uint32_t vrtGetVariantType(const VRTVARIANT* variant)
{
    return variant ? variant->type : 0;
}

uint32_t vrtGetVariantDataSize(const VRTVARIANT* variant)
{
    return variant ? variant->GetDataSize() : 0;
}

// Returns the address of the value field itself, so for a blob or string the caller finds a
// pointer there, not the bytes.
void* vrtGetVariantData(VRTVARIANT* variant)
{
    if (!variant)
        return nullptr;
    switch (variant->type)
    {
    case VRT_VT_I1:
    case VRT_VT_I2:
    case VRT_VT_I4:
    case VRT_VT_R4:
    case VRT_VT_R8:
    case VRT_VT_BLOB:
    case VRT_VT_BOOL:
    case VRT_VT_STRING: return &variant->value;
    default: return nullptr;
    }
}

} // extern "C"
