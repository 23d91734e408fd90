// Record 0x80000400: the model subdivision record as levels and templates store it.
//
// Records come from shared files. The reader takes a child only when it fits what was read before
// it: per-vertex arrays must hold exactly one entry per vertex, index values must name a vertex, a
// face's corners must lie inside the vertex array. What does not fit is skipped; a child whose
// header or data would run past its parent fails the read, and the stream is left at the parent's
// end in every case.
#include <cstring>
#include <memory>
#include <new>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "zelVFace.h"

namespace
{

constexpr ZELDWORD kVertexBytes = sizeof(VTriple);
constexpr ZELDWORD kTexCoordBytes = sizeof(VDouble);
constexpr ZELDWORD kColourBytes = sizeof(Color4);
constexpr ZELDWORD kIndexBytes = sizeof(ZELWORD);
constexpr ZELDWORD kPlaneBytes = 4 * sizeof(float);
constexpr ZELDWORD kCountBytes = sizeof(ZELDWORD);
// 16-bit indices name at most this many vertices; a larger vertex array cannot be addressed.
constexpr ZELDWORD kMaxVertices = 0x10000;
// A face needs a triangle.
constexpr ZELDWORD kMinCorners = 3;

ZELDWORD Position(CTxStream* stream)
{
    return stream->GetTotalBytesProcessed();
}

void SkipTo(CTxStream* stream, ZELDWORD end)
{
    const ZELDWORD at = Position(stream);
    if (at < end)
        stream->FastForward(end - at);
}

enum class Next
{
    Record, // a child header was read; its data ends inside the parent
    End,    // the parent's data is used up
    Broken, // a child header or its data runs past the parent
};

Next ReadChild(CTxStream* stream, ZELDWORD end, ZELDWORD& childEnd)
{
    const ZELDWORD at = Position(stream);
    if (at >= end)
        return Next::End;
    const ZELDWORD total = stream->PreviewChunkHeader();
    if (total == 0 || total > end - at || stream->ReadChunkHeader() == 0)
        return Next::Broken;
    const ZELDWORD dataStart = Position(stream);
    const ZELDWORD size = stream->GetInputChunkDataSize();
    if (dataStart > end || size > end - dataStart)
        return Next::Broken;
    childEnd = dataStart + size;
    return Next::Record;
}

// The current child's data into out when it is exactly size bytes.
bool ReadExactly(CTxStream* stream, ZELDWORD size, void* out)
{
    return stream->GetInputChunkDataSize() == size && stream->ReadChunkData(out) == size;
}

// The current child's data as count records of T, when its size is a whole, non-zero number of them.
template <class T> std::unique_ptr<T[]> ReadRecords(CTxStream* stream, ZELDWORD& count)
{
    const ZELDWORD size = stream->GetInputChunkDataSize();
    count = size / sizeof(T);
    if (size == 0 || size % sizeof(T) != 0)
        return nullptr;
    std::unique_ptr<T[]> records(new (std::nothrow) T[count]);
    if (!records || stream->ReadChunkData(records.get()) != size)
        return nullptr;
    return records;
}

void AppendFaceRecord(CTxChunkSet& record, const TxFace& face, const VTriple* vertices, ZELDWORD vertexCount)
{
    CTxChunkSet set("", TX_CHUNK_SUBDIVISION_FACE);
    Plane4 plane{face.a, face.b, face.c, face.d};
    if (face.videoFace != nullptr)
        plane = face.videoFace->GetPlane();
    set.Append(kPlaneBytes, TX_CHUNK_FACE_PLANE, "", TXVAR_FLOAT, &plane);
    if (face.indices != nullptr)
    {
        set.Append(face.indexCount * kIndexBytes, TX_CHUNK_FACE_INDICES, "", TXVAR_SHORT, face.indices);
    }
    else
    {
        ZELWORD first = 0;
        if (vertices != nullptr && face.ownVertices >= vertices && face.ownVertices < vertices + vertexCount)
            first = ZELWORD(face.ownVertices - vertices);
        set.Append(kCountBytes, TX_CHUNK_FACE_VERTEX_COUNT, "", TXVAR_LONG, &face.vertexCount);
        set.Append(kIndexBytes, TX_CHUNK_FACE_FIRST_VERTEX, "", TXVAR_SHORT, &first);
    }
    record.Append(&set);
}

} // namespace

void CTxModelSubdivisionInfo::SaveDetails(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return;
    CTxChunkSet record("", TX_CHUNK_SUBDIVISION);
    const ZELDWORD vertexCount = GetVertexCount();
    if (GetVertices() != nullptr)
        record.Append(vertexCount * kVertexBytes, TX_CHUNK_SUBDIVISION_VERTICES, "", TXVAR_FLOAT, GetVertices());
    if (GetNormals() != nullptr)
        record.Append(vertexCount * kVertexBytes, TX_CHUNK_SUBDIVISION_NORMALS, "", TXVAR_FLOAT, GetNormals());
    if (GetTexVerts() != nullptr)
        record.Append(vertexCount * kTexCoordBytes, TX_CHUNK_SUBDIVISION_TEXCOORDS, "", TXVAR_FLOAT, GetTexVerts());
    if (GetColors() != nullptr)
        record.Append(vertexCount * kColourBytes, TX_CHUNK_SUBDIVISION_COLOURS, "", TXVAR_FLOAT, GetColors());
    if (GetIndices() != nullptr)
        record.Append(GetIndexCount() * kIndexBytes, TX_CHUNK_SUBDIVISION_INDICES, "", TXVAR_SHORT, GetIndices());
    record.Append(kColourBytes, TX_CHUNK_SUBDIVISION_AMBIENT, "", TXVAR_FLOAT, &m_Ambient);
    record.Append(kColourBytes, TX_CHUNK_SUBDIVISION_DIFFUSE, "", TXVAR_FLOAT, &m_Diffuse);
    record.Append(kColourBytes, TX_CHUNK_SUBDIVISION_SPECULAR, "", TXVAR_FLOAT, &m_Specular);
    for (ZELDWORD i = 0; i < GetFaceCount(); ++i)
        AppendFaceRecord(record, *GetFace(i), GetVertices(), vertexCount);
    chunkSet->Append(&record);
}

ZELDWORD ReadPartitionChunk(CTxStream* stream, ZELDWORD end, CTxModelSubdivisionInfo* subdivision)
{
    if (stream == nullptr || subdivision == nullptr)
        return kTxMeshRefused;
    VTriple* vertices = subdivision->GetVertices();
    const ZELDWORD vertexCount = vertices != nullptr ? subdivision->GetVertexCount() : 0;
    TxFace face{};
    ZELDWORD ownCount = 0;
    ZELDWORD childEnd = 0;
    Next next;
    while ((next = ReadChild(stream, end, childEnd)) == Next::Record)
    {
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_FACE_PLANE:
        {
            float plane[4];
            if (ReadExactly(stream, kPlaneBytes, plane))
            {
                face.a = plane[0];
                face.b = plane[1];
                face.c = plane[2];
                face.d = plane[3];
            }
            break;
        }
        case TX_CHUNK_FACE_VERTEX_COUNT:
            if (!ReadExactly(stream, kCountBytes, &ownCount))
                ownCount = 0;
            break;
        case TX_CHUNK_FACE_INDICES:
        {
            ZELDWORD count = 0;
            std::unique_ptr<ZELWORD[]> indices = ReadRecords<ZELWORD>(stream, count);
            bool fits = indices && count >= kMinCorners && vertexCount != 0;
            for (ZELDWORD k = 0; fits && k < count; ++k)
                fits = indices[k] < vertexCount;
            if (!fits)
                break;
            TxFace added = face;
            added.indices = indices.release();
            added.indexCount = count;
            added.vertices = vertices;
            added.vertexCount = 0;
            added.ownVertices = nullptr;
            if (subdivision->AddFace(&added, 0) != kTxMeshOk)
                delete[] added.indices;
            break;
        }
        case TX_CHUNK_FACE_FIRST_VERTEX:
        {
            ZELWORD first = 0;
            if (!ReadExactly(stream, kIndexBytes, &first) || ownCount < kMinCorners || ownCount > vertexCount ||
                first > vertexCount - ownCount)
                break;
            TxFace added = face;
            added.vertices = vertices;
            added.ownVertices = vertices + first;
            added.vertexCount = ownCount;
            subdivision->AddFace(&added, 0);
            break;
        }
        default:
            break;
        }
        SkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    SkipTo(stream, end);
    return next == Next::End ? kTxMeshOk : kTxMeshRefused;
}

namespace
{

// The children of the record into it; false when a child runs past the end or a face fails.
bool ReadRecordChildren(CTxStream* stream, ZELDWORD end, CTxModelSubdivisionInfo& record)
{
    ZELDWORD childEnd = 0;
    Next next;
    while ((next = ReadChild(stream, end, childEnd)) == Next::Record)
    {
        stream->SetProcessedChunkFlag(0);
        const ZELDWORD vertexCount = record.GetVertices() != nullptr ? record.GetVertexCount() : 0;
        const ZELDWORD size = stream->GetInputChunkDataSize();
        Color4 colour{};
        switch (stream->GetInputChunkTag())
        {
        case TX_CHUNK_SUBDIVISION_VERTICES:
        {
            // The first vertex array counts; everything per vertex is measured against it.
            ZELDWORD count = 0;
            if (record.GetVertices() != nullptr || size / kVertexBytes > kMaxVertices)
                break;
            if (std::unique_ptr<VTriple[]> vertices = ReadRecords<VTriple>(stream, count))
            {
                record.SetVertices(vertices.get(), count);
                record.SetVertexCount(count);
            }
            break;
        }
        case TX_CHUNK_SUBDIVISION_NORMALS:
            if (vertexCount != 0 && record.GetNormals() == nullptr && size == vertexCount * kVertexBytes)
                record.SetNormals(stream, vertexCount);
            break;
        case TX_CHUNK_SUBDIVISION_TEXCOORDS:
            if (vertexCount != 0 && record.GetTexVerts() == nullptr && size == vertexCount * kTexCoordBytes)
                record.SetTexVerts(stream, vertexCount);
            break;
        case TX_CHUNK_SUBDIVISION_INDICES:
        {
            ZELDWORD count = 0;
            if (vertexCount == 0 || record.GetIndices() != nullptr)
                break;
            std::unique_ptr<ZELWORD[]> indices = ReadRecords<ZELWORD>(stream, count);
            bool fits = indices != nullptr;
            for (ZELDWORD k = 0; fits && k < count; ++k)
                fits = indices[k] < vertexCount;
            if (fits)
            {
                record.SetIndices(indices.get(), count);
                record.SetIndexCount(count);
            }
            break;
        }
        case TX_CHUNK_SUBDIVISION_AMBIENT:
            if (ReadExactly(stream, kColourBytes, &colour))
                record.SetAmbientColor(colour);
            break;
        case TX_CHUNK_SUBDIVISION_DIFFUSE:
            if (ReadExactly(stream, kColourBytes, &colour))
                record.SetDiffuseColor(colour);
            break;
        case TX_CHUNK_SUBDIVISION_SPECULAR:
            if (ReadExactly(stream, kColourBytes, &colour))
                record.SetSpecularColor(colour);
            break;
        case TX_CHUNK_SUBDIVISION_FACE:
            if (ReadPartitionChunk(stream, childEnd, &record) != kTxMeshOk)
                return false;
            break;
        default:
            // Colours (0x80000404) and anything newer are skipped.
            break;
        }
        SkipTo(stream, childEnd);
        stream->SetProcessedChunkFlag(1);
    }
    return next == Next::End;
}

} // namespace

CTxModelSubdivisionInfo* ReadSubdivisionChunk(CTxStream* stream, ZELDWORD end)
{
    if (stream == nullptr)
        return nullptr;
    auto* record = new CTxModelSubdivisionInfo();
    // What the reader puts in the record is the record's own.
    record->SetDeleteVertices(1);
    const bool ok = ReadRecordChildren(stream, end, *record);
    SkipTo(stream, end);
    if (ok)
        return record;
    record->Release();
    return nullptr;
}
