// The marble-track pieces, pipes and stairs: world objects made by the core's script factory whose
// mesh comes from a built-in piece model stretched to a length (the tracks) or is generated from a
// few properties (pipes and stairs). Their records are plain world-object records: a piece read
// from a level keeps its stored mesh until one of its properties changes or RebuildMesh is called.
//
// A rebuild does nothing while the object is loading, without a model or with a parameter out of
// range (the old mesh stays); otherwise it replaces the object's part, rebuilds the collision
// volumes and places the result. A generated part that would need more vertices than 16-bit indices
// reach (kTxShapeMaxVertices, counted in 64 bits) is not built.
#pragma once

#include <cstdint>

#include "TxPieceModels.h"
#include "TxShapes.h"
#include "TxWorldObject.h"

// A marble-track piece: a copy of its built-in model's part under the piece's own name. The length
// pieces (flat, straight, start) move the far end of the part to x = "Length" and repeat their
// texture once per 10 units; the curve has a fixed size. Each carries a false "OptimizeFaces".
class TX_API CTxMarbleTrack : public CTxWorldObject
{
public:
    ~CTxMarbleTrack() override;

    // The piece's model's part and its built-in model (null when it cannot be loaded).
    virtual CZelVModel* GetPieceModel() = 0;
    virtual const char* GetPiecePartName() const = 0;
    virtual ZELDWORD GetPieceModelId() const = 0;
    // The piece's matrix is kept; the argument is not used and may be null.
    virtual void RebuildMesh(const float m[16]);

protected:
    CTxMarbleTrack(const char* createName, const char* destroyName);
    // False for the curve, which has no length.
    virtual bool HasLength() const { return true; }
};

// The flat, straight and start pieces: "Length" rebuilds the piece.
class TX_API CTxMarbleTrackLength : public CTxMarbleTrack
{
public:
    using CTxMarbleTrack::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;

    // The "Length" property, 0 when missing.
    virtual float GetLength();
    // Stores max(length, 1) with the display name "Length (cm)". A value set through SetProperty
    // is stored as given.
    virtual void SetLength(float length);

protected:
    using CTxMarbleTrack::CTxMarbleTrack;
};

// The uncarved slab ("Uncarved" of MESH 213).
class TX_API CTxMarbleTrackFlat : public CTxMarbleTrackLength
{
public:
    CTxMarbleTrackFlat();
    CZelVModel* GetPieceModel() override;
    const char* GetPiecePartName() const override { return "Uncarved"; }
    ZELDWORD GetPieceModelId() const override { return kTxMeshTrackFlat; }
};

// The straight channel ("FlatTrack" of MESH 209).
class TX_API CTxMarbleTrackStraight : public CTxMarbleTrackLength
{
public:
    CTxMarbleTrackStraight();
    CZelVModel* GetPieceModel() override;
    const char* GetPiecePartName() const override { return "FlatTrack"; }
    ZELDWORD GetPieceModelId() const override { return kTxMeshTrackStraight; }
};

// The start piece with its bowl-shaped end ("StartTrack" of MESH 211): only vertices past x = 9
// move.
class TX_API CTxMarbleTrackStart : public CTxMarbleTrackLength
{
public:
    CTxMarbleTrackStart();
    CZelVModel* GetPieceModel() override;
    const char* GetPiecePartName() const override { return "StartTrack"; }
    ZELDWORD GetPieceModelId() const override { return kTxMeshTrackStart; }
};

// The quarter-turn tube ("CurveTrack" of MESH 212). It never rebuilds on a property change, and its
// destroy name is the straight piece's ("DestroyTxMarbleTrackStraight"), whose entry deletes any
// piece.
class TX_API CTxMarbleTrackCurve : public CTxMarbleTrack
{
public:
    CTxMarbleTrackCurve();
    CZelVModel* GetPieceModel() override;
    const char* GetPiecePartName() const override { return "CurveTrack"; }
    ZELDWORD GetPieceModelId() const override { return kTxMeshTrackCurve; }

protected:
    bool HasLength() const override { return false; }
};

// A solid block along z with a cylindrical channel of "Radius" cut into it over the arc from
// "StartAngle" to "EndAngle" (degrees, clamped into 0-360), "Length" long, in "Iterations" segments
// (at least 5 are stored, at least 12 build). Radius and length of 0 or less are stored as 1. The
// lowest possible point (y = -Radius) lands at y = 0 and the block is centred in x and z; every
// vertex is white.
class TX_API CTxPipe : public CTxWorldObject
{
public:
    CTxPipe();
    ~CTxPipe() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;

    virtual float GetStartAngle();
    virtual void SetStartAngle(float degrees);
    virtual float GetEndAngle();
    virtual void SetEndAngle(float degrees);
    virtual float GetRadius();
    virtual void SetRadius(float radius);
    virtual float GetLength();
    virtual void SetLength(float length);
    virtual std::int32_t GetIterations();
    virtual void SetIterations(std::int32_t iterations);
    // The pipe's matrix becomes m.
    virtual void RebuildMesh(const float m[16]);
};

// A flight of "StepCount" equal steps "StepWidth" wide (x), "StepLength" deep (z) and "StepHeight"
// high (y), rising along +y and running back along +z, centred in x and z. With
// "StepsExtendToGround" (true when missing) every step is solid down to y = 0 and a back wall closes
// the flight; without, each step is a slab whose sides reach half a step below its bottom. A true
// "CCWFaces" winds every triangle the other way. Sizes and counts of 0 or less are stored as 1.
class TX_API CTxStairs : public CTxWorldObject
{
public:
    CTxStairs();
    // With the four sizes set and "StepsExtendToGround" true (no mesh until RebuildMesh).
    CTxStairs(std::int32_t count, float width, float height, float length);
    ~CTxStairs() override;

    using CTxWorldObject::SetProperty;
    void SetProperty(const char* name, const CTxVariant& value) override;
    int OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted) override;

    virtual std::int32_t GetStepCount();
    virtual void SetStepCount(std::int32_t count);
    virtual float GetStepWidth();
    virtual void SetStepWidth(float width);
    virtual float GetStepLength();
    virtual void SetStepLength(float length);
    virtual float GetStepHeight();
    virtual void SetStepHeight(float height);
    virtual bool GetStepsExtendToGround();
    virtual void SetStepsExtendToGround(bool extend);
    // The stairs' matrix becomes m.
    virtual void RebuildMesh(const float m[16]);
};

// The track piece, pipe or stairs of the create name ("CreateTxMarbleTrackFlat", ..., "CreateTxPipe",
// "CreateTxStairs"), or null; used by the core's script factory.
CTxWorldObject* TxCreateTrackObject(const char* createName);
