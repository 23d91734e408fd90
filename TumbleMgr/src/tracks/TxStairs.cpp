// Stairs: a flight of equal box-shaped steps, solid down to the ground or as slabs.
#include <cstdint>
#include <vector>

#include "../shapes/TxShapeSupport.h"
#include "TxMatrix.h"
#include "TxSubdivision.h"
#include "TxTrackSupport.h"
#include "TxTracks.h"

using namespace TxShape;

namespace
{

constexpr Color4 kNoColour{0, 0, 0, 0};
// The texture coordinates of a face's four corners, in corner order.
constexpr float kCornerU[4] = {0, 0, 1, 1};
// The corners go in zigzag order, not around the rim: u changes from corner 0 to 2 and v from 0 to
// 1. A caller's corner order therefore decides both how the texture lies and which way the
// triangles face.
constexpr float kCornerV[4] = {0, 1, 0, 1};

void Face(std::vector<TXVtx3>& out, const VTriple (&corners)[4], const VTriple& normal)
{
    for (int i = 0; i < 4; ++i)
    {
        TXVtx3 vertex{};
        vertex.pos = corners[i];
        vertex.normal = normal;
        vertex.u = kCornerU[i];
        vertex.v = kCornerV[i];
        vertex.color = kNoColour;
        out.push_back(vertex);
    }
}

} // namespace

CTxStairs::CTxStairs()
    : CTxWorldObject(nullptr, "tumblemgr.dll", "_TumbleMgr_ScriptCreate", nullptr, "_TumbleMgr_ScriptDestroy", nullptr)
{
    SetFactoryNames(this, "Stairs");
}

CTxStairs::CTxStairs(std::int32_t count, float width, float height, float length) : CTxStairs()
{
    // Stored without a rebuild: the mesh comes with the creator's RebuildMesh.
    CTxWorldObject::SetProperty("StepCount", CTxVariant(static_cast<long>(count)));
    CTxWorldObject::SetProperty("StepWidth", CTxVariant(width));
    CTxWorldObject::SetProperty("StepLength", CTxVariant(length));
    CTxWorldObject::SetProperty("StepHeight", CTxVariant(height));
    CTxWorldObject::SetProperty("StepsExtendToGround", CTxVariant(1));
    SetPropertyDisplayName("StepsExtendToGround", "Steps Extend To Ground");
}

CTxStairs::~CTxStairs()
{
    RemoveAllPolygons();
}

void CTxStairs::SetProperty(const char* name, const CTxVariant& value)
{
    CTxWorldObject::SetProperty(name, value);
    // CCWFaces is in the list because the winding is written into the indices, so changing it
    // takes a full rebuild.
    if (NameIn(name, {"StepCount", "StepWidth", "StepLength", "StepHeight", "CCWFaces", "StepsExtendToGround"}))
    {
        float m[16];
        MatCopy(m, GetMatrix());
        RebuildMesh(m);
    }
}

int CTxStairs::OnPropertyChanging(const char* name, const CTxVariant& newValue, CTxVariant& adjusted)
{
    if (!CTxObject::OnPropertyChanging(name, newValue, adjusted))
        return 0;
    if (NameIn(name, {"StepWidth", "StepLength", "StepHeight"}))
        ClampSize(adjusted, adjusted);
    else if (NameIn(name, {"StepCount"}))
        TxTrack::ClampSignedCount(adjusted, 1, adjusted);
    return 1;
}

std::int32_t CTxStairs::GetStepCount()
{
    return TxTrack::GetSignedCount(this, "StepCount");
}

void CTxStairs::SetStepCount(std::int32_t count)
{
    SetProperty("StepCount", CTxVariant(static_cast<long>(count)));
}

float CTxStairs::GetStepWidth()
{
    return TxTrack::GetPlainFloat(this, "StepWidth");
}

void CTxStairs::SetStepWidth(float width)
{
    SetProperty("StepWidth", CTxVariant(width));
}

float CTxStairs::GetStepLength()
{
    return TxTrack::GetPlainFloat(this, "StepLength");
}

void CTxStairs::SetStepLength(float length)
{
    SetProperty("StepLength", CTxVariant(length));
}

float CTxStairs::GetStepHeight()
{
    return TxTrack::GetPlainFloat(this, "StepHeight");
}

void CTxStairs::SetStepHeight(float height)
{
    SetProperty("StepHeight", CTxVariant(height));
}

bool CTxStairs::GetStepsExtendToGround()
{
    // Passes true as the default, in line with the constructor that takes sizes, which stores 1.
    return GetBoolean(this, "StepsExtendToGround", true);
}

void CTxStairs::SetStepsExtendToGround(bool extend)
{
    SetProperty("StepsExtendToGround", CTxVariant(extend ? 1 : 0));
}

// Builds the flight from -z to +z, rising from y = 0 and centred on x and z. Each step is added to
// the part separately, and placement and physics follow once at the end. Unusable sizes return
// before the old polygons are removed, so the present mesh stays.
void CTxStairs::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    const std::int32_t steps = GetStepCount();
    const float w = GetStepWidth();
    const float d = GetStepLength();
    const float h = GetStepHeight();
    const bool ground = GetStepsExtendToGround();
    // A count of 0 or less, read from a file or script past the clamp, builds nothing either.
    if (steps <= 0 || w == 0.0f || d == 0.0f || h == 0.0f)
        return;
    // Counts in 64 bits: a part past the reach of 16-bit indices is not built.
    const std::uint64_t n = std::uint64_t(steps);
    // A solid step has a tread, a riser and two sides, 16 vertices, and the flight shares one back
    // wall of 4. A slab adds its own back and bottom, making 24. Ten steps need 164 or 240.
    const std::uint64_t total = ground ? 16 * n + 4 : 24 * n;
    if (total > kTxShapeMaxVertices)
        return;
    const bool reverse = GetBoolean(this, "CCWFaces", false);

    // Taken from the old part before it is removed, then passed along with every piece added
    // below.
    CTxModelSubdivisionInfo info(this);
    RemoveAllPolygons();
    // The indices come by value, so reversing them changes only this call's copy. With a
    // reference, stepIndices would be flipped again at each step.
    auto addList = [this, &info, reverse](std::vector<TXVtx3>& vertices, std::vector<unsigned short> indices)
    {
        if (reverse)
            ReverseIndices(indices.data(), static_cast<std::uint32_t>(indices.size()));
        AddPolygon(static_cast<std::uint32_t>(vertices.size()), vertices.data(),
                   static_cast<std::uint32_t>(indices.size()), indices.data(), &info);
    };
    const std::vector<unsigned short> stepIndices = {0, 2,  1, 1, 2,  3,  4,  6,  5,  5,  6,  7,
                                                     8, 10, 9, 9, 10, 11, 12, 14, 13, 13, 14, 15};
    // The winding is the opposite of stepIndices, since the corners of the back and bottom faces
    // are listed the other way round. A new face must suit the list it is used with, or it will
    // face inward.
    const std::vector<unsigned short> quadIndices = {0, 1, 2, 1, 3, 2};
    const float x0 = -w / 2.0f;
    const float x1 = w / 2.0f;
    const float depth = float(n) * d;
    // Four steps of length 30 have a depth of 120 and run from z = -60 to 60.
    float z = -depth / 2.0f;
    float y = 0.0f;
    // The height at which a step's side faces start. It stays 0 for solid stairs, so their sides
    // reach the ground, and slabs change it from the second step on.
    float g = 0.0f;
    for (std::uint64_t i = 0; i < n; ++i)
    {
        const float top = y + h;
        const float z1 = z + d;
        std::vector<TXVtx3> step;
        step.reserve(16);
        Face(step, {{x0, top, z}, {x1, top, z}, {x0, top, z1}, {x1, top, z1}}, {0, 1, 0});
        // The riser starts at y, the top of the step before, while the sides start at g.
        Face(step, {{x0, y, z}, {x1, y, z}, {x0, top, z}, {x1, top, z}}, {0, 0, -1});
        Face(step, {{x0, g, z1}, {x0, g, z}, {x0, top, z1}, {x0, top, z}}, {-1, 0, 0});
        Face(step, {{x1, g, z}, {x1, g, z1}, {x1, top, z}, {x1, top, z1}}, {1, 0, 0});
        addList(step, stepIndices);
        if (!ground)
        {
            // From the second step on, a slab's sides reach half a step below its bottom.
            if (i + 1 < n)
                g = (float(i) + 0.5f) * h;
            // The sides of this step are already made, so the new g serves the next one. With a
            // height of 20, g becomes 10 after the first step, and the second step's sides run
            // from 10 to 40 while its bottom lies at 20.
            std::vector<TXVtx3> back;
            Face(back, {{x0, y, z1}, {x1, y, z1}, {x0, top, z1}, {x1, top, z1}}, {0, 0, 1});
            addList(back, quadIndices);
            std::vector<TXVtx3> bottom;
            Face(bottom, {{x0, y, z}, {x1, y, z}, {x0, y, z1}, {x1, y, z1}}, {0, -1, 0});
            addList(bottom, quadIndices);
        }
        y += h;
        z += d;
    }
    // Solid stairs get a single wall over the full rise at the rear, 80 high for four steps of 20,
    // in place of a back face per step. They have no bottom face.
    if (ground)
    {
        const float back = depth / 2.0f;
        const float rise = float(n) * h;
        std::vector<TXVtx3> wall;
        Face(wall, {{x0, 0, back}, {x1, 0, back}, {x0, rise, back}, {x1, rise, back}}, {0, 0, 1});
        addList(wall, quadIndices);
    }
    // Runs after the last piece is added, so that the whole flight is placed together and the
    // physics volumes are generated from all of it.
    PlaceByResetAndTransform(this, m);
    GeneratePhysicsVolumes(1);
}
