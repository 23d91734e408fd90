// The editor's dialogs over worker threads behind the edit operations' dialog opener: the import
// progress window, the model import preview and the light-map settings and bake. The sky picker
// and the physics configuration are other windows' and go to the opener given as fallback.
// Interface thread only.
#pragma once

#include <functional>

#include "CWxModelImportPreviewDlg.h"
#include "EditorImport.h"
#include "edit/EditHosts.h"

class CZelAudioEngine;
class CZelVideoEngine;
class wxWindow;

namespace editor
{

class CWxWorkerDialogs : public IEditorDialogOpener
{
public:
    // context: the frame's current edit context; the engines and the fallback are not owned.
    CWxWorkerDialogs(wxWindow* parent, std::function<EditContext()> context, CZelVideoEngine* video,
                     CZelAudioEngine* audio, IEditorDialogOpener* fallback);
    // The model import preview's pane; the render window over the video engine unless replaced.
    void SetPreviewPane(PreviewPaneFactory pane) { m_Pane = std::move(pane); }
    // The opener of every other dialog (not owned, never null).
    void SetFallback(IEditorDialogOpener& fallback) { m_pFallback = &fallback; }

    std::optional<int> RunSkyPicker() override;
    std::optional<std::vector<CTxWorldObject*>> RunModelImportPreview(CTxBasicDominoSet* set,
                                                                      CZelVModel* model) override;
    void* RunImport(const std::string& path, int importType, int option) override;
    bool RunBakeSettings() override;
    void RunBakeLightMap() override;
    bool RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                 const std::string& selectName) override;

private:
    wxWindow* m_pParent;
    std::function<EditContext()> m_Context;
    CZelVideoEngine* m_pVideo;
    CZelAudioEngine* m_pAudio;
    IEditorDialogOpener* m_pFallback;
    PreviewPaneFactory m_Pane;
};

} // namespace editor
