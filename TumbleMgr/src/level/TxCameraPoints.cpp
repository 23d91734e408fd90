// The checkpoint kinds whose names and colours do not follow the key: hints with their second
// marker, objectives and fly-by points, and the path finder of camera flights.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "TxCheckpoint.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxStockAssets.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "zelMath.h"
#include "zelVFindPoly.h"
#include "zelVModel.h"

namespace
{

constexpr std::uint32_t kMarkerModelResource = 105;

} // namespace

// --- the hint centre ---

CTxHintCenter::CTxHintCenter(CTxHint* hint) : m_pHint(hint)
{
    // The prefix, up to 16 hex digits and the closing zero take at most 22 bytes, so the name
    // always fits.
    char name[32];
    std::snprintf(name, sizeof name, "__CTP%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
    SetName(name);
    SetHint(TX_HINT_CHECKPOINT_CENTER);
}

CTxHintCenter::~CTxHintCenter()
{
    // TumbleMgr_GetParrotModel hands over a reference in Init, and it is given back here.
    if (m_pParrotModel != nullptr)
        m_pParrotModel->Release();
}

int CTxHintCenter::Init()
{
    // The scaling sits inside this branch so that it happens once, with the load. A second Init
    // finds the model in place and doesn't enlarge it from 3 to 9 times its size.
    if (GetModel() == nullptr && GetVideoModule() != nullptr)
    {
        if (auto* model = static_cast<CZelVModel*>(LoadResourceModel(kMarkerModelResource)))
        {
            SetModel(model, 1);
            float scale[16];
            MatIdentity(scale);
            scale[0] = scale[5] = scale[10] = 3.0f;
            GetVideoModule()->gfxTransformModel(model, nullptr, scale, 1);
        }
    }
    CalculateBounds();
    if (m_pParrotModel == nullptr)
        m_pParrotModel = TumbleMgr_GetParrotModel("Pimento", 1);
    return 0;
}

// Takes the bounds from the whole model. Without a video module or a model, or when the query
// fails, they shrink to a point at the origin instead of keeping old values.
void CTxHintCenter::CalculateBounds()
{
    VTriple minimum{}, maximum{};
    if (GetVideoModule() != nullptr && GetModel() != nullptr &&
        GetVideoModule()->gfxGetModelBounds(GetModel(), nullptr, minimum, maximum) != 0)
        SetBounds(minimum, maximum);
    else
        SetBounds(VTriple{}, VTriple{});
}

// Moves only this marker: unlike the checkpoint's own centre marker, it doesn't turn its owner.
// The bounds come last because they are read from the model at its new place.
void CTxHintCenter::SetMatrix(const float m[16], int updatePhysics)
{
    if (m_pHint == nullptr || m == nullptr)
        return;
    float world[16];
    GetWorldMatrix(m, world);
    StoreMatrix(m);
    if (GetVideoModule() != nullptr && GetModel() != nullptr)
        GetVideoModule()->gfxSetModelMatrix(GetModel(), nullptr, world, updatePhysics);
    CalculateBounds();
}

void CTxHintCenter::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr || m_pParrotModel == nullptr)
        return;
    video->gfxPushMatrix();
    float rotation[16];
    MatCopy(rotation, GetMatrix());
    // Clears the translation and the last column, leaving rotation and scale. The position is
    // applied separately through GetCenter, so it would count twice if it stayed in here.
    for (int i : {3, 7, 11, 12, 13, 14})
        rotation[i] = 0.0f;
    video->gfxTranslate(GetCenter());
    video->gfxMatMul(rotation);
    video->gfxScale(VTriple{0.25f, 0.25f, 0.25f});
    video->gfxPushState();
    video->gfxEnableLighting(0);
    video->gfxMaterialColor(TXMATCLR_AMBIENT, 0.65f, 0.2f, 0.2f, 1.0f);
    video->gfxLockRenderState(-1);
    // The parrot's body sits at the marker.
    if (const float* body = m_pParrotModel->GetMatrix("parrot_new"))
    {
        // Multiplying by the inverse cancels the body's own offset inside the parrot model, so
        // that part lands on the marker and not the model's origin.
        float inverse[16];
        MatInvert(body, inverse);
        video->gfxMatMul(inverse);
    }
    video->gfxRenderModel(m_pParrotModel);
    // The lock, the state and the matrix are undone in the reverse of the order in which they were
    // taken, so later drawing finds them as before.
    video->gfxUnlockRenderState();
    video->gfxPopState();
    video->gfxPopMatrix();
}

// --- the hint ---

CTxHint::CTxHint() : CTxCheckpoint()
{
    // The hint holds this reference until its destructor releases it, and the marker keeps a plain
    // pointer back to the hint.
    m_pHintCenter = new CTxHintCenter(this);
    SetColor(0.5f, 0.0f, 0.5f, 1.0f);
    SetHint(TX_HINT_HINT);
}

CTxHint::~CTxHint()
{
    if (m_pHintCenter != nullptr)
        m_pHintCenter->Release();
    // Values handed out by GetProperty end here, so a pointer from a read must not be used after
    // the hint is gone.
    for (ZELDWORD i = 0; i < m_HintReadValues.GetSize(); ++i)
        delete m_HintReadValues[i];
}

CTxVariant* CTxHint::GetProperty(const char* name, CTxVariant* defaultValue)
{
    if (name != nullptr && std::strcmp(name, "Checkpoint Hint Orientation") == 0 && m_pHintCenter != nullptr)
    {
        // The value is built from the marker's live matrix, 64 bytes being 16 floats. The hint
        // owns it, so callers must not delete it.
        auto* value = new CTxVariant(m_pHintCenter->GetMatrix(), 64, 1);
        m_HintReadValues.Add(value);
        return value;
    }
    return CTxCheckpoint::GetProperty(name, defaultValue);
}

void CTxHint::SetProperty(const char* name, const CTxVariant& value)
{
    if (name != nullptr && std::strcmp(name, "Checkpoint Hint Orientation") == 0)
    {
        // A value of another type or length is dropped whole: nothing is stored and the marker
        // stays put.
        if (value.GetType() != TXVAR_BINARY || value.GetLength() != 64)
            return;
        float m[16];
        std::memcpy(m, value.GetRecord().value.pVal, 64);
        CTxWorldObject::SetProperty(name, value);
        if (m_pHintCenter != nullptr)
        {
            float inverse[16];
            // The inverse first brings the marker's matrix to identity and m then becomes the
            // whole matrix. Applying m alone would add it to the old placement.
            MatInvert(m_pHintCenter->GetMatrix(), inverse);
            m_pHintCenter->Transform(inverse, 1);
            m_pHintCenter->Transform(m, 1);
        }
        return;
    }
    CTxCheckpoint::SetProperty(name, value);
}

void CTxHint::Render()
{
    CTxCheckpoint::Render();
    CTxVideoModule* video = GetVideoModule();
    // The connecting line and the second marker are editor aids, so a hint outside the editor
    // draws no more than a plain checkpoint does.
    if (GetEditorModule() == nullptr || video == nullptr || m_pHintCenter == nullptr)
        return;
    video->gfxPushState();
    video->gfxEnableLighting(0);
    TXVtx3 line[2] = {};
    line[0].pos = GetCenter();
    line[1].pos = m_pHintCenter->GetCenter();
    for (TXVtx3& v : line)
    {
        v.normal = VTriple{0, 1, 0};
        v.color = Color4{1, 1, 1, 1};
    }
    video->gfxDrawPolygon(TXPOLY_LINES, 2, line);
    video->gfxPopState();
    m_pHintCenter->DrawBounds(0.2f, 0.6f, 0.6f);
    m_pHintCenter->Render();
}

int CTxHint::Init()
{
    CTxCheckpoint::Init();
    if (m_pHintCenter != nullptr)
        m_pHintCenter->Init();
    return 0;
}

void CTxHint::SetMatrix(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    if (m_bPercolate != 0 && m_pHintCenter != nullptr)
    {
        float inverse[16];
        float relative[16];
        // The step from the old matrix to the new one is worked out while GetMatrix still returns
        // the old one, so this must come before the base call. A hint moved from x = 10 to x = 15
        // shifts its second marker from 20 to 25. The base call does the same for the first
        // marker.
        MatInvert(GetMatrix(), inverse);
        MatMultiply(inverse, m, relative);
        m_pHintCenter->TransformByParent(relative, updatePhysics);
    }
    CTxCheckpoint::SetMatrix(m, updatePhysics);
}

// --- the objective ---

CTxObjective::CTxObjective(const char* description) : CTxCheckpoint()
{
    SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Stored as a property and not a member, so it can be read and edited by name; a null
    // description becomes an empty text.
    CTxCheckpoint::SetProperty("Description", CTxVariant(description != nullptr ? description : ""));
    SetPropertyCategory("Description", CZelString("General"));
    SetHint(TX_HINT_OBJECTIVE);
}

// --- fly-by points ---

CTxFlyByPoint::CTxFlyByPoint(std::int32_t id) : CTxCheckpoint(), m_nID(id)
{
    SetColor(0.0f, 0.0f, 1.0f, 1.0f);
    SetHint(TX_HINT_FLYBY_POINT);
}

// Only the jump flag gets a stored default. The duration has none, and GetFullCameraDuration
// supplies 10 when it is missing.
void CTxFlyByPoint::SetDefaultProperties()
{
    CTxWorldObject::SetProperty("ImmediateCameraJump", CTxVariant(0));
}

void CTxFlyByPoint::SetDefaultPropertyDisplayNames()
{
    SetPropertyDisplayName("ImmediateCameraJump", "Immediate Camera Jump");
    SetPropertyCategory("ImmediateCameraJump", CZelString("FlyBy"));
    SetPropertyDisplayName("FullCameraDuration", "Full Camera Duration");
    SetPropertyCategory("FullCameraDuration", CZelString("FlyBy"));
}

// Reduces the property to 0 or 1, with a missing property counting as no jump. BuildCameraPaths
// starts a new run where this is 1.
int CTxFlyByPoint::GetDoImmediateCameraJump()
{
    CTxVariant* value = CTxWorldObject::GetProperty("ImmediateCameraJump");
    return value != nullptr ? (value->GetBool() != 0 ? 1 : 0) : 0;
}

float CTxFlyByPoint::GetFullCameraDuration()
{
    CTxVariant* value = CTxWorldObject::GetProperty("FullCameraDuration");
    return value != nullptr ? value->GetFloat(10.0f) : 10.0f;
}

// --- the path finder ---

CTxFlyByPathFinder::CTxFlyByPathFinder(const T_ZELArray<CTxFlyByPoint*>& points, float duration,
                                       EFlyByPathFinderMode mode, int density)
    : m_fDuration(duration)
{
    // Three parallel lists: index i means the same camera point in each, so a null point is left
    // out of all three.
    T_ZELArray<VTriple> eyes, centres, ups;
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
    {
        if (points[i] == nullptr)
            continue;
        eyes.Add(points[i]->GetCheckpointVertex());
        centres.Add(points[i]->GetCheckpointCenterVertex());
        ups.Add(points[i]->GetCheckpointUpDirection());
    }
    // Multiplied in 64 bits so that a large density can't overflow before the cap of 100000 is
    // applied. Four points at density 5 give 20 samples. With no points or a density of 0 the path
    // stays empty, and GetPosition then returns 0.
    const long long product = static_cast<long long>(density) * static_cast<long long>(eyes.GetSize());
    const int count = product > 100000 ? 100000 : static_cast<int>(product);
    if (count <= 0)
        return;
    T_ZELArray<VTriple> eyeOut, centreOut, upOut;
    if (mode == FLYBY_BEZIER)
    {
        zelBuildBezierCurve(eyes, eyeOut, count);
        zelBuildBezierCurve(centres, centreOut, count);
        zelBuildBezierCurve(ups, upOut, count);
    }
    else
    {
        zelBuildLinearCurve(eyes, eyeOut, count);
        zelBuildLinearCurve(centres, centreOut, count);
        zelBuildLinearCurve(ups, upOut, count);
    }
    // Stops at the shortest of the three curves, so every stored element has an eye, a centre and
    // an up vector.
    for (ZELDWORD i = 0; i < eyeOut.GetSize() && i < centreOut.GetSize() && i < upOut.GetSize(); ++i)
        m_Path.Add(TxFlyByPathElement{eyeOut[i], centreOut[i], upOut[i]});
}

// Finds the two samples around time t and mixes them. With 20 samples over 10 s, t = 2.6 gives s =
// 5.2: 80 percent of sample 5 and 20 percent of sample 6. A return of 0 tells the caller the path
// is over and leaves the three outputs untouched.
int CTxFlyByPathFinder::GetPosition(float t, VTriple& eye, VTriple& centre, VTriple& up) const
{
    // Written as negated comparisons so that a NaN time or duration is refused too, and a duration
    // of 0 never reaches the division.
    if (!(t >= 0.0f) || t > m_fDuration || !(m_fDuration > 0.0f))
        return 0;
    const ZELDWORD n = m_Path.GetSize();
    const float s = static_cast<float>(n) * t / m_fDuration;
    const ZELDWORD k = static_cast<ZELDWORD>(s);
    // The mix needs a following sample. With 20 samples over 10 s this ends the path once s
    // reaches 19, at 9.5 s.
    if (k + 1 >= n)
        return 0;
    const float m = s - static_cast<float>(k);
    auto mix = [m](const VTriple& a, const VTriple& b) { return VecAdd(VecScale(a, 1.0f - m), VecScale(b, m)); };
    eye = mix(m_Path[k].eye, m_Path[k + 1].eye);
    centre = mix(m_Path[k].center, m_Path[k + 1].center);
    up = mix(m_Path[k].up, m_Path[k + 1].up);
    return 1;
}
