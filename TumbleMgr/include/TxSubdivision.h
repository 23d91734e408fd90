// The game core's editable view of one named part (subdivision) of a video model, one partition at a
// time, and the reader and writer of the model subdivision record 0x80000400.
//
// A record serves as a render-state template (the default record: white, culling 2, no material),
// as the editor of a model part (bind, walk the partitions, change colours or the material, or lock
// and rewrite the vertex arrays, then SaveSubdivision), as the face list of a model part (the video
// engine's own faces, for polygon volumes and ray picking) and as a stored mesh.
//
// The mesh arrays point straight into the video model's vertex lists: the record never owns them
// (GetDeleteVertices is 0), except for a record read from a file, which owns what it read. The
// model, its subdivision and partitions are borrowed: they stay valid while the model is not edited
// behind the record's back; a walk rebinds. Used by one thread at a time (the one that edits or
// renders the model).
#pragma once

#include "TxMesh.h"
#include "TxVideoModule.h"
#include "zelArray.h"

class CTxChunkSet;
class CTxStream;
class CTxWorldObject;
class CZelVMaterial;
class CZelVModel;
class CZelVStateNode;
class CZelVSubdivisionInfo;
class CZelVVtx3List;
class CZelVVtx3List_Partition;

// Lighting state as the video engine reads it: 0 lit, non-zero unlit.
typedef int ETXVLightingState;

// Tags of the model subdivision record (all records unnamed).
constexpr ZELDWORD TX_CHUNK_SUBDIVISION = 0x80000400u;           // nested: the record
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_VERTICES = 0x80000401u;  // float: 12 bytes per vertex
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_NORMALS = 0x80000402u;   // float: 12 bytes per vertex
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_TEXCOORDS = 0x80000403u; // float: 8 bytes per vertex
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_COLOURS = 0x80000404u;   // float: 16 bytes per vertex, never read
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_INDICES = 0x80000405u;   // u16 indices
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_AMBIENT = 0x80000406u;   // float: 16 bytes
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_DIFFUSE = 0x80000407u;   // float: 16 bytes
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_SPECULAR = 0x80000408u;  // float: 16 bytes
constexpr ZELDWORD TX_CHUNK_SUBDIVISION_FACE = 0x80000409u;      // nested: one face
constexpr ZELDWORD TX_CHUNK_FACE_PLANE = 0x80000410u;            // float: 16 bytes, a b c d
constexpr ZELDWORD TX_CHUNK_FACE_INDICES = 0x80000411u;          // u16: the face's indices
constexpr ZELDWORD TX_CHUNK_FACE_VERTEX_COUNT = 0x80000412u;     // u32: own vertices of the face
constexpr ZELDWORD TX_CHUNK_FACE_FIRST_VERTEX = 0x80000413u;     // u16: their first vertex

class TX_API CTxModelSubdivisionInfo : public CTxMesh
{
public:
    // Binds to the part of that exact name when both are given (with load set, loads partition 0).
    // With no model and no name it is the default template.
    explicit CTxModelSubdivisionInfo(CZelVModel* model = nullptr, const char* name = nullptr, int load = 0);
    // The part of a world object. A domino (hint 1) gets its slice of the level's shared domino model: no
    // model, name "DOMINO", the shared model's first part, 8 vertices and 36 indices from index
    // (ID - 1) x 36 of the part's list (the arrays only when the list keeps plain ones; nothing
    // when the slice lies outside the list). Any other object: its own model and its name, the
    // part of that name bound and loaded.
    explicit CTxModelSubdivisionInfo(CTxWorldObject* object);
    ~CTxModelSubdivisionInfo() override;

    // Renames, unbinds, resets the partition index and clears the vertex-buffer lock flag.
    void SetName(const char* name) override;

    // Walking. Each answers kTxMeshOk or kTxMeshRefused (nothing there); LoadFirstSubdivision
    // answers IsValid. The end of a walk leaves the record unbound.
    int IsValid();
    ZELDWORD LoadFirstPartition();
    ZELDWORD LoadNextPartition(int continueIntoNextPart);
    int LoadFirstSubdivision();
    ZELDWORD LoadNextSubdivision();
    ZELDWORD LoadSubdivision();
    ZELDWORD SaveSubdivision();
    CZelVSubdivisionInfo* GetSubdivision() const { return m_pSubdivision; }
    // Null when unbound or past the end.
    CZelVVtx3List_Partition* GetPartition() const;
    ZELDWORD GetPartitionIndex() const { return m_nPartition; }
    // 0 without a partition.
    ZELDWORD GetPartitionID() const;
    CZelVModel* GetModel() const { return m_pModel; }
    void SetModel(CZelVModel* model) { m_pModel = model; }
    void InvalidateBounds();

    // Buffer locks: a list on a device vertex heap is locked there (the lock's result becomes the
    // flag); otherwise the flag simply becomes 1. Locking answers 0 without a partition or list.
    int LockVertexBuffer(int mode);
    void UnlockVertexBuffer();
    int LockIndexBuffer(int mode);
    void UnlockIndexBuffer();
    int IsVertexBufferLocked() const { return m_bVertexBufferLocked; }
    int IsIndexBufferLocked() const { return m_bIndexBufferLocked; }
    // Null unless the matching buffer is locked: then the device heap's data when the list lives on
    // one, else the record's array. The setters store only while locked (the first three only
    // without a device heap); the colour accessors always act.
    VTriple* GetVerticesDirect();
    VTriple* GetNormalVertsDirect();
    VDouble* GetTexVertsDirect();
    ZELWORD* GetIndicesDirect();
    Color4* GetColorVertsDirect() { return GetColors(); }
    void SetVerticesDirect(VTriple* vertices);
    void SetNormalVertsDirect(VTriple* normals);
    void SetTexVertsDirect(VDouble* texCoords);
    void SetIndicesDirect(ZELWORD* indices);
    void SetColorVertsDirect(Color4* colours) { SetColorArray(colours); }
    // The current partition's untransformed vertices, or null.
    VTriple* GetOriginalVerticesDirect() const;

    const Color4& GetAmbientColor() const { return m_Ambient; }
    void SetAmbientColor(const Color4& colour) { m_Ambient = colour; }
    const Color4& GetDiffuseColor() const { return m_Diffuse; }
    void SetDiffuseColor(const Color4& colour) { m_Diffuse = colour; }
    const Color4& GetSpecularColor() const { return m_Specular; }
    void SetSpecularColor(const Color4& colour) { m_Specular = colour; }
    CZelVMaterial* GetMaterial() const { return m_pMaterial; }
    void SetMaterial(CZelVMaterial* material) { m_pMaterial = material; }
    ETXVLightingState GetLightingState() const { return m_nLighting; }
    void SetLightingState(ETXVLightingState lighting) { m_nLighting = lighting; }
    ETXCullState GetCullState() const { return m_eCull; }
    void SetCullState(ETXCullState cull) { m_eCull = cull; }
    ETXDepthState GetDepthState() const { return m_eDepth; }
    void SetDepthState(ETXDepthState depth) { m_eDepth = depth; }
    ETXBlendState GetSrcBlendState() const { return m_eSrcBlend; }
    void SetSrcBlendState(ETXBlendState blend) { m_eSrcBlend = blend; }
    ETXBlendState GetDstBlendState() const { return m_eDstBlend; }
    void SetDstBlendState(ETXBlendState blend) { m_eDstBlend = blend; }
    T_ZELArray<ZELDWORD>& GetCastShadowGroups() { return m_CastGroups; }
    T_ZELArray<ZELDWORD>& GetCaptureShadowGroups() { return m_CaptureGroups; }
    int GetIndexDelta() const { return m_nIndexDelta; }
    void SetIndexDelta(int delta) { m_nIndexDelta = delta; }
    const float* GetModelMatrix() const { return m_ModelMatrix; }
    void SetModelMatrix(const float matrix[16]);
    const float* GetNormalMatrix() const { return m_NormalMatrix; }
    void SetNormalMatrix(const float matrix[16]);
    // Layers 0 to 3; null (or nothing) for another layer.
    const float* GetTextureMatrix(ZELDWORD layer) const;
    void SetTextureMatrix(const float matrix[16], ZELDWORD layer);

    // Appends geometry to the part of the record's name in a state made of the record's five
    // states, material and colours, binds that part when unbound, then loads the current
    // partition. kTxMeshRefused when the model refuses the polygons or there is no model.
    ZELDWORD AddVertices(ETXPolygonType type, ZELDWORD vertexCount, const VTriple* positions, const VTriple* normals,
                         const VDouble* texCoords, const Color4* colours, const ZELWORD* indices, ZELDWORD indexCount,
                         long stride);
    // Deletes the part of the record's name from the model, unbinds, and forgets the arrays, the
    // counts, the faces and the edges.
    void ClearVertices();
    ZELDWORD GetKeyframeCount() const { return 0; }
    void TransformByKeyframe(float) {}

    TxFace* GetFace(ZELDWORD i) override;
    ZELDWORD GetFaceCount() override;
    // One face per video face of every partition (each face holds only the video face, with a
    // reference); without a subdivision the faces are only cleared.
    void CalculateFaceList() override;
    TxFace* FindClosestFace(const VTriple& origin, const VTriple& direction, VTriple* hit) override;

    // The render state the record's settings describe (five states, material, colours); the node
    // takes its own reference on the material.
    void MakeStateNode(CZelVStateNode& state) const { MakeState(state, nullptr); }

    // Appends record 0x80000400 to the set.
    void SaveDetails(CTxChunkSet* chunkSet);

private:
    // Binds to the part (its name taken without unbinding) at partition 0.
    void Bind(CZelVSubdivisionInfo* subdivision);
    void Unbind();
    // Identity matrices, no arrays or counts, index delta 0.
    void ForgetGeometry();
    ZELDWORD LoadFromStateNode();
    // A state node of the record's settings (lists not copied).
    void MakeState(CZelVStateNode& state, const CZelVStateNode* base) const;
    CZelVVtx3List* CurrentList() const;

    CZelVModel* m_pModel = nullptr;                 // borrowed
    CZelVSubdivisionInfo* m_pSubdivision = nullptr; // borrowed, null when unbound
    ZELDWORD m_nPartition = 0;
    Color4 m_Ambient{1, 1, 1, 1};
    Color4 m_Diffuse{1, 1, 1, 1};
    Color4 m_Specular{1, 1, 1, 1};
    CZelVMaterial* m_pMaterial = nullptr; // borrowed
    ETXVLightingState m_nLighting = 0;
    ETXCullState m_eCull = TXCULL_BACK;
    ETXDepthState m_eDepth = TXDEPTH_TEST_WRITE;
    ETXBlendState m_eSrcBlend = TXBLEND_OFF;
    ETXBlendState m_eDstBlend = TXBLEND_OFF;
    T_ZELArray<ZELDWORD> m_CastGroups;
    T_ZELArray<ZELDWORD> m_CaptureGroups;
    float m_ModelMatrix[16];
    float m_NormalMatrix[16];
    float m_TextureMatrices[4][16];
    int m_nIndexDelta = 0;
    int m_bVertexBufferLocked = 0;
    int m_bIndexBufferLocked = 0;
};

// Reads a record 0x80000400 whose header was just read (end: where its data ends) into a new
// default record that owns its arrays. Sizes that disagree with the vertex count, indices past the
// vertices and faces that do not fit are skipped; a child record that runs past the end fails the
// read (null). The stream is left at end either way.
TX_API CTxModelSubdivisionInfo* ReadSubdivisionChunk(CTxStream* stream, ZELDWORD end);
// Reads one face record 0x80000409 (header just read, data up to end) and adds the face to the
// record when it fits its vertices. 0, or kTxMeshRefused when a child runs past the end.
TX_API ZELDWORD ReadPartitionChunk(CTxStream* stream, ZELDWORD end, CTxModelSubdivisionInfo* subdivision);
