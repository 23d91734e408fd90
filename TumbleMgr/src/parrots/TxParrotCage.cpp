// Parrot cages, cage doors and perches: see TxParrotCage.h.
#include "TxParrotCage.h"

#include <cstring>
#include <new>

#include "../shapes/TxShapeSupport.h"
#include "TxGeneratedMeshes.h"
#include "TxMatrix.h"
#include "TxStockAssets.h"
#include "TxSubdivision.h"
#include "TxVariant.h"
#include "zelVModel.h"

namespace
{

// Builds the meshes of parrot cages, cage doors and perches. A cage or door appends one named
// piece of the shared stock cage model, while a perch is put together from a box and three
// cylinders sized by three float properties. The perch's setters only store a property; its
// SetProperty override sees the changed dimension and calls RebuildMesh, which reads all three
// back. The rebuilds clear the old polygons before they add new ones and set the object's matrix
// last.
float FloatValue(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    return value != nullptr ? value->GetFloat(0.0f) : 0.0f;
}

} // namespace

// --- cages and doors ---

CTxParrotCage::CTxParrotCage() : CTxParrotCage("ParrotCage", "Cage") {}

CTxParrotCage::CTxParrotCage(const char* kind, const char* piece)
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr),
      m_pPiece(piece)
{
    TxShape::SetFactoryNames(this, kind);
}

// The kind is fixed to "ParrotCage" and the piece comes from the source. The target pointer
// already holds this object, so Copy fills it in place. The const_cast is there because Copy is
// not a const method.
CTxParrotCage::CTxParrotCage(const CTxParrotCage& other) : CTxParrotCage("ParrotCage", other.m_pPiece)
{
    CTxObject* target = this;
    const_cast<CTxParrotCage&>(other).CTxWorldObject::Copy(&target);
}

CTxParrotCage::~CTxParrotCage()
{
    RemoveAllPolygons();
}

void CTxParrotCage::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    // Append adds to whatever the model holds, so without this a second rebuild would stack
    // another cage on the first. If the stock model is not available, the cage stays empty but
    // still gets its matrix.
    RemoveAllPolygons();
    if (CZelVModel* cage = TumbleMgr_GetParrotCageModel())
        GetModel()->Append(cage, m_pPiece, GetName(), 0);
    SetMatrix(m, 1);
}

CTxParrotCageDoor::CTxParrotCageDoor() : CTxParrotCage("ParrotCageDoor", "CageDoor") {}

CTxParrotCageDoor::CTxParrotCageDoor(const CTxParrotCageDoor& other) : CTxParrotCageDoor()
{
    CTxObject* target = this;
    const_cast<CTxParrotCageDoor&>(other).CTxWorldObject::Copy(&target);
}

// --- perches ---

CTxParrotPerch::CTxParrotPerch()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    TxShape::SetFactoryNames(this, "ParrotPerch");
}

CTxParrotPerch::CTxParrotPerch(const CTxParrotPerch& other) : CTxParrotPerch()
{
    CTxObject* target = this;
    const_cast<CTxParrotPerch&>(other).CTxWorldObject::Copy(&target);
}

CTxParrotPerch::~CTxParrotPerch()
{
    RemoveAllPolygons();
}

float CTxParrotPerch::GetUpperWidth()
{
    return FloatValue(this, "UpperWidth");
}

void CTxParrotPerch::SetUpperWidth(float width)
{
    SetProperty("UpperWidth", CTxVariant(width));
    SetPropertyDisplayName("UpperWidth", "Width (Upper)");
}

float CTxParrotPerch::GetLowerWidth()
{
    return FloatValue(this, "LowerWidth");
}

void CTxParrotPerch::SetLowerWidth(float width)
{
    SetProperty("LowerWidth", CTxVariant(width));
    SetPropertyDisplayName("LowerWidth", "Width (Lower)");
}

float CTxParrotPerch::GetHeight()
{
    return FloatValue(this, "Height");
}

void CTxParrotPerch::SetHeight(float height)
{
    SetProperty("Height", CTxVariant(height));
}

void CTxParrotPerch::SetProperty(const char* name, const CTxVariant& value)
{
    // The value must be stored first, because RebuildMesh reads the dimensions back from the
    // properties.
    CTxWorldObject::SetProperty(name, value);
    if (name != nullptr && (std::strcmp(name, "UpperWidth") == 0 || std::strcmp(name, "LowerWidth") == 0 ||
                            std::strcmp(name, "Height") == 0))
    {
        // RebuildMesh ends in SetMatrix, so it gets a local copy and not a pointer into the
        // object's own matrix.
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

void CTxParrotPerch::RebuildMesh(const float m[16])
{
    const float upper = GetUpperWidth();
    const float lower = GetLowerWidth();
    const float height = GetHeight();
    // A missing property reads as 0, so the perch is built only once all three dimensions are
    // above zero. The negated tests also turn away NaN. On a refusal the old mesh stays, as the
    // polygons are removed further down.
    if (IsLoading() || GetModel() == nullptr || !(upper > 0.0f) || !(lower > 0.0f) || !(height > 0.0f))
        return;
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    float identity[16];
    MatIdentity(identity);
    AddBoxPolygons(this, &info, identity, 8.0f, 8.0f, 1.0f, VTriple{1, 0, 0}, VTriple{0, 0, 1}, VTriple{0, 1, 0});
    AddCylinderPolygons(this, &info, identity, 12, 1.0f, height, VTriple{0, 1, 0});
    float bar[16];
    // A quarter turn about z lays the cylinder's y axis along x, which makes it a crossbar. The
    // call fills the whole matrix, so the y offset in element 13 has to be set after it. With a
    // height of 100 the lower bar gets offset 70 and the upper bar 90.
    MatBuildAxisRotation(VTriple{0, 0, 1}, 1.5707964f, bar);
    bar[13] = height - 30.0f;
    AddCylinderPolygons(this, &info, bar, 12, 0.6f, lower, VTriple{0, 1, 0});
    MatBuildAxisRotation(VTriple{0, 0, 1}, 1.5707964f, bar);
    bar[13] = height - 10.0f;
    AddCylinderPolygons(this, &info, bar, 12, 0.6f, upper, VTriple{0, 1, 0});
    SetMatrix(m, 1);
}

CTxWorldObject* TxCreateParrotCage()
{
    return new CTxParrotCage();
}

CTxWorldObject* TxCreateParrotCageDoor()
{
    return new CTxParrotCageDoor();
}

CTxWorldObject* TxCreateParrotPerch()
{
    return new CTxParrotPerch();
}
