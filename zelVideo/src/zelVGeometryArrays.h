// Plain arrays of the geometry classes: allocated with zelAllocateBuffer, freed with zelFree.
#pragma once

#include <cstdint>
#include <cstring>

#include "zelMemory.h"
#include "zelTypes.h"

namespace zelVideoGeometry
{

// count elements, zeroed; null for no count or no memory.
template <class T>
T* AllocateZeroed(ZELDWORD count)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (count == 0 || bytes > SIZE_MAX)
        return nullptr;
    T* block = static_cast<T*>(zelAllocateBuffer(static_cast<std::size_t>(bytes), __FILE__, __LINE__));
    if (block != nullptr)
        std::memset(static_cast<void*>(block), 0, static_cast<std::size_t>(bytes));
    return block;
}

// A copy of count elements; null for no source, no count or no memory.
template <class T>
T* Duplicate(const T* source, ZELDWORD count)
{
    if (source == nullptr)
        return nullptr;
    T* copy = AllocateZeroed<T>(count);
    if (copy != nullptr)
        std::memcpy(static_cast<void*>(copy), source, static_cast<std::size_t>(count) * sizeof(T));
    return copy;
}

} // namespace zelVideoGeometry
