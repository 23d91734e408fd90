/*
 * Forwards each snd call to the attached engine and returns its result unchanged, keeping no audio
 * state of its own. The engine pointer is used without a check, so an engine has to be set before
 * the first of these calls.
 */
#include "zelAudioInterface.h"

#include "zelAudioEngine.h"

CZelAudioInterface::CZelAudioInterface() = default;

CZelAudioInterface::~CZelAudioInterface() = default;

void CZelAudioInterface::sndInit()
{
    m_pEngine->Init();
}

// Runs the engine's own teardown but leaves the pointer as it is, so the interface stays attached
// to the same engine object afterwards.
void CZelAudioInterface::sndDestroy()
{
    m_pEngine->Destroy();
}

CZelASoundClip* CZelAudioInterface::sndLoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream,
                                                     ZELDWORD size, int reload)
{
    return m_pEngine->LoadSoundClip(name, type, stream, size, reload);
}

void CZelAudioInterface::sndDestroySoundClip(CZelASoundClip* clip)
{
    m_pEngine->DestroySoundClip(clip);
}

CZelASoundClip* CZelAudioInterface::sndGetSoundClip(const char* name)
{
    return m_pEngine->GetSoundClip(name);
}

CZelASource* CZelAudioInterface::sndCreateSource()
{
    return m_pEngine->CreateSource();
}

void CZelAudioInterface::sndDestroySource(CZelASource* source)
{
    m_pEngine->DestroySource(source);
}

VTriple CZelAudioInterface::sndGetListenerPos()
{
    return m_pEngine->GetListenerPos();
}

void CZelAudioInterface::sndSetListenerPos(const VTriple& position)
{
    m_pEngine->SetListenerPos(position);
}

void CZelAudioInterface::sndGetListenerOrientation(VTriple& at, VTriple& up)
{
    m_pEngine->GetListenerOrientation(at, up);
}

void CZelAudioInterface::sndSetListenerOrientation(const VTriple& at, const VTriple& up)
{
    m_pEngine->SetListenerOrientation(at, up);
}
