// The model callbacks of an imported FBX scene: skinning the control points for a frame and
// writing the model's vertices and normals, the frame range, and the final release.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zelFBXImport.h"
#include "zelMath.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"
#include "zelVariant.h"

namespace zelFBX
{
namespace
{

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Null for a property that is missing or not binary, which is how the callbacks recognise a model
// that carries no FBX data.
void* GetPointer(CZelVModel* model, const char* key)
{
    CZelVariant* value = model->GetProperty(key);
    if (value == nullptr || value->GetType() != ZELVAR_BINARY)
        return nullptr;
    return const_cast<void*>(value->GetPointer());
}

// The key pair around t (both the same outside the keys) and the blend between them. Keys are
// taken in stored order; an unordered list gives some key of it, never a read past it.
template <class Key>
void Bracket(const Key* keys, unsigned count, double t, unsigned& a, unsigned& b, double& f)
{
    // Needs at least one key: with a count of 0 this would wrap around. Both callers return their
    // fallback first.
    unsigned lo = 0, hi = count - 1;
    if (t <= keys[0].mTime || count == 1)
    {
        a = b = 0;
        f = 0;
        return;
    }
    if (t >= keys[hi].mTime)
    {
        a = b = hi;
        f = 0;
        return;
    }
    // Throughout, keys[lo] is at or before t and keys[hi] is after it. With keys at 0, 10, 20, 30
    // and t = 12, the pair narrows from (0, 3) to (1, 3) to (1, 2), and the blend is 0.2.
    while (hi - lo > 1)
    {
        const unsigned mid = lo + (hi - lo) / 2;
        if (keys[mid].mTime <= t)
            lo = mid;
        else
            hi = mid;
    }
    a = lo;
    b = hi;
    const double span = keys[hi].mTime - keys[lo].mTime;
    // A span that is not above zero, NaN included, gives a blend of 0 instead of a division.
    f = span > 0 ? (t - keys[lo].mTime) / span : 0;
}

aiVector3D VectorAt(const aiVectorKey* keys, unsigned count, double t, const aiVector3D& fallback)
{
    if (count == 0)
        return fallback;
    unsigned a, b;
    double f;
    Bracket(keys, count, t, a, b, f);
    return keys[a].mValue + (keys[b].mValue - keys[a].mValue) * ai_real(f);
}

aiQuaternion RotationAt(const aiQuatKey* keys, unsigned count, double t, const aiQuaternion& fallback)
{
    if (count == 0)
        return fallback;
    unsigned a, b;
    double f;
    Bracket(keys, count, t, a, b, f);
    aiQuaternion out;
    // Spherical interpolation along the shorter arc; the result is normalised so that rounding
    // adds no scale to the matrix built from it.
    aiQuaternion::Interpolate(out, keys[a].mValue, keys[b].mValue, ai_real(f));
    return out.Normalize();
}

Matrix4 LocalMatrix(const CZelFBXManager& m, int node, double ticks)
{
    const aiNodeAnim* channel = m.channels[std::size_t(node)];
    // A node without a channel uses its matrix as it is, with no loss from taking it apart and
    // rebuilding it.
    if (channel == nullptr)
        return Matrix4::From(m.nodes[std::size_t(node)]->mTransformation);
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // The rest parts serve as fallbacks for tracks without keys: a channel with only rotation keys
    // keeps the node's own position and scaling.
    m.nodes[std::size_t(node)]->mTransformation.Decompose(scaling, rotation, position);
    position = VectorAt(channel->mPositionKeys, channel->mNumPositionKeys, ticks, position);
    rotation = RotationAt(channel->mRotationKeys, channel->mNumRotationKeys, ticks, rotation);
    scaling = VectorAt(channel->mScalingKeys, channel->mNumScalingKeys, ticks, scaling);
    const aiMatrix4x4 local = aiMatrix4x4(scaling, rotation, position);
    return Matrix4::From(local);
}

// Normalize mode: each control point becomes the weighted sum of its bones' transforms applied
// to it, divided by the sum of its weights; (sum of w·M)·p equals the sum of w·(M·p), which is
// what is accumulated. Points no bone weighs keep their values.
void DeformControlPoints(CZelFBXManager& m, const Matrix4& reference, double ticks, double* points)
{
    const std::size_t n = m.controlPointCount;
    try
    {
        // Four doubles a point: the weighted x, y, z and the sum of weights. They must start at
        // zero each frame. If the memory cannot be had, the points stay at the rest values copied
        // before this call.
        m.deformScratch.assign(4 * n, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    double* sums = m.deformScratch.data();
    const Matrix4 referenceInverse = reference.Inverse();
    for (std::size_t mesh = 0; mesh < m.meshes.size(); ++mesh)
    {
        const aiMesh* am = m.meshes[mesh];
        for (unsigned b = 0; b < am->mNumBones; ++b)
        {
            const aiBone* bone = am->mBones[b];
            const int node = m.boneNodes[mesh][b];
            // A node of -1 means that no node bears the bone's name; such a bone adds nothing.
            if (bone == nullptr || node < 0 || bone->mWeights == nullptr)
                continue;
            // (R1⁻¹ · L1) · (L0⁻¹ · R0): the link's move from its rest pose, seen from the reference.
            const Matrix4 link = referenceInverse * EvalNodeGlobalMatrix(m, node, ticks);
            // The rest global comes from the nodes' own transforms, without the take, and was
            // computed once at import.
            const Matrix4 bind = m.restGlobals[std::size_t(node)].Inverse() * Matrix4::From(bone->mOffsetMatrix);
            const Matrix4 move = link * bind;
            for (unsigned k = 0; k < bone->mNumWeights; ++k)
            {
                const aiVertexWeight& vw = bone->mWeights[k];
                const double w = vw.mWeight;
                // The vertex number comes from the file and indexes the arrays below, so it is
                // checked against the mesh. One infinite or NaN weight would spoil the point's
                // whole sum. Skipped weights stay out of the divisor too.
                if (vw.mVertexId >= am->mNumVertices || w == 0 || !std::isfinite(w))
                    continue;
                // Vertex numbers are local to a mesh, while control points run through all meshes:
                // after a first mesh of 100 vertices, vertex 7 of the second is point 107.
                const std::size_t i = m.firstControlPoint[mesh] + vw.mVertexId;
                const double* p = points + 4 * i;
                double* sum = sums + 4 * i;
                // Reads the rest point and writes only to the sums, because later bones still need
                // the point unmoved. The fourth row is left out, as the transforms are taken to be
                // affine with w = 1.
                for (int r = 0; r < 3; ++r)
                    sum[r] +=
                        w * (move.m[r][0] * p[0] + move.m[r][1] * p[1] + move.m[r][2] * p[2] + move.m[r][3] * p[3]);
                sum[3] += w;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        const double* sum = sums + 4 * i;
        // Covers points without weights and also weights that cancel out. Otherwise the division
        // makes up for weights that do not add up to 1: a sum of 3 with a total weight of 0.75
        // gives 4.
        if (sum[3] == 0)
            continue;
        double* p = points + 4 * i;
        for (int r = 0; r < 3; ++r)
            p[r] = sum[r] / sum[3];
    }
}

// Finds the buffer kept under this name or makes it on first use, so later frames allocate nothing
// here. The model's property only borrows the pointer; the manager owns the memory.
double* ControlPointBuffer(CZelVModel* model, CZelFBXManager& m, const char* name)
{
    const std::string key = std::string("FBX_ControlPoints_") + name;
    if (void* existing = GetPointer(model, key.c_str()))
        return static_cast<double*>(existing);
    std::unique_ptr<double[]> buffer(new (std::nothrow) double[4 * std::size_t(m.controlPointCount)]());
    if (!buffer)
        return nullptr;
    // Taken before the move empties the local pointer. The array itself stays in place when the
    // list of buffers grows, so the stored address remains valid.
    double* pointer = buffer.get();
    m.buffers.push_back(std::move(buffer));
    model->SetProperty(key.c_str(), CZelVariant(pointer, 0, 0));
    return pointer;
}

// Puts every point back to its rest position, so each frame is skinned from the rest pose and not
// from the previous frame's result.
void CopyControlPoints(const CZelFBXManager& m, double* points)
{
    for (std::size_t mesh = 0; mesh < m.meshes.size(); ++mesh)
    {
        const aiMesh* am = m.meshes[mesh];
        double* p = points + 4 * std::size_t(m.firstControlPoint[mesh]);
        for (unsigned v = 0; v < am->mNumVertices; ++v, p += 4)
        {
            p[0] = am->mVertices[v].x;
            p[1] = am->mVertices[v].y;
            p[2] = am->mVertices[v].z;
            p[3] = 1;
        }
    }
}

// Every partition's normals point from the centre of the model's vertices.
void PointNormalsFromCentre(CZelVModel* model, const VTriple& centre)
{
    // Walks the whole model, whichever subdivision the frame was set for, since the centre is that
    // of all mapped vertices.
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
    {
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            VTriple* positions = partition->GetOriginalVertices();
            VTriple* normals = partition->GetOriginalNormals();
            if (positions == nullptr || normals == nullptr)
                continue;
            for (ZELDWORD v = 0; v < partition->GetOriginalVtxCount(); ++v)
            {
                VTriple n{positions[v].x - centre.x, positions[v].y - centre.y, positions[v].z - centre.z};
                const float length2 = n.x * n.x + n.y * n.y + n.z * n.z;
                // A vertex at the centre, or one whose squared length overflows or is NaN, gets a
                // zero normal, because the inverse square root has no usable answer for it.
                if (length2 > 0 && std::isfinite(length2))
                {
                    const float k = InvSqrt(length2);
                    n = VTriple{n.x * k, n.y * k, n.z * k};
                }
                else
                {
                    n = VTriple{0, 0, 0};
                }
                normals[v] = n;
            }
        }
    }
}

// The name only selects the control point buffer; all mapped vertices are rewritten whichever
// subdivision is named.
void ApplyFrame(CZelVModel* model, CZelFBXManager& m, const char* name, float frame)
{
    if (m.controlPointCount == 0)
        return;
    // At 25 frames and 1000 ticks a second there are 40 ticks a frame, so frame 10 is read at tick
    // 400.
    const double ticks = double(frame) * m.ticksPerFrame;
    // Node 0 is the root, as the nodes are collected parent first.
    const Matrix4 reference = EvalNodeGlobalMatrix(m, 0, ticks);
    double* points = ControlPointBuffer(model, m, name);
    // The addresses in the map are written through below, so the model must still refer to this
    // manager's own map.
    if (points == nullptr || GetPointer(model, "KFBXZel2FBXVertexMap") != &m.vertexMap)
        return;
    CopyControlPoints(m, points);
    if (m.boneCount != 0)
        DeformControlPoints(m, reference, ticks, points);
    const ZelFBXVertexMap& map = m.vertexMap;
    // The map is empty when the import refused the geometry; the centre would then divide by zero.
    if (map.count != 0)
    {
        double sum[3] = {0, 0, 0};
        // Runs over triangle corners, not control points, so shared points count more than once in
        // the centre: a quad's four points make six corners, and two of them count twice.
        for (ZELDWORD k = 0; k < map.count; ++k)
        {
            const double* p = points + 4 * std::size_t(map.controlPointIndices[k]);
            // Points straight at the x of a vertex in a partition's original list, with y and z
            // behind it. The map holds only as long as those lists are not reallocated.
            float* out = map.vertexAddresses[k];
            for (int c = 0; c < 3; ++c)
            {
                out[c] = float(p[c]);
                // Adds the rounded float, so the centre belongs to the values actually stored,
                // while the double total keeps precision over many vertices.
                sum[c] += out[c];
            }
        }
        const VTriple centre{float(sum[0] / map.count), float(sum[1] / map.count), float(sum[2] / map.count)};
        PointNormalsFromCentre(model, centre);
    }
    model->Transform(nullptr, kIdentity, 0);
}

} // namespace

Matrix4 Matrix4::From(const aiMatrix4x4& a)
{
    Matrix4 out;
    // Each row's four values lie next to each other in assimp's matrix, so the first one's address
    // serves for the whole row. The translation ends up in column 3.
    const ai_real* rows[4] = {&a.a1, &a.b1, &a.c1, &a.d1};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = rows[r][c];
    return out;
}

// In a product A * B applied to a point, B acts first, which is why parents stand on the left
// throughout.
Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c] + m[r][3] * o.m[3][c];
    return out;
}

Matrix4 Matrix4::Inverse() const
{
    // Gauss-Jordan with partial pivoting.
    double a[4][8];
    // The left half holds the matrix and the right half the identity; the steps that turn the left
    // into the identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Written as a negation so that a NaN pivot is caught as well. A singular matrix yields a
        // default Matrix4, so callers get no sign of failure.
        if (!(std::fabs(a[pivot][col]) > 1e-300))
            return Matrix4{};
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double k = 1 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= k;
        // Clears the column above and below the pivot, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r)
        {
            if (r == col || a[r][col] == 0)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a[r][c + 4];
    return out;
}

// Nothing is cached: each call samples the node and all its ancestors again, so the cost grows
// with the depth. A parent of -1 marks the root.
Matrix4 EvalNodeGlobalMatrix(const CZelFBXManager& m, int node, double ticks)
{
    // The chain from the node up; parents come before children, so the walk ends at the root.
    Matrix4 global = LocalMatrix(m, node, ticks);
    for (int p = m.parents[std::size_t(node)]; p >= 0; p = m.parents[std::size_t(p)])
        global = LocalMatrix(m, p, ticks) * global;
    return global;
}

CZelFBXManager* GetManager(CZelVModel* model)
{
    return static_cast<CZelFBXManager*>(GetPointer(model, "KFBXManager"));
}

void OnFbxSetAnimationFrame(CZelVModel* model, const char* subdivision, float frame, bool recompute)
{
    CZelFBXManager* m = model != nullptr ? GetManager(model) : nullptr;
    // A NaN or infinite frame would spread through the key times into every vertex, so it is
    // dropped and the model keeps its last pose.
    if (m == nullptr || GetPointer(model, "KFBXScene") != m->scene || !std::isfinite(frame))
        return;
    if (subdivision != nullptr)
    {
        ApplyFrame(model, *m, subdivision, frame);
        return;
    }
    // No name means every subdivision: each is set by a call of its own under its name, and so
    // gets its own buffer.
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        OnFbxSetAnimationFrame(model, s->GetName(), frame, recompute);
}

// A model without a manager reports the range 0 to 0.
void OnFbxGetAnimationFrameRange(CZelVModel* model, float& minimum, float& maximum)
{
    const CZelFBXManager* m = model != nullptr ? GetManager(model) : nullptr;
    minimum = m != nullptr ? float(m->firstFrame) : 0;
    maximum = m != nullptr ? float(m->lastFrame) : 0;
}

// The import gave up its ownership when it stored the raw pointer in the model, so this is where
// the manager is freed. The model's other FBX pointers lead into it and must not be used
// afterwards.
void OnFbxFinalRelease(CZelVModel* model)
{
    // The manager owns the scene, the vertex map and every control point buffer.
    delete GetManager(model);
}

} // namespace zelFBX
