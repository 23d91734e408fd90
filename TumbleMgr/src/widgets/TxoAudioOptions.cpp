/*
 * Builds the sound settings page and moves its values between the controls, the "Audio"
 * configuration section and the running sound manager. Load fills the controls and remembers the
 * three volumes in percent. While the page is open, OnGameCmd applies music and effects changes at
 * once as a preview. Save writes the configuration, applies the volumes and makes them the new
 * remembered ones, whereas Revert puts the remembered music and effects volumes back. The sound
 * manager may be null, and then only the configuration and the controls are touched.
 */
#include <cstdio>
#include <cstdlib>

#include "TxSoundClipMgr.h"
#include "TxoOptionsPage.h"
#include "zelConfig.h"

namespace
{
constexpr const char* kSection = "Audio";
constexpr float kMinVolume = 0.0f;
// A caption takes the row from the page's left edge up to just before its check box.
constexpr float kCaptionLeft = -0.95f;
constexpr float kCaptionRight = -0.42f;
constexpr float kMaxVolume = 200.0f;
constexpr float kVolumeStep = 10.0f;
// The keys hold percent; the sound manager takes fractions.
constexpr float kPercent = 0.01f;

const char* const kMusicHelp = "This option controls how loud the music is.";
const char* const kEffectsHelp = "This option controls how loud sound effects are.";
const char* const kTapsHelp = "This option controls how loud falling domino taps are.";
const char* const kParrotHelp = "If this option is enabled, the parrot will randomly squawk.";

// A missing key gives the default "100", but text that is no number gives 0, since atof reports no
// error.
float ReadVolume(const char* key)
{
    return static_cast<float>(std::atof(zelReadUserConfigString(kSection, key, "100")));
}

// Any nonzero number means on; "0" and text that is no number mean off.
int ReadTextSwitch(const char* key)
{
    return std::atol(zelReadUserConfigString(kSection, key, "1")) != 0;
}

// The %g format drops trailing zeros, so 70.0 is written as "70". Its six significant digits fit
// easily in the 32 bytes.
void WriteVolume(const char* key, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    zelWriteUserConfigString(kSection, key, text);
}
} // namespace

CTxoAudioOptions::CTxoAudioOptions(CZelGameModule* screen, CTxoButtonWnd* tab) : CTxoOptionsPage(screen, tab)
{
    // Holds the addresses of the page's member pointers, so that the loop below can store each new
    // control straight into its member.
    struct Row
    {
        const char* caption;
        float y;
        const char* help;
        CTxoCheckboxWnd** box;
        CTxoSliderWnd** slider;
    };
    const Row rows[] = {
        {"Music Volume", 0.8f, kMusicHelp, &m_pMusicOn, &m_pMusic},
        {"Sound Effects Volume", 0.6f, kEffectsHelp, &m_pEffectsOn, &m_pEffects},
        {"Domino Tap Volume", 0.4f, kTapsHelp, &m_pTapsOn, &m_pTaps},
    };
    for (const Row& row : rows)
    {
        AddCaption(row.caption, VRectangle{kCaptionLeft, row.y, kCaptionRight, row.y + 0.1f}, row.help);
        *row.box = AddCheckbox(VRectangle{-0.4f, row.y, -0.34f, row.y + 0.1f}, row.help, TXO_CMD_AUDIO_SWITCH);
        *row.slider = AddSlider(VRectangle{-0.28f, row.y, 0.4f, row.y + 0.1f}, row.help, kMinVolume, kMaxVolume,
                                kVolumeStep, TXO_CMD_AUDIO_VOLUME);
        (*row.slider)->SetValue(100.0f);
    }
    AddCaption("Allow Parrot Squawking", VRectangle{kCaptionLeft, 0.2f, kCaptionRight, 0.3f}, kParrotHelp);
    // With command -1 the check box posts nothing when clicked, so its state is read only by Save.
    m_pParrot = AddCheckbox(VRectangle{-0.4f, 0.2f, -0.34f, 0.3f}, kParrotHelp, -1);
}

// Both volume sliders share one command, as do the switches, so each branch applies music and
// effects together whichever of them changed. A slider at 50 reaches the manager as 0.5.
void CTxoAudioOptions::OnGameCmd(ZELLONG /*player*/, ZELLONG command, void* /*data*/, ZELDWORD /*size*/)
{
    CTxoSoundClipMgr* sound = GetSoundClipManager();
    if (sound == nullptr)
        return;
    if (command == TXO_CMD_AUDIO_VOLUME)
    {
        // The tap volume is heard only on save.
        sound->SetMusicVolume(m_pMusic->GetValue() * kPercent);
        sound->SetSoundEffectsVolume(m_pEffects->GetValue() * kPercent);
    }
    else if (command == TXO_CMD_AUDIO_SWITCH)
    {
        // The tap switch is read when the sound manager is made.
        sound->SetMusicEnabled(m_pMusicOn->GetCheck());
        sound->SetSoundEffectsEnabled(m_pEffectsOn->GetCheck());
    }
}

void CTxoAudioOptions::Load()
{
    // These copies are what Revert goes back to, so they must hold the configured values rather
    // than anything previewed later.
    m_fMusic = ReadVolume("MusicVolume");
    m_fEffects = ReadVolume("SoundEffectsVolume");
    m_fTaps = ReadVolume("DominoTapVolume");
    m_pMusic->SetValue(m_fMusic);
    m_pEffects->SetValue(m_fEffects);
    m_pTaps->SetValue(m_fTaps);
    m_pMusicOn->SetCheck(ReadTextSwitch("MusicEnabled"));
    m_pEffectsOn->SetCheck(ReadTextSwitch("SoundEffectsEnabled"));
    m_pTapsOn->SetCheck(ReadTextSwitch("DominoTapsEnabled"));
    // This switch is stored as a DWORD, unlike the three above, which are stored as text; Save has
    // to write each in the same form.
    m_pParrot->SetCheck(zelReadUserConfigDWord(kSection, "AllowParrotSquawking", 1) != 0);
}

void CTxoAudioOptions::Save()
{
    // The configuration is written before the manager is looked up, so the choices are kept even
    // when there is no sound manager.
    WriteVolume("MusicVolume", m_pMusic->GetValue());
    WriteVolume("SoundEffectsVolume", m_pEffects->GetValue());
    WriteVolume("DominoTapVolume", m_pTaps->GetValue());
    zelWriteUserConfigString(kSection, "MusicEnabled", m_pMusicOn->GetCheck() ? "1" : "0");
    zelWriteUserConfigString(kSection, "SoundEffectsEnabled", m_pEffectsOn->GetCheck() ? "1" : "0");
    zelWriteUserConfigString(kSection, "DominoTapsEnabled", m_pTapsOn->GetCheck() ? "1" : "0");
    zelWriteUserConfigDWord(kSection, "AllowParrotSquawking", m_pParrot->GetCheck() ? 1 : 0);
    CTxoSoundClipMgr* sound = GetSoundClipManager();
    if (sound == nullptr)
        return;
    // From here on the saved volumes are the ones to return to, so a later Revert does not undo
    // this save.
    m_fMusic = m_pMusic->GetValue();
    m_fEffects = m_pEffects->GetValue();
    m_fTaps = m_pTaps->GetValue();
    sound->SetMusicVolume(m_fMusic * kPercent);
    sound->SetSoundEffectsVolume(m_fEffects * kPercent);
    sound->SetDominoTapVolume(m_fTaps * kPercent);
}

void CTxoAudioOptions::Revert()
{
    // The previewed on/off switches stay as they are for the running game; the configuration
    // keeps the old ones for the next start.
    CTxoSoundClipMgr* sound = GetSoundClipManager();
    if (sound == nullptr)
        return;
    // Only these two volumes are ever previewed by OnGameCmd, so the tap volume needs no
    // restoring. The sliders themselves are left as they are until Load sets them again.
    sound->SetMusicVolume(m_fMusic * kPercent);
    sound->SetSoundEffectsVolume(m_fEffects * kPercent);
}
