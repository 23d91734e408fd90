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
