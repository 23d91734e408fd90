/*
 * Builds the gameplay page, with three switches and the domino falling speed, and keeps them in
 * the "Game" configuration section. The switches take part only in Load and Save, but the speed
 * slider posts a command that OnGameCmd passes to the topple view at once as a preview. Load and
 * Save remember the speed in m_fLoadedFallSpeed, and Revert sends that value back to the view to
 * cancel a preview.
 */
#include <cstdio>
#include <cstdlib>

#include "TumbleMgr.h"
#include "TxgToppleView.h"
#include "TxoOptionsPage.h"
#include "zelConfig.h"

namespace
{
constexpr const char* kSection = "Game";
constexpr float kMinFallSpeed = 10.0f;
constexpr float kMaxFallSpeed = 100.0f;
constexpr float kFallSpeedStep = 5.0f;
// The slider and the key hold percent; the topple view takes a factor.
constexpr float kPercent = 0.01f;
// A caption takes the row up to just before its check box or slider.
constexpr float kCheckCaptionRight = -0.51f;
constexpr float kSliderCaptionRight = -0.54f;

const char* const kAutoSaveHelp =
    "When this option is enabled, your game will automatically save\nwhen you knock over the first domino in a "
    "puzzle.";
const char* const kUpdatesHelp =
    "When this option is enabled, your game will automatically check\nfor updates from the main menu.";
const char* const kFollowHelp =
    "When this option is enabled, the camera will automatically follow\nfalling dominoes after the first one is "
    "knocked over.";
const char* const kFallSpeedHelp =
    "This option controls how fast dominoes fall after you topple the first one (10 = Slow, 100 = Normal).";

// Finds the view by its module name on each call rather than keeping a pointer. If there is no
// such module, or it is of another class, the dynamic_cast gives null and the call does nothing.
// The speed is a factor, so callers must convert from percent first.
void SetToppleViewFallSpeed(float speed)
{
    auto* module = static_cast<CZelGameModule*>(FindGameModule("ToppleView"));
    if (auto* view = dynamic_cast<CTxgToppleView*>(module))
        view->SetFallSpeed(speed);
}

// A switch whose key is missing counts as on.
int ReadSwitch(const char* key)
{
    return zelReadUserConfigDWord(kSection, key, 1) != 0;
}
} // namespace

CTxoGameOptions::CTxoGameOptions(CZelGameModule* screen, CTxoButtonWnd* tab) : CTxoOptionsPage(screen, tab)
{
    AddCaption("Allow Auto-Saving", VRectangle{-0.95f, 0.8f, kCheckCaptionRight, 0.9f}, kAutoSaveHelp);
    m_pAutoSave = AddCheckbox(VRectangle{-0.49f, 0.8f, -0.43f, 0.9f}, kAutoSaveHelp, -1);
    AddCaption("Check For Updates", VRectangle{-0.95f, 0.62f, kCheckCaptionRight, 0.72f}, kUpdatesHelp);
    m_pUpdates = AddCheckbox(VRectangle{-0.49f, 0.62f, -0.43f, 0.72f}, kUpdatesHelp, -1);
    AddCaption("Follow Falling Dominoes", VRectangle{-0.95f, 0.44f, kCheckCaptionRight, 0.54f}, kFollowHelp);
    m_pFollow = AddCheckbox(VRectangle{-0.49f, 0.44f, -0.43f, 0.54f}, kFollowHelp, -1);
    AddCaption("Domino Falling Speed", VRectangle{-0.95f, 0.08f, kSliderCaptionRight, 0.18f}, kFallSpeedHelp);
    // This is the page's only control with a command, since only the falling speed is previewed.
    m_pFallSpeed = AddSlider(VRectangle{-0.52f, 0.08f, 0.23f, 0.18f}, kFallSpeedHelp, kMinFallSpeed, kMaxFallSpeed,
                             kFallSpeedStep, TXO_CMD_FALL_SPEED);
    // Full speed is also what Load falls back to when the key is missing.
    m_pFallSpeed->SetValue(kMaxFallSpeed);
}

void CTxoGameOptions::OnGameCmd(ZELLONG /*player*/, ZELLONG command, void* /*data*/, ZELDWORD /*size*/)
{
    // A slider at 55 gives the view a factor of 0.55.
    if (command == TXO_CMD_FALL_SPEED)
        SetToppleViewFallSpeed(m_pFallSpeed->GetValue() * kPercent);
}

void CTxoGameOptions::Load()
{
    m_pAutoSave->SetCheck(ReadSwitch("AllowAutoSaves"));
    m_pUpdates->SetCheck(ReadSwitch("CheckForUpdates"));
    m_pFollow->SetCheck(ReadSwitch("FollowFallingDominoes"));
    float speed = static_cast<float>(std::atof(zelReadUserConfigString(kSection, "DominoFallSpeed", "100")));
    // The key is text that could hold anything, so it is forced into the slider's range: "250"
    // becomes 100, and text that is no number, read as 0 by atof, becomes 10.
    if (speed > kMaxFallSpeed)
        speed = kMaxFallSpeed;
    if (speed < kMinFallSpeed)
        speed = kMinFallSpeed;
    // Remembered after the clamping, so Revert cannot send the view a factor outside 0.1 to 1.
    // Load itself does not touch the view.
    m_fLoadedFallSpeed = speed;
    m_pFallSpeed->SetValue(speed);
}

void CTxoGameOptions::Save()
{
    zelWriteUserConfigDWord(kSection, "AllowAutoSaves", m_pAutoSave->GetCheck() ? 1 : 0);
    zelWriteUserConfigDWord(kSection, "CheckForUpdates", m_pUpdates->GetCheck() ? 1 : 0);
    zelWriteUserConfigDWord(kSection, "FollowFallingDominoes", m_pFollow->GetCheck() ? 1 : 0);
    // The saved speed replaces the loaded one, so a Revert after this keeps it.
    m_fLoadedFallSpeed = m_pFallSpeed->GetValue();
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(m_fLoadedFallSpeed));
    zelWriteUserConfigString(kSection, "DominoFallSpeed", text);
    // Applied here as well, so the view matches the saved value whether or not a preview came
    // first.
    SetToppleViewFallSpeed(m_fLoadedFallSpeed * kPercent);
}

// Only the view is put back; the slider keeps its position until the next Load. The switches need
// nothing, as they have no effect before Save.
void CTxoGameOptions::Revert()
{
    SetToppleViewFallSpeed(m_fLoadedFallSpeed * kPercent);
}
