// The marble-track pieces: copies of the built-in piece models, stretched to their length.
#include <cstring>
#include <string>
#include <vector>

#include "../shapes/TxShapeSupport.h"
#include "TxMatrix.h"
#include "TxPieceModels.h"
#include "TxSubdivision.h"
#include "TxTracks.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

using namespace TxShape;

namespace
{

// A factory text (binary, no terminator, flag word 1).
void SetFactoryText(CTxWorldObject* object, const char* property, const char* text)
{
    // The byte count comes from strlen, so text must not be null; "CreateTxMarbleTrackFlat" is
    // stored as 23 bytes.
    CTxVariant value(text, static_cast<ZELDWORD>(std::strlen(text)), 1);
    value.SetFlags(1);
    object->SetProperty(property, value);
}

// Moves the x of every listed vertex of the part's first partition to x, the untransformed copy
// included.
void Stretch(CZelVModel* model, const char* name, const std::vector<ZELWORD>& list, float x)
{
    CTxModelSubdivisionInfo edit(model, name, 1);
    // Without the lock nothing has been changed, so the early return has nothing to unlock.
    if (!edit.LockVertexBuffer(3))
        return;
    VTriple* positions = edit.GetVerticesDirect();
    VTriple* original = edit.GetOriginalVerticesDirect();
    const ZELDWORD count = edit.GetVertexCount();
    for (ZELWORD index : list)
    {
        // The list belongs to the piece model, not to this vertex buffer, so an index past the
        // count is skipped instead of being written outside the buffer.
        if (index >= count)
            continue;
        // x is set to an absolute value, not scaled, so stretching twice to the same length
        // changes nothing more. Each pointer is tested separately because either copy may be
        // absent.
        if (positions != nullptr)
            positions[index].x = x;
        if (original != nullptr)
            original[index].x = x;
    }
    edit.UnlockVertexBuffer();
}

} // namespace

// --- CTxMarbleTrack ---

CTxMarbleTrack::CTxMarbleTrack(const char* createName, const char* destroyName)
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryText(this, "ScriptConstructorParam", createName);
    SetFactoryText(this, "ScriptDestructorParam", destroyName);
    SetScriptType(TX_SCRIPT_MODULE);
    CTxVariant optimise(0);
    optimise.SetFlags(1);
    CTxWorldObject::SetProperty("OptimizeFaces", optimise);
}

CTxMarbleTrack::~CTxMarbleTrack()
{
    DeleteAllPhysicsVolumes();
    RemoveAllPolygons();
}

// Swaps the object's part for a fresh copy of the piece model, then stretches it, renews its face
// lists, generates physics and restores material and placement. The matrix argument is ignored:
// the placement comes from GetMatrix(). The stretch has to precede GeneratePhysicsVolumes, so that
// physics is generated from the final length.
void CTxMarbleTrack::RebuildMesh(const float*)
{
    CZelVModel* own = GetModel();
    if (IsLoading() || own == nullptr)
        return;
    float length = 0.0f;
    if (HasLength())
    {
        // This cast is valid only if HasLength() is true for nothing but classes derived from
        // CTxMarbleTrackLength. A new piece that answers true must derive from it.
        length = static_cast<CTxMarbleTrackLength*>(this)->GetLength();
        // GetLength() also gives 0 when the property is missing. Returning here, ahead of
        // RemoveAllPolygons, leaves the present mesh as it was.
        if (length == 0.0f)
            return;
    }
    CZelVMaterial* material = nullptr;
    {
        // The inner block ends this object's life before the polygons it refers to are removed.
        CTxModelSubdivisionInfo before(this);
        material = before.GetMaterial();
    }
    // Held across the rebuild: the part may hold its last reference.
    if (material != nullptr)
        material->AddRef();
    RemoveAllPolygons();
    const char* name = GetName();
    CZelVModel* piece = GetPieceModel();
    // The copy is added under the object's own name, which is how GetSubdivision and Stretch find
    // it again.
    if (piece != nullptr)
        own->Append(piece, GetPiecePartName(), name, 0);
    CZelVSubdivisionInfo* part = name != nullptr ? own->GetSubdivision(name) : nullptr;
    if (part != nullptr)
    {
        if (HasLength())
            Stretch(own, name, GetPieceModelStretchList(GetPieceModelId()), length);
        part->SetOptimizeFaces(0);
        for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
        {
            // The face lists are cleared only after the vertices have moved, so none is carried
            // over from the unstretched copy.
            CZelVVtx3List_Partition* partition = part->GetPartition(i);
            if (partition == nullptr)
                continue;
            partition->ClearFaceList();
            partition->EnsureFaceList(0);
        }
    }
    GeneratePhysicsVolumes(1);
    // A rebuilt piece keeps the material its part had (a new piece keeps the model's own).
    if (material != nullptr)
    {
        // A second info object is needed because the part was replaced. Release pairs with the
        // AddRef above and comes after the new part has been given the material.
        CTxModelSubdivisionInfo after(this);
        after.SetMaterial(material);
        after.SaveSubdivision();
        material->Release();
    }
    float placed[16];
    MatCopy(placed, GetMatrix());
    SetMatrix(placed, 1);
    if (HasLength())
    {
        float scale[16];
        MatIdentity(scale);
        // Element 5 is the second diagonal entry, so only one texture axis is scaled, by one per
        // 10 units of length: a length of 25 gives 2.5.
        scale[5] = length / 10.0f;
        SetTextureMatrix(scale, 0);
    }
}

// --- the length pieces ---

void CTxMarbleTrackLength::SetProperty(const char* name, const CTxVariant& value)
{
    // The value is stored first because RebuildMesh reads it back through GetLength().
    CTxWorldObject::SetProperty(name, value);
    if (name != nullptr && std::strcmp(name, "Length") == 0)
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

float CTxMarbleTrackLength::GetLength()
{
    const CTxVariant* value = GetProperty("Length");
    return value != nullptr ? value->GetFloat(0.0f) : 0.0f;
}

void CTxMarbleTrackLength::SetLength(float length)
{
    // Lengths under 1 are raised, so 0.4 is stored as 1. This floor applies to callers of
    // SetLength only; a direct SetProperty skips it. Either way the store triggers the rebuild.
    SetProperty("Length", CTxVariant(length < 1.0f ? 1.0f : length));
    SetPropertyDisplayName("Length", "Length (cm)");
}

CTxMarbleTrackFlat::CTxMarbleTrackFlat() : CTxMarbleTrackLength("CreateTxMarbleTrackFlat", "DestroyTxMarbleTrackFlat")
{
}

CZelVModel* CTxMarbleTrackFlat::GetPieceModel()
{
    return TumbleMgr_GetUncarvedTrackModel();
}

CTxMarbleTrackStraight::CTxMarbleTrackStraight()
    : CTxMarbleTrackLength("CreateTxMarbleTrackStraight", "DestroyTxMarbleTrackStraight")
{
}

// Mind the names: the straight piece uses the flat track model, while CTxMarbleTrackFlat uses the
// uncarved one.
CZelVModel* CTxMarbleTrackStraight::GetPieceModel()
{
    return TumbleMgr_GetFlatTrackModel();
}

CTxMarbleTrackStart::CTxMarbleTrackStart()
    : CTxMarbleTrackLength("CreateTxMarbleTrackStart", "DestroyTxMarbleTrackStart")
{
}

CZelVModel* CTxMarbleTrackStart::GetPieceModel()
{
    return TumbleMgr_GetStartTrackModel();
}

// The curve's destroy name is the straight piece's: that entry deletes any piece.
CTxMarbleTrackCurve::CTxMarbleTrackCurve() : CTxMarbleTrack("CreateTxMarbleTrackCurve", "DestroyTxMarbleTrackStraight")
{
}

// The curve derives from CTxMarbleTrack directly and has no GetLength(), so HasLength() must stay
// false for it.
CZelVModel* CTxMarbleTrackCurve::GetPieceModel()
{
    return TumbleMgr_GetCurveTrackModel();
}

// --- the factory ---

CTxWorldObject* TxCreateTrackObject(const char* createName)
{
    if (createName == nullptr)
        return nullptr;
    struct Kind
    {
        const char* name;
        CTxWorldObject* (*make)();
    };
    // Each name must equal, case included, the create name that the class gives its constructor. A
    // new kind needs an entry here, or the function returns null for it. The object is made with
    // plain new and handed to the caller.
    static const Kind kKinds[] = {
        {"CreateTxMarbleTrackFlat", [] { return static_cast<CTxWorldObject*>(new CTxMarbleTrackFlat()); }},
        {"CreateTxMarbleTrackStraight", [] { return static_cast<CTxWorldObject*>(new CTxMarbleTrackStraight()); }},
        {"CreateTxMarbleTrackStart", [] { return static_cast<CTxWorldObject*>(new CTxMarbleTrackStart()); }},
        {"CreateTxMarbleTrackCurve", [] { return static_cast<CTxWorldObject*>(new CTxMarbleTrackCurve()); }},
        {"CreateTxPipe", [] { return static_cast<CTxWorldObject*>(new CTxPipe()); }},
        {"CreateTxStairs", [] { return static_cast<CTxWorldObject*>(new CTxStairs()); }},
    };
    for (const Kind& kind : kKinds)
        if (std::strcmp(kind.name, createName) == 0)
            return kind.make();
    return nullptr;
}
