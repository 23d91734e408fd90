#include "MainViewportFrame.h"

#include <wx/utils.h>

#include "CScriptWindows.h"
#include "EditorFolders.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "PhysicsCommand.h"
#include "TxMachine.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kSelectableKinds = 0x7F923AFu;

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
    CPlaySimulator* GetPlay() override { return &m_Frame.GetCommands().GetPlay(); }
    void RunCommand(std::uint32_t command) override { m_Frame.RunCommand(command); }
    std::string GetSelectedTemplateName() override
    {
        CTxMachineTemplate* machine = m_Frame.GetSelectedMachineTemplate();
        return machine != nullptr && machine->GetName() != nullptr ? machine->GetName() : "";
    }
    void OpenHelp(const std::string& location) override
    {
        wxLaunchDefaultBrowser(wxString::FromUTF8("file://" + GetHelpPath() + "/" + location));
    }

private:
    CEditorMainFrame& m_Frame;
};

std::vector<CTxWorldObject*> SelectedObjects(CTxBasicDominoSet* set)
{
    std::vector<CTxWorldObject*> objects;
    if (set == nullptr)
        return objects;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = set->GetFirstSelectedObject(iterator, kSelectableKinds); object != nullptr;
         object = set->GetNextSelectedObject(iterator))
        objects.push_back(object);
    return objects;
}
} // namespace

std::unique_ptr<IMainViewportEditHost> MakeMainViewportHost(CEditorMainFrame& frame)
{
    return std::make_unique<CFrameViewportHost>(frame);
}

void AddMainViewportCommands(CEditorMainFrame& frame, std::map<std::uint32_t, std::function<void()>>& handlers)
{
    handlers[kCmdEditFocusScript] = [&frame] {
        if (CTxWorldObject* focus = GetFocusObject())
            frame.GetScriptWindows().EditObjectsScript({focus});
    };
    handlers[kCmdEditSelectedScripts] = [&frame] {
        const std::vector<CTxWorldObject*> objects = SelectedObjects(frame.GetEditContext().set);
        if (!objects.empty())
            frame.GetScriptWindows().EditObjectsScript(objects);
    };
    handlers[kCmdEditFocusGroupScript] = [&frame] {
        CTxWorldObject* focus = GetFocusObject();
        if (focus == nullptr)
            return;
        const EditContext context = frame.GetEditContext();
        if (CTxWorldObjectGroup* group = context.editorMode == 1 ? focus->GetGroup() : focus->GetTemplateGroup())
            frame.GetScriptWindows().EditGroupScript(group);
    };
    handlers[kCmdEditPhysics] = [&frame] {
        const EditContext context = frame.GetEditContext();
        if (context.doc != nullptr)
            EditPhysicsOfSelection(context);
    };
}

} // namespace editor
