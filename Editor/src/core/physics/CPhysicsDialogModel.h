// The "Physics Configuration" dialog's state and rules apart from its windows: one edit record per
// object handed in (its body type and copies of its collision volumes), copies of the joints
// related to those objects followed by the joints made in the dialog, the selected object,
// collider and joint, the joint-creation steps, picking, and the object list's rows.
//
// Everything is edited on copies: nothing reaches the objects or the level until ApplyChanges
// (the dialog's OK). Destroying the model without applying (Cancel) releases every copy and leaves
// the level as it was.
//
// The immobile object's "face volume" is the first volume of its record: a polygon volume bound
// to the object's own model, whose marked faces are its collision faces.
//
// Ownership: the model owns the records' volumes and the dialog joints until ApplyChanges hands
// them over; objects, the level and existing joints are borrowed. Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CTxTreeModel.h"
#include "EditorUtil.h"
#include "zelMathTypes.h"

class CTxBasicDominoSet;
class CTxPJoint;
class CTxVolume;
class CTxWorldObject;

namespace editor
{

// Body types: 1 interactive, 2 immobile, 3 scenic.
constexpr int kBodyInteractive = 1;
constexpr int kBodyImmobile = 2;
constexpr int kBodyScenic = 3;

struct PhysicsRecord
{
    CTxWorldObject* object = nullptr; // not owned
    std::vector<CTxVolume*> volumes;  // one reference each, owned until applied
    int bodyType = kBodyScenic;
};

struct PhysicsPick
{
    bool hit = false; // anything, the ground plane y = 0 included
    VTriple point{0, 0, 0};
    CTxVolume* collider = nullptr;
    CTxPJoint* joint = nullptr;
};

class CPhysicsDialogModel
{
public:
    // The object list's rows and their records.
    enum class ERowKind : std::uint32_t
    {
        Object = 1,
        Collider = 2,
        Joint = 3,
    };
    struct RowData
    {
        ERowKind kind;
        void* pointer; // PhysicsRecord, CTxVolume or CTxPJoint
    };
    enum class ECollider
    {
        Box,
        Sphere,
        Cylinder,
    };

    static constexpr int kImageColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kSphereDetail = 12;
    static constexpr const char* kPromptPivot = "Please click on where the joint pivot should go.";
    static constexpr const char* kPromptChild = "Please click on the object that will swing around the joint.";
    static constexpr const char* kNoColliderForJoint =
        "Before creating a joint, you must select a collider to attach the joint to.";
    static constexpr const char* kNoInteractive =
        "You cannot create any joints because no interactive volumes exist for any world objects on this screen.";

    CPhysicsDialogModel();
    ~CPhysicsDialogModel();
    CPhysicsDialogModel(const CPhysicsDialogModel&) = delete;
    CPhysicsDialogModel& operator=(const CPhysicsDialogModel&) = delete;

    // The records (copies of each object's volumes), the related joints and their copies.
    void SetObjects(CTxBasicDominoSet* level, const std::vector<CTxWorldObject*>& objects);
    void SetInitialSelection(const std::string& name) { m_InitialSelection = name; }
    // The dialog's start: the list filled, the initial selection taken, and every immobile record
    // without volumes given a face volume. Answers the names of objects whose model has no faces
    // (they get none, and the dialog tells the user).
    std::vector<std::string> Initialize();
    // OK: the objects lose their volumes, the existing joints leave the level, each object takes
    // its record's body type and volumes, the dialog joints join the level. Once.
    void ApplyChanges();

    // ---- records and joints ----
    int GetSubdivisionCount() const { return static_cast<int>(m_Records.size()); }
    PhysicsRecord* GetSubdivision(int index) const;
    PhysicsRecord* FindSubdivision(const std::string& name) const;
    PhysicsRecord* GetSelectedRecord() const { return FindSubdivision(m_SelectedName); }
    int GetNewJointCount() const { return static_cast<int>(m_Joints.size()); }
    CTxPJoint* GetNewJoint(int index) const;
    void AddNewJoint(CTxPJoint* joint); // takes the caller's reference

    // ---- selection ----
    const std::string& GetSelectedObjectName() const { return m_SelectedName; }
    void SetSelectedObjectName(const std::string& name) { m_SelectedName = name; }
    void SelectCollider(CTxVolume* volume);
    void SelectJoint(CTxPJoint* joint);
    CTxVolume* GetSelectedCollider() const { return m_pCollider; }
    CTxPJoint* GetSelectedJoint() const { return m_pJoint; }
    bool IsImmobileFaceVolume(const CTxVolume* volume) const;
    bool IsSelectedFaceVolume(const CTxVolume* volume) const;
    bool IsPickable(const CTxVolume* volume) const;
    // The transform fields show for a selected collider that is not the object's face volume.
    bool ShowsColliderFields() const;
    TransformValues GetColliderFields() const;
    // The nine fields' texts as the selected collider's matrix (nothing without one).
    void SetColliderFromFields(const TransformValues& values);

    // ---- the radio buttons: 0 scenic, 1 immobile, 2 interactive; -1 before the first update ----
    int GetBodyTypeRadio() const { return m_nRadio; }
    void UpdateBodyTypeRadio();
    // The user chose a radio button for the selected object.
    void ChooseBodyType(int radio);

    // ---- menu commands on the selected object ----
    void ClearAllColliders();
    void ClearAllCollisionFaces();
    void AssignAllCollisionFaces();
    // A new collider of the kind for the selected object, selected; null without a selection.
    CTxVolume* AddCollider(ECollider kind);
    CTxVolume* CloneCollider(CTxVolume* volume);
    void DeleteCollider(CTxVolume* volume);
    void DeleteJoint(CTxPJoint* joint);
    // "Ball and Socket" or "Hinge": the message (empty when the step starts) — step 1 or 3, or 0.
    std::string BeginJoint(bool hinge);

    // ---- joint creation ----
    int GetJointCreationStep() const { return m_nStep; }
    // Steps 0 to 4; a step above 4 keeps the previous prompt.
    void SetJointCreationStep(int step);
    const std::string& GetPromptText() const { return m_Prompt; }
    // A left click in steps 1 to 4 with what was picked; true when it took the click (a click on
    // no pickable volume changes nothing). Step 2 or 4 makes the joint and goes back to step 0.
    bool OnJointClick(const PhysicsPick& pick);
    const VTriple& GetPendingPivot() const { return m_Pivot; }
    // The collider the pivot was picked on (steps 2 and 4), else null.
    CTxVolume* GetPendingCollider() const { return m_pPivotCollider; }

    // ---- picking ----
    PhysicsPick PickVolume(const VTriple& origin, const VTriple& direction) const;
    // The camera's centre and direction when the dialog has no initial camera: towards the centre
    // of the bounds along (0, -0.25 D, -D), D = 0.8 x 1.3 x the distance between the corners.
    static void FrameBounds(const VTriple& minimum, const VTriple& maximum, VTriple& centre, VTriple& direction);

    // ---- the object list ----
    CTxTreeModel& GetRows() { return m_Rows; }
    void FillRows();
    void RedrawRecordRows(const PhysicsRecord* record);
    void RefreshSelectionImages();
    // The list's item-changed notification: the row's object (or its parent's) becomes selected.
    void OnRowSelected(CTxTreeItem* row);
    // A click in the list: only column 1 (the image column) selects or deselects a collider or
    // joint; on an object row both selections are cleared.
    void OnRowClick(int column, CTxTreeItem* row);
    // A row's colours as the list draws it.
    TxTreeColors RowColors(const RowData& data) const;

private:
    CTxVolume* MakeFaceVolume(PhysicsRecord& record);
    void ReleaseVolumes(PhysicsRecord& record);
    PhysicsRecord* RecordOf(const CTxVolume* volume) const;
    CTxTreeItem* FindObjectRow(const PhysicsRecord* record);
    RowData* NewRowData(ERowKind kind, void* pointer);
    void AppendChildRows(CTxTreeItem* objectRow, const PhysicsRecord& record);

    CTxBasicDominoSet* m_pLevel = nullptr;                 // borrowed
    std::vector<std::unique_ptr<PhysicsRecord>> m_Records; // in the order of the objects
    std::vector<CTxPJoint*> m_Existing;                    // borrowed, each once
    std::vector<CTxPJoint*> m_Joints;                      // owned references: copies, then made ones
    std::string m_SelectedName;
    std::string m_InitialSelection;
    CTxVolume* m_pCollider = nullptr;
    CTxPJoint* m_pJoint = nullptr;
    int m_nStep = 0;
    std::string m_Prompt;
    VTriple m_Pivot{0, 0, 0};
    CTxVolume* m_pPivotCollider = nullptr;
    int m_nRadio = -1;
    bool m_bApplied = false;
    CTxTreeModel m_Rows{3};
    std::vector<std::unique_ptr<RowData>> m_RowData;
};

} // namespace editor
