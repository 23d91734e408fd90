// A source of the OpenAL driver: streams its clip into four pooled OpenAL buffers that the audio
// thread refills on every poll, loops through its byte reader, and can play a list of clips one
// after another without end.
//
// The operations of CZelASource only store, read or send requests; everything else runs on the
// audio thread. A source is ended through the engine's DestroySource, never by a plain Release.
#pragma once

#include <AL/al.h>

#include <atomic>

#include "ZelAClipReader.h"
#include "ZelVorbisLibrary.h"
#include "zelASource.h"
#include "zelArray.h"

class CZelAOpenALBuffer;
class CZelAOpenALEngine;
class CZelAOpenALSoundClip;

class CZelAOpenALSource : public CZelASource
{
public:
    static constexpr int kStreamBuffers = 4;

    explicit CZelAOpenALSource(CZelAOpenALEngine* engine);
    // Deletes the OpenAL sources (audio thread, or after the device has gone).
    ~CZelAOpenALSource() override;

    // Sent to the audio thread every time; they reach a playing sound only.
    void SetGain(float gain) override;
    void SetPitch(float pitch) override;
    // Stores the position and sends it when it changed.
    void SetPosition(const VTriple& position) override;
    void PlaySoundClip(CZelASoundClip* clip, int loop) override;
    void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>& clips, int flags) override;
    void Stop() override;
    int IsPlaying() override { return m_bAttached.load() ? 1 : 0; }

    // Audio thread.
    void StartClip(CZelAOpenALSoundClip* clip, int loop);
    void StartTrack(const T_ZELArray<CZelAOpenALSoundClip*>& clips, int flags);
    void StopPlayback();
    void Poll();
    void AttachClip(CZelAOpenALSoundClip* clip);
    bool StartWaveStream();
    bool StartOggStream();
    ZELDWORD DecodeOgg();
    // Stops and deletes the OpenAL sources before the context goes; the object lives on silent.
    void ReleaseDevice();
    // Takes a clip that is being destroyed out of the track list.
    void ForgetClip(CZelAOpenALSoundClip* clip);

    // The byte reader over the attached clip's data.
    std::size_t ReadData(void* destination, std::size_t size, std::size_t count)
    {
        return m_Reader.Read(destination, size, count);
    }
    int SeekData(std::int64_t offset, int origin) { return m_Reader.Seek(offset, origin); }
    std::int64_t TellData() const { return m_Reader.Tell(); }

    // The OpenAL source in use, 0 when idle (audio thread).
    ALuint GetCurrentALSource() const { return m_nCurrent; }
    CZelAOpenALSoundClip* GetClip() const { return m_pClip; }
    const T_ZELArray<CZelAOpenALBuffer*>& GetBuffers() const { return m_aBuffers; }
    ZELDWORD GetTrackIndex() const { return m_nTrackIndex; }

private:
    // The mono or the multichannel OpenAL source, made on first use; 0 when none could be had.
    ALuint TakeALSource(bool mono);
    // Takes the clip's data for this stream; false when it cannot be had.
    bool HoldContent();
    void ReleaseContent();
    // Starts the Ogg stream of the track entry at the index; false leaves the source stopped.
    bool StartTrackEntry(ZELDWORD index);
    // The next stretch of PCM bytes, whole frames, in place in the clip's data.
    ZELDWORD ReadWave(const unsigned char*& bytes);
    bool IsOggStream() const { return m_bOgg; }

    CZelAOpenALEngine* m_pEngine;
    T_ZELArray<CZelAOpenALSoundClip*> m_aTrack;
    ZELDWORD m_nTrackIndex = 0;
    CZelAOpenALSoundClip* m_pClip = nullptr;
    std::atomic<bool> m_bAttached{false};
    bool m_bHoldsContent = false;
    T_ZELArray<CZelAOpenALBuffer*> m_aBuffers;
    ZelAClipReader m_Reader;

    bool m_bOgg = false;
    OggVorbis_File m_Ogg{};
    bool m_bOggOpen = false;
    unsigned char* m_pDecode = nullptr;
    ZELDWORD m_nDecodeSize = 0;
    int m_nChannels = 0;
    ZELDWORD m_nRate = 0;
    ALenum m_nFormat = 0;

    // Bytes handed to OpenAL per WAV buffer (one second); they are read in place from the clip,
    // except that a looping clip shorter than that is repeated into a buffer of its own, so that
    // four buffers still cover the gap between two polls.
    ZELDWORD m_nWaveBufferSize = 0;
    unsigned char* m_pLoopBuffer = nullptr;
    ZELDWORD m_nBlockAlign = 0;

    int m_bLoop = 0;
    // Buffers this stream has queued on its OpenAL source, and whether it was told to play: a
    // poll that finds nothing processed on such a source knows it still plays.
    int m_nQueued = 0;
    bool m_bPlayIssued = false;
    ALuint m_nMonoSource = 0;
    ALuint m_nMultiSource = 0;
    ALuint m_nCurrent = 0;
};
