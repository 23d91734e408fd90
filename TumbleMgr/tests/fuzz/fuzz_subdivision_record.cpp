/*
 * Fuzz entry point of the model subdivision record reader (0x80000400, with its face records): a
 * record read from any bytes must give a record or null, never a crash or a read past the record,
 * and nothing the record keeps may index outside its vertices, whatever is asked of it afterwards
 * (faces built, rays cast, edges listed, the record written again).
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/subdivision_records, every input also cut at every byte boundary. By hand, after a
 * sanitizer build in build/test:
 *   build/test/tests/tumblemgr_fuzz_subdivision_record --prefixes TumbleMgr/tests/fuzz/corpus/subdivision_records
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 *
 * The input is read as a sequence of records; each 0x80000400 goes to ReadSubdivisionChunk, the
 * others are skipped.
 */
#include <cstdint>
#include <cstdlib>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"

namespace
{

void CheckIndices(CTxModelSubdivisionInfo& record)
{
    const ZELDWORD vertexCount = record.GetVertexCount();
    if (record.GetIndices() != nullptr)
        for (ZELDWORD i = 0; i < record.GetIndexCount(); ++i)
            if (record.GetIndices()[i] >= vertexCount)
                std::abort();
    for (ZELDWORD f = 0; f < record.GetFaceCount(); ++f)
    {
        const TxFace& face = *record.GetFace(f);
        for (ZELDWORD k = 0; face.indices != nullptr && k < face.indexCount; ++k)
            if (face.indices[k] >= vertexCount)
                std::abort();
        if (face.indices == nullptr && face.ownVertices != nullptr &&
            (face.ownVertices < record.GetVertices() ||
             face.ownVertices + face.vertexCount > record.GetVertices() + vertexCount))
            std::abort();
    }
}

// Asks the record what the editor and the collision code ask of a mesh.
void Touch(CTxModelSubdivisionInfo& record)
{
    CheckIndices(record);
    VTriple hit{};
    record.FindClosestFace(VTriple{0.25f, 0.25f, 10}, VTriple{0, 0, -1}, &hit);
    record.RecalculateFaceNormals();
    record.CalculateEdges();
    if (record.GetFaceCount() != 0)
        record.MergeFace(record.GetFace(0), record.GetFace(record.GetFaceCount() - 1));
    CTxChunkSet set;
    record.SaveDetails(&set);
    record.CTxMesh::CalculateFaceList();
    CheckIndices(record);
    record.FindClosestFace(VTriple{0.5f, 10, 0.5f}, VTriple{0, -1, 0}, nullptr);
    record.Intersects(&record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    const ZELDWORD length = ZELDWORD(size);
    CTxMemoryStream stream(data, length, 0);
    while (stream.GetTotalBytesProcessed() < length && stream.ReadChunkHeader() != 0)
    {
        const ZELDWORD end = stream.GetTotalBytesProcessed() + stream.GetInputChunkDataSize();
        if (end > length)
            std::abort();
        if (stream.GetInputChunkTag() == TX_CHUNK_SUBDIVISION)
        {
            CTxModelSubdivisionInfo* record = ReadSubdivisionChunk(&stream, end);
            // The reader always stops at the record's end.
            if (stream.GetTotalBytesProcessed() != end)
                std::abort();
            if (record != nullptr)
            {
                Touch(*record);
                record->Release();
            }
        }
        else
        {
            stream.FastForward(end - stream.GetTotalBytesProcessed());
        }
    }
    return 0;
}
