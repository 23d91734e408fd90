// The editor's preferences: a modal tabbed window with the pages "General Settings", "Input
// Options", "Color Settings" and "Video Settings", each reading its "editor.ini" keys when first
// shown and writing them on OK (Preferences.h). The video page's two switches act on the running
// video engine (VideoEngineSwitches). Interface thread only.
#pragma once

#include <map>

#include "CChildDlg.h"
#include "CGeneralPropertiesDlg.h"
#include "Preferences.h"

class CZelVideoEngine;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace editor
{

// The video engine's switches (none without an engine).
class VideoEngineSwitches : public IVideoSwitches
{
public:
    explicit VideoEngineSwitches(CZelVideoEngine* engine) : m_pEngine(engine) {}
    bool GetShadersEnabled() override;
    bool GetUpdateMirrorsEnabled() override;
    void SetSwitch(const char* property, long value) override;

private:
    CZelVideoEngine* m_pEngine; // the application's
};

// "General Settings" (template 224).
class CUserInterfaceDlg : public CChildDlg
{
public:
    CUserInterfaceDlg() : CChildDlg(224) {}
    void RefreshPage() override;
    void ApplyPage() override;
    // The controls by their ids (check boxes and the two number fields).
    wxWindow* GetControl(std::uint32_t id) const;
    // A click of one of the three boxes with enable rules.
    void OnRuleBoxClicked();

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    bool TransferFromControls();
    void ShowValues();
    void ApplyEnables();

    CGeneralPrefsModel m_Model;
    std::map<std::uint32_t, wxWindow*> m_Controls; // the toolkit's
    wxStaticText* m_pCmAway = nullptr;
};

// "Input Options" (template 245).
class CInputCfgDlg : public CChildDlg
{
public:
    CInputCfgDlg() : CChildDlg(245) {}
    void RefreshPage() override;
    void ApplyPage() override;
    wxCheckBox* GetInvertBox() const { return m_pInvert; }

protected:
    bool InitPage() override;
    void OnPageDestroy() override { m_pInvert = nullptr; }

private:
    CInputPrefsModel m_Model;
    wxCheckBox* m_pInvert = nullptr;
};

// "Color Settings" (template 426).
class CColorCfgDlg : public CChildDlg
{
public:
    static constexpr int kImmobileSwatchId = 1099;
    static constexpr int kInteractiveSwatchId = 1102;
    static constexpr int kImmobileResetId = 1206;
    static constexpr int kInteractiveResetId = 1098;

    CColorCfgDlg() : CChildDlg(426) {}
    void RefreshPage() override;
    void ApplyPage() override;
    CColorPrefsModel& GetModel() { return m_Model; }
    void OnReset(bool immobile);

protected:
    bool InitPage() override;
    void OnPageDestroy() override { m_Swatches.clear(); }

private:
    void OnPickColor(bool immobile);
    void PaintSwatch(wxWindow* swatch, std::uint32_t color);

    CColorPrefsModel m_Model;
    std::vector<wxWindow*> m_Swatches; // immobile, interactive; the toolkit's
};

// "Video Settings" (template 270).
class CVideoSettingsDlg : public CChildDlg
{
public:
    explicit CVideoSettingsDlg(IVideoSwitches* engine) : CChildDlg(270), m_pEngine(engine) {}
    void RefreshPage() override;
    void ApplyPage() override;
    wxChoice* GetLevelBox() const { return m_pLevel; }
    wxCheckBox* GetShadersBox() const { return m_pShaders; }
    wxCheckBox* GetMirrorsBox() const { return m_pMirrors; }

protected:
    bool InitPage() override;
    void OnPageDestroy() override;

private:
    IVideoSwitches* m_pEngine; // borrowed, may be null
    wxChoice* m_pLevel = nullptr;
    wxCheckBox* m_pShaders = nullptr;
    wxCheckBox* m_pMirrors = nullptr;
};

class CPreferencesDlg : public CGeneralPropertiesDlg
{
public:
    explicit CPreferencesDlg(IVideoSwitches* engine) : m_Video(engine) {}
    ~CPreferencesDlg() override;

    CUserInterfaceDlg& GetGeneralPage() { return m_General; }
    CInputCfgDlg& GetInputPage() { return m_Input; }
    CColorCfgDlg& GetColorPage() { return m_Color; }
    CVideoSettingsDlg& GetVideoPage() { return m_Video; }

protected:
    void InitSheet() override;

private:
    CUserInterfaceDlg m_General;
    CInputCfgDlg m_Input;
    CVideoSettingsDlg m_Video;
    CColorCfgDlg m_Color;
};

// The frame's preferences command: the sheet run modally over the parent.
void RunPreferences(wxWindow* parent, CZelVideoEngine* engine);

} // namespace editor
