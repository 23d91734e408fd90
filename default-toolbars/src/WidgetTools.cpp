/*
 * Adds gears, gear sockets, lasers, particle emitters and lights to the domino set, one for each
 * left click. Gear, socket and laser show a script-made preview, built on first selection and
 * destroyed with the tool. For these three, one placement method serves both drawing and clicking,
 * so the object lands where its preview stood. A gear and a socket snap to each other's centre;
 * otherwise objects go to the point under the cursor. The press adds the object and the left
 * release puts the tool away, except that the light tool does both on the press.
 */
#include "WidgetTools.h"

#include <cstring>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxEditorModule.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxLight.h"
#include "TxResources_stockbars.h"
#include "TxResourceTable.h"
#include "TxStockAssets.h"
#include "TxStream.h"
#include "TxVariant.h"

namespace stockbars
{
namespace
{

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kEmitterSize = 0.5f;
constexpr float kBillboardHalfSize = 0.5f;
constexpr float kBillboardP = 1.0f;
constexpr float kBillboardQ = 10000.0f;
constexpr float kBulbScale = 20.0f;
constexpr char kGearConstructor[] = "CreateTxGear";

CTxWorldObject* ScriptCreate(const char* constructorName)
{
    CTxVariant constructor(constructorName);
    return static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
}

// The object of the kind the factory made, or null (what it made of another kind is destroyed).
template <class Kind>
Kind* ScriptCreateKind(const char* constructorName)
{
    CTxWorldObject* made = ScriptCreate(constructorName);
    auto* kind = dynamic_cast<Kind*>(made);
    // A null result alone does not tell a failed creation from an object of the wrong kind, so the
    // made pointer is tested too.
    if (kind == nullptr && made != nullptr)
        _TumbleMgr_ScriptDestroy(made);
    return kind;
}

void Translated(float m[16], const VTriple& p)
{
    MatrixIdentity(m);
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

Plane4 PlaneThrough(const VTriple& normal, const VTriple& point)
{
    // The plane is kept as a*x + b*y + c*z + d = 0, so d is minus the normal's dot product with a
    // point on it. Normal (0,1,0) through (3,2,5) gives d = -2, the plane y = 2.
    return Plane4{normal.x, normal.y, normal.z, -Dot(normal, point)};
}

// N x T(position), N standing the object on the plane.
void StandOn(CTxWorldObject* object, const Plane4& plane, const VTriple& position, float out[16])
{
    float normal[16];
    // Starts as identity, so with no object to ask the placement is a plain move to the position.
    MatrixIdentity(normal);
    if (object != nullptr)
        object->CalculateNormalPlacementMatrix(plane, normal);
    float translation[16];
    Translated(translation, position);
    MatrixMultiply(normal, translation, out);
}

void RenderPlaced(CTxVideoModule* video, CTxWorldObject* object, float placement[16])
{
    // The push and pop keep the placement from reaching whatever is drawn next. The object's own
    // matrix is not touched, so a kept preview can be drawn anywhere.
    video->gfxPushMatrix();
    video->gfxMatMul(placement);
    object->Render();
    video->gfxPopMatrix();
}

} // namespace

bool IsMadeAsGear(CTxWorldObject* object)
{
    if (object == nullptr)
        return false;
    // Goes by the constructor name recorded on the object, not by its C++ type. An object without
    // that property, or with one that is not binary, does not count as a gear.
    const CTxVariant* constructor = object->GetProperty("ScriptConstructorParam");
    if (constructor == nullptr || constructor->GetType() != TXVAR_BINARY)
        return false;
    // The size of the array includes the closing zero, so 1 is taken off: 13 - 1 = 12. The stored
    // bytes need no terminator, hence the compare by length and memcmp. "CreateTxGearSocket"
    // begins with the same 12 characters but is 18 long, so it is turned down by its length.
    const std::size_t length = sizeof kGearConstructor - 1;
    const void* bytes = constructor->GetRecord().value.pVal;
    return constructor->GetLength() == length && bytes != nullptr && std::memcmp(bytes, kGearConstructor, length) == 0;
}

// --- gear

CAddGear::CAddGear()
{
    SetToolTip("Add a gear to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Gear");
}

CAddGear::~CAddGear()
{
    // The preview came from the script factory, so it goes back through the factory's own destroy
    // call and not through Release.
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

ETXEditorToolbarResult CAddGear::Editor_OnSelectedFromToolbar()
{
    if (m_pPreview == nullptr)
    {
        // Can stay null. The tool is still selected then: nothing is drawn, a click makes a gear
        // with the default sizes, and the next selection tries again.
        m_pPreview = ScriptCreateKind<CTxGear>("CreateTxGear");
        if (m_pPreview != nullptr)
        {
            m_pPreview->SetName("Gear");
            m_pPreview->SetHoleRadius(kGearHoleRadius);
            m_pPreview->SetInnerRadius(kGearInnerRadius);
            m_pPreview->SetOuterRadius(kGearOuterRadius);
            m_pPreview->SetToothCount(kGearToothCount);
            m_pPreview->SetToothArc(kGearToothArc);
            m_pPreview->SetWidth(kGearWidth);
            float upright[16];
            // The quarter turn lives in the preview's own matrix, apart from the placement.
            // CreateGear repeats it for the real gear; change one without the other and the gear
            // no longer stands as its preview did.
            MatrixRotationAxis(VTriple{1.0f, 0.0f, 0.0f}, kQuarterTurn, upright);
            m_pPreview->SetMatrix(upright, 0);
        }
    }
    ApplyCurrentMaterial(m_pPreview);
    return 1;
}

void CAddGear::GetPlacementMatrix(float out[16])
{
    // Over a gear socket the cursor's exact position is ignored: the gear goes to the socket's
    // centre, on the plane through it that faces the socket's up direction, and is not lifted.
    if (m_pWorldObject != nullptr && (m_pWorldObject->GetHint() & TX_HINT_GEAR_SOCKET) != 0)
    {
        const VTriple centre = m_pWorldObject->GetCenter();
        StandOn(m_pPreview, PlaneThrough(m_pWorldObject->GetUpDirection(), centre), centre, out);
        return;
    }
    // On any other surface the gear is raised by half its width along the plane's normal. A gear 4
    // wide over (10,0,5) on a plane with normal (0,1,0) is lifted by 2 and goes to (10,2,5). The
    // normal must have length 1 for the distance to be right.
    const float lift = (m_pPreview != nullptr ? m_pPreview->GetWidth() : kGearWidth) * 0.5f;
    const VTriple position{m_WorldPosition.x + m_WorldPlane.a * lift, m_WorldPosition.y + m_WorldPlane.b * lift,
                           m_WorldPosition.z + m_WorldPlane.c * lift};
    StandOn(m_pPreview, m_WorldPlane, position, out);
}

void CAddGear::Render()
{
    if (m_pEditor == nullptr || m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    RenderPlaced(m_pVideo, m_pPreview, placement);
}

CTxGear* CAddGear::CreateGear()
{
    auto* gear = dynamic_cast<CTxGear*>(CreateWorldObject("CreateTxGear", "Gear"));
    if (gear == nullptr)
        return nullptr;
    gear->SetPhysicsBodyType(TX_BODY_INTERACTIVE, 1);
    // The pointer serves only as the test for a preview. Sizes are read back from the preview, so
    // the gear matches what was shown; the constants stand in when no preview could be made.
    const CTxGear* source = m_pPreview;
    gear->SetInnerRadius(source != nullptr ? m_pPreview->GetInnerRadius() : kGearInnerRadius);
    gear->SetOuterRadius(source != nullptr ? m_pPreview->GetOuterRadius() : kGearOuterRadius);
    gear->SetHoleRadius(source != nullptr ? m_pPreview->GetHoleRadius() : kGearHoleRadius);
    gear->SetToothCount(source != nullptr ? m_pPreview->GetToothCount() : kGearToothCount);
    gear->SetToothArc(source != nullptr ? m_pPreview->GetToothArc() : kGearToothArc);
    gear->SetWidth(source != nullptr ? m_pPreview->GetWidth() : kGearWidth);
    float upright[16];
    MatrixRotationAxis(VTriple{1.0f, 0.0f, 0.0f}, kQuarterTurn, upright);
    // First the upright turn, then the placement on top of it, the same order in which Render
    // draws the preview's own matrix inside the pushed placement.
    gear->SetMatrix(upright, 1);
    float placement[16];
    GetPlacementMatrix(placement);
    gear->Transform(placement, 1);
    ApplyCurrentMaterial(gear);
    return gear;
}

void CAddGear::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button == TXCMD_LEFT && m_pEditor != nullptr)
        CreateGear();
}

void CAddGear::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    // Putting the tool away on the release makes one click add one gear. A left release does this
    // whether or not the press made anything.
    if (button == TXCMD_LEFT && m_pEditor != nullptr)
        m_pEditor->SetCurrentTool(nullptr);
}

// --- gear socket

CAddGearSocket::CAddGearSocket()
{
    SetToolTip("Add a gear socket to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Socket");
}

CAddGearSocket::~CAddGearSocket()
{
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

ETXEditorToolbarResult CAddGearSocket::Editor_OnSelectedFromToolbar()
{
    if (m_pPreview == nullptr)
    {
        m_pPreview = ScriptCreateKind<CTxGearSocket>("CreateTxGearSocket");
        if (m_pPreview != nullptr)
        {
            m_pPreview->SetName("GearSocket");
            // The model is given before the mesh is rebuilt. Without a video module the preview
            // gets no model here, and Render draws nothing either.
            if (m_pVideo != nullptr)
                m_pPreview->SetModel(static_cast<CZelVModel*>(m_pVideo->gfxCreateModel()), 1);
            m_pPreview->RebuildMesh(m_pPreview->GetMatrix());
        }
    }
    return 1;
}

void CAddGearSocket::GetPlacementMatrix(float out[16])
{
    // The mirror of the gear tool's rule: over a gear the socket takes the gear's centre and up
    // direction. Null is a valid argument here and leads to the plane under the cursor.
    if (IsMadeAsGear(m_pWorldObject))
    {
        const VTriple centre = m_pWorldObject->GetCenter();
        StandOn(m_pPreview, PlaneThrough(m_pWorldObject->GetUpDirection(), centre), centre, out);
        return;
    }
    StandOn(m_pPreview, m_WorldPlane, m_WorldPosition, out);
}

void CAddGearSocket::Render()
{
    if (m_pEditor == nullptr || m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    RenderPlaced(m_pVideo, m_pPreview, placement);
}

void CAddGearSocket::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    // The editor makes the socket itself, straight from the placement; the preview only supplies
    // the standing matrix.
    ApplyCurrentMaterial(m_pEditor->AddGearSocket(placement));
}

void CAddGearSocket::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_LEFT && m_pEditor != nullptr)
        m_pEditor->SetCurrentTool(nullptr);
}

// --- laser

CAddLaser::CAddLaser()
{
    SetToolTip("Add a laser to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Laser");
}

CAddLaser::~CAddLaser()
{
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

ETXEditorToolbarResult CAddLaser::Editor_OnSelectedFromToolbar()
{
    if (m_pPreview == nullptr)
    {
        m_pPreview = ScriptCreateKind<CTxLaser>("CreateTxLaser");
        // Only the preview is switched off. The laser laid by a click is a separate object that
        // the editor makes from the placement alone, so it does not inherit this.
        if (m_pPreview != nullptr)
            m_pPreview->SetProperty("Active", CTxVariant(0));
    }
    return 1;
}

void CAddLaser::GetPlacementMatrix(float out[16])
{
    // No snapping to other objects: the laser stands on the plane under the cursor.
    StandOn(m_pPreview, m_WorldPlane, m_WorldPosition, out);
}

void CAddLaser::Render()
{
    if (m_pEditor == nullptr || m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    RenderPlaced(m_pVideo, m_pPreview, placement);
}

void CAddLaser::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr)
        return;
    float placement[16];
    GetPlacementMatrix(placement);
    m_pEditor->AddLaser(placement);
}

void CAddLaser::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_LEFT && m_pEditor != nullptr)
        m_pEditor->SetCurrentTool(nullptr);
}

// --- particle emitter

CAddParticleEmitter::CAddParticleEmitter()
{
    SetToolTip("Add a particle emitter to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Particles");
}

ETXEditorToolbarResult CAddParticleEmitter::Editor_OnSelectedFromToolbar()
{
    // This tool has no preview object. It only needs the gradient that Render draws as a billboard
    // at the cursor.
    m_pMaterial = TumbleMgr_GetRadialGradient();
    return 1;
}

void CAddParticleEmitter::Render()
{
    if (m_pVideo == nullptr)
        return;
    // The material, its colour and the blend functions all change below; the saved state is put
    // back so later drawing does not inherit them.
    m_pVideo->gfxPushState();
    m_pVideo->gfxMaterial(m_pMaterial);
    m_pVideo->gfxMaterialColor(TXMATCLR_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
    m_pVideo->gfxSrcBlendFunc(TXBLEND_SRC_ALPHA);
    // Adds the billboard to what is already there, so it only brightens. A source of 0.8 with
    // alpha 0.5 over 0.3 gives 0.5 * 0.8 + 0.3 = 0.7.
    m_pVideo->gfxDstBlendFunc(TXBLEND_ONE);
    m_pVideo->gfxDrawBillboard(m_WorldPosition, kBillboardHalfSize, kBillboardP, kBillboardQ);
    m_pVideo->gfxPopState();
}

void CAddParticleEmitter::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT || m_pEditor == nullptr || !m_pEditor->IsCursorInView())
        return;
    float m[16];
    // Only the position counts for an emitter; the plane under the cursor does not turn it.
    Translated(m, m_WorldPosition);
    m_pEditor->AddParticleEmitter(m, kEmitterSize);
}

void CAddParticleEmitter::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_LEFT && m_pEditor != nullptr)
        m_pEditor->SetCurrentTool(nullptr);
}

// --- light

CAddPointLight::CAddPointLight(const TxResourceTable* resources)
    : m_pResources(resources != nullptr ? resources : &g_txResources_stockbars)
{
    SetToolTip("Add a light source");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Light");
}

CAddPointLight::~CAddPointLight()
{
    // The bulb is a bare model of the video module, not a world object, so that module has to free
    // it.
    if (m_pBulb != nullptr && m_pVideo != nullptr)
        m_pVideo->gfxFreeModel(m_pBulb);
}

ETXEditorToolbarResult CAddPointLight::Editor_OnSelectedFromToolbar()
{
    const unsigned char* bytes = nullptr;
    std::uint32_t size = 0;
    // A zero result from LoadPluginResource means the bytes were found. After a failure m_pBulb
    // stays null, so the next selection tries again, while a loaded bulb is kept. The resource
    // table cannot be null here, since the constructor puts the plug-in's own table in place of a
    // null argument.
    if (m_pBulb == nullptr && m_pVideo != nullptr &&
        LoadPluginResource(m_pResources, kBulbModelId, "MESH", &bytes, &size) == 0)
    {
        auto* stream = new CTxMemoryStream(bytes, size, 0);
        m_pBulb = m_pVideo->gfxLoadModel(stream, size, nullptr, TXMODEL_DETECT, 1, nullptr);
        // Gives up the reference that came with new, whether or not a model was loaded.
        stream->Release();
        if (m_pBulb != nullptr)
        {
            float white[3] = {1.0f, 1.0f, 1.0f};
            m_pVideo->gfxSetModelLightProperty(m_pBulb, 0, 3, white);
        }
    }
    return 1;
}

void CAddPointLight::Render()
{
    if (m_pBulb == nullptr || m_pVideo == nullptr)
        return;
    m_pVideo->gfxPushMatrix();
    m_pVideo->gfxEnableLighting(0);
    // The move comes before the scale, so that only the bulb grows by 20 and its world position is
    // left as it is.
    m_pVideo->gfxTranslate(m_WorldPosition);
    m_pVideo->gfxScale(VTriple{kBulbScale, kBulbScale, kBulbScale});
    m_pVideo->gfxRenderModel(m_pBulb);
    m_pVideo->gfxPopMatrix();
}

void CAddPointLight::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // The release's handling, not the press's: a press here takes no camera lock.
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (m_pEditor == nullptr)
        return;
    // A right press leaves the tool without adding a light.
    if (button == TXCMD_RIGHT)
    {
        m_pEditor->SetCurrentTool(nullptr);
        return;
    }
    // The light goes to the point passed with the event, not to m_WorldPosition. Without that
    // point nothing is added and the tool stays current.
    if (button != TXCMD_LEFT || worldPoint == nullptr)
        return;
    if (CTxLight* light = m_pEditor->AddLight(*worldPoint))
        light->SetDefaultProperties();
    // Reached even when the editor returned no light, so a left press with a point ends the tool
    // either way.
    m_pEditor->SetCurrentTool(nullptr);
}

} // namespace stockbars
