// Collision volumes: the simple solids that stand for a world object (the owner) in the physics
// simulation and that the editor draws and picks. The box, sphere and cylinder are unit solids
// (the cube from -0.5 to 0.5, the sphere of radius 0.5, the cylinder of radius 0.5 about y from
// -0.5 to 0.5) placed by the volume's matrix, which is local to the owner; the polygon volume is a
// chosen set of faces of the owner's own model part.
//
// A volume is a world object of its own (name, matrix, bounds, display model) that belongs to its
// owner's volume list and is saved inside the owner's record. The owner is not owned. Used by the
// thread that edits or simulates the level.
#pragma once

#include <cstdint>
#include <memory>

#include "TxMesh.h"
#include "TxWorldObject.h"
#include "zelArray.h"

class CTxChunkSet;
class CTxModelSubdivisionInfo;
class CTxPBody;
struct TxCollisionFaceIndex;
class CZelVVtx3List_Partition;

// Records of the volumes (all unnamed).
constexpr ZELDWORD TX_CHUNK_BOX_VOLUME = 0x80000163u;        // nested: one matrix record
constexpr ZELDWORD TX_CHUNK_SPHERE_VOLUME = 0x80000164u;     // nested: one matrix record
constexpr ZELDWORD TX_CHUNK_CYLINDER_VOLUME = 0x80000165u;   // nested: one matrix record
constexpr ZELDWORD TX_CHUNK_POLY_VOLUME = 0x80000166u;       // nested: partition ID and index list pairs
constexpr ZELDWORD TX_CHUNK_VOLUME_FACE_INDEX = 0x80000167u; // u32: a face's position in the owner's list
constexpr ZELDWORD TX_CHUNK_VOLUME_FACE = 0x80000168u;       // typed float, holds the face's u16 indices
constexpr ZELDWORD TX_CHUNK_VOLUME_PARTITION = 0x80000169u;  // u32: the partition the next face addresses
constexpr ZELDWORD TX_CHUNK_VOLUME_MATRIX = 0x80000108u;     // float: 64 bytes

// The detail of the sphere volumes read from a level and of copies.
constexpr std::uint32_t kTxSphereVolumeDetail = 12;

// One chosen face of a polygon volume: a copy of its indices (owned by the volume) into the vertex
// list of the partition (borrowed).
struct TxPolyCollisionFace
{
    std::uint32_t indexCount;
    unsigned short* indices;
    CZelVVtx3List_Partition* partition;
};

class TX_API CTxVolume : public CTxWorldObject
{
public:
    CTxVolume();
    // The owner (may be null); the display model is freed with the volume.
    explicit CTxVolume(CTxWorldObject* owner);
    ~CTxVolume() override;

    // --- world object ---
    // The display model in the volume's world frame, drawn in the current render state.
    void Render() override;
    // local · t through SetMatrix (t, 1); nothing for a null t.
    void Transform(const float t[16], int updatePhysics) override;
    // Stores the local matrix; nothing else is placed.
    void SetMatrix(const float m[16], int updatePhysics) override;
    // The component-wise minimum and maximum of the display model's bounds box mapped to the world.
    void CalculateBounds() override;

    // --- own operations ---
    // The local matrix without an owner, else local · the owner's world matrix.
    virtual void CalculateWorldMatrix(float out[16]) const;
    // Hands the volume to the body's AddVolume of its kind; the base hands nothing.
    virtual void AddToBody(CTxPBody* body);
    using CTxObject::Copy;
    // Copies the volume into *target (a new volume of the same kind for the owner when *target is
    // null); nothing for a null target.
    virtual void Copy(CTxObject** target, CTxWorldObject* owner);
    virtual CTxWorldObject* GetWorldObject() const { return m_pOwner; }
    virtual void SetWorldObject(CTxWorldObject* owner) { m_pOwner = owner; }
    virtual TxFace* FindClosestFace(const VTriple&, const VTriple&) { return nullptr; }
    // 1 and the world hit point where the ray (any direction length) meets the volume, else 0 with
    // hit unchanged. A volume whose world matrix cannot be inverted is never hit.
    virtual int FindIntersectionPoint(const VTriple&, const VTriple&, VTriple&) { return 0; }
    // Appends the volume's record; the base writes nothing.
    virtual void SaveDetails(CTxChunkSet*) {}

protected:
    // The local matrix that makes the unit solid cover the box from a to b, never thinner than 1.0.
    void FitToBox(const VTriple& a, const VTriple& b);
    // FitToBox over the owner's untransformed bounds.
    void FitToOwner();
    // The unit cube's corners mapped to the world, as bounds.
    void SetUnitCubeBounds();
    // An empty display model of the volume's own, owned.
    void MakeDisplayModel();
    // The world matrix and its inverse; 0 when it cannot be inverted.
    int WorldAndInverse(float world[16], float inverse[16]) const;
    // Appends a nested record of the tag holding the local matrix.
    void SaveMatrixRecord(CTxChunkSet* chunkSet, ZELDWORD tag) const;
    // Makes a volume like this one for the owner.
    virtual CTxVolume* MakeCopy(CTxWorldObject* owner) const;

    CTxWorldObject* m_pOwner = nullptr; // not owned
};

class TX_API CTxBoxVolume : public CTxVolume
{
public:
    CTxBoxVolume();
    // Fitted to the owner's bounds (identity without an owner).
    explicit CTxBoxVolume(CTxWorldObject* owner);
    // Fitted to the box spanned by the two corners; no owner.
    CTxBoxVolume(const VTriple& a, const VTriple& b);

    // The unit cube as 8 corners and 12 triangles in the world frame.
    void Render() override;
    void CalculateBounds() override;
    void AddToBody(CTxPBody* body) override;
    int FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit) override;
    void SaveDetails(CTxChunkSet* chunkSet) override;

protected:
    CTxVolume* MakeCopy(CTxWorldObject* owner) const override;
};

class TX_API CTxSphereVolume : public CTxVolume
{
public:
    explicit CTxSphereVolume(std::uint32_t detail = kTxSphereVolumeDetail);
    // Fitted to the owner when there is one.
    CTxSphereVolume(CTxWorldObject* owner, std::uint32_t detail);
    ~CTxSphereVolume() override;

    // The display mesh: a UV sphere of radius 0.5 and the detail, in a model of the volume's own.
    void BuildUnitSphere(std::uint32_t detail);
    void DeleteUnitSphere();
    std::uint32_t GetDetail() const { return m_nDetail; }

    void AddToBody(CTxPBody* body) override;
    // From inside the sphere the ray meets its far side.
    int FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit) override;
    void SaveDetails(CTxChunkSet* chunkSet) override;

protected:
    CTxVolume* MakeCopy(CTxWorldObject* owner) const override;

private:
    std::uint32_t m_nDetail;
};

class TX_API CTxCylinderVolume : public CTxVolume
{
public:
    // No display mesh.
    CTxCylinderVolume();
    explicit CTxCylinderVolume(CTxWorldObject* owner);
    // No owner; the 16 floats (identity for null) become the local matrix.
    explicit CTxCylinderVolume(const float* matrix);

    // The display mesh: the unit cylinder (72 vertices, 132 indices) in a model of its own.
    void BuildUnitCylinder();

    void CalculateBounds() override;
    void AddToBody(CTxPBody* body) override;
    // A ray along the axis within the radius meets the cap it enters by (or leaves by, from inside).
    int FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit) override;
    void SaveDetails(CTxChunkSet* chunkSet) override;

protected:
    CTxVolume* MakeCopy(CTxWorldObject* owner) const override;
};

class TX_API CTxPolyVolume : public CTxVolume
{
public:
    CTxPolyVolume();
    // Bound to the owner's model part when the owner has a model.
    explicit CTxPolyVolume(CTxWorldObject* owner);
    // Bound to the named part of the model, its first partition loaded.
    CTxPolyVolume(CZelVModel* model, const char* partName);
    ~CTxPolyVolume() override;

    // Draws the collision faces as triangle fans in the vertex lists' own coordinates.
    void Render() override;
    void Transform(const float t[16], int updatePhysics) override;
    // Stores the matrix; with updatePhysics the binding rebuilds its face list.
    void SetMatrix(const float m[16], int updatePhysics) override;
    // The owner's part bounds from the video module (the matrix is not applied).
    void CalculateBounds() override;
    void AddToBody(CTxPBody* body) override;
    void SetWorldObject(CTxWorldObject* owner) override;
    TxFace* FindClosestFace(const VTriple& origin, const VTriple& direction) override;
    int FindIntersectionPoint(const VTriple& origin, const VTriple& direction, VTriple& hit) override;
    void SaveDetails(CTxChunkSet* chunkSet) override;
    using CTxObject::Copy;
    // A polygon volume bound to the owner; the faces are copied only when both parts have the
    // same non-zero face count, each onto the partition of the same ID, its indices moved by the
    // difference of the partitions' first vertices.
    void Copy(CTxObject** target, CTxWorldObject* owner) override;

    // The binding's faces (none without a binding; null, or 0xFFFFFFFF, when not there).
    std::uint32_t GetFaceCount();
    TxFace* GetFaceFromIndex(std::uint32_t i);
    std::uint32_t GetIndexFromFace(const TxFace* face);
    std::uint32_t GetCollisionFaceCount() const { return static_cast<std::uint32_t>(m_Faces.GetSize()); }
    // A zero record past the end.
    TxPolyCollisionFace GetCollisionFace(std::uint32_t i) const;
    // The binding's current partition's vertices, its buffer locked (null without a binding).
    VTriple* LockCollisionVertices(int mode);
    void UnlockCollisionVertices();
    // Binds to the owner when unbound, then rebuilds the binding's face list.
    void EnsureFaceList();
    // Drops the binding and binds anew to the owner (when there is one).
    void ReloadCachedMesh();
    void ClearAllCollisionFaces();
    // Every face of the binding, in order.
    void FillAllCollisionFaces();
    // The face's video face's indices and partition; a face without a video face is ignored.
    void AddCollisionFace(const TxFace* face);
    void RemoveCollisionFace(const TxFace* face);
    // Appends a face holding a copy of the indices, unless there is no binding, the count is 0,
    // the indices are null, an index lies past the partition's vertex list, or an equal face
    // (count, partition, indices) is there already.
    void AddCollisionFace(std::uint32_t count, const unsigned short* indices, CZelVVtx3List_Partition* partition);
    // Removes the first equal face.
    void RemoveCollisionFace(std::uint32_t count, const unsigned short* indices, CZelVVtx3List_Partition* partition);
    CTxModelSubdivisionInfo* GetBinding() const { return m_pBinding; }

protected:
    CTxVolume* MakeCopy(CTxWorldObject* owner) const override;

private:
    void BindToOwner();
    void ReleaseBinding();
    // The first equal face's position, or -1 (makes the index when there is none).
    std::int32_t FindCollisionFace(std::uint32_t count, const unsigned short* indices,
                                   CZelVVtx3List_Partition* partition);
    void CopyCollisionFacesTo(CTxPolyVolume& target);

    CTxModelSubdivisionInfo* m_pBinding = nullptr; // owned
    T_ZELArray<TxPolyCollisionFace> m_Faces;       // each face's indices owned
    // The faces by their contents, for the equal-face check of each new face (a mesh volume holds
    // hundreds); made at the first check, kept while faces are added, dropped when one goes.
    std::unique_ptr<TxCollisionFaceIndex> m_pFaceIndex;
};
