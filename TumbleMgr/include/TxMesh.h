// The game core's polygon mesh: plain arrays of vertices, normals, texture coordinates, colours and
// 16-bit indices, a list of faces (planar polygons with their planes) and an optional list of edges.
// It answers the geometric questions the editor and the collision code ask of a model part: which
// face a ray meets first, which face a triangle belongs to, whether two faces coincide, whether two
// meshes cut each other, and the merging of coplanar triangles into larger polygons.
//
// The vertex and index counts are kept apart from the arrays (SetVertexCount, SetIndexCount). A mesh
// made by its own constructors owns its arrays (GetDeleteVertices): replacing an array frees the
// previous one. CTxModelSubdivisionInfo clears the flag because its arrays belong to a video model.
// At most kTxMeshMaxVertices vertices and kTxMeshMaxIndices indices are added by AddFace.
//
// Every comparison of planes and positions uses the tolerance kTxMeshTolerance unless it is called
// exact; the ray queries use none. A mesh is used by one thread at a time; face and vertex pointers
// it hands out stay valid until the face list or the matching array is replaced.
#pragma once

#include "TxObject.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

class CTxStream;
class CZelVFace;

// AddFace refuses what would pass either limit (kept below the 16-bit index range on purpose).
constexpr ZELDWORD kTxMeshMaxVertices = 32000;
constexpr ZELDWORD kTxMeshMaxIndices = 32000;
// Planes and positions closer than this on every component are the same.
constexpr float kTxMeshTolerance = 0.0001f;
// What the mesh operations that succeed or refuse answer.
constexpr ZELDWORD kTxMeshOk = 0;
constexpr ZELDWORD kTxMeshRefused = 0xFFFFFFFFu;

// A planar polygon, copied by value. A face in a face list owns its index array and holds one
// reference on its video face.
struct TxFace
{
    // a x + b y + c z + d = 0 for the points of the face; (a, b, c) has unit length.
    float a, b, c, d;
    // The face's vertex indices into vertices.
    ZELWORD* indices;
    // The array the indices address (the mesh's vertex array).
    VTriple* vertices;
    // 0 for a face given by its own vertices.
    ZELDWORD indexCount;
    // The number of own vertices of such a face.
    ZELDWORD vertexCount;
    // The vertices of a face without indices.
    VTriple* ownVertices;
    // Set for the faces of a model part; its plane and edge planes take precedence.
    CZelVFace* videoFace;
};

// One edge of the edge list: two vertex indices.
struct TxEdge
{
    ZELWORD first;
    ZELWORD second;
};

class TX_API CTxMesh : public CTxObject
{
public:
    // An empty mesh that owns its arrays.
    CTxMesh();
    // An empty mesh, then AddFace with these arrays and recalculation.
    CTxMesh(ZELDWORD vertexCount, const VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices);
    ~CTxMesh() override;

    // Grows polygon with the triangle when it belongs to the fan around the polygon's first vertex:
    // 1 when merged (or when all three corners are the polygon's already: nothing changes), else 0.
    // The new corner's index joins the polygon, which then addresses this mesh's vertices: a
    // triangle over another array is not merged.
    virtual int MergeFace(TxFace* polygon, const TxFace* triangle);
    // Null past the end.
    virtual TxFace* GetFace(ZELDWORD i);
    virtual ZELDWORD GetFaceCount();
    // The first face with the triangle's normal (within the tolerance) that has one of the three
    // points as a vertex; null without a face list or for a null point.
    virtual TxFace* GetFaceFromTriangle(const VTriple* p, const VTriple* q, const VTriple* r);
    // The first face whose plane lies within the tolerance of the given one and whose vertices all
    // have a match in the given face; null when none.
    virtual TxFace* GetMatchingFace(const TxFace* face);
    // 1 when every vertex of a has a vertex of b within the tolerance on each coordinate.
    virtual int FaceVerticesMatch(const TxFace* a, const TxFace* b);
    // 1 when one of the face's indexed vertices equals p, q or r exactly; 0 for a face without
    // indices.
    virtual int InFace(const TxFace* face, const VTriple* p, const VTriple* q, const VTriple* r);
    // A face over this mesh's vertex array (indices into it, or own vertices lying inside it) joins
    // the face list unchanged and the list takes over its index array. Any other face is added as
    // geometry by the form below.
    virtual ZELDWORD AddFace(TxFace* face, int recalculate);
    // Appends the polygon as geometry, every corner with a vertex of its own (and new indices when
    // the mesh is indexed); with recalculate the face list is rebuilt. kTxMeshRefused, changing
    // nothing, past the limits, for missing arrays, fewer than three corners, an index past the
    // given vertices, or a first triangle that belongs to a listed face.
    virtual ZELDWORD AddFace(ZELDWORD vertexCount, const VTriple* vertices, ZELDWORD indexCount, const ZELWORD* indices,
                             int recalculate);
    // Removes nothing: kTxMeshRefused.
    virtual ZELDWORD RemoveFace(TxFace* face);
    virtual void ClearFaceList();
    // One face per whole triangle of the index array (of 0, 1, 2, ... without one). Triangles with
    // an index past the vertex count are left out.
    virtual void CalculateFaceList();
    // The distinct edges of the faces, each once whatever its direction.
    virtual void CalculateEdges();
    virtual void RecalculateFaceNormals();
    // Clears the face list, frees the arrays it owns and forgets vertices, indices and faces; the
    // counts stay.
    virtual void CleanMesh();
    // Maps every vertex through the matrix (row vectors), then recomputes the planes.
    virtual void TransformMesh(const float matrix[16]);
    // The face the ray meets first (builds the face list when there is none); the hit point when
    // hit is given.
    virtual TxFace* FindClosestFace(const VTriple& origin, const VTriple& direction, VTriple* hit);
    // 1 when an edge of the other mesh (its edge list) reaches the plane of one of this mesh's
    // faces; the outline is not tested. 0 for null.
    virtual int Intersects(CTxMesh* other);

    // Arrays: the old array is freed when the mesh owns its arrays; the new one is a copy of count
    // elements (read from the stream as raw records). A null source or a count of 0 leaves none.
    // The counts are not changed.
    void SetVertices(const VTriple* vertices, ZELDWORD count);
    void SetVertices(CTxStream* stream, ZELDWORD count);
    void SetIndices(const ZELWORD* indices, ZELDWORD count);
    void SetIndices(CTxStream* stream, ZELDWORD count);
    void SetNormals(const VTriple* normals, ZELDWORD count);
    void SetNormals(CTxStream* stream, ZELDWORD count);
    void SetTexVerts(const VDouble* texCoords, ZELDWORD count);
    void SetTexVerts(CTxStream* stream, ZELDWORD count);
    void SetColors(const Color4* colours, ZELDWORD count);

    VTriple* GetVertices() const { return m_pVertices; }
    VTriple* GetNormals() const { return m_pNormals; }
    VDouble* GetTexVerts() const { return m_pTexVerts; }
    Color4* GetColors() const { return m_pColors; }
    ZELWORD* GetIndices() const { return m_pIndices; }
    virtual ZELDWORD GetVertexCount() const { return m_nVertexCount; }
    virtual void SetVertexCount(ZELDWORD count) { m_nVertexCount = count; }
    virtual ZELDWORD GetIndexCount() const { return m_nIndexCount; }
    virtual void SetIndexCount(ZELDWORD count) { m_nIndexCount = count; }
    ZELDWORD GetEdgeCount() const { return m_nEdgeCount; }
    // Null past the end.
    const TxEdge* GetEdge(ZELDWORD i) const;
    int GetDeleteVertices() const { return m_bDeleteVertices; }
    void SetDeleteVertices(int deleteVertices) { m_bDeleteVertices = deleteVertices; }

    // Face arrays that belong to no mesh. DuplicateFaces answers a new array of n faces with the
    // same planes and counts, copies of the index arrays and, for faces with own vertices, a copy
    // that serves as both (indices then count from the copy); video faces are not carried.
    // CopyFaces copies planes, indices and own vertices into the destination's existing arrays, as
    // far as they reach. DeleteFaces frees what DuplicateFaces made.
    static TxFace* DuplicateFaces(const TxFace* faces, ZELDWORD n);
    static void CopyFaces(TxFace* destination, const TxFace* source, ZELDWORD n);
    static void DeleteFaces(TxFace* faces, ZELDWORD n);

protected:
    // Replaces the array pointers without freeing anything (the subdivision's arrays live in a video
    // model).
    void SetVertexArray(VTriple* vertices) { m_pVertices = vertices; }
    void SetNormalArray(VTriple* normals) { m_pNormals = normals; }
    void SetTexVertArray(VDouble* texCoords) { m_pTexVerts = texCoords; }
    void SetColorArray(Color4* colours) { m_pColors = colours; }
    void SetIndexArray(ZELWORD* indices) { m_pIndices = indices; }
    // Appends a face record as it is (the list takes its index array; a video face keeps the
    // caller's reference).
    void AppendFace(const TxFace& face);
    void FreeEdges();
    // Frees the five arrays when the mesh owns them and forgets them all.
    void ReleaseArrays();

private:
    void FreeOwnedArrays();
    // The plane through three points as CalculateFaceList computes it.
    static void SetPlaneFromTriangle(TxFace& face, const VTriple& a, const VTriple& b, const VTriple& c);
    int GrowArrays(ZELDWORD newVertices, ZELDWORD newIndices);

    ZELDWORD m_nVertexCount = 0;
    ZELDWORD m_nIndexCount = 0;
    VTriple* m_pVertices = nullptr;
    VTriple* m_pNormals = nullptr;
    VDouble* m_pTexVerts = nullptr;
    Color4* m_pColors = nullptr;
    ZELWORD* m_pIndices = nullptr;
    TxFace* m_pFaces = nullptr;
    ZELDWORD m_nFaceCount = 0;
    ZELDWORD m_nFaceCapacity = 0;
    TxEdge* m_pEdges = nullptr;
    ZELDWORD m_nEdgeCount = 0;
    int m_bDeleteVertices = 1;
};

// 1 when the point lies on or behind the face's plane (within the tolerance) and inside every edge
// of its outline.
TX_API int VertexInFace(const VTriple& point, const TxFace& face);

// The face whose plane the ray meets nearest in front of the origin, among the faces facing the ray
// (a face with a video face: only inside its outline); ties keep the earlier face. The hit point is
// written when hit is given. Null when nothing is hit.
TX_API TxFace* FindClosestFaceInList(TxFace* faces, ZELDWORD count, const VTriple& origin, const VTriple& direction,
                                     VTriple* hit);
