/*
 * Lets the user place parrots, perches and hops in the level with the mouse. The parrot and perch
 * tools share a right-button turn: a drag is previewed in one matrix, folded into a second on
 * release, and their product places both the preview and the final object. Selecting a tool
 * prepares its preview, cursor moves update the position or the turn, and a left release creates
 * the object. Parrots reach the level through replaceable callbacks, while perches and hops go
 * through the editor module.
 */
#include "ParrotTools.h"

#include <cmath>
#include <cstdio>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxEditorModule.h"
#include "TxParrot.h"
#include "TxParrotCage.h"
#include "TxStockAssets.h"
#include "TxTriggerBox.h"
#include "TxVariant.h"
#include "zelVModel.h"

namespace stockbars
{
namespace
{

constexpr ETXEditorCursorType kNoCursor = 0;
constexpr ETXPhysicsBodyType kPerchBodyType = static_cast<ETXPhysicsBodyType>(2);
constexpr float kPerchWidth = 25.0f;
constexpr float kPerchHeight = 50.0f;
constexpr float kHopDrop = 0.5f;

// Whole turns are taken off while the sign is kept: 450 degrees comes back as 90, and -450 as -90.
// Exactly one turn in either direction is left as it is, because the comparisons are strict.
float WithinOneTurn(float angle)
{
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
    return angle;
}

CTxWorldObject* ScriptCreate(const char* constructorName)
{
    CTxVariant constructor(constructorName);
    return static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
}

// The cast lets null or an object of another class pass through untouched, so callers can hand
// over whatever ScriptCreate gave them. The preview and the placed perch both come through here
// and so get the same size.
void SizePerch(CTxWorldObject* object)
{
    if (auto* perch = dynamic_cast<CTxParrotPerch*>(object))
    {
        perch->SetUpperWidth(kPerchWidth);
        perch->SetLowerWidth(kPerchWidth);
        perch->SetHeight(kPerchHeight);
    }
}

} // namespace

// The callbacks capture nothing and ask for the active set on each call, so a tool kept across a
// change of level still asks about the current one. Without an active CDominoSet, hasParrot
// answers false.
ParrotLevelAccess ParrotLevelAccess::Core()
{
    ParrotLevelAccess access;
    access.hasParrot = [](const char* name) {
        auto* level = dynamic_cast<CDominoSet*>(TumbleMgr_GetActiveDominoSet());
        return level != nullptr && level->GetParrot(name) != nullptr;
    };
    access.getModel = [](const char* name) { return TumbleMgr_GetParrotModel(name, 1); };
    access.addParrot = [](const char* name, const float* matrix) { return TumbleMgr_AddParrot(name, matrix); };
    return access;
}

// --- the shared turn

CParrotRotatingTool::CParrotRotatingTool()
{
    m_eDefaultCursor = kParrotCursor;
    ResetTurn();
}

// The matrices and the angles describe the same turn in two forms, one for placing and one for the
// status text, so they have to be reset together.
void CParrotRotatingTool::ResetTurn()
{
    MatrixIdentity(m_DragRotation);
    MatrixIdentity(m_Orientation);
    m_fDragAngle = 0.0f;
    m_fAccumulatedAngle = 0.0f;
}

void CParrotRotatingTool::Editor_SetWorldPosition(float x, float y, float z)
{
    Editor_SetWorldPosition(VTriple{x, y, z});
}

void CParrotRotatingTool::Editor_SetWorldPosition(const VTriple& position)
{
    // While the right button is held the cursor is turning the object, so the position stays
    // frozen and the object turns on the spot.
    if (m_bRightDown)
        return;
    CTxButton::Editor_SetWorldPosition(position);
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

// The pending drag is combined with the turn already committed, then the translation entries are
// overwritten. The offset is therefore added along world axes and does not swing round with the
// rotation.
void CParrotRotatingTool::GetPlacementMatrix(const VTriple& offset, float out[16]) const
{
    MatrixMultiply(m_DragRotation, m_Orientation, out);
    out[12] = m_WorldPosition.x + offset.x;
    out[13] = m_WorldPosition.y + offset.y;
    out[14] = m_WorldPosition.z + offset.z;
}

ETxCmdResult CParrotRotatingTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (!m_bRightDown || m_pEditor == nullptr)
        return 0;
    // The angle is measured from the press point on each move and not added up from steps, so
    // snapping cannot build up an error. A drag sum of 0.5 gives an angle of 1 radian before
    // snapping.
    float angle = ViewportDragSum(m_RightDownAt, position) * 2.0f;
    m_pEditor->SnapAngle(&angle);
    m_fDragAngle = angle;
    MatrixRotationY(angle, m_DragRotation);
    m_pEditor->RefreshViews();
    return 0;
}

void CParrotRotatingTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button == TXCMD_RIGHT && m_pEditor != nullptr)
        m_pEditor->SetCursor(kNoCursor);
}

// Returns true for a right release, whether it was a drag or a click, which tells the caller that
// nothing is left to do. For other buttons it returns false, but the core handler has already run,
// so callers must not forward the event again.
bool CParrotRotatingTool::ReleaseRight(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // The core button unlocks the camera, clears the flag and drops the tool on a right click.
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button != TXCMD_RIGHT)
        return false;
    if (m_pEditor == nullptr)
        return true;
    // A real drag is committed and the cursor goes back to the press point, where the frozen
    // position was taken. A release close to the press counts as a click and drops the tool.
    if (MovedBeyondClick(m_RightDownAt, position))
    {
        m_pEditor->SetCursorViewportPos(m_RightDownAt);
        m_pEditor->SetCursor(kParrotCursor);
        // The output matrix is also an input, so MatrixMultiply has to cope with that. The order
        // matches GetPlacementMatrix, which keeps the object from jumping at the moment of
        // release.
        MatrixMultiply(m_DragRotation, m_Orientation, m_Orientation);
        m_fAccumulatedAngle += m_fDragAngle;
    }
    else if (m_pEditor->GetCurrentTool() == this)
        m_pEditor->SetCurrentTool(nullptr);
    // The drag part must return to zero and identity once it is committed. Otherwise the next
    // placement would apply it twice, once from each matrix.
    m_fDragAngle = 0.0f;
    MatrixIdentity(m_DragRotation);
    return true;
}

void CParrotRotatingTool::RenderRotationOverlay()
{
    if (m_bRightDown && m_pEditor != nullptr)
        m_pEditor->DrawRotationIndicator(std::fabs(m_fAccumulatedAngle + m_fDragAngle));
}

// Shows the total turn, and during a drag also the part added by that drag. With 90 degrees
// committed and 45 being dragged, the total is 135 and the bracket reads +45.00. A missing or
// empty buffer leaves handled untouched.
void CParrotRotatingTool::WriteRotationStatus(char* buffer, std::int32_t size, int* handled)
{
    if (buffer == nullptr || size <= 0)
        return;
    const std::string total = FormatAngleDegrees(WithinOneTurn(m_fAccumulatedAngle + m_fDragAngle));
    if (!m_bRightDown)
        std::snprintf(buffer, static_cast<std::size_t>(size), "Rotate %s degrees", total.c_str());
    else
    {
        // The plus sign is written by hand, since the number itself brings a sign only when it is
        // negative.
        const float c = WithinOneTurn(m_fDragAngle);
        std::snprintf(buffer, static_cast<std::size_t>(size), "Rotate %s (%s%.02f) degrees", total.c_str(),
                      c >= 0.0f ? "+" : "", c * 180.0f / kPi);
    }
    if (handled != nullptr)
        *handled = 1;
}

// --- parrot

CAddParrot::CAddParrot(const char* parrotName, ParrotLevelAccess access)
    : m_ParrotName(parrotName != nullptr ? parrotName : ""), m_Access(std::move(access))
{
    SetName(m_ParrotName.c_str());
    // "Add %s to the domino set" with the parrot's name.
    SetToolTip(("Add " + m_ParrotName + " to the domino set").c_str());
    m_HelpLocation = CZelString("Parrots_Toolbar.htm#Parrot");
}

// The model is fetched once and kept between selections, so its reference is given back here and
// not when the tool is dropped.
CAddParrot::~CAddParrot()
{
    if (m_pParrotModel != nullptr)
        m_pParrotModel->Release();
}

ETXEditorToolbarResult CAddParrot::Editor_OnSelectedFromToolbar()
{
    // The check comes first, so a refused selection changes neither the model nor the turn.
    if (m_Access.hasParrot && m_Access.hasParrot(m_ParrotName.c_str()))
    {
        if (m_pEditor != nullptr)
            m_pEditor->ShowMessageBox(TXMB_OK, "This parrot already exists in the domino set.");
        return 0;
    }
    if (m_pParrotModel == nullptr && m_Access.getModel)
        m_pParrotModel = m_Access.getModel(m_ParrotName.c_str());
    if (m_pParrotModel != nullptr && m_pVideo != nullptr)
    {
        float body[16];
        MatrixIdentity(body);
        CTxParrot::GetParrotBodyMatrix(m_ParrotName.c_str(), body);
        m_pVideo->gfxSetModelMatrix(m_pParrotModel, nullptr, body, 0);
    }
    ResetTurn();
    return 1;
}

void CAddParrot::Render()
{
    if (m_pParrotModel == nullptr || m_pVideo == nullptr)
        return;
    float placement[16];
    // The same offset is used here and in OnBtnUp, so the parrot lands exactly where the preview
    // stood.
    GetPlacementMatrix(kParrotOffset, placement);
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(placement);
    m_pVideo->gfxRenderModel(m_pParrotModel);
    m_pVideo->gfxPopMatrix();
}

void CAddParrot::RenderOverlay()
{
    RenderRotationOverlay();
}

void CAddParrot::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    WriteRotationStatus(buffer, size, handled);
}

void CAddParrot::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // ReleaseRight must stay first in this condition: it also passes the event to the core button,
    // and testing the button earlier would skip that for some events.
    if (ReleaseRight(button, position, worldPoint) || button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(kParrotOffset, placement);
    if (m_Access.addParrot)
        m_Access.addParrot(m_ParrotName.c_str(), placement);
    m_pEditor->SetCurrentTool(nullptr);
    // The level's parrots are not in the edit history: what came before cannot be undone past it.
    m_pEditor->ClearUndoRedo();
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

// --- perch

CAddParrotPerch::~CAddParrotPerch()
{
    // The preview belongs to the tool and was made by the script factory, so it goes back through
    // the matching destroy call. A placed perch is instead released once the level has it.
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

ETXEditorToolbarResult CAddParrotPerch::Editor_OnSelectedFromToolbar()
{
    // The preview is built on the first selection and reused later. If creation fails the pointer
    // stays null, Render draws nothing, and the next selection tries again.
    if (m_pPreview == nullptr)
    {
        m_pPreview = ScriptCreate("CreateTxParrotPerch");
        if (m_pPreview != nullptr)
        {
            m_pPreview->SetName("ParrotPerch");
            SizePerch(m_pPreview);
        }
    }
    ResetTurn();
    return 1;
}

void CAddParrotPerch::Render()
{
    if (m_pEditor == nullptr || m_pVideo == nullptr || m_pPreview == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(VTriple{0.0f, 0.0f, 0.0f}, placement);
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(placement);
    m_pPreview->Render();
    m_pVideo->gfxPopMatrix();
}

void CAddParrotPerch::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    if (ReleaseRight(button, position, worldPoint) || button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    // The level gets an object of its own, separate from the preview, which stays with the tool.
    // If creation fails, the method ends with the tool still selected.
    CTxWorldObject* perch = ScriptCreate("CreateTxParrotPerch");
    if (perch == nullptr)
        return;
    if (CTxBasicDominoSet* set = m_pEditor->GetActiveDominoSet())
        perch->SetModel(set->GetModel(), 0);
    m_pEditor->AddWorldObject(perch, kPerchBodyType, "Perch");
    m_pEditor->SetModified();
    SizePerch(perch);
    float placement[16];
    GetPlacementMatrix(VTriple{0.0f, 0.0f, 0.0f}, placement);
    perch->SetMatrix(placement, 1);
    // The name is kept in a local so that its text outlives the material lookup below. Without a
    // video interface the perch is given a null material.
    const CZelString material = m_pEditor->GetCurrentMaterialName();
    ApplyMaterialToObject(perch, m_pVideo != nullptr
                                     ? static_cast<CZelVMaterial*>(m_pVideo->gfxGetMaterial(material.GetString()))
                                     : nullptr);
    // The level holds the perch now.
    perch->Release();
    m_pEditor->SetCurrentTool(nullptr);
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

// --- hop

CAddParrotHop::~CAddParrotHop()
{
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

// Both the preview and the box added to the level are set up here as a unit cube on the world
// axes, so they look the same. Null is accepted because the preview cast can fail.
void CAddParrotHop::PrepareHop(CTxTriggerBox* hop)
{
    if (hop == nullptr)
        return;
    hop->SetProj1(VTriple{1.0f, 0.0f, 0.0f});
    hop->SetUp(VTriple{0.0f, 1.0f, 0.0f});
    hop->SetProj2(VTriple{0.0f, 0.0f, 1.0f});
    hop->SetWidth(1.0f);
    hop->SetLength(1.0f);
    hop->SetHeight(1.0f);
    hop->SetProperty("RelatedCamera", CTxVariant(""));
    hop->SetPropertyDisplayName("RelatedCamera", "Related Camera");
}

ETXEditorToolbarResult CAddParrotHop::Editor_OnSelectedFromToolbar()
{
    if (m_pPreview == nullptr)
    {
        CTxWorldObject* made = ScriptCreate("CreateTxTriggerBox");
        // If the factory returns something other than a trigger box, the cast gives null and the
        // object would be lost, so it is destroyed through the original pointer.
        m_pPreview = dynamic_cast<CTxTriggerBox*>(made);
        if (m_pPreview == nullptr && made != nullptr)
            _TumbleMgr_ScriptDestroy(made);
        PrepareHop(m_pPreview);
    }
    return 1;
}

void CAddParrotHop::Render()
{
    if (m_pEditor == nullptr || m_pVideo == nullptr || m_pPreview == nullptr)
        return;
    m_pVideo->gfxPushMatrix();
    // The box is lowered by the same amount here and in OnBtnUp: a cursor height of 2 puts it at
    // 1.5. Changing one place alone would separate the preview from the result.
    m_pVideo->gfxTranslate(VTriple{m_WorldPosition.x, m_WorldPosition.y - kHopDrop, m_WorldPosition.z});
    m_pPreview->Render();
    m_pVideo->gfxPopMatrix();
}

void CAddParrotHop::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // Hops have no turn, so the event goes straight to the core button and not through
    // ReleaseRight. The method does not deselect the tool after placing, unlike the parrot and
    // perch tools.
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    if (CTxTriggerBox* hop = m_pEditor->AddParrotHop())
    {
        PrepareHop(hop);
        float move[16];
        MatrixIdentity(move);
        move[12] = m_WorldPosition.x;
        move[13] = m_WorldPosition.y - kHopDrop;
        move[14] = m_WorldPosition.z;
        hop->Transform(move, 1);
    }
    m_pEditor->RefreshViews();
}

CAddParrotPerch::CAddParrotPerch()
{
    SetToolTip("Add a parrot perch to the domino set");
    m_HelpLocation = CZelString("Parrots_Toolbar.htm#Parrot Perch");
}

CAddParrotHop::CAddParrotHop()
{
    SetToolTip("Add a parrot hop to the domino set");
    m_HelpLocation = CZelString("Parrots_Toolbar.htm#Parrot Hop");
}

} // namespace stockbars
