/*
 * Answers the editor's dialog requests by building each window on the stack and running it modally
 * over the parent. The edit context is fetched anew for each request that needs it, so a dialog
 * works on the current document. Requests for other windows pass to the fallback opener.
 */
#include "CWxWorkerDialogs.h"

#include "CEditorDoc.h"
#include "CProgressDlgModel.h"
#include "CWxBakeDlgs.h"
#include "CWxModelPreviewPane.h"
#include "CWxProgressDlg.h"

namespace editor
{

CWxWorkerDialogs::CWxWorkerDialogs(wxWindow* parent, std::function<EditContext()> context, CZelVideoEngine* video,
                                   CZelAudioEngine* audio, IEditorDialogOpener* fallback)
    : m_pParent(parent), m_Context(std::move(context)), m_pVideo(video), m_pAudio(audio), m_pFallback(fallback),
      m_Pane(MakeModelPreviewPaneFactory(video, [this]() -> const CTxCamera* {
          // Runs when a pane is made, not here, so the preview starts from the camera active at
          // that time. Without a document or viewport it answers null.
          const EditContext context = m_Context();
          CEditorViewport* viewport = context.doc != nullptr ? context.doc->GetActiveViewport() : nullptr;
          return viewport != nullptr ? viewport->GetActiveCamera() : nullptr;
      }))
{
}

std::optional<int> CWxWorkerDialogs::RunSkyPicker()
{
    return m_pFallback != nullptr ? m_pFallback->RunSkyPicker() : std::nullopt;
}

std::optional<std::vector<CTxWorldObject*>> CWxWorkerDialogs::RunModelImportPreview(CTxBasicDominoSet* set,
                                                                                    CZelVModel* model)
{
    EditContext context = m_Context();
    // The caller's set replaces the one in the fetched context.
    context.set = set;
    return editor::RunModelImportPreview(m_pParent, context, model, m_Pane);
}

void* CWxWorkerDialogs::RunImport(const std::string& path, int importType, int)
{
    ImportRequest base;
    base.video = m_pVideo;
    base.audio = m_pAudio;
    // The callback refers to the local base, so it is valid only during this call.
    return ImportFileThroughDialog(path, static_cast<EImportKind>(importType), base,
                                   [this, &base](CImportDlgModel& model) { RunImportDialog(m_pParent, model, base); });
}

bool CWxWorkerDialogs::RunBakeSettings()
{
    CWxBakeSettingsDlg dialog(m_pParent, m_Context());
    return dialog.ShowModal() == wxID_OK;
}

void CWxWorkerDialogs::RunBakeLightMap()
{
    CWxBakeLightMapDlg dialog(m_pParent, m_pVideo, m_Context().set);
    // If the bake does not start, no window appears.
    if (dialog.Start())
        dialog.ShowModal();
}

bool CWxWorkerDialogs::RunPhysicsConfiguration(CTxBasicDominoSet* set, const std::vector<CTxWorldObject*>& objects,
                                               const std::string& selectName)
{
    // Without a fallback the answer is false, the same as a refusal.
    return m_pFallback != nullptr && m_pFallback->RunPhysicsConfiguration(set, objects, selectName);
}

} // namespace editor
