/*
 * Gives toolbar tools one interface to the editor, passing their requests on to the frame, the
 * edit host, the view, the document, the domino set and the play controller. The edit methods
 * fetch the current context through Edit() at each call, and when the part they need is missing
 * they return a neutral value or do nothing. Much of the object creation is done by free functions
 * of the same name in the editor namespace, whose results are narrowed to the type the tool
 * expects. A small selection class keeps the toolbar button in use and tells buttons when they are
 * chosen or dropped.
 */
#include "CTxMainEditorModule.h"

#include <cstring>
#include <string>

#include "CEditorDoc.h"
#include "EditorSelection.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "IEditorUi.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxButton.h"
#include "TxCheckpoint.h"
#include "TxCords.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxParticle.h"
#include "TxTriggerBox.h"
#include "TxLight.h"
#include "TxMachine.h"
#include "TxWorldObjectIterator.h"
#include "edit/EditContent.h"
#include "edit/EditHosts.h"
#include "zelConsole.h"
#include "zelVModel.h"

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
    // With a size of 4, "domino" gives min(6, 3) = 3, so the buffer receives "dom" and the
    // terminator. The test for 0 above keeps size - 1 from wrapping round to a huge count.
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

std::string FileNamePart(const std::string& path)
{
    // "sets/a.txt" gives "a.txt", a path without '/' is returned whole, and a path that ends in
    // '/' gives an empty name.
    const std::size_t last = path.find_last_of('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}
} // namespace

// Drops the current button, then tries the new one. Choosing the button that is already current
// only drops it, so a second press switches the tool off.
void CEditorToolSelection::Select(CTxButton* button)
{
    CTxButton* previous = m_pCurrent;
    if (previous != nullptr)
    {
        // Cleared before the handler runs, so a nested Select from inside it finds no current
        // button and does not notify this one again.
        m_pCurrent = nullptr;
        previous->Editor_OnUnselectedFromToolbar();
        // Masks that a tool has set end with its selection, so the next tool starts with both at
        // 0.
        SetDisplayHiddenMask(0);
        SetDisplayForcedMask(0);
    }
    if (button == nullptr || button == previous)
        return;
    // The button gets its module first, so that it is in place when the selection handler runs.
    // Only a result of 1 makes the button current; after any other result no tool is selected.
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
    // Ids from kFirstViewTimer to kLastViewTimer, both included, never reach the tool. A tool that
    // wants its timer events must pick an id outside that range.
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
    // The axis lock and the toolbar checks are reset even when no tool is selected. The cursor and
    // the redraw matter only when a tool is really dropped.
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

// Returns the frame's result, or -1 without a frame. The second parameter has no effect. Only a
// result of 0 raises the count, so a toolbar the frame turned down is not counted.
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
    // The count falls only when the frame hands a toolbar back, so an index it does not know
    // leaves the count as it was.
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
    // Both ends of the cursor range are valid. Anything outside is refused with -1 before it
    // reaches the frame.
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
    // Without a tool nothing else will set the cursor, so the frame and the viewport both go back
    // to the arrow here.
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

// Unlike SetCurrentTool with null, this refreshes the views and leaves the cursor alone, which is
// why ResetToolState sets the arrow itself.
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
    // A timer already running under this id is stopped first, so a repeated call restarts it with
    // the new interval. A result of 0 is also what the caller gets when no view is active.
    view->StopTimer(id);
    return view->StartTimer(id, milliseconds);
}

int CTxMainEditorModule::KillViewTimer(std::uint32_t id)
{
    // The timer is stopped on the view that is active now. The module does not remember which view
    // started it.
    IEditorViewHost* view = m_pFrame != nullptr ? m_pFrame->GetActiveView() : nullptr;
    return view != nullptr ? view->StopTimer(id) : 0;
}

// ---- settings, messages, files, prompts ---------------------------------------------------

int CTxMainEditorModule::ReadSetting(const char* key, char* buffer, std::uint32_t size, const char* defaultText)
{
    // The result is 0 on every path, so it does not tell whether the key exists. An absent key
    // shows only through the default text in the buffer, and a null key leaves the buffer
    // untouched.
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
    // On a cancel both buffers keep their old content, so the caller must test the result before
    // reading them.
    if (!chosen)
        return 0;
    CopyCut(*chosen, path, pathSize);
    // The name is taken from the full chosen path, not from the cut copy, so a short path buffer
    // does not damage it. Each text is cut to its own buffer, and either buffer may be null.
    CopyCut(FileNamePart(*chosen), name, nameSize);
    return 1;
}

int CTxMainEditorModule::PromptForText(const char* prompt, CZelString* text, const char* defaultText, int multiLine)
{
    constexpr const char* kPromptCaption = "Input";
    const std::optional<std::string> entered = GetEditorUi().Prompt(
        kPromptCaption, prompt != nullptr ? prompt : "", defaultText != nullptr ? defaultText : "", multiLine != 0);
    // Only a cancel returns 0. An empty text that was entered counts as an answer and returns 1,
    // with text set to the empty string.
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
    // The namespace must be written out: without it the method would call itself without end.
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
    // Select in CEditorToolSelection resets this mask and the forced one to 0 when it drops a
    // tool, so a mask lasts no longer than the selection of the tool that set it.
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

// ---- the edit context: missing values without a frame, an edit host, a document or a set ------

EditContext CTxMainEditorModule::Edit()
{
    // The context is fetched at each call and not kept, so a change of document or view is seen at
    // once, and callers must test the member they need. A document, view or set that is not null
    // also proves that m_pEdit is set. GetActiveContentPack, AddMachineTemplate and
    // TestCameraPoints rely on that when they use m_pEdit without a test.
    if (m_pFrame == nullptr || m_pEdit == nullptr)
        return {};
    return m_pEdit->GetEditContext();
}

IEditorEditView* CTxMainEditorModule::View()
{
    return Edit().view;
}

bool CTxMainEditorModule::IsPlayActive()
{
    if (m_pEdit == nullptr)
        return false;
    IEditorPlayController& play = m_pEdit->GetPlayController();
    // A paused run counts as active, so snapping stays off until play has stopped.
    return play.IsRunning() || play.IsPaused();
}

// Separates two empty states: -1 means that there is no frame, and kModeNoDocument means a frame
// without an open document. A missing edit host gives the second, because Edit() then has no
// document.
int CTxMainEditorModule::GetEditorMode()
{
    if (m_pFrame == nullptr)
        return -1;
    const EditContext context = Edit();
    return context.doc != nullptr ? context.editorMode : kModeNoDocument;
}

void CTxMainEditorModule::SetModified()
{
    // Without a main view the document is not marked, even if there is one.
    if (m_pMainView == nullptr)
        return;
    if (CEditorDoc* doc = Edit().doc)
        doc->SetModified();
}

// ---- snapping ------------------------------------------------------------------------------

float CTxMainEditorModule::GetSnapValue()
{
    // A result of -1 means no frame. A result of 0 means no snapping: the control is off, play is
    // running or paused, or there is no edit host. Any other value is the step read from the text
    // of the snap control.
    if (m_pFrame == nullptr)
        return -1.0f;
    if (m_pEdit == nullptr || IsPlayActive())
        return 0.0f;
    const FrameControls controls = m_pEdit->ReadControls();
    return controls.snapping ? ReadDecimal(controls.snapText) : 0.0f;
}

void CTxMainEditorModule::SnapPosition(float* coordinate)
{
    // The frame test also keeps the -1 that GetSnapValue returns without a frame from being used
    // as a step. With snapping off the step is 0, so SnapToStep has to accept 0.
    if (coordinate == nullptr || m_pFrame == nullptr || IsPlayActive())
        return;
    *coordinate = SnapToStep(*coordinate, GetSnapValue());
}

void CTxMainEditorModule::SnapAngle(float* radians)
{
    // Angles take their step from the same control as positions. SnapAngleToStep receives that
    // number as it was read, while the angle itself is in radians.
    if (radians == nullptr || m_pFrame == nullptr || IsPlayActive())
        return;
    *radians = SnapAngleToStep(*radians, GetSnapValue());
}

// ---- frame controls ------------------------------------------------------------------------

ETXPhysicsBodyType CTxMainEditorModule::GetNewObjectPhysicsType()
{
    constexpr int kScenic = 3;
    constexpr int kImmobile = 2;
    constexpr int kInteractive = 1;
    if (m_pFrame == nullptr || m_pEdit == nullptr)
        return static_cast<ETXPhysicsBodyType>(0);
    const FrameControls controls = m_pEdit->ReadControls();
    // The first control that is set wins, in the order scenic, immobile, interactive. With scenic
    // and interactive both set the type is 3; with none set it is 0.
    const int type = controls.scenic        ? kScenic
                     : controls.immobile    ? kImmobile
                     : controls.interactive ? kInteractive
                                            : 0;
    return static_cast<ETXPhysicsBodyType>(type);
}

int CTxMainEditorModule::GetTextureMappingMode()
{
    if (m_pFrame == nullptr || m_pEdit == nullptr)
        return -1;
    // A result of 0 means that the texture size is relative and 1 that the scale is fixed; -1 is
    // kept for a missing frame or edit host.
    return m_pEdit->ReadControls().textureSizeRelative ? 0 : 1;
}

float CTxMainEditorModule::GetTextureFixedScale()
{
    if (m_pFrame == nullptr || m_pEdit == nullptr)
        return 0.0f;
    const FrameControls controls = m_pEdit->ReadControls();
    // One text field serves both scales and holds the one for the mode now selected, while the
    // other is kept aside. With relative size on and "2.5" in the field, this method returns
    // keptFixedScale and GetTextureSizeScale reads the 2.5. With it off, the roles change over.
    return controls.textureSizeRelative ? controls.keptFixedScale : ReadDecimal(controls.textureScaleText);
}

float CTxMainEditorModule::GetTextureSizeScale()
{
    if (m_pFrame == nullptr || m_pEdit == nullptr)
        return 0.0f;
    const FrameControls controls = m_pEdit->ReadControls();
    return controls.textureSizeRelative ? ReadDecimal(controls.textureScaleText) : controls.keptSizeScale;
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
    constexpr const char* kDominoMaterial = "DOMINO";
    return m_pFrame != nullptr && GetVideoEngine() != nullptr ? gfxGetMaterial(kDominoMaterial) : nullptr;
}

// ---- the view ------------------------------------------------------------------------------

CTxWorldObject* CTxMainEditorModule::FindClosestObject(float x, float y, float* hit, std::uint32_t flags)
{
    // The main view is required as well as the edit view, although only the edit view does the
    // picking.
    IEditorEditView* view = m_pMainView != nullptr ? View() : nullptr;
    if (view == nullptr)
        return nullptr;
    PickFace face;
    float distance = 0.0f;
    CTxWorldObject* object = view->PickClosest(Edit().set, x, y, flags, face, distance);
    // On a miss the caller's hit record keeps its old content, so the returned object must be
    // tested before hit is read.
    if (object != nullptr && hit != nullptr)
        FillHitRecord(face, distance, hit);
    return object;
}

int CTxMainEditorModule::GetHelperPlane(float* a, float* b, float* c, float* d)
{
    IEditorEditView* view = View();
    float plane[4];
    if (view == nullptr || !view->GetHelperPlane(plane))
        return -1;
    // A caller may pass null for the parts of the plane it does not need. When there is no view or
    // no plane, the method has already returned -1 and none of the four is written.
    float* out[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k)
        if (out[k] != nullptr)
            *out[k] = plane[k];
    return 0;
}

int CTxMainEditorModule::SetHelperPlane(float a, float b, float c, float d)
{
    IEditorEditView* view = View();
    const float plane[4] = {a, b, c, d};
    return view != nullptr && view->SetHelperPlane(plane) ? 0 : -1;
}

int CTxMainEditorModule::IsCursorInView()
{
    IEditorEditView* view = View();
    return view != nullptr && view->IsCursorInView() ? 1 : 0;
}

VTriple CTxMainEditorModule::GetEyeByViewportPos(const VDouble& position)
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetEyeByViewportPos(position) : VTriple{};
}

VTriple CTxMainEditorModule::GetDirectionByViewportPos(const VDouble& position)
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetDirectionByViewportPos(position) : VTriple{};
}

VTriple CTxMainEditorModule::GetCameraUp()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetCameraUp() : VTriple{};
}

VDouble CTxMainEditorModule::GetCursorViewportPos()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetCursorViewportPos() : VDouble{};
}

int CTxMainEditorModule::SetCursorViewportPos(const VDouble& position)
{
    IEditorEditView* view = View();
    return view != nullptr ? view->SetCursorViewportPos(position) : 0;
}

const float* CTxMainEditorModule::GetCameraMatrix()
{
    // The camera matrix and the model-view matrix are one and the same here. The result is null
    // without a view.
    return GetModelViewMatrix();
}

const float* CTxMainEditorModule::GetModelViewMatrix()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetModelViewMatrix() : nullptr;
}

const float* CTxMainEditorModule::GetProjectionViewMatrix()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetProjectionViewMatrix() : nullptr;
}

float CTxMainEditorModule::GetNearPlane()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetNearPlane() : 0.0f;
}

float CTxMainEditorModule::GetFarPlane()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetFarPlane() : 0.0f;
}

void CTxMainEditorModule::LockCameraInputs()
{
    // The lock goes to the view that is current at this call, and the module does not count locks.
    // UnlockCameraInputs looks the view up again in the same way.
    if (IEditorEditView* view = View())
        view->LockCameraInputs();
}

void CTxMainEditorModule::UnlockCameraInputs()
{
    if (IEditorEditView* view = View())
        view->UnlockCameraInputs();
}

int CTxMainEditorModule::GetCursorWrapX()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetCursorWrapX() : 0;
}

int CTxMainEditorModule::GetCursorWrapY()
{
    IEditorEditView* view = View();
    return view != nullptr ? view->GetCursorWrapY() : 0;
}

void CTxMainEditorModule::DrawRotationIndicator(float radians)
{
    if (IEditorEditView* view = View())
        view->DrawRotationIndicator(radians);
}

// ---- the history and creation ----------------------------------------------------------------

void CTxMainEditorModule::BeginTransaction(const CZelString& actionName)
{
    // A name without a string is passed on as an empty text, so the document is never given a null
    // one.
    if (CEditorDoc* doc = Edit().doc)
        doc->BeginTransaction(actionName.GetString() != nullptr ? actionName.GetString() : "");
}

void CTxMainEditorModule::EndTransaction()
{
    // The document is looked up anew, so the same one must be current as when the transaction
    // began.
    if (CEditorDoc* doc = Edit().doc)
        doc->EndTransaction();
}

void CTxMainEditorModule::ClearUndoRedo()
{
    if (CEditorDoc* doc = Edit().doc)
        doc->ClearUndoRedo();
}

void CTxMainEditorModule::AddDominoes(std::uint32_t count, const float* matrices, T_ZELArray<CTxDomino*>* added,
                                      std::uint32_t flags)
{
    const std::vector<CTxDomino*> made = editor::AddDominoes(Edit(), count, matrices, flags);
    if (added == nullptr)
        return;
    // The array is cleared first and then holds just the new dominoes, whereas AddMachine adds to
    // what is there. A caller that does not need the list passes null, and the dominoes are made
    // all the same.
    added->Clear();
    for (CTxDomino* domino : made)
        added->Add(domino);
}

void CTxMainEditorModule::ConnectDominoes(CTxDomino* first, CTxDomino* second, int connect)
{
    editor::ConnectDominoes(Edit(), first, second, connect != 0);
}

void CTxMainEditorModule::AddDominoPicture(std::uint32_t rows, std::uint32_t perRow, CZelVMaterial* picture,
                                           const float* matrix)
{
    editor::AddDominoPicture(Edit(), rows, perRow, picture, matrix);
}

void CTxMainEditorModule::AddWorldObject(CTxWorldObject* object, ETXPhysicsBodyType bodyType, const char* name)
{
    editor::AddWorldObject(Edit(), object, bodyType, name);
}

CTxTriggerBox* CTxMainEditorModule::AddTrigger()
{
    // The cast gives null both when nothing was created and when the object is of another type, so
    // one test by the caller covers both. The other creation methods that cast their result work
    // alike.
    return dynamic_cast<CTxTriggerBox*>(editor::AddTrigger(Edit()));
}

CTxTriggerBox* CTxMainEditorModule::AddParrotHop()
{
    return dynamic_cast<CTxTriggerBox*>(editor::AddParrotHop(Edit()));
}

CTxMachineTemplate* CTxMainEditorModule::GetSelectedMachineTemplate()
{
    return m_pFrame != nullptr && m_pEdit != nullptr ? m_pEdit->GetSelectedMachineTemplate() : nullptr;
}

CTxMachineTemplate* CTxMainEditorModule::GetMachineTemplate(const char* name)
{
    // The search covers only the active pack, so the same name may give another template, or none,
    // after a change of editor mode.
    CTxMachineTemplateSet* pack = GetActiveContentPack();
    return pack != nullptr && name != nullptr ? pack->GetMachineTemplate(name) : nullptr;
}

void CTxMainEditorModule::RenameMachineTemplate(const char* oldName, const char* newName)
{
    CTxMachineTemplateSet* pack = GetActiveContentPack();
    if (pack != nullptr && oldName != nullptr && newName != nullptr)
        pack->ChangeMachineTemplateName(oldName, newName);
}

CTxMachineTemplateSet* CTxMainEditorModule::GetActiveContentPack()
{
    const EditContext context = Edit();
    if (context.doc == nullptr)
        return nullptr;
    // When a content pack is being edited, the document itself supplies the templates; in other
    // modes they come from the standard pack. Using m_pEdit untested is sound here, because a
    // context with a document can only have come from it.
    return context.editorMode == kModeContentPack ? context.doc->GetTemplateSet() : m_pEdit->GetStandardContentPack();
}

CTxBasicDominoSet* CTxMainEditorModule::GetActiveDominoSet()
{
    return Edit().set;
}

void CTxMainEditorModule::AddMachine(CTxMachineTemplate* machine, const float* matrix,
                                     T_ZELArray<CTxWorldObject*>* added)
{
    const std::vector<CTxWorldObject*> made = editor::AddMachine(Edit(), machine, matrix);
    // Appends without clearing, so the machines of several calls can be gathered in one array.
    // Clear it beforehand to get the objects of this call alone.
    if (added != nullptr)
        for (CTxWorldObject* object : made)
            added->Add(object);
}

CTxMachineTemplate* CTxMainEditorModule::AddMachineTemplate(const char* name, CZelVModel* model)
{
    constexpr int kScenicBodies = 3;
    const EditContext context = Edit();
    // The template goes into the document's own set, whatever the editor mode, and not into the
    // pack that GetActiveContentPack would choose.
    CTxMachineTemplateSet* set = context.doc != nullptr ? context.doc->GetTemplateSet() : nullptr;
    if (set == nullptr)
        return nullptr;
    // Remembers a model made here, as opposed to one the caller passed. If the template is
    // refused, only the model made here is released, and the caller's stays with the caller.
    CZelVModel* empty = nullptr;
    if (model == nullptr && GetVideoEngine() != nullptr)
        model = empty = gfxLoadModel(nullptr, 0, nullptr, zelVideoNamespace::ZEL_MODEL_EMPTY, 1);
    CTxMachineTemplate* made = set->AddMachineTemplate(name, model, nullptr, nullptr, nullptr, nullptr, nullptr);
    zelTrace("Adding machine template '%s' to add-on pack", name != nullptr ? name : "");
    if (made == nullptr)
    {
        if (empty != nullptr)
            empty->Release(); // the pack refused the template and never took the model
        return nullptr;
    }
    made->EnsureScript();
    made->EnsureAllModelObjects(kScenicBodies, 0, 1);
    // The host is told last, so it meets the template with its script and model objects already in
    // place.
    m_pEdit->OnMachineTemplateAdded(made);
    return made;
}

// Returns 0 whether or not objects were imported, so the result says nothing about success. The
// second parameter is not used.
int CTxMainEditorModule::ImportModel(const char* path, int, const float* matrix)
{
    const EditContext context = Edit();
    if (context.doc == nullptr || path == nullptr)
        return 0;
    // Starts as the identity, with the translation in elements 12 to 14. A camera centre of (5, 0,
    // 2) therefore gives a matrix that only moves the model there. The array is declared outside
    // the block because matrix points to it until the objects are made.
    float atCamera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (matrix == nullptr)
    {
        const VTriple centre = context.view != nullptr ? context.view->GetCameraCenter() : VTriple{};
        atCamera[12] = centre.x;
        atCamera[13] = centre.y;
        atCamera[14] = centre.z;
        matrix = atCamera;
    }
    if (CZelVModel* model = ImportModelFile(context, path))
    {
        ImportModelObjects(context, model, matrix);
        // Gives up the reference obtained from ImportModelFile. It must come after
        // ImportModelObjects, which still works with the model.
        model->Release();
    }
    return 0;
}

CZelVMaterial* CTxMainEditorModule::ImportMaterial(const char* path)
{
    return path != nullptr ? ImportMaterialFile(Edit(), path, 0) : nullptr;
}

CTxLight* CTxMainEditorModule::AddLight(const VTriple& position)
{
    return dynamic_cast<CTxLight*>(editor::AddLight(Edit(), position));
}

CTxCheckpoint* CTxMainEditorModule::AddCheckpoint(const float* matrix)
{
    return dynamic_cast<CTxCheckpoint*>(editor::AddCheckpoint(Edit(), matrix));
}

void CTxMainEditorModule::SetOverheadCamera(const float* matrix)
{
    editor::SetOverheadCameraMatrix(Edit(), matrix);
}

CTxHint* CTxMainEditorModule::AddHint(const char* text, const float* matrix)
{
    return dynamic_cast<CTxHint*>(editor::AddHint(Edit(), text, matrix));
}

CTxFlyByPoint* CTxMainEditorModule::AddFlyByPoint(const float* matrix)
{
    return dynamic_cast<CTxFlyByPoint*>(editor::AddFlyByPoint(Edit(), matrix));
}

CTxFlyByPoint* CTxMainEditorModule::AddChasePoint(const float* matrix)
{
    return dynamic_cast<CTxFlyByPoint*>(editor::AddChasePoint(Edit(), matrix));
}

int CTxMainEditorModule::HasThumbnailCamera()
{
    CEditorDoc* doc = Edit().doc;
    return doc != nullptr && doc->HasThumbnailCamera() ? 1 : 0;
}

void CTxMainEditorModule::SetHasThumbnailCamera(int has)
{
    if (CEditorDoc* doc = Edit().doc)
        doc->SetHasThumbnailCamera(has != 0);
}

void CTxMainEditorModule::SetThumbnailCamera(const float* matrix)
{
    CEditorDoc* doc = Edit().doc;
    // A null matrix is ignored, so the thumbnail camera stays as it was.
    if (doc != nullptr && matrix != nullptr)
        doc->SetThumbnailCamera(matrix);
}

CTxLaser* CTxMainEditorModule::AddLaser(const float* matrix)
{
    return dynamic_cast<CTxLaser*>(editor::AddLaser(Edit(), matrix));
}

CTxGearSocket* CTxMainEditorModule::AddGearSocket(const float* matrix)
{
    return dynamic_cast<CTxGearSocket*>(editor::AddGearSocket(Edit(), matrix));
}

CTxParticleEmitter* CTxMainEditorModule::AddParticleEmitter(const float* matrix, float defaultSize)
{
    return dynamic_cast<CTxParticleEmitter*>(editor::AddParticleEmitter(Edit(), matrix, defaultSize));
}

CTxCordCtrlPoint* CTxMainEditorModule::AddPulleyCtrlPoint()
{
    CTxBasicDominoSet* set = Edit().set;
    // The point comes straight from the set and not from a function of the editor namespace, so
    // its default properties are applied here. AddPulleyRopeSegment does the same for segments.
    CTxCordCtrlPoint* point = set != nullptr ? set->AddPulleyCtrlPoint() : nullptr;
    if (point != nullptr)
        point->SetDefaultProperties();
    return point;
}

CTxCordSegment* CTxMainEditorModule::AddPulleyRopeSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to)
{
    CTxBasicDominoSet* set = Edit().set;
    CTxCordSegment* segment = set != nullptr ? set->AddPulleyRopeSegment(from, to) : nullptr;
    if (segment != nullptr)
        segment->SetDefaultProperties();
    return segment;
}

void CTxMainEditorModule::AlignPulleyCtrlPoint(CTxCordCtrlPoint* point, CTxWorldObject* object)
{
    constexpr int kTransformMove = 6;
    constexpr int kWorldSpace = 1;
    const EditContext context = Edit();
    if (context.doc == nullptr || point == nullptr || object == nullptr)
        return;
    const VTriple to = object->GetCenter();
    const VTriple from = point->GetCenter();
    // Moves along x and z only, so the point ends up level with the object in those two axes and
    // keeps its height. With the object at (4, 9, 1) and the point at (1, 5, 3), the move is (3,
    // 0, -2) and the point comes to (4, 5, 1).
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, to.x - from.x, 0, to.z - from.z, 1};
    CTxWorldObject* parent = point->GetParentObject();
    editor::TransformObject(context, point, move, kTransformMove, kWorldSpace, true);
    // The parent gets the very same move, so the point keeps its place on it. The matrix was
    // worked out before either was moved, so the first move does not alter the second.
    editor::TransformObject(context, parent, move, kTransformMove, kWorldSpace, true);
}

CTxCordCtrlPoint* CTxMainEditorModule::AddWireCtrlPoint(int terminal, CTxWorldObject* parent, const float* matrix)
{
    CTxBasicDominoSet* set = Edit().set;
    // Unlike the pulley methods, this one and AddWireSegment return what the set made without
    // applying default properties.
    return set != nullptr ? set->AddWireCtrlPoint(terminal, parent, matrix) : nullptr;
}

CTxCordSegment* CTxMainEditorModule::AddWireSegment(CTxCordCtrlPoint* from, CTxCordCtrlPoint* to)
{
    CTxBasicDominoSet* set = Edit().set;
    return set != nullptr ? set->AddWireSegment(from, to) : nullptr;
}

CTxWorldObject* CTxMainEditorModule::GetFirstSelectedObject(CTxWorldObjectIterator& iterator, std::uint32_t flags)
{
    CTxBasicDominoSet* set = Edit().set;
    if (set == nullptr)
        return nullptr;
    // Clearing lets the caller reuse an iterator from an earlier walk. The walk then goes on with
    // GetNextSelectedObject and the same iterator until it returns null.
    iterator.Clear();
    return set->GetFirstSelectedObject(iterator, flags);
}

CTxWorldObject* CTxMainEditorModule::GetNextSelectedObject(CTxWorldObjectIterator& iterator)
{
    CTxBasicDominoSet* set = Edit().set;
    // The set is looked up again at each step, so it must still be the one on which the walk
    // began.
    return set != nullptr ? set->GetNextSelectedObject(iterator) : nullptr;
}

// ---- play ----------------------------------------------------------------------------------

int CTxMainEditorModule::StopSimulation()
{
    // The play methods require the frame too, although they speak only to the edit host's
    // controller. Without either one the result is 0.
    return m_pFrame != nullptr && m_pEdit != nullptr ? m_pEdit->GetPlayController().Stop() : 0;
}

void CTxMainEditorModule::StepBackward()
{
    if (m_pFrame != nullptr && m_pEdit != nullptr)
        m_pEdit->GetPlayController().StepBackward();
}

void CTxMainEditorModule::PauseSimulation()
{
    if (m_pFrame != nullptr && m_pEdit != nullptr)
        m_pEdit->GetPlayController().Pause();
}

void CTxMainEditorModule::PlaySimulation()
{
    if (m_pFrame != nullptr && m_pEdit != nullptr)
        m_pEdit->GetPlayController().Play();
}

void CTxMainEditorModule::TestPlayInGame()
{
    if (m_pFrame != nullptr && m_pEdit != nullptr)
        m_pEdit->GetPlayController().TestPlayInGame();
}

void CTxMainEditorModule::StepForward()
{
    if (m_pFrame != nullptr && m_pEdit != nullptr)
        m_pEdit->GetPlayController().StepForward();
}

int CTxMainEditorModule::FastForward()
{
    return m_pFrame != nullptr && m_pEdit != nullptr ? m_pEdit->GetPlayController().FastForward() : 0;
}

void CTxMainEditorModule::TestCameraPoints(std::uint32_t kind, const char* refusal, bool flyBy)
{
    CTxBasicDominoSet* set = Edit().set;
    if (set == nullptr)
        return;
    int count = 0;
    CTxWorldObjectIterator iterator;
    // Only the threshold of two matters, so counting ends there: after the second point the count
    // is 2 and the loop stops, however many follow.
    for (CTxWorldObject* object = set->GetFirstObject(kind, iterator); object != nullptr && count < 2;
         object = set->GetNextObject(iterator))
        ++count;
    // This test comes before the look at the play state, so with fewer than two points the message
    // appears and a run in progress is not stopped.
    if (count < 2)
    {
        GetEditorUi().MessageBox(refusal, kEditorTitle, MessageStyle{EMsgButtons::Ok, EMsgIcon::None});
        return;
    }
    IEditorPlayController& play = m_pEdit->GetPlayController();
    // The command works as a switch: during a run or a pause it stops play, and it takes a further
    // call to start the test.
    if (play.IsRunning() || play.IsPaused())
        play.Stop();
    else if (flyBy)
        play.StartFlyByTest();
    else
        play.StartChaseTest();
}

void CTxMainEditorModule::TestFlyBy()
{
    constexpr std::uint32_t kFlyByPoints = 0x2000000u;
    // The mask decides which objects are counted, and the last argument decides which test starts.
    // The two must be changed together, as must the pair in TestChase.
    TestCameraPoints(kFlyByPoints, "You must have at least two fly-by points to perform this test.", true);
}

void CTxMainEditorModule::TestChase()
{
    constexpr std::uint32_t kChasePoints = 0x4000000u;
    TestCameraPoints(kChasePoints, "You must have at least two chase points to perform this test.", false);
}

// ---- render windows: none until the 3D view provides them ----------------------------------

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
