// The ruler and the machine placement as tool buttons.
#include "ViewportToolButtons.h"

#include <algorithm>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxEditorModule.h"
#include "TxMachine.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"

namespace editor
{
namespace
{
constexpr int kSelectionAccepted = 1;
constexpr int kHiddenCursor = 0;
// The kinds a template is drawn with: dominoes, world objects, levels and machines, lights,
// checkpoints.
constexpr int kTemplateDrawKinds = 0x133;
constexpr int kPrintAtPoint = 1;

TXVtx3 LineVertex(const VTriple& at, float r, float g, float b)
{
    TXVtx3 v{};
    v.pos = at;
    v.normal = VTriple{0, 1, 0};
    v.color = Color4{r, g, b, 1};
    return v;
}

std::string NameOf(CTxWorldObject* object)
{
    return object != nullptr && object->GetName() != nullptr ? object->GetName() : "";
}
} // namespace

// ---- the ruler ----

CRulerTool::CRulerTool()
{
    m_eDefaultCursor = kOwnToolCursor;
}

ETXEditorToolbarResult CRulerTool::Editor_OnSelectedFromToolbar()
{
    m_State.Reset();
    return kSelectionAccepted;
}

void CRulerTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT)
        return;
    const bool inView = m_pEditor != nullptr && m_pEditor->IsCursorInView() != 0;
    if (m_State.OnPrimaryPress(inView, worldPoint) && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

std::string CRulerTool::GetMeasureText() const
{
    if (!m_State.HasAnchor())
        return {};
    return RulerText(NameOf(m_pWorldObject), m_State.GetAnchor(), m_WorldPosition);
}

void CRulerTool::Render()
{
    if (!m_State.HasAnchor() || m_pVideo == nullptr)
        return;
    const VTriple& a = m_State.GetAnchor();
    const VTriple& c = m_WorldPosition;
    const VTriple corner{c.x, a.y, c.z};
    const TXVtx3 lines[6] = {LineVertex(a, 1, 1, 0),
                             LineVertex(c, 1, 1, 0),
                             LineVertex(a, 0.5f, 0.5f, 0),
                             LineVertex(corner, 0.5f, 0.5f, 0),
                             LineVertex(corner, 0.5f, 0.5f, 0),
                             LineVertex(c, 0.5f, 0.5f, 0)};
    m_pVideo->gfxPushState();
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, 6, lines);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1, 1, 0, 1);
    m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 1, 1, 0, 1);
    m_pVideo->gfxPrint(c.x, c.y, c.z, GetMeasureText().c_str(), kPrintAtPoint);
    m_pVideo->gfxPopState();
}

// ---- the machine placement ----

CAddMachineTool::CAddMachineTool(std::function<void()> deselectTemplate)
    : m_DeselectTemplate(std::move(deselectTemplate))
{
    m_eDefaultCursor = kOwnToolCursor;
    SetToolTip("Add a machine to the domino set");
}

ETXEditorToolbarResult CAddMachineTool::Editor_OnSelectedFromToolbar()
{
    m_Placement.OnSelected();
    return kSelectionAccepted;
}

void CAddMachineTool::Editor_SetWorldPosition(const VTriple& position)
{
    CTxButton::Editor_SetWorldPosition(position);
    if (m_Placement.IsTurning())
        return;
    m_Point = position;
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

void CAddMachineTool::OnChar(std::uint32_t character)
{
    if (m_Placement.OnChar(static_cast<int>(character)) && m_pEditor != nullptr)
        m_pEditor->RefreshViews();
}

void CAddMachineTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_RIGHT || m_pEditor == nullptr || m_pEditor->IsCursorInView() == 0)
        return;
    m_TurnPress = position;
    m_Placement.BeginTurn(position);
    m_pEditor->SetCursor(kHiddenCursor);
}

ETxCmdResult CAddMachineTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnCursorOn(position, worldPoint);
    if (!m_Placement.IsTurning())
        return 1;
    CTxEditorModule* editor = m_pEditor;
    m_Placement.UpdateTurn(position, [editor](float angle) {
        if (editor != nullptr)
            editor->SnapAngle(&angle);
        return angle;
    });
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 1;
}

void CAddMachineTool::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_LEFT)
        Place();
    else if (button == TXCMD_RIGHT && m_Placement.IsTurning())
    {
        if (!m_Placement.EndTurn(position))
        {
            Cancel();
            return;
        }
        if (m_pEditor != nullptr)
        {
            m_pEditor->SetCursorViewportPos(m_TurnPress);
            m_pEditor->SetCursor(kOwnToolCursor);
        }
    }
}

ToolMatrix CAddMachineTool::GetPlacement() const
{
    CTxMachineTemplate* machine = m_pEditor != nullptr ? m_pEditor->GetSelectedMachineTemplate() : nullptr;
    if (machine == nullptr)
        return m_Placement.PlacementMatrix(m_Point, nullptr);
    VTriple minimum{}, maximum{};
    machine->GetBounds(minimum, maximum);
    return m_Placement.PlacementMatrix(m_Point, &minimum);
}

void CAddMachineTool::Place()
{
    if (m_pEditor == nullptr)
        return;
    if (CTxMachineTemplate* machine = m_pEditor->GetSelectedMachineTemplate())
    {
        const ToolMatrix matrix = GetPlacement();
        T_ZELArray<CTxWorldObject*> added;
        m_pEditor->AddMachine(machine, matrix.data(), &added);
        // What the placement made can be picked up at once.
        for (ZELDWORD i = 0; i < added.GetSize(); ++i)
            if (added[i] != nullptr)
                added[i]->SetEditorCanPickUp(1);
        m_pEditor->SetCurrentTool(nullptr);
        m_pEditor->SetModified();
        m_pEditor->RefreshViews();
    }
    if (m_DeselectTemplate)
        m_DeselectTemplate();
}

void CAddMachineTool::Cancel()
{
    // The button's own release already dropped the tool (a secondary click in place does).
    if (m_DeselectTemplate)
        m_DeselectTemplate();
    if (m_pEditor != nullptr)
        m_pEditor->SetCursor(kOwnToolCursor);
}

void CAddMachineTool::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    if (buffer != nullptr && size > 0)
    {
        const std::string text = m_Placement.StatusText();
        const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
    }
    if (handled != nullptr)
        *handled = 1;
}

void CAddMachineTool::Render()
{
    CTxMachineTemplate* machine = m_pEditor != nullptr ? m_pEditor->GetSelectedMachineTemplate() : nullptr;
    if (machine == nullptr || m_pVideo == nullptr || (!m_Placement.IsTurning() && m_pEditor->IsCursorInView() == 0))
        return;
    ToolMatrix matrix = GetPlacement();
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxMatMul(matrix.data());
    machine->Render(kTemplateDrawKinds);
    machine->RenderDominoes();
    m_pVideo->gfxPopMatrix();
}

} // namespace editor
