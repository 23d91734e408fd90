// The main frame's settings windows: the level's properties sheet, kept for the frame's life and
// made on first use ("&Domino Set Properties", "Edit &Domino Set Script..."), the preferences run
// modally ("&Preferences..."), and the sky picker behind the edit operations' dialog opener.
// The level sheet reads the frame's active level and document (its edit context); its toy box
// page draws through the thumbnail host of the frame's browsers. Released by the frame's shutdown
// before the document and the browsers go. Interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "LevelSheet.h"
#include "edit/EditHosts.h"

class CZelVideoEngine;
class wxWindow;

namespace editor
{

class CChildDlg;
class CDominoSetPropertiesDlg;
class CEditorMainFrame;

// The edit operations' dialogs with the editor's own sky picker; every other dialog is asked of
// the opener it stands before.
class CSkyPickerOpener : public IEditorDialogOpener
{
public:
    CSkyPickerOpener(wxWindow* parent, IEditorDialogOpener& others) : m_pParent(parent), m_Others(others) {}

    std::optional<int> RunSkyPicker() override;
    std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(CTxBasicDominoSet* set,
                                                                      CZelVModel* model) override
    {
        return m_Others.RunModelImportPreview(set, model);
    }
    void* RunImport(const std::string& path, int importType, int option) override
    {
        return m_Others.RunImport(path, importType, option);
    }
    bool RunBakeSettings() override { return m_Others.RunBakeSettings(); }
    void RunBakeLightMap() override { m_Others.RunBakeLightMap(); }
    bool RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                 const std::string& selectName) override
    {
        return m_Others.RunPhysicsConfiguration(set, objects, selectName);
    }

private:
    wxWindow* m_pParent; // the main window
    IEditorDialogOpener& m_Others;
};

class CFrameSheets : public ILevelSheetHost
{
public:
    using ScriptPageFactory = std::function<std::unique_ptr<CChildDlg>(ILevelSheetHost& host)>;

    CFrameSheets(CEditorMainFrame& frame, CZelVideoEngine* video);
    ~CFrameSheets() override;
    CFrameSheets(const CFrameSheets&) = delete;
    CFrameSheets& operator=(const CFrameSheets&) = delete;

    // The level's script page, made with the sheet's window (before the first opening).
    void SetScriptPageFactory(ScriptPageFactory factory) { m_MakeScriptPage = std::move(factory); }

    // The level sheet, centred over the frame, on the page it last showed, or on the script page.
    // Nothing before the frame's sidebar exists (the toy box page needs its thumbnail host).
    void OpenLevelSheet(bool scriptPage);
    // The preferences, modally; the views are refreshed after, whatever the result.
    void RunPreferences();
    // The sheet once it was opened, else null.
    CDominoSetPropertiesDlg* GetLevelSheet() const { return m_pLevelSheet; }
    // The edit operations' dialogs with the editor's sky picker (the program installs them with
    // CEditorMainFrame::SetEditDialogs; tests keep the scripted ones).
    IEditorDialogOpener& GetEditDialogs() { return m_Dialogs; }

    CTxBasicDominoSet* GetActiveDominoSet() override;
    CEditorDoc* GetActiveDocument() override;

private:
    CEditorMainFrame& m_Frame;
    CZelVideoEngine* m_pVideo; // the application's
    ScriptPageFactory m_MakeScriptPage;
    CDominoSetPropertiesDlg* m_pLevelSheet = nullptr; // owned, deleted here
    CSkyPickerOpener m_Dialogs;
};

} // namespace editor
