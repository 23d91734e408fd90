// The sound browser's preview: two sources of the audio engine, one for Ogg Vorbis clips and one
// for every other kind, and the play and stop buttons' state (CBrowserSheetModel). Playing stops
// both sources first, so a clip started on one source ends the clip playing on the other. A clip
// that ends by itself leaves stop enabled until it is pressed. Without an engine, or when the
// engine gives no source, nothing plays and the buttons still follow the presses.
// Interface thread only; playback itself runs on the audio engine's thread.
#pragma once

class CZelASource;
class CZelASoundClip;
class CZelAudioEngine;

namespace editor
{

class CBrowserSheetModel;

class CSoundPreview
{
public:
    // The engine outlives the preview; null: no sound.
    CSoundPreview(CZelAudioEngine* engine, CBrowserSheetModel& buttons);
    ~CSoundPreview();
    CSoundPreview(const CSoundPreview&) = delete;
    CSoundPreview& operator=(const CSoundPreview&) = delete;

    // Plays the clip once; null does nothing (play is disabled without a selected clip).
    void Play(CZelASoundClip* clip);
    void Stop();

private:
    void StopSources();

    CZelAudioEngine* m_pEngine;
    CBrowserSheetModel& m_Buttons;
    CZelASource* m_pOggSource = nullptr;   // the engine's, given back by the destructor
    CZelASource* m_pOtherSource = nullptr; // the engine's, given back by the destructor
};

} // namespace editor
