// The root class of the long-lived objects of the base library and of the engines built on it.
//
// An object has a name, an intrusive reference count and an extension hook. Its memory comes
// from the process-wide allocator (zelMemory.h), so that an object created in one module can
// be released in another. Reference counts are plain integers, not atomic: an object shared
// between threads is guarded by its owner's lock.
#pragma once

#include <cstddef>

#include "zelTypes.h"

class CZelString;

// The argument of CallExtension: eight numbers whose meaning belongs to the extension.
class ZEL_API CZelExtensionData
{
public:
    CZelExtensionData();
    virtual ~CZelExtensionData();

    ZELDWORD m_dwData[8];
};

class ZEL_API CZelObject
{
public:
    // Reference count 1, no name.
    CZelObject();
    // Frees the name.
    virtual ~CZelObject();

    CZelObject(const CZelObject&) = delete;
    CZelObject& operator=(const CZelObject&) = delete;

    // Adds 1 and returns the new count.
    virtual int AddRef();
    // Subtracts 1 and returns the new count; the release that brings the count to 0 deletes
    // the object and returns 0. A released object must not be touched again.
    virtual int Release();
    virtual int GetRefCount() const;
    // Stores the flag; the library itself never consults it.
    virtual void TrackReferenceCounts(int track);
    // 0 (not handled) in the base, which touches neither argument; derived classes answer
    // non-zero for the extension names they know.
    virtual int CallExtension(const CZelString& name, CZelExtensionData* in, CZelExtensionData* out);

    // Keeps a copy of the text; null leaves the object unnamed.
    void SetName(const char* name);
    // The name, or "" when there is none; never null.
    const char* GetName() const;

    // Every derived class allocates through zelAllocateBuffer / zelFree.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

private:
    int m_nRefCount;
    char* m_pszName;
    int m_nTrackRefCounts;
};

// A counted reference to an object: adds a reference when it takes one, releases it when it
// drops it (reset, assignment, destruction). Adopt takes over a reference the caller already
// has (the one a new object is born with) without adding another. Null is allowed throughout.
// As with the count itself, a hold shared between threads is guarded by its owner's lock.
template <class T>
class T_ZELRef
{
public:
    T_ZELRef() = default;
    // Adds a reference to the object.
    explicit T_ZELRef(T* object) : m_pObject(object)
    {
        if (m_pObject != nullptr)
            m_pObject->AddRef();
    }
    T_ZELRef(const T_ZELRef& other) : T_ZELRef(other.m_pObject) {}
    T_ZELRef(T_ZELRef&& other) noexcept : m_pObject(other.m_pObject) { other.m_pObject = nullptr; }
    ~T_ZELRef() { Reset(); }

    T_ZELRef& operator=(T_ZELRef other) noexcept
    {
        T* previous = m_pObject;
        m_pObject = other.m_pObject;
        other.m_pObject = previous;
        return *this;
    }

    // Takes over the caller's reference.
    static T_ZELRef Adopt(T* object)
    {
        T_ZELRef ref;
        ref.m_pObject = object;
        return ref;
    }
    // Drops the reference and holds nothing.
    void Reset()
    {
        T* object = m_pObject;
        m_pObject = nullptr;
        if (object != nullptr)
            object->Release();
    }
    // Hands the reference to the caller, who releases it; the hold is empty afterwards.
    T* Detach()
    {
        T* object = m_pObject;
        m_pObject = nullptr;
        return object;
    }

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    T* m_pObject = nullptr;
};
