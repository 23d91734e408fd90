// Lookups in a module's resource table.
#include "TxResourceTable.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// The largest type name a lookup compares; longer names are not in any table.
constexpr std::size_t kMaxTypeName = 64;

// Changes only a to z, so the result does not depend on the locale.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Orders entries as the generator sorted them: stored type by bytes, then id.
bool Before(const TxResourceEntry& entry, const char* type, std::uint16_t id)
{
    const int order = std::strcmp(entry.type, type);
    return order < 0 || (order == 0 && entry.id < id);
}

std::span<const unsigned char> Find(const TxResourceTable& table, const char* type, std::uint32_t id)
{
    // Only the low 16 bits count: 0x10005 looks up id 5.
    const std::uint16_t number = std::uint16_t(id & 0xFFFFu);
    const TxResourceEntry* end = table.entries + table.count;
    // The 0 is a placeholder; the comparison takes the real key from the capture.
    const TxResourceEntry* found = std::lower_bound(
        table.entries, end, 0, [&](const TxResourceEntry& entry, int) { return Before(entry, type, number); });
    // The search yields the first entry not before the key, perhaps a neighbour: with ids 1 and 3,
    // looking for 2 lands on 3.
    if (found == end || found->id != number || std::strcmp(found->type, type) != 0)
        return {};
    return {found->bytes, found->size};
}

} // namespace

std::span<const unsigned char> TxFindResource(const TxResourceTable& table, const char* type, std::uint32_t id)
{
    if (type == nullptr || table.entries == nullptr)
        return {};
    char stored[kMaxTypeName + 1];
    std::size_t length = 0;
    for (; type[length] != '\0'; ++length)
    {
        // A name of 64 characters still fits; a 65th ends the lookup with an empty result.
        if (length == kMaxTypeName)
            return {};
        // Callers may use either case, while the table's own names are compared as stored.
        stored[length] = Upper(type[length]);
    }
    stored[length] = '\0';
    return length == 0 ? std::span<const unsigned char>() : Find(table, stored, id);
}

// Numeric types are stored as text, so 10 is looked up as "#10".
std::span<const unsigned char> TxFindResource(const TxResourceTable& table, std::uint32_t numericType, std::uint32_t id)
{
    const std::string stored = "#" + std::to_string(numericType);
    return TxFindResource(table, stored.c_str(), id);
}
