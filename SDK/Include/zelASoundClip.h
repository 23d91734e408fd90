// A sound clip: one whole sound file (WAV or Ogg Vorbis) held in memory, or, when it came from a
// file and is large, left in that file until a source plays it (deferred content).
//
// The clip's object name is the name under which its engine finds it. A clip is stored in level
// and content files as one chunked record:
//
//   0xC0000300 type 7, named by the clip: the children below, in any order when read
//     0xC0000400 type 0, named by the category, no data   (only when the category is not empty)
//     0xC0000301 type 3, u32 ESoundClipType, little-endian
//     0xC0000302 type 1, the whole sound file, byte for byte (when the clip has data)
//
// Content users pair EnsureContent with EnsureNotContent around one use. Several users of a
// deferred clip at once share one copy of its data, freed when the last of them lets go; the
// pairing is guarded by the clip's own lock because a save may run beside the audio thread.
#pragma once

#include "zelAudioTypes.h"
#include "zelObject.h"
#include "zelString.h"
#include "zelSync.h"

class CZelChunkSet;
class CZelStream;

class ZEL_API CZelASoundClip : public CZelObject
{
public:
    // What GetContentState reports.
    enum EContentState
    {
        CONTENT_NONE = 0,     // no data
        CONTENT_MEMORY = 1,   // the data is held
        CONTENT_DEFERRED = 2, // the data lies in the source file; EnsureContent brings it in
    };

    // Type ZEL_SOUNDCLIP_UNKNOWN, no content.
    CZelASoundClip();
    // Frees the data.
    ~CZelASoundClip() override;

    CZelASoundClip(const CZelASoundClip&) = delete;
    CZelASoundClip& operator=(const CZelASoundClip&) = delete;

    // Renames the clip in its engine's map (the driver implements it).
    virtual void SetSoundClipName(const char* name) = 0;
    // Frees the data: size 0, type ZEL_SOUNDCLIP_UNKNOWN, no content. Name, category and source
    // file stay.
    virtual void Clear();
    // Reads size bytes of the stream (0: the stream's whole size) as a clip of the type (detected
    // when ZEL_SOUNDCLIP_DETECT). For ZEL_SOUNDCLIP_CHUNK the caller has read the clip record's
    // header; a detected clip record has its header read here. Either way the stream is left on
    // the record after the clip. 1 on success, 0 on failure; the type is stored whatever it is.
    virtual int Load(ESoundClipType type, CZelStream* stream, ZELDWORD size);

protected:
    // Reads the clip record's children up to the stream position end; 1, or 0 when data could
    // not be held.
    virtual int LoadZelSoundClip(CZelStream* stream, ZELDWORD end);

public:
    // Appends the clip record to the set; 1, or 0 (nothing appended) when the data cannot be had.
    virtual int Save(CZelChunkSet* chunkSet);
    // 1 when the data is in memory afterwards; for deferred content it reads the data from the
    // source file (or shares the copy already read) and counts one more user.
    virtual int EnsureContent();
    // Ends one use begun by a successful EnsureContent: the last user of deferred content frees it.
    virtual void EnsureNotContent();

    ESoundClipType GetType() const { return m_eType; }
    ZELDWORD GetDataSize() const { return m_nDataSize; }
    // The sound file's bytes; null when none are in memory.
    const void* GetData() const { return m_pData; }
    CZelString GetCategory() const { return m_strCategory; }
    void SetCategory(const CZelString& category) { m_strCategory = category; }
    EContentState GetContentState() const { return m_eContent; }
    CZelString GetSourceFileName() const { return m_strSourceFile; }
    ZELDWORD GetSourceOffset() const { return m_nSourceOffset; }

    // The type of a stream from its first bytes, nothing consumed: ZEL_SOUNDCLIP_OGG for "Ogg",
    // ZEL_SOUNDCLIP_WAV for "RIFF" (each followed by at least one more byte), ZEL_SOUNDCLIP_CHUNK
    // for a clip record header, else ZEL_SOUNDCLIP_UNKNOWN (also for a null stream).
    static ESoundClipType Detect(CZelStream* stream);

protected:
    // Frees whatever data is held and forgets the users of deferred data.
    void FreeData();
    // Takes count bytes of the stream into fresh data; 0 (bytes skipped) when they cannot be held.
    int ReadData(CZelStream* stream, ZELDWORD count);

    ESoundClipType m_eType = ZEL_SOUNDCLIP_UNKNOWN;
    EContentState m_eContent = CONTENT_NONE;
    ZELDWORD m_nDataSize = 0;
    unsigned char* m_pData = nullptr;
    CZelString m_strSourceFile;
    ZELDWORD m_nSourceOffset = 0;
    CZelString m_strCategory;

private:
    // Users of deferred data held in memory.
    int m_nContentUsers = 0;
    ZELMUTEX m_hContentLock = nullptr;
};
