// The sound facade that game screens and the game core's bridge hold: forwards each call to the
// engine it was given. Every call needs an engine; owners test GetAudioEngine first.
#pragma once

#include "zelArray.h"
#include "zelAudioTypes.h"
#include "zelMathTypes.h"
#include "zelObject.h"

class CZelAudioEngine;
class CZelASoundClip;
class CZelASource;
class CZelStream;

class ZEL_API CZelAudioInterface : public CZelObject
{
public:
    // No engine yet.
    CZelAudioInterface();
    ~CZelAudioInterface() override;

    // Stores the engine (or null) without a reference.
    void SetAudioEngine(CZelAudioEngine* engine) { m_pEngine = engine; }
    CZelAudioEngine* GetAudioEngine() const { return m_pEngine; }

    virtual void sndInit();
    virtual void sndDestroy();
    virtual CZelASoundClip* sndLoadSoundClip(const char* name, ESoundClipType type, CZelStream* stream, ZELDWORD size,
                                             int reload);
    virtual void sndDestroySoundClip(CZelASoundClip* clip);
    virtual CZelASoundClip* sndGetSoundClip(const char* name);
    virtual CZelASource* sndCreateSource();
    virtual void sndDestroySource(CZelASource* source);
    virtual VTriple sndGetListenerPos();
    virtual void sndSetListenerPos(const VTriple& position);
    virtual void sndGetListenerOrientation(VTriple& at, VTriple& up);
    virtual void sndSetListenerOrientation(const VTriple& at, const VTriple& up);

protected:
    CZelAudioEngine* m_pEngine = nullptr;
};
