/*
 * Owns per-face collision arrays, all sized by one face count. Allocate replaces them with zeroed
 * storage, Clone gives a second object storage of its own, and the destructor frees what is held.
 * When an allocation fails, Allocate returns 0 with the arrays freed and Clone returns null.
 */
#include "zelVCollisionInfo.h"

#include <cstring>
#include <new>

#include "zelMemory.h"

namespace
{

constexpr std::size_t kFaceRecordBytes = 16;
constexpr std::size_t kCornerRecordBytes = 48;

template <class T>
T* Duplicate(const T* source, std::size_t bytes)
{
    // A block of zero faces still gets a (minimal) array, as a copy of one would.
    T* copy = static_cast<T*>(zelAllocateBuffer(bytes == 0 ? 1 : bytes, "zelVCollisionInfo", __LINE__));
    if (copy != nullptr && bytes != 0 && source != nullptr)
        std::memcpy(copy, source, bytes);
    return copy;
}

} // namespace

CZelVCollisionInfo::~CZelVCollisionInfo()
{
    FreeArrays();
}

// Nulling the pointers lets this run repeatedly: Allocate calls it on entry and again after a
// failure, and the destructor calls it once more. faceCount is left to the caller.
void CZelVCollisionInfo::FreeArrays()
{
    zelFree(faceWords);
    zelFree(faceShorts);
    zelFree(cornerRecords);
    zelFree(faceRecords);
    faceWords = nullptr;
    faceShorts = nullptr;
    cornerRecords = nullptr;
    faceRecords = nullptr;
}

int CZelVCollisionInfo::Allocate(ZELDWORD count)
{
    FreeArrays();
    faceCount = 0;
    // The extra byte keeps the request above zero when count is 0. The clearing below covers the
    // records alone, 32 bytes here for 2 faces.
    faceRecords = static_cast<float*>(zelAllocateBuffer(count * kFaceRecordBytes + 1, "zelVCollisionInfo", __LINE__));
    cornerRecords =
        static_cast<unsigned char*>(zelAllocateBuffer(count * kCornerRecordBytes + 1, "zelVCollisionInfo", __LINE__));
    faceWords = static_cast<ZELDWORD*>(zelAllocateBuffer(count * sizeof(ZELDWORD) + 1, "zelVCollisionInfo", __LINE__));
    faceShorts = static_cast<ZELWORD*>(zelAllocateBuffer(count * sizeof(ZELWORD) + 1, "zelVCollisionInfo", __LINE__));
    if (!faceRecords || !cornerRecords || !faceWords || !faceShorts)
    {
        FreeArrays();
        return 0;
    }
    std::memset(faceRecords, 0, count * kFaceRecordBytes);
    std::memset(cornerRecords, 0, count * kCornerRecordBytes);
    std::memset(faceWords, 0, count * sizeof(ZELDWORD));
    std::memset(faceShorts, 0, count * sizeof(ZELWORD));
    // Set last, so that a failed call leaves the count at 0.
    faceCount = count;
    return 1;
}

CZelVCollisionInfo* CZelVCollisionInfo::Clone() const
{
    CZelVCollisionInfo* copy = nullptr;
    try
    {
        copy = new CZelVCollisionInfo();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    copy->faceCount = faceCount;
    copy->faceRecords = Duplicate(faceRecords, std::size_t(faceCount) * kFaceRecordBytes);
    // Each copy is tried only if the one before succeeded, so the single test of faceShorts below
    // catches a failure in any of the three.
    copy->cornerRecords =
        copy->faceRecords ? Duplicate(cornerRecords, std::size_t(faceCount) * kCornerRecordBytes) : nullptr;
    copy->faceShorts = copy->cornerRecords ? Duplicate(faceShorts, std::size_t(faceCount) * sizeof(ZELWORD)) : nullptr;
    if (copy->faceShorts == nullptr)
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}
