// Types shared by every class of the game core: the value type codes, the plain value and
// property records that cross the core's exported C functions, and the chunk tags of the
// object model's records.
#pragma once

#include <cstdint>

#include "zelTypes.h"

// Classes and functions of tumblemgr.so that the editor and the tests link.
#define TX_API __attribute__((visibility("default")))
// Functions looked up by name in tumblemgr.so.
#define TX_EXPORT_C extern "C" __attribute__((visibility("default")))

// Value and chunk data types. The codes are the value-type byte of the chunk records: never
// renumber. 7, 11 and 13 occur only in chunk records, never in a variant's value.
enum TXVarType : std::uint32_t
{
    TXVAR_EMPTY = 0,
    TXVAR_CHAR = 1,  // 8-bit character or unsigned byte
    TXVAR_SHORT = 2, // 16-bit integer
    TXVAR_LONG = 3,  // 32-bit integer
    TXVAR_FLOAT = 4, // float; a length of 8, 12 or 16 makes a vector of 2, 3 or 4 floats
    TXVAR_DOUBLE = 5,
    TXVAR_BINARY = 6,   // pointer and length
    TXVAR_CHUNKSET = 7, // nested chunk records
    TXVAR_BOOL = 8,     // 32-bit int, non-zero is true
    TXVAR_STRING = 9,   // 8-bit text
    TXVAR_WSTRING = 10, // 16-bit text
    TXVAR_STRINGZ = 11, // 8-bit text stored with its terminator
    TXVAR_INT64 = 12,
    TXVAR_GUID = 13, // 16 bytes
};

// The 8 value bytes of a variant, read according to its type.
union TXVARVALUE
{
    unsigned char bVal;
    std::int16_t iVal;
    std::int32_t lVal;
    float fltVal;
    double dblVal;
    std::int64_t llVal;
    std::int32_t boolVal;
    void* pVal; // binary data, texts and float vectors
    unsigned char raw[8];
};

// A value as it crosses the core's C interface, copied by value.
struct _TXVARIANT
{
    std::uint32_t type;   // TXVarType
    std::uint32_t length; // bytes of binary data and float vectors, 0 otherwise
    std::uint32_t flags;  // non-zero: a system property, stored but not offered for editing
    TXVARVALUE value;
};

// Longest name of an object or a property, without its terminator.
constexpr int TX_MAX_NAME_LENGTH = 255;

// A named value as it crosses the core's C interface.
struct _TXPROPERTY
{
    char name[TX_MAX_NAME_LENGTH + 1];
    _TXVARIANT value;
};

// Chunk tags of the object model's records.
constexpr ZELDWORD TX_CHUNK_PROPERTY = 0x80000107u;       // one property, or a tree node
constexpr ZELDWORD TX_CHUNK_PROPERTY_FLAGS = 0x8000010Au; // a value's flag word (type 8)
constexpr ZELDWORD TX_CHUNK_NODE_CHILDREN = 0x80000125u;  // tree node child flags (type 1)
constexpr ZELDWORD TX_CHUNK_PROPERTY_TREE = 0x80000126u;  // a whole property tree (type 7)
constexpr ZELDWORD TX_CHUNK_NODE_VALUE = 0x80000127u;     // tree node value
constexpr ZELDWORD TX_CHUNK_NODE_BALANCE = 0x80000128u;   // tree node balance marker (type 3)

// Child flags of a tree node record.
constexpr ZELDWORD TX_NODE_HAS_LEFT = 1;
constexpr ZELDWORD TX_NODE_HAS_RIGHT = 2;

// What the property readers answer.
constexpr ZELDWORD TX_READ_OK = 0;
constexpr ZELDWORD TX_READ_FAILED = 0xFFFFFFFFu;
