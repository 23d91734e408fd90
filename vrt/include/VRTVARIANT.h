// The library's typed value, as packets carry it and the property table stores it.
#pragma once

#include "vrtTypes.h"

enum EVRTVariantType : uint32_t
{
    VRT_VT_EMPTY = 0,
    VRT_VT_I1 = 2,
    VRT_VT_I2 = 3,
    VRT_VT_I4 = 4,
    VRT_VT_I8 = 5,
    VRT_VT_R4 = 6,
    VRT_VT_R8 = 7,
    VRT_VT_BLOB = 8,
    VRT_VT_BOOL = 9,
    VRT_VT_STRING = 12, // UTF-16 with its NUL
};

struct VRT_API VRTVARIANT
{
    uint32_t type = VRT_VT_EMPTY;
    // The byte count of a blob; carried unchanged for other types.
    uint32_t length = 0;
    // Whether the variant frees its blob or string.
    bool owned = false;
    union
    {
        int8_t i1;
        int16_t i2;
        int32_t i4;
        int64_t i8;
        float r4;
        double r8;
        bool b;
        uint8_t* blob;
        char16_t* string;
        uint64_t raw;
    } value = {.raw = 0};

    VRTVARIANT() = default;
    // Copies a blob or string into a block of its own.
    VRTVARIANT(const VRTVARIANT& other);
    // A source that owns its blob or string is copied; one that does not is shared.
    VRTVARIANT& operator=(const VRTVARIANT& other);
    ~VRTVARIANT();

    // 1, 2, 4 or 8 for numbers, the length for a blob, 2 x (units + 1) for a string,
    // 0 for anything else.
    uint32_t GetDataSize() const;

    // Helpers that make owned values.
    void SetInt32(int32_t v);
    void SetString(const char16_t* text);
    void SetBlob(const void* bytes, uint32_t count);
    void Clear();
};

extern "C" {

// A new empty variant, or null.
VRT_API VRTVARIANT* vrtCreateVariant();
VRT_API void vrtDestroyVariant(VRTVARIANT* variant);
VRT_API uint32_t vrtGetVariantType(const VRTVARIANT* variant);
VRT_API uint32_t vrtGetVariantDataSize(const VRTVARIANT* variant);
// The address of the value field for types 2, 3, 4, 6, 7, 8, 9 and 12 (for a blob or string
// the field holds the pointer); null for other types and a null variant.
VRT_API void* vrtGetVariantData(VRTVARIANT* variant);

} // extern "C"
