// A growable array of pointer-sized elements whose storage comes from the video library's
// per-frame render-array pool.
//
// Storage is never freed element by element: the pool is emptied at the end of every frame, so
// an array must be cleared (or reset by its owner) before the next frame uses it. Growth takes
// fresh consecutive blocks and copies; the old blocks stay with the pool until it is emptied.
// Without the pool (before zelVideoInit) an Add that needs room stores nothing.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "zelTypes.h"

// n consecutive element blocks (each pointer-sized) of the render-array storage pool, or null
// without the pool or for n below 1.
ZEL_API void* zelVideoAllocateRenderArrayBlocks(int n);
// A block of the render-array object pool (null without the pool or for an object too large).
ZEL_API void* zelVideoAllocateRenderArrayObject(std::size_t size);

template <class T>
class T_ZELFixedRenderArray
{
public:
    static_assert(sizeof(T) <= sizeof(void*) && std::is_trivially_copyable_v<T>,
                  "render arrays hold pointer-sized plain elements");

    T_ZELFixedRenderArray() = default;
    // The storage is abandoned to the pool.
    ~T_ZELFixedRenderArray() { Clear(); }
    T_ZELFixedRenderArray(const T_ZELFixedRenderArray&) = delete;
    T_ZELFixedRenderArray& operator=(const T_ZELFixedRenderArray&) = delete;

    ZELDWORD GetSize() const { return m_nCount; }
    ZELDWORD GetCapacity() const { return m_nCapacity; }
    T& operator[](ZELDWORD i) { return m_pItems[i]; }
    const T& operator[](ZELDWORD i) const { return m_pItems[i]; }

    void Add(const T& x)
    {
        if (m_nCount == m_nCapacity && !Grow(1))
            return;
        m_pItems[m_nCount++] = x;
    }

    // Count and capacity 0; the storage stays with the pool.
    void Clear()
    {
        m_pItems = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    // Array objects made with new come from the render-array object pool, emptied with the
    // frame, so they are never deleted singly (delete does not return the block).
    static void* operator new(std::size_t size)
    {
        void* block = zelVideoAllocateRenderArrayObject(size);
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void*) {}

private:
    // The first growth takes 8 blocks; later ones double until count + n fits.
    bool Grow(ZELDWORD n)
    {
        ZELDWORD capacity = m_nCapacity == 0 ? 8 : m_nCapacity;
        while (capacity < m_nCount + n)
            capacity *= 2;
        void* blocks = zelVideoAllocateRenderArrayBlocks(static_cast<int>(capacity));
        if (blocks == nullptr)
            return false;
        std::memset(blocks, 0, capacity * sizeof(void*));
        if (m_nCount != 0)
            std::memcpy(blocks, static_cast<const void*>(m_pItems), m_nCount * sizeof(T));
        m_pItems = static_cast<T*>(blocks);
        m_nCapacity = capacity;
        return true;
    }

    T* m_pItems = nullptr;
    ZELDWORD m_nCount = 0;
    ZELDWORD m_nCapacity = 0;
};
