/*
 * Provides the base for reference-counted, named objects whose storage comes from the global
 * memory manager. An object starts with one reference, held by its creator, and the last Release
 * deletes it. The name is a private copy from the C heap, separate from the object's own block.
 */
#include "zelObject.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "zelMemory.h"

CZelExtensionData::CZelExtensionData()
{
    std::memset(m_dwData, 0, sizeof(m_dwData));
}

CZelExtensionData::~CZelExtensionData() = default;

CZelObject::CZelObject() : m_nRefCount(1), m_pszName(nullptr), m_nTrackRefCounts(0) {}

CZelObject::~CZelObject()
{
    std::free(m_pszName);
}

int CZelObject::AddRef()
{
    return ++m_nRefCount;
}

int CZelObject::Release()
{
    if (m_nRefCount == 1)
    {
        // The object is gone after the delete, so the result is a constant instead of a read of
        // the member.
        m_nRefCount = 0;
        delete this;
        return 0;
    }
    return --m_nRefCount;
}

int CZelObject::GetRefCount() const
{
    return m_nRefCount;
}

void CZelObject::TrackReferenceCounts(int track)
{
    m_nTrackRefCounts = track;
}

int CZelObject::CallExtension(const CZelString& name, CZelExtensionData* in, CZelExtensionData* out)
{
    return 0;
}

void CZelObject::SetName(const char* name)
{
    // Copy before freeing: the new name may be the current one.
    char* copy = name ? strdup(name) : nullptr;
    std::free(m_pszName);
    m_pszName = copy;
}

const char* CZelObject::GetName() const
{
    // Callers get an empty string instead of null for an unnamed object. The pointer lasts until
    // the next SetName.
    return m_pszName ? m_pszName : "";
}

void* CZelObject::operator new(std::size_t size)
{
    // The origin every object allocation reports, whichever class is created.
    void* block = zelAllocateBuffer(size, "zelObject", 8);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void CZelObject::operator delete(void* block)
{
    // Pairs with zelAllocateBuffer in operator new.
    zelFree(block);
}
