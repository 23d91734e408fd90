// Growable array of plain elements: pointers, numbers and plain records such as VTriple.
//
// Elements are moved with raw memory copies and fresh storage is zero-filled; no element is ever
// constructed or destroyed by the array, so T must be trivially copyable. Capacity doubles as the
// array grows (1, 2, 4, 8 ... for successive Add calls) and the first allocation is exactly the
// requested size. Indexes are not checked by operator[] and GetAt: they must be below GetSize().
//
// An allocation failure leaves the array as it was; the operation that needed room then does
// nothing rather than writing past the storage.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "zelTypes.h"

template <class T>
class T_ZELArray
{
public:
    static_assert(std::is_trivially_copyable_v<T>, "T_ZELArray holds plain data only");

    // Passed as the count of Append to take every element from the start position on.
    static constexpr ZELDWORD kAll = 0xFFFFFFFFu;

    T_ZELArray() = default;
    ~T_ZELArray() { ClearAndFreeHeap(); }

    // Two arrays never share storage: copy explicitly with Copy. Moving hands the storage over.
    T_ZELArray(const T_ZELArray&) = delete;
    T_ZELArray& operator=(const T_ZELArray&) = delete;
    T_ZELArray(T_ZELArray&& other) noexcept
        : m_pData(other.m_pData), m_nCount(other.m_nCount), m_nCapacity(other.m_nCapacity)
    {
        other.m_pData = nullptr;
        other.m_nCount = 0;
        other.m_nCapacity = 0;
    }
    T_ZELArray& operator=(T_ZELArray&& other) noexcept
    {
        if (this != &other)
        {
            ClearAndFreeHeap();
            m_pData = other.m_pData;
            m_nCount = other.m_nCount;
            m_nCapacity = other.m_nCapacity;
            other.m_pData = nullptr;
            other.m_nCount = 0;
            other.m_nCapacity = 0;
        }
        return *this;
    }

    ZELDWORD GetSize() const { return m_nCount; }
    ZELDWORD GetCapacity() const { return m_nCapacity; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }

    T& operator[](ZELDWORD i) { return m_pData[i]; }
    const T& operator[](ZELDWORD i) const { return m_pData[i]; }
    T& GetAt(ZELDWORD i) { return m_pData[i]; }
    const T& GetAt(ZELDWORD i) const { return m_pData[i]; }

    // Count 0, storage kept for reuse.
    void Clear() { m_nCount = 0; }

    // Count and capacity 0, storage freed.
    void ClearAndFreeHeap()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    void Add(const T& x)
    {
        // x may live inside this array, whose storage Grow frees: take the value first.
        T value = x;
        if (m_nCount == m_nCapacity && !Grow(1))
            return;
        m_pData[m_nCount++] = value;
    }

    // Beyond the count the array grows to i + 1 elements; slots between keep what the storage
    // held (zero for storage never used).
    void SetAt(ZELDWORD i, const T& x)
    {
        if (i >= m_nCount)
        {
            if (i == kAll)
                return;
            T value = x;
            if (!Grow(i + 1 - m_nCount))
                return;
            m_nCount = i + 1;
            m_pData[i] = value;
            return;
        }
        m_pData[i] = x;
    }

    void InsertAt(ZELDWORD i, const T& x)
    {
        if (i >= m_nCount)
        {
            SetAt(i, x);
            return;
        }
        T value = x;
        if (m_nCount == m_nCapacity && !Grow(1))
            return;
        std::memmove(static_cast<void*>(m_pData + i + 1), m_pData + i, (m_nCount - i) * sizeof(T));
        m_pData[i] = value;
        ++m_nCount;
    }

    // Removes n elements from i on, cut at the end; nothing when i is at or past the count.
    void RemoveAt(ZELDWORD i, ZELDWORD n = 1)
    {
        if (i >= m_nCount)
            return;
        if (n > m_nCount - i)
            n = m_nCount - i;
        std::memmove(static_cast<void*>(m_pData + i), m_pData + i + n, (m_nCount - i - n) * sizeof(T));
        m_nCount -= n;
    }

    void SetSize(ZELDWORD n)
    {
        if (n > m_nCount && !Grow(n - m_nCount))
            return;
        m_nCount = n;
    }

    // Appends n elements of other from start on (kAll: all of them), cut at the other's end.
    void Append(const T_ZELArray& other, ZELDWORD start = 0, ZELDWORD n = kAll)
    {
        if (start >= other.m_nCount)
            return;
        if (n > other.m_nCount - start)
            n = other.m_nCount - start;
        if (n == 0)
            return;
        if (&other == this)
        {
            // Growing would free the source; append from a snapshot.
            T_ZELArray copy;
            copy.Append(other, start, n);
            Append(copy);
            return;
        }
        if (m_nCapacity - m_nCount < n && !Grow(n))
            return;
        std::memcpy(static_cast<void*>(m_pData + m_nCount), other.m_pData + start, n * sizeof(T));
        m_nCount += n;
    }

    void Copy(const T_ZELArray& other)
    {
        if (&other == this)
            return;
        Clear();
        Append(other);
    }

    int DoesExist(const T& x) const
    {
        for (ZELDWORD i = 0; i < m_nCount; ++i)
            if (m_pData[i] == x)
                return 1;
        return 0;
    }

    void EnsureExists(const T& x)
    {
        if (!DoesExist(x))
            Add(x);
    }

    void EnsureNotExists(const T& x)
    {
        T value = x;
        ZELDWORD kept = 0;
        for (ZELDWORD i = 0; i < m_nCount; ++i)
            if (!(m_pData[i] == value))
                m_pData[kept++] = m_pData[i];
        m_nCount = kept;
    }

    // Shorter arrays first; equal counts compare their storage bytewise, unsigned.
    int Compare(const T_ZELArray& other) const
    {
        if (m_nCount < other.m_nCount)
            return -1;
        if (m_nCount > other.m_nCount)
            return 1;
        if (m_nCount == 0)
            return 0;
        const int r = std::memcmp(m_pData, other.m_pData, m_nCount * sizeof(T));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }

private:
    // Makes room for n more elements. Storage that does not exist yet is allocated with exactly
    // n slots; otherwise the capacity doubles until count + n fits. Fresh storage is zero-filled.
    bool Grow(ZELDWORD n)
    {
        if (n == 0)
            return true;
        if (n > kAll - m_nCount)
            return false;
        const ZELDWORD needed = m_nCount + n;
        if (m_pData == nullptr)
        {
            T* data = static_cast<T*>(std::calloc(n, sizeof(T)));
            if (data == nullptr)
                return false;
            m_pData = data;
            m_nCapacity = n;
            return true;
        }
        if (m_nCapacity >= needed)
            return true;
        std::size_t capacity = m_nCapacity ? m_nCapacity : 1;
        while (capacity < needed)
            capacity *= 2;
        if (capacity > kAll)
            capacity = kAll;
        T* data = static_cast<T*>(std::calloc(capacity, sizeof(T)));
        if (data == nullptr)
            return false;
        std::memcpy(static_cast<void*>(data), m_pData, m_nCount * sizeof(T));
        std::free(m_pData);
        m_pData = data;
        m_nCapacity = static_cast<ZELDWORD>(capacity);
        return true;
    }

    T* m_pData = nullptr;
    ZELDWORD m_nCount = 0;
    ZELDWORD m_nCapacity = 0;
};
