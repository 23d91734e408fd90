// The light-map command's windows over their toolkit-free models: "Light Map Settings" (the five
// bake values, "Go", "Cancel", "Reset") and "Create Light Map" (the engine's log, the bar and
// one button that reads "Cancel" until the bake's end, then "Close"). Interface thread only; the
// bake's messages arrive through the window's wake.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include "BakeLightMap.h"
#include "CWorkerMailbox.h"
#include "WorkerWake.h"
#include "edit/EditOperations.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxTextCtrl;

namespace editor
{

class CWxBakeSettingsDlg : public wxDialog
{
public:
    CWxBakeSettingsDlg(wxWindow* parent, const EditContext& context);
    void Show(const BakeSettingsValues& values);
    BakeSettingsValues Typed() const;
    // "Go": the values written (then the window ends with OK), or refused with a message.
    void OnGo();
    wxTextCtrl* GetQuality() const { return m_pQuality; }
    wxCheckBox* GetShadows() const { return m_pShadows; }

private:
    EditContext m_Context;
    wxTextCtrl* m_pQuality = nullptr;
    wxTextCtrl* m_pEnergy = nullptr;
    wxTextCtrl* m_pLightness = nullptr;
    wxCheckBox* m_pShadows = nullptr;
    wxCheckBox* m_pBlackShadows = nullptr;
};

class CWxBakeLightMapDlg : public wxDialog
{
public:
    CWxBakeLightMapDlg(wxWindow* parent, CZelVideoEngine* video, CTxBasicDominoSet* set);
    ~CWxBakeLightMapDlg() override;
    // The bake started; false without a model to bake.
    bool Start() { return m_Model.Start(); }
    // "Cancel" / "Close": the model closes (see BakeLightMap.h), then the window ends.
    void OnButton();
    wxButton* GetButton() const { return m_pButton; }
    wxGauge* GetBar() const { return m_pBar; }
    wxTextCtrl* GetLogText() const { return m_pLog; }
    const CBakeLightMapModel& GetModel() const { return m_Model; }

private:
    void Pump();

    std::shared_ptr<CWorkerMailbox> m_Mailbox;
    CBakeLightMapModel m_Model;
    wxTextCtrl* m_pLog = nullptr;
    wxGauge* m_pBar = nullptr;
    wxButton* m_pButton = nullptr;
    std::size_t m_nShownLines = 0;
    CWorkerWake m_Wake;
};

} // namespace editor
