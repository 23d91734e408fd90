/*
 * Moves the engine's OpenAL work onto one worker thread. Public calls pack their arguments into a
 * record on their own stack and hand it over with a message id through Send; RunWorker takes the
 * message, Serve carries it out, and results come back in the same record. After a message, or
 * after a second without one, the worker polls its live sources. The clip map, source list and
 * buffer pool are changed on the worker without a lock, so new code should reach them by message
 * too. Init has to run first, since Send refuses while there is no worker.
 */
#include "CZelAOpenALEngine.h"

#include <AL/alext.h>

#include <new>

#include "CZelAOpenALBuffer.h"
#include "CZelAOpenALSoundClip.h"
#include "CZelAOpenALSource.h"
#include "ZelAClipReader.h"
#include "zelModule.h"

namespace
{

// The worker waits this long for a request before it polls the sources anyway.
constexpr int kPollSeconds = 1;
// Init waits this long for the worker to open the device.
constexpr int kReadySeconds = 100;
// Logged once by Init when no sound device could be opened.
constexpr const char* kNoSoundText = "No sound device could be opened: the game runs without sound.";
// Frames a loopback render mixes between two polls.
constexpr int kRenderPeriod = 1024;

// The records below live on the caller's stack and hold borrowed pointers, so a send must not
// return before the worker has finished with them. Here result starts null and stays null if
// nobody serves the request.
struct LoadSoundClipThreadParam
{
    const char* name;
    ESoundClipType type;
    CZelStream* stream;
    ZELDWORD size;
    int reload;
    CZelASoundClip* result;
};

struct PlaySoundClipThreadParam
{
    CZelAOpenALSource* source;
    CZelASoundClip* clip;
    int loop;
};

struct SetSoundClipNameThreadParam
{
    CZelAOpenALSoundClip* clip;
    const char* name;
};

// Holds its own list, already narrowed to this driver's clips, so the worker needs no further type
// checks.
struct PlaySoundTrackThreadParam
{
    CZelAOpenALSource* source;
    T_ZELArray<CZelAOpenALSoundClip*> clips;
    int flags;
};

struct SetSourceValueThreadParam
{
    CZelAOpenALSource* source;
    float value;
};

struct SetSourcePositionThreadParam
{
    CZelAOpenALSource* source;
    float position[3];
};

// Samples must have room for two floats per frame, because the loopback device is opened as stereo
// float.
struct RenderThreadParam
{
    float* samples;
    int frames;
    int result;
};

struct CallThreadParam
{
    void (*function)(void*);
    void* data;
};

// Clips and sources arrive as interface pointers: only this driver's own are served.
CZelAOpenALSoundClip* AsDriverClip(CZelASoundClip* clip)
{
    // Null in gives null out, so one test by the caller covers both a missing clip and a foreign
    // one.
    return dynamic_cast<CZelAOpenALSoundClip*>(clip);
}

CZelAOpenALSource* AsDriverSource(CZelASource* source)
{
    return dynamic_cast<CZelAOpenALSource*>(source);
}

} // namespace

CZelAOpenALEngine::CZelAOpenALEngine()
{
    m_hReady = zelCreateEvent();
}

CZelAOpenALEngine::~CZelAOpenALEngine()
{
    // Stops the worker before the event it signals is destroyed; after an earlier Destroy there is
    // no worker left to stop.
    Destroy();
    zelDestroyEvent(&m_hReady);
}

const char* CZelAOpenALEngine::GetSupportedAudioFormats()
{
    // Label and pattern alternate, split by bars, and a double bar ends the list.
    return "Audio files (.wav;.ogg)|*.wav;*.ogg|Wave Files (.wav)|*.wav|Ogg Vorbis Files (.ogg)|*.ogg||";
}

// Takes effect at the next Init, because the worker reads the name once as it starts. Null is
// stored as an empty name, which selects ZEL_VORBIS_LIBRARY.
void CZelAOpenALEngine::SetDecoderLibraryName(const char* name)
{
    m_strDecoderName = name ? name : "";
}

// Call it before Init: OpenDevice reads the frequency once per worker. A value of 0 or less
// selects the real default device.
void CZelAOpenALEngine::UseLoopbackDevice(int frequency)
{
    m_nLoopbackFrequency = frequency;
}

void CZelAOpenALEngine::Init()
{
    CZelAudioEngine::Init();
    // A second Init while the worker runs changes nothing here: device and event stay as they are.
    if (m_pWorker)
        return;
    // An engine started again after Destroy waits for its new worker, not the old signal.
    zelDestroyEvent(&m_hReady);
    m_hReady = zelCreateEvent();
    // The worker reads m_pWorker for its messages: store it before the thread runs.
    m_pWorker = zelCreateThread(&CZelAOpenALEngine::WorkerProc, this, false, false);
    if (!m_pWorker)
        return;
    m_pWorker->Begin();
    zelWaitEvent(&m_hReady, kReadySeconds);
    // The worker opened the device before it signalled: without one the game runs silent, and
    // the player's log says so once.
    if (!HasContext())
        Log(CZelString(kNoSoundText), ZEL_MSG_WARNING, ZEL_PRI_NORMAL);
}

void CZelAOpenALEngine::Destroy()
{
    CZelAudioEngine::Destroy();
    if (!m_pWorker)
        return;
    zelDestroyThread(m_pWorker);
    // From here on Send returns false, and a later Init may start a new worker.
    m_pWorker = nullptr;
}

// Returns false only when there is no worker. True means the message was passed on, not that it
// had an effect: Serve skips playback requests when there is no context.
bool CZelAOpenALEngine::Send(int id, void* data)
{
    if (!m_pWorker)
        return false;
    m_pWorker->SendThreadMessage(id, data);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Requests

CZelASoundClip* CZelAOpenALEngine::LoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream,
                                                 ZELDWORD size, int reload)
{
    // With a name that is already loaded, the worker returns the existing clip and ignores the
    // stream unless reload is set.
    LoadSoundClipThreadParam param{name, type, stream, size, reload, nullptr};
    Send(MSG_LOAD_CLIP, &param);
    return param.result;
}

void CZelAOpenALEngine::DestroySoundClip(CZelASoundClip* clip)
{
    // With no worker the request is dropped; the departing worker has already released the clips
    // in its owned list.
    Send(MSG_DESTROY_CLIP, clip);
}

CZelASource* CZelAOpenALEngine::CreateSource()
{
    CZelAOpenALSource* source = nullptr;
    // The worker writes the new pointer straight into this local, so it must be a
    // CZelAOpenALSource pointer and not the interface type. Without a worker it stays null.
    Send(MSG_CREATE_SOURCE, &source);
    return source;
}

void CZelAOpenALEngine::DestroySource(CZelASource* source)
{
    if (Send(MSG_DESTROY_SOURCE, source))
        return;
    // The worker has gone, and the device with it: the source has no OpenAL state left.
    if (CZelAOpenALSource* own = AsDriverSource(source))
        own->Release();
}

void CZelAOpenALEngine::SetListenerPos(const VTriple& position)
{
    // An unchanged position costs no trip to the worker. The comparison is exact, so even the
    // smallest move is sent.
    if (position.x == m_vListenerPos.x && position.y == m_vListenerPos.y && position.z == m_vListenerPos.z)
        return;
    CZelAudioEngine::SetListenerPos(position);
    float values[3] = {position.x, position.y, position.z};
    Send(MSG_LISTENER_POS, values);
}

void CZelAOpenALEngine::SetListenerOrientation(const VTriple& at, const VTriple& up)
{
    const auto same = [](const VTriple& a, const VTriple& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (same(at, m_vListenerAt) && same(up, m_vListenerUp))
        return;
    CZelAudioEngine::SetListenerOrientation(at, up);
    // OpenAL expects the six floats in this order, the forward vector first and then up.
    float values[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    Send(MSG_LISTENER_ORIENTATION, values);
}

void CZelAOpenALEngine::StopSoundSource(CZelASource* source)
{
    Send(MSG_STOP_SOURCE, source);
}

void CZelAOpenALEngine::StopAllSounds()
{
    Send(MSG_STOP_ALL, nullptr);
}

void CZelAOpenALEngine::PlaySoundClip(CZelAOpenALSource* source, CZelASoundClip* clip, int loop)
{
    PlaySoundClipThreadParam param{source, clip, loop};
    Send(MSG_PLAY_CLIP, &param);
}

void CZelAOpenALEngine::PlaySoundTrack(CZelAOpenALSource* source, const T_ZELArray<CZelASoundClip*>& clips, int flags)
{
    // The list is filtered on the calling thread; if no entry survives, the worker starts nothing.
    PlaySoundTrackThreadParam param{source, {}, flags};
    for (ZELDWORD i = 0; i < clips.GetSize(); ++i)
    {
        // A list entry that is not this driver's clip cannot be streamed: it is left out.
        if (CZelAOpenALSoundClip* clip = AsDriverClip(clips[i]))
            param.clips.Add(clip);
    }
    Send(MSG_PLAY_TRACK, &param);
}

void CZelAOpenALEngine::SetSoundClipName(CZelAOpenALSoundClip* clip, const char* name)
{
    SetSoundClipNameThreadParam param{clip, name};
    Send(MSG_RENAME_CLIP, &param);
}

void CZelAOpenALEngine::SetSourceGain(CZelAOpenALSource* source, float gain)
{
    SetSourceValueThreadParam param{source, gain};
    Send(MSG_SOURCE_GAIN, &param);
}

void CZelAOpenALEngine::SetSourcePitch(CZelAOpenALSource* source, float pitch)
{
    SetSourceValueThreadParam param{source, pitch};
    Send(MSG_SOURCE_PITCH, &param);
}

void CZelAOpenALEngine::SetSourcePosition(CZelAOpenALSource* source, const VTriple& position)
{
    SetSourcePositionThreadParam param{source, {position.x, position.y, position.z}};
    Send(MSG_SOURCE_POSITION, &param);
}

// Returns the frames rendered: all that were asked for, or 0 without a worker, a context, a
// loopback device, a sample buffer or a positive count.
int CZelAOpenALEngine::RenderLoopback(float* samples, int frames)
{
    RenderThreadParam param{samples, frames, 0};
    Send(MSG_RENDER, &param);
    return param.result;
}

// Runs the function between two polls on the thread that made the context current. It is called
// even when no device could be opened, so the function must not assume a context.
void CZelAOpenALEngine::CallOnWorker(void (*function)(void* data), void* data)
{
    CallThreadParam param{function, data};
    Send(MSG_CALL, &param);
}

const ov_callbacks& CZelAOpenALEngine::GetOggCallbacks() const
{
    return ZelAClipReader::Callbacks();
}

// ---------------------------------------------------------------------------------------------
// Worker

ZELDWORD CZelAOpenALEngine::WorkerProc(void* data)
{
    zelSetThreadName(zelGetCurrentThreadID(), "Audio Polling Thread");
    // The void pointer is the engine that Init passed to zelCreateThread.
    static_cast<CZelAOpenALEngine*>(data)->RunWorker();
    return 0;
}

// Leaves m_pContext null on any failure, and Serve takes that as the sign to run silent. A failed
// loopback request does not fall back to the real device.
void CZelAOpenALEngine::OpenDevice()
{
    if (m_nLoopbackFrequency > 0)
    {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_pRenderSamples = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
        // Both extension functions are needed: a loopback device that cannot be rendered would
        // never advance its streams.
        m_pDevice = open && m_pRenderSamples ? open(nullptr) : nullptr;
        if (m_pDevice)
        {
            // Stereo float is fixed here, and the MSG_RENDER case relies on it when it steps
            // through the sample buffer.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         m_nLoopbackFrequency,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         0};
            m_pContext = alcCreateContext(m_pDevice, attributes);
        }
    }
    else
    {
        m_pDevice = alcOpenDevice(nullptr);
        if (m_pDevice)
            m_pContext = alcCreateContext(m_pDevice, nullptr);
    }
    if (m_pContext)
        alcMakeContextCurrent(m_pContext);
}

// The order matters: a context has to stop being current before it is destroyed, and a device
// cannot be closed while it still has contexts. The two tests are separate because a device may
// have opened without yielding a context.
void CZelAOpenALEngine::CloseDevice()
{
    if (m_pContext)
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_pContext);
        m_pContext = nullptr;
    }
    if (m_pDevice)
    {
        alcCloseDevice(m_pDevice);
        m_pDevice = nullptr;
    }
}

void CZelAOpenALEngine::RunWorker()
{
    // Settled before the ready signal, so Init does not return on that signal with the decoder
    // state still open.
    m_nOggAvailable =
        m_Vorbis.Load(m_strDecoderName.GetLength() > 0 ? m_strDecoderName.GetString() : ZEL_VORBIS_LIBRARY) ? 1 : 0;
    OpenDevice();
    // Signalled on failure too; otherwise Init would sit out its full 100 second wait on a machine
    // without sound.
    zelSetEvent(&m_hReady);

    for (;;)
    {
        int id = 0;
        void* data = nullptr;
        // A result of -2 ends the loop and 0 brings a message; with any other result the worker
        // only polls.
        const int got = m_pWorker ? m_pWorker->GetThreadMessage(&id, &data, kPollSeconds) : -2;
        if (got == -2)
            break;
        if (got == 0)
            Serve(id, data);
        PollSources();
    }

    // The live sources belong to their creators: they only lose their OpenAL state here.
    for (ZELDWORD i = 0; i < m_aLiveSources.GetSize(); ++i)
        m_aLiveSources[i]->ReleaseDevice();
    m_aLiveSources.Clear();
    // Buffers go after the sources, since OpenAL refuses to delete one that is still queued, and
    // before CloseDevice, since deleting needs the context. Each leaves the pool before its
    // release, so the pool holds no dead pointer.
    while (m_aBufferPool.GetSize() > 0)
    {
        CZelAOpenALBuffer* buffer = m_aBufferPool[0];
        m_aBufferPool.RemoveAt(0);
        buffer->Release();
    }
    for (ZELDWORD i = 0; i < m_aOwnedClips.GetSize(); ++i)
        m_aOwnedClips[i]->Release();
    m_aOwnedClips.Clear();
    m_mapClips.Clear();
    CloseDevice();
    m_Vorbis.Unload();
    m_nOggAvailable = 0;
}

void CZelAOpenALEngine::PollSources()
{
    for (ZELDWORD i = 0; i < m_aLiveSources.GetSize(); ++i)
        m_aLiveSources[i]->Poll();
}

void CZelAOpenALEngine::Serve(int id, void* data)
{
    // Clips and sources are created and destroyed with or without a context; playback, listener
    // and render requests need one.
    const bool device = m_pContext != nullptr;
    switch (id)
    {
    case MSG_LOAD_CLIP:
    {
        auto* param = static_cast<LoadSoundClipThreadParam*>(data);
        CZelASoundClip* existing = GetSoundClip(param->name);
        if (!existing)
        {
            auto* clip = new CZelAOpenALSoundClip(this, param->type, param->stream, param->size);
            if (clip && param->name)
            {
                // Only a named clip enters the map and the owned list; an unnamed one cannot be
                // found by a later load.
                clip->SetName(param->name);
                m_mapClips.SetAt(CZelString(param->name), clip);
                m_aOwnedClips.Add(clip);
            }
            param->result = clip;
        }
        else
        {
            if (param->reload)
            {
                // Reloading refills the same object, so pointers already handed out stay valid.
                existing->Clear();
                existing->Load(param->type, param->stream, param->size);
            }
            param->result = existing;
        }
        break;
    }
    case MSG_PLAY_CLIP:
    {
        auto* param = static_cast<PlaySoundClipThreadParam*>(data);
        if (device && param->source && param->clip)
            if (CZelAOpenALSoundClip* clip = AsDriverClip(param->clip))
                param->source->StartClip(clip, param->loop);
        break;
    }
    case MSG_STOP_SOURCE:
        // The pointer was sent as CZelASource, so it is cast back to exactly that type before the
        // dynamic cast to the driver's class.
        if (device && data)
            if (CZelAOpenALSource* source = AsDriverSource(static_cast<CZelASource*>(data)))
                source->StopPlayback();
        break;
    case MSG_RENAME_CLIP:
    {
        auto* param = static_cast<SetSoundClipNameThreadParam*>(data);
        if (!param->clip)
            break;
        // The old name is cleared only if it still leads to this clip, as another clip may have
        // taken it since. Renaming "a" to "b" leaves "a" mapped to null and "b" to the clip; a
        // null name just takes the clip out of the map.
        CZelASoundClip* mapped = GetSoundClip(param->clip->GetName());
        if (mapped == param->clip)
            m_mapClips.SetAt(CZelString(param->clip->GetName()), nullptr);
        param->clip->SetName(param->name);
        if (param->name)
            m_mapClips.SetAt(CZelString(param->name), param->clip);
        break;
    }
    case MSG_DESTROY_CLIP:
    {
        CZelAOpenALSoundClip* clip = AsDriverClip(static_cast<CZelASoundClip*>(data));
        if (!clip)
            break;
        // The same ownership test as in a rename: a different clip now using this name keeps its
        // entry.
        if (GetSoundClip(clip->GetName()) == clip)
            m_mapClips.SetAt(CZelString(clip->GetName()), nullptr);
        m_aOwnedClips.EnsureNotExists(clip);
        // A track list keeps no reference on its entries: a later turn must not reach this clip.
        for (ZELDWORD i = 0; i < m_aLiveSources.GetSize(); ++i)
            m_aLiveSources[i]->ForgetClip(clip);
        clip->Release();
        break;
    }
    case MSG_CREATE_SOURCE:
    {
        auto* source = new CZelAOpenALSource(this);
        if (source)
            m_aLiveSources.Add(source);
        *static_cast<CZelAOpenALSource**>(data) = source;
        break;
    }
    case MSG_DESTROY_SOURCE:
    {
        CZelAOpenALSource* source = AsDriverSource(static_cast<CZelASource*>(data));
        if (!source)
            break;
        // The source leaves the live list before its release, so the poll that follows this
        // message cannot touch it.
        for (ZELDWORD i = 0; i < m_aLiveSources.GetSize(); ++i)
        {
            if (m_aLiveSources[i] == source)
            {
                m_aLiveSources.RemoveAt(i);
                break;
            }
        }
        source->StopPlayback();
        source->Release();
        break;
    }
    case MSG_PLAY_TRACK:
    {
        auto* param = static_cast<PlaySoundTrackThreadParam*>(data);
        if (device && param->source && param->clips.GetSize() > 0)
            param->source->StartTrack(param->clips, param->flags);
        break;
    }
    case MSG_LISTENER_POS:
        if (device)
            alListenerfv(AL_POSITION, static_cast<const float*>(data));
        break;
    case MSG_LISTENER_ORIENTATION:
        if (device)
            alListenerfv(AL_ORIENTATION, static_cast<const float*>(data));
        break;
    case MSG_SOURCE_GAIN:
    case MSG_SOURCE_PITCH:
    {
        auto* param = static_cast<SetSourceValueThreadParam*>(data);
        // A source without a current OpenAL source is skipped, so the value is not applied to
        // OpenAL by this request.
        if (device && param->source && param->source->GetCurrentALSource())
            alSourcef(param->source->GetCurrentALSource(), id == MSG_SOURCE_GAIN ? AL_GAIN : AL_PITCH, param->value);
        break;
    }
    case MSG_STOP_ALL:
        if (device)
            for (ZELDWORD i = 0; i < m_aLiveSources.GetSize(); ++i)
                m_aLiveSources[i]->StopPlayback();
        break;
    case MSG_SOURCE_POSITION:
    {
        auto* param = static_cast<SetSourcePositionThreadParam*>(data);
        if (device && param->source && param->source->GetCurrentALSource())
            alSourcefv(param->source->GetCurrentALSource(), AL_POSITION, param->position);
        break;
    }
    case MSG_RENDER:
    {
        auto* param = static_cast<RenderThreadParam*>(data);
        if (device && m_nLoopbackFrequency > 0 && param->samples && param->frames > 0)
        {
            // A device mixes on its own while the worker polls; a long render is cut into
            // device-sized periods with a poll between them, so streams refill as they would.
            auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_pRenderSamples);
            for (int done = 0; done < param->frames;)
            {
                // A request of 4410 frames becomes four periods of 1024 and one of 314, with four
                // polls between them; RunWorker polls after the last one. The offset is doubled
                // because a frame is two floats.
                const int n = param->frames - done < kRenderPeriod ? param->frames - done : kRenderPeriod;
                render(m_pDevice, param->samples + std::size_t(done) * 2, n);
                done += n;
                if (done < param->frames)
                    PollSources();
            }
            param->result = param->frames;
        }
        break;
    }
    case MSG_CALL:
    {
        auto* param = static_cast<CallThreadParam*>(data);
        if (param->function)
            param->function(param->data);
        break;
    }
    default: break;
    }
}

// Fills the array with free buffers of the right channel count, then makes new ones for the rest.
// Asking for 4 mono buffers with 2 free in the pool reuses those 2 and creates 2. Returns how many
// were handed out.
int CZelAOpenALEngine::RequestBuffers(int count, CZelAOpenALBuffer** buffers, int channels)
{
    if (count <= 0)
        return 0;
    int handed = 0;
    for (ZELDWORD i = 0; i < m_aBufferPool.GetSize() && handed < count; ++i)
    {
        CZelAOpenALBuffer* buffer = m_aBufferPool[i];
        // Nothing is marked as lent here: the caller has to set the owner before the next request,
        // or the same buffers are handed out again.
        if (!buffer->GetOwner() && buffer->GetChannels() == channels)
            buffers[handed++] = buffer;
    }
    while (handed < count)
    {
        auto* buffer = new CZelAOpenALBuffer(this, channels);
        if (!buffer)
            break;
        // New buffers join the pool at once, so a later request can reuse them when they have no
        // owner.
        m_aBufferPool.Add(buffer);
        buffers[handed++] = buffer;
    }
    return handed;
}
