/*
 * Keeps a working copy of the physics of the objects being edited, so that edits to volumes,
 * joints and body types reach the level only when they are applied. SetObjects must run first,
 * since Initialize builds the rows and the default face volumes from its records; the commands
 * then change the copies, and ApplyChanges swaps them in for the originals. The rows hold plain
 * pointers to records, volumes and joints, so whatever alters a record redraws its rows. In an
 * immobile record the volume at index 0 counts as the face volume, a rule that picking, colours
 * and the face commands share.
 */
#include "CPhysicsDialogModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EditorSettings.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxVolume.h"
#include "TxWorldObject.h"

namespace editor
{
namespace
{
// The list's colours (0x00BBGGRR) and the settings that override three of them.
constexpr const char* kInteractiveColorKey = "InteractiveVolumeClr";
constexpr const char* kImmobileColorKey = "ImmobileVolumeClr";
constexpr const char* kImmobileSolidColorKey = "ImmobileSolidClr";
// With blue in the high byte, 0x00C0C0 is red C0 and green C0, a dark yellow; the immobile default
// 0x0000C0 is red alone.
constexpr TxColor kInteractiveDefault = 0x00C0C0;
constexpr TxColor kImmobileDefault = 0x0000C0;
constexpr TxColor kImmobileSolidDefault = 0xC030FF;
constexpr TxColor kScenicObjectColor = 0x7F7F7F;
constexpr TxColor kScenicColliderColor = 0x808080;
constexpr TxColor kJointRowColor = 0x404040;
constexpr int kImageUnselected = 0;
constexpr int kImageSelected = 1;
// Compared with a squared length, so the real cut-off is its root, about 0.0032 units.
constexpr float kNearZero = 0.00001f;
constexpr float kFramingShare = 0.8f;
constexpr float kFramingDrop = 0.25f;
// A face count of all ones is treated like 0: no usable faces.
constexpr std::uint32_t kNoFaces = 0xFFFFFFFFu;
constexpr int kLastStep = 4;

// Distances under about 0.0032 come back as exactly 0, so PickVolume sees hits that close to the
// origin as equally near.
float Length(const VTriple& a, const VTriple& b)
{
    const VTriple d = VecSubtract(a, b);
    const float squared = VecDot(d, d);
    return squared < kNearZero ? 0.0f : std::sqrt(squared);
}

// Gives null for a volume of another kind, which lets the face commands skip it.
CTxPolyVolume* AsPoly(CTxVolume* volume)
{
    return dynamic_cast<CTxPolyVolume*>(volume);
}

// Goes through the inverse of the object's matrix. For an object only moved to (10, 0, 0), the
// world point (12, 1, 0) becomes (2, 1, 0).
VTriple ToLocal(const CTxWorldObject* object, const VTriple& world)
{
    float inverse[16];
    MatInvert(object->GetMatrix(), inverse);
    VTriple local{};
    MatTransformVertices(&world, &local, inverse, 1);
    return local;
}
} // namespace

CPhysicsDialogModel::CPhysicsDialogModel()
{
    m_Rows.SetTreeColumn(kNameColumn);
    m_Rows.SetSorted(false);
}

CPhysicsDialogModel::~CPhysicsDialogModel()
{
    // The rows go first because they point at the joints and volumes released below. After
    // ApplyChanges both lists are already empty and the loops release nothing.
    m_Rows.DeleteAllItems();
    // A joint the level did not take leaves its objects' lists before it goes.
    for (CTxPJoint* joint : m_Joints)
    {
        joint->EnsureNotWorldObjectRelationships();
        joint->Release();
    }
    for (auto& record : m_Records)
        ReleaseVolumes(*record);
}

void CPhysicsDialogModel::ReleaseVolumes(PhysicsRecord& record)
{
    // Later volumes may borrow from earlier ones' bindings: released in reverse.
    for (auto it = record.volumes.rbegin(); it != record.volumes.rend(); ++it)
        (*it)->Release();
    // Emptied so that no released pointer stays behind. A caller must first drop m_pCollider if it
    // lies in this record, as this method does not look at the selection.
    record.volumes.clear();
}

// Null objects are skipped. The copies keep the object's volume order, which matters because the
// first volume of an immobile object is taken as its face volume.
void CPhysicsDialogModel::SetObjects(CTxBasicDominoSet* level, const std::vector<CTxWorldObject*>& objects)
{
    m_pLevel = level;
    for (CTxWorldObject* object : objects)
    {
        if (object == nullptr)
            continue;
        auto record = std::make_unique<PhysicsRecord>();
        record->object = object;
        record->bodyType = static_cast<int>(object->GetPhysicsBodyType());
        for (std::int32_t i = 0; i < object->GetPhysicsVolumeCount(); ++i)
        {
            CTxVolume* copy = nullptr;
            if (CTxVolume* volume = object->GetPhysicsVolume(i))
                volume->Copy(reinterpret_cast<CTxObject**>(&copy), object);
            // The copy stays null when the slot is empty or the copying yields nothing; such a
            // slot leaves no gap in the record.
            if (copy == nullptr)
                continue;
            copy->CalculateBounds();
            record->volumes.push_back(copy);
        }
        for (std::int32_t j = 0; j < object->GetRelatedJointCount(); ++j)
        {
            CTxPJoint* joint = object->GetRelatedJoint(j);
            // A joint between two edited objects turns up in both their lists. It is noted at the
            // first and skipped at the second, so it is copied only once below.
            if (joint != nullptr && std::find(m_Existing.begin(), m_Existing.end(), joint) == m_Existing.end())
                m_Existing.push_back(joint);
        }
        m_Records.push_back(std::move(record));
    }
    // The originals stay noted in m_Existing, without a reference taken, so that ApplyChanges can
    // remove them from the level.
    for (CTxPJoint* joint : m_Existing)
    {
        CTxPJoint* copy = nullptr;
        joint->Copy(reinterpret_cast<CTxObject**>(&copy));
        if (copy != nullptr)
            m_Joints.push_back(copy);
    }
}

// Returns null and leaves the record as it was when the object has no usable faces. Otherwise the
// record owns the new volume.
CTxVolume* CPhysicsDialogModel::MakeFaceVolume(PhysicsRecord& record)
{
    auto* volume = new CTxPolyVolume(record.object);
    volume->EnsureFaceList();
    const std::uint32_t faces = volume->GetFaceCount();
    if (faces == 0 || faces == kNoFaces)
    {
        volume->Release();
        return nullptr;
    }
    volume->CalculateBounds();
    // Goes in front, whatever colliders the record holds, because index 0 is how the face volume
    // is recognised.
    record.volumes.insert(record.volumes.begin(), volume);
    return volume;
}

// Returns the names of immobile objects for which no face volume could be made. Rows are filled
// first because RedrawRecordRows does nothing for a record without a row.
std::vector<std::string> CPhysicsDialogModel::Initialize()
{
    FillRows();
    if (!m_InitialSelection.empty())
    {
        m_SelectedName = m_InitialSelection;
        SelectCollider(nullptr);
    }
    std::vector<std::string> faceless;
    for (auto& record : m_Records)
        if (record->bodyType == kBodyImmobile && record->volumes.empty())
        {
            if (MakeFaceVolume(*record) == nullptr)
                faceless.push_back(record->object->GetName());
            // The object's row was made before its face volume existed; this adds the missing
            // child row.
            RedrawRecordRows(record.get());
        }
    UpdateBodyTypeRadio();
    return faceless;
}

// Works once; a second call returns at the flag. The old volumes and joints leave before the
// copies go in, so the objects do not hold both sets.
void CPhysicsDialogModel::ApplyChanges()
{
    if (m_bApplied)
        return;
    m_bApplied = true;
    // The rows and their data point at volumes and joints that are about to leave the model.
    m_Rows.DeleteAllItems();
    m_RowData.clear();
    for (auto& record : m_Records)
        record->object->DeleteAllPhysicsVolumes();
    if (m_pLevel != nullptr)
        for (CTxPJoint* joint : m_Existing)
            m_pLevel->RemoveJoint(joint);
    m_Existing.clear();
    for (auto& record : m_Records)
    {
        record->object->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(record->bodyType), 1);
        for (CTxVolume* volume : record->volumes)
            record->object->AddPhysicsVolume(volume); // the object takes the reference
        // Cleared without a Release, since the references now belong to the object. Releasing here
        // as well would drop them twice.
        record->volumes.clear();
    }
    for (CTxPJoint* joint : m_Joints)
    {
        if (m_pLevel != nullptr)
            m_pLevel->AddJoint(joint);
        else
            joint->EnsureNotWorldObjectRelationships();
        // Unlike the volumes, a joint is released here even when the level took it: the model
        // gives up its own reference either way.
        joint->Release();
    }
    m_Joints.clear();
    m_pCollider = nullptr;
    m_pJoint = nullptr;
}

// ---- records and joints ----

PhysicsRecord* CPhysicsDialogModel::GetSubdivision(int index) const
{
    // The sign is tested before the cast, so a negative index gives null and does not turn into a
    // huge one.
    return index >= 0 && index < GetSubdivisionCount() ? m_Records[static_cast<std::size_t>(index)].get() : nullptr;
}

PhysicsRecord* CPhysicsDialogModel::FindSubdivision(const std::string& name) const
{
    // With two objects of the same name the first record wins.
    for (const auto& record : m_Records)
        if (name == record->object->GetName())
            return record.get();
    return nullptr;
}

CTxPJoint* CPhysicsDialogModel::GetNewJoint(int index) const
{
    return index >= 0 && index < GetNewJointCount() ? m_Joints[static_cast<std::size_t>(index)] : nullptr;
}

// The model takes over the caller's reference and gives it up in DeleteJoint, ApplyChanges or the
// destructor.
void CPhysicsDialogModel::AddNewJoint(CTxPJoint* joint)
{
    if (joint != nullptr)
        m_Joints.push_back(joint);
}

// Compares addresses only and does not touch the volume; a null or a volume no record holds gives
// null.
PhysicsRecord* CPhysicsDialogModel::RecordOf(const CTxVolume* volume) const
{
    for (const auto& record : m_Records)
        if (std::find(record->volumes.begin(), record->volumes.end(), volume) != record->volumes.end())
            return record.get();
    return nullptr;
}

// ---- selection ----

void CPhysicsDialogModel::SelectCollider(CTxVolume* volume)
{
    m_pCollider = volume;
    // A collider and a joint are not selected together. Passing null clears the collider alone and
    // leaves a selected joint as it is.
    if (volume != nullptr)
        m_pJoint = nullptr;
    RefreshSelectionImages();
}

void CPhysicsDialogModel::SelectJoint(CTxPJoint* joint)
{
    m_pJoint = joint;
    if (joint != nullptr)
        m_pCollider = nullptr;
    RefreshSelectionImages();
}

// Searches all records for the volume's owner, while IsSelectedFaceVolume looks at the selected
// record only.
bool CPhysicsDialogModel::IsImmobileFaceVolume(const CTxVolume* volume) const
{
    const PhysicsRecord* record = RecordOf(volume);
    return record != nullptr && record->bodyType == kBodyImmobile && !record->volumes.empty() &&
           record->volumes.front() == volume;
}

bool CPhysicsDialogModel::IsSelectedFaceVolume(const CTxVolume* volume) const
{
    const PhysicsRecord* record = GetSelectedRecord();
    return record != nullptr && record->bodyType == kBodyImmobile && !record->volumes.empty() &&
           record->volumes.front() == volume;
}

// Steps 1 and 3 place the pivot and accept only the selected collider. Steps 2 and 4 choose the
// child and accept any other volume of an interactive object. Outside joint creation everything
// passes.
bool CPhysicsDialogModel::IsPickable(const CTxVolume* volume) const
{
    switch (m_nStep)
    {
    case 1:
    case 3: return volume == m_pCollider;
    case 2:
    case 4:
    {
        if (volume == m_pCollider)
            return false;
        const PhysicsRecord* record = RecordOf(volume);
        return record != nullptr && record->bodyType == kBodyInteractive;
    }
    default: return true;
    }
}

bool CPhysicsDialogModel::ShowsColliderFields() const
{
    return m_pCollider != nullptr && !IsSelectedFaceVolume(m_pCollider);
}

TransformValues CPhysicsDialogModel::GetColliderFields() const
{
    // Without a selected collider the fields get default values.
    if (m_pCollider == nullptr)
        return {};
    Matrix16 matrix{};
    std::memcpy(matrix.data(), m_pCollider->GetMatrix(), sizeof(float) * matrix.size());
    return MatrixToTransformValues(matrix);
}

void CPhysicsDialogModel::SetColliderFromFields(const TransformValues& values)
{
    if (m_pCollider == nullptr)
        return;
    const Matrix16 matrix = TransformValuesToMatrix(values);
    m_pCollider->SetMatrix(matrix.data(), 1);
    m_pCollider->CalculateBounds();
}

// ---- body types ----

void CPhysicsDialogModel::UpdateBodyTypeRadio()
{
    const PhysicsRecord* record = GetSelectedRecord();
    if (record == nullptr)
        return;
    // An unknown body type leaves the radio at its last value.
    switch (record->bodyType)
    {
    case kBodyInteractive: m_nRadio = 2; break;
    case kBodyImmobile: m_nRadio = 1; break;
    case kBodyScenic: m_nRadio = 0; break;
    default: break;
    }
}

void CPhysicsDialogModel::ChooseBodyType(int radio)
{
    PhysicsRecord* record = GetSelectedRecord();
    if (record == nullptr)
        return;
    // The reverse of the mapping in UpdateBodyTypeRadio; any radio other than 0 or 1 means
    // interactive.
    const int wanted = radio == 0 ? kBodyScenic : radio == 1 ? kBodyImmobile : kBodyInteractive;
    if (record->bodyType == wanted)
        return;
    // Must be stored before ClearAllColliders runs, because that method reads it to decide whether
    // to make a face volume.
    record->bodyType = wanted;
    if (wanted == kBodyImmobile)
    {
        ClearAllColliders();
    }
    else if (wanted == kBodyInteractive)
    {
        // The selection is dropped before the release, or it would point at a volume that may be
        // gone. A change to scenic takes neither branch and keeps the volumes.
        if (m_pCollider != nullptr && RecordOf(m_pCollider) == record)
            m_pCollider = nullptr;
        ReleaseVolumes(*record);
    }
    m_nRadio = radio;
    RedrawRecordRows(record);
}

// ---- commands ----

void CPhysicsDialogModel::ClearAllColliders()
{
    PhysicsRecord* record = GetSelectedRecord();
    if (record == nullptr)
        return;
    if (m_pCollider != nullptr && RecordOf(m_pCollider) == record)
        m_pCollider = nullptr;
    ReleaseVolumes(*record);
    // An immobile object gets a fresh face volume in place of the old one, so faces painted before
    // are lost with it.
    if (record->bodyType == kBodyImmobile)
        MakeFaceVolume(*record);
    RedrawRecordRows(record);
}

void CPhysicsDialogModel::ClearAllCollisionFaces()
{
    PhysicsRecord* record = GetSelectedRecord();
    // The first volume may have been copied from the object and be of another kind, hence the cast
    // before the faces are touched.
    if (record != nullptr && record->bodyType == kBodyImmobile && !record->volumes.empty())
        if (CTxPolyVolume* faces = AsPoly(record->volumes.front()))
            faces->ClearAllCollisionFaces();
}

void CPhysicsDialogModel::AssignAllCollisionFaces()
{
    PhysicsRecord* record = GetSelectedRecord();
    if (record != nullptr && record->bodyType == kBodyImmobile && !record->volumes.empty())
        if (CTxPolyVolume* faces = AsPoly(record->volumes.front()))
            faces->FillAllCollisionFaces();
}

CTxVolume* CPhysicsDialogModel::AddCollider(ECollider kind)
{
    // Adding a collider ends a joint creation in progress, since the new collider becomes the
    // selected one that the pivot step depends on.
    SetJointCreationStep(0);
    PhysicsRecord* record = GetSelectedRecord();
    if (record == nullptr)
        return nullptr;
    CTxVolume* volume = nullptr;
    switch (kind)
    {
    case ECollider::Box: volume = new CTxBoxVolume(record->object); break;
    case ECollider::Sphere: volume = new CTxSphereVolume(record->object, kSphereDetail); break;
    case ECollider::Cylinder: volume = new CTxCylinderVolume(record->object); break;
    }
    volume->SetWorldObject(record->object);
    volume->CalculateBounds();
    // Appended, so an existing face volume keeps index 0. The record owns the reference from the
    // creation.
    record->volumes.push_back(volume);
    RedrawRecordRows(record);
    SelectCollider(volume);
    return volume;
}

// The copy goes to the selected record, which need not be the one that holds the source volume.
CTxVolume* CPhysicsDialogModel::CloneCollider(CTxVolume* volume)
{
    PhysicsRecord* record = GetSelectedRecord();
    if (volume == nullptr || record == nullptr)
        return nullptr;
    CTxVolume* copy = nullptr;
    volume->Copy(reinterpret_cast<CTxObject**>(&copy), record->object);
    if (copy == nullptr)
        return nullptr;
    copy->SetWorldObject(record->object);
    copy->CalculateBounds();
    record->volumes.push_back(copy);
    RedrawRecordRows(record);
    SelectCollider(copy);
    return copy;
}

void CPhysicsDialogModel::DeleteCollider(CTxVolume* volume)
{
    if (volume == nullptr)
        return;
    bool held = false;
    for (auto& record : m_Records)
    {
        auto it = std::find(record->volumes.begin(), record->volumes.end(), volume);
        if (it == record->volumes.end())
            continue;
        record->volumes.erase(it);
        held = true;
        RedrawRecordRows(record.get());
    }
    if (m_pCollider == volume)
        m_pCollider = nullptr;
    // Released last, after the record, the rows and the selection have let go of it, and only if a
    // record held it.
    if (held)
        volume->Release();
    RefreshSelectionImages();
}

// Takes only joints from the working list; any other pointer is ignored. Whichever joint was
// selected, the joint selection is cleared.
void CPhysicsDialogModel::DeleteJoint(CTxPJoint* joint)
{
    auto it = std::find(m_Joints.begin(), m_Joints.end(), joint);
    if (it == m_Joints.end())
        return;
    m_pJoint = nullptr;
    m_Joints.erase(it);
    joint->EnsureNotWorldObjectRelationships();
    joint->Release();
    // The joint can have a row under each object it links, so every record is redrawn.
    for (auto& record : m_Records)
        RedrawRecordRows(record.get());
}

// Returns the message to show, or an empty string once creation has started. Both refusals also
// reset the step, so an earlier creation does not linger.
std::string CPhysicsDialogModel::BeginJoint(bool hinge)
{
    if (m_pCollider == nullptr)
    {
        SetJointCreationStep(0);
        return kNoColliderForJoint;
    }
    // The child click accepts only interactive objects, so without one the second step could not
    // be finished.
    const bool anyInteractive = std::any_of(m_Records.begin(), m_Records.end(),
                                            [](const auto& record) { return record->bodyType == kBodyInteractive; });
    if (!anyInteractive)
    {
        SetJointCreationStep(0);
        return kNoInteractive;
    }
    // Ball-and-socket creation runs through steps 1 and 2, hinge creation through 3 and 4.
    SetJointCreationStep(hinge ? 3 : 1);
    return "";
}

// ---- joint creation ----

void CPhysicsDialogModel::SetJointCreationStep(int step)
{
    if (step < 0 || step > kLastStep)
        return;
    m_nStep = step;
    if (step == 0)
        m_Prompt.clear();
    else if (step == 1 || step == 3)
        m_Prompt = kPromptPivot;
    else
        m_Prompt = kPromptChild;
}

// Returns true when the click was used. The first click stores the pivot and its collider and
// moves one step on; the second builds the joint and returns to step 0. A refused click leaves the
// step unchanged, so the user can click again.
bool CPhysicsDialogModel::OnJointClick(const PhysicsPick& pick)
{
    if (m_nStep < 1 || m_nStep > kLastStep || pick.collider == nullptr || !IsPickable(pick.collider))
        return false;
    if (m_nStep == 1 || m_nStep == 3)
    {
        m_Pivot = pick.point;
        m_pPivotCollider = pick.collider;
        SetJointCreationStep(m_nStep + 1);
        return true;
    }
    CTxWorldObject* parent = m_pPivotCollider != nullptr ? m_pPivotCollider->GetWorldObject() : nullptr;
    CTxWorldObject* child = pick.collider->GetWorldObject();
    if (parent == nullptr || child == nullptr)
        return false;
    // The pick gives a world point, but the joint is handed its pivot in the parent's space.
    const VTriple local = ToLocal(parent, m_Pivot);
    CTxPJoint* joint = nullptr;
    if (m_nStep == 2)
        joint = new CTxPBallAndSocketJoint(parent, child, local, 0.0f, 0.0f);
    else
        joint = new CTxPHingeJoint(parent, child, local, VTriple{0, 1, 0});
    joint->EnsureWorldObjectRelationships();
    AddNewJoint(joint);
    SetJointCreationStep(0);
    m_pPivotCollider = nullptr;
    for (auto& record : m_Records)
        RedrawRecordRows(record.get());
    return true;
}

// ---- picking ----

PhysicsPick CPhysicsDialogModel::PickVolume(const VTriple& origin, const VTriple& direction) const
{
    PhysicsPick best;
    float bestDistance = 0.0f;
    // Keeps the nearest hit and tells whether this one took the lead. On equal distance the
    // earlier candidate stays.
    const auto consider = [&](const VTriple& hit, CTxVolume* collider, CTxPJoint* joint) {
        const float distance = Length(hit, origin);
        if (best.hit && distance >= bestDistance)
            return false;
        best.hit = true;
        best.point = hit;
        best.collider = collider;
        best.joint = joint;
        bestDistance = distance;
        return true;
    };
    for (const auto& record : m_Records)
    {
        if (record->bodyType == kBodyScenic)
            continue;
        const bool immobile = record->bodyType == kBodyImmobile && !record->volumes.empty();
        bool solidWon = false;
        // Colliders of an immobile object are tried before its face volume at index 0. If a
        // collider takes the lead at distance 5, the faces are not tested even if they lie at 4,
        // so a collider inside the mesh can still be picked.
        for (std::size_t i = immobile ? 1 : 0; i < record->volumes.size(); ++i)
        {
            CTxVolume* volume = record->volumes[i];
            VTriple hit{};
            if (IsPickable(volume) && volume->FindIntersectionPoint(origin, direction, hit) != 0 &&
                consider(hit, volume, nullptr))
                solidWon = true;
        }
        if (immobile && !solidWon)
        {
            CTxVolume* faces = record->volumes.front();
            VTriple hit{};
            if (IsPickable(faces) && faces->FindIntersectionPoint(origin, direction, hit) != 0)
                consider(hit, faces, nullptr);
        }
    }
    // Joints compete in every step, but such a pick has no collider, so OnJointClick refuses it.
    for (CTxPJoint* joint : m_Joints)
    {
        VTriple hit{};
        if (joint->FindIntersectionPoint(origin, direction, hit) != 0)
            consider(hit, nullptr, joint);
    }
    if (best.hit)
        return best;
    // The ground plane y = 0, in front of the eye only.
    if (direction.y == 0.0f)
        return best;
    // From y = 10 with direction.y = -0.5, t is 20. Looking up from there makes t negative, and
    // the pick stays without a hit. A ground hit carries neither collider nor joint.
    const float t = -origin.y / direction.y;
    if (t >= 0.0f)
    {
        best.hit = true;
        best.point = VecAdd(origin, VecScale(direction, t));
    }
    return best;
}

void CPhysicsDialogModel::FrameBounds(const VTriple& minimum, const VTriple& maximum, VTriple& centre,
                                      VTriple& direction)
{
    const float a[3] = {minimum.x, minimum.y, minimum.z};
    const float b[3] = {maximum.x, maximum.y, maximum.z};
    // For a framing distance of 10, d is 8 and the direction becomes (0, -2, -8): a look along
    // negative z, tilted down by a quarter.
    const float d = kFramingShare * GetFramingDistance(a, b);
    centre = VTriple{(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f};
    direction = VTriple{0.0f, -kFramingDrop * d, -d};
}

// ---- the object list ----

CPhysicsDialogModel::RowData* CPhysicsDialogModel::NewRowData(ERowKind kind, void* pointer)
{
    // Each entry is allocated on its own, so the pointers given to the rows stay valid while the
    // vector grows. Entries of replaced rows remain until FillRows or ApplyChanges clears them.
    m_RowData.push_back(std::make_unique<RowData>(RowData{kind, pointer}));
    return m_RowData.back().get();
}

TxTreeColors CPhysicsDialogModel::RowColors(const RowData& data) const
{
    // Read from the settings on every call, so a changed colour shows at the next redraw.
    const TxColor interactive = ReadEditorDWord(kInteractiveColorKey, kInteractiveDefault);
    const TxColor immobile = ReadEditorDWord(kImmobileColorKey, kImmobileDefault);
    switch (data.kind)
    {
    case ERowKind::Object:
    {
        const auto* record = static_cast<const PhysicsRecord*>(data.pointer);
        const TxColor c = record->bodyType == kBodyInteractive ? interactive
                          : record->bodyType == kBodyImmobile  ? immobile
                                                               : kScenicObjectColor;
        return TxTreeColors{c, c, kTxWhite, kTxWhite, kTxWhite, kTxBlack};
    }
    case ERowKind::Collider:
    {
        const auto* volume = static_cast<const CTxVolume*>(data.pointer);
        const PhysicsRecord* record = RecordOf(volume);
        TxColor c = kScenicColliderColor;
        // A volume that no record holds keeps the scenic grey.
        if (record != nullptr && record->bodyType == kBodyInteractive)
            c = interactive;
        else if (record != nullptr && record->bodyType == kBodyImmobile)
            c = IsImmobileFaceVolume(volume) ? immobile
                                             : ReadEditorDWord(kImmobileSolidColorKey, kImmobileSolidDefault);
        return TxTreeColors{c, c, kTxBlack, kTxWhite, kTxWhite, kTxWhite};
    }
    case ERowKind::Joint: break;
    }
    return TxTreeColors{kJointRowColor, kJointRowColor, kTxBlack, kTxWhite, kTxWhite, kTxWhite};
}

void CPhysicsDialogModel::AppendChildRows(CTxTreeItem* objectRow, const PhysicsRecord& record)
{
    for (CTxVolume* volume : record.volumes)
    {
        const std::string name =
            volume->GetName() != nullptr && volume->GetName()[0] != '\0' ? volume->GetName() : "(unnamed)";
        RowData* data = NewRowData(ERowKind::Collider, volume);
        CTxTreeItem* row = m_Rows.InsertItem(name + " (Collider)", data, objectRow);
        m_Rows.SetItemColors(row, RowColors(*data));
    }
    for (CTxPJoint* joint : m_Joints)
    {
        // A joint gets a row under each object it is related to, so one joint can appear twice in
        // the list.
        if (joint->IsRelatedToWorldObject(record.object) == 0)
            continue;
        RowData* data = NewRowData(ERowKind::Joint, joint);
        CTxTreeItem* row = m_Rows.InsertItem(std::string(joint->GetName()) + " (Joint)", data, objectRow);
        m_Rows.SetItemColors(row, RowColors(*data));
    }
}

void CPhysicsDialogModel::FillRows()
{
    m_Rows.DeleteAllItems();
    m_RowData.clear();
    m_Rows.SetSorted(false);
    for (const auto& record : m_Records)
    {
        RowData* data = NewRowData(ERowKind::Object, record.get());
        CTxTreeItem* row = m_Rows.InsertItem(record->object->GetName(), data, nullptr);
        m_Rows.SetItemColors(row, RowColors(*data));
        AppendChildRows(row, *record);
        m_Rows.Expand(row);
    }
    RefreshSelectionImages();
}

CTxTreeItem* CPhysicsDialogModel::FindObjectRow(const PhysicsRecord* record)
{
    // Only top-level rows are searched, and by record pointer, so objects with equal names are not
    // mixed up.
    for (const auto& child : m_Rows.GetRootItem()->GetChildren())
    {
        const auto* data = static_cast<const RowData*>(child->GetData());
        if (data != nullptr && data->kind == ERowKind::Object && data->pointer == record)
            return child.get();
    }
    return nullptr;
}

// Recolours the object's row and builds its child rows anew, so pointers to the old child rows
// must not be kept across this call. The object's own row survives.
void CPhysicsDialogModel::RedrawRecordRows(const PhysicsRecord* record)
{
    CTxTreeItem* row = FindObjectRow(record);
    if (row == nullptr)
        return;
    m_Rows.SetItemColors(row, RowColors(*static_cast<const RowData*>(row->GetData())));
    m_Rows.DeleteChildren(row);
    AppendChildRows(row, *record);
    RefreshSelectionImages();
}

void CPhysicsDialogModel::RefreshSelectionImages()
{
    for (const auto& objectRow : m_Rows.GetRootItem()->GetChildren())
        for (const auto& child : objectRow->GetChildren())
        {
            const auto* data = static_cast<const RowData*>(child->GetData());
            // The test for a null pointer keeps a row without data from matching an empty
            // selection.
            const bool selected = data != nullptr && data->pointer != nullptr &&
                                  (data->pointer == m_pCollider || data->pointer == m_pJoint);
            m_Rows.SetItemImage(child.get(), kImageColumn, selected ? kImageSelected : kImageUnselected);
        }
}

void CPhysicsDialogModel::OnRowSelected(CTxTreeItem* row)
{
    if (row == nullptr)
        return;
    CTxTreeItem* parent = m_Rows.GetParentItem(row);
    // A collider or joint row stands for its object: its parent's name is taken as the selection.
    const bool topLevel = parent == nullptr || parent == m_Rows.GetRootItem();
    const std::string name = m_Rows.GetItemText(topLevel ? row : parent, kNameColumn);
    // Moving between rows of the same object ends here and keeps the selected collider.
    if (name == m_SelectedName)
        return;
    m_SelectedName = name;
    SelectCollider(nullptr);
    UpdateBodyTypeRadio();
}

void CPhysicsDialogModel::OnRowClick(int column, CTxTreeItem* row)
{
    // Only a click in the image column switches the selection; a second click on the same row
    // clears it.
    if (column != kImageColumn || row == nullptr)
        return;
    const auto* data = static_cast<const RowData*>(row->GetData());
    if (data == nullptr)
        return;
    switch (data->kind)
    {
    case ERowKind::Collider:
    {
        auto* volume = static_cast<CTxVolume*>(data->pointer);
        // Needed because SelectCollider leaves the joint alone when the toggle passes it null. The
        // joint case below does the same the other way round.
        SelectJoint(nullptr);
        SelectCollider(m_pCollider == volume ? nullptr : volume);
        break;
    }
    case ERowKind::Joint:
    {
        auto* joint = static_cast<CTxPJoint*>(data->pointer);
        SelectCollider(nullptr);
        SelectJoint(m_pJoint == joint ? nullptr : joint);
        break;
    }
    case ERowKind::Object:
        m_pCollider = nullptr;
        m_pJoint = nullptr;
        RefreshSelectionImages();
        break;
    }
}

} // namespace editor
