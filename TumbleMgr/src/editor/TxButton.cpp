// The editor tool button's defaults: input bookkeeping and camera locking, the right click that
// drops the tool, the toolbar width and the preview model.
#include "TxButton.h"

#include <vector>

#include "TumbleMgr.h"
#include "TxEditorModule.h"
#include "TxMaterial.h"
#include "TxMatrix.h"
#include "TxSubdivision.h"
#include "zelVModel.h"
#include "zelVStateNode.h"

namespace
{
constexpr std::uint32_t kRefused = 0xFFFFFFFFu;
// How far a right release may lie from its press, in each coordinate, and still be a click.
constexpr float kClickSlack = 0.01f;

bool InPlace(const VDouble& a, const VDouble& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx > -kClickSlack && dx < kClickSlack && dy > -kClickSlack && dy < kClickSlack;
}
} // namespace

// The button keeps a reference on its video module: the preview model goes back through it even
// when the host has installed another module meanwhile.
CTxButton::CTxButton() : m_pVideo(TumbleMgr_GetVideoModule()), m_pAudio(TumbleMgr_GetAudioModule())
{
    if (m_pVideo != nullptr)
        m_pVideo->AddRef();
}

CTxButton::~CTxButton()
{
    if (m_pPreviewModel != nullptr && m_pVideo != nullptr)
        m_pVideo->gfxFreeModel(m_pPreviewModel);
    if (m_pVideo != nullptr)
        m_pVideo->Release();
    if (m_pImage != nullptr)
        m_pImage->Release();
}

VTriple CTxButton::Editor_GetWorldPosition()
{
    return m_WorldPosition;
}

void CTxButton::Editor_SetWorldPosition(float x, float y, float z)
{
    m_WorldPosition = VTriple{x, y, z};
}

void CTxButton::Editor_SetWorldPosition(const VTriple& position)
{
    m_WorldPosition = position;
}

void CTxButton::Editor_SetWorldObject(CTxWorldObject* object)
{
    m_pWorldObject = object;
}

void CTxButton::Editor_SetWorldObjectPlane(const Plane4& plane)
{
    m_WorldPlane = plane;
}

void CTxButton::SetEditorModule(CTxEditorModule* module)
{
    m_pEditor = module;
}

void CTxButton::Render() {}

void CTxButton::RenderOverlay() {}

ETxCmdResult CTxButton::OnCursorOn(const VDouble&, VTriple*)
{
    if (m_pEditor != nullptr)
        m_pEditor->RefreshViews();
    return 0;
}

ETxCmdResult CTxButton::OnCursorOff(ETXPlatform)
{
    return 0;
}

void CTxButton::SetToolTip(const char* text)
{
    m_ToolTip = CZelString(text != nullptr ? text : "");
}

CZelString CTxButton::GetHtmlHelpLocation()
{
    return m_HelpLocation;
}

void CTxButton::Editor_OnUpdateStatusBar(char*, std::int32_t, int* handled)
{
    if (handled != nullptr)
        *handled = 0;
}

void CTxButton::Editor_OnTimer(std::uint32_t) {}

// Input reaches a button only once the editor has installed its module; without one the
// bookkeeping still runs.
void CTxButton::OnBtnDown(ETXCmd button, const VDouble& position, VTriple*)
{
    if (button != TXCMD_MIDDLE && m_pEditor != nullptr)
        m_pEditor->LockCameraInputs();
    if (button == TXCMD_LEFT)
    {
        m_bLeftDown = 1;
        m_LeftDownAt = position;
    }
    else if (button == TXCMD_RIGHT)
    {
        m_bRightDown = 1;
        m_RightDownAt = position;
    }
}

void CTxButton::OnBtnUp(ETXCmd button, const VDouble& position, VTriple*)
{
    if (button != TXCMD_MIDDLE && m_pEditor != nullptr)
        m_pEditor->UnlockCameraInputs();
    if (button == TXCMD_LEFT)
    {
        m_bLeftDown = 0;
    }
    else if (button == TXCMD_RIGHT)
    {
        m_bRightDown = 0;
        // A right click without moving drops the current tool and brings back the arrow.
        if (InPlace(position, m_RightDownAt) && !m_bLeftDown && m_pEditor != nullptr)
            m_pEditor->SetCurrentTool(nullptr);
    }
}

std::int32_t CTxButton::GetWidth()
{
    return m_nWidth;
}

void CTxButton::SetWidth(std::int32_t width)
{
    if (width < 0 || m_pImage != nullptr)
        return;
    m_nWidth = width;
}

ETXEditorCursorType CTxButton::Editor_GetDefaultCursor()
{
    return m_eDefaultCursor;
}

ETXEditorToolbarResult CTxButton::Editor_OnSelectedFromToolbar()
{
    return 1;
}

void CTxButton::Editor_OnUnselectedFromToolbar() {}

std::uint32_t CTxButton::AddPolygon(CTxModelSubdivisionInfo* info)
{
    if (info == nullptr || info->GetVertices() == nullptr || info->GetVertexCount() == 0)
        return 0;
    const ZELDWORD count = info->GetVertexCount();
    const VTriple* positions = info->GetVertices();
    const VTriple* normals = info->GetNormals();
    const VDouble* texCoords = info->GetTexVerts();
    const Color4* colours = info->GetColors();
    const float* t = info->GetTextureMatrix(0);
    std::vector<TXVtx3> vertices(count);
    for (ZELDWORD i = 0; i < count; ++i)
    {
        TXVtx3& vertex = vertices[i];
        vertex = TXVtx3{};
        MatTransformVertices(&positions[i], &vertex.pos, info->GetModelMatrix(), 1);
        if (normals != nullptr)
            MatTransformVertices(&normals[i], &vertex.normal, info->GetNormalMatrix(), 1);
        if (texCoords != nullptr && t != nullptr)
        {
            // A projective map of the plane: (u, v, 1) through rows 0, 1 and 3.
            const float u = texCoords[i].x, v = texCoords[i].y;
            const float w = u * t[3] + v * t[7] + t[15];
            if (w != 0.0f)
            {
                vertex.u = (u * t[0] + v * t[4] + t[12]) / w;
                vertex.v = (u * t[1] + v * t[5] + t[13]) / w;
            }
        }
        if (colours != nullptr)
            vertex.color = colours[i];
    }
    return AddPolygon(count, vertices.data(), info->GetIndexCount(), info->GetIndices(), info);
}

std::uint32_t CTxButton::AddPolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                    unsigned short* indices, CTxModelSubdivisionInfo* info)
{
    if (vertexCount == 0 || vertices == nullptr || (indexCount != 0 && indices == nullptr))
        return kRefused;
    if (m_pPreviewModel == nullptr && m_pVideo != nullptr)
        m_pPreviewModel = m_pVideo->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    if (m_pPreviewModel == nullptr)
        return kRefused;
    CTxModelSubdivisionInfo fallback;
    const CTxModelSubdivisionInfo& settings = info != nullptr ? *info : fallback;
    CZelVStateNode state;
    settings.MakeStateNode(state);
    // The caller's indices stay as they are: the delta goes into a copy.
    std::vector<unsigned short> moved;
    const unsigned short* used = indices;
    if (indexCount != 0 && settings.GetIndexDelta() != 0)
    {
        moved.assign(indices, indices + indexCount);
        for (unsigned short& index : moved)
            index = static_cast<unsigned short>(index + settings.GetIndexDelta());
        used = moved.data();
    }
    // The engine keeps no colour per vertex (its fourth array is a tangent list it does not copy):
    // the state's colours rule the polygons.
    static_cast<CZelVModel*>(m_pPreviewModel)
        ->AddPolygonToModel(ZEL_MESH_TRIANGLES, vertexCount, &vertices->pos.x, &vertices->normal.x, &vertices->u,
                            nullptr, used, indexCount, GetName(), static_cast<long>(sizeof(TXVtx3)), &state);
    return 0;
}

void CTxButton::OnChar(std::uint32_t) {}

void CTxButton::LoadImageA(CTxMaterial* material)
{
    if (material == m_pImage)
        return;
    if (material != nullptr)
        material->AddRef();
    if (m_pImage != nullptr)
        m_pImage->Release();
    m_pImage = material;
}
