// The built-in piece models: their stand-ins, loading, stretch lists and normal corrections.
#include "TxPieceModels.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "TumbleMgr.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// Half a turn in radians: twice this goes round a full ring, and half of it is the quarter turn of
// the curved track.
constexpr float kHalfTurn = 3.14159265f;

// A triangle mesh under construction.
struct Mesh
{
    std::vector<TXVtx3> vertices;
    // The indices are 16 bits wide, so one mesh can address at most 65536 vertices. Add narrows
    // its result to that width without checking.
    std::vector<unsigned short> indices;

    unsigned short Add(const VTriple& p, const VTriple& n, float u, float v)
    {
        vertices.push_back(TXVtx3{p, n, u, v, {1, 1, 1, 1}});
        return static_cast<unsigned short>(vertices.size() - 1);
    }
    // The quad a, b, c, d with its own flat normal.
    void Quad(const VTriple& a, const VTriple& b, const VTriple& c, const VTriple& d)
    {
        // The corners are not shared with neighbouring quads; each quad adds four vertices,
        // because a vertex can carry only one normal.
        VTriple n = VecCross(VecSubtract(b, a), VecSubtract(d, a));
        VecNormalize(n);
        const unsigned short i = Add(a, n, 0, 0);
        Add(b, n, 1, 0);
        Add(c, n, 1, 1);
        Add(d, n, 0, 1);
        // The triangles run a, c, b and a, d, c, which is the reverse of the corner order the
        // normal is taken from. Change one only together with the other.
        const unsigned short quad[6] = {i, static_cast<unsigned short>(i + 2), static_cast<unsigned short>(i + 1),
                                        i, static_cast<unsigned short>(i + 3), static_cast<unsigned short>(i + 2)};
        indices.insert(indices.end(), quad, quad + 6);
    }
    void Box(const VTriple& lo, const VTriple& hi)
    {
        // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner
        // k + 4 lies above corner k. The corner order in the calls below makes each side's normal
        // point outward.
        const VTriple c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                              {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        Quad(c[0], c[1], c[2], c[3]);
        Quad(c[4], c[7], c[6], c[5]);
        Quad(c[0], c[4], c[5], c[1]);
        Quad(c[3], c[2], c[6], c[7]);
        Quad(c[0], c[3], c[7], c[4]);
        Quad(c[1], c[5], c[6], c[2]);
    }
    // The closed cross-section (z, y) pulled along x from x0 to x1.
    void Extrude(const std::vector<std::pair<float, float>>& profile, float x0, float x1)
    {
        // One quad per profile edge, with the modulo closing the last point to the first. The two
        // ends at x0 and x1 stay open. Each pair holds z first and y second, hence the swapped use
        // below.
        for (std::size_t k = 0; k < profile.size(); ++k)
        {
            const auto& p = profile[k];
            const auto& q = profile[(k + 1) % profile.size()];
            Quad({x0, p.second, p.first}, {x0, q.second, q.first}, {x1, q.second, q.first}, {x1, p.second, p.first});
        }
    }
};

// The channel's cross-section (z, y), closed along the slab's sides and base.
std::vector<std::pair<float, float>> Channel(std::initializer_list<std::pair<float, float>> half)
{
    // half runs from the rim to the middle on the +z side.
    std::vector<std::pair<float, float>> out = {{2.0f, 0.0f}, {2.0f, 1.4f}};
    for (const auto& p : half)
        out.push_back(p);
    std::vector<std::pair<float, float>> mirrored(half.begin(), half.end());
    // The mirrored half runs backwards, from the middle out to the other rim, so the outline goes
    // on in one direction. A point at z = 0 is its own mirror image and is not repeated: four
    // points ending at z = 0 give 11 in all, otherwise 12.
    for (auto it = mirrored.rbegin(); it != mirrored.rend(); ++it)
        if (it->first != 0.0f)
            out.push_back({-it->first, it->second});
    out.push_back({-2.0f, 1.4f});
    out.push_back({-2.0f, 0.0f});
    return out;
}

// Fills in the mesh and its part name for a known id. For another id it returns false and leaves
// both untouched.
bool StandInMesh(ZELDWORD id, Mesh& mesh, const char*& part)
{
    switch (id)
    {
    case kTxMeshTrackFlat:
        part = "Uncarved";
        mesh.Box({0, 0, -2}, {10, 1.4f, 2});
        return true;
    case kTxMeshTrackStraight:
        part = "FlatTrack";
        mesh.Extrude(Channel({{1.312f, 1.403f}, {1.149f, 1.120f}, {0.750f, 0.786f}, {0.260f, 0.607f}}), 0, 10);
        return true;
    case kTxMeshTrackStart:
        part = "StartTrack";
        mesh.Box({0, 0, -2}, {3.1f, 1.4f, 2});
        // The channel begins at x = 3.1, where the solid block ends, and runs to the full length
        // of 10.
        mesh.Extrude(Channel({{1.317f, 1.403f}, {1.299f, 1.335f}, {0.750f, 0.786f}, {0.0f, 0.585f}}), 3.1f, 10);
        return true;
    case kTxMeshTrackCurve:
    {
        part = "CurveTrack";
        mesh.Box({-2, -2, -2}, {2, 2, 2});
        // A quarter tube of radius 1.5 whose centre line turns by radius 2 about the edge at
        // x = z = 2, from the middle of the face z = 2 to the middle of the face x = 2.
        constexpr int kSteps = 4, kAround = 8;
        auto ring = [](int s, int a)
        {
            // t goes from 0 to a quarter turn in four steps. At s = 0 the centre is (0,0,2), at s
            // = 4 it is (2,0,0), the middles of the two open faces.
            const float t = float(s) * kHalfTurn / 2.0f / float(kSteps);
            const float f = float(a) * 2.0f * kHalfTurn / float(kAround);
            const VTriple radial{-std::cos(t), 0, -std::sin(t)};
            const VTriple centre{2 + 2 * radial.x, 0, 2 + 2 * radial.z};
            return VecAdd(centre, VecAdd(VecScale(radial, 1.5f * std::cos(f)), VTriple{0, 1.5f * std::sin(f), 0}));
        };
        for (int s = 0; s < kSteps; ++s)
            for (int a = 0; a < kAround; ++a)
                mesh.Quad(ring(s, a), ring(s + 1, a), ring(s + 1, a + 1), ring(s, a + 1));
        return true;
    }
    case kTxMeshRope:
    {
        part = "Rope";
        constexpr int kAround = 8;
        // Eight flat sides around the x axis, with radius 1 and length 2.
        for (int a = 0; a < kAround; ++a)
        {
            const float f0 = float(a) * 2.0f * kHalfTurn / float(kAround);
            const float f1 = float(a + 1) * 2.0f * kHalfTurn / float(kAround);
            const VTriple p0{0, std::cos(f0), std::sin(f0)}, p1{0, std::cos(f1), std::sin(f1)};
            mesh.Quad(p0, p1, VecAdd(p1, {2, 0, 0}), VecAdd(p0, {2, 0, 0}));
        }
        return true;
    }
    default:
        return false;
    }
}

// The model stays null until Get first loads it, and Prepare fills the stretch list at that
// moment.
struct Piece
{
    explicit Piece(ZELDWORD resource) : id(resource) {}
    ZELDWORD id;
    CZelVModel* model = nullptr;
    std::vector<ZELWORD> stretch;
};

// The order matters: StandInSource uses an entry's position here to pick its buffer in g_StandIns.
Piece g_Pieces[] = {Piece(kTxMeshRope), Piece(kTxMeshTrackStraight), Piece(kTxMeshTrackStart), Piece(kTxMeshTrackCurve),
                    Piece(kTxMeshTrackFlat)};
CTxVideoModule* g_pLoader = nullptr; // one reference while a model is cached
// Null means that CoreResourceSource is used.
TxMeshResourceSource g_pSource = nullptr;
// The stand-ins' bytes, built once per id.
std::vector<std::uint8_t> g_StandIns[5];

Piece* FindPiece(ZELDWORD id)
{
    for (Piece& piece : g_Pieces)
        if (piece.id == id)
            return &piece;
    return nullptr;
}

// The stretch threshold and normal correction of the first partition of the model's first part.
void Prepare(Piece& piece)
{
    // Cleared first, so each early return below leaves an empty list and not an old one.
    piece.stretch.clear();
    CZelVSubdivisionInfo* part = piece.model->GetFirstSubdivision();
    if (part == nullptr)
        return;
    CTxModelSubdivisionInfo info(piece.model, part->GetName(), 1);
    // A list on a device heap is read and written through its lock (read and write).
    if (!info.LockVertexBuffer(3))
        return;
    VTriple* positions = info.GetVerticesDirect();
    VTriple* normals = info.GetNormalVertsDirect();
    const ZELDWORD count = info.GetVertexCount();
    if (positions == nullptr)
    {
        // The buffer is locked by now, so this way out has to unlock it as well.
        info.UnlockVertexBuffer();
        return;
    }
    float threshold = 0.0f;
    const bool stretches =
        piece.id == kTxMeshTrackFlat || piece.id == kTxMeshTrackStraight || piece.id == kTxMeshTrackStart;
    if (piece.id == kTxMeshTrackStart)
        threshold = 9.0f;
    else
        threshold = 1.0f;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        const VTriple& p = positions[i];
        if (stretches && p.x > threshold)
            piece.stretch.push_back(static_cast<ZELWORD>(i));
        // Comes after the stretch test, so the list is complete even for a model without normals.
        if (normals == nullptr)
            continue;
        VTriple n = normals[i];
        // The new normal points from the vertex to the line y = 1.4, z = 0 above the channel. A
        // vertex at y = 0.786, z = 0.75 gets (0, 0.614, -0.75) before normalising. The z limits
        // leave out the outer sides at 2 and -2.
        if (piece.id == kTxMeshTrackStraight && p.z >= -1.7f && p.z <= 1.7f)
            n = VTriple{0, 1.4f - p.y, -p.z};
        else if (piece.id == kTxMeshTrackStart && p.z >= -1.7f && p.z <= 1.7f)
            n = VTriple{p.x > 9.0f ? 0.0f : (4.3f - p.x) / 1.2000003f, 1.4f - p.y, -p.z};
        else if (piece.id == kTxMeshTrackCurve && ((p.z >= -1.9f && p.z <= 1.8f) || (p.x >= -1.6f && p.x <= 1.6f)))
            n = VecScale(p, -1.0f);
        else
            continue;
        // Reached only by the corrected normals, whose vectors above have no fixed length. The
        // others have already gone on to the next vertex.
        VecNormalize(n);
        normals[i] = n;
    }
    info.UnlockVertexBuffer();
}

int StandInSource(ZELDWORD id, const void** data, ZELDWORD* size);

// The core's own MESH resource of the id; the stand-in when the core does not carry it.
int CoreResourceSource(ZELDWORD id, const void** data, ZELDWORD* size)
{
    std::uint32_t length = 0;
    // Zero means success, here as in the piece model sources.
    if (LoadModuleResource(id, "MESH", data, &length) == 0)
    {
        *size = length;
        return 0;
    }
    return StandInSource(id, data, size);
}

int StandInSource(ZELDWORD id, const void** data, ZELDWORD* size)
{
    // The two arrays are matched by position, so adding a piece without adding a buffer must not
    // compile.
    static_assert(sizeof(g_StandIns) / sizeof(g_StandIns[0]) == sizeof(g_Pieces) / sizeof(g_Pieces[0]));
    std::vector<std::uint8_t>* bytes = nullptr;
    for (std::size_t i = 0; i < sizeof(g_Pieces) / sizeof(g_Pieces[0]); ++i)
        if (g_Pieces[i].id == id)
            bytes = &g_StandIns[i];
    if (bytes == nullptr)
        return -1;
    // Built on the first request only. A failed build leaves the buffer empty, so the next request
    // tries again. The pointer handed out leads into the static buffer and needs no freeing.
    if (bytes->empty() && !BuildPieceModelStandIn(TumbleMgr_GetVideoModule(), id, *bytes))
        return -1;
    *data = bytes->data();
    *size = static_cast<ZELDWORD>(bytes->size());
    return 0;
}

// Loads a piece on first request and returns the same model from then on. It is shared and belongs
// to this cache, so callers must not free it, and it is gone after ReleasePieceModels.
CZelVModel* Get(ZELDWORD id)
{
    Piece* piece = FindPiece(id);
    if (piece == nullptr)
        return nullptr;
    if (piece->model != nullptr)
        return piece->model;
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    // All cached models must come from one video module, because ReleasePieceModels frees them all
    // through g_pLoader. Another module is refused until the cache has been released.
    if (video == nullptr || (g_pLoader != nullptr && g_pLoader != video))
        return nullptr;
    const void* data = nullptr;
    ZELDWORD size = 0;
    const TxMeshResourceSource source = g_pSource != nullptr ? g_pSource : CoreResourceSource;
    if (source(id, &data, &size) != 0 || data == nullptr || size == 0)
        return nullptr;
    piece->model = LoadModelFromBytes(video, data, size);
    if (piece->model == nullptr)
        return nullptr;
    // Taken only after a model has really loaded, and once for all pieces, to match the single
    // Release in ReleasePieceModels.
    if (g_pLoader == nullptr)
    {
        g_pLoader = video;
        g_pLoader->AddRef();
    }
    SetModelStatesWhite(piece->model);
    Prepare(*piece);
    return piece->model;
}

} // namespace

// Affects only pieces not yet loaded; cached models stay until ReleasePieceModels. Null goes back
// to the core's own resources.
void SetPieceModelSource(TxMeshResourceSource source)
{
    g_pSource = source;
}

bool BuildPieceModelStandIn(CTxVideoModule* video, ZELDWORD id, std::vector<std::uint8_t>& bytes)
{
    Mesh mesh;
    const char* part = nullptr;
    if (video == nullptr || !StandInMesh(id, mesh, part))
        return false;
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    if (model == nullptr)
        return false;
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, static_cast<std::uint32_t>(mesh.vertices.size()),
                                   mesh.vertices.data(), static_cast<std::uint32_t>(mesh.indices.size()),
                                   mesh.indices.data(), part, nullptr);
    std::uint32_t size = 0;
    // The first call has no buffer and only asks for the size; the second one writes the bytes.
    video->gfxSaveModel(TXMODEL_ZEL, model, nullptr, &size, 1, 0, nullptr);
    bytes.assign(size, 0);
    std::uint32_t written = size;
    if (size != 0)
        video->gfxSaveModel(TXMODEL_ZEL, model, bytes.data(), &written, 0, 0, nullptr);
    // Freed before the result is judged, so the failing path does not leak the model.
    video->gfxFreeModel(model);
    if (size == 0 || written != size)
    {
        // StandInSource takes a filled buffer as a finished one, so an incomplete result must not
        // stay in it.
        bytes.clear();
        return false;
    }
    return true;
}

CZelVModel* LoadModelFromBytes(CTxVideoModule* video, const void* data, ZELDWORD size)
{
    if (video == nullptr || data == nullptr || size == 0)
        return nullptr;
    // The stream lives on the stack and exists only for this call.
    CTxMemoryStream stream(data, size, 0);
    return static_cast<CZelVModel*>(video->gfxLoadModel(&stream, size, nullptr, TXMODEL_ZEL, 0, nullptr));
}

CZelVModel* GetRopeModel()
{
    return Get(kTxMeshRope);
}

CZelVModel* GetMarbleTrackStraightModel()
{
    return Get(kTxMeshTrackStraight);
}

CZelVModel* GetMarbleTrackStartModel()
{
    return Get(kTxMeshTrackStart);
}

CZelVModel* GetMarbleTrackCurveModel()
{
    return Get(kTxMeshTrackCurve);
}

CZelVModel* GetMarbleTrackFlatModel()
{
    return Get(kTxMeshTrackFlat);
}

// The uncarved track is the flat piece.
CZelVModel* TumbleMgr_GetUncarvedTrackModel()
{
    return Get(kTxMeshTrackFlat);
}

// Despite the similar wording this is the straight, carved piece, not kTxMeshTrackFlat.
CZelVModel* TumbleMgr_GetFlatTrackModel()
{
    return Get(kTxMeshTrackStraight);
}

CZelVModel* TumbleMgr_GetStartTrackModel()
{
    return Get(kTxMeshTrackStart);
}

CZelVModel* TumbleMgr_GetCurveTrackModel()
{
    return Get(kTxMeshTrackCurve);
}

// The list is empty until the piece's model has been fetched once, and again after
// ReleasePieceModels. The reference stays valid, also for an unknown id, because both lists are
// static.
const std::vector<ZELWORD>& GetPieceModelStretchList(ZELDWORD id)
{
    static const std::vector<ZELWORD> kNone;
    const Piece* piece = FindPiece(id);
    return piece != nullptr ? piece->stretch : kNone;
}

void ReleasePieceModels()
{
    // The models have to go before g_pLoader is released, since they are freed through it.
    // Afterwards Get may load again, also with a different video module.
    for (Piece& piece : g_Pieces)
    {
        if (piece.model != nullptr && g_pLoader != nullptr)
            g_pLoader->gfxFreeModel(piece.model);
        piece.model = nullptr;
        piece.stretch.clear();
    }
    // The stand-ins' bytes do not depend on the video module that built them.
    if (g_pLoader != nullptr)
        g_pLoader->Release();
    g_pLoader = nullptr;
}

void SetModelStatesWhite(CZelVModel* model)
{
    if (model == nullptr)
        return;
    const Color4 white{1, 1, 1, 1};
    // Changes the states of the model itself, so each user of a shared model sees the white
    // colours.
    for (CZelVStateNode* node = model->GetFirstStateNode(); node != nullptr; node = node->GetNextState())
    {
        node->SetAmbient(white);
        node->SetDiffuse(white);
        node->SetSpecular(white);
    }
}
