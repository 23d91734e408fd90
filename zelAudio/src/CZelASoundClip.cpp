#include "zelASoundClip.h"

#include <cstring>

#include "zelChunkSet.h"
#include "zelFileStream.h"
#include "zelMemory.h"
#include "zelStream.h"

namespace
{
// Bytes looked at by type detection.
constexpr ZELDWORD kDetectBytes = 32;
} // namespace

CZelASoundClip::CZelASoundClip()
{
    m_hContentLock = zelCreateMutex();
}

CZelASoundClip::~CZelASoundClip()
{
    FreeData();
    zelDestroyMutex(&m_hContentLock);
}

void CZelASoundClip::FreeData()
{
    zelFree(m_pData);
    m_pData = nullptr;
    m_nContentUsers = 0;
}

void CZelASoundClip::Clear()
{
    CZELMutexLock lock(&m_hContentLock);
    FreeData();
    m_nDataSize = 0;
    m_eType = ZEL_SOUNDCLIP_UNKNOWN;
    m_eContent = CONTENT_NONE;
}

ESoundClipType CZelASoundClip::Detect(CZelStream* stream)
{
    if (!stream)
        return ZEL_SOUNDCLIP_UNKNOWN;
    unsigned char head[kDetectBytes] = {};
    ZELDWORD n = stream->Preview(kDetectBytes, head);
    if (n > kDetectBytes)
        n = kDetectBytes;
    if (n > 3 && std::memcmp(head, "Ogg", 3) == 0)
        return ZEL_SOUNDCLIP_OGG;
    if (n > 4 && std::memcmp(head, "RIFF", 4) == 0)
        return ZEL_SOUNDCLIP_WAV;
    // The tag of a record header sits at offset 4.
    if (n >= 8)
    {
        const ZELDWORD tag =
            ZELDWORD(head[4]) | ZELDWORD(head[5]) << 8 | ZELDWORD(head[6]) << 16 | ZELDWORD(head[7]) << 24;
        if (tag == ZEL_SOUNDCLIP_TAG_ROOT)
            return ZEL_SOUNDCLIP_CHUNK;
    }
    return ZEL_SOUNDCLIP_UNKNOWN;
}

int CZelASoundClip::ReadData(CZelStream* stream, ZELDWORD count)
{
    zelFree(m_pData);
    m_pData = nullptr;
    m_nDataSize = 0;
    m_eContent = CONTENT_NONE;
    if (count == 0)
        return 1;
    m_pData = static_cast<unsigned char*>(zelAllocateBuffer(count, "soundclip", __LINE__));
    if (!m_pData)
    {
        stream->FastForward(count);
        return 0;
    }
    // A stream that ends early leaves a shorter clip: the data is what was there.
    m_nDataSize = stream->ReadDirect(count, m_pData);
    m_eContent = CONTENT_MEMORY;
    return 1;
}

int CZelASoundClip::Load(ESoundClipType type, CZelStream* stream, ZELDWORD size)
{
    Clear();
    if (!stream)
        return 0;
    const ZELDWORD total = stream->GetTotalStreamSize();
    if (total == 0 || total == 0xFFFFFFFFu)
        return 0;
    if (size == 0)
        size = total;

    bool headerRead = true;
    if (type == ZEL_SOUNDCLIP_DETECT)
    {
        type = Detect(stream);
        // Detection only looked at the bytes: the clip record's header is still to be read.
        headerRead = false;
    }
    m_eType = type;

    switch (type)
    {
    case ZEL_SOUNDCLIP_CHUNK:
    {
        if (!headerRead && (stream->ReadChunkHeader() == 0 || stream->GetInputChunkTag() != ZEL_SOUNDCLIP_TAG_ROOT))
            return 0;
        const ZELDWORD end = stream->GetTotalBytesProcessed() + stream->GetInputChunkDataSize();
        const int result = LoadZelSoundClip(stream, end);
        // A damaged child ends the walk early: the stream still goes on to the next record.
        const ZELDWORD at = stream->GetTotalBytesProcessed();
        if (at < end)
            stream->FastForward(end - at);
        return result;
    }
    case ZEL_SOUNDCLIP_WAV:
    case ZEL_SOUNDCLIP_OGG:
    {
        // A size beyond the stream's bytes would only size a buffer for bytes that never come.
        const ZELDWORD done = stream->GetTotalBytesProcessed();
        const ZELDWORD left = total > done ? total - done : 0;
        if (size > left)
            size = left;
        return ReadData(stream, size);
    }
    default: return 0;
    }
}

int CZelASoundClip::LoadZelSoundClip(CZelStream* stream, ZELDWORD end)
{
    int result = 1;
    while (stream->GetTotalBytesProcessed() < end)
    {
        // A child reaching past its clip would swallow the records after the clip. Its size
        // field counts its header, name and type too, so it is checked before the header is
        // read: a header that ran past the clip would already have left the stream there.
        unsigned char sizeField[4];
        if (stream->Preview(4, sizeField) < 4 || zelLoadLE32(sizeField) > end - stream->GetTotalBytesProcessed())
            break;
        if (stream->ReadChunkHeader() == 0)
            break;
        const ZELDWORD at = stream->GetTotalBytesProcessed();
        const ZELDWORD dataSize = stream->GetInputChunkDataSize();
        if (at > end || dataSize > end - at)
            break;
        stream->SetProcessedChunkFlag(0);
        switch (stream->GetInputChunkTag())
        {
        case ZEL_SOUNDCLIP_TAG_ROOT:
            // A nested clip record: its children are read by this same loop.
            stream->SetProcessedChunkFlag(1);
            break;
        case ZEL_SOUNDCLIP_TAG_TYPE:
        {
            unsigned char value[4] = {};
            stream->ReadChunkData(value, sizeof(value));
            m_eType = ESoundClipType(std::int32_t(ZELDWORD(value[0]) | ZELDWORD(value[1]) << 8 |
                                                  ZELDWORD(value[2]) << 16 | ZELDWORD(value[3]) << 24));
            stream->SetProcessedChunkFlag(1);
            break;
        }
        case ZEL_SOUNDCLIP_TAG_DATA:
        {
            const CZelString location = stream->GetSourceLocation();
            if (location.GetLength() > 0 && dataSize >= ZEL_SOUNDCLIP_DEFER_SIZE && m_eType != ZEL_SOUNDCLIP_WAV)
            {
                CZELMutexLock lock(&m_hContentLock);
                FreeData();
                m_strSourceFile = location;
                m_nSourceOffset = stream->GetTotalBytesProcessed();
                m_nDataSize = dataSize;
                m_eContent = CONTENT_DEFERRED;
                stream->FastForward(dataSize);
            }
            else
            {
                CZELMutexLock lock(&m_hContentLock);
                m_nContentUsers = 0;
                if (!ReadData(stream, dataSize))
                    result = 0;
            }
            stream->SetProcessedChunkFlag(1);
            break;
        }
        case ZEL_SOUNDCLIP_TAG_CATEGORY: m_strCategory = stream->GetInputChunkName(); break;
        default: break;
        }
        if (!stream->GetProcessedChunkFlag())
            stream->FastForward(dataSize);
    }
    return result;
}

int CZelASoundClip::Save(CZelChunkSet* chunkSet)
{
    if (!chunkSet || !EnsureContent())
        return 0;
    CZelChunkSet* record = new CZelChunkSet(GetName(), ZEL_SOUNDCLIP_TAG_ROOT);
    if (m_strCategory.GetLength() > 0)
        record->Append(0, ZEL_SOUNDCLIP_TAG_CATEGORY, m_strCategory.GetString(), ZELVAR_EMPTY, nullptr);
    const unsigned char type[4] = {
        static_cast<unsigned char>(ZELDWORD(m_eType)), static_cast<unsigned char>(ZELDWORD(m_eType) >> 8),
        static_cast<unsigned char>(ZELDWORD(m_eType) >> 16), static_cast<unsigned char>(ZELDWORD(m_eType) >> 24)};
    record->Append(sizeof(type), ZEL_SOUNDCLIP_TAG_TYPE, "", ZELVAR_LONG, type);
    const ZELDWORD before = record->GetTotalSize();
    if (m_pData && m_nDataSize > 0)
        record->Append(m_nDataSize, ZEL_SOUNDCLIP_TAG_DATA, "", ZELVAR_CHAR, m_pData);
    // A set that could not grow drops records silently: a clip saved without its sound would
    // read back as an empty clip.
    const bool complete = !(m_pData && m_nDataSize > 0) || record->GetTotalSize() > before;
    const ZELDWORD outerBefore = chunkSet->GetTotalSize();
    if (complete)
        chunkSet->Append(record);
    const bool appended = complete && chunkSet->GetTotalSize() > outerBefore;
    record->Release();
    EnsureNotContent();
    return appended ? 1 : 0;
}

int CZelASoundClip::EnsureContent()
{
    CZELMutexLock lock(&m_hContentLock);
    switch (m_eContent)
    {
    case CONTENT_MEMORY: return 1;
    case CONTENT_DEFERRED: break;
    default: return 0;
    }
    if (m_pData)
    {
        // Another user already brought the data in: share that copy.
        ++m_nContentUsers;
        return 1;
    }
    if (m_nDataSize == 0)
        return 0;
    CZelFileStream file(m_strSourceFile, ZEL_FILESTREAM_READ);
    if (!file.IsValid())
        return 0;
    unsigned char* data = static_cast<unsigned char*>(zelAllocateBuffer(m_nDataSize, "soundclip", __LINE__));
    if (!data)
        return 0;
    // A file changed since the clip was read may no longer hold the whole data.
    if (file.FastForward(m_nSourceOffset) != m_nSourceOffset || file.ReadDirect(m_nDataSize, data) != m_nDataSize)
    {
        zelFree(data);
        return 0;
    }
    m_pData = data;
    m_nContentUsers = 1;
    return 1;
}

void CZelASoundClip::EnsureNotContent()
{
    CZELMutexLock lock(&m_hContentLock);
    if (m_eContent != CONTENT_DEFERRED || !m_pData)
        return;
    if (--m_nContentUsers > 0)
        return;
    FreeData();
}
