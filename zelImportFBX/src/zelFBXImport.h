// The FBX import plug-in's core: a stream read by assimp into a video-engine model whose vertices
// follow the scene's skin animation frame by frame.
//
// assimp stands in for the FBX kit. CZelFBXManager plays the kit's manager: it owns the importer
// (and through it the scene) and everything the frame callbacks need, and lives exactly as long as
// the model that carries it under "KFBXManager"; the model's final release deletes it. All of it
// runs on the thread that loads the model or sets its frames, under the video engine's rules for
// that model; nothing is shared between models.
#pragma once

#include <memory>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "zelTypes.h"

class CZelEngine;
class CZelObject;
class CZelStream;
class CZelVModel;

namespace zelFBX
{

// Kept with the model under "KFBXZel2FBXVertexMap": for model vertex k, the control point it
// shows and the address of its position among its partition's original vertices.
struct ZelFBXVertexMap
{
    ZELDWORD count = 0;
    ZELDWORD* controlPointIndices = nullptr;
    float** vertexAddresses = nullptr;
};

// A 4 × 4 matrix of doubles in assimp's layout: row-major, applied to column vectors, the
// translation in the last column.
struct Matrix4
{
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4 From(const aiMatrix4x4& a);
    Matrix4 operator*(const Matrix4& o) const;
    // The general inverse; the identity for a singular matrix.
    Matrix4 Inverse() const;
};

class CZelFBXManager
{
public:
    CZelFBXManager();
    ~CZelFBXManager();
    CZelFBXManager(const CZelFBXManager&) = delete;
    CZelFBXManager& operator=(const CZelFBXManager&) = delete;

    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* scene = nullptr;
    // The first mesh node and its meshes in the node's order (one segment each).
    const aiNode* meshNode = nullptr;
    std::vector<const aiMesh*> meshes;
    // The first control point of each mesh; control points are the meshes' vertices in turn.
    std::vector<ZELDWORD> firstControlPoint;
    ZELDWORD controlPointCount = 0;

    // Every node once, parents before children; parent -1 for the root (index 0).
    std::vector<const aiNode*> nodes;
    std::vector<int> parents;
    // The current take's channel of each node, or null.
    std::vector<const aiNodeAnim*> channels;
    // Each node's global matrix at rest (no animation).
    std::vector<Matrix4> restGlobals;
    // For each mesh, for each of its bones, the bone's node or -1 when no node has its name.
    std::vector<std::vector<int>> boneNodes;
    ZELDWORD boneCount = 0;

    // Timeline frames a second, animation ticks a frame, and the frame range.
    double framesPerSecond = 30;
    double ticksPerFrame = 1;
    int firstFrame = 0;
    int lastFrame = 0;

    // Deformation scratch of the frame callback, kept between frames: per control point the
    // weighted sum of its bones' transforms of it (x, y, z) and the sum of its weights.
    std::vector<double> deformScratch;

    ZelFBXVertexMap vertexMap;
    // The control point buffers handed out under "FBX_ControlPoints_<name>", four doubles each.
    std::vector<std::unique_ptr<double[]>> buffers;

private:
    std::unique_ptr<ZELDWORD[]> m_controlPointStorage;
    std::unique_ptr<float*[]> m_addressStorage;

public:
    // Sizes the vertex map's arrays; false when they cannot be allocated.
    bool AllocateVertexMap(ZELDWORD count);
};

// The "ImportModel" entry without the unused arguments: null engine or stream, a stream that is
// not FBX, or a scene without a usable mesh node give null.
CZelObject* ImportModel(CZelEngine* engine, CZelStream* stream, ZELDWORD size);
// "FBX Files (.fbx)|*.fbx||".
const char* GetSupportedModelFormats();

// Model callbacks installed by the import.
void OnFbxSetAnimationFrame(CZelVModel* model, const char* subdivision, float frame, bool recompute);
void OnFbxGetAnimationFrameRange(CZelVModel* model, float& minimum, float& maximum);
void OnFbxFinalRelease(CZelVModel* model);

// The manager, scene and vertex map a model carries, or null.
CZelFBXManager* GetManager(CZelVModel* model);

// The global matrix of node index at animation time ticks, from the current take.
Matrix4 EvalNodeGlobalMatrix(const CZelFBXManager& manager, int node, double ticks);

} // namespace zelFBX
