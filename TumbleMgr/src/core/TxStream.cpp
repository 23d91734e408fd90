// The core's streams forward to the wrapped base-library stream.
#include "TxStream.h"

#include "TxChunkSet.h"
#include "TxProperty.h"
#include "TxRecordData.h"
#include "zelChunkSet.h"
#include "zelCounterStream.h"
#include "zelFileStream.h"
#include "zelMemoryStream.h"

// The wrapped stream is not released here, because a file stream may only be borrowing it. Each
// derived class below decides in its own destructor.
CTxStream::~CTxStream() = default;

void CTxStream::AlwaysFlagChunk(const char* name, ZELDWORD tag)
{
    m_pStream->AlwaysFlagChunk(name, tag);
}
int CTxStream::IsChunkFlagged(const char* name, ZELDWORD tag)
{
    return m_pStream->IsChunkFlagged(name, tag);
}
void CTxStream::NeverFlagChunk(const char* name, ZELDWORD tag)
{
    m_pStream->NeverFlagChunk(name, tag);
}
void CTxStream::ResetFlagList()
{
    m_pStream->ResetFlagList();
}

// The cast carries the number across unchanged, so both enumerations must give the same action the
// same value.
void CTxStream::SetFlaggedAction(ETxStreamFlaggedAction action)
{
    m_pStream->SetFlaggedAction(static_cast<EZelStreamFlaggedAction>(action));
}

ZELDWORD CTxStream::ReadChunkHeader()
{
    return m_pStream->ReadChunkHeader();
}
ZELDWORD CTxStream::ReadChunkData(void* buffer)
{
    return m_pStream->ReadChunkData(buffer);
}
ZELDWORD CTxStream::PreviewChunkHeader()
{
    return m_pStream->PreviewChunkHeader();
}

// Reads the next chunk header only if the whole chunk, header and data, ends at or before the
// given position. It returns the chunk's total size and leaves the stream at the start of the
// chunk's data, or returns 0 without stepping over the header. This lets a caller walk nested
// chunks without running out of the enclosing one.
ZELDWORD CTxStream::ReadChunkHeaderWithin(std::uint64_t end)
{
    // The position is held in 64 bits so that adding a 32-bit chunk size to it below does not wrap
    // around.
    const std::uint64_t at = GetTotalBytesProcessed();
    if (at >= end)
        return 0;
    const ZELDWORD total = PreviewChunkHeader();
    // With the position at 100 and the end at 160, a total of 60 is accepted because it ends
    // exactly at 160, while 61 is refused. A total of 0 means that no header could be previewed.
    if (total == 0 || at + total > end)
        return 0;
    // A previewed header reads back unchanged: step over it instead of parsing it again.
    FastForward(total - GetInputChunkDataSize());
    return total;
}

// The type code crosses as a plain number, so the core's and the engine's type enumerations must
// agree; the same holds for GetInputChunkType in the other direction.
ZELDWORD CTxStream::WriteChunk(ZELDWORD size, ZELDWORD tag, const char* name, TXVarType type, const void* data)
{
    return m_pStream->WriteChunk(size, tag, name, static_cast<ZelVarType>(type), data);
}

// A null set writes nothing and gives 0, the same result as the property overloads give for null.
ZELDWORD CTxStream::WriteChunk(CTxChunkSet* chunkSet)
{
    if (chunkSet == nullptr)
        return 0;
    return m_pStream->WriteChunk(chunkSet->GetInternalData());
}

// Unpacks the property into its value and name and passes them to the three-argument overload,
// which does the writing under the property tag.
ZELDWORD CTxStream::WritePropertyChunk(const CTxProperty* property)
{
    if (property == nullptr)
        return 0;
    return WritePropertyChunk(&property->GetValue(), property->GetName(), TX_CHUNK_PROPERTY);
}

// The other two property overloads end here. TxGetRecordData supplies the length and address of
// the bytes to write, and the type is taken from the value itself. If the value is null or has no
// record data, nothing is written and the result is 0.
ZELDWORD CTxStream::WritePropertyChunk(const CTxVariant* value, const char* name, ZELDWORD tag)
{
    TxRecordData data;
    if (value == nullptr || !TxGetRecordData(*value, data))
        return 0;
    return WriteChunk(data.length, tag, name, value->GetType(), data.data);
}

ZELDWORD CTxStream::WritePropertyChunk(const CTxVariant* value, const char* name)
{
    return WritePropertyChunk(value, name, TX_CHUNK_PROPERTY);
}

ZELDWORD CTxStream::GetInputChunkTag()
{
    return m_pStream->GetInputChunkTag();
}
TXVarType CTxStream::GetInputChunkType()
{
    return static_cast<TXVarType>(m_pStream->GetInputChunkType());
}
// ReadChunkHeaderWithin subtracts this from the chunk's total size to learn how long the header
// is.
ZELDWORD CTxStream::GetInputChunkDataSize()
{
    return m_pStream->GetInputChunkDataSize();
}
const char* CTxStream::GetInputChunkName()
{
    return m_pStream->GetInputChunkName();
}
// The file, memory and counter streams replace this with a version that calls their own wrapped
// stream.
ZELDWORD CTxStream::ReadDirect(ZELDWORD count, void* buffer)
{
    return m_pStream->ReadDirect(count, buffer);
}
ZELDWORD CTxStream::ReadStringDirect(CZelString& text)
{
    return m_pStream->ReadStringDirect(text);
}
ZELDWORD CTxStream::Preview(ZELDWORD count, void* buffer)
{
    return m_pStream->Preview(count, buffer);
}
void CTxStream::SetProcessedChunkFlag(int processed)
{
    m_pStream->SetProcessedChunkFlag(processed);
}
int CTxStream::GetProcessedChunkFlag() const
{
    return m_pStream->GetProcessedChunkFlag();
}
CZelString CTxStream::GetSourceLocation() const
{
    return m_pStream->GetSourceLocation();
}

// Creates the engine stream and marks it as owned, so the destructor releases it. The mode crosses
// as a plain number, so both mode enumerations must match.
CTxFileStream::CTxFileStream(const CZelString& path, ETxFileStreamMode mode)
    : CTxStream(new CZelFileStream(path, static_cast<EZelFileStreamMode>(mode))), m_bOwnsStream(1)
{
    SetName(path.GetString());
}

// Wraps a stream that belongs to someone else. It must not be null, since its file name is read at
// once, and it must stay alive for as long as this wrapper is used.
CTxFileStream::CTxFileStream(CZelFileStream* stream) : CTxStream(stream), m_bOwnsStream(0)
{
    SetName(stream->GetFileName().GetString());
}

// Releases only a stream this object created; a borrowed one is left to its owner.
CTxFileStream::~CTxFileStream()
{
    if (m_bOwnsStream)
        m_pStream->Release();
}

// The unchecked cast holds because both constructors store nothing but a CZelFileStream.
CZelFileStream* CTxFileStream::File() const
{
    return static_cast<CZelFileStream*>(m_pStream);
}
ZELDWORD CTxFileStream::GetTotalStreamSize()
{
    return File()->GetTotalStreamSize();
}
ZELDWORD CTxFileStream::GetTotalBytesProcessed()
{
    return File()->GetTotalBytesProcessed();
}
int CTxFileStream::IsValid()
{
    return File()->IsValid();
}
ZELDWORD CTxFileStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    return File()->WriteDirect(count, bytes);
}
ZELDWORD CTxFileStream::ReadDirect(ZELDWORD count, void* buffer)
{
    return File()->ReadDirect(count, buffer);
}
ZELDWORD CTxFileStream::FastForward(ZELDWORD count)
{
    return File()->FastForward(count);
}
int CTxFileStream::Rewind()
{
    return File()->Rewind();
}
int CTxFileStream::IsEOF()
{
    return File()->IsEOF();
}
void CTxFileStream::Close()
{
    File()->Close();
}
std::FILE* CTxFileStream::GetFileHandle() const
{
    return File()->GetFileHandle();
}
CZelString CTxFileStream::GetFileName() const
{
    return File()->GetFileName();
}

// Starts with no buffer and size 0; SetBasePointer can supply one later.
CTxMemoryStream::CTxMemoryStream() : CTxStream(new CZelMemoryStream(nullptr, 0, 0)) {}
CTxMemoryStream::CTxMemoryStream(ZELDWORD size) : CTxStream(new CZelMemoryStream(size)) {}
// The own flag goes straight to the engine stream, which manages the bytes; this wrapper keeps no
// record of it.
CTxMemoryStream::CTxMemoryStream(const void* bytes, ZELDWORD size, int own)
    : CTxStream(new CZelMemoryStream(bytes, size, own))
{
}

// There is no ownership flag as in the file stream, because each constructor creates the stream it
// wraps.
CTxMemoryStream::~CTxMemoryStream()
{
    m_pStream->Release();
}

CZelMemoryStream* CTxMemoryStream::Memory() const
{
    return static_cast<CZelMemoryStream*>(m_pStream);
}
ZELDWORD CTxMemoryStream::GetTotalStreamSize()
{
    return Memory()->GetTotalStreamSize();
}
// The wrapped stream is always the memory stream made by the constructors: the position and the
// skip, asked for around every record, are called on it directly rather than looked up again.
ZELDWORD CTxMemoryStream::GetTotalBytesProcessed()
{
    // Naming the class in the call turns off virtual dispatch. If a constructor ever wrapped a
    // subclass of CZelMemoryStream, that subclass's override would be bypassed here.
    return static_cast<CZelMemoryStream*>(m_pStream)->CZelMemoryStream::GetTotalBytesProcessed();
}
int CTxMemoryStream::IsValid()
{
    return Memory()->IsValid();
}
ZELDWORD CTxMemoryStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    return Memory()->WriteDirect(count, bytes);
}
ZELDWORD CTxMemoryStream::ReadDirect(ZELDWORD count, void* buffer)
{
    return Memory()->ReadDirect(count, buffer);
}
ZELDWORD CTxMemoryStream::FastForward(ZELDWORD count)
{
    // Called without virtual dispatch for the same reason as the position; ReadChunkHeaderWithin
    // uses both for each chunk it accepts.
    return static_cast<CZelMemoryStream*>(m_pStream)->CZelMemoryStream::FastForward(count);
}
int CTxMemoryStream::Rewind()
{
    return Memory()->Rewind();
}
// Forwards the new buffer and its size to the wrapped stream; nothing is cached here, so
// GetBasePointer asks that stream again.
void CTxMemoryStream::SetBasePointer(void* bytes, ZELDWORD size)
{
    Memory()->SetBasePointer(bytes, size);
}
void* CTxMemoryStream::GetBasePointer() const
{
    return Memory()->GetBasePointer();
}
void CTxMemoryStream::SetSelfSustaining(int selfSustaining)
{
    Memory()->SetSelfSustaining(selfSustaining);
}
int CTxMemoryStream::GetSelfSustaining() const
{
    return Memory()->GetSelfSustaining();
}

CTxCounterStream::CTxCounterStream() : CTxStream(new CZelCounterStream()) {}

// The counter stream is created by the sole constructor, so it is released unconditionally.
CTxCounterStream::~CTxCounterStream()
{
    m_pStream->Release();
}

// Unlike the file and memory wrappers, this class needs no cast, because the base stream type
// already declares what is called here.
ZELDWORD CTxCounterStream::GetTotalStreamSize()
{
    return m_pStream->GetTotalStreamSize();
}
ZELDWORD CTxCounterStream::GetTotalBytesProcessed()
{
    return m_pStream->GetTotalBytesProcessed();
}
int CTxCounterStream::IsValid()
{
    return m_pStream->IsValid();
}
ZELDWORD CTxCounterStream::WriteDirect(ZELDWORD count, const void* bytes)
{
    return m_pStream->WriteDirect(count, bytes);
}
ZELDWORD CTxCounterStream::ReadDirect(ZELDWORD count, void* buffer)
{
    return m_pStream->ReadDirect(count, buffer);
}
ZELDWORD CTxCounterStream::FastForward(ZELDWORD count)
{
    return m_pStream->FastForward(count);
}
int CTxCounterStream::Rewind()
{
    return m_pStream->Rewind();
}

// The entry pairs a chunk name with a tag; the name is kept through SetName and the tag in its own
// field.
CTxChunkFlaggedList::CTxChunkFlaggedList(const char* name, ZELDWORD tag) : m_nTag(tag)
{
    SetName(name);
}
