// The level intro screen ("LevelIntro"): between loading a puzzle and playing it. It starts the
// level's run, calls the level's "OnIntroBegin" handler, flies the level's fly-by path while the
// objects the player may handle and the dominoes pulse, shows the level's name for five seconds
// and "Press any button to skip this intro...", and hands the level to "MainPlay" when the fly-by
// ends, when the player presses an unmapped key, a special key or a mouse button, when the level's
// script calls EndIntro, or at once when the engine property "skipintro" is set to anything but
// "0". On its way out it calls "OnIntroEnd" and gives its camera to the play screen.
#pragma once

#include <cstdint>

#include "TxgBase.h"
#include "TxoCheckpointMgr.h"

class CTxCheckpoint;
class CTxWorldObject;
class CTxZelScriptingModule;

class TX_API CTxgLevelIntro : public CTxgBase
{
public:
    CTxgLevelIntro();

    void Init(CZelGameInitParam* param) override;
    void Destroy() override;
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnMouseBtnDown(EZelMouseButton button, int x, int y) override;
    void OnSpecialKeyDown(ZELLONG key) override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;

    // The intro ends at the next frame's end test.
    void MarkIntroEnded() { m_bSkip = 1; }
    int IsIntroEnded() const { return m_bSkip; }
    CTxCheckpoint* GetCurrentCheckpoint() const { return m_CheckpointMgr.GetCurrentCheckpoint(); }
    std::int64_t GetElapsed() const { return m_nElapsed; }
    std::int64_t GetFrames() const { return m_nFrames; }
    int IsFading() const { return m_bFading; }
    int HasBeginHandler() const { return m_bHasBeginHandler; }
    int HasEndHandler() const { return m_bHasEndHandler; }

protected:
    // The pulsing highlights of the objects the player may handle and of the dominoes.
    void RenderHighlights();
    void RenderHighlightObject(CTxWorldObject* object);

private:
    // Calls the level's handler with the level as its one argument; errors are logged.
    void CallHandler(const CZelString& name, int results);

    CTxZelScriptingModule* m_pScripting = nullptr;
    CTxoCheckpointMgr m_CheckpointMgr;
    int m_bSkip = 0;
    std::int64_t m_nFadeLeft = 0;
    int m_bFading = 0;
    std::int64_t m_nElapsed = 0;
    std::int64_t m_nFrames = 0;
    int m_bHasBeginHandler = 0;
    CZelString m_strBeginHandler;
    int m_bHasEndHandler = 0;
    CZelString m_strEndHandler;
};
