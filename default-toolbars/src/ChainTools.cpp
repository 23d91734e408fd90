/*
 * Lays a pulley rope or an electric wire as a chain of control points picked one click at a time.
 * A left press appends an entry to m_Chain: either an existing control point, or a position with
 * the object under it. A right release calls BuildChain, which takes the list, creates the points
 * still lacking and joins neighbours with segments. CChainTool owns the preview point and draws
 * the pending list, while the two derived tools decide which clicks count and what gets built.
 * Selection must come first, since it makes the preview and empties the list.
 */
#include "ChainTools.h"

#include <algorithm>

#include "StockMaths.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxConsole.h"
#include "TxCords.h"
#include "TxEditorModule.h"
#include "TxStockAssets.h"
#include "TxSubdivision.h"
#include "TxVariant.h"

namespace stockbars
{
namespace
{

// Lowers only the wire's preview; the built point is placed at the picked position itself.
constexpr float kWirePreviewDrop = 0.5f;
constexpr Color4 kPulleyPointColour{0.0f, 0.0f, 1.0f, 0.5f};
constexpr Color4 kWireColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color4 kChainLineColour{0.75f, 0.75f, 1.0f, 1.0f};
constexpr int kOkOnly = 0;

constexpr char kFirstPointOnInteractive[] =
    "You must place the first pulley point on an object with an Interactive physics type.";
constexpr char kFirstExistingOnInteractive[] =
    "The first existing pulley point must be attached to an object with an Interactive physics type.";
constexpr char kLastPointOnInteractive[] =
    "The last pulley point must be placed on an object with an Interactive physics type. Please remember to make "
    "the object Interactive before attempting to simulate the pulley system.";

// Null counts as not interactive, so an existing point without a parent is refused like one on an
// object of another body type.
bool IsInteractive(const CTxWorldObject* object)
{
    return object != nullptr && object->GetPhysicsBodyType() == kPulleyEndBodyType;
}

// Gives a point three perpendicular unit axes and size 1 in each dimension, so the preview and
// newly built pulley points have the same shape.
void UnitPoint(CTxCordCtrlPoint* point)
{
    point->SetProj1(VTriple{1.0f, 0.0f, 0.0f});
    point->SetUp(VTriple{0.0f, 1.0f, 0.0f});
    point->SetProj2(VTriple{0.0f, 0.0f, 1.0f});
    point->SetWidth(1.0f);
    point->SetLength(1.0f);
    point->SetHeight(1.0f);
}

void Translated(float m[16], const VTriple& p)
{
    MatrixIdentity(m);
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}

// An existing point is asked for its centre on each call, because its entry holds only a zero
// position.
VTriple EntryEnd(const ChainEntry& entry)
{
    return entry.point != nullptr ? entry.point->GetCenter() : entry.position;
}

// Every partition of the object's model lit in the colour.
void ColourObject(CTxWorldObject* object, const Color4& colour)
{
    // Exact comparison is what ends the loop below: a part counts as done once it reads back the
    // very values written.
    auto same = [](const Color4& a, const Color4& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    CTxModelSubdivisionInfo info(object);
    // Each change rewrites the part, so the walk starts over until a whole walk changes nothing.
    bool changed = true;
    while (changed)
    {
        changed = false;
        // Parts already in the colour are skipped. With three parts to change the walk runs four
        // times: three that save one part each, and a last one that changes nothing.
        for (ZELDWORD status = info.LoadFirstPartition(); status == kTxMeshOk; status = info.LoadNextPartition(0))
        {
            if (same(info.GetAmbientColor(), colour) && same(info.GetDiffuseColor(), colour))
                continue;
            info.SetAmbientColor(colour);
            info.SetDiffuseColor(colour);
            info.SaveSubdivision();
            changed = true;
            break;
        }
    }
}

// The hint bit tells pulley points from wire points, which share one class, and the cast then
// confirms that class. Null means the click is not on a point this tool can reuse.
CTxCordCtrlPoint* ExistingPointUnder(CTxWorldObject* object, std::uint32_t hint)
{
    if (object == nullptr || (object->GetHint() & hint) == 0)
        return nullptr;
    return dynamic_cast<CTxCordCtrlPoint*>(object);
}

} // namespace

CChainTool::CChainTool(std::uint32_t pointHint, float previewDrop)
    : m_nPointHint(pointHint), m_fPreviewDrop(previewDrop)
{
}

// The preview came from _TumbleMgr_ScriptCreate, so it goes back through the script destroy call
// rather than delete.
CChainTool::~CChainTool()
{
    if (m_pPreview != nullptr)
        _TumbleMgr_ScriptDestroy(m_pPreview);
}

bool CChainTool::Lists(const CTxCordCtrlPoint* point) const
{
    // Matches by pointer. Entries for new points hold null, so ask only about a real point: null
    // would match any of those.
    return std::any_of(m_Chain.begin(), m_Chain.end(), [point](const ChainEntry& e) { return e.point == point; });
}

ETXEditorToolbarResult CChainTool::Editor_OnSelectedFromToolbar()
{
    // The preview is kept between selections, and a failed creation is tried again at the next
    // one. The list is cleared every time, so a chain left unfinished is dropped.
    if (m_pPreview == nullptr)
    {
        CTxVariant constructor("CreateTxCordCtrlPoint");
        auto* made = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
        m_pPreview = dynamic_cast<CTxCordCtrlPoint*>(made);
        // An object of another class is destroyed at once, since no member would hold it.
        if (m_pPreview == nullptr && made != nullptr)
            _TumbleMgr_ScriptDestroy(made);
        if (m_pPreview != nullptr)
            UnitPoint(m_pPreview);
    }
    m_Chain.clear();
    return 1;
}

void CChainTool::Render()
{
    if (m_pEditor == nullptr || m_pPreview == nullptr || m_pVideo == nullptr)
        return;
    auto drawPreviewAt = [this](const VTriple& at) {
        m_pVideo->gfxPushMatrix();
        m_pVideo->gfxTranslate(VTriple{at.x, at.y - m_fPreviewDrop, at.z});
        m_pPreview->Render();
        m_pVideo->gfxPopMatrix();
    };
    // A click over a usable existing point would take that point, so its bounds are shown in place
    // of a new preview.
    if (ExistingPointUnder(m_pWorldObject, m_nPointHint) != nullptr)
        m_pWorldObject->DrawBounds(1.0f, 1.0f, 1.0f);
    else
        drawPreviewAt(m_WorldPosition);
    for (const ChainEntry& entry : m_Chain)
        if (entry.point == nullptr)
            drawPreviewAt(entry.position);
    if (m_Chain.size() < 2)
        return;
    std::vector<TXVtx3> lines;
    // A line list needs both ends of each span, so inner entries appear twice: three entries give
    // two spans and four vertices.
    for (std::size_t i = 0; i + 1 < m_Chain.size(); ++i)
        for (const ChainEntry* entry : {&m_Chain[i], &m_Chain[i + 1]})
        {
            TXVtx3 v{};
            v.pos = EntryEnd(*entry);
            v.color = kChainLineColour;
            lines.push_back(v);
        }
    m_pVideo->gfxEnableLighting(0);
    m_pVideo->gfxDrawPolygon(TXPOLY_LINES, static_cast<std::int32_t>(lines.size()), lines.data());
}

// --- pulley

CAddPulleyCtrlPt::CAddPulleyCtrlPt() : CChainTool(TX_HINT_PULLEY_CTRL_POINT, 0.0f)
{
    SetToolTip("Add a simple pulley to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Pulley");
}

void CAddPulleyCtrlPt::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT)
        return;
    // A point already in the list is ignored, so a chain cannot take the same existing point
    // twice. An existing point needs an interactive parent wherever it falls in the list.
    if (CTxCordCtrlPoint* existing = ExistingPointUnder(m_pWorldObject, TX_HINT_PULLEY_CTRL_POINT))
    {
        if (Lists(existing))
            return;
        if (!IsInteractive(existing->GetParentObject()))
        {
            CTxWorldObject::Log(TX_MSG_ERROR, "%s", kFirstExistingOnInteractive);
            return;
        }
        // The parent is recorded because BuildChain checks the last entry's; the position stays
        // zero, as EntryEnd reads the point.
        m_Chain.push_back(ChainEntry{VTriple{0.0f, 0.0f, 0.0f}, existing, existing->GetParentObject()});
        return;
    }
    // Any new point needs an object under the cursor, but only the first entry of the list needs
    // an interactive one.
    if (m_pWorldObject != nullptr && (!m_Chain.empty() || IsInteractive(m_pWorldObject)))
    {
        m_Chain.push_back(ChainEntry{m_WorldPosition, nullptr, m_pWorldObject});
        return;
    }
    CTxWorldObject::Log(TX_MSG_ERROR, "%s", kFirstPointOnInteractive);
}

void CAddPulleyCtrlPt::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    // The base handler may drop the tool on a right click, but the list lives in this object and
    // is still built. The distance moved is not tested, so a right drag builds too.
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_RIGHT && m_pEditor != nullptr)
        BuildChain();
}

void CAddPulleyCtrlPt::BuildChain()
{
    // A list below the minimum is left as it is, without a message.
    if (m_Chain.size() < kMinPulleyPoints)
        return;
    // Built once: the list goes, so another right release builds nothing more.
    std::vector<ChainEntry> chain;
    chain.swap(m_Chain);
    // Only a warning: the pulley is built even when the last parent is not interactive yet.
    if (!IsInteractive(chain.back().parent))
        m_pEditor->ShowMessageBox(kOkOnly, kLastPointOnInteractive);
    for (ChainEntry& entry : chain)
    {
        if (entry.point != nullptr)
            continue;
        // A failed creation leaves a null entry, and the loop below skips both spans touching it:
        // if the second of three points fails, no segment is made.
        entry.point = m_pEditor->AddPulleyCtrlPoint();
        if (entry.point == nullptr)
            continue;
        entry.point->SetParentObject(entry.parent);
        UnitPoint(entry.point);
        float m[16];
        Translated(m, entry.position);
        entry.point->SetMatrix(m, 1);
        ColourObject(entry.point, kPulleyPointColour);
    }
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
    {
        if (chain[i].point == nullptr || chain[i + 1].point == nullptr)
            continue;
        if (CTxCordSegment* segment = m_pEditor->AddPulleyRopeSegment(chain[i].point, chain[i + 1].point))
            ApplyMaterialToObject(segment, TumbleMgr_GetDefaultRopeMaterial());
    }
    // Each outer point is aligned to its inner neighbour, but only in chains longer than the
    // minimum.
    if (chain.size() > kMinPulleyPoints)
    {
        m_pEditor->AlignPulleyCtrlPoint(chain.front().point, chain[1].point);
        m_pEditor->AlignPulleyCtrlPoint(chain.back().point, chain[chain.size() - 2].point);
    }
    // The build opens no transaction; the undo and redo history is cleared instead.
    m_pEditor->ClearUndoRedo();
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

// --- wire

CAddWireCtrlPt::CAddWireCtrlPt() : CChainTool(TX_HINT_WIRE_CTRL_POINT, kWirePreviewDrop)
{
    SetToolTip("Add an electrically conductive wire to the domino set");
    m_HelpLocation = CZelString("Widgets_Toolbar.htm#Wire");
}

void CAddWireCtrlPt::OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnDown(button, position, worldPoint);
    if (button != TXCMD_LEFT)
        return;
    if (CTxCordCtrlPoint* existing = ExistingPointUnder(m_pWorldObject, TX_HINT_WIRE_CTRL_POINT))
    {
        // The return below covers a point already listed too; otherwise a second click on it would
        // add a new point in the same place.
        if (!Lists(existing))
            m_Chain.push_back(ChainEntry{VTriple{0.0f, 0.0f, 0.0f}, existing, existing->GetParentObject()});
        return;
    }
    // Unlike the pulley, a wire accepts any place: over empty space the stored parent is null.
    m_Chain.push_back(ChainEntry{m_WorldPosition, nullptr, m_pWorldObject});
}

void CAddWireCtrlPt::OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint)
{
    CTxButton::OnBtnUp(button, position, worldPoint);
    if (button == TXCMD_RIGHT && m_pEditor != nullptr)
        BuildChain();
}

void CAddWireCtrlPt::BuildChain()
{
    if (m_Chain.empty())
        return;
    std::vector<ChainEntry> chain;
    chain.swap(m_Chain);
    float m[16];
    // A lone new entry on an object becomes a terminal. A lone entry without a parent takes the
    // other branch and becomes a plain point with no segment, and a lone existing point creates
    // nothing.
    if (chain.size() == 1 && chain[0].parent != nullptr && chain[0].point == nullptr)
    {
        Translated(m, chain[0].position);
        if (CTxCordCtrlPoint* terminal = m_pEditor->AddWireCtrlPoint(1, chain[0].parent, m))
            terminal->SetProperty("Terminal", CTxVariant(1));
    }
    else
    {
        for (ChainEntry& entry : chain)
            if (entry.point == nullptr)
            {
                Translated(m, entry.position);
                entry.point = m_pEditor->AddWireCtrlPoint(0, entry.parent, m);
            }
        for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        {
            if (chain[i].point == nullptr || chain[i + 1].point == nullptr)
                continue;
            if (CTxCordSegment* segment = m_pEditor->AddWireSegment(chain[i].point, chain[i + 1].point))
                segment->SetColor(kWireColour);
        }
    }
    // Comes after the points and segments are added, so the recalculation can take them in. A lone
    // terminal triggers it too.
    if (CTxBasicDominoSet* set = m_pEditor->GetActiveDominoSet())
        set->RecalculateCircuitPaths();
    m_pEditor->ClearUndoRedo();
    m_pEditor->SetModified();
    m_pEditor->RefreshViews();
}

} // namespace stockbars
