// A domino as it lives in its level's shared domino model: one slot of 16 vertices and 36
// indices in the model's four flat arrays (positions, normals, texture coordinates, indices).
//
// The domino keeps two addresses into the shared positions: the array's first vertex (the base)
// and its own first vertex. Its slot (GetVtxIndexGroup) is their distance divided by 16; its
// normals and texture coordinates sit at the same vertex numbers, its indices at 36 x slot of the
// model's index array. When the level grows the model it moves every domino to the new arrays
// (SetVertexBase, SetVertices). The domino also remembers the partition of the shared model it
// is drawn in; the level sets it whenever it rebuilds the partitions.
#pragma once

#include <cstdint>

#include "TxToppleLink.h"
#include "zelArray.h"

class CZelVVtx3List_Partition;
class CTxWorldObjectGroup;

// The level's shared domino model records (all unnamed): positions (float, 192 bytes a slot),
// normals (float, 12 bytes a vertex), texture coordinates (float, 8 bytes a vertex) and indices
// (u16, 36 a slot).
constexpr ZELDWORD TX_CHUNK_DOMINO_VERTICES = 0x80000110u;
constexpr ZELDWORD TX_CHUNK_DOMINO_NORMALS = 0x80000111u;
constexpr ZELDWORD TX_CHUNK_DOMINO_TEXCOORDS = 0x80000113u;
constexpr ZELDWORD TX_CHUNK_DOMINO_INDICES = 0x80000114u;

// The domino record (one per domino, after the shared model's records): nested and unnamed; its
// id (u32) first, then the scripts, properties and memberships as every object writes them, the
// resting object's name (with its NUL) when there is one, and one u32 per topple neighbour.
constexpr ZELDWORD TX_CHUNK_DOMINO = 0x80000120u;
constexpr ZELDWORD TX_CHUNK_DOMINO_RESTING_OBJECT = 0x80000122u;
constexpr ZELDWORD TX_CHUNK_DOMINO_TOPPLE_NEIGHBOR = 0x80000145u;

// The game commands a domino posts to the play screen ("MainPlay"): a click (the domino as a
// one-domino group, the hit point as vertex 0) and a script's push (the domino, the direction).
constexpr int TX_GAMECMD_DOMINO_CLICK = 23;
constexpr int TX_GAMECMD_DOMINO_PUSH = 24;

// What a domino hands the play screen with a command (the group and object are the caller's
// for the length of the call).
struct TxDominoGameCmd
{
    int command;
    CTxWorldObjectGroup* group;
    CTxWorldObject* object;
    VTriple vertex;
};

// The play screen as the dominoes see it. The game's screen installs one; without one, a click
// posts nothing and a script's push goes straight to the level.
class TX_API CTxDominoCommandTarget
{
public:
    virtual ~CTxDominoCommandTarget() = default;
    // Non-zero while "MainPlay" can be found; non-zero while it is the active screen.
    virtual int IsMainPlayPresent() = 0;
    virtual int IsMainPlayActive() = 0;
    virtual void PostGameCmd(const TxDominoGameCmd& command) = 0;
};
// Installs the target (not owned; null removes it) and returns the one before.
TX_API CTxDominoCommandTarget* TxSetDominoCommandTarget(CTxDominoCommandTarget* target);
TX_API CTxDominoCommandTarget* TxGetDominoCommandTarget();

class TX_API CTxDomino : public CTxToppleLink
{
public:
    CTxDomino();
    // A new domino of the level (filed there), not yet in a slot. world is the level it plays in
    // (null for a domino of a machine template); neither is owned.
    CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level);
    // A domino over a slot of the level's shared model: vertexCount vertices from ownVertices
    // inside the positions that start at vertexBase, indexCount indices from ownIndices and the
    // normals from ownNormals. Only 16 and 36 describe a slot; the indices and normals are found
    // from the slot afterwards, so they are not kept (the level may move the arrays). A body,
    // when there is one, is given the arrays.
    CTxDomino(CTxBasicDominoSet* world, CTxBasicDominoSet* level, ZELDWORD vertexCount, VTriple* vertexBase,
              VTriple* ownVertices, ZELDWORD indexCount, ZELWORD* ownIndices, VTriple* ownNormals);
    ~CTxDomino() override;
    CTxDomino* AsDomino() override { return this; }

    static ZELDWORD GetVertexCount() { return 16; }
    static ZELDWORD GetIndexCount() { return 36; }
    static ZELDWORD GetFaceCount() { return 6; }

    // The explicit id, or the slot + 1 while there is none (0 without a slot).
    std::int32_t GetID() const override;
    // Changes an explicit id only; a domino whose id follows from its slot ignores it.
    void SetID(std::int32_t id) override;
    // Gives the domino an explicit id (a copy's, or one the level assigns); -1 returns it to its
    // slot's.
    void SetExplicitID(std::int32_t id) { m_nExplicitID = id; }
    CTxBasicDominoSet* GetDominoWorld() const { return m_pDominoWorld; }

    // The hidden copy while the domino is hidden, else the slot's first vertex in the shared
    // positions; the positions' first vertex.
    VTriple* GetVertices() const { return m_pHidden != nullptr ? m_pHidden : m_pVertices; }
    void SetVertices(VTriple* vertices) { m_pVertices = vertices; }
    VTriple* GetVertexBase() const { return m_pVertexBase; }
    void SetVertexBase(VTriple* base) { m_pVertexBase = base; }
    // The slot number; -1 without a slot.
    std::int32_t GetVtxIndexGroup() const;

    // The partition of the shared model that draws the domino (not owned), or null.
    CZelVVtx3List_Partition* GetDominoModelPartition() const { return m_pPartition; }
    void SetDominoModelPartition(CZelVVtx3List_Partition* partition) { m_pPartition = partition; }
    // The domino's place among the dominoes of its partition (its faces are place x 6 to
    // place x 6 + 5 there); the slot without a partition.
    std::int32_t GetPartitionPositionIndex() const;
    // A move leaves the faces that rays are cast against where they were: a run's steps (the
    // physics flag clear) until a beam traced during the run brings them to where the domino now
    // stands, a move for good (the flag set) until the level's next domino search does
    // (CTxBasicDominoSet::RefreshStalePickFaces).
    int HasStalePickFaces() const { return m_bStaleFaces; }
    void RefreshPickFaces();

    // The "SmartSnappable" value as a number (0 when absent or not a number).
    int GetSmartSnappable();
    // "MinimumRestTime" (0.2 when absent or not a number).
    float GetMinimumRestTime();

    // --- geometry in the shared model ---
    // Puts the domino's box into the next free slot of the level's shared model at the matrix;
    // with validate (in a level) it must find a surface below. Non-zero when placed; on a refusal
    // (logged) the model is as it was.
    virtual int AddToWorldDominoModel(CTxBasicDominoSet* level, const float matrix[16], int validate);
    // A domino's geometry is always the box: nothing, 0.
    std::uint32_t AddPolygon(std::uint32_t, TXVtx3*, std::uint32_t, unsigned short*, CTxModelSubdivisionInfo*) override
    {
        return 0;
    }
    // Makes the box in the domino's own frame from its slot, when not made yet.
    void EnsureOriginalVertices();
    void SetMatrix(const float m[16], int updatePhysics) override;
    void Transform(const float t[16], int updatePhysics) override;
    void SyncWithPhysicsMatrix(const float b0[16], const float b1[16]) override;
    // Bounds of the 16 vertices; without them, the world object's.
    void CalculateBounds() override;
    VTriple GetForwardDirection() override;
    VTriple GetUpDirection() override;
    // With updateModel, hiding moves the vertices aside and collapses the slot to the origin;
    // showing puts them back.
    void SetVisible(int visible, int updateModel) override;
    void SetAllowRayCollisions(int) override {}
    void SetModel(CZelVModel*, int) override {}
    CZelVModel* GetModel() const override { return nullptr; }
    void RememberPreSimulationState() override;
    void RecallPreSimulationState() override;
    float RollbackTo(float time) override;
    // Draws the domino by itself: from the shared model in a level, from its private copies
    // otherwise (nothing without them).
    void Render() override;

    // --- properties ---
    void SetDefaultProperties() override;
    void SetDefaultPropertyDisplayNames() override;
    void ClearDefaultedProperties() override;
    void OnPropertyChanged(const char* name, const CTxVariant& value) override;
    CTxVariant* GetProperty(const char* name, CTxVariant* defaultValue = nullptr) override;
    int Init() override;
    float GetMass() override;
    int SupportsTransformType(int type) override;
    int GetAllowStacking() const override { return m_bSnapFlag; }
    int GetViewOnly() const override { return m_bViewOnlyFlag; }
    CTxObject* GetNext() const override { return nullptr; }
    void SetNext(CTxObject*) override {}
    void Editor_OnDelete() override {}
    void Editor_OnUndelete() override {}

    // --- topple neighbours and resting object ---
    void AddToppleNeighbor(std::int32_t id);
    void RemoveToppleNeighbor(std::int32_t id);
    // Also takes this domino's id out of each neighbour's list (nothing without a level).
    void ClearToppleNeighbors();
    int IsToppleNeighbor(std::int32_t id) const;
    std::int32_t GetToppleNeighborCount() const { return static_cast<std::int32_t>(m_Neighbors.GetSize()); }
    std::int32_t GetToppleNeighborByIndex(std::int32_t index) const;
    void SetToppleNeighbor(std::int32_t index, std::int32_t id);
    // Searched straight down from the centre (world model parts) when not known and the play
    // screen is not active; null in no level.
    CTxWorldObject* GetRestingObject();
    void SetRestingObject(CTxWorldObject* object) { m_pRestingObject = object; }
    // Forgets the resting object and searches again (nothing while the play screen is active).
    void ValidateAndClampToGround(int flag);

    // --- toppling ---
    // Stores the state, tells the level, then runs the script's "OnDominoToppleStateChange".
    using CTxWorldObject::SetToppleState;
    void SetToppleState(EToppleState state, CTxWorldObject* cause) override;
    // The push of a standing domino: 70 x direction at the centre raised 1.67, then toppling
    // because of cause. Nothing for a domino that is not standing or has no body.
    void ApplyToppleImpulse(const VTriple& direction, CTxWorldObject* cause);
    int OnSimulationCollide(CTxWorldObject* other) override;
    // The rest test of a toppling domino, then the world object's step.
    int Action(float dt) override;
    void PrepareLuaEvents() override;
    void InvokeSimulationBeginEvent() override;
    void OnCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit) override;
    void DoCmdBtnDown(int platform, int command, const VDouble& position, const VTriple* hit) override;
    int OnCmdBtnUp(int platform, int command, const VDouble& position, const VTriple* hit) override;
    // Topples the domino along the direction: command 24 while the play screen is active, else
    // through the level (BeginDominoToppling).
    void FallForward(const VTriple& direction);
    // Toward the other domino's centre, level (y 0); nothing for an id of 0 or less or unknown.
    void FallForwardTowardDomino(std::int32_t id);
    void GetSupportedLuaFunctions(T_ZELArray<CZelString*>& out) override;
    CZelString GetLuaEventPrototype(const char* name) override;

    // --- smart snap ---
    std::int32_t GetSmartSnapRayCount() override { return 2; }
    // 0: the centre and the forward direction; 1: the centre and its reverse.
    int GetSmartSnapRay(std::int32_t index, VTriple& origin, VTriple& direction) override;

    // --- records ---
    void Save(CTxChunkSet* chunkSet) override;
    // A child of the domino's record: the resting object's name (0x80000122; a name the level
    // does not hold leaves none) and one topple neighbour's id (0x80000145); the rest as every
    // world object reads it. A child of another size than stated is passed over.
    ZELDWORD ReadChunkData(CTxStream* stream) override;
    // A copy carries private vertices, normals and texture coordinates from the slot and the id.
    void Copy(CTxObject** target) override;
    // The private copies of a domino in no level (null when none).
    const VTriple* GetPrivateVertices() const { return m_pPrivateVertices; }
    const VTriple* GetPrivateNormals() const { return m_pPrivateNormals; }
    const VDouble* GetPrivateTexCoords() const { return m_pPrivateTexCoords; }
    // Frees the private copies (a copy placed into a level's slot no longer needs them).
    void DropPrivateGeometry();

    // The Lua class "CTxDomino": the world object's rows, then FallForward and
    // FallForwardTowardDomino.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxDomino>::LuaRegType luamethods[];
    explicit CTxDomino(lua_State* L);
    // Binds the class in the state once (after "CTxWorldObject").
    static void EnsureLuaClass(lua_State* L);
    int LuaFallForward(lua_State* L);
    int LuaFallForwardTowardDomino(lua_State* L);

private:
    void InitDominoFields();
    void FreeCopies();
    // The slot's normals and texture coordinates in the shared model, or null.
    VTriple* SlotNormals() const;
    VDouble* SlotTexCoords() const;
    void PlaceVertices(const float world[16]);

    CTxBasicDominoSet* m_pDominoWorld = nullptr; // not owned
    VTriple* m_pPreSimVertices = nullptr;        // owned, 16
    VTriple* m_pPreSimNormals = nullptr;         // owned, 16
    VTriple* m_pOriginalVertices = nullptr;      // owned, 16: the box in the domino's frame
    VTriple* m_pOriginalNormals = nullptr;       // owned, 16
    CZelVVtx3List_Partition* m_pPartition = nullptr;
    VTriple* m_pVertices = nullptr;   // the slot's first vertex in the shared positions
    VTriple* m_pVertexBase = nullptr; // the level's shared positions
    VTriple* m_pHidden = nullptr;     // owned, 16: the vertices while hidden
    VTriple* m_pPrivateVertices = nullptr;
    VTriple* m_pPrivateNormals = nullptr;
    VDouble* m_pPrivateTexCoords = nullptr;
    std::int32_t m_nExplicitID = -1;
    CTxWorldObject* m_pRestingObject = nullptr; // not owned
    T_ZELArray<std::int32_t> m_Neighbors;
    int m_bSnapFlag = 0;
    int m_bViewOnlyFlag = 0;
    int m_bToppleEvent = 0;
    CZelString m_strToppleEvent;
    int m_bStaleFaces = 0; // the vertices moved since the faces' planes were worked out
};

// The pick faces of dominoes in a partition of the shared model, six quads a domino over its
// slot's vertices (1, 0, 2, 3), (7, 5, 4, 6), (9, 8, 10, 11), (11, 10, 12, 13), (13, 12, 14, 15),
// (15, 14, 8, 9). With a domino: its six faces (place x 6 to place x 6 + 5) recompute their planes
// and edges. Without: a partition that has no faces yet and an index range of whole dominoes
// (36 indices each, starting on a domino) gets six faces for each domino of the range that lies
// within the list's vertices, then its edges. Nothing without a list or vertices.
TX_API void BuildDominoFaceList(CZelVVtx3List_Partition* partition, CTxDomino* domino);
