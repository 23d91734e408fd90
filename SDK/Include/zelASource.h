// A sound source: plays one clip (or a list of clips) at a position in the world.
//
// A driver implements playing. A play request on a source that still plays is ignored: the
// engine's round-robin pool relies on it. Gain, pitch and position reach a playing sound only, so
// callers set them after starting playback (the position is also kept here).
#pragma once

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelObject.h"

class CZelAudioEngine;
class CZelASoundClip;

class ZEL_API CZelASource : public CZelObject
{
public:
    // The engine is not stored: the driver's source keeps its own. The position is the origin.
    explicit CZelASource(CZelAudioEngine* engine);
    ~CZelASource() override;

    // The base keeps neither gain nor pitch and does nothing.
    virtual void SetGain(float gain);
    virtual void SetPitch(float pitch);
    virtual VTriple GetPosition() const;
    virtual void SetPosition(const VTriple& position);
    // Plays the clip once, or without end when loop is non-zero.
    virtual void PlaySoundClip(CZelASoundClip* clip, int loop) = 0;
    // Plays the clips one after another, the list repeating until Stop; flags bit 0 shuffles the
    // list once at the start. The list is copied.
    virtual void PlaySoundTrack(const T_ZELArray<CZelASoundClip*>& clips, int flags) = 0;
    virtual void Stop() = 0;
    // Non-zero while a clip is attached to the source.
    virtual int IsPlaying() = 0;

protected:
    VTriple m_vPosition{0.0f, 0.0f, 0.0f};
};
