/*
 * Streams one clip, or a list of clips in turn, through a few buffers queued on an OpenAL source.
 * The caller side hands its requests to the engine, whose worker runs the audio-thread half. There
 * StartClip or StartTrack attaches a clip, holds its data and fills the first buffers, and Poll
 * refills spent buffers and restarts, advances or ends the stream. StopPlayback undoes a start
 * from whatever point it reached, so it serves failed starts, finished streams and teardown alike.
 */
#include "CZelAOpenALSource.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CZelAOpenALBuffer.h"
#include "CZelAOpenALEngine.h"
#include "CZelAOpenALSoundClip.h"
#include "zelMemory.h"

namespace
{
// Under OpenAL's inverse clamped distance model with a rolloff of 1, a sound is at full gain up to
// 400 units, at half gain at 800 (400 / 800), and gets no quieter beyond 7000.
constexpr float kReferenceDistance = 400.0f;
constexpr float kMaxDistance = 7000.0f;
} // namespace

CZelAOpenALSource::CZelAOpenALSource(CZelAOpenALEngine* engine) : CZelASource(engine), m_pEngine(engine) {}

CZelAOpenALSource::~CZelAOpenALSource()
{
    StopPlayback();
    ReleaseDevice();
}

// Zeroing each name makes a second call harmless and lets TakeALSource generate a new source
// later.
void CZelAOpenALSource::ReleaseDevice()
{
    StopPlayback();
    for (ALuint* name : {&m_nMonoSource, &m_nMultiSource})
    {
        if (*name == 0)
            continue;
        alSourceStop(*name);
        alSourcei(*name, AL_BUFFER, 0);
        alDeleteSources(1, name);
        *name = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Caller side

void CZelAOpenALSource::SetGain(float gain)
{
    m_pEngine->SetSourceGain(this, gain);
}

void CZelAOpenALSource::SetPitch(float pitch)
{
    m_pEngine->SetSourcePitch(this, pitch);
}

void CZelAOpenALSource::SetPosition(const VTriple& position)
{
    // An unchanged position skips the wait for the worker. The comparison is exact, so the
    // smallest movement is still sent.
    if (position.x == m_vPosition.x && position.y == m_vPosition.y && position.z == m_vPosition.z)
        return;
    m_vPosition = position;
    m_pEngine->SetSourcePosition(this, position);
}

void CZelAOpenALSource::PlaySoundClip(CZelASoundClip* clip, int loop)
{
    m_pEngine->PlaySoundClip(this, clip, loop);
}

void CZelAOpenALSource::PlaySoundTrack(const T_ZELArray<CZelASoundClip*>& clips, int flags)
{
    m_pEngine->PlaySoundTrack(this, clips, flags);
}

void CZelAOpenALSource::Stop()
{
    m_pEngine->StopSoundSource(this);
}

// ---------------------------------------------------------------------------------------------
// Audio thread

ALuint CZelAOpenALSource::TakeALSource(bool mono)
{
    // A reference, so that the assignment below stores the new name in the member and later starts
    // reuse it.
    ALuint& name = mono ? m_nMonoSource : m_nMultiSource;
    if (name == 0)
    {
        // Clears any earlier error, so the check below judges alGenSources alone.
        alGetError();
        ALuint made = 0;
        alGenSources(1, &made);
        // OpenAL Soft hands out a limited number of sources: past it this object stays silent.
        if (alGetError() != AL_NO_ERROR || made == 0)
            return 0;
        alSourcef(made, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcef(made, AL_MAX_DISTANCE, kMaxDistance);
        name = made;
    }
    return name;
}

// Keeps both ends of the link in step: this object's clip pointer and the clip's list of players.
// Null detaches.
void CZelAOpenALSource::AttachClip(CZelAOpenALSoundClip* clip)
{
    if (m_pClip == clip)
        return;
    CZelAOpenALSoundClip* previous = m_pClip;
    m_pClip = clip;
    m_bAttached.store(clip != nullptr);
    // Adding first keeps this object alive when the previous clip held the last reference.
    if (clip)
        clip->AddSource(this);
    // Comes last because dropping the previous clip's reference may destroy this object; no member
    // is touched here afterwards.
    if (previous)
        previous->RemoveSource(this);
}

// Asks the clip for its data at most once per playback; the flag pairs that request with the
// single EnsureNotContent in ReleaseContent.
bool CZelAOpenALSource::HoldContent()
{
    if (m_bHoldsContent)
        return true;
    if (!m_pClip || !m_pClip->EnsureContent())
        return false;
    m_bHoldsContent = true;
    return true;
}

void CZelAOpenALSource::ReleaseContent()
{
    // Needs the clip still attached, so callers release the content before they call
    // AttachClip(nullptr).
    if (m_bHoldsContent && m_pClip)
        m_pClip->EnsureNotContent();
    m_bHoldsContent = false;
}

void CZelAOpenALSource::StartClip(CZelAOpenALSoundClip* clip, int loop)
{
    // A source that already has a clip ignores the request; it must be stopped before it can play
    // another.
    if (m_pClip || !clip)
        return;
    // Forgets an earlier list, or Poll would move on to its next entry when an Ogg clip ends.
    m_aTrack.Clear();
    m_nTrackIndex = 0;
    m_nCurrent = 0;
    AttachClip(clip);
    // Set before the stream starts, since both start methods pass it to the reader and ReadWave
    // tests it.
    m_bLoop = loop;
    if (!HoldContent())
    {
        AttachClip(nullptr);
        return;
    }
    const ESoundClipType type = clip->GetType();
    if (type != ZEL_SOUNDCLIP_WAV && type != ZEL_SOUNDCLIP_OGG)
    {
        ReleaseContent();
        AttachClip(nullptr);
        return;
    }
    bool started = false;
    if (type == ZEL_SOUNDCLIP_WAV)
        started = StartWaveStream();
    else if (m_pEngine->IsOggAvailable())
        started = StartOggStream();
    if (!started)
    {
        // The start may have got as far as taking buffers or opening the decoder; StopPlayback
        // gives back whatever was taken.
        StopPlayback();
        return;
    }
    alSourcePlay(m_nCurrent);
    m_bPlayIssued = true;
}

bool CZelAOpenALSource::StartWaveStream()
{
    m_bOgg = false;
    const _ZELWAVEINFO* info = m_pClip->GetWaveFormatHeader();
    if (!info)
        return false;
    const ZELDWORD size = m_pClip->GetWaveDataSize();
    const ZELDWORD rate = m_pClip->GetWaveFrequency();
    const ZELDWORD offset = m_pClip->GetWaveDataOffset();
    const ALenum format = m_pClip->GetWaveALFormat();
    // Refuses data that cannot be streamed. A zero block size is refused too, as frames could not
    // be kept whole without it.
    if (size == 0 || rate == 0 || rate > ZEL_AUDIO_MAX_RATE || format == 0 || info->format.blockAlign == 0)
        return false;
    m_nWaveBufferSize = zelAWaveBufferSize(*info);
    if (m_nWaveBufferSize == 0)
        return false;
    m_nBlockAlign = info->format.blockAlign;
    m_nChannels = info->format.channels;
    m_nRate = rate;
    m_nFormat = format;

    m_nCurrent = TakeALSource(m_nChannels == 1);
    if (m_nCurrent == 0)
        return false;
    CZelAOpenALBuffer* buffers[kStreamBuffers] = {};
    const int got = m_pEngine->RequestBuffers(kStreamBuffers, buffers, m_nChannels);
    for (int i = 0; i < got; ++i)
    {
        // The owner marks a pooled buffer as taken until StopPlayback sets it back to null.
        buffers[i]->SetOwner(this);
        m_aBuffers.Add(buffers[i]);
    }

    alGetError();
    m_Reader.SetWindow(m_pClip->GetData(), m_pClip->GetDataSize(), offset, size);
    m_Reader.SetLoop(m_bLoop != 0);
    // Short data may not fill every buffer. With a buffer size of 16384, 40000 bytes without
    // looping give 16384, 16384 and 7232 bytes, then 0 ends the filling; buffers left over stay
    // reserved but unqueued.
    for (ZELDWORD i = 0; i < m_aBuffers.GetSize(); ++i)
    {
        const unsigned char* pcm = nullptr;
        const ZELDWORD bytes = ReadWave(pcm);
        if (bytes == 0)
            break;
        const ALuint name = m_aBuffers[i]->GetALBuffer();
        alBufferData(name, m_nFormat, pcm, ALsizei(bytes), ALsizei(m_nRate));
        alSourceQueueBuffers(m_nCurrent, 1, &name);
        if (alGetError() != AL_NO_ERROR)
            break;
        ++m_nQueued;
    }
    return true;
}

// Points pcm at the next piece of sound and returns its size in bytes, 0 at the end. The pointer
// leads into the clip's data or into the loop buffer, which the next call may overwrite, so it
// must be used at once.
ZELDWORD CZelAOpenALSource::ReadWave(const unsigned char*& pcm)
{
    // OpenAL copies what it is given: the clip's own bytes need no read buffer of their own.
    ZELDWORD bytes = ZELDWORD(m_Reader.Take(m_nWaveBufferSize, pcm));
    // OpenAL takes whole frames only; a ragged tail of the data is not played.
    if (m_nBlockAlign)
        bytes -= bytes % m_nBlockAlign;
    // Only a looping clip that yielded less than a full buffer goes on to the copying below. If
    // each turn gives 1000 bytes and the buffer takes 4096, pieces of 1000, 1000, 1000, 1000 and
    // 96 fill it, so a short loop does not cost one tiny buffer per turn.
    if (!m_bLoop || bytes == 0 || bytes >= m_nWaveBufferSize)
        return bytes;
    if (!m_pLoopBuffer)
        m_pLoopBuffer = static_cast<unsigned char*>(zelAllocateBuffer(m_nWaveBufferSize, "oalsource", __LINE__));
    // Without the memory the short piece is still played, straight from the clip.
    if (!m_pLoopBuffer)
        return bytes;
    // Each turn of the loop is copied in whole frames, so the frames stay aligned across turns.
    std::memcpy(m_pLoopBuffer, pcm, bytes);
    ZELDWORD filled = bytes;
    while (filled < m_nWaveBufferSize)
    {
        const unsigned char* piece = nullptr;
        ZELDWORD n = ZELDWORD(m_Reader.Take(m_nWaveBufferSize - filled, piece));
        if (m_nBlockAlign)
            n -= n % m_nBlockAlign;
        // A piece smaller than one frame rounds down to 0; stopping here prevents an endless loop.
        if (n == 0)
            break;
        std::memcpy(m_pLoopBuffer + filled, piece, n);
        filled += n;
    }
    pcm = m_pLoopBuffer;
    return filled;
}

// Opens the decoder over the clip's data and queues the first decoded buffers without starting
// playback: StartClip does that itself, while a list entry waits for Poll. On failure it cleans up
// nothing, so the caller must call StopPlayback.
bool CZelAOpenALSource::StartOggStream()
{
    m_bOgg = true;
    const ZelVorbisLibrary& vorbis = m_pEngine->GetVorbis();
    if (!vorbis.IsAvailable())
        return false;
    // The channel count is not known until the decoder is open; every Ogg stream uses the
    // multi-channel source, even one with a single channel.
    m_nCurrent = TakeALSource(false);
    if (m_nCurrent == 0)
        return false;
    m_Reader.SetWindow(m_pClip->GetData(), m_pClip->GetDataSize(), 0, m_pClip->GetDataSize());
    m_Reader.SetLoop(m_bLoop != 0);
    // The decoder keeps the address of m_Reader and reads through it on each decode, so the reader
    // must outlive the open decoder.
    if (vorbis.ov_open_callbacks(&m_Reader, &m_Ogg, nullptr, 0, m_pEngine->GetOggCallbacks()) != 0)
        return false;
    // Set only after a successful open, so that StopPlayback calls ov_clear exactly when there is
    // a decoder to close.
    m_bOggOpen = true;
    const vorbis_info* info = vorbis.ov_info(&m_Ogg, -1);
    if (!info)
        return false;
    const char* formatName = nullptr;
    ZELDWORD bufferSize = 0;
    if (!zelAOggStreamFormat(info->channels, info->rate, formatName, bufferSize))
        return false;
    const ALenum format = alGetEnumValue(formatName);
    if (format <= 0)
        return false;
    m_nChannels = info->channels;
    m_nRate = ZELDWORD(info->rate);
    m_nFormat = format;

    CZelAOpenALBuffer* buffers[kStreamBuffers] = {};
    const int got = m_pEngine->RequestBuffers(kStreamBuffers, buffers, m_nChannels);
    for (int i = 0; i < got; ++i)
    {
        buffers[i]->SetOwner(this);
        m_aBuffers.Add(buffers[i]);
    }
    m_pDecode = static_cast<unsigned char*>(zelAllocateBuffer(bufferSize, "oalsource", __LINE__));
    if (!m_pDecode)
        return false;
    m_nDecodeSize = bufferSize;
    for (ZELDWORD i = 0; i < m_aBuffers.GetSize(); ++i)
    {
        const ZELDWORD bytes = DecodeOgg();
        if (bytes == 0)
            break;
        const ALuint name = m_aBuffers[i]->GetALBuffer();
        alBufferData(name, m_nFormat, m_pDecode, ALsizei(bytes), ALsizei(m_nRate));
        alSourceQueueBuffers(m_nCurrent, 1, &name);
        ++m_nQueued;
    }
    return true;
}

ZELDWORD CZelAOpenALSource::DecodeOgg()
{
    if (!m_bOggOpen || !m_pDecode)
        return 0;
    ZELDWORD bytes = zelADecodeOgg(m_pEngine->GetVorbis(), &m_Ogg, m_pDecode, m_nDecodeSize, m_nChannels);
    // Samples are 16 bits wide, so a stereo frame takes 4 bytes; 4098 decoded bytes would be cut
    // to 4096.
    const ZELDWORD frame = ZELDWORD(m_nChannels) * 2;
    if (frame)
        bytes -= bytes % frame;
    return bytes;
}

// Refills what OpenAL has played, then decides from the source's state whether to leave it,
// restart it, go to the next list entry or stop.
void CZelAOpenALSource::Poll()
{
    if (!m_pClip || m_nCurrent == 0)
        return;
    ALint processed = 0;
    alGetSourcei(m_nCurrent, AL_BUFFERS_PROCESSED, &processed);
    // A source told to play stops only once every queued buffer is processed: nothing processed
    // means it plays on, without asking OpenAL for its state.
    if (processed == 0 && m_nQueued > 0 && m_bPlayIssued)
        return;
    for (; processed > 0; --processed)
    {
        ALuint name = 0;
        alSourceUnqueueBuffers(m_nCurrent, 1, &name);
        --m_nQueued;
        // Ogg data is always in the decode buffer; for WAV, ReadWave replaces this pointer.
        const unsigned char* pcm = m_pDecode;
        const ZELDWORD bytes = m_bOgg ? DecodeOgg() : ReadWave(pcm);
        // At the end of the data the buffer stays out of the queue, which drains over the
        // following polls until nothing is left to play.
        if (bytes == 0)
            continue;
        alBufferData(name, m_nFormat, pcm, ALsizei(bytes), ALsizei(m_nRate));
        alSourceQueueBuffers(m_nCurrent, 1, &name);
        ++m_nQueued;
    }
    ALint state = 0;
    alGetSourcei(m_nCurrent, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return;
    ALint queued = 0;
    alGetSourcei(m_nCurrent, AL_BUFFERS_QUEUED, &queued);
    if (queued > 0)
    {
        // The stream ran dry between polls, or a list entry waits for its start.
        alSourcePlay(m_nCurrent);
        m_bPlayIssued = true;
        return;
    }
    // Read before StopPlayback, which resets m_bOgg. The list and its index survive the stop, and
    // the index wraps: after entry 2 of 3 comes (2 + 1) % 3 = 0.
    const bool track = m_bOgg && m_aTrack.GetSize() > 0;
    StopPlayback();
    if (track)
        StartTrackEntry((m_nTrackIndex + 1) % m_aTrack.GetSize());
}

// Expects a stopped source. Since m_bPlayIssued is then false, the next Poll gets past its early
// return, finds queued buffers and starts them. An entry that fails leaves the source idle.
bool CZelAOpenALSource::StartTrackEntry(ZELDWORD index)
{
    m_nTrackIndex = index;
    AttachClip(m_aTrack[index]);
    // Every entry of a list plays as Ogg; playing begins on the next poll.
    if (!m_pClip || !HoldContent() || !m_pEngine->IsOggAvailable() || !StartOggStream())
    {
        StopPlayback();
        return false;
    }
    return true;
}

void CZelAOpenALSource::StartTrack(const T_ZELArray<CZelAOpenALSoundClip*>& clips, int flags)
{
    // A running stream (a clip or an earlier list) ends cleanly first: its buffers, decoder and
    // deferred data go back before the list starts.
    StopPlayback();
    m_aTrack.Clear();
    // Bit 0 asks for a random order; otherwise the list plays as given.
    if (flags & 1)
    {
        T_ZELArray<CZelAOpenALSoundClip*> left;
        left.Copy(clips);
        std::srand(unsigned(std::time(nullptr)));
        while (left.GetSize() > 0)
        {
            // Draws without replacement, so each entry is used once per turn: three clips are
            // picked with % 3, then % 2, then % 1.
            const ZELDWORD pick = ZELDWORD(std::rand()) % left.GetSize();
            m_aTrack.Add(left[pick]);
            left.RemoveAt(pick);
        }
    }
    else
    {
        m_aTrack.Copy(clips);
    }
    // Each entry plays once per turn of the list.
    m_bLoop = 0;
    if (m_aTrack.GetSize() > 0)
        StartTrackEntry(0);
}

// Takes every occurrence of the clip out of the list, so no later turn reaches it. It does not
// stop the playback itself.
void CZelAOpenALSource::ForgetClip(CZelAOpenALSoundClip* clip)
{
    for (ZELDWORD i = 0; i < m_aTrack.GetSize();)
    {
        if (m_aTrack[i] != clip)
        {
            ++i;
            continue;
        }
        // The next entry slides into this place, so i stays put. Removing an entry ahead of the
        // playing one shifts the index: with A, B, C and C playing at 2, losing A leaves C at 1.
        m_aTrack.RemoveAt(i);
        if (i < m_nTrackIndex)
            --m_nTrackIndex;
    }
    // The entry after the one playing is what the next turn takes.
    if (m_aTrack.GetSize() > 0 && m_nTrackIndex >= m_aTrack.GetSize())
        m_nTrackIndex = m_aTrack.GetSize() - 1;
}

// Can be called in any state, even twice in a row, as each step either checks for something to
// undo or resets a field.
void CZelAOpenALSource::StopPlayback()
{
    if (m_nCurrent)
    {
        // Stopping comes first because OpenAL refuses to change the buffer of a playing source.
        // Detaching must in turn precede the return of the buffers, since a buffer still queued
        // cannot be refilled.
        alSourceStop(m_nCurrent);
        alSourcei(m_nCurrent, AL_BUFFER, 0);
        // Back to the initial state: a stopped source counts every buffer queued later as
        // processed, and the next poll would take a fresh stream's buffers for spent ones.
        alSourceRewind(m_nCurrent);
    }
    for (ZELDWORD i = 0; i < m_aBuffers.GetSize(); ++i)
        m_aBuffers[i]->SetOwner(nullptr);
    m_aBuffers.Clear();
    if (m_pClip)
    {
        ReleaseContent();
        AttachClip(nullptr);
    }
    m_bHoldsContent = false;
    if (m_bOggOpen)
    {
        // The decoder closes before the reader it was opened on is reset.
        m_pEngine->GetVorbis().ov_clear(&m_Ogg);
        m_bOggOpen = false;
    }
    m_Reader.Reset();
    zelFree(m_pDecode);
    m_pDecode = nullptr;
    m_nWaveBufferSize = 0;
    zelFree(m_pLoopBuffer);
    m_pLoopBuffer = nullptr;
    // Only the choice of source is dropped; the OpenAL names stay for the next start. Zero here
    // also makes Poll return at once.
    m_nCurrent = 0;
    m_nQueued = 0;
    m_bPlayIssued = false;
    m_nDecodeSize = 0;
    m_nChannels = 0;
    m_nRate = 0;
    m_nFormat = 0;
    m_nBlockAlign = 0;
    m_bOgg = false;
}
