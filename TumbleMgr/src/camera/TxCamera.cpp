// The camera's state, view computation, coordinates, picking, interface drawing and record.
#include "TxCamera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxVideoModule.h"
#include "TxZelVideoModule.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVideoEngine.h"

namespace
{

// Passed along with the resource number when EnsureSliderFrameMaterial loads its picture.
constexpr std::uint32_t kBitmapResource = 2; // the numeric resource type of bitmaps

// Used for the near parallel tests and for the half height of the orthographic view.
float Length(const VTriple& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Takes its argument by value, so the caller's vector keeps its length while the copy is
// normalised.
VTriple Normalised(VTriple v)
{
    VecNormalize(v);
    return v;
}

// Multiplies the vector as a row by the upper 3x3 part. Elements 12 to 14, the translation, are
// left out because a direction has no position to move.
VTriple TransformDirection(const VTriple& v, const float m[16])
{
    return VTriple{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The engine behind the installed video module when it is the engine's own bridge.
CZelVideoEngine* InstalledEngine()
{
    // The dynamic_cast yields null both for a missing module and for a module of another class.
    // The camera then runs without an engine, and its drawing methods return early.
    auto* bridge = dynamic_cast<CTxZelVideoModule*>(TumbleMgr_GetVideoModule());
    return bridge != nullptr ? bridge->GetInternalEngine() : nullptr;
}

} // namespace

// Sets the matrices to identity before anything can read them, makes the interface light if a
// context exists, and ends with UpdateFormulae so that the eye and look matrix are usable at once.
CTxCamera::CTxCamera(const CZelString& name) : CZelVideoInterface(InstalledEngine()), m_Name(name)
{
    MatIdentity(m_ZoomMatrix);
    MatIdentity(m_AttitudeMatrix);
    MatIdentity(m_SavedZoomMatrix);
    MatIdentity(m_LookMatrix);
    MatIdentity(m_SavedLookMatrix);
    MatIdentity(m_InterfaceProjection);
    MatIdentity(m_InterfaceAspect);
    MatIdentity(m_ModelViewMatrix);
    MatIdentity(m_ProjectionMatrix);
    CZelVideoEngine* engine = GetVideoEngine();
    // The light is made only if the context is already there at this moment. Otherwise the pointer
    // is left alone, and later users test it before use.
    if (engine != nullptr && engine->GetContext() != nullptr)
    {
        m_pInterfaceLight = engine->CreateLight(nullptr);
        if (m_pInterfaceLight != nullptr)
        {
            m_pInterfaceLight->SetType(static_cast<zelVideoNamespace::ELightType>(1));
            m_pInterfaceLight->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 1.0f});
            m_pInterfaceLight->SetDiffuseColor(Color4{0.75f, 0.75f, 0.75f, 1.0f});
        }
    }
    UpdateFormulae(nullptr);
}

CTxCamera::~CTxCamera()
{
    FreeVideoInfo();
}

// Releases the video objects and sets each pointer to null, so a second call, such as the one from
// the destructor, does nothing. The Ensure methods load their objects again afterwards, but they
// do not bring back the light.
void CTxCamera::FreeVideoInfo()
{
    CZelVideoEngine* engine = GetVideoEngine();
    if (m_pOverheadModel != nullptr)
    {
        if (engine != nullptr)
            engine->FreeModel(m_pOverheadModel);
        else
            m_pOverheadModel->Release();
        m_pOverheadModel = nullptr;
    }
    if (m_pSphereModel != nullptr)
    {
        // The sphere was made through the video module by EnsureSphereModel, so it goes back the
        // same way. If the module has already gone, the reference is dropped directly.
        if (CTxVideoModule* video = TumbleMgr_GetVideoModule())
            video->gfxFreeModel(m_pSphereModel);
        else
            m_pSphereModel->Release();
        m_pSphereModel = nullptr;
    }
    if (m_pSliderMaterial != nullptr)
    {
        m_pSliderMaterial->Release();
        m_pSliderMaterial = nullptr;
    }
    if (m_pInterfaceLight != nullptr)
    {
        m_pInterfaceLight->Release();
        m_pInterfaceLight = nullptr;
    }
}

// Returns zoom, attitude and motion to rest but keeps the centre, direction, up vector and
// perspective angle. With an identity zoom the eye ends up one length of m_Direction away from the
// centre.
void CTxCamera::Reset()
{
    MatIdentity(m_ZoomMatrix);
    MatIdentity(m_ModelViewMatrix);
    MatIdentity(m_ProjectionMatrix);
    MatIdentity(m_AttitudeMatrix);
    m_PanVelocity = VTriple{0, 0, 0};
    m_AttitudeVelocity = VTriple{0, 0, 0};
    m_Attitude = VTriple{0, 0, 0};
    VDoubleClear(m_AttitudeDragOffset);
    m_fDesiredZoom = 1.0f;
    m_fZoomTimeLeft = 0.0f;
    m_fZoomInSpeed = 0.0f;
    m_fZoomOutSpeed = 0.0f;
    UpdateFormulae(nullptr);
}

// Copies from this camera into the argument, not the other way round. The name, the projection
// type and the video objects stay with each camera, so no reference ends up shared.
void CTxCamera::Copy(CTxCamera& other) const
{
    other.m_Center = m_Center;
    other.m_Direction = m_Direction;
    other.m_fPerspective = m_fPerspective;
    other.m_ViewDirection = m_ViewDirection;
    other.m_Eye = m_Eye;
    other.m_Up = m_Up;
    std::memcpy(other.m_TrackballViewport, m_TrackballViewport, sizeof m_TrackballViewport);
    std::memcpy(other.m_ScaleViewport, m_ScaleViewport, sizeof m_ScaleViewport);
    std::memcpy(other.m_WindowRect, m_WindowRect, sizeof m_WindowRect);
    other.m_nTotalViewHeight = m_nTotalViewHeight;
    MatCopy(other.m_ZoomMatrix, m_ZoomMatrix);
    MatCopy(other.m_AttitudeMatrix, m_AttitudeMatrix);
    MatCopy(other.m_ModelViewMatrix, m_ModelViewMatrix);
    MatCopy(other.m_ProjectionMatrix, m_ProjectionMatrix);
    other.m_PanVelocity = m_PanVelocity;
    other.m_AttitudeVelocity = m_AttitudeVelocity;
    other.m_Attitude = m_Attitude;
    other.m_AttitudeDragOffset = m_AttitudeDragOffset;
    other.m_fDesiredZoom = m_fDesiredZoom;
    other.m_fZoomTimeLeft = m_fZoomTimeLeft;
    other.m_fZoomTotalTime = m_fZoomTotalTime;
    other.m_fZoomInSpeed = m_fZoomInSpeed;
    other.m_fZoomOutSpeed = m_fZoomOutSpeed;
    // The look matrix and the interface matrices are not copied; they are worked out again here
    // from the values just written.
    other.UpdateFormulae(nullptr);
}

// Pass 0 for recompute when several setters follow each other and let the last one do the work.
// Until UpdateFormulae runs, the eye and look matrix still describe the old view.
void CTxCamera::SetCenter(const VTriple& centre, int recompute)
{
    m_Center = centre;
    if (recompute != 0)
        UpdateFormulae(nullptr);
}

// The view direction gets the plain direction for now. UpdateFormulae replaces it with the zoomed
// and rotated one, so the two differ only while a recompute is held back.
void CTxCamera::SetDirection(const VTriple& direction, int recompute)
{
    m_Direction = direction;
    m_ViewDirection = direction;
    if (recompute != 0)
        UpdateFormulae(nullptr);
}

// The x part turns the view about the world's vertical axis and the y part tilts it, as applied in
// UpdateFormulae.
void CTxCamera::SetAttitude(const VTriple& attitude, int recompute)
{
    m_Attitude = attitude;
    if (recompute != 0)
        UpdateFormulae(nullptr);
}

void CTxCamera::SetUp(const VTriple& up, int recompute)
{
    m_Up = up;
    if (recompute != 0)
        UpdateFormulae(nullptr);
}

// This copy is used to build picking rays, and the next Look replaces it with the context's own
// matrix.
void CTxCamera::SetModelViewMatrix(const float m[16])
{
    MatCopy(m_ModelViewMatrix, m);
}

void CTxCamera::SetProjectionViewMatrix(const float m[16])
{
    MatCopy(m_ProjectionMatrix, m);
}

// Does not recompute, so the eye stays where it was until UpdateFormulae is next called.
void CTxCamera::SetZoomMatrix(const float m[16])
{
    MatCopy(m_ZoomMatrix, m);
}

void CTxCamera::SetAttitudeMouseDeltaThreshold(float x, float y)
{
    m_AttitudeThreshold = VDouble{x, y};
}

// The four numbers are fractions of the window, not pixels: ScreenToTrackballViewport and
// RenderInterface multiply them by the window's width and height.
void CTxCamera::SetTrackballViewport(float left, float top, float right, float bottom)
{
    m_TrackballViewport[0] = left;
    m_TrackballViewport[1] = top;
    m_TrackballViewport[2] = right;
    m_TrackballViewport[3] = bottom;
}

void CTxCamera::SetScaleViewport(float left, float top, float right, float bottom)
{
    m_ScaleViewport[0] = left;
    m_ScaleViewport[1] = top;
    m_ScaleViewport[2] = right;
    m_ScaleViewport[3] = bottom;
}

// Marks the bounds as valid, so the flag tells a box that was set from one that never was.
void CTxCamera::SetWorldBounds(const VTriple& minimum, const VTriple& maximum)
{
    m_WorldMin = minimum;
    m_WorldMax = maximum;
    m_bWorldBoundsValid = 1;
}

// The count stops at zero, so one unlock too many cannot cancel a lock that is taken later.
void CTxCamera::UnlockInputs()
{
    if (m_nInputLockCount > 0)
        --m_nInputLockCount;
}

// --- window and coordinates ---

void CTxCamera::SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::int32_t totalViewHeight)
{
    if (left == m_WindowRect[0] && top == m_WindowRect[1] && right == m_WindowRect[2] && bottom == m_WindowRect[3])
        return;
    m_WindowRect[0] = left;
    m_WindowRect[1] = top;
    m_WindowRect[2] = right;
    m_WindowRect[3] = bottom;
    m_nTotalViewHeight = totalViewHeight;
    UpdateFormulae(nullptr);
}

// Gives back the edges in the order SetWindowRect takes them; the total view height is not
// included.
void CTxCamera::GetWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const
{
    left = m_WindowRect[0];
    top = m_WindowRect[1];
    right = m_WindowRect[2];
    bottom = m_WindowRect[3];
}

// Width over height: 800 by 600 gives 1.333. Look uses it for both projections, and
// GetEyeByViewportPos uses it again so that picking matches the picture.
float CTxCamera::GetAspectRatio() const
{
    const float w = static_cast<float>(m_WindowRect[2] - m_WindowRect[0]);
    const float h = static_cast<float>(m_WindowRect[3] - m_WindowRect[1]);
    if (w == 0.0f || h == 0.0f)
        return 1.0f; // an empty window has no shape; 1 keeps the projections finite
    return w / h;
}

// Maps window pixels to the range -1 to 1 with y pointing up. In an 800 by 600 window, (200, 150)
// becomes (-0.5, 0.5) and the top left corner becomes (-1, 1). Pixels count from the window's own
// corner, since its left and top are not subtracted.
void CTxCamera::ScreenToViewport(int x, int y, VDouble& out) const
{
    const float w = static_cast<float>(m_WindowRect[2] - m_WindowRect[0]);
    const float h = static_cast<float>(m_WindowRect[3] - m_WindowRect[1]);
    // An empty window would divide by zero, so the answer is its centre.
    if (w == 0.0f || h == 0.0f)
    {
        VDoubleClear(out);
        return;
    }
    out.x = static_cast<float>(x) / w * 2.0f - 1.0f;
    out.y = 1.0f - static_cast<float>(y) / h * 2.0f;
}

// The reverse of ScreenToViewport: in an 800 by 600 window (-0.5, 0.5) gives (200, 150). The casts
// cut off fractions, so a round trip can be off by a pixel.
void CTxCamera::ViewportToScreen(const VDouble& position, int& x, int& y) const
{
    const float w = static_cast<float>(m_WindowRect[2] - m_WindowRect[0]);
    const float h = static_cast<float>(m_WindowRect[3] - m_WindowRect[1]);
    x = static_cast<int>((position.x + 1.0f) * w / 2.0f);
    y = -static_cast<int>((position.y - 1.0f) * h / 2.0f);
}

void CTxCamera::ScreenToTrackballViewport(int x, int y, VDouble& out) const
{
    const float w = static_cast<float>(m_WindowRect[2] - m_WindowRect[0]);
    const float h = static_cast<float>(m_WindowRect[3] - m_WindowRect[1]);
    const int l = static_cast<int>(w * m_TrackballViewport[0]);
    const int t = static_cast<int>(h * m_TrackballViewport[1]);
    const int r = static_cast<int>(w * m_TrackballViewport[2]);
    const int b = static_cast<int>(h * m_TrackballViewport[3]);
    // An area can shrink to no pixels after the casts even when its fractions differ, so the test
    // is on whole pixels.
    if (r == l || b == t)
    {
        VDoubleClear(out);
        return;
    }
    out.x = static_cast<float>(x - l) / static_cast<float>(r - l) * 2.0f - 1.0f;
    out.y = 1.0f - static_cast<float>(y - t) / static_cast<float>(b - t) * 2.0f;
}

void CTxCamera::UpdateViewportSize()
{
    if (GetVideoEngine() == nullptr || GetVideoEngine()->GetContext() == nullptr)
        return;
    // The viewport counts y from the bottom while the window rectangle counts from the top. With a
    // total view height of 768 and a bottom edge of 600, the viewport starts at 168.
    gfxSetViewport(m_WindowRect[0], m_nTotalViewHeight - m_WindowRect[3], m_WindowRect[2] - m_WindowRect[0],
                   m_WindowRect[3] - m_WindowRect[1]);
}

// --- view ---

VTriple CTxCamera::GetZoomVector() const
{
    return VTriple{m_ZoomMatrix[0] * m_ZoomMatrix[0], m_ZoomMatrix[5] * m_ZoomMatrix[5],
                   m_ZoomMatrix[10] * m_ZoomMatrix[10]};
}

// Derives the eye, view direction, interface matrices and look matrix from the centre, direction,
// up vector, zoom and attitude. It needs no context, so it can run before any drawing; Look later
// hands the result to the engine. The set argument is ignored.
void CTxCamera::UpdateFormulae(CTxBasicDominoSet*)
{
    // The zoom stretches the direction, and its length is the distance from eye to centre. Zooming
    // therefore moves the eye and does not change the perspective angle.
    const VTriple zv = GetZoomVector();
    const VTriple d{zv.x * m_Direction.x, zv.y * m_Direction.y, zv.z * m_Direction.z};
    const VTriple dn = Normalised(d);
    const VTriple un = Normalised(m_Up);
    // The tilt axis is perpendicular to both up and the direction. It is taken before the turn
    // about the vertical axis, and the two rotations are then combined into the attitude matrix.
    const VTriple axis = VecCross(un, dn);
    float r1[16];
    float r2[16];
    MatBuildAxisRotation(axis, m_Attitude.y, r1);
    MatBuildAxisRotation(VTriple{0, 1, 0}, m_Attitude.x, r2);
    MatMultiply(r1, r2, m_AttitudeMatrix);
    const VTriple dr = TransformDirection(d, m_AttitudeMatrix);
    VTriple ur = TransformDirection(m_Up, m_AttitudeMatrix);
    // The direction points from the eye towards the centre, so the eye lies the same length back
    // along it.
    m_Eye = VecSubtract(m_Center, dr);
    // An up vector parallel to the direction gives no sideways axis, so a replacement is built
    // from the y axis, or from the z axis if that fails too. With d = (0, 0, 1) and up the same,
    // the first formula gives (0, 1, 0).
    if (Length(VecCross(d, ur)) < 0.0001f)
    {
        ur = Normalised(VTriple{-d.x * d.y, 1.0f - d.y * d.y, -d.z * d.y});
        if (Length(VecCross(d, ur)) < 0.0001f)
            ur = Normalised(VTriple{-d.x * d.z, -d.y * d.z, d.z * d.z - 1.0f});
    }
    m_ViewDirection = dr;

    const std::int32_t w = m_WindowRect[2] - m_WindowRect[0];
    const std::int32_t h = m_WindowRect[3] - m_WindowRect[1];
    // With an empty window the interface matrices keep their last good values and no division by
    // zero can happen.
    if (w > 0 && h > 0)
    {
        MatIdentity(m_InterfaceProjection);
        m_InterfaceProjection[10] = -0.20002f;
        m_InterfaceProjection[14] = -1.002f;
        MatIdentity(m_InterfaceAspect);
        m_InterfaceAspect[14] = -1.05f;
        // Shrinks the longer side so that interface shapes keep their proportions: 800 by 600 puts
        // 0.75 in element 0, and 600 by 800 puts 0.75 in element 5.
        if (h < w)
            m_InterfaceAspect[0] = static_cast<float>(h) / static_cast<float>(w);
        else
            m_InterfaceAspect[5] = static_cast<float>(w) / static_cast<float>(h);
    }

    // Builds three view axes: f looks ahead, s points to the side and v is an up vector square to
    // both. Taking v from s and f, instead of using the given up vector, keeps it perpendicular to
    // the line of sight.
    const VTriple f = Normalised(VecSubtract(m_Center, m_Eye));
    const VTriple wv = Normalised(ur);
    const VTriple s = VecCross(f, wv);
    const VTriple v = VecCross(s, f);
    // Each axis fills a column of this layout, with f negated so that the view looks down the
    // negative z axis.
    float m[16] = {s.x, v.x, -f.x, 0, s.y, v.y, -f.y, 0, s.z, v.z, -f.z, 0, 0, 0, 0, 1};
    float t[16];
    MatIdentity(t);
    // Moves the eye to the origin, so that the rotation turns the world about the viewer.
    t[12] = -m_Eye.x;
    t[13] = -m_Eye.y;
    t[14] = -m_Eye.z;
    MatMultiply(t, m, m_LookMatrix);
    Invalidate();
}

// Puts the camera into the context: projection first, then the look matrix. Call it after the last
// change and before drawing or picking, because perspective rays are built from the matrices it
// reads back.
void CTxCamera::Look()
{
    if (GetVideoEngine() == nullptr || GetVideoEngine()->GetContext() == nullptr)
        return;
    const VTriple zv = GetZoomVector();
    if (m_eType == CAMERA_PERSPECTIVE)
        gfxPerspective(m_fPerspective, GetAspectRatio(), GetNearPlane(), GetFarPlane());
    else if (m_eType == CAMERA_ORTHOGRAPHIC)
    {
        // The orthographic picture has no vanishing point, so zoom has to change its extent. For a
        // distance of 10 and an aspect of 1.333 the box is 13.33 to each side, 10 up and down, and
        // -20 to 20 in depth.
        const float l = Length(VTriple{zv.x * m_Direction.x, zv.y * m_Direction.y, zv.z * m_Direction.z});
        const float a = GetAspectRatio();
        gfxOrtho(-l * a, l * a, -l, l, -2.0f * l, 2.0f * l);
    }
    gfxSetMatrix(m_LookMatrix);
    // The matrices are read back from the context so that picking works with exactly what is drawn
    // with. A null answer leaves the previous copy in place.
    if (const float* mv = gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW))
        MatCopy(m_ModelViewMatrix, mv);
    if (const float* p = gfxGetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION))
        MatCopy(m_ProjectionMatrix, p);
}

// --- picking ---

VTriple CTxCamera::GetEyeByViewportPos(const VDouble& position)
{
    if (m_eType == CAMERA_PERSPECTIVE)
        return m_Eye;
    if (m_eType != CAMERA_ORTHOGRAPHIC)
        return VTriple{0, 0, 0};
    const VTriple zv = GetZoomVector();
    const VTriple dz{zv.x * m_Direction.x, zv.y * m_Direction.y, zv.z * m_Direction.z};
    const float l = Length(dz);
    const VTriple r = VecCross(Normalised(dz), m_Up);
    const float a = GetAspectRatio();
    // Uses the same half width and half height as the box in Look. With a length of 10 and an
    // aspect of 1.333, position (1, 0) starts 13.33 along the side vector.
    return VecAdd(VecAdd(m_Eye, VecScale(r, position.x * l * a)), VecScale(m_Up, l * position.y));
}

VTriple CTxCamera::GetEyeByViewportPos(int x, int y)
{
    VDouble position;
    ScreenToViewport(x, y, position);
    return GetEyeByViewportPos(position);
}

// Gives the ray's direction to go with GetEyeByViewportPos. Orthographic rays share a single
// direction; perspective ones need the context and the matrices saved by Look. With no context the
// result is a zero vector, which GetIntersectionPoint reports as a miss.
VTriple CTxCamera::GetDirectionByViewportPos(const VDouble& position)
{
    VTriple out{0, 0, 0};
    if (m_eType == CAMERA_ORTHOGRAPHIC)
        return Normalised(m_Direction);
    if (m_eType == CAMERA_PERSPECTIVE && GetVideoEngine() != nullptr && GetVideoEngine()->GetContext() != nullptr)
        GetVideoEngine()->GetContext()->GetRayFromViewport(position.x, position.y, &out, m_ProjectionMatrix,
                                                           m_ModelViewMatrix, GetNearPlane(), GetFarPlane());
    return out;
}

VTriple CTxCamera::GetDirectionByViewportPos(int x, int y)
{
    VDouble position;
    ScreenToViewport(x, y, position);
    return GetDirectionByViewportPos(position);
}

// Returns the ray parameter of the hit, in lengths of the direction, or -1 for none. For the plane
// y = 0, origin (0, 10, 0) and direction (0, -2, 0), the divisor is -2 and t is 5. On a miss the
// hit point is not written.
float CTxCamera::GetIntersectionPoint(const Plane4& plane, const VTriple& origin, const VTriple& direction,
                                      VTriple& hit)
{
    const float den = plane.a * direction.x + plane.b * direction.y + plane.c * direction.z;
    // A zero divisor means the ray runs parallel to the plane, or has no direction at all.
    if (den == 0.0f)
        return -1.0f;
    const float t = -(plane.a * origin.x + plane.b * origin.y + plane.c * origin.z + plane.d) / den;
    // Written as a negated test so that a NaN is turned away along with hits behind the origin.
    if (!(t >= 0.0f))
        return -1.0f;
    hit = VecAdd(origin, VecScale(direction, t));
    return t;
}

// Finds the point on the ground plane y = 0 under a viewport position. Looking level or above the
// horizon gives 0, and the output is then left as it was.
int CTxCamera::GetWorldVertex(const VDouble& position, VTriple& out)
{
    const VTriple origin = GetEyeByViewportPos(position);
    const VTriple direction = GetDirectionByViewportPos(position);
    return GetIntersectionPoint(Plane4{0, 1, 0, 0}, origin, direction, out) != -1.0f ? 1 : 0;
}

// Searches a single model with the ray through the position. A null subdivision name is passed, so
// the search is not narrowed to a named part here.
int CTxCamera::FindClosestPolygon(CZelVModel* model, const VDouble& position, const float* matrix,
                                  ZelFindPolyResult& result)
{
    if (model == nullptr)
        return 0;
    ZelFindPolyIn query;
    query.origin = GetEyeByViewportPos(position);
    query.direction = GetDirectionByViewportPos(position);
    query.matrix = matrix;
    query.subdivisionName = nullptr;
    return model->FindClosestPolygon(query, result);
}

// Sends the same ray through a whole domino set. With a null set neither the object nor the result
// is written, so check the return value first.
int CTxCamera::FindClosestObject(CTxBasicDominoSet* set, const VDouble& position, CTxWorldObject*& out,
                                 ZelFindPolyResult& result, unsigned long hintMask, unsigned long dominoFlags)
{
    if (set == nullptr)
        return 0;
    const VTriple origin = GetEyeByViewportPos(position);
    const VTriple direction = GetDirectionByViewportPos(position);
    return set->FindClosestObject(origin, direction, out, result, static_cast<std::uint32_t>(hintMask),
                                  static_cast<std::uint32_t>(dominoFlags), 0);
}

// --- interface drawing ---

void CTxCamera::RenderInterface()
{
    const std::int32_t w = m_WindowRect[2] - m_WindowRect[0];
    const std::int32_t h = m_WindowRect[3] - m_WindowRect[1];
    if (w <= 0 || h <= 0 || GetVideoEngine() == nullptr || GetVideoEngine()->GetContext() == nullptr)
        return;
    float fx = 1.0f;
    float fy = 1.0f;
    // The factors cancel the window's shape: in an 800 by 600 window x is scaled by 0.75, which
    // keeps the axes equally long on screen.
    if (h < w)
        fx = static_cast<float>(h) / static_cast<float>(w);
    else
        fy = static_cast<float>(w) / static_cast<float>(h);
    gfxSetViewport(static_cast<ZELLONG>(w * m_TrackballViewport[0]),
                   m_nTotalViewHeight - static_cast<ZELLONG>(h * m_TrackballViewport[3]),
                   static_cast<ZELLONG>(w * (m_TrackballViewport[2] - m_TrackballViewport[0])),
                   static_cast<ZELLONG>(h * (m_TrackballViewport[3] - m_TrackballViewport[1])));
    gfxOrtho(-1, 1, -1, 1, -10, 10);
    if (m_bAxis != 0)
    {
        gfxSetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        // Only the attitude is loaded, without zoom or centre, so the cross turns with the view
        // but keeps its size and place.
        gfxSetMatrix(m_AttitudeMatrix);
        gfxScale(fx, fy, 1.0f);
        RenderAxis();
    }
    gfxSetViewport(m_WindowRect[0], m_nTotalViewHeight - m_WindowRect[3], w, h);
}

// Expects the caller to have set the viewport, projection and matrix. State changes sit between
// the push and the pop, so an added early return would have to pop as well.
void CTxCamera::RenderAxis()
{
    gfxPushState();
    gfxEnableLighting(0);
    gfxDepthFunc(static_cast<EDepthState>(3));
    // One axis of the cross: its middle and end points, the colour at each, the label's colour and
    // its letter.
    struct Axis
    {
        VTriple a, b;
        Color4 mid, end, label;
        const char* name;
    };
    static const Axis kAxes[3] = {
        {{0.425f, 0, 0}, {0.85f, 0, 0}, {1, 1, 0.5f, 1}, {0.5f, 0.5f, 0, 1}, {1, 1, 0, 1}, "X"},
        {{0, 0.425f, 0}, {0, 0.85f, 0}, {1, 0.9f, 1, 1}, {0.6f, 0.2f, 0.6f, 1}, {1, 0.7f, 1, 1}, "Y"},
        {{0, 0, 0.425f}, {0, 0, 0.85f}, {0.5f, 1, 1, 1}, {0, 0.5f, 0.5f, 1}, {0, 1, 1, 1}, "Z"},
    };
    for (const Axis& axis : kAxes)
    {
        PolyVert v[3] = {};
        // Each axis starts white at the origin and passes through the middle colour to the end
        // colour, so the direction away from the origin can be read from the shading.
        const VTriple points[3] = {{0, 0, 0}, axis.a, axis.b};
        const Color4 colours[3] = {{1, 1, 1, 1}, axis.mid, axis.end};
        for (int i = 0; i < 3; ++i)
        {
            v[i].pos = points[i];
            v[i].normal = VTriple{0, 0, 1};
            v[i].color = colours[i];
        }
        gfxDrawPolygon(static_cast<EZelMeshType>(2), 3, v);
    }
    // The labels come in a second pass, after all the lines, and each is placed at its axis's end
    // point.
    for (const Axis& axis : kAxes)
    {
        gfxMaterialColor(static_cast<zelVideoNamespace::EMatClrType>(0), axis.label.r, axis.label.g, axis.label.b,
                         axis.label.a);
        gfxPrint(axis.b.x, axis.b.y, axis.b.z, axis.name, 0);
    }
    gfxPopState();
}

// Loads the model on first use and returns quietly if it cannot be had. The colour is set to plain
// white before the model is drawn, inside a pushed state.
void CTxCamera::RenderOverheadInterfaceModel()
{
    if (EnsureOverheadModel() == 0 || GetVideoEngine() == nullptr || GetVideoEngine()->GetContext() == nullptr)
        return;
    gfxPushState();
    gfxDepthFunc(static_cast<EDepthState>(0));
    gfxEnableLighting(0);
    gfxMaterialColor(static_cast<zelVideoNamespace::EMatClrType>(0), 1, 1, 1, 1);
    if (m_pInterfaceLight != nullptr)
        m_pInterfaceLight->SetDirection(VTriple{0, 0, 1});
    gfxRenderModel(m_pOverheadModel);
    gfxPopState();
}

// Loads the model once and keeps it. A failed load leaves the pointer null, so the next call tries
// again; the return says whether there is a model to use.
int CTxCamera::EnsureOverheadModel()
{
    if (m_pOverheadModel == nullptr && GetVideoEngine() != nullptr)
        m_pOverheadModel = static_cast<CZelVModel*>(LoadResourceModel(TX_RESOURCE_OVERHEAD_MODEL));
    return m_pOverheadModel != nullptr ? 1 : 0;
}

// Works like EnsureOverheadModel, with a material loaded from a bitmap resource. The reference is
// released in FreeVideoInfo.
int CTxCamera::EnsureSliderFrameMaterial()
{
    if (m_pSliderMaterial == nullptr && GetVideoEngine() != nullptr)
        m_pSliderMaterial =
            LoadResourceMaterial(TX_RESOURCE_SLIDER_FRAME, kBitmapResource, nullptr, TXMATERIAL_DETECT, 0);
    return m_pSliderMaterial != nullptr ? 1 : 0;
}

// Builds the sphere in code instead of loading it. An existing sphere counts as success even when
// the module has gone, because that test comes first.
int CTxCamera::EnsureSphereModel()
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (m_pSphereModel != nullptr || video == nullptr)
        return m_pSphereModel != nullptr ? 1 : 0;
    constexpr ZELDWORD kBands = 16;
    // The counts come from the same band number that BuildUVSphere gets. Change the number in one
    // place only, through the constant, or the arrays will not fit what is written into them.
    std::vector<TXVtx3> vertices(GetSphereVertexCount(kBands));
    std::vector<ZELWORD> indices(GetSphereIndexCount(kBands));
    BuildUVSphere(kBands, 0.125f, vertices.data(), indices.data(), 0);
    for (TXVtx3& v : vertices)
        v.color = Color4{1, 1, 1, 1};
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    if (model == nullptr)
        return 0;
    // No subdivision info is given, so the part takes the default render state. The vectors can go
    // away afterwards only because the model is handed the data in this call.
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<std::uint32_t>(vertices.size()),
                                   vertices.data(), static_cast<std::uint32_t>(indices.size()), indices.data(),
                                   "Sphere", nullptr);
    // Collision data is built after the polygons are attached, since it is made from them.
    video->gfxBuildCollisionInfo(model, 0, 0, 0);
    // The member is set last, so a failed creation leaves it null and the next call starts over.
    m_pSphereModel = static_cast<CZelVModel*>(model);
    return 1;
}

// --- record ---

CTxChunkSet* CTxCamera::Save() const
{
    auto* set = new CTxChunkSet(m_Name.GetString(), TX_CHUNK_CAMERA);
    // The enums are copied into 32 bit integers so that the 4 bytes written do not depend on the
    // enum's own size.
    const std::int32_t type = m_eType;
    const std::int32_t style = m_eViewSolidsStyle;
    set->Append(4, TX_CHUNK_CAMERA_TYPE, "", TXVAR_LONG, &type);
    set->Append(4, TX_CHUNK_CAMERA_SOLIDS_STYLE, "", TXVAR_LONG, &style);
    // The sizes are in bytes and must match the members: 12 is three floats, 64 is the sixteen of
    // a matrix.
    set->Append(12, TX_CHUNK_CAMERA_CENTER, "", TXVAR_FLOAT, &m_Center);
    set->Append(12, TX_CHUNK_CAMERA_ATTITUDE, "", TXVAR_FLOAT, &m_Attitude);
    set->Append(64, TX_CHUNK_CAMERA_ZOOM, "", TXVAR_FLOAT, m_ZoomMatrix);
    set->Append(12, TX_CHUNK_CAMERA_DIRECTION, "", TXVAR_FLOAT, &m_Direction);
    set->Append(12, TX_CHUNK_CAMERA_UP, "", TXVAR_FLOAT, &m_Up);
    set->Append(4, TX_CHUNK_CAMERA_FOV, "", TXVAR_FLOAT, &m_fPerspective);
    return set;
}

// --- the overhead buttons ---

const char* CTxCamera::GetOverheadButtonPart(ECameraMode mode)
{
    switch (mode)
    {
    case CAMERA_MODE_ROTATE_CW:
        return "RotCW";
    case CAMERA_MODE_ROTATE_CCW:
        return "RotCCW";
    case CAMERA_MODE_ROTATE_OVER:
        return "RotOver";
    case CAMERA_MODE_ROTATE_UNDER:
        return "RotUnder";
    case CAMERA_MODE_FORWARD:
        return "Forward";
    case CAMERA_MODE_BACK:
        return "Back";
    case CAMERA_MODE_LEFT:
        return "Left";
    case CAMERA_MODE_RIGHT:
        return "Right";
    case CAMERA_MODE_ZOOM_IN:
        return "ZoomIn";
    case CAMERA_MODE_ZOOM_OUT:
        return "ZoomOut";
    case CAMERA_MODE_CENTER:
        return "Center";
    default:
        return nullptr;
    }
}

// Moves the highlight from the old button to the new one. The return is 1 only when an old button
// was restored, so lighting the first button still returns 0.
int CTxCamera::HighlightOverheadButton(ECameraMode mode)
{
    EnsureOverheadModel();
    if (mode == m_eHighlightedButton)
        return 0;
    int result = 0;
    // The old button has to be restored before the new one is lit, because there is room for a
    // single saved colour and the next step overwrites it.
    if (const char* part = GetOverheadButtonPart(m_eHighlightedButton))
    {
        if (m_pOverheadModel != nullptr)
        {
            CTxModelSubdivisionInfo info(m_pOverheadModel, part, 1);
            info.SetAmbientColor(m_SavedButtonColour);
            info.SaveSubdivision();
        }
        Invalidate();
        result = 1;
    }
    if (const char* part = GetOverheadButtonPart(mode))
    {
        if (m_pOverheadModel != nullptr)
        {
            CTxModelSubdivisionInfo info(m_pOverheadModel, part, 1);
            // The unlit colour is kept so that it can be put back exactly. Dividing by 1.35 later
            // would fail for channels that were capped at 1.
            m_SavedButtonColour = info.GetAmbientColor();
            Color4 lit = m_SavedButtonColour;
            // Brightens by 35 percent with a cap: 0.6 becomes 0.81, while 0.8 would be 1.08 and
            // stops at 1. Alpha is left alone.
            lit.r = std::fmin(1.0f, lit.r * 1.35f);
            lit.g = std::fmin(1.0f, lit.g * 1.35f);
            lit.b = std::fmin(1.0f, lit.b * 1.35f);
            info.SetAmbientColor(lit);
            info.SaveSubdivision();
        }
        Invalidate();
    }
    // Recorded even when the mode has no button, so that moving off the buttons clears the
    // highlight and a later call does not restore it twice.
    m_eHighlightedButton = mode;
    return result;
}
