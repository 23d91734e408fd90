/*
 * Lets the user size a pipe or a flight of stairs through prompts, turn a preview of it with a
 * right-button drag and place a copy with the left button. A table of fields gives a form its
 * ranges and defaults. The preview object carries the settings: its numbers are shown in the form,
 * the dialog edits them, and accepted values go back to the preview, from which placed objects are
 * built. The shared tool class holds the turning, drawing and mouse handling, while the pipe and
 * stairs classes supply the preview, the form transfer and the creation. Selecting the tool must
 * succeed in making the preview before anything can be drawn or placed.
 */
#include "GeneratorTools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "DominoTools.h"
#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoGeometry.h"
#include "TxEditorModule.h"
#include "TxTracks.h"
#include "TxVariant.h"
#include "TxWorldObjectGroup.h"
#include "zelCheck.h"

namespace stockbars
{
namespace
{

constexpr double kSizeLimit = 10000.0;
// These defaults go into a newly made preview, and the form is then filled from that preview, so
// they decide what the dialog first shows. The default texts in the field tables repeat the same
// numbers; change both together.
constexpr float kPipeDefaultStart = 270.0f;
constexpr float kPipeDefaultEnd = 360.0f;
constexpr float kPipeDefaultRadius = 10.0f;
constexpr float kPipeDefaultLength = 10.0f;
constexpr int kPipeDefaultSides = 16;
constexpr int kStairsDefaultCount = 5;
constexpr float kStairsDefaultWidth = 6.0f;
constexpr float kStairsDefaultLength = 1.7f;
constexpr float kStairsDefaultHeight = 1.6f;
// Flag of AddDominoes for a domino added by a tool.
constexpr std::uint32_t kAddedByTool = 1;

// Takes off whole turns but keeps the sign, so the result lies from minus to plus one full turn.
// An angle of 450 degrees becomes 90, -450 becomes -90, and exactly 360 stays 360.
float WithinOneTurn(float angle)
{
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
    return angle;
}

// Builds an object through the named script constructor. The callers here check for null and hold
// the result as a reference that they must release.
CTxWorldObject* ScriptCreate(const char* constructorName)
{
    CTxVariant constructor(constructorName);
    return static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
}

// Each end of the range is open or closed on its own. NaN fails both comparisons, so a text that
// parses as "nan" is rejected without a special test.
bool InRange(const GeneratorField& field, double value)
{
    const bool aboveLow = field.lowInclusive ? value >= field.low : value > field.low;
    const bool belowHigh = field.highInclusive ? value <= field.high : value < field.high;
    return aboveLow && belowHigh;
}

// Text longer than the buffer is cut off, and snprintf still ends it with a zero. A null buffer or
// a size of zero or less writes nothing.
void WriteStatus(char* buffer, std::int32_t size, const std::string& text)
{
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

} // namespace

const std::vector<GeneratorField>& PipeFields()
{
    // Built once on the first call, so the returned reference stays valid for later callers. Each
    // row gives the id, label, low bound and whether it is included, high bound and whether it is
    // included, whether the number must be whole, and the default text. Sides therefore accepts 12
    // up to, but not including, 1000.
    static const std::vector<GeneratorField> fields = {
        {kPipeStartAngleId, "Start Angle (deg)", 0.0, true, 360.0, true, false, "270"},
        {kPipeEndAngleId, "End Angle (deg)", 0.0, true, 360.0, true, false, "360"},
        {kPipeRadiusId, "Radius (cm)", 0.0, false, kSizeLimit, false, false, "10"},
        {kPipeLengthId, "Length (cm)", 0.0, false, kSizeLimit, false, false, "10"},
        {kPipeSidesId, "Sides", 12.0, true, 1000.0, false, true, "16"},
    };
    return fields;
}

const std::vector<GeneratorField>& StairsFields()
{
    static const std::vector<GeneratorField> fields = {
        {kStairsCountId, "Number of Steps", 0.0, false, 1000.0, true, true, "5"},
        {kStairsLengthId, "Length (cm)", 0.0, false, kSizeLimit, false, false, "1.7"},
        {kStairsWidthId, "Width (cm)", 0.0, false, kSizeLimit, false, false, "6"},
        {kStairsHeightId, "Height (cm)", 0.0, false, kSizeLimit, false, false, "1.6"},
    };
    return fields;
}

// Parses the number at the start of the text, with a point as decimal sign whatever the locale.
// Text after the number is ignored, so "12 cm" gives 12. Empty or non-numeric text returns false
// and leaves the value as it was.
bool ReadFieldNumber(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc();
}

GeneratorForm::GeneratorForm(std::string title, const std::vector<GeneratorField>& fields)
    : m_Title(std::move(title)), m_Fields(fields)
{
    // Texts and values are filled in field order, so one index serves all three lists. Each
    // default must parse and lie in range, or the check fails.
    for (const GeneratorField& field : m_Fields)
    {
        m_Texts.emplace_back(field.defaultText);
        double value = 0.0;
        ZEL_CHECK(ReadFieldNumber(field.defaultText, value) && InRange(field, value),
                  "A form field's default lies in its range");
        m_Values.push_back(value);
    }
}

std::size_t GeneratorForm::Index(int id) const
{
    for (std::size_t i = 0; i < m_Fields.size(); ++i)
        if (m_Fields[i].id == id)
            return i;
    ZEL_CHECK(false, "A generator form has the field it is asked for");
    return 0;
}

// Keeps the text even when it is refused, while the value stays at the last accepted number.
// Typing "5" for Sides when the value is 16 returns false, leaves "5" as the text and 16 as the
// value.
bool GeneratorForm::SetText(int id, const std::string& text)
{
    const std::size_t i = Index(id);
    m_Texts[i] = text;
    double value = 0.0;
    if (!ReadFieldNumber(text, value) || !InRange(m_Fields[i], value))
        return false;
    if (m_Fields[i].whole)
    {
        // Truncation goes toward zero, so "12.9" sides is stored as 12, though the text still
        // reads "12.9".
        value = std::trunc(value);
        // A whole-number field takes only what is still in range once truncated ("0.5" steps
        // would be no steps at all).
        if (!InRange(m_Fields[i], value))
            return false;
    }
    m_Values[i] = value;
    return true;
}

const std::string& GeneratorForm::GetText(int id) const
{
    return m_Texts[Index(id)];
}

double GeneratorForm::GetValue(int id) const
{
    return m_Values[Index(id)];
}

// Sets text and value together without a range check, for numbers that come from the preview
// rather than from typing. The %g format rounds the text to six significant digits, so the float
// 1.7 appears as "1.7" and not as 1.70000005.
void GeneratorForm::Show(int id, double value)
{
    const std::size_t i = Index(id);
    char text[64];
    if (m_Fields[i].whole)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%g", value);
    m_Texts[i] = text;
    m_Values[i] = value;
}

void GeneratorForm::Reset()
{
    for (const GeneratorField& field : m_Fields)
        SetText(field.id, field.defaultText);
}

// Asks for the fields one after another, offering the current text as the starting answer.
// Cancelling any prompt returns false; answers given before it stay in the form, but the tool does
// not apply them, and the next selection refills the numbers from the preview.
bool PromptGeneratorDialog(GeneratorForm& form, CTxEditorModule& editor)
{
    for (const GeneratorField& field : form.GetFields())
    {
        CZelString answer;
        const std::string prompt = form.GetTitle() + ": " + field.label;
        if (!editor.PromptForText(prompt.c_str(), &answer, form.GetText(field.id).c_str(), 0))
            return false;
        // The result of SetText is not looked at: a refused answer leaves the field's earlier
        // value in force, and the next prompt follows. A null answer string counts as empty text.
        form.SetText(field.id, answer.GetString() != nullptr ? answer.GetString() : "");
    }
    return true;
}

// --- the shared generator tool

CGeneratorTool::CGeneratorTool(GeneratorForm form) : m_Form(std::move(form)), m_Dialog(PromptGeneratorDialog)
{
    m_eDefaultCursor = 2;
    MatrixIdentity(m_DragRotation);
    // The shape first faces the camera's usual side: a half turn about the vertical.
    MatrixRotationAxis(VTriple{0.0f, 1.0f, 0.0f}, kPi, m_Orientation);
}

// While the right button is held the position is frozen, so the shape turns in place instead of
// following the cursor.
void CGeneratorTool::Editor_SetWorldPosition(float x, float y, float z)
{
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(x, y, z);
}

void CGeneratorTool::Editor_SetWorldPosition(const VTriple& position)
{
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(position);
}

// Combines the unfinished drag with the orientation from earlier drags, then writes the position
// into elements 12 to 14, where these matrices keep their translation.
void CGeneratorTool::GetPlacementMatrix(float out[16]) const
{
    MatrixMultiply(m_DragRotation, m_Orientation, out);
    out[12] = m_WorldPosition.x;
    out[13] = m_WorldPosition.y;
    out[14] = m_WorldPosition.z;
}

// Returns 1 only when the dialog was accepted. The order matters: the preview must exist before
// its material is set and its numbers are read, and the form must be filled before the dialog
// edits it. On cancel the preview keeps its earlier dimensions.
ETXEditorToolbarResult CGeneratorTool::Editor_OnSelectedFromToolbar()
{
    if (m_pEditor == nullptr || !EnsurePreview())
        return 0;
    ApplyCurrentMaterial(GetPreview());
    ShowPreviewInForm();
    if (!m_Dialog || !m_Dialog(m_Form, *m_pEditor))
        return 0;
    ApplyFormToPreview();
    return 1;
}

void CGeneratorTool::RenderPreview()
{
    GetPreview()->Render();
}

void CGeneratorTool::Render()
{
    if (m_pEditor == nullptr || m_pVideo == nullptr || GetPreview() == nullptr)
        return;
    // Uses the same product as GetPlacementMatrix, with the position applied by the translate
    // call, so the preview appears where the object will be placed.
    float turn[16];
    MatrixMultiply(m_DragRotation, m_Orientation, turn);
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxTranslate(m_WorldPosition);
    m_pVideo->gfxMatMul(turn);
    RenderPreview();
    m_pVideo->gfxPopMatrix();
}

void CGeneratorTool::RenderOverlay()
{
    if (m_bRightDown && m_pEditor != nullptr)
        m_pEditor->DrawRotationIndicator(std::fabs(m_fAccumulatedAngle + m_fDragAngle));
}

ETxCmdResult CGeneratorTool::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    if (m_bRightDown)
    {
        // The angle is measured from the point where the button went down, and the matrix is
        // rebuilt from it on each move, so rounding errors do not add up during a drag.
        const float theta = DragTurnRadians(m_RightDownAt, position);
        MatrixRotationY(theta, m_DragRotation);
        m_fDragAngle = theta;
    }
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 0;
}

void CGeneratorTool::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    const std::string total = FormatAngleDegrees(WithinOneTurn(m_fAccumulatedAngle + m_fDragAngle));
    if (!m_bRightDown)
        WriteStatus(buffer, size, "Rotate " + total + " degrees");
    else
    {
        // The current drag appears in brackets after the total. Only the plus sign is added by
        // hand, as the number format already writes a minus: a sixth of pi gives "(+30.00)".
        const float c = WithinOneTurn(m_fDragAngle);
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, "%.02f", c * 180.0f / kPi);
        WriteStatus(buffer, size, "Rotate " + total + " (" + (c >= 0.0f ? "+" : "") + degrees + ") degrees");
    }
    if (handled != nullptr)
        *handled = 1;
}

void CGeneratorTool::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        m_pEditor->SetCursor(0);
        m_fDragAngle = 0.0f;
        MatrixIdentity(m_DragRotation);
    }
    else if (button == TXCMD_LEFT)
        CreateObject();
}

void CGeneratorTool::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // Copied before the base class handles the release, so the code below works with the press
    // point whatever that call does to the member.
    const VDouble downAt = m_RightDownAt;
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        // Only a real drag is kept; the small movement of a plain click is dropped by the reset
        // below. The orientation is both input and result of the multiplication, so MatrixMultiply
        // must allow that.
        if (MovedBeyondClick(downAt, position))
        {
            m_pEditor->SetCursor(TXCURSOR_ARROW);
            MatrixMultiply(m_DragRotation, m_Orientation, m_Orientation);
            m_fAccumulatedAngle += m_fDragAngle;
            m_pEditor->SetCursorViewportPos(downAt);
        }
        // The finished turn is now part of the orientation and the accumulated angle. Without this
        // reset it would be counted twice.
        m_fDragAngle = 0.0f;
        MatrixIdentity(m_DragRotation);
    }
    else if (button == TXCMD_LEFT)
        m_pEditor->SetCurrentTool(nullptr);
}

// --- pipe

CPrimAddPipe::CPrimAddPipe() : CGeneratorTool(GeneratorForm("Generate Pipe", PipeFields()))
{
    SetToolTip("Add a pipe to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Pipe");
}

CPrimAddPipe::~CPrimAddPipe()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

CTxWorldObject* CPrimAddPipe::GetPreview() const
{
    return m_pPreview;
}

// Makes the preview once and reuses it, so accepted dimensions last from one selection to the
// next. An object of the wrong type is released here, because the failed cast leaves no member
// pointing to it.
bool CPrimAddPipe::EnsurePreview()
{
    if (m_pPreview != nullptr)
        return true;
    CTxWorldObject* made = ScriptCreate("CreateTxPipe");
    m_pPreview = dynamic_cast<CTxPipe*>(made);
    if (m_pPreview == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return false;
    }
    m_pPreview->SetName("Pipe");
    if (m_pVideo != nullptr)
        m_pPreview->SetModel(static_cast<CZelVModel*>(m_pVideo->gfxCreateModel()), 1);
    m_pPreview->SetStartAngle(kPipeDefaultStart);
    m_pPreview->SetEndAngle(kPipeDefaultEnd);
    m_pPreview->SetRadius(kPipeDefaultRadius);
    m_pPreview->SetLength(kPipeDefaultLength);
    m_pPreview->SetIterations(kPipeDefaultSides);
    return true;
}

void CPrimAddPipe::ShowPreviewInForm()
{
    m_Form.Show(kPipeStartAngleId, m_pPreview->GetStartAngle());
    m_Form.Show(kPipeEndAngleId, m_pPreview->GetEndAngle());
    m_Form.Show(kPipeRadiusId, m_pPreview->GetRadius());
    m_Form.Show(kPipeLengthId, m_pPreview->GetLength());
    m_Form.Show(kPipeSidesId, m_pPreview->GetIterations());
}

void CPrimAddPipe::ApplyFormToPreview()
{
    m_pPreview->SetStartAngle(static_cast<float>(m_Form.GetValue(kPipeStartAngleId)));
    m_pPreview->SetEndAngle(static_cast<float>(m_Form.GetValue(kPipeEndAngleId)));
    m_pPreview->SetRadius(static_cast<float>(m_Form.GetValue(kPipeRadiusId)));
    m_pPreview->SetLength(static_cast<float>(m_Form.GetValue(kPipeLengthId)));
    m_pPreview->SetIterations(static_cast<std::int32_t>(m_Form.GetValue(kPipeSidesId)));
}

// Takes the dimensions from the preview and not from the form, since the form may hold answers
// from a cancelled dialog.
void CPrimAddPipe::CreateObject()
{
    if (m_pPreview == nullptr)
        return;
    auto* pipe = dynamic_cast<CTxPipe*>(CreateWorldObject("CreateTxPipe", "Pipe"));
    if (pipe == nullptr)
        return;
    pipe->SetStartAngle(m_pPreview->GetStartAngle());
    pipe->SetEndAngle(m_pPreview->GetEndAngle());
    pipe->SetRadius(m_pPreview->GetRadius());
    pipe->SetLength(m_pPreview->GetLength());
    pipe->SetIterations(m_pPreview->GetIterations());
    float m[16];
    GetPlacementMatrix(m);
    pipe->Transform(m, 1);
    ApplyCurrentMaterial(pipe);
}

// --- stairs

CPrimAddStairs::CPrimAddStairs() : CGeneratorTool(GeneratorForm("Generate Stairs", StairsFields()))
{
    SetToolTip("Add a flight of stairs to the domino set");
    m_HelpLocation = CZelString("Shapes_Toolbar.htm#Stairs");
}

CPrimAddStairs::~CPrimAddStairs()
{
    if (m_pPreview != nullptr)
        m_pPreview->Release();
}

CTxWorldObject* CPrimAddStairs::GetPreview() const
{
    return m_pPreview;
}

bool CPrimAddStairs::EnsurePreview()
{
    if (m_pPreview != nullptr)
        return true;
    CTxWorldObject* made = ScriptCreate("CreateTxStairs");
    m_pPreview = dynamic_cast<CTxStairs*>(made);
    if (m_pPreview == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return false;
    }
    m_pPreview->SetName("Stairs");
    if (m_pVideo != nullptr)
        m_pPreview->SetModel(static_cast<CZelVModel*>(m_pVideo->gfxCreateModel()), 1);
    m_pPreview->SetStepCount(kStairsDefaultCount);
    m_pPreview->SetStepWidth(kStairsDefaultWidth);
    m_pPreview->SetStepLength(kStairsDefaultLength);
    m_pPreview->SetStepHeight(kStairsDefaultHeight);
    // The sample domino for the preview is built only when there is a video device. Its vertices
    // are recoloured black before they are handed on.
    if (m_pPreviewModel == nullptr && m_pVideo != nullptr)
    {
        TXVtx3 vertices[kTxDominoVertexCount];
        ZELWORD indices[kTxDominoIndexCount];
        TumbleMgr_FillDominoVertices(vertices, indices, 0);
        for (TXVtx3& v : vertices)
            v.color = Color4{0.0f, 0.0f, 0.0f, 1.0f};
        AddPolygon(kTxDominoVertexCount, vertices, kTxDominoIndexCount, indices, nullptr);
    }
    return true;
}

void CPrimAddStairs::ShowPreviewInForm()
{
    m_Form.Show(kStairsCountId, m_pPreview->GetStepCount());
    m_Form.Show(kStairsLengthId, m_pPreview->GetStepLength());
    m_Form.Show(kStairsWidthId, m_pPreview->GetStepWidth());
    m_Form.Show(kStairsHeightId, m_pPreview->GetStepHeight());
    m_Form.extendToFloor = m_pPreview->GetStepsExtendToGround();
    // The domino switch belongs to the tool and not to the stairs object, so it is carried to the
    // form and back separately from the other settings.
    m_Form.dominoesOnSteps = m_bDominoes;
}

void CPrimAddStairs::ApplyFormToPreview()
{
    m_pPreview->SetStepCount(static_cast<std::int32_t>(m_Form.GetValue(kStairsCountId)));
    m_pPreview->SetStepLength(static_cast<float>(m_Form.GetValue(kStairsLengthId)));
    m_pPreview->SetStepWidth(static_cast<float>(m_Form.GetValue(kStairsWidthId)));
    m_pPreview->SetStepHeight(static_cast<float>(m_Form.GetValue(kStairsHeightId)));
    m_pPreview->SetStepsExtendToGround(m_Form.extendToFloor);
    m_bDominoes = m_Form.dominoesOnSteps;
}

void CPrimAddStairs::RenderPreview()
{
    m_pVideo->gfxEnableLighting(0);
    m_pPreview->Render();
    if (!m_bDominoes || m_pPreviewModel == nullptr)
        return;
    VTriple low, high;
    m_pPreview->GetBounds(low, high);
    const std::int32_t count = m_pPreview->GetStepCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Centres a domino on each tread: the top of step i is i + 1 heights above the base, and
        // its middle is i + 0.5 lengths from the front of the bounds. With a height of 1.6 and a
        // length of 1.7, the first stands 1.6 up and 0.85 in.
        const VTriple at{(low.x + high.x) * 0.5f, low.y + m_pPreview->GetStepHeight() * static_cast<float>(i + 1),
                         low.z + m_pPreview->GetStepLength() * (static_cast<float>(i) + 0.5f)};
        m_pVideo->gfxPushMatrix();
        m_pVideo->gfxTranslate(at);
        m_pVideo->gfxRenderModel(m_pPreviewModel);
        m_pVideo->gfxPopMatrix();
    }
}

void CPrimAddStairs::CreateObject()
{
    if (m_pPreview == nullptr || m_pEditor == nullptr)
        return;
    float m[16];
    GetPlacementMatrix(m);
    // The stairs, their dominoes and the grouping belong to one transaction, so each way out after
    // this point must end it.
    m_pEditor->BeginTransaction(CZelString("Create Stairs"));
    auto* stairs = dynamic_cast<CTxStairs*>(CreateWorldObject("CreateTxStairs", "Stairs"));
    if (stairs == nullptr)
    {
        m_pEditor->EndTransaction();
        return;
    }
    stairs->SetStepCount(m_pPreview->GetStepCount());
    stairs->SetStepWidth(m_pPreview->GetStepWidth());
    stairs->SetStepLength(m_pPreview->GetStepLength());
    stairs->SetStepHeight(m_pPreview->GetStepHeight());
    stairs->SetStepsExtendToGround(m_pPreview->GetStepsExtendToGround());
    stairs->Transform(m, 1);
    const std::int32_t count = m_pPreview->GetStepCount();
    CTxBasicDominoSet* set = m_pEditor->GetActiveDominoSet();
    if (m_bDominoes && count != 0 && set != nullptr)
    {
        CTxWorldObjectGroup* group = set->GetGroup(static_cast<long>(set->GetNewGroupID(1)));
        const float height = m_pPreview->GetStepHeight();
        const float length = m_pPreview->GetStepLength();
        for (std::int32_t i = 0; i < count; ++i)
        {
            float step[16];
            MatrixIdentity(step);
            step[13] = height * static_cast<float>(i + 1);
            // Measures from the middle of the flight, so the stairs are taken to be centred on
            // their origin. Five steps of length 1.7 give -3.4, -1.7, 0, 1.7 and 3.4.
            step[14] = length / 2.0f - length * static_cast<float>(count) / 2.0f + length * static_cast<float>(i);
            float matrix[16];
            // The step offset comes first and the placement second, so the offset turns with the
            // stairs.
            MatrixMultiply(step, m, matrix);
            T_ZELArray<CTxDomino*> added;
            m_pEditor->AddDominoes(1, matrix, &added, kAddedByTool);
            // A call that adds no domino leaves the array empty, and that step is then skipped.
            // Without a group the dominoes are still placed, just not grouped.
            if (added.GetSize() == 1 && group != nullptr)
                group->AddWorldObject(added[0], 0);
        }
        if (group != nullptr)
        {
            // The stairs join the same group as their dominoes, and the bounds are worked out only
            // once all members are in.
            group->AddWorldObject(stairs, 0);
            group->CalculateBounds();
        }
    }
    ApplyCurrentMaterial(stairs);
    m_pEditor->EndTransaction();
}

} // namespace stockbars
