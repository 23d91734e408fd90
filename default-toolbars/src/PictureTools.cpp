/*
 * Provides a tool that places a block of dominoes forming a picture and a tool that links dominoes
 * so that they topple particular others. The picture tool asks for a size on selection, builds a
 * preview mesh from it, turns the block by right drag, adds it on a left press and drops itself on
 * the release. The link tool remembers one domino as its anchor and joins or separates it and the
 * next domino clicked. Its anchor is reference counted, and changes to it go through a single
 * setter.
 */
#include "PictureTools.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "StockMaths.h"
#include "TxDomino.h"
#include "TxDominoGeometry.h"
#include "TxEditorModule.h"

namespace stockbars
{
namespace
{

constexpr ETXEditorCursorType kNoCursor = 0;
constexpr float kLinkHeight = 2.505f;

// A field's text as an unsigned number: no number reads 0, values beyond 32 bits read the largest.
std::uint32_t ReadUnsigned(const std::string& text)
{
    // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // make a good number look too large.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The end pointer stays at the start when no digits were found, which tells "abc" apart from
    // real input. Text after the digits is ignored, so "12abc" reads 12.
    if (end == text.c_str())
        return 0;
    // 4294967296 does not fit in 32 bits and becomes 4294967295. "-1" ends up there too, because
    // strtoull wraps it round to a huge value.
    if (errno == ERANGE || value > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

float WithinOneTurn(float angle)
{
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
    return angle;
}

} // namespace

// A side of zero, or one without a number, rejects the input, while a side that is too large is
// cut down to kMaxPictureSide. The members are overwritten even when the result is false.
bool CPictureSizeDialog::Confirm(const std::string& widthText, const std::string& heightText)
{
    m_nWidth = ReadUnsigned(widthText);
    m_nHeight = ReadUnsigned(heightText);
    if (m_nWidth == 0 || m_nHeight == 0)
        return false;
    if (m_nWidth > kMaxPictureSide)
        m_nWidth = kMaxPictureSide;
    if (m_nHeight > kMaxPictureSide)
        m_nHeight = kMaxPictureSide;
    return true;
}

// --- domino picture

CDominoPicture::CDominoPicture()
{
    SetToolTip("Add a block of dominoes that, when toppled, make up a picture");
    m_HelpLocation = CZelString("Dominoes_Toolbar.htm#Domino Picture");
    MatrixIdentity(m_DragRotation);
    MatrixIdentity(m_Orientation);
}

// Gives the rotation alone. Render moves to the position first, and OnBtnDown writes the position
// into the translation entries, so both add it themselves.
void CDominoPicture::GetPlacementMatrix(float out[16]) const
{
    MatrixMultiply(m_DragRotation, m_Orientation, out);
}

void CDominoPicture::Editor_SetWorldPosition(float x, float y, float z)
{
    // The block must stay in place while a right drag turns it. The overload below keeps the same
    // rule.
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(x, y, z);
}

void CDominoPicture::Editor_SetWorldPosition(const VTriple& position)
{
    if (!m_bRightDown)
        CTxButton::Editor_SetWorldPosition(position);
}

// Returns 1 when a size was accepted; the caller treats other values as a cancel. A runner, if
// set, replaces the two text prompts. The editor must exist, which the caller checks first.
int CDominoPicture::RunDialog()
{
    const CZelString material = m_pEditor->GetCurrentMaterialName();
    if (m_Runner)
        return m_Runner(m_Dialog, material.GetString(), m_pEditor->GetMainWindow());
    CZelString width(m_Dialog.GetWidthText().c_str());
    if (!m_pEditor->PromptForText(CPictureSizeDialog::kWidthLabel, &width, m_Dialog.GetWidthText().c_str(), 0))
        return 0;
    CZelString height(m_Dialog.GetHeightText().c_str());
    if (!m_pEditor->PromptForText(CPictureSizeDialog::kHeightLabel, &height, m_Dialog.GetHeightText().c_str(), 0))
        return 0;
    // A std::string must not be built from a null pointer, so a null text is turned into an empty
    // one, which Confirm then rejects.
    const std::string widthText = width.GetString() != nullptr ? width.GetString() : "";
    const std::string heightText = height.GetString() != nullptr ? height.GetString() : "";
    return m_Dialog.Confirm(widthText, heightText) ? 1 : 0;
}

// Clearing the pointer lets this run repeatedly, as happens when a right click has already removed
// the preview and a left release follows.
void CDominoPicture::FreePreview()
{
    if (m_pPreviewModel != nullptr && m_pVideo != nullptr)
        m_pVideo->gfxFreeModel(m_pPreviewModel);
    m_pPreviewModel = nullptr;
}

ETXEditorToolbarResult CDominoPicture::Editor_OnSelectedFromToolbar()
{
    // The dialog runs before the old preview is freed, so cancelling leaves that preview in place.
    if (m_pEditor == nullptr || RunDialog() != 1)
        return 0;
    FreePreview();
    if (m_pVideo != nullptr)
    {
        m_pPreviewModel = m_pVideo->gfxCreateModel();
        TumbleMgr_AddDominoPictureMesh(static_cast<CZelVModel*>(m_pPreviewModel), static_cast<int>(m_Dialog.GetWidth()),
                                       static_cast<int>(m_Dialog.GetHeight()), nullptr, nullptr);
    }
    return 1;
}

void CDominoPicture::Render()
{
    // During a turn the cursor may leave the view, so the right button keeps the block visible.
    if (m_pEditor == nullptr || m_pVideo == nullptr || (!m_pEditor->IsCursorInView() && !m_bRightDown))
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    m_pVideo->gfxPushMatrix();
    // Translation comes before rotation, so the block turns about its own position and not about
    // the world origin.
    m_pVideo->gfxTranslate(m_WorldPosition);
    m_pVideo->gfxMatMul(placement);
    if (m_pPreviewModel != nullptr)
        m_pVideo->gfxRenderModel(m_pPreviewModel);
    m_pVideo->gfxPopMatrix();
}

ETxCmdResult CDominoPicture::OnCursorOn(const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnCursorOn(position, worldPoint);
    if (m_bRightDown)
    {
        m_fDragAngle = DragTurnRadians(m_RightDownAt, position);
        MatrixRotationY(m_fDragAngle, m_DragRotation);
    }
    return 1;
}

void CDominoPicture::Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled)
{
    if (!m_bRightDown)
    {
        CTxButton::Editor_OnUpdateStatusBar(buffer, size, handled);
        return;
    }
    // Whole turns are removed from the drag before it is shown: 7 radians becomes about 0.72 and
    // reads as +41.07 degrees.
    const float c = WithinOneTurn(m_fDragAngle);
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<std::size_t>(size), "Rotate %s (%s%.02f) degrees",
                      FormatAngleDegrees(m_fCommittedAngle + c).c_str(), c >= 0.0f ? "+" : "", c * 180.0f / kPi);
    if (handled != nullptr)
        *handled = 1;
}

void CDominoPicture::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        m_pEditor->SetCursor(kNoCursor);
        m_fDragAngle = 0.0f;
        return;
    }
    // A left press during a turn is ignored, since the orientation is not settled until the right
    // button comes up.
    if (button != TXCMD_LEFT || m_bRightDown)
        return;
    const CZelString name = m_pEditor->GetCurrentMaterialName();
    auto* material =
        m_pVideo != nullptr ? static_cast<CZelVMaterial*>(m_pVideo->gfxGetMaterial(name.GetString())) : nullptr;
    float matrix[16];
    GetPlacementMatrix(matrix);
    matrix[12] = m_WorldPosition.x;
    matrix[13] = m_WorldPosition.y;
    matrix[14] = m_WorldPosition.z;
    // The picture is added on the press, while the tool is dropped on the release in OnBtnUp, so
    // the base class still sees both halves of the click.
    m_pEditor->AddDominoPicture(m_Dialog.GetWidth(), m_Dialog.GetHeight(), material, matrix);
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

void CDominoPicture::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    if (button == TXCMD_RIGHT)
    {
        if (MovedBeyondClick(m_RightDownAt, position))
        {
            m_pEditor->SetCursor(TXCURSOR_ARROW);
            MatrixMultiply(m_DragRotation, m_Orientation, m_Orientation);
            m_fCommittedAngle = m_fDragAngle;
        }
        else
            FreePreview(); // a right click: the block disappears
        // After a drag the rotation is already in m_Orientation, and after a click it is
        // discarded. In both cases a leftover here would turn the next placement as well.
        MatrixIdentity(m_DragRotation);
        m_fDragAngle = 0.0f;
        return;
    }
    if (button != TXCMD_LEFT)
        return;
    // One picture per selection.
    FreePreview();
    m_pEditor->SetCurrentTool(nullptr);
}

// --- topple links

CToppleConnect::CToppleConnect()
{
    SetToolTip("Force dominoes to knock down only certain other dominoes");
    m_eDefaultCursor = kToppleCursor;
}

CToppleConnect::~CToppleConnect()
{
    SetAnchor(nullptr);
}

// The tool holds one reference on its anchor. The new domino is referenced before the old one is
// released, and passing the current anchor again changes no count. Null clears the anchor.
void CToppleConnect::SetAnchor(CTxDomino* domino)
{
    if (domino == m_pAnchor)
        return;
    if (domino != nullptr)
        domino->AddRef();
    if (m_pAnchor != nullptr)
        m_pAnchor->Release();
    m_pAnchor = domino;
}

ETXEditorToolbarResult CToppleConnect::Editor_OnSelectedFromToolbar()
{
    SetAnchor(nullptr);
    return CTxButton::Editor_OnSelectedFromToolbar();
}

void CToppleConnect::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    // The cast gives null both for empty space and for an object that is not a domino, and either
    // one clears the anchor. Clicking the anchor itself clears it too.
    auto* clicked = dynamic_cast<CTxDomino*>(m_pWorldObject);
    if (clicked == nullptr)
        SetAnchor(nullptr);
    else if (m_pAnchor == nullptr)
        SetAnchor(clicked);
    else if (clicked == m_pAnchor)
        SetAnchor(nullptr);
    else
    {
        // A link may be recorded on either domino, so both are asked. An existing link is removed
        // and a missing one is made: clicking A, B and C in turn, all unlinked, joins A to B and
        // then B to C.
        const bool linked =
            clicked->IsToppleNeighbor(m_pAnchor->GetID()) || m_pAnchor->IsToppleNeighbor(clicked->GetID());
        m_pEditor->ConnectDominoes(clicked, m_pAnchor, linked ? 0 : 1);
        // Successive clicks chain links along a path.
        SetAnchor(clicked);
    }
    m_pEditor->RefreshViews();
}

void CToppleConnect::Render()
{
    if (m_pVideo == nullptr)
        return;
    auto* hovered = dynamic_cast<CTxDomino*>(m_pWorldObject);
    // The anchor already has its white outline, so hovering over it must not add a second outline
    // or a line of no length.
    if (hovered == m_pAnchor)
        hovered = nullptr;
    if (m_pAnchor != nullptr)
        m_pAnchor->DrawBounds(1.0f, 1.0f, 1.0f);
    if (hovered != nullptr)
        hovered->DrawBounds(0.0f, 0.95f, 0.95f);
    if (m_pAnchor == nullptr || hovered == nullptr)
        return;
    VTriple from = m_pAnchor->GetCenter();
    VTriple to = hovered->GetCenter();
    from.y += kLinkHeight;
    to.y += kLinkHeight;
    TXVtx3 line[2] = {};
    line[0].pos = from;
    line[1].pos = to;
    // Material and colour are changed for this line, so the state is saved first and restored
    // afterwards to keep them out of later drawing.
    m_pVideo->gfxPushState();
    m_pVideo->gfxMaterial(nullptr);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 0.0f, 0.95f, 0.95f, 1.0f);
    m_pVideo->gfxMaterialColor(TXMATCLR_DIFFUSE, 0.0f, 0.0f, 0.0f, 1.0f);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, 2, line);
    m_pVideo->gfxPopState();
}

} // namespace stockbars
