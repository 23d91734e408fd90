// The FBX import against assimp alone, in the same run, over a skinned grid of 20,000 triangles
// (100 x 100 quads), 12 bones and a take of 400 frames:
// - import: ImportModel of the binary bytes (and the model's release) against assimp's read of
//   the same bytes with the same settings;
// - frames: the 400 frames set on the model against the same skinning (normalize mode, bone
//   matrices from the take, vertices written, normals from the centre) in a plain loop over
//   assimp's data.
// Prints the mean and worst run and the ratio of the means (targets: 1.5 and 2). Run it from the
// optimised build without sanitizers that scripts/build makes:
//   bash scripts/build && build/release/bench/zelimportfbx_bench_import [runs] [import|frames]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <assimp/config.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "bench_timing.h"
#include "fbx_fixture_writer.h"
#include "zelFBXImport.h"
#include "zelMemoryStream.h"
#include "zelVModel.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

// The fan turns each quad into two triangles of three separate corners, so 100 cells give 60,000
// indices, under the importer's 65,535 for one segment. 104 cells still fit with 64,896, while 105
// would need 66,150. Past the limit the vertex map stays empty, and the frames run would no longer
// write vertices or normals.
constexpr int kCells = 100;
constexpr int kBones = 12;
constexpr int kFrames = 400;

FbxFixture::Scene SkinnedGrid()
{
    FbxFixture::Scene scene;
    FbxFixture::Mesh mesh;
    mesh.name = "Grid";
    // Points go in row by row, so point (x, y) has index y * 101 + x, which the polygons and the
    // weights below both rely on.
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x)
            mesh.points.push_back({double(x), double(y), std::sin(x * 0.1) * 2});
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            // The corners run around the quad: the cell at (0, 0) becomes 0, 1, 102, 101.
            const int a = y * (kCells + 1) + x;
            mesh.polygons.push_back({a, a + 1, a + kCells + 2, a + kCells + 1});
        }
    scene.meshes = {mesh};
    // Bones across x; each point weighed by the two bones around it.
    const double spacing = double(kCells) / (kBones - 1);
    for (int b = 0; b < kBones; ++b)
    {
        // Twelve bones stand 100 / 11, about 9.09, apart, so the last one lands on the grid's far
        // edge.
        FbxFixture::Bone bone{"Bone" + std::to_string(b), {b * spacing, 0, 0}, 0.01 * (b % 3 + 1), {}};
        scene.bones.push_back(bone);
    }
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x)
        {
            const int point = y * (kCells + 1) + x;
            const double at = x / spacing;
            // The clamp keeps left + 1 a valid bone at the far edge. For x = 100 the position is
            // 11, left becomes 10 and f is 1, so all the weight goes to bone 11. For x = 50 the
            // position is 5.5, and bones 5 and 6 take half each.
            const int left = std::min(int(at), kBones - 2);
            const double f = at - left;
            scene.bones[std::size_t(left)].weights.push_back({point, 1 - f});
            scene.bones[std::size_t(left + 1)].weights.push_back({point, f});
        }
    scene.animationFrames = kFrames;
    return scene;
}

// The scene belongs to the importer passed in and is gone once that importer is destroyed or reads
// again.
const aiScene* ReadWithAssimp(Assimp::Importer& importer, const std::vector<std::uint8_t>& bytes)
{
    // The plug-in sets the same property before its own read; a difference here would make the two
    // sides build different node trees.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    return importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
}

// Scans the keys in order and holds the first and last values outside their range. With keys at 0
// and 10, t = 2.5 gives a blend of 0.25.
aiVector3D Lerp(const aiVectorKey* keys, unsigned n, double t, const aiVector3D& fallback)
{
    if (n == 0)
        return fallback;
    if (t <= keys[0].mTime || n == 1)
        return keys[0].mValue;
    for (unsigned k = 1; k < n; ++k)
        if (t < keys[k].mTime)
        {
            const double f = (t - keys[k - 1].mTime) / (keys[k].mTime - keys[k - 1].mTime);
            return keys[k - 1].mValue + (keys[k].mValue - keys[k - 1].mValue) * float(f);
        }
    return keys[n - 1].mValue;
}

// The plain loop: assimp's own float matrices, the channels found by name once.
struct PlainSkin
{
    // The scene, mesh, node and channel pointers are borrowed, so the importer must outlive this
    // object.
    const aiScene* scene;
    const aiMesh* mesh;
    std::vector<const aiNode*> boneNodes;
    std::vector<aiMatrix4x4> restInverse;
    // Null for a bone the take does not animate; Global then uses the node's rest transform.
    std::vector<const aiNodeAnim*> channels;
    std::vector<float> positions;
    std::vector<float> normals;

    explicit PlainSkin(const aiScene* s) : scene(s), mesh(s->mMeshes[0])
    {
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiNode* node = scene->mRootNode->FindNode(mesh->mBones[b]->mName);
            boneNodes.push_back(node);
            // With no channel the time is ignored, so this is the inverse of the rest pose.
            restInverse.push_back(Global(node, nullptr, 0).Inverse());
            const aiAnimation* take = scene->mAnimations[scene->mNumAnimations - 1];
            const aiNodeAnim* channel = nullptr;
            for (unsigned c = 0; c < take->mNumChannels; ++c)
                if (take->mChannels[c]->mNodeName == node->mName)
                    channel = take->mChannels[c];
            channels.push_back(channel);
        }
        positions.resize(3 * std::size_t(mesh->mNumVertices));
        normals.resize(positions.size());
    }

    // Samples only the node's own channel, and of that only the position keys; rotation and
    // scaling stay at rest, and the ancestors add their rest transforms.
    static aiMatrix4x4 Global(const aiNode* node, const aiNodeAnim* channel, double t)
    {
        aiMatrix4x4 local = node->mTransformation;
        if (channel != nullptr)
        {
            aiVector3D s, p;
            aiQuaternion r;
            local.Decompose(s, r, p);
            local = aiMatrix4x4(s, r, Lerp(channel->mPositionKeys, channel->mNumPositionKeys, t, p));
        }
        // Each parent multiplies from the left, so the result is root * ... * parent * local.
        for (const aiNode* up = node->mParent; up != nullptr; up = up->mParent)
            local = up->mTransformation * local;
        return local;
    }

    void Frame(double t)
    {
        // The sixteen zeros are needed because a default aiMatrix4x4 is the identity, which would
        // add itself to each sum.
        std::vector<aiMatrix4x4> sum(mesh->mNumVertices, aiMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        std::vector<float> weight(mesh->mNumVertices, 0);
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* bone = mesh->mBones[b];
            // The same product as in DeformControlPoints, less the inverse of the reference node.
            const aiMatrix4x4 move = Global(boneNodes[b], channels[b], t) * restInverse[b] * bone->mOffsetMatrix;
            for (unsigned k = 0; k < bone->mNumWeights; ++k)
            {
                const aiVertexWeight& w = bone->mWeights[k];
                aiMatrix4x4& m = sum[w.mVertexId];
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        m[i][j] += move[i][j] * w.mWeight;
                weight[w.mVertexId] += w.mWeight;
            }
        }
        aiVector3D centre(0, 0, 0);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            aiVector3D p = mesh->mVertices[v];
            // A vertex without weights keeps its rest position, which also avoids a division by
            // zero.
            if (weight[v] != 0)
                p = (sum[v] * p) / weight[v];
            positions[3 * v] = p.x;
            positions[3 * v + 1] = p.y;
            positions[3 * v + 2] = p.z;
            centre += p;
        }
        centre /= float(mesh->mNumVertices);
        // A second pass, because the centre is known only after the last vertex has been moved.
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            aiVector3D n(positions[3 * v] - centre.x, positions[3 * v + 1] - centre.y, positions[3 * v + 2] - centre.z);
            n.NormalizeSafe();
            normals[3 * v] = n.x;
            normals[3 * v + 1] = n.y;
            normals[3 * v + 2] = n.z;
        }
    }
};

// The timings are in seconds, hence the factor of 1e3. Means of 30 ms and 20 ms print a ratio of
// 1.50; the target is only printed, not enforced.
void Report(const char* what, const Timing& measured, const Timing& baseline, double target)
{
    zelBenchPrintf("%-8s plug-in mean %9.3f ms worst %9.3f ms | assimp alone mean %9.3f ms worst %9.3f ms | "
                   "ratio %.2f (target %.1f)\n",
                   what, measured.mean * 1e3, measured.worst * 1e3, baseline.mean * 1e3, baseline.worst * 1e3,
                   measured.mean / baseline.mean, target);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    zelVideoInit();
    CZelVTestEngine* engine = new CZelVTestEngine();
    const std::vector<std::uint8_t> bytes = FbxFixture::BinaryScene(SkinnedGrid());
    zelBenchPrintf("scene: %d triangles, %d bones, %d frames, %zu bytes\n", 2 * kCells * kCells, kBones, kFrames,
                   bytes.size());

    if (only.empty() || only == "import")
    {
        const Timing imported = TimeRuns(runs, [&] {
            // Each run needs a fresh stream, since the import reads it to its end. It can be
            // released before the model because the importer copies the bytes first.
            CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
            CZelObject* model = zelFBX::ImportModel(engine, stream, 0);
            stream->Release();
            if (model == nullptr)
                std::abort();
            model->Release();
        });
        const Timing read = TimeRuns(runs, [&] {
            // Built inside the timed body, so freeing the scene counts here just as the model's
            // release counts above.
            Assimp::Importer importer;
            if (ReadWithAssimp(importer, bytes) == nullptr)
                std::abort();
        });
        Report("import", imported, read, 1.5);
    }
    if (only == "import")
        return 0;

    CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 0);
    auto* model = dynamic_cast<CZelVModel*>(zelFBX::ImportModel(engine, stream, 0));
    stream->Release();
    // One run is the whole take, so a mean of 80 ms stands for 0.2 ms a frame. The import above
    // stays outside the timing.
    const Timing frames = TimeRuns(runs, [&] {
        for (int f = 0; f < kFrames; ++f)
            model->SetAnimationFrame(nullptr, float(f), 0);
    });
    Assimp::Importer importer;
    PlainSkin plain(ReadWithAssimp(importer, bytes));
    const Timing loop = TimeRuns(runs, [&] {
        // The frame number serves directly as the key time, which matches the plug-in when its
        // ticksPerFrame is 1.
        for (int f = 0; f < kFrames; ++f)
            plain.Frame(double(f));
    });
    Report("frames", frames, loop, 2.0);

    model->Release();
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    return 0;
}
