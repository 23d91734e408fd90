// The lose screen ("LoseGame"): follows a lost puzzle. The level stays on screen and keeps moving
// behind "LoseGameMenu" (Try Again, Start Over, Submit Feedback, Load Game, Level Select, Main
// Menu), which cannot be closed: Escape is swallowed and a closed menu is pushed again on the next
// frame. A loss writes nothing into the profile. Main thread only.
#pragma once

#include "TxgBase.h"

class CTxgMainPlayScreen;
class CZelASource;

class TX_API CTxgLose : public CTxgBase
{
public:
    CTxgLose();

    void Init(CZelGameInitParam* param) override { BindVideo(param); }
    void Destroy() override { CTxgBase::Destroy(); }
    void Activate(CZelGameActivateParam* param) override;
    void Deactivate() override;
    void Action(CZelGameFrameParam* frame) override;
    void Render() override;
    void OnCharDown(unsigned char c, EZelKeyboardState state) override;
    int OnConsoleRecv(CZelEngine* engine, CZelConsole* console, const void* data, EZelConMsgFormat format,
                      EZelConMsgType type, EZelConMsgPriority priority, void* userData) override;

    // Try Again: the profile's last saved game through the loader (every screen cleared) when that
    // save held a puzzle and its file is still there, else the restart screen.
    void TryAgain();

    CTxgMainPlayScreen* GetMainPlay() const { return m_pMainPlay; }

private:
    // Ends and destroys the level, then goes to the named screen.
    void EndLevelAndGo(const char* name);

    CTxgMainPlayScreen* m_pMainPlay = nullptr;
    CZelASource* m_pLoseSound = nullptr;
};
