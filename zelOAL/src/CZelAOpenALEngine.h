// The audio engine over OpenAL. One worker thread, "Audio Polling Thread", makes every OpenAL and
// decoder call: each public operation fills a request, hands it to the worker and returns once
// the worker has served it. Between requests, and at least once a second, the worker polls every
// live source so that streams are refilled.
//
// Two seams serve the tests and benchmarks (not game settings), both set before Init: the decoder
// library's file name, and a loopback device (ALC_SOFT_loopback, stereo float) in place of the
// default device, whose output RenderLoopback hands back.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "ZelVorbisLibrary.h"
#include "zelAudioEngine.h"
#include "zelString.h"
#include "zelSync.h"
#include "zelThread.h"

class CZelAOpenALBuffer;
class CZelAOpenALSoundClip;
class CZelAOpenALSource;

class CZelAOpenALEngine : public CZelAudioEngine
{
public:
    // Request ids of the worker.
    enum EMessage
    {
        MSG_LOAD_CLIP = 257,
        MSG_PLAY_CLIP = 258,
        MSG_STOP_SOURCE = 259,
        MSG_RENAME_CLIP = 260,
        MSG_DESTROY_CLIP = 261,
        MSG_CREATE_SOURCE = 262,
        MSG_DESTROY_SOURCE = 263,
        MSG_PLAY_TRACK = 264,
        MSG_LISTENER_POS = 265,
        MSG_LISTENER_ORIENTATION = 266,
        MSG_SOURCE_GAIN = 267,
        MSG_STOP_ALL = 268,
        MSG_SOURCE_PITCH = 269,
        MSG_SOURCE_POSITION = 270,
        // Seams for tests and benchmarks.
        MSG_RENDER = 271,
        MSG_CALL = 272,
    };

    CZelAOpenALEngine();
    ~CZelAOpenALEngine() override;

    const char* GetSupportedAudioFormats() override;
    // Starts the worker and returns once it has opened (or failed to open) the device.
    void Init() override;
    // Destroys the pooled sources, ends the worker (which closes the device); a second call does
    // nothing more.
    void Destroy() override;
    CZelASoundClip* LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                  int reload) override;
    void DestroySoundClip(CZelASoundClip* clip) override;
    CZelASource* CreateSource() override;
    void DestroySource(CZelASource* source) override;
    void SetListenerPos(const VTriple& position) override;
    void SetListenerOrientation(const VTriple& at, const VTriple& up) override;
    void StopSoundSource(CZelASource* source) override;
    void StopAllSounds() override;

    // Used by the driver's sources and clips.
    using CZelAudioEngine::PlaySoundClip;
    void PlaySoundClip(CZelAOpenALSource* source, CZelASoundClip* clip, int loop);
    void PlaySoundTrack(CZelAOpenALSource* source, const T_ZELArray<CZelASoundClip*>& clips, int flags);
    void SetSoundClipName(CZelAOpenALSoundClip* clip, const char* name);
    void SetSourceGain(CZelAOpenALSource* source, float gain);
    void SetSourcePitch(CZelAOpenALSource* source, float pitch);
    void SetSourcePosition(CZelAOpenALSource* source, const VTriple& position);

    // Audio thread: hands out count free buffers made for the channel count, making new ones as
    // needed; returns the count.
    int RequestBuffers(int count, CZelAOpenALBuffer** buffers, int channels);
    const ov_callbacks& GetOggCallbacks() const;
    const ZelVorbisLibrary& GetVorbis() const { return m_Vorbis; }
    int IsOggAvailable() const { return m_nOggAvailable; }

    // Seams (before Init). The decoder's file name; null restores the default.
    void SetDecoderLibraryName(const char* name);
    // Opens a loopback device rendering stereo float at the rate, HRTF off.
    void UseLoopbackDevice(int frequency);
    // Renders frames of the loopback device (two floats a frame) on the worker, polling the
    // sources after every 1024 frames and, as after any request, at the end. Returns the frames
    // rendered, 0 without a loopback device.
    int RenderLoopback(float* samples, int frames);
    // Runs the function on the worker between requests (OpenAL state is readable there).
    void CallOnWorker(void (*function)(void* data), void* data);

    // Set once the worker is ready (read after Init).
    bool HasDevice() const { return m_pDevice != nullptr; }
    bool HasContext() const { return m_pContext != nullptr; }
    // The live sources and the buffer pool; read them on the worker (CallOnWorker).
    const T_ZELArray<CZelAOpenALSource*>& GetLiveSources() const { return m_aLiveSources; }
    const T_ZELArray<CZelAOpenALBuffer*>& GetBufferPool() const { return m_aBufferPool; }

private:
    static ZELDWORD WorkerProc(void* data);
    void RunWorker();
    void OpenDevice();
    void CloseDevice();
    void Serve(int id, void* data);
    void PollSources();
    // Hands a request to the worker; false when no worker runs.
    bool Send(int id, void* data);

    CZELThread* m_pWorker = nullptr;
    ZELEVENT m_hReady = nullptr;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    T_ZELArray<CZelAOpenALSource*> m_aLiveSources;
    T_ZELArray<CZelAOpenALBuffer*> m_aBufferPool;
    // Clips made under a name: the engine's references, released when the worker ends.
    T_ZELArray<CZelAOpenALSoundClip*> m_aOwnedClips;
    int m_nOggAvailable = 0;
    ZelVorbisLibrary m_Vorbis;

    CZelString m_strDecoderName;
    int m_nLoopbackFrequency = 0;
    void* m_pRenderSamples = nullptr; // alcRenderSamplesSOFT
};
