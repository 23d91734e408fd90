// The octree of a model: a box tree over the faces of its subdivisions that answers which face a
// ray hits first. Leaves know the leaves touching each of their six sides, so a ray walks from
// leaf to leaf without descending from the root. Subdivisions that move after the build are
// "displaced": their faces leave the tree and queries test them one by one.
//
// Face records point into the model's partitions without references; they stay valid while the
// geometry does, which is why moving geometry must be displaced. The tree takes no locks: several
// threads may query it at once, nobody may change it meanwhile.
//
// The stored form (Save, Build from data) is a container chunk 0xC0000190 with the node table
// (0xC0000193) and one named empty record (0xC0000192) per displaced subdivision.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zelArray.h"
#include "zelMathTypes.h"
#include "zelTypes.h"

template <class K, class V>
class T_ZELMap;

class CZelChunkSet;
class CZelVFace;
class CZelVOctree;
class CZelVOctreeNode;
class CZelVSubdivisionInfo;
class CZelVVtx3List_Partition;
class CZelVideoEngine;
struct ZelFindPolyIn;
struct ZelOctreeReadContext;
struct ZelOctreeBuild;
struct ZelFindPolyResult;

// Subdivision ID -> subdivision, for reading stored node tables.
using ZelOctreeSubdivisionMap = T_ZELMap<ZELDWORD, CZelVSubdivisionInfo*>;

// One face in a node, with the face's bounds when it was added.
struct ZelOctreeFace
{
    CZelVFace* face;
    CZelVVtx3List_Partition* partition;
    VTriple min;
    VTriple max;
};

enum EZelBoxTestResult
{
    ZEL_BOXTEST_OUTSIDE = 1,
    ZEL_BOXTEST_PARTIAL = 2,
    ZEL_BOXTEST_INSIDE = 3, // the second box lies in the first, borders included
};

// Passed down a traversal that collects leaves.
struct CProcSubtreeParam
{
    T_ZELArray<CZelVOctreeNode*>* leaves;
    VTriple origin;
    VTriple direction;
};

class ZEL_API CZelVOctreeNode
{
public:
    // Sides of a cell, the order of the neighbour lists.
    enum ESide
    {
        kMinX,
        kMaxX,
        kMinY,
        kMaxY,
        kMinZ,
        kMaxZ,
        kSideCount
    };

    // An empty leaf; with a tree it takes the tree's next node ID.
    explicit CZelVOctreeNode(CZelVOctree* tree);
    // Deletes the subtree.
    virtual ~CZelVOctreeNode();

    CZelVOctreeNode(const CZelVOctreeNode&) = delete;
    CZelVOctreeNode& operator=(const CZelVOctreeNode&) = delete;

    T_ZELArray<ZelOctreeFace>& GetFaces() { return m_Faces; }
    const T_ZELArray<ZelOctreeFace>& GetFaces() const { return m_Faces; }
    ZELDWORD GetID() const { return m_nID; }
    // Null for an index above 7 and in a leaf.
    CZelVOctreeNode* GetChild(int i) const { return (i >= 0 && i < 8) ? m_pChildren[i].get() : nullptr; }
    const VBox& GetBounds() const { return m_Bounds; }
    VTriple GetCenter() const;
    int IsLeaf() const { return m_pChildren[0] == nullptr ? 1 : 0; }
    // The leaves across one side (leaves only).
    const T_ZELArray<CZelVOctreeNode*>& GetNeighbors(int side) const { return m_Neighbors[side]; }
    CZelVOctree* GetOctree() const { return m_pOctree; }

    // The leaf whose cell holds the point (borders included), the first child in index order
    // winning; null outside this node.
    CZelVOctreeNode* GetLeafNodeContainingPoint(const VTriple& point);
    // Slab test against the cell; an origin inside answers 1.
    int RayIntersectsBounds(const VTriple& origin, const VTriple& direction) const;
    // Every leaf whose cell the ray meets, depth first in child order.
    void ProcSubtree_Slow(const CProcSubtreeParam& param);
    // The leaves whose cells the ray from origin along direction crosses, appended in the order
    // the ray meets them (the parametric walk: each cell's entry and exit parameters split at its
    // centre, the next child found from the smallest exit). Direction components of exactly 0
    // count as 0.000001; a negative component is walked mirrored about the cell's centre.
    void ProcSubtree(const VTriple& origin, const VTriple& direction, T_ZELArray<CZelVOctreeNode*>& leaves);
    // The child the ray enters next after leaving the current one: the exit parameters with the
    // child reached through each (8: the ray leaves the parent), the smallest exit winning.
    static int GetNextOctant(float tx, int nx, float ty, int ny, float tz, int nz);
    // Removes the records of the subdivision's partitions from the subtree (order kept).
    void DisplaceSubdivision(const CZelVSubdivisionInfo* subdivision);
    int FaceExists(const CZelVFace* face) const;
    // The nodes of the subtree in pre-order (node, then children 0 to 7), or only its leaves.
    void GetNodeArrayRecursive(T_ZELArray<CZelVOctreeNode*>& nodes, int leavesOnly);
    // As above without descending below depthLimit (-1: no limit); this node is at depth.
    void GetConstNodeArrayRecursive(T_ZELArray<const CZelVOctreeNode*>& nodes, int leavesOnly, int depth,
                                    int depthLimit) const;

    // Debug drawing through the engine's current render context (nothing without one): every
    // leaf's cell as a translucent box tinted by the node's address; this cell alone; every
    // leaf's faces as flat-coloured triangle fans, with no render state changed.
    void Render(CZelVideoEngine* engine);
    void RenderBoundingBox(CZelVideoEngine* engine);
    void RenderFaces(CZelVideoEngine* engine);

    // The record's polygon clipped to this cell: a new face (one reference, for the caller) over
    // its own copy of the clipped corners, indexed 0 to n - 1, with the record's plane and
    // partition and the bounds of the clipped corners. A record with face null when fewer than
    // three corners remain, when the face has no vertex data, or when the record has no face.
    // Corners on a side of the cell count as inside, so a face lying on a side is kept whole.
    ZelOctreeFace ClipFace(const ZelOctreeFace& record) const;

    // 1 when a and b do not overlap, 2 when they overlap partly, 3 when b lies inside a.
    static EZelBoxTestResult BoxTest(const VBox& a, const VBox& b);
    // The eight half-boxes in child order: bits 4, 2, 1 of the index pick the upper x, y, z half.
    static void GetChildBounds(const VBox& box, VBox out[8]);

protected:
    friend class CZelVOctree;

    // Splits this leaf, whose faces are the build's records listed, into eight: each child takes,
    // in order, the faces it overlaps partly or holds whole (not offered to later children), as
    // lists for the build's next level. The root keeps the faces no child holds whole, other
    // nodes none. 0 and nothing changed when every child would hold every face, or when the
    // nodes and records added would take the build past its budget.
    int Split(ZelOctreeBuild& build, const ZELDWORD* list, ZELDWORD count);
    // The recursive walk over the entry (t0) and exit (t1) parameters of this cell along each
    // axis; mirror holds the child-index bits of the mirrored axes.
    void ProcSubtree(float tx0, float ty0, float tz0, float tx1, float ty1, float tz1, int mirror,
                     T_ZELArray<CZelVOctreeNode*>& leaves);
    // Keeps the part of the polygon on the positive side of the plane (points on the plane
    // included): the corners in that side in order, with a corner added where an edge crosses
    // the plane. Fewer than three corners in gives none out.
    static void ClipVertices(const Plane4& plane, const std::vector<VTriple>& in, std::vector<VTriple>& out);
    // 1 when a x + b y + c z + d is not negative at the point, i.e. the point lies on the plane
    // or on the side the normal points to; else 0.
    static int PointTest(const Plane4& plane, const VTriple& point);
    // Reads this node's record and its subtree from the stored table; 0 on any fault.
    int Read(const unsigned char*& cursor, const unsigned char* end, ZelOctreeReadContext& context, int depth);
    // Leaf neighbour IDs read from a table, resolved once every node is known.
    int ResolveNeighbors(const T_ZELArray<CZelVOctreeNode*>& table);
    void CreateChildren(CZelVOctree* tree);
    void DeleteChildren();

    T_ZELArray<ZelOctreeFace> m_Faces;
    // Owned: a leaf has none, an inner node all eight.
    std::unique_ptr<CZelVOctreeNode> m_pChildren[8];
    VBox m_Bounds{{0, 0, 0}, {0, 0, 0}};
    T_ZELArray<CZelVOctreeNode*> m_Neighbors[kSideCount];
    CZelVOctree* m_pOctree = nullptr;
    ZELDWORD m_nID = 0;
};

class ZEL_API CZelVOctree : public CZelVOctreeNode
{
public:
    // Nodes below the root of a read tree: deeper data is refused.
    static constexpr int kMaxReadDepth = 128;
    // The linear walk gives up after this many leaves.
    static constexpr int kMaxWalk = 1000;
    // What a build may hold, in face records: kBudgetPerFace per face of the model and
    // kBudgetSlack more, a node weighing as much as kNodeWeight records. A node whose split would
    // pass the budget stays a leaf, so no model, however its faces span, takes the build
    // further in memory or time.
    static constexpr ZELDWORD kBudgetPerFace = 16;
    static constexpr ZELDWORD kBudgetSlack = 4096;
    static constexpr ZELDWORD kNodeWeight = 8;

    // The root, ID 1; the next node takes 2.
    CZelVOctree();
    ~CZelVOctree() override;

    // Builds from the faces of the given subdivisions (those allowing ray detection) inside
    // the box; they are marked in-octree. The root splits above 32 faces when every extent is
    // above 1, other nodes from 64 faces with every extent above 20, level by level within the
    // budget; a node whose children would each hold all of its faces stays a leaf. Answers 1.
    int Build(const VTriple& minimum, const VTriple& maximum, const T_ZELArray<CZelVSubdivisionInfo*>& subdivisions);
    // Rebuilds from a stored node table (0xC0000193, or 0xC0000191 with recalculate set: no
    // neighbour lists stored, they are calculated). 0 when the data is malformed or names a
    // subdivision, partition or face that does not exist; the caller then drops the tree.
    int Build(ZELDWORD dataSize, const void* data, const ZelOctreeSubdivisionMap& subdivisions, int recalculate);
    // The octree container chunk, a new set the caller deletes; null when a face record no
    // longer belongs to its partition.
    CZelChunkSet* Save() const;

    // 1 and the nearest hit in result; 0 when nothing is hit.
    int FindClosestPolygon(const ZelFindPolyIn& query, ZelFindPolyResult& result);

    // Its faces leave every node and it is tested directly from now on.
    void DisplaceSubdivision(CZelVSubdivisionInfo* subdivision);
    // Its faces leave every node and it is no longer displaced either.
    void DeleteSubdivision(CZelVSubdivisionInfo* subdivision);
    // Tested directly (once) and marked not in-octree.
    void AddDisplacedSubdivision(CZelVSubdivisionInfo* subdivision);
    // Appended to the displaced list unchecked (the model reader's records).
    void LoadDisplacedSubdivision(CZelVSubdivisionInfo* subdivision);
    const T_ZELArray<CZelVSubdivisionInfo*>& GetDisplacedSubdivisions() const { return m_Displaced; }

    ZELDWORD GetNewNodeID() { return m_nNextID++; }

    // The leaves' cells blended over the scene (source alpha, inverse source alpha); the render
    // state is pushed before and popped after.
    void Render(CZelVideoEngine* engine);
    // A white line from start to start + 1000 × direction, then the cells the ray meets, each
    // batch flushed to the driver at once.
    void RenderPath(const VTriple& start, const VTriple& direction, CZelVideoEngine* engine);

protected:
    // Tests the node's faces; best is the best distance so far (-1: none).
    int FindClosestPolygonInNode(CZelVOctreeNode* node, const ZelFindPolyIn& query, ZelFindPolyResult& result,
                                 float& best);
    // Walks from leaf to leaf along the ray, in the order the ray crosses them, through edges
    // and corners too; a cell on no neighbour list is found from the root. 1 on a hit or once
    // the ray leaves the root's box; 0 when it cannot go on (no start leaf, no direction, too
    // many leaves), and the caller falls back to collecting the leaves.
    int ProcSubtree_Linear(const ZelFindPolyIn& query, ZelFindPolyResult& result, float& best);
    void CalculateNeighbors();

private:
    ZELDWORD m_nNextID = 2;
    T_ZELArray<CZelVSubdivisionInfo*> m_Displaced;
};
