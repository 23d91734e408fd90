/*
 * Connects the main view to the editor's frame. Small adapters answer the questions of the
 * viewport editing, the drop target and the view commands by asking the frame at each call, so
 * they hold hardly any state of their own. AddMainViewportCommands fills the frame's command table
 * with handlers that likewise fetch the edit context when they run, not when they are registered.
 * Adapters and handlers keep a plain reference to the frame, which therefore has to outlive them.
 */
#include "MainViewportFrame.h"

#include <fstream>

#include <wx/utils.h>

#include "CEditorBrowsers.h"
#include "CScriptWindows.h"
#include "EditorFolders.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxResources.h"
#include "TxVideoModule.h"
#include "ViewRules.h"
#include "edit/EditContent.h"
#include "zelAudioEngine.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"
#include "PhysicsCommand.h"
#include "TxMachine.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "ViewportCommands.h"
#include "ViewportToolButtons.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kSelectableKinds = 0x7F923AFu;
// The ruler and the two face commands do nothing in any other editor mode.
constexpr int kDominoSetEditing = 1;

// A picture the image library reads: the engine's own detections, or a PNG, GIF or TIFF head
// (the engine answers "image" for anything else too, so that answer alone proves nothing).
bool IsPictureFile(const std::string& path)
{
    const auto type = CZelVideoEngine::DetectMaterialType(CZelString(path.c_str()));
    if (type != zelVideoNamespace::ZEL_MATERIAL_IMAGE)
        return true;
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    // A file shorter than four bytes fails the read and is no picture.
    if (!file.read(head, sizeof head))
        return false;
    const std::string bytes(head, sizeof head);
    // The TIFF marks contain a zero byte, so their length is given: as a plain C string "II*\0"
    // would end after three characters and never match the four bytes read.
    return bytes == "\x89PNG" || bytes == "GIF8" || bytes == std::string("II*\0", 4) ||
           bytes == std::string("MM\0*", 4);
}

// Answers the viewport editing's questions straight from the frame and stores no answer, so a
// change of tool, mode or document shows at the next call.
class CFrameViewportHost : public IMainViewportEditHost
{
public:
    explicit CFrameViewportHost(CEditorMainFrame& frame) : m_Frame(frame) {}
    EditContext GetEditContext() override { return m_Frame.GetEditContext(); }
    CTxButton* GetCurrentTool() override { return m_Frame.GetCurrentTool(); }
    bool IsPlaying() override { return m_Frame.IsPlaying(); }
    bool IsPlayPaused() override { return m_Frame.GetCommands().GetPlay().IsPaused(); }
    bool IsPickUpMode() override { return m_Frame.IsPickUpMode(); }
    bool IsPickMaterialMode() override { return m_Frame.IsPickMaterialMode(); }
    void EndMaterialPick(CZelVMaterial* material) override
    {
        // A pick that found nothing leaves the sidebar's selection alone, as does a frame without
        // browsers; the mode ends either way.
        if (material != nullptr && m_Frame.GetBrowsers() != nullptr)
            m_Frame.GetBrowsers()->SelectMaterial(material);
        m_Frame.SetPickMaterialMode(false);
    }
    // The address of a reference, so this host never answers null, even when nothing is playing.
    CPlaySimulator* GetPlay() override { return &m_Frame.GetCommands().GetPlay(); }
    void RunCommand(std::uint32_t command) override { m_Frame.RunCommand(command); }
    std::string GetSelectedTemplateName() override
    {
        CTxMachineTemplate* machine = m_Frame.GetSelectedMachineTemplate();
        // No selected template and a template without a name both give the empty string.
        return machine != nullptr && machine->GetName() != nullptr ? machine->GetName() : "";
    }
    void OpenHelp(const std::string& location) override
    {
        wxLaunchDefaultBrowser(wxString::FromUTF8("file://" + GetHelpPath() + "/" + location));
    }

private:
    CEditorMainFrame& m_Frame;
};

// Carries out drops on the frame's document. Its one piece of state is m_LastPoint, which links
// PointUnder to a following ImportModel.
class CFrameDropHost : public IViewportDropHost
{
public:
    explicit CFrameDropHost(CEditorMainFrame& frame) : m_Frame(frame) {}
    bool HasDocument() override
    {
        const EditContext context = m_Frame.GetEditContext();
        // Both are required: a document without a domino set counts as none.
        return context.doc != nullptr && context.set != nullptr;
    }
    // Reads the key at the moment of the call.
    bool IsShiftDown() override { return wxGetKeyState(WXK_SHIFT); }
    // Succeeds only when the pick hit an object; otherwise the two output arguments keep what the
    // caller put there.
    bool PickObject(int x, int y, CTxWorldObject*& object, int& partition) override
    {
        WorldPick pick;
        if (m_Frame.GetView() == nullptr || m_Frame.GetView()->PickWorldPoint(x, y, pick) != 0 ||
            pick.object == nullptr)
            return false;
        object = pick.object;
        partition = pick.partition;
        return true;
    }
    void SetObjectMaterial(CTxWorldObject* object, const std::string& material) override
    {
        // A name the video module does not know leaves the object unchanged. The qualifier reaches
        // the free function that this member hides.
        if (CZelVMaterial* found = FindMaterial(material))
            editor::SetObjectMaterial(m_Frame.GetEditContext(), object, found);
    }
    void SetPartitionMaterial(CTxWorldObject* object, int partition, const std::string& material) override
    {
        // A negative partition is turned away before the cast, which would make 4294967295 of -1.
        if (CZelVMaterial* found = FindMaterial(material); found != nullptr && partition >= 0)
            editor::SetPartitionMaterial(m_Frame.GetEditContext(), object, static_cast<std::uint32_t>(partition),
                                         found);
    }
    // The point is kept: an imported model is placed there.
    VTriple PointUnder(int x, int y) override
    {
        WorldPick pick;
        CMainViewportEditing* editing = m_Frame.GetView() != nullptr ? m_Frame.GetView()->GetEditing() : nullptr;
        // Without a hit the point falls back to the hover's context point, and to the origin when
        // the view has no editing.
        if (m_Frame.GetView() != nullptr && m_Frame.GetView()->PickWorldPoint(x, y, pick) == 0)
            m_LastPoint = pick.point;
        else
            m_LastPoint = editing != nullptr ? editing->GetContextPoint() : VTriple{0, 0, 0};
        return m_LastPoint;
    }
    bool FindMachineTemplate(const std::string& name, CTxMachineTemplate*& found, VTriple& minimum) override
    {
        // No content pack and an unknown name end alike: found is null, the answer is false and
        // minimum is not written.
        CTxMachineTemplateSet* pack = m_Frame.GetStandardContentPack();
        found = pack != nullptr ? pack->GetMachineTemplate(name.c_str()) : nullptr;
        if (found == nullptr)
            return false;
        // GetBounds fills both corners, but the caller asked only for the lower one.
        VTriple maximum{};
        found->GetBounds(minimum, maximum);
        return true;
    }
    void AddMachine(CTxMachineTemplate* machineTemplate, const float matrix[16]) override
    {
        editor::AddMachine(m_Frame.GetEditContext(), machineTemplate, matrix);
    }
    // Selecting null leaves the frame without a current tool.
    void EndMachinePlacement() override { m_Frame.SelectTool(nullptr); }
    void RefreshPanes() override
    {
        if (m_Frame.GetView() != nullptr)
            m_Frame.GetView()->RefreshPanes(nullptr);
    }
    // Files by their content; levels and template sets reach the frame's opener before these.
    bool IsModelFile(const std::string& path) override
    {
        // Three of the engine's answers count as "no model"; a file of any other type is accepted.
        const auto type = CZelVideoEngine::DetectModelType(CZelString(path.c_str()));
        return type != zelVideoNamespace::ZEL_MODEL_DETECT && type != zelVideoNamespace::ZEL_MODEL_UNKNOWN &&
               type != zelVideoNamespace::ZEL_MODEL_EMPTY;
    }
    bool IsSoundClipFile(const std::string& path) override
    {
        const ESoundClipType type = CZelAudioEngine::DetectSoundClipType(CZelString(path.c_str()));
        return type != ZEL_SOUNDCLIP_DETECT && type != ZEL_SOUNDCLIP_UNKNOWN;
    }
    bool IsMaterialFile(const std::string& path) override { return IsPictureFile(path); }
    int GetFileKind(const std::string& path) override { return static_cast<int>(TumbleMgr_GetFileType(path.c_str())); }
    void ImportModel(const std::string& path) override
    {
        const EditContext context = m_Frame.GetEditContext();
        // A failed import gives null, and then no objects are made.
        CZelVModel* model = ImportModelFile(context, path);
        if (model == nullptr)
            return;
        // An identity matrix with the translation in elements 12 to 14: the point 2, 0, 5 makes
        // the last four values 2, 0, 5, 1.
        const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, m_LastPoint.x, m_LastPoint.y, m_LastPoint.z, 1};
        ImportModelObjects(context, model, at);
        // Gives back this function's reference, and only after the objects have been made from the
        // model.
        model->Release();
    }
    std::string ImportMaterial(const std::string& path) override
    {
        CZelVMaterial* material = ImportMaterialFile(m_Frame.GetEditContext(), path, 0);
        // A failed import and a nameless material both give the empty string.
        return material != nullptr && material->GetName() != nullptr ? material->GetName() : "";
    }
    void ImportSoundClip(const std::string& path) override { ImportSoundClipFile(m_Frame.GetEditContext(), path, 0); }
    void OpenDocument(const std::string& path) override { m_Frame.OpenDroppedFile(path); }
    void ShowError(const std::string& text) override
    {
        GetEditorUi().MessageBox(text, kEditorTitle, {EMsgButtons::Ok, EMsgIcon::Error});
    }

private:
    static CZelVMaterial* FindMaterial(const std::string& name)
    {
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        // Null without a video module as well, so callers have a single test for "not found".
        return video != nullptr ? static_cast<CZelVMaterial*>(video->gfxGetMaterial(name.c_str())) : nullptr;
    }

    CEditorMainFrame& m_Frame;
    // Written by PointUnder and read by ImportModel; the origin until the first drop.
    VTriple m_LastPoint{};
};

// The view's document commands' way to the frame's windows and the view.
class CFrameViewCommandHost : public IViewCommandHost
{
public:
    explicit CFrameViewCommandHost(CEditorMainFrame& frame) : m_Frame(frame) {}
    void EditObjectsScript(const std::vector<CTxWorldObject*>& objects) override
    {
        m_Frame.GetScriptWindows().EditObjectsScript(objects);
    }
    CTxMachineTemplate* GetSelectedTemplate() override { return m_Frame.GetSelectedMachineTemplate(); }
    void ShowCameraPreview() override { m_Frame.ShowPreviewWindow(EPreviewWindow::Camera); }
    VTriple GetContextMenuPoint() override
    {
        CMainViewportEditing* editing = m_Frame.GetView() != nullptr ? m_Frame.GetView()->GetEditing() : nullptr;
        // The point saved when the menu opened, not the present hover, which may have moved while
        // the menu was up.
        return editing != nullptr ? editing->GetContextMenuPoint() : VTriple{0, 0, 0};
    }
    void RefreshPanes() override
    {
        if (m_Frame.GetView() != nullptr)
            m_Frame.GetView()->RefreshPanes(nullptr);
    }

private:
    CEditorMainFrame& m_Frame;
};

std::vector<CTxWorldObject*> SelectedObjects(CTxBasicDominoSet* set)
{
    std::vector<CTxWorldObject*> objects;
    // Without a domino set the list is empty, which callers treat like an empty selection.
    if (set == nullptr)
        return objects;
    // Holds the position of the walk, so the first and the next calls have to share it.
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstSelectedObject(iterator, kSelectableKinds); object != nullptr;
         object = set->GetNextSelectedObject(iterator))
        objects.push_back(object);
    return objects;
}
} // namespace

std::unique_ptr<IMainViewportEditHost> MakeMainViewportHost(CEditorMainFrame& frame)
{
    // The host refers to the frame without owning it.
    return std::make_unique<CFrameViewportHost>(frame);
}

std::unique_ptr<IViewportDropHost> MakeMainViewDropHost(CEditorMainFrame& frame)
{
    return std::make_unique<CFrameDropHost>(frame);
}

// Registers the main view's commands; a handler already stored under the same id is replaced.
// Tools and the command host are held by shared pointers copied into the handlers, so they live
// until the last handler using them is gone.
void AddMainViewportCommands(CEditorMainFrame& frame, std::map<std::uint32_t, std::function<void()>>& handlers)
{
    // The frame's ruler, alive as long as the frame's table; it works through the frame's module.
    std::shared_ptr<CRulerTool> ruler(new CRulerTool(), [](CRulerTool* tool) { tool->Release(); });
    // The handler's copy keeps the ruler alive after this function returns. The custom deleter
    // calls Release because the tool is not meant for a plain delete.
    handlers[kCmdRuler] = [&frame, ruler] {
        if (frame.GetEditorMode() != kDominoSetEditing)
            return;
        // The module is set before the tool is selected, so the ruler has it when it becomes
        // current.
        ruler->SetEditorModule(&frame.GetModule());
        frame.SelectTool(ruler.get());
    };
    // The frame's face hiding, shared by Hide Faces and Delete Faces, which differ in its mode.
    std::shared_ptr<CHideFacesTool> hideFaces(new CHideFacesTool(), [](CHideFacesTool* tool) { tool->Release(); });
    // The command is captured by value, so each of the two handlers keeps its own id while both
    // share one tool.
    for (const std::uint32_t command : {kCmdHideFaces, kCmdDeleteFaces})
        handlers[command] = [&frame, hideFaces, command] {
            if (frame.GetEditorMode() != kDominoSetEditing)
                return;
            hideFaces->SetEditorModule(&frame.GetModule());
            // Set on every run, since the shared tool still has the mode of its last use: Hide
            // Faces after Delete Faces has to switch deleting off again.
            hideFaces->SetDeleting(command == kCmdDeleteFaces);
            frame.SelectTool(hideFaces.get());
        };
    // Only starts the mode; the next unblocked click in the view picks the material and ends it.
    handlers[kCmdPickMaterial] = [&frame] { frame.SetPickMaterialMode(true); };
    // The context menu's document commands: renames, texts, the toy box, topple neighbours, the
    // camera items, the machine script and the paste at the menu's point.
    std::shared_ptr<CFrameViewCommandHost> commandHost = std::make_shared<CFrameViewCommandHost>(frame);
    for (const std::uint32_t command : ViewCommandIds())
        handlers[command] = [&frame, commandHost, command] {
            // The context is fetched at each run, because the document may have changed since
            // registration.
            RunViewCommand(frame.GetEditContext(), command, *commandHost);
            frame.RefreshViews();
        };
    handlers[kCmdEditFocusScript] = [&frame] {
        // Without a focus object the command does nothing.
        if (CTxWorldObject* focus = GetFocusObject())
            frame.GetScriptWindows().EditObjectsScript({focus});
    };
    handlers[kCmdEditSelectedScripts] = [&frame] {
        const std::vector<CTxWorldObject*> objects = SelectedObjects(frame.GetEditContext().set);
        // An empty selection opens no script window.
        if (!objects.empty())
            frame.GetScriptWindows().EditObjectsScript(objects);
    };
    handlers[kCmdEditFocusGroupScript] = [&frame] {
        CTxWorldObject* focus = GetFocusObject();
        if (focus == nullptr)
            return;
        const EditContext context = frame.GetEditContext();
        // Editor mode 1 uses the group the object has in the level, and other modes use its
        // template group. An object in neither opens nothing.
        if (CTxWorldObjectGroup* group = context.editorMode == 1 ? focus->GetGroup() : focus->GetTemplateGroup())
            frame.GetScriptWindows().EditGroupScript(group);
    };
    handlers[kCmdEditPhysics] = [&frame] {
        const EditContext context = frame.GetEditContext();
        // Needs an open document; without one the command has no effect.
        if (context.doc != nullptr)
            EditPhysicsOfSelection(context);
    };
}

} // namespace editor
