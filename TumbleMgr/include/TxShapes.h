// The parametric shapes: world objects whose mesh is generated from a few properties instead of
// being loaded (planes, boxes, boxes with rounded edges, inclines, cylinders, elliptic plates,
// spheres and wedges).
//
// The parameters are plain properties of the object (no member fields): typed getters read them
// (0, null or the zero vector when missing) and setters write them through the virtual
// SetProperty, so any change of a parameter, whoever makes it, goes through the same rebuild:
// - SetProperty stores the value, then RebuildMesh with a copy of the current matrix, so the new
//   mesh lands where the old one was.
// - RebuildMesh does nothing while the object is loading (a level keeps the mesh stored with
//   it), without a model, or while a parameter is missing or out of range; otherwise it replaces
//   every polygon of the object's part, places it, rebuilds the collision volumes and, with an
//   editor module, sets the layer-0 texture matrix by the editor's mapping mode.
// - OnPropertyChanging clamps what is stored: a size (any numeric value) of 0 or less, or a value
//   that is not a number, becomes 1; a count below its kind's minimum becomes the minimum.
//   Numbers of any numeric type are stored as the parameter's own type (float sizes, 32-bit
//   counts).
// A part that would need more vertices than 16-bit indices reach (kTxShapeMaxVertices) is not
// built, like any parameter out of range.
//
// Every kind is made by the core's script factory by its create name ("CreateTxPlane", ...), and
// its default constructor gives it those factory texts and script type 1. A new shape has none of
// its parameters: its mesh appears once its creator has set them all.
#pragma once

#include <cstdint>

#include "TxWorldObject.h"

// The vertices one generated part may hold: the reach of 16-bit indices.
constexpr std::uint64_t kTxShapeMaxVertices = 65536;

// A flat rectangle (a floor): corner at the origin, "Width" along "Proj1", "Length" along
// "Proj2", facing towards "Up" (its vectors are normalised when set). Also the base of the box
// and the incline.
class TX_API CTxPlane : public CTxWorldObject
{
public:
    CTxPlane();
    ~CTxPlane() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;

    // Pointers into the stored three floats (copy them), or null when missing.
    virtual const float* GetProj1();
    virtual void SetProj1(const VTriple& v);
    virtual const float* GetProj2();
    virtual void SetProj2(const VTriple& v);
    virtual const float* GetUp();
    virtual void SetUp(const VTriple& v);
    virtual float GetWidth();
    virtual void SetWidth(float width);
    virtual float GetLength();
    virtual void SetLength(float length);
    virtual void RebuildMesh(const float m[16]);

protected:
    // The script-factory construction with "CreateTx" and "DestroyTx" followed by the kind.
    explicit CTxPlane(const char* kind);
};

// A block: the plane's rectangle extruded by "Height" along "Up", centred on the origin. Changing
// "Height", "Width" or "Length" keeps the lowest world point at its height.
class TX_API CTxBox : public CTxPlane
{
public:
    CTxBox();

    using CTxPlane::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;
    // Interactive: a box volume; immobile: a polygon volume, then a box volume; else the level's.
    void GeneratePhysicsVolumes(int flag) override;
    void RebuildMesh(const float m[16]) override;

    virtual float GetHeight();
    virtual void SetHeight(float height);

protected:
    explicit CTxBox(const char* kind);
};

// The box with its edges and corners rounded to the radius "Filet": six inset faces, twelve
// quarter-round strips and eight corner patches (1 + 12 + 8 polygon lists). A true boolean
// "CCWFaces" reverses every triangle.
class TX_API CTxChamferBox : public CTxBox
{
public:
    CTxChamferBox();

    using CTxBox::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    // Interactive: one box volume; else the level's.
    void GeneratePhysicsVolumes(int flag) override;
    void RebuildMesh(const float m[16]) override;

    // An eighth of a sphere of the radius at the corner, its pole along -y scaled by direction.
    virtual void AddQuarterHemisphere(const TXVtx3& corner, const VTriple& direction, float radius,
                                      CTxModelSubdivisionInfo* info);
    // A quarter-round strip from start to end, turning from e to d.
    virtual void AddEdge(const TXVtx3& start, const TXVtx3& end, const VTriple& d, const VTriple& e, float radius,
                         CTxModelSubdivisionInfo* info);
    virtual void RebuildSides(CTxModelSubdivisionInfo* info);
    virtual void RebuildFilets(CTxModelSubdivisionInfo* info);
    virtual float GetFilet();
    virtual void SetFilet(float filet);

private:
    std::uint32_t AddShapePolygon(std::uint32_t vertexCount, TXVtx3* vertices, std::uint32_t indexCount,
                                  unsigned short* indices, CTxModelSubdivisionInfo* info);
    bool m_bReverse = false; // the rebuild in progress reverses its triangles
};

// A ramp: a right prism on the plane's rectangle whose back wall rises "Height" along "Up" over
// the edge along "Proj1" and whose slope runs down to the far edge along "Proj2". The corner at
// the origin stays the object's origin; "Height" grows the ramp in place.
class TX_API CTxIncline : public CTxPlane
{
public:
    CTxIncline();

    using CTxPlane::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;
    void RebuildMesh(const float m[16]) override;

    virtual float GetHeight();
    virtual void SetHeight(float height);
};

// A closed cylinder of "Sides" ring points (3 to 1000; the last repeats the first), "Radius" and
// "Length" along "Up" (stored as given).
class TX_API CTxCylinder : public CTxWorldObject
{
public:
    CTxCylinder();
    ~CTxCylinder() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;
    // Interactive: a cylinder volume; immobile: a polygon volume, then a cylinder volume.
    void GeneratePhysicsVolumes(int flag) override;

    virtual VTriple GetUp();
    virtual float GetRadius();
    virtual float GetLength();
    virtual std::uint32_t GetSides();
    virtual void SetUp(const VTriple& v);
    virtual void SetRadius(float radius);
    virtual void SetLength(float length);
    virtual void SetSides(std::uint32_t sides);
    virtual void RebuildMesh(const float m[16]);
};

// A flat elliptic plate around the origin: a fan of "Sides" (at least 8) segments with "Length"
// and "Width" as half-axes across "Up"; "Proj1" and "Proj2" only choose the winding.
class TX_API CTxEllipse : public CTxWorldObject
{
public:
    CTxEllipse();
    ~CTxEllipse() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;

    virtual const float* GetProj1();
    virtual void SetProj1(const VTriple& v);
    virtual const float* GetProj2();
    virtual void SetProj2(const VTriple& v);
    virtual const float* GetUp();
    virtual void SetUp(const VTriple& v);
    virtual float GetWidth();
    virtual void SetWidth(float width);
    virtual float GetLength();
    virtual void SetLength(float length);
    virtual std::uint32_t GetSides();
    virtual void SetSides(std::uint32_t sides);
    virtual void RebuildMesh(const float m[16]);
};

// A ball of "Radius" with "Iterations" (at least 5) latitude and longitude steps. A true
// "FlipNormals" turns it inside out; a present "AllowTiling" that is not true skips the texture
// step.
class TX_API CTxSphere : public CTxWorldObject
{
public:
    CTxSphere();
    ~CTxSphere() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;
    // Interactive: a sphere volume of detail 12; immobile: a polygon volume, then that sphere.
    void GeneratePhysicsVolumes(int flag) override;

    virtual float GetRadius();
    virtual void SetRadius(float radius);
    virtual std::uint32_t GetIterations();
    virtual void SetIterations(std::uint32_t iterations);
    virtual void RebuildMesh(const float m[16]);
};

// A triangular prism: corners at "Length 1" to "Length 3" along "Proj0" to "Proj2" from the
// origin, extruded by "Height" along "Up". Nothing is clamped.
class TX_API CTxWedge : public CTxWorldObject
{
public:
    CTxWedge();
    ~CTxWedge() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;

    // index 0 to 2; another index reads and writes nothing.
    virtual VTriple GetProj(int index);
    virtual VTriple GetUp();
    virtual float GetLength(int index);
    virtual float GetHeight();
    virtual void SetProj(int index, const VTriple& v);
    virtual void SetUp(const VTriple& v);
    virtual void SetLength(int index, float length);
    virtual void SetHeight(float height);
    virtual void RebuildMesh(const float m[16]);
};

// The shape of the create name ("CreateTxPlane", ..., "CreateTxWedge"), or null; used by the
// core's script factory.
CTxWorldObject* TxCreateShape(const char* createName);
