// The level's camera points (checkpoints with their keys, objectives, hints, fly-by and chase
// points, the overhead camera) and the camera paths a run builds from the fly-by and chase points:
// the intro flight and the chase that follows the falling dominoes.
#include <cstring>

#include "TumbleMgr.h"
#include "TxCamera.h"
#include "TxDominoSet.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"

namespace
{

// The order is also the order of assignment, letters before digits. It holds 36 keys, the limit
// that the message in AddCheckpoint states.
constexpr char kCheckpointKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// A run of four points therefore asks the path finder for 4 * 5 = 20 samples.
constexpr int kPathSamplesPerPoint = 5;

// The point at offset in the frame of the matrix (row vectors, translation in 12..14).
VTriple PointInFrame(const float* m, float x, float y, float z)
{
    // With an unrotated matrix at (10, 20, 30), the offset (0, 0, 100) gives (10, 20, 130). A
    // rotated matrix turns the offset first, so z is the distance along the matrix's own third
    // axis.
    return VTriple{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                   x * m[2] + y * m[6] + z * m[10] + m[14]};
}

// A switch property is true when it is a set boolean or a non-zero number (levels keep
// "LinearChaseCamera" as an integer).
bool IsTrue(const CTxVariant* value)
{
    // A missing property counts as false, so callers can pass the result of GetProperty unchecked.
    return value != nullptr && (value->GetBool(0) != 0 || value->GetLong(0) != 0 || value->GetFloat(0.0f) != 0.0f);
}

VTriple Blend(const VTriple& to, const VTriple& from, float t)
{
    // The weight t belongs to the first argument: to.x = 8, from.x = 4 and t = 0.25 give 8 * 0.25
    // + 4 * 0.75 = 5.
    return VTriple{to.x * t + from.x * (1.0f - t), to.y * t + from.y * (1.0f - t), to.z * t + from.z * (1.0f - t)};
}

void PlaceCamera(CTxCamera* camera, const VTriple& eye, const VTriple& centre, const VTriple& up)
{
    camera->Reset();
    camera->SetCenter(centre, 0);
    // The direction is the plain difference from eye to centre, not a unit vector, so it also
    // carries the distance between them.
    camera->SetDirection(VTriple{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z}, 0);
    camera->SetUp(up, 1);
    camera->Look();
}

// Puts a new point's centre marker at p. The point's last re-aim at its marker is left out when
// the caller sets the point's matrix next: that call overwrites all the re-aim changes (matrix,
// model placement, bounds), and the marker moves the same either way.
void PlaceLastCentre(CTxCheckpointCenter* centre, const VTriple& p, CDominoSet::ENewPointAim aim)
{
    if (aim == CDominoSet::ENewPointAim::AimAtCentre)
    {
        centre->SetCenter(p);
        return;
    }
    // The marker's earlier setting is read and put back, not assumed to be on. While it is off,
    // the marker's SetMatrix ends after its own move and leaves the point's matrix alone.
    const int percolate = centre->GetPercolateTransforms();
    centre->SetPercolateTransforms(0);
    centre->SetCenter(p);
    centre->SetPercolateTransforms(percolate);
}

// The arrays own their path finders, so each is deleted before the array lets go of the pointers.
void DeletePaths(T_ZELArray<CTxFlyByPathFinder*>& paths)
{
    for (ZELDWORD i = 0; i < paths.GetSize(); ++i)
        delete paths[i];
    paths.ClearAndFreeHeap();
}

} // namespace

// Collects the points whose hint equals the given one, in the iterator's order, which becomes the
// order of flight. The hint is compared again because the iterator is also asked for world objects
// in general. The array is cleared first, so one array can serve several calls, and its pointers
// are borrowed from the level.
void CDominoSet::GetCameraPoints(std::uint32_t hint, T_ZELArray<CTxFlyByPoint*>& points)
{
    points.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(hint | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetHint() == hint)
            if (auto* point = dynamic_cast<CTxFlyByPoint*>(object))
                points.Add(point);
}

// Key 0 asks for the next free key. Returns null without a matrix or when the 36 keys are used up;
// otherwise the caller gets a borrowed pointer, as the creating reference is released here.
CTxCheckpoint* CDominoSet::AddCheckpoint(unsigned char key, const float* matrix, ENewPointAim aim)
{
    if (key == 0)
        key = GetNextFreeCheckpointKey();
    if (matrix == nullptr)
        return nullptr;
    if (key == 0)
    {
        Log(TX_MSG_ERROR,
            "Could not load create checkpoint because there may be no more than 36 checkpoints in a domino set.");
        return nullptr;
    }
    auto* checkpoint = new CTxCheckpoint(key);
    if (checkpoint->GetKey() == 0)
    {
        Log(TX_MSG_ERROR, "Failed to create checkpoint because an invalid checkpoint key was assigned to it.");
        checkpoint->Release();
        return nullptr;
    }
    checkpoint->SetEditorModule(GetEditorModule());
    checkpoint->Init();
    checkpoint->Transform(matrix, 1);
    AddWorldObject(checkpoint, 0);
    checkpoint->Release(); // the level holds its own reference
    if (CTxCheckpointCenter* centre = checkpoint->GetCheckpointCenter())
    {
        // Aimed at the first spot: the ideal centre is sought from where that aim leaves the point.
        centre->SetCenter(PointInFrame(matrix, 0.0f, 0.0f, 100.0f));
        PlaceLastCentre(centre, FindIdealCheckpointCenter(checkpoint), aim);
    }
    return checkpoint;
}

CTxObjective* CDominoSet::AddObjective(const char* description, const float* matrix, ENewPointAim aim)
{
    if (matrix == nullptr)
        return nullptr;
    // A null description becomes an empty one. The objective is named, initialised and placed
    // before it joins the level, and its name is made unique only after SetWorld has given it a
    // world to compare with.
    auto* objective = new CTxObjective(description != nullptr ? description : "");
    objective->SetEditorModule(GetEditorModule());
    objective->SetName("Objective");
    objective->Init();
    objective->Transform(matrix, 1);
    objective->SetWorld(this);
    EnsureUniqueName(objective, objective->GetName());
    FileCameraPoint(objective);
    objective->Release();
    if (CTxCheckpointCenter* centre = objective->GetCheckpointCenter())
    {
        centre->SetCenter(PointInFrame(matrix, 0.0f, 0.0f, 100.0f));
        PlaceLastCentre(centre, FindIdealCheckpointCenter(objective), aim);
    }
    return objective;
}

CTxHint* CDominoSet::AddHint(const char* text, const float* matrix, ENewPointAim aim)
{
    if (matrix == nullptr)
        return nullptr;
    auto* hint = new CTxHint();
    hint->SetEditorModule(GetEditorModule());
    hint->SetName("Hint");
    hint->Init();
    hint->Transform(matrix, 1);
    hint->SetWorld(this);
    EnsureUniqueName(hint, hint->GetName());
    hint->SetSummaryInfo(text != nullptr ? text : "");
    FileCameraPoint(hint);
    hint->Release();
    // The two markers start 10 units apart, at -5 and +5 across the view and 100 ahead, so they
    // don't cover each other. Only this one can turn the hint towards itself.
    if (CTxCheckpointCenter* centre = hint->GetCheckpointCenter())
        PlaceLastCentre(centre, PointInFrame(matrix, -5.0f, 0.0f, 100.0f), aim);
    if (CTxHintCenter* centre = hint->GetHintCenter())
        centre->SetCenter(PointInFrame(matrix, 5.0f, 0.0f, 100.0f));
    return hint;
}

CTxFlyByPoint* CDominoSet::AddFlyByPoint(const float* matrix, ENewPointAim aim)
{
    if (matrix == nullptr)
        return nullptr;
    // The id is drawn when the point is created. The object then follows the same steps as an
    // objective, but its marker goes straight to a spot 100 ahead with no search for an ideal
    // centre.
    auto* point = new CTxFlyByPoint(GetNewFlyByID(1));
    point->SetEditorModule(GetEditorModule());
    point->SetName("FlyBy");
    point->Init();
    point->Transform(matrix, 1);
    point->SetWorld(this);
    EnsureUniqueName(point, point->GetName());
    FileCameraPoint(point);
    point->Release();
    if (CTxCheckpointCenter* centre = point->GetCheckpointCenter())
        PlaceLastCentre(centre, PointInFrame(matrix, 0.0f, 0.0f, 100.0f), aim);
    return point;
}

CTxFlyByPoint* CDominoSet::AddChasePoint(const float* matrix, ENewPointAim aim)
{
    if (matrix == nullptr)
        return nullptr;
    auto* point = new CTxFlyByPoint(GetNewChaseID(1));
    point->SetEditorModule(GetEditorModule());
    point->SetName("Chase");
    // Chase points share the class of the fly-by points, whose constructor gives them the fly-by
    // hint and blue. The hint set here is what lets BuildCameraPaths tell the two kinds apart; the
    // colour below makes them cyan.
    point->SetHint(TX_HINT_CHASE_POINT);
    point->SetColor(0.0f, 1.0f, 1.0f, 1.0f);
    point->Init();
    point->Transform(matrix, 1);
    point->SetWorld(this);
    EnsureUniqueName(point, point->GetName());
    FileCameraPoint(point);
    point->Release();
    if (CTxCheckpointCenter* centre = point->GetCheckpointCenter())
        PlaceLastCentre(centre, PointInFrame(matrix, 0.0f, 0.0f, 100.0f), aim);
    return point;
}

void CDominoSet::SetOverheadCameraMatrix(const float* matrix)
{
    // An existing overhead camera is moved and keeps its identity; a null matrix leaves it where
    // it is. Without one, AddCheckpoint makes it, and a null matrix then creates nothing.
    if (CTxCheckpoint* overhead = GetOverheadCamera())
    {
        if (matrix != nullptr)
            overhead->SetMatrix(matrix, 1);
        return;
    }
    AddCheckpoint(TX_CHECKPOINT_KEY_OVERHEAD, matrix);
}

unsigned char CDominoSet::GetNextFreeCheckpointKey()
{
    // One slot for every value of an unsigned char, so no key can index outside the table.
    bool used[256] = {};
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT | TX_HINT_WORLD_OBJECT, iterator);
         object != nullptr; object = GetNextObject(iterator))
        if (object->GetHint() == TX_HINT_CHECKPOINT)
            used[static_cast<CTxCheckpoint*>(object)->GetKey()] = true;
    // Gaps are filled first: with A, B and D in use the answer is C. When every listed key is
    // taken the result is 0, which AddCheckpoint reports as the limit.
    for (const char* key = kCheckpointKeys; *key != 0; ++key)
        if (!used[static_cast<unsigned char>(*key)])
            return static_cast<unsigned char>(*key);
    return 0;
}

// Returns the first checkpoint in the iterator's order whose "RescueCam" is true, so with several
// of them set the order decides. Null means the level has none.
CTxCheckpoint* CDominoSet::FindRescueCamera()
{
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_CHECKPOINT | TX_HINT_WORLD_OBJECT, iterator);
         object != nullptr; object = GetNextObject(iterator))
    {
        if (object->GetHint() != TX_HINT_CHECKPOINT)
            continue;
        if (IsTrue(object->GetProperty("RescueCam")))
            return static_cast<CTxCheckpoint*>(object);
    }
    return nullptr;
}

// Cuts the points into runs and adds a path for each run of two or more. A point with an immediate
// jump starts a new run, so no path leads into it: A, B, C (jump), D gives the paths A-B and C-D,
// the second with C's duration. Paths are appended to the array, so a rebuild needs
// ClearCameraPaths first or index 0 would still mean an old path.
void CDominoSet::BuildCameraPaths(const T_ZELArray<CTxFlyByPoint*>& points, T_ZELArray<CTxFlyByPathFinder*>& paths,
                                  CTxFlyByPathFinder::EFlyByPathFinderMode mode, long& index, float& time)
{
    if (points.GetSize() < 2)
    {
        // A single point has nothing to fly to; the index -1 marks the flight as not running.
        index = -1;
        return;
    }
    float duration = points[0]->GetFullCameraDuration();
    T_ZELArray<CTxFlyByPoint*> run;
    for (ZELDWORD i = 0; i < points.GetSize(); ++i)
    {
        if (points[i]->GetDoImmediateCameraJump() != 0)
        {
            if (run.GetSize() >= 2)
            {
                paths.Add(new CTxFlyByPathFinder(run, duration, mode, kPathSamplesPerPoint));
                duration = points[i]->GetFullCameraDuration();
            }
            run.Clear();
        }
        run.Add(points[i]);
    }
    if (run.GetSize() >= 2)
        paths.Add(new CTxFlyByPathFinder(run, duration, mode, kPathSamplesPerPoint));
    index = 0;
    time = 0.0f;
    // A step of zero seconds samples the intro's pose without moving its time, so the eye, centre
    // and up vectors are filled before the first frame.
    AnimateIntroFlyBy(0.0f);
}

void CDominoSet::BuildCameraPaths()
{
    T_ZELArray<CTxFlyByPoint*> points;
    GetCameraPoints(TX_HINT_FLYBY_POINT, points);
    BuildCameraPaths(points, m_FlyByPaths, CTxFlyByPathFinder::FLYBY_BEZIER, m_nActiveFlyBy, m_fFlyByTime);
    const auto chaseMode =
        IsTrue(GetProperty("LinearChaseCamera")) ? CTxFlyByPathFinder::FLYBY_LINEAR : CTxFlyByPathFinder::FLYBY_BEZIER;
    GetCameraPoints(TX_HINT_CHASE_POINT, points);
    BuildCameraPaths(points, m_ChasePaths, chaseMode, m_nActiveChase, m_fChaseTime);
}

void CDominoSet::ClearCameraPaths()
{
    DeletePaths(m_FlyByPaths);
    DeletePaths(m_ChasePaths);
}

// Samples the active path at the current time and only then advances the time, so a path's pose at
// 0 is shown too. When the path is over, the next one starts at 0 and the old pose stays until the
// following call.
void CDominoSet::AnimateIntroFlyBy(float seconds)
{
    if (m_nActiveFlyBy < 0 || static_cast<ZELDWORD>(m_nActiveFlyBy) >= m_FlyByPaths.GetSize())
        return;
    if (m_FlyByPaths[m_nActiveFlyBy]->GetPosition(m_fFlyByTime, m_FlyByEye, m_FlyByCenter, m_FlyByUp) != 0)
    {
        m_fFlyByTime += seconds;
        return;
    }
    ++m_nActiveFlyBy;
    // Past the last path the index turns to -1, which makes SyncCameraToFlyByOrientation leave the
    // camera alone.
    if (static_cast<ZELDWORD>(m_nActiveFlyBy) >= m_FlyByPaths.GetSize())
        m_nActiveFlyBy = -1;
    m_fFlyByTime = 0.0f;
}

void CDominoSet::SyncCameraToFlyByOrientation(CTxCamera* camera)
{
    if (m_nActiveFlyBy < 0 || camera == nullptr)
        return;
    PlaceCamera(camera, m_FlyByEye, m_FlyByCenter, m_FlyByUp);
}

int CDominoSet::IsChaseCameraActive()
{
    // The upper bound matters because AnimateDominoChase lets the index run on to the number of
    // paths after the last one; that value means the chase is over.
    if (HasFirstDominoFallen() == 0 || m_nActiveChase < 0 ||
        static_cast<ZELDWORD>(m_nActiveChase) >= m_ChasePaths.GetSize())
        return 0;
    if (IsTestMode() != 0)
        if (auto* screen = dynamic_cast<CTxgMainPlay*>(static_cast<CZelGameModule*>(FindGameModule("MainPlay"))))
            if (screen->IsStressTest() != 0)
                return 0;
    return 1;
}

void CDominoSet::AnimateDominoChase(CTxCamera* camera, float seconds)
{
    if (IsChaseCameraActive() == 0)
        return;
    if (m_ChasePaths[m_nActiveChase]->GetPosition(m_fChaseTime, m_ChaseEye, m_ChaseCenter, m_ChaseUp) != 0)
    {
        // The time is still 0 only before a path's first step, so this keeps the pose the camera
        // had when the path took over. SyncCameraToChaseOrientation blends away from it.
        if (m_fChaseTime == 0.0f && camera != nullptr)
        {
            m_ChaseStartEye = camera->GetEye();
            m_ChaseStartCenter = camera->GetCenter();
            m_ChaseStartUp = camera->GetUp();
        }
        m_fChaseTime += seconds;
        return;
    }
    ++m_nActiveChase;
    m_fChaseTime = 0.0f;
}

void CDominoSet::SyncCameraToChaseOrientation(CTxCamera* camera)
{
    if (m_nActiveChase < 0)
        return;
    // During a path's first second the camera slides from its kept pose to the path: at 0.25 s it
    // is a quarter path and three quarters start pose. The blend overwrites the sampled pose, so
    // each call needs a fresh sample from AnimateDominoChase, or the start pose would be mixed in
    // twice.
    if (m_fChaseTime < 1.0f && IsChaseCameraActive() != 0)
    {
        m_ChaseCenter = Blend(m_ChaseCenter, m_ChaseStartCenter, m_fChaseTime);
        m_ChaseEye = Blend(m_ChaseEye, m_ChaseStartEye, m_fChaseTime);
        m_ChaseUp = Blend(m_ChaseUp, m_ChaseStartUp, m_fChaseTime);
    }
    if (camera != nullptr)
        PlaceCamera(camera, m_ChaseEye, m_ChaseCenter, m_ChaseUp);
}
