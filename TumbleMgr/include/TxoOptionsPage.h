// The pages of the options screen: Game, Controls, Video and Audio, each a bordered window of
// captions, check boxes, sliders and drop-down lists over the user configuration "tumblix.ini".
//
// The options screen drives every page the same way: Load on each activation; OnGameCmd for every
// command its widgets post that is not the screen's own; on OK, Validate on every page and, only
// when all pass, Save then NeedsRestart on each; on Cancel, Revert on every page.
#pragma once

#include "TxoControls.h"
#include "TxoLists.h"

class CZelGameModule;

// Game commands the pages' widgets post to the options screen.
constexpr int TXO_CMD_AUDIO_VOLUME = 73;
constexpr int TXO_CMD_AUDIO_SWITCH = 77;
constexpr int TXO_CMD_FALL_SPEED = 80;

class TX_API CTxoOptionsPage
{
public:
    // Makes the page window (a hidden, bordered top-level window of the screen, which deletes it);
    // the page's widgets are its children.
    CTxoOptionsPage(CZelGameModule* screen, CTxoButtonWnd* tab);
    // The window and widgets stay: they belong to the screen.
    virtual ~CTxoOptionsPage() = default;
    CTxoOptionsPage(const CTxoOptionsPage&) = delete;
    CTxoOptionsPage& operator=(const CTxoOptionsPage&) = delete;

    // Shows or hides the window and shades the tab button to match.
    virtual void SetVisible(int show);
    virtual void OnGameCmd(ZELLONG /*player*/, ZELLONG /*command*/, void* /*data*/, ZELDWORD /*size*/) {}
    virtual void Load() = 0;
    // 1 when the page may be saved.
    virtual int Validate() = 0;
    virtual void Save() = 0;
    virtual int NeedsRestart() { return 0; }
    virtual void Revert() {}

    CTxoWnd* GetWindow() const { return m_pWindow; }
    CZelGameModule* GetScreen() const { return m_pScreen; }

protected:
    // A caption carrying the help text; the controls of its row carry the same text.
    CTxoStaticWnd* AddCaption(const char* text, const VRectangle& rect, const char* help);
    CTxoCheckboxWnd* AddCheckbox(const VRectangle& rect, const char* help, int command);
    CTxoSliderWnd* AddSlider(const VRectangle& rect, const char* help, float minimum, float maximum, float step,
                             int command);

private:
    CZelGameModule* m_pScreen;
    CTxoButtonWnd* m_pTab;
    CTxoWnd* m_pWindow;
};

class TX_API CTxoGameOptions : public CTxoOptionsPage
{
public:
    CTxoGameOptions(CZelGameModule* screen, CTxoButtonWnd* tab);

    // Command 80 previews the fall-speed slider in the topple view.
    void OnGameCmd(ZELLONG player, ZELLONG command, void* data, ZELDWORD size) override;
    void Load() override;
    int Validate() override { return 1; }
    void Save() override;
    void Revert() override;

    CTxoCheckboxWnd* GetAutoSaveBox() const { return m_pAutoSave; }
    CTxoCheckboxWnd* GetUpdatesBox() const { return m_pUpdates; }
    CTxoCheckboxWnd* GetFollowBox() const { return m_pFollow; }
    CTxoSliderWnd* GetFallSpeedSlider() const { return m_pFallSpeed; }

private:
    CTxoCheckboxWnd* m_pAutoSave;
    CTxoCheckboxWnd* m_pUpdates;
    CTxoCheckboxWnd* m_pFollow;
    CTxoSliderWnd* m_pFallSpeed;
    float m_fLoadedFallSpeed = 100.0f;
};

class TX_API CTxoVideoOptions : public CTxoOptionsPage
{
public:
    // Takes the display modes the game engine supports ("%dx%d:%d@%d", anything after a blank
    // ignored) and fills the resolution list with one entry per run of equal resolutions.
    CTxoVideoOptions(CZelGameModule* screen, CTxoButtonWnd* tab);
    ~CTxoVideoOptions() override;

    void Load() override;
    // 1 only when resolution, depth and frequency each have a selection.
    int Validate() override;
    // Writes the three "Graphics" keys when anything differs from the running setup.
    void Save() override;
    int NeedsRestart() override { return m_bRestart; }

    // The depth and frequency lists for the selected resolution, selecting the running mode's.
    void FillDepthAndFrequency();

    CTxoComboWnd* GetResolutionList() const { return m_pResolution; }
    CTxoCheckboxWnd* GetFullScreenBox() const { return m_pFullScreen; }
    CTxoComboWnd* GetDepthList() const { return m_pDepth; }
    CTxoComboWnd* GetFrequencyList() const { return m_pFrequency; }
    CTxoComboWnd* GetAntiAliasingList() const { return m_pAntiAliasing; }

private:
    CZelString CurrentMode() const;

    std::vector<CZelString> m_Modes;
    CTxoComboWnd* m_pResolution;
    CTxoCheckboxWnd* m_pFullScreen;
    CTxoComboWnd* m_pDepth;
    CTxoComboWnd* m_pFrequency;
    CTxoComboWnd* m_pAntiAliasing;
    int m_bRestart = 0;
};

class TX_API CTxoAudioOptions : public CTxoOptionsPage
{
public:
    CTxoAudioOptions(CZelGameModule* screen, CTxoButtonWnd* tab);

    // 73 previews the music and effects volumes, 77 their on/off switches.
    void OnGameCmd(ZELLONG player, ZELLONG command, void* data, ZELDWORD size) override;
    void Load() override;
    int Validate() override { return 1; }
    void Save() override;
    // Puts the previewed volumes back; the previewed switches stay for the running game.
    void Revert() override;

    CTxoCheckboxWnd* GetMusicBox() const { return m_pMusicOn; }
    CTxoSliderWnd* GetMusicSlider() const { return m_pMusic; }
    CTxoCheckboxWnd* GetEffectsBox() const { return m_pEffectsOn; }
    CTxoSliderWnd* GetEffectsSlider() const { return m_pEffects; }
    CTxoCheckboxWnd* GetTapsBox() const { return m_pTapsOn; }
    CTxoSliderWnd* GetTapsSlider() const { return m_pTaps; }
    CTxoCheckboxWnd* GetParrotBox() const { return m_pParrot; }

private:
    CTxoCheckboxWnd* m_pMusicOn;
    CTxoSliderWnd* m_pMusic;
    CTxoCheckboxWnd* m_pEffectsOn;
    CTxoSliderWnd* m_pEffects;
    CTxoCheckboxWnd* m_pTapsOn;
    CTxoSliderWnd* m_pTaps;
    CTxoCheckboxWnd* m_pParrot;
    float m_fMusic = 100.0f;
    float m_fEffects = 100.0f;
    float m_fTaps = 100.0f;
};

class TX_API CTxoControlOptions : public CTxoOptionsPage
{
public:
    CTxoControlOptions(CZelGameModule* screen, CTxoButtonWnd* tab);

    void Load() override;
    int Validate() override { return 1; }
    void Save() override;

    CTxoSliderWnd* GetRotationSlider() const { return m_pRotation; }
    CTxoSliderWnd* GetPanningSlider() const { return m_pPanning; }
    CTxoCheckboxWnd* GetInvertYBox() const { return m_pInvertY; }
    CTxoCheckboxWnd* GetInvertXBox() const { return m_pInvertX; }

private:
    CTxoSliderWnd* m_pRotation;
    CTxoSliderWnd* m_pPanning;
    CTxoCheckboxWnd* m_pInvertY;
    CTxoCheckboxWnd* m_pInvertX;
};

// The OK sequence of the options screen over its pages, in page order: 0 when a page refuses
// validation (nothing is saved), else 1 after saving all, with restart set when any page asks
// for an engine restart.
TX_API int TxoApplyOptionsPages(CTxoOptionsPage* const* pages, int count, int& restart);
