// The domino picture, the sky, material assignment, the partition split point and the scan of
// level files for the materials they use.
#include "edit/EditContent.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "CEditorDoc.h"
#include "TumbleMgr.h"
#include "TxContentNames.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "TxDominoGeometry.h"
#include "TxMesh.h"
#include "TxScript.h"
#include "TxShapes.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "edit/EditHosts.h"
#include "zelChunkReader.h"
#include "zelMemoryStream.h"

namespace editor
{

const char* const kPictureScript =
    "function OnCollide(world_object, other_object) \r\n"
    "\tif (other_object:IsDomino() ~= 0 or other_object:GetProperty(\"IsPicture\") ~= 0) then \r\n"
    "\t\tlocal IsFalling = world_object:GetProperty(\"IsFalling\", 0); \r\n"
    "\t\tif (IsFalling == 0) then \r\n"
    "\t\t\tlocal x,y,z = world_object:GetCenter(); \r\n"
    "\t\t\tlocal vx,vy,vz = world_object:GetForwardDirection(); \r\n"
    "\t\t\tlocal m = 70.0; \r\n"
    "\t\t\tworld_object:SetProperty(\"IsFalling\", 1); \r\n"
    "\t\t\t-- Set the impulse to 70 but it doesn't really matter what the direction is because \r\n"
    "\t\t\t-- the Tumblix engine will see it's a picture and force it to always fall forward \r\n"
    "\t\t\tworld_object:ApplyImpulse(x,y + (5.01 / 3.0), z, vx * m, vy * m, vz * m); \r\n"
    "\t\telse \r\n"
    "\t\t\tlocal v = world_object:GetVelocityMagnitude() + world_object:GetOmegaMagnitude(); \r\n"
    "\t\t\tif (v < 4.5) then \r\n"
    "\t\t\t\tworld_object:PhysicsDisable(); \r\n"
    "\t\t\tend \r\n"
    "\t\tend \r\n"
    "\t\treturn TX_DO_NOTHING; \r\n"
    "\telse \r\n"
    "\t\treturn TX_DEFAULT; \r\n"
    "\tend \r\n"
    "end ";

// Set on the sphere made by AddSky. The start of the simulation switches the action loop on, and
// OnAction then turns the object about the y axis. The angle is dt * 0.01, so the turning speed
// follows elapsed time and not the number of calls.
const char* const kSkyScript = "function OnSimulationBegin(world_object) \r\n"
                               "\tworld_object:SetExecuteActionLoopFlag(1); \r\n"
                               "end \r\n"
                               "\r\n"
                               "function OnAction(world_object, dt)\r\n"
                               "\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };\r\n"
                               "\tMatBuildByRotation(0,1,0, dt * 0.01, m);\r\n"
                               "\tworld_object:Transform(m,0);\r\n"
                               "end";

// The names the standard pack is built with, so the picker's choices cannot drift from the pack.
const char* const kSkyMaterials[5] = {TxContentNames::kSkyMaterials[0], TxContentNames::kSkyMaterials[1],
                                      TxContentNames::kSkyMaterials[2], TxContentNames::kSkyMaterials[3],
                                      TxContentNames::kSkyMaterials[4]};
// The names above are written out one by one, so a name added to the pack would be missing here
// without an error. This stops the build until the list matches; AddSky takes its range of valid
// choices from the size of this array.
static_assert(std::size(TxContentNames::kSkyMaterials) == std::size(kSkyMaterials));

namespace
{
constexpr const char* kPictureName = "Create Domino Picture";
constexpr const char* kPicturePart = "DominoPicture";
constexpr const char* kScriptName = "Script1";
constexpr std::uint32_t kInteractive = 1;
constexpr std::uint32_t kScenic = 3;
constexpr int kAddedByEditor = 2;
constexpr std::uint32_t kSkyIterations = 20;
constexpr float kSkyRadius = 1000.0f;
// Tag of the chunks that hold one material GUID; CMaterialWalk also checks the data size before it
// reads one.
constexpr ZELDWORD kChunkMaterialGuid = 0x8000012Au;
// A walk that saves a partition without the material taking is ended after this many passes.
constexpr int kMaxMaterialPasses = 4096;

// Adds a script under the fixed name and fills it with the text. If no script object comes back,
// the object stays without this text and the caller isn't told.
void SetScript(CTxWorldObject& object, const char* text)
{
    if (CTxLuaScript* script = object.AddLuaScript(kScriptName))
        script->SetContent(CZelString(text));
}

// Turns a plain model object into a picture domino: one box volume, fixed mass values and the
// falling script. The order matters: the model is centred first because the box is given around
// the local origin, and the object is moved to its place after the box is attached. A null matrix
// leaves it where the mesh builder put it.
void MakePictureDomino(CTxWorldObject& object, const float* matrix)
{
    object.RecenterModelAndMatrix();
    object.DeleteAllPhysicsVolumes();
    // The corners give a box of 1.0 by 5.01 by 2.51, centred on the origin.
    auto* volume = new CTxBoxVolume(VTriple{-0.5f, -2.505f, -1.255f}, VTriple{0.5f, 2.505f, 1.255f});
    volume->SetWorldObject(&object);
    object.AddPhysicsVolume(volume);
    if (matrix != nullptr)
        object.Transform(matrix, 1);
    // The property kPictureScript asks the other object for, so that one picture can topple the
    // next.
    object.SetProperty("IsPicture", CTxVariant(1));
    // Scripts already on the object go first, so kPictureScript is the one left to handle its
    // collisions.
    object.ClearLuaScripts();
    object.SetProperty("Mass", CTxVariant(0.008f));
    // The three inertia values equal the edge lengths of the box above: 1.0, 5.01 and 2.51. Change
    // them together with the box.
    object.SetProperty("Ixx", CTxVariant(1.0f));
    object.SetProperty("Iyy", CTxVariant(5.01f));
    object.SetProperty("Izz", CTxVariant(2.51f));
    object.SetProperty("SelfIlluminate", CTxVariant(1));
    SetScript(object, kPictureScript);
}

// One pass over the partitions from the first (or only the given one): the first whose material
// differs gets the material; true when one was changed.
bool AssignOnce(CTxWorldObject& object, CZelVMaterial* material, std::optional<std::uint32_t> only)
{
    // The cursor starts at the object's first partition and is moved on by LoadNextPartition. An
    // object without a valid one skips the loop and gives false.
    CTxModelSubdivisionInfo part(&object);
    for (std::uint32_t index = 0; part.IsValid() != 0; ++index)
    {
        if ((!only || *only == index) && part.GetMaterial() != material)
        {
            // The walk stops right after the change is saved, because the changed partition moves
            // in the order and the index no longer says which partition comes next. AssignMaterial
            // starts a new walk for the next one.
            part.SetMaterial(material);
            part.SaveSubdivision();
            return true;
        }
        if (part.LoadNextPartition(0) != kTxMeshOk)
            break;
    }
    return false;
}

// Shared by SetObjectMaterial and SetPartitionMaterial. Without a given partition it repeats
// AssignOnce until a pass finds nothing to change: with three partitions of which two differ,
// passes one and two change one each and pass three returns false. The material itself isn't
// checked for null here.
void AssignMaterial(const EditContext& context, CTxWorldObject* object, CZelVMaterial* material,
                    std::optional<std::uint32_t> only)
{
    if (context.doc == nullptr || object == nullptr)
        return;
    // A partition that takes a new material goes last among its part's partitions, so one
    // partition is changed once: a second pass would find another at its place.
    if (only)
        AssignOnce(*object, material, only);
    else
        for (int pass = 0; pass < kMaxMaterialPasses && AssignOnce(*object, material, only); ++pass)
        {
        }
    // Runs even when no partition needed the change, so choosing the material an object already
    // has also empties the history and marks the document modified.
    context.doc->ClearUndoRedo();
    context.doc->SetModified();
}

// Walks the chunks of a level file and puts the material GUIDs it meets into the caller's set. The
// set is held by reference, so it must outlive the walk; GUIDs already in it stay, which lets
// several files add to one set.
class CMaterialWalk : public CZelChunkReader
{
public:
    CMaterialWalk(CZelStream& stream, std::set<zelGUID>& used) : CZelChunkReader(&stream), m_Used(used) {}

protected:
    EZelChunkStatus OnChunk(CZelStream& stream) override
    {
        // Both tag and size must fit, so a chunk with this tag but another size is not read as a
        // GUID.
        if (stream.GetInputChunkTag() == kChunkMaterialGuid && stream.GetInputChunkDataSize() == sizeof(zelGUID))
        {
            zelGUID guid{};
            // A short read adds nothing, and the walk still goes on with the next chunk.
            if (stream.ReadChunkData(&guid, sizeof(guid)) == sizeof(guid))
                m_Used.insert(guid);
            return ZEL_CHUNK_OK;
        }
        // Material chunks may lie at any depth, so nested chunks are entered; ReadChildren brings
        // their children back through this method.
        if (stream.GetInputChunkType() == ZEL_CHUNK_TYPE_NESTED)
            return ReadChildren();
        return ZEL_CHUNK_OK;
    }

private:
    std::set<zelGUID>& m_Used;
};
} // namespace

// Builds the picture mesh in the set's model, has world objects made for the new parts, then finds
// each by name and makes it a picture domino. Returns the objects found, or an empty list when the
// document, set or model is missing or a count is zero.
std::vector<CTxWorldObject*> AddDominoPicture(const EditContext& context, std::uint32_t rows, std::uint32_t perRow,
                                              CZelVMaterial* picture, const float* matrix)
{
    std::vector<CTxWorldObject*> made;
    if (context.doc == nullptr || context.set == nullptr || context.set->GetModel() == nullptr || rows < 1 ||
        perRow < 1)
        return made;
    CEditorDoc& doc = *context.doc;
    // Null means no transaction could be opened. The picture is still built then, but neither
    // recorded nor closed below.
    const bool recording = doc.BeginTransaction(kPictureName) != nullptr;
    T_ZELArray<CZelString*> names;
    TumbleMgr_AddDominoPictureMesh(context.set->GetModel(), static_cast<int>(rows), static_cast<int>(perRow), picture,
                                   &names);
    // The mesh call adds model parts; the lookup by name below needs their world objects, so they
    // are made first.
    context.set->EnsureAllModelObjects(kInteractive, 1, 0);
    for (ZELDWORD i = 0; i < names.GetSize(); ++i)
    {
        CTxWorldObject* object = context.set->GetObject(names[i]->GetString(), nullptr, kEditorNamedKinds);
        // The strings in the array belong to this function. Each is freed right after its lookup,
        // before the skip for a name without an object.
        delete names[i];
        if (object == nullptr)
            continue;
        MakePictureDomino(*object, matrix);
        made.push_back(object);
    }
    if (recording)
    {
        // With nothing made, the transaction is closed without a record.
        if (!made.empty())
            doc.Record(std::make_unique<CUndoRedo_WorldObjects>(made, false), false);
        doc.EndTransaction();
    }
    doc.NotifyObjectsChanged(kChangedAdded, made);
    return made;
}

// Asks for a sky, builds a large sphere with its normals flipped so that it shows from inside,
// adds it to the set and records the creation. Null comes back when a host is missing, the picker
// gives no valid choice or the sphere can't be created.
CTxWorldObject* AddSky(const EditContext& context, CTxContentPack* standardPack)
{
    if (context.doc == nullptr || context.set == nullptr || context.dialogs == nullptr)
        return nullptr;
    const std::optional<int> choice = context.dialogs->RunSkyPicker();
    // Choices count from 1 and the array from 0, so choice 3 takes kSkyMaterials[2]; 0 and 6 are
    // refused.
    if (!choice || *choice < 1 || *choice > static_cast<int>(std::size(kSkyMaterials)))
        return nullptr;
    const char* materialName = kSkyMaterials[*choice - 1];
    CTxVariant constructor("CreateTxSphere");
    auto* sphere = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&constructor));
    if (sphere == nullptr)
        return nullptr;
    // Defaults come before the properties below, which they could otherwise replace.
    sphere->SetDefaultProperties();
    sphere->SetModel(context.set->GetModel(), 0);
    sphere->SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(kScenic), 1);
    sphere->SetProperty("FlipNormals", CTxVariant(1));
    sphere->SetProperty("AllowTiling", CTxVariant(0));
    sphere->SetProperty("SelfIlluminate", CTxVariant(1));
    SetScript(*sphere, kSkyScript);
    context.set->AddWorldObject(sphere, kAddedByEditor);
    sphere->Release(); // the set holds it now
    // Named before RecordObjectCreation, which builds the transaction's title from the name.
    context.set->EnsureUniqueName(sphere, "Sky");
    if (auto* ball = dynamic_cast<CTxSphere*>(sphere))
    {
        ball->SetIterations(kSkyIterations);
        ball->SetRadius(kSkyRadius);
    }
    if (standardPack != nullptr)
    {
        // The material is brought into memory before it is asked for. Without a pack, or when the
        // material isn't found, the sphere keeps the one it has.
        const zelGUID guid = standardPack->GetMaterialGUID(materialName);
        standardPack->EnsureMaterialInMemory(guid, nullptr);
        // Calls AssignOnce directly: AssignMaterial would empty the undo history, while this
        // creation is to be recorded as an undo step.
        if (CZelVMaterial* material = standardPack->GetMaterial(guid))
            AssignOnce(*sphere, material, std::nullopt);
    }
    RecordObjectCreation(context, sphere);
    return sphere;
}

void SetObjectMaterial(const EditContext& context, CTxWorldObject* object, CZelVMaterial* material)
{
    AssignMaterial(context, object, material, std::nullopt);
}

// The partition number counts from 0 in the order PartitionIndexOf uses. A number past the end
// changes no partition.
void SetPartitionMaterial(const EditContext& context, CTxWorldObject* object, std::uint32_t partition,
                          CZelVMaterial* material)
{
    AssignMaterial(context, object, material, partition);
}

// Compares addresses while stepping through the partitions, and gives -1 for null input or a
// partition that isn't in the object. The result holds until the order changes, as it does when a
// partition takes a new material.
int PartitionIndexOf(CTxWorldObject* object, const CZelVVtx3List_Partition* partition)
{
    if (object == nullptr || partition == nullptr)
        return -1;
    CTxModelSubdivisionInfo part(object);
    for (int index = 0; part.IsValid() != 0; ++index)
    {
        if (part.GetPartition() == partition)
            return index;
        if (part.LoadNextPartition(0) != kTxMeshOk)
            break;
    }
    return -1;
}

// The counterpart of PartitionIndexOf: it steps to the given place in the same order. A negative
// number, or one past the last partition, gives null.
CZelVMaterial* PartitionMaterialOf(CTxWorldObject* object, int partition)
{
    if (object == nullptr || partition < 0)
        return nullptr;
    CTxModelSubdivisionInfo part(object);
    for (int index = 0; part.IsValid() != 0; ++index)
    {
        if (index == partition)
            return part.GetMaterial();
        if (part.LoadNextPartition(0) != kTxMeshOk)
            break;
    }
    return nullptr;
}

// Gives the index at which to cut a partition in two, or 0 for one too small to cut. Start 30 and
// end 51 span 21 indices: 21 / 6 = 3, times 3 is 9, so the cut is at 39, with three triangles
// before it and four after.
std::uint32_t PartitionSplitIndex(std::uint32_t start, std::uint32_t end, std::uint32_t faces)
{
    constexpr std::uint32_t kMinFaces = 2;
    constexpr std::uint32_t kMinIndices = 6;
    constexpr std::uint32_t kTriangle = 3;
    if (faces <= kMinFaces || end <= start || end - start <= kMinIndices)
        return 0;
    // Dividing before multiplying keeps the cut on a triangle boundary counted from start. More
    // than 6 indices reach this line, so the result is at least start + 3 and can't be mistaken
    // for the 0 that means no cut.
    return start + (end - start) / (2 * kTriangle) * kTriangle;
}

void CollectLevelMaterials(const std::vector<std::uint8_t>& bytes, std::set<zelGUID>& used)
{
    if (bytes.empty())
        return;
    CZelMemoryStream stream(bytes.data(), static_cast<ZELDWORD>(bytes.size()), 0);
    CMaterialWalk walk(stream, used);
    walk.ReadAll();
}

// Reads the .set files directly in the folder, not in its subfolders, and matches the extension by
// exact case. A folder that can't be opened gives no entries, and a file that can't be opened
// gives no bytes and adds nothing.
void CollectFolderMaterials(const std::string& folder, std::set<zelGUID>& used)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".set")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CollectLevelMaterials(bytes, used);
    }
}

// Removes from the pack the materials that neither its machine templates nor the level files in
// the folder use. The used set must be complete before the first removal, so both sources are read
// first. Does nothing outside the templates mode.
void RemoveUnusedMaterials(const EditContext& context, CTxContentPack* pack, const std::string& folder)
{
    constexpr int kModeTemplates = 2;
    if (pack == nullptr || context.editorMode != kModeTemplates)
        return;
    std::set<zelGUID> used;
    T_ZELArray<zelGUID> bound;
    pack->GetMaterialsBoundToMachineTemplates(bound);
    for (ZELDWORD i = 0; i < bound.GetSize(); ++i)
        used.insert(bound[i]);
    CollectFolderMaterials(folder, used);
    // The categories are copied before anything is removed, so the pack's category map isn't being
    // walked while its materials go.
    std::vector<CZelString> categories{CZelString("")};
    for (const CZelString& category : pack->GetMaterialCategoryMap())
        categories.push_back(category);
    for (const CZelString& category : categories)
    {
        T_ZELArray<zelGUID> guids;
        pack->GetMaterialsByCategory(category, guids);
        for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
            if (used.count(guids[i]) == 0)
                pack->RemoveMaterial(guids[i]);
    }
}

// Removes the machine templates category by category, in the templates mode only. As in
// RemoveUnusedMaterials, the category names are copied before the first removal.
void RemoveAllMachines(const EditContext& context, CTxContentPack* pack)
{
    constexpr int kModeMachineTemplates = 2;
    if (pack == nullptr || context.editorMode != kModeMachineTemplates)
        return;
    std::vector<CZelString> categories{CZelString("")};
    for (const CZelString& category : pack->GetMachineCategoryMap())
        categories.push_back(category);
    for (const CZelString& category : categories)
    {
        T_ZELArray<CZelString*> names;
        pack->GetMachineTemplatesByCategory(category, names);
        for (ZELDWORD i = 0; i < names.GetSize(); ++i)
        {
            // The name strings belong to the caller, so each is freed at the end of its turn,
            // after RemoveMachineTemplate has used it.
            std::unique_ptr<CZelString> name(names[i]);
            pack->RemoveMachineTemplate(name->GetString());
        }
    }
}

} // namespace editor
