// The information windows' shared frame and the controls help and puzzle summary.
#include "TxoInfoWnd.h"

#include "TxResources.h"
#include "zelGameEngine.h"
#include "zelGameModule.h"
#include "zelVMaterial.h"

namespace
{
constexpr int kTextureFlags = 4;
// The texts keep inside the window's frame; the second column of keys starts here.
constexpr float kInnerEdge = 0.95f;
constexpr float kKeysRightX = 0.4f;
// The left column of keys may reach x = 0.4 - 0.02 = 0.38, so it stops short of the right column,
// which starts at 0.4.
constexpr float kColumnGap = 0.02f;
constexpr const char* kKeysLeft =
    "ESC: Main Menu\n(Arrow Keys): Pan Camera\n+ : Zoom In\n- : Zoom Out\nZ : Highlight Objects\n";
constexpr const char* kKeysRight =
    "O : Jump to Overhead Cam\n1 : Jump to 1st Domino\nPgUp : Prev Checkpoint\nPgDn : Next Checkpoint\nBkSp : Reset "
    "Camera\n";
} // namespace

CTxoInfoWnd::CTxoInfoWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoWnd(rect, parent, module)
{
    SetBorder(1);
}

void CTxoInfoWnd::OnMouseBtnDown(EZelMouseButton, int, int)
{
    // Any button anywhere in the window closes it, so the parameters stay unnamed. The window does
    // not close itself here: it only posts the command.
    PostCommand(TXO_CMD_CLOSE_INFO);
}

void CTxoInfoWnd::DrawLine(float x1, float y1, float x2, float y2)
{
    const Color4 white{1.0f, 1.0f, 1.0f, 1.0f};
    const PolyVert line[2] = {PolyVert{{x1, y1, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, white},
                              PolyVert{{x2, y2, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, white}};
    gfxDrawPolygon(ZEL_MESH_LINES, 2, line);
}

// Draws the shared frame, then hands over to the derived window twice. DrawContents runs inside
// the BeginRender/EndRender pair and uses the window's coordinates. DrawAfter runs once that pair
// is closed, so an override can set its own viewport and matrices or open a new pair. The children
// come last, after both.
void CTxoInfoWnd::Render()
{
    if (!GetVisible())
        return;
    const Frame frame = GetFrame();
    BeginRender();
    gfxEnableLighting(0);
    gfxMaterial(nullptr);
    gfxSrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    gfxDstBlendFunc(ZEL_BLEND_INV_SRC_ALPHA);
    SetColour(0.0f, 0.0f, 0.0f, frame.alpha);
    DrawRoundedRect(-1.0f, 1.0f, 1.0f, -1.0f, frame.depth, 0.02f, 0.06f);
    if (GetBorder())
        DrawBorder();
    // The fill above left the colour black, so it goes back to white before the title is printed.
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    // The current font is saved whether or not the menu font replaces it, so the restore after the
    // title is right on both paths.
    CZelVFont* saved = gfxGetFont();
    CZelGameEngine* engine = GetModule() != nullptr ? GetModule()->GetGameEngine() : nullptr;
    if (frame.menuFont && engine != nullptr && engine->GetDefaultMenuFont() != nullptr)
        gfxSetFont(engine->GetDefaultMenuFont());
    PrintFitted(-0.95f, frame.titleY, 0.0f, frame.title, TXO_TEXT_LEFT);
    gfxSetFont(saved);
    DrawLine(-0.95f, frame.lineY, 0.95f, frame.lineY);
    DrawContents();
    EndRender();
    DrawAfter();
    T_ZELArray<CZelGameWnd*> children;
    GetChildren(children);
    for (ZELDWORD i = 0; i < children.GetSize(); ++i)
        children[i]->Render();
}

// ---- controls help ----

CTxoControlsWnd::CTxoControlsWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoInfoWnd(rect, parent, module)
{
    // The window owns this material for its whole life. The destructor releases it only when the
    // load gave one.
    m_pPicture = LoadResourceMaterial(TXO_RES_CONTROLS_PICTURE, "SURFACE", nullptr, TXMATERIAL_PNG, kTextureFlags);
}

CTxoControlsWnd::~CTxoControlsWnd()
{
    if (m_pPicture != nullptr)
        m_pPicture->Release();
}

void CTxoControlsWnd::DrawContents()
{
    gfxMaterial(m_pPicture);
    gfxDrawRectangle(-0.95f, -0.7f, 0.15f, 0.44f, -1.0f);
    PrintFitted(-0.81f, -0.71f, 0.0f, "Rotate Camera", 0);
    PrintFitted(-0.44f, -0.71f, 0.0f, "Pan Camera", 0);
    // The picture is unset before the key lists, which are printed without a material.
    gfxMaterial(nullptr);
    // Each column of keys keeps to its side of the next.
    PrintFitted(-0.22f, 0.32f, 0.0f, kKeysLeft, TXO_TEXT_LEFT | TXO_TEXT_TOP, kKeysRightX - kColumnGap);
    PrintFitted(kKeysRightX, 0.32f, 0.0f, kKeysRight, TXO_TEXT_LEFT | TXO_TEXT_TOP, kInnerEdge, -kInnerEdge);
}

// ---- puzzle summary ----

CTxoSummaryWnd::CTxoSummaryWnd(const VRectangle& rect, CTxoWnd* parent, CZelGameModule* module)
    : CTxoInfoWnd(rect, parent, module)
{
}

void CTxoSummaryWnd::DrawContents()
{
    // The level's comments keep their own line breaks and are not wrapped: a text too long for the
    // window prints smaller.
    SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    // The pointer is tested before its first character is read. A null or empty text leaves only
    // the frame and title.
    if (m_strText.GetString() != nullptr && m_strText.GetString()[0] != '\0')
        PrintFitted(-0.95f, 0.42f, 0.0f, m_strText.GetString(), TXO_TEXT_LEFT | TXO_TEXT_TOP, kInnerEdge, -kInnerEdge);
}
