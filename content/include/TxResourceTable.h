// Built-in resources of a module: the table the content generator writes for each module (a
// sorted array of entries over bytes assembled into the module's read-only data) and the lookup
// over it. The bytes live as long as the module is loaded; lookups hand out views that do not
// own them. Tables are constant data: any thread may search them at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One resource: its type as stored (names in upper case, numeric types as "#<number>"), its
// 16-bit number, and its bytes.
struct TxResourceEntry
{
    const char* type;
    std::uint16_t id;
    const unsigned char* bytes;
    std::uint32_t size;
};

// A module's resources, sorted by type (byte order of the stored names), then by id.
struct TxResourceTable
{
    const TxResourceEntry* entries;
    std::size_t count;
};

// The standard numeric type of device-independent bitmaps (stored without the 14-byte file
// header), as it appears in the tables: "#2".
constexpr std::uint32_t TX_RESOURCE_BITMAP = 2;

// The bytes of the resource of that type and number, or an empty view when the table has none.
// Type names are matched without regard to case ("Surface" finds "SURFACE"); a name "#<n>"
// stands for the numeric type n. Only the low 16 bits of the id count (0x10069 is 105).
std::span<const unsigned char> TxFindResource(const TxResourceTable& table, const char* type, std::uint32_t id);
// The same for a numeric type (TX_RESOURCE_BITMAP).
std::span<const unsigned char> TxFindResource(const TxResourceTable& table, std::uint32_t numericType,
                                              std::uint32_t id);
