// The sidebar's second dock container and its content browsers: "Machines", "Materials" and
// "Sounds", each a thumbnail window of its kind (CWxThumbWindow) with the manager button, the
// filter field with its grey "Search..." cue, the size spinner (six steps, starting at 3) and, in
// "Sounds", the play and stop buttons of the preview, laid out and coloured by
// CBrowserSheetModel. Choosing a machine template tells the frame (posted, as the frame's
// message was); in content-pack mode the chosen template becomes the set being edited, so the
// document's selection and history are emptied first.
//
// Ownership: the frame owns the browsers; the browsers own the thumbnail host (the frame's
// IThumbHost), the sheets' models and the sound preview; the windows belong to the dock's
// notebook. Interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CFrameThumbHost.h"
#include "CTxDockDlg.h"
#include "ThumbMessages.h"

class CTxMachineTemplate;
class CZelASoundClip;
class CZelVMaterial;
class CZelVideoEngine;
class wxTextCtrl;
class wxButton;

namespace editor
{
class CBrowserSheetModel;
class CEditorMainFrame;
class CWxThumbWindow;

class CEditorBrowsers
{
public:
    static constexpr int kMachinesSheetId = 1311;
    static constexpr int kMaterialsSheetId = 1312;
    static constexpr int kSoundsSheetId = 1313;
    static constexpr int kFilterId = 253;
    static constexpr int kSpinId = 190;

    // Which browser; the order of the dock's tabs.
    enum class EBrowser
    {
        Machines = 0,
        Materials = 1,
        Sounds = 2,
    };
    static constexpr int kBrowserCount = 3;

    // parent: the frame's window for the dock; video may be null (no pictures drawn).
    CEditorBrowsers(wxWindow* parent, CEditorMainFrame& frame, CZelVideoEngine* video);
    ~CEditorBrowsers();
    CEditorBrowsers(const CEditorBrowsers&) = delete;
    CEditorBrowsers& operator=(const CEditorBrowsers&) = delete;

    CTxDockDlg* GetSecondDock() const { return m_pDock; }
    CFrameThumbHost& GetHost() { return m_Host; }
    // The audio engine the sound preview plays on (null: none); the preview's sources are made anew.
    void SetAudioEngine(CZelAudioEngine* audio);

    // The manager button (236): told the browser's kind; the thumbnails are reloaded after. Until
    // the managers exist nothing is told.
    void SetManagerOpener(std::function<void(EThumbKind)> open) { m_OpenManager = std::move(open); }
    // The frame's answer to a chosen template, posted after the choice (its message 0x83F2): in
    // content-pack mode the focus goes, the outline is rebuilt from the chosen template (the
    // property grid and transform sheet with it), no tool stays current, the views are redrawn and
    // the template toolbars are enabled as far as a template is chosen. Nothing in level mode.
    void OnTemplateChosen(CTxMachineTemplate* machineTemplate);
    // The template toolbars (supported-interface bit 2) are enabled while a template is chosen;
    // only in content-pack mode.
    void EnableTemplateToolbars();
    // The document closes: no browser keeps a selection, every grid is rebuilt at its next paint.
    void OnDocumentClosed();

    // The grid is rebuilt from the document at its next paint or lookup.
    void ReloadThumbnails(EBrowser browser);
    // The item of that name is new in the browser's grid: the grid again with it selected (what
    // the frame's messages for an added template, an imported material or sound clip do).
    void ShowNewItem(EBrowser browser, const std::string& name);
    // A template was added to the document's pack: it is reloaded and chosen.
    void OnMachineTemplateAdded(CTxMachineTemplate* machineTemplate);
    // A document was set up: the machines and materials again from the start; the "Machines" tab
    // reads "All Templates" while a content pack is edited.
    void LoadDocument();

    // The selected template after laying the grid out when it is stale.
    CTxMachineTemplate* GetSelectedMachineTemplate();
    // The selected template without a layout (null while the grid is stale): what the frame and
    // the thumbnail host read, also from inside a layout.
    CTxMachineTemplate* PeekSelectedMachineTemplate();
    // Selects the template's thumbnail (none for null); in content-pack mode the document's
    // selection and undo history are emptied, then the frame is told.
    void SelectMachineTemplate(CTxMachineTemplate* machineTemplate);
    CZelVMaterial* GetSelectedMaterial();
    void SelectMaterial(CZelVMaterial* material);
    CZelASoundClip* GetSelectedSoundClip();
    void SelectSoundClip(CZelASoundClip* clip);

    // The parts the tests drive.
    CWxThumbWindow* GetThumbWindow(EBrowser browser);
    wxTextCtrl* GetFilterField(EBrowser browser);
    CBrowserSheetModel& GetModel(EBrowser browser);
    // The spinner's step as its arrows give it: +1 smaller tiles, -1 larger.
    void Spin(EBrowser browser, int delta);
    wxButton* GetPlayButton();
    wxButton* GetStopButton();
    void PressPlay();
    void PressStop();
    // The filter field's focus as the toolkit reports it.
    void FilterFocus(EBrowser browser, bool entered);

    struct Sheet; // one browser, defined with it

private:
    void OnTemplateNotice(bool click);
    void LeaveTemplate(CTxMachineTemplate* previous, CTxMachineTemplate* next);

    CEditorMainFrame& m_Frame;
    CFrameThumbHost m_Host;
    CTxDockDlg* m_pDock = nullptr; // a child of the parent
    std::unique_ptr<Sheet> m_Sheets[kBrowserCount];
    std::function<void(EThumbKind)> m_OpenManager;
    // Posted answers check it: the browsers may be gone when they run.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

} // namespace editor
