// Hands a sequence of partition records, as a model file holds them, to the partition's readers:
// the list record goes to ReadListRecord over the given state chain, the light-map record to
// ReadLightMapRecord over the given table, every other record to ReadRecord.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelChunk.h"
#include "zelChunkSet.h"
#include "zelMap.h"
#include "zelVTexture.h"
#include "zelVVtx3List_Partition.h"

inline void FeedPartitionRecords(CZelVVtx3List_Partition* partition, const std::uint8_t* data, std::size_t size,
                                 CZelVStateNode* firstState, const T_ZELMap<ZELDWORD, CZelVTexture*>& lightMaps)
{
    for (std::size_t at = 0; at < size;)
    {
        ZelChunkHeader h;
        if (zelParseChunkHeader(data + at, size - at, h) != ZEL_CHUNK_OK)
            return;
        const std::uint8_t* body = data + at + h.headerSize;
        if (h.tag == ZEL_CHUNK_PARTITION_LIST)
            partition->ReadListRecord(h.name, body, h.dataSize, firstState);
        else if (h.tag == ZEL_CHUNK_PARTITION_LIGHTMAP)
            partition->ReadLightMapRecord(body, h.dataSize, lightMaps);
        else
            partition->ReadRecord(h.tag, body, h.dataSize);
        at += h.size;
    }
}

// The child records of a saved set.
inline bool SetChildren(const CZelChunkSet* set, const std::uint8_t*& data, std::size_t& size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(set->GetRawChunk());
    ZelChunkHeader root;
    if (bytes == nullptr || zelParseChunkHeader(bytes, set->GetTotalSize(), root) != ZEL_CHUNK_OK)
        return false;
    data = bytes + root.headerSize;
    size = root.dataSize;
    return true;
}
