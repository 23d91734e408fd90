// The face hiding's mesh edits on the level's model.
#include "ViewportHideFaces.h"

#include "TxBasicDominoSet.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

namespace editor
{
namespace
{
// The kinds a companion object is looked up among (any object a level model's part can name).
constexpr std::uint32_t kPartObjectKinds = 0x7BA22AEu;
// Scenic bodies for the parts that have no object yet.
constexpr int kScenicBody = 3;
// PrepareFaceHiding and HideFace must build their lists with this same mode, because a face's
// index is turned into a triangle's position.
constexpr int kOnePerTriangle = 0;
constexpr int kTriangleCorners = 3;

// Objects and parts are tied by name alone. An object without a name, or a level without a model,
// gives null, which the callers take as nothing to do.
CZelVSubdivisionInfo* PartOf(CTxBasicDominoSet& set, CTxWorldObject& object)
{
    CZelVModel* model = set.GetModel();
    return model != nullptr && object.GetName() != nullptr ? model->GetSubdivision(object.GetName()) : nullptr;
}

// Follows partition, vertex list and state node, giving null when a link is missing.
CZelVStateNode* StateOf(CZelVVtx3List_Partition* partition)
{
    return partition != nullptr && partition->GetVtx3List() != nullptr ? partition->GetVtx3List()->GetStateNode()
                                                                       : nullptr;
}

// The first two-sided state among the part's partitions, or null.
CZelVStateNode* TwoSidedState(CZelVSubdivisionInfo& part)
{
    // The scan starts over on each call, so a caller that splits the state found can ask again
    // without tracking how the partitions changed.
    for (ZELDWORD i = 0; i < part.GetPartitionCount(); ++i)
        if (CZelVStateNode* state = StateOf(part.GetPartition(i));
            state != nullptr && state->GetCull() == ZEL_CULL_NONE)
            return state;
    return nullptr;
}

// Rebuilds the face as a single triangle in the companion part. It reads the face and the
// partition's state, so it has to run before the triangle is removed.
void KeepCopy(CTxBasicDominoSet& set, const std::string& objectName, const CZelVFace& face,
              CZelVVtx3List_Partition& partition)
{
    float positions[kTriangleCorners * 3];
    float normals[kTriangleCorners * 3];
    float texCoords[kTriangleCorners * 2];
    for (ZELDWORD k = 0; k < kTriangleCorners; ++k)
    {
        const VTriple at = face.GetVertex(k);
        const VTriple normal = face.GetNormal(k);
        const VDouble uv = face.GetTexCoord(k);
        // Corner k fills three floats here and two in texCoords: corner 2 goes to positions 6 to 8
        // and texture coordinates 4 and 5.
        positions[k * 3] = at.x;
        positions[k * 3 + 1] = at.y;
        positions[k * 3 + 2] = at.z;
        normals[k * 3] = normal.x;
        normals[k * 3 + 1] = normal.y;
        normals[k * 3 + 2] = normal.z;
        texCoords[k * 2] = uv.x;
        texCoords[k * 2 + 1] = uv.y;
    }
    const std::string hidden = HiddenFacesName(objectName);
    const CZelVStateNode state(StateOf(&partition), 0);
    set.GetModel()->AddPolygonToModel(ZEL_MESH_TRIANGLES, kTriangleCorners, positions, normals, texCoords, nullptr,
                                      nullptr, 0, hidden.c_str(), 0, &state);
    // A companion from an earlier hidden face is reused as it stands, so one that has been made
    // visible since then is not hidden again.
    if (set.GetObject(hidden.c_str(), nullptr, kPartObjectKinds) != nullptr)
        return;
    // The new part has no object yet, so one is created through the model and then looked up by
    // name to be made invisible.
    set.EnsureAllModelObjects(kScenicBody, 0, 0);
    if (CTxWorldObject* companion = set.GetObject(hidden.c_str(), nullptr, kPartObjectKinds))
        companion->SetProperty("Visible", CTxVariant(0));
}
} // namespace

std::string HiddenFacesName(const std::string& objectName)
{
    return objectName + "_Hidden";
}

void PrepareFaceHiding(CTxBasicDominoSet& set, const std::vector<CTxWorldObject*>& objects)
{
    CZelVModel* model = set.GetModel();
    if (model == nullptr)
        return;
    // All splitting is finished before the second loop builds face lists, so the lists describe
    // the meshes as they are after the split.
    for (CTxWorldObject* object : objects)
        if (CZelVSubdivisionInfo* part = object != nullptr ? PartOf(set, *object) : nullptr)
            // Each split adds the reversed copies and leaves the state culling, so this ends.
            while (CZelVStateNode* state = TwoSidedState(*part))
                model->SplitTwoSidedState(state);
    for (CTxWorldObject* object : objects)
    {
        // The part is looked up again instead of being carried over from the splitting loop.
        CZelVSubdivisionInfo* part = object != nullptr ? PartOf(set, *object) : nullptr;
        if (part == nullptr)
            continue;
        model->DisplaceOctreeSubdivision(part);
        for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
            if (CZelVVtx3List_Partition* partition = part->GetPartition(i))
            {
                // Cleared first so that the list is built anew in the one-per-triangle form and
                // not left in whatever form it had.
                partition->ClearFaceList();
                partition->EnsureFaceList(kOnePerTriangle);
            }
    }
}

// Expects PrepareFaceHiding to have run on the object: the face must come from a current
// one-per-triangle list, since it is found by its pointer.
bool HideFace(CTxBasicDominoSet& set, CTxWorldObject& object, const CZelVFace* face, bool keep)
{
    CZelVSubdivisionInfo* part = face != nullptr ? PartOf(set, object) : nullptr;
    if (part == nullptr)
        return false;
    for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
    {
        CZelVVtx3List_Partition* partition = part->GetPartition(i);
        // A negative index means the face isn't in this partition, and the search goes on with the
        // next.
        const int index = partition != nullptr ? partition->GetFaceIndex(face) : -1;
        if (index < 0)
            continue;
        if (keep)
            KeepCopy(set, object.GetName(), *face, *partition);
        // The faces are one per triangle in index order.
        partition->RemoveTriangle(static_cast<ZELDWORD>(index) * kTriangleCorners + partition->GetStart());
        // The faces after the removed one have moved down by a triangle, so the list is rebuilt to
        // keep index and position in step. Face pointers taken before this call should be picked
        // again.
        partition->ClearFaceList();
        partition->EnsureFaceList(kOnePerTriangle);
        return true;
    }
    return false;
}

} // namespace editor
