/*
 * Creates two sources on the audio engine, starts a clip on the one that suits its type once both
 * are stopped, and then tells the button model about the play or stop.
 */
#include "CSoundPreview.h"

#include "CBrowserSheetModel.h"
#include "zelASource.h"
#include "zelAudioEngine.h"

namespace editor
{

CSoundPreview::CSoundPreview(CZelAudioEngine* engine, CBrowserSheetModel& buttons)
    : m_pEngine(engine), m_Buttons(buttons)
{
    // Without an engine both source pointers keep their null initialisers, which Play and
    // StopSources skip.
    if (m_pEngine == nullptr)
        return;
    m_pOggSource = m_pEngine->CreateSource();
    m_pOtherSource = m_pEngine->CreateSource();
}

CSoundPreview::~CSoundPreview()
{
    if (m_pEngine == nullptr)
        return;
    // Either source may be null by itself, so each is tested.
    for (CZelASource* source : {m_pOggSource, m_pOtherSource})
        if (source != nullptr)
            m_pEngine->DestroySource(source);
}

void CSoundPreview::Play(CZelASoundClip* clip)
{
    if (clip == nullptr)
        return;
    StopSources();
    CZelASource* source = clip->GetType() == ZEL_SOUNDCLIP_OGG ? m_pOggSource : m_pOtherSource;
    if (source != nullptr)
        source->PlaySoundClip(clip, 0);
    m_Buttons.OnPlayed();
}

void CSoundPreview::Stop()
{
    StopSources();
    m_Buttons.OnStopped();
}

void CSoundPreview::StopSources()
{
    for (CZelASource* source : {m_pOggSource, m_pOtherSource})
        if (source != nullptr)
            source->Stop();
}

} // namespace editor
