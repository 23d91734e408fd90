#include "CTxMainEditorModule.h"

#include <cstring>
#include <string>

#include "EditorSettings.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxButton.h"

namespace editor
{
namespace
{
// Copies text into a caller's buffer of size characters, cut to size - 1 and terminated; nothing
// for a null buffer or a size of 0.
void CopyCut(const std::string& text, char* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

std::string FileNamePart(const std::string& path)
{
    const std::size_t last = path.find_last_of('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}
} // namespace

void CEditorToolSelection::Select(CTxButton* button)
{
    CTxButton* previous = m_pCurrent;
    if (previous != nullptr)
    {
        m_pCurrent = nullptr;
        previous->Editor_OnUnselectedFromToolbar();
        SetDisplayHiddenMask(0);
        SetDisplayForcedMask(0);
    }
    if (button == nullptr || button == previous)
        return;
    button->SetEditorModule(m_pModule);
    if (button->Editor_OnSelectedFromToolbar() == 1)
        m_pCurrent = button;
}

CTxMainEditorModule::CTxMainEditorModule(IEditorFrameHost* frame, CZelVideoEngine* video)
    : CZelVideoInterface(video), m_pFrame(frame)
{
}

CTxMainEditorModule::~CTxMainEditorModule() = default;

void CTxMainEditorModule::DispatchViewTimer(std::uint32_t id)
{
    if (id >= kFirstViewTimer && id <= kLastViewTimer)
        return;
    if (CTxButton* tool = GetCurrentTool())
        tool->Editor_OnTimer(id);
}

// ---- tools and toolbars -------------------------------------------------------------------

void CTxMainEditorModule::ResetToolState()
{
    if (m_pMainView == nullptr || m_pFrame == nullptr)
        return;
    m_pFrame->SetAxisLockMode(0);
    if (m_pFrame->GetCurrentTool() != nullptr)
    {
        DeselectCurrentTool();
        SetCursor(kCursorArrow);
        m_pMainView->RedrawNow();
    }
    m_pFrame->ClearToolbarChecks();
}

void CTxMainEditorModule::RefreshViews()
{
    if (m_pFrame != nullptr)
        m_pFrame->RefreshViews();
}

int CTxMainEditorModule::AddToolbar(CTxToolbar* toolbar, int)
{
    if (m_pFrame == nullptr)
        return -1;
    const int result = m_pFrame->AddEditorToolbar(toolbar);
    if (result == 0)
        ++m_nToolbarCount;
    return result;
}

CTxToolbar* CTxMainEditorModule::RemoveToolbar(int index)
{
    if (m_pFrame == nullptr)
        return nullptr;
    CTxToolbar* toolbar = m_pFrame->RemoveEditorToolbar(index);
    if (toolbar != nullptr)
        --m_nToolbarCount;
    return toolbar;
}

int CTxMainEditorModule::GetToolbarCount()
{
    return m_nToolbarCount;
}

int CTxMainEditorModule::SetCursor(ETXEditorCursorType type)
{
    if (m_pFrame == nullptr || type < kCursorNone || type > kLastCursor)
        return -1;
    m_pFrame->SetFrameCursor(type);
    return 0;
}

void CTxMainEditorModule::SetCurrentTool(CTxButton* tool)
{
    if (m_pFrame == nullptr)
        return;
    m_pFrame->SelectTool(tool);
    if (tool == nullptr)
    {
        m_pFrame->SetFrameCursor(kCursorArrow);
        m_pFrame->SetViewportArrowCursor();
    }
}

CTxButton* CTxMainEditorModule::GetCurrentTool()
{
    return m_pFrame != nullptr ? m_pFrame->GetCurrentTool() : nullptr;
}

void CTxMainEditorModule::DeselectCurrentTool()
{
    if (m_pFrame == nullptr)
        return;
    m_pFrame->SelectTool(nullptr);
    m_pFrame->RefreshViews();
}

// ---- timers -------------------------------------------------------------------------------

std::uint32_t CTxMainEditorModule::SetViewTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    IEditorViewHost* view = m_pFrame != nullptr ? m_pFrame->GetActiveView() : nullptr;
    if (view == nullptr)
        return 0;
    view->StopTimer(id);
    return view->StartTimer(id, milliseconds);
}

int CTxMainEditorModule::KillViewTimer(std::uint32_t id)
{
    IEditorViewHost* view = m_pFrame != nullptr ? m_pFrame->GetActiveView() : nullptr;
    return view != nullptr ? view->StopTimer(id) : 0;
}

// ---- settings, messages, files, prompts ---------------------------------------------------

int CTxMainEditorModule::ReadSetting(const char* key, char* buffer, std::uint32_t size, const char* defaultText)
{
    if (key == nullptr)
        return 0;
    const CZelString value = ReadEditorString(key, defaultText != nullptr ? defaultText : "");
    CopyCut(value.GetString(), buffer, size);
    return 0;
}

int CTxMainEditorModule::IsSmartSnappingEnabled()
{
    // The frame's toggle writes the setting as it changes.
    return m_pFrame != nullptr && ReadEditorDWord("SmartSnapping", 0) != 0 ? 1 : 0;
}

int CTxMainEditorModule::ShowMessageBox(int buttons, const char* text)
{
    return ShowCoreMessageBox(buttons, text);
}

int CTxMainEditorModule::BrowseForFile(const char* filter, char* path, std::uint32_t pathSize, char* name,
                                       std::uint32_t nameSize, int open)
{
    FileRequest request;
    request.open = open != 0;
    request.filters = filter != nullptr ? filter : "";
    const std::optional<std::string> chosen = GetEditorUi().ChooseFile(request);
    if (!chosen)
        return 0;
    CopyCut(*chosen, path, pathSize);
    CopyCut(FileNamePart(*chosen), name, nameSize);
    return 1;
}

int CTxMainEditorModule::PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine)
{
    constexpr const char* kPromptCaption = "Input";
    const std::optional<std::string> entered = GetEditorUi().Prompt(
        kPromptCaption, prompt != nullptr ? prompt : "", defaultText != nullptr ? defaultText : "", multiLine != 0);
    if (!entered)
        return 0;
    if (text != nullptr)
        *text = CZelString(entered->c_str());
    return 1;
}

CZelVMaterial* CTxMainEditorModule::PickMaterial(CZelVMaterial* initial)
{
    return m_pFrame != nullptr ? m_pFrame->PickMaterial(initial) : nullptr;
}

CZelString CTxMainEditorModule::GetInstallPath()
{
    return editor::GetInstallPath();
}

ZELHWND CTxMainEditorModule::GetMainWindow()
{
    return m_pFrame != nullptr ? m_pFrame->GetWindowHandle() : nullptr;
}

// ---- display flags ------------------------------------------------------------------------

std::uint32_t CTxMainEditorModule::GetDisplayFlags()
{
    return editor::GetDisplayFlags();
}

void CTxMainEditorModule::SetHiddenDisplayFlags(std::uint32_t mask)
{
    SetDisplayHiddenMask(mask);
}

void CTxMainEditorModule::SetForcedDisplayFlags(std::uint32_t mask)
{
    SetDisplayForcedMask(mask);
}

// ---- test hook, reserved slots, counts ----------------------------------------------------

void CTxMainEditorModule::BeginTestCommand() {}

void CTxMainEditorModule::Reserved7() {}

int CTxMainEditorModule::Reserved8(int, int, int, int)
{
    return -1;
}

int CTxMainEditorModule::Reserved9(int, int)
{
    return 0;
}

int CTxMainEditorModule::Reserved10(int, int)
{
    return 0;
}

std::uint32_t CTxMainEditorModule::GetAllDominoCount()
{
    return TumbleMgr_GetAllDominoCount();
}

// ---- document, view and play: their missing values until the document and the view arrive --

int CTxMainEditorModule::GetEditorMode()
{
    // No document yet: mode 0 with a frame.
    return m_pFrame != nullptr ? 0 : -1;
}

float CTxMainEditorModule::GetSnapValue()
{
    return m_pFrame != nullptr ? 0.0f : -1.0f;
}

void CTxMainEditorModule::SetModified() {}

CTxWorldObject* CTxMainEditorModule::FindClosestObject(float, float, float*, std::uint32_t)
{
    return nullptr;
}

int CTxMainEditorModule::GetHelperPlane(float*, float*, float*, float*)
{
    return -1;
}

int CTxMainEditorModule::SetHelperPlane(float, float, float, float)
{
    return -1;
}

int CTxMainEditorModule::IsCursorInView()
{
    return 0;
}

VTriple CTxMainEditorModule::GetEyeByViewportPos(const VDouble&)
{
    return {};
}

VTriple CTxMainEditorModule::GetDirectionByViewportPos(const VDouble&)
{
    return {};
}

VTriple CTxMainEditorModule::GetCameraUp()
{
    return {};
}

VDouble CTxMainEditorModule::GetCursorViewportPos()
{
    return {};
}

int CTxMainEditorModule::SetCursorViewportPos(const VDouble&)
{
    return 0;
}

const float* CTxMainEditorModule::GetCameraMatrix()
{
    return nullptr;
}

void CTxMainEditorModule::BeginTransaction(const CZelString&) {}

void CTxMainEditorModule::EndTransaction() {}

void CTxMainEditorModule::ClearUndoRedo() {}

void CTxMainEditorModule::AddDominoes(std::uint32_t, const float*, T_ZELArray<CTxDomino*>*, std::uint32_t) {}

void CTxMainEditorModule::ConnectDominoes(CTxDomino*, CTxDomino*, int) {}

void CTxMainEditorModule::AddDominoPicture(std::uint32_t, std::uint32_t, CZelVMaterial*, const float*) {}

void CTxMainEditorModule::AddWorldObject(CTxWorldObject*, ETXPhysicsBodyType, const char*) {}

CTxTriggerBox* CTxMainEditorModule::AddTrigger()
{
    return nullptr;
}

CTxTriggerBox* CTxMainEditorModule::AddParrotHop()
{
    return nullptr;
}

CTxMachineTemplate* CTxMainEditorModule::GetSelectedMachineTemplate()
{
    return nullptr;
}

CTxMachineTemplate* CTxMainEditorModule::GetMachineTemplate(const char*)
{
    return nullptr;
}

void CTxMainEditorModule::RenameMachineTemplate(const char*, const char*) {}

CTxMachineTemplateSet* CTxMainEditorModule::GetActiveContentPack()
{
    return nullptr;
}

CTxBasicDominoSet* CTxMainEditorModule::GetActiveDominoSet()
{
    return nullptr;
}

ETXPhysicsBodyType CTxMainEditorModule::GetNewObjectPhysicsType()
{
    return static_cast<ETXPhysicsBodyType>(0);
}

int CTxMainEditorModule::IsKeyDown(int)
{
    return 0;
}

CZelString CTxMainEditorModule::GetCurrentMaterialName()
{
    return {};
}

CZelVMaterial* CTxMainEditorModule::GetCurrentMaterial()
{
    return nullptr;
}

CZelVMaterial* CTxMainEditorModule::GetDominoMaterial()
{
    return nullptr;
}

void CTxMainEditorModule::SnapPosition(float*) {}

void CTxMainEditorModule::SnapAngle(float*) {}

void CTxMainEditorModule::LockCameraInputs() {}

void CTxMainEditorModule::UnlockCameraInputs() {}

int CTxMainEditorModule::GetTextureMappingMode()
{
    return -1;
}

float CTxMainEditorModule::GetTextureFixedScale()
{
    return 0.0f;
}

float CTxMainEditorModule::GetTextureSizeScale()
{
    return 0.0f;
}

void CTxMainEditorModule::AddMachine(CTxMachineTemplate*, const float*, T_ZELArray<CTxWorldObject*>*) {}

CTxMachineTemplate* CTxMainEditorModule::AddMachineTemplate(const char*, CZelVModel*)
{
    return nullptr;
}

int CTxMainEditorModule::ImportModel(const char*, int, const float*)
{
    return 0;
}

CZelVMaterial* CTxMainEditorModule::ImportMaterial(const char*)
{
    return nullptr;
}

CTxLight* CTxMainEditorModule::AddLight(const VTriple&)
{
    return nullptr;
}

CTxCheckpoint* CTxMainEditorModule::AddCheckpoint(const float*)
{
    return nullptr;
}

void CTxMainEditorModule::SetOverheadCamera(const float*) {}

CTxHint* CTxMainEditorModule::AddHint(const char*, const float*)
{
    return nullptr;
}

CTxFlyByPoint* CTxMainEditorModule::AddFlyByPoint(const float*)
{
    return nullptr;
}

CTxFlyByPoint* CTxMainEditorModule::AddChasePoint(const float*)
{
    return nullptr;
}

int CTxMainEditorModule::HasThumbnailCamera()
{
    return 0;
}

void CTxMainEditorModule::SetHasThumbnailCamera(int) {}

void CTxMainEditorModule::SetThumbnailCamera(const float*) {}

CTxLaser* CTxMainEditorModule::AddLaser(const float*)
{
    return nullptr;
}

CTxGearSocket* CTxMainEditorModule::AddGearSocket(const float*)
{
    return nullptr;
}

CTxParticleEmitter* CTxMainEditorModule::AddParticleEmitter(const float*, float)
{
    return nullptr;
}

CTxCordCtrlPoint* CTxMainEditorModule::AddPulleyCtrlPoint()
{
    return nullptr;
}

CTxCordSegment* CTxMainEditorModule::AddPulleyRopeSegment(CTxCordCtrlPoint*, CTxCordCtrlPoint*)
{
    return nullptr;
}

void CTxMainEditorModule::AlignPulleyCtrlPoint(CTxCordCtrlPoint*, CTxWorldObject*) {}

CTxCordCtrlPoint* CTxMainEditorModule::AddWireCtrlPoint(int, CTxWorldObject*, const float*)
{
    return nullptr;
}

CTxCordSegment* CTxMainEditorModule::AddWireSegment(CTxCordCtrlPoint*, CTxCordCtrlPoint*)
{
    return nullptr;
}

CTxWorldObject* CTxMainEditorModule::GetFirstSelectedObject(CTxWorldObjectIterator&, std::uint32_t)
{
    return nullptr;
}

CTxWorldObject* CTxMainEditorModule::GetNextSelectedObject(CTxWorldObjectIterator&)
{
    return nullptr;
}

const float* CTxMainEditorModule::GetModelViewMatrix()
{
    return nullptr;
}

const float* CTxMainEditorModule::GetProjectionViewMatrix()
{
    return nullptr;
}

float CTxMainEditorModule::GetNearPlane()
{
    return 0.0f;
}

float CTxMainEditorModule::GetFarPlane()
{
    return 0.0f;
}

int CTxMainEditorModule::StopSimulation()
{
    return 0;
}

void CTxMainEditorModule::StepBackward() {}

void CTxMainEditorModule::PauseSimulation() {}

void CTxMainEditorModule::PlaySimulation() {}

void CTxMainEditorModule::TestPlayInGame() {}

void CTxMainEditorModule::StepForward() {}

int CTxMainEditorModule::FastForward()
{
    return 0;
}

void CTxMainEditorModule::TestFlyBy() {}

void CTxMainEditorModule::TestChase() {}

void CTxMainEditorModule::DrawRotationIndicator(float) {}

int CTxMainEditorModule::GetCursorWrapX()
{
    return 0;
}

int CTxMainEditorModule::GetCursorWrapY()
{
    return 0;
}

CTxRenderWindow* CTxMainEditorModule::CreateRenderWindow(ZELHWND, int, int, int, int)
{
    return nullptr;
}

void CTxMainEditorModule::DestroyRenderWindow(CTxRenderWindow*) {}

void CTxMainEditorModule::SelectRenderWindow(CTxRenderWindow*) {}

void CTxMainEditorModule::RestoreRenderContext() {}

void CTxMainEditorModule::MoveRenderWindow(CTxRenderWindow*, int, int, int, int) {}

CTxCamera* CTxMainEditorModule::GetRenderWindowCamera(CTxRenderWindow*)
{
    return nullptr;
}

void CTxMainEditorModule::BeginRenderWindowFrame(CTxRenderWindow*) {}

void CTxMainEditorModule::EndRenderWindowFrame(CTxRenderWindow*) {}

TXHBITMAP CTxMainEditorModule::CreateMaterialBitmap(CZelVMaterial*, int, int)
{
    return nullptr;
}
} // namespace editor
