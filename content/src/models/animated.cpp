// The animated models: the level box (MESH 236, a 3DS file whose key-frame nodes open the lid)
// and the parrot (MESH 217, a binary FBX file with a skinned skeleton and one take of ten
// motions). Geometry comes from the kit in the engine's axes (y up, +z toward the viewer).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "TxAnimatedModels.h"
#include "TxModelKit.h"

namespace txmodel
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- the level box (3DS)

struct BoxPart
{
    const char* name;
    Mesh mesh;
    const char* material;
    bool onLid;
};

// A quad of two triangles on six vertices (left-top, left-bottom, right-top, right-bottom,
// right-top, left-bottom), at height y between x -a..a and z -b..b, facing up or down.
Mesh Picture(float a, float b, float y, bool up)
{
    Mesh m;
    const Vec3 lt{-a, y, -b}, lb{-a, y, b}, rt{a, y, -b}, rb{a, y, b};
    const Vec2 tlt{0, 1}, tlb{0, 0}, trt{1, 1}, trb{1, 0};
    m.positions = {lt, lb, rt, rb, rt, lb};
    m.uvs = {tlt, tlb, trt, trb, trt, tlb};
    const Vec3 n{0, up ? 1.0f : -1.0f, 0};
    m.normals.assign(6, n);
    if (up)
        m.indices = {0, 1, 2, 3, 4, 5};
    else
        m.indices = {0, 2, 1, 3, 5, 4};
    return m;
}

std::vector<BoxPart> BoxParts()
{
    const float w = kBoxHalfWidth, d = kBoxHalfDepth, h = kBoxBodyHeight, t = 0.08f;
    Mesh box = Box({-w, 0, -d}, {w, t, d});
    box.Append(Box({-w, t, d - t}, {w, h, d}));
    box.Append(Box({-w, t, -d}, {w, h, -d + t}));
    box.Append(Box({-w, t, -d + t}, {-w + t, h, d - t}));
    box.Append(Box({w - t, t, -d + t}, {w, h, d - t}));
    Mesh lock = Cylinder(0.06f, 0, 0.05f, 16);
    lock.RotateX(90).Translate({0, 0.62f, d + 0.03f});
    return {
        {"MainBox", box, "BoxBody", false},
        {"MainLid", Box({-w - 0.02f, h, -d - 0.02f}, {w + 0.02f, h + 0.14f, d + 0.02f}), "BoxBody", true},
        {"LidTop", Box({-w + 0.1f, h + 0.14f, -d + 0.1f}, {w - 0.1f, h + 0.2f, d - 0.1f}), "BoxBody", true},
        {"TopImg", Picture(0.75f, 0.75f, h + 0.202f, true), "BoxImage", true},
        {"InImg", Picture(0.8f, 0.8f, h - 0.002f, false), "BoxInside", true},
        {"BoxInBtm", Box({-w + t, t, -d + t}, {w - t, t + 0.01f, d - t}), "BoxFloor", false},
        {"BoxLock1", Box({-0.14f, 0.52f, d}, {0.14f, 0.76f, d + 0.03f}), "BoxLock", false},
        {"BoxLock2", Box({-0.14f, h + 0.02f, d + 0.02f}, {0.14f, h + 0.12f, d + 0.05f}), "BoxLock", true},
        {"Lock", lock, "BoxLock", false},
        {"BoxFlap", Box({-0.07f, 0.6f, d + 0.05f}, {0.07f, h + 0.08f, d + 0.08f}), "BoxLock", true},
    };
}

// The engine's (x, y, z) in the file's axes, z up: (x, -z, y).
void PutPoint(Chunk3ds& c, Vec3 p)
{
    c.F32(p.x).F32(-p.z).F32(p.y);
}

Chunk3ds Material3ds(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Chunk3ds m(0xAFFF);
    m.Add(Chunk3ds(0xA000).Str(name));
    for (std::uint16_t slot : {std::uint16_t(0xA010), std::uint16_t(0xA020)})
        m.Add(Chunk3ds(slot).Add(Chunk3ds(0x0011).U8(r).U8(g).U8(b)));
    m.Add(Chunk3ds(0xA030).Add(Chunk3ds(0x0011).U8(40).U8(40).U8(40)));
    // Opaque: a material without this chunk would be read as fully transparent.
    m.Add(Chunk3ds(0xA050).Add(Chunk3ds(0x0030).U16(0)));
    return m;
}

Chunk3ds Object3ds(const BoxPart& part)
{
    const Mesh& mesh = part.mesh;
    Chunk3ds vertices(0x4110);
    vertices.U16(std::uint16_t(mesh.positions.size()));
    for (const Vec3& p : mesh.positions)
        PutPoint(vertices, p);
    Chunk3ds uvs(0x4140);
    uvs.U16(std::uint16_t(mesh.uvs.size()));
    for (const Vec2& t : mesh.uvs)
        uvs.F32(t.u).F32(t.v);
    Chunk3ds faces(0x4120);
    const std::size_t count = mesh.TriangleCount();
    faces.U16(std::uint16_t(count));
    for (std::size_t f = 0; f < count; ++f)
        faces.U16(mesh.indices[3 * f]).U16(mesh.indices[3 * f + 1]).U16(mesh.indices[3 * f + 2]).U16(7);
    Chunk3ds group(0x4130);
    group.Str(part.material).U16(std::uint16_t(count));
    for (std::size_t f = 0; f < count; ++f)
        group.U16(std::uint16_t(f));
    faces.Add(group);
    Chunk3ds triangles(0x4100);
    triangles.Add(vertices).Add(uvs).Add(faces);
    Chunk3ds object(0x4000);
    object.Str(part.name).Add(triangles);
    return object;
}

// A track of keys at file frames (hundredths), no spline values.
Chunk3ds Track(std::uint16_t id, const std::vector<std::pair<std::uint32_t, std::vector<float>>>& keys)
{
    Chunk3ds track(id);
    track.U16(0).U32(0).U32(0).U32(std::uint32_t(keys.size()));
    for (const auto& [frame, values] : keys)
    {
        track.U32(frame).U16(0);
        for (float v : values)
            track.F32(v);
    }
    return track;
}

// The node of a part: every part is keyed at frames 0 and 0.5 (file frames 0 and 50); a lid
// part turns about the hinge on the lid's back edge, the others stay.
Chunk3ds Node3ds(const BoxPart& part, std::uint16_t nodeId)
{
    // The hinge in the file's axes: the back edge (engine z = -d - 0.02) at the lid's bottom.
    const float hinge[3] = {0, kBoxHalfDepth + 0.02f, kBoxBodyHeight};
    const float* pivot = part.onLid ? hinge : nullptr;
    const float px = pivot ? pivot[0] : 0, py = pivot ? pivot[1] : 0, pz = pivot ? pivot[2] : 0;
    Chunk3ds node(0xB002);
    node.Add(Chunk3ds(0xB030).U16(nodeId));
    node.Add(Chunk3ds(0xB010).Str(part.name).U16(0x4000).U16(0).U16(0xFFFF));
    node.Add(Chunk3ds(0xB013).F32(px).F32(py).F32(pz));
    node.Add(Track(0xB020, {{0, {px, py, pz}}, {50, {px, py, pz}}}));
    // Each rotation key turns on from the one before: the lid swings up and back about +x.
    const float open = part.onLid ? float(kLidOpenDegrees * kPi / 180.0) : 0.0f;
    node.Add(Track(0xB021, {{0, {0, 1, 0, 0}}, {50, {open, 1, 0, 0}}}));
    node.Add(Track(0xB022, {{0, {1, 1, 1}}, {50, {1, 1, 1}}}));
    return node;
}

// ---------------------------------------------------------------- the parrot (FBX)

struct Bone
{
    const char* name;
    int parent; // -1: under the scene's root
    Vec3 local; // rest translation from the parent
};

enum BoneIndex
{
    kRoot,
    kBody,
    kNeck,
    kHead,
    kBeak,
    kTail,
    kWingL,
    kWingTipL,
    kWingR,
    kWingTipR,
    kLegL,
    kLegR,
    kBoneCount
};

const Bone kBones[kBoneCount] = {
    {"root", -1, {0, 0.25f, 0}},           {"body", kRoot, {0, 0.15f, 0}},
    {"neck", kBody, {0, 0.25f, 0.02f}},    {"head", kNeck, {0, 0.13f, 0.02f}},
    {"beak", kHead, {0, -0.03f, 0.1f}},    {"tail", kRoot, {0, 0.02f, -0.14f}},
    {"wing_l", kBody, {0.16f, 0.15f, 0}},  {"wing_l_tip", kWingL, {0.26f, 0, 0}},
    {"wing_r", kBody, {-0.16f, 0.15f, 0}}, {"wing_r_tip", kWingR, {-0.26f, 0, 0}},
    {"leg_l", kRoot, {0.07f, 0, 0}},       {"leg_r", kRoot, {-0.07f, 0, 0}},
};

Vec3 RestGlobal(int bone)
{
    Vec3 at{0, 0, 0};
    for (int b = bone; b >= 0; b = kBones[b].parent)
        at = {at.x + kBones[b].local.x, at.y + kBones[b].local.y, at.z + kBones[b].local.z};
    return at;
}

struct SkinPart
{
    Mesh mesh;
    int material; // 0 body ("PARROT"), 1 wing ("PARROT_WING")
    int bone;     // the bone of every vertex, or -1 for the body's blend of root and body
};

// Wing texture coordinates: u across the wing (back to front), v from the shoulder to the tip.
void MapWing(Mesh& wing)
{
    wing.uvs.clear();
    for (const Vec3& p : wing.positions)
        wing.uvs.push_back(
            {std::clamp((p.z + 0.13f) / 0.24f, 0.0f, 1.0f), std::clamp((std::fabs(p.x) - 0.14f) / 0.54f, 0.0f, 1.0f)});
}

std::vector<SkinPart> ParrotParts()
{
    std::vector<SkinPart> parts;
    Mesh body = Sphere(1, 10, 16);
    body.Scale({0.17f, 0.26f, 0.16f}).Translate({0, 0.45f, 0});
    parts.push_back({body, 0, -1});
    parts.push_back({Cylinder(0.075f, 0.6f, 0.78f, 12), 0, kNeck});
    Mesh head = Sphere(0.12f, 8, 14);
    head.Translate({0, 0.82f, 0.04f});
    parts.push_back({head, 0, kHead});
    Mesh upper = Cone(0.045f, 0, 0.005f, 0.11f, 10);
    upper.RotateX(110).Translate({0, 0.81f, 0.14f});
    parts.push_back({upper, 0, kHead});
    Mesh lower = Cone(0.03f, 0, 0.004f, 0.07f, 8);
    lower.RotateX(120).Translate({0, 0.77f, 0.12f});
    parts.push_back({lower, 0, kBeak});
    Mesh tail = Box({-0.07f, -0.015f, -0.3f}, {0.07f, 0.015f, 0});
    tail.RotateX(-30).Translate({0, 0.3f, -0.12f});
    parts.push_back({tail, 0, kTail});
    for (int side : {1, -1})
    {
        const float s = float(side);
        Mesh leg = Cylinder(0.02f, 0.02f, 0.28f, 8);
        leg.Append(Box({-0.04f, 0, -0.03f}, {0.04f, 0.02f, 0.07f}));
        leg.Translate({0.07f * s, 0, 0});
        parts.push_back({leg, 0, side > 0 ? kLegL : kLegR});
        Mesh inner =
            Box({std::min(0.14f * s, 0.43f * s), 0.53f, -0.13f}, {std::max(0.14f * s, 0.43f * s), 0.57f, 0.11f});
        Mesh outer =
            Box({std::min(0.42f * s, 0.68f * s), 0.535f, -0.12f}, {std::max(0.42f * s, 0.68f * s), 0.565f, 0.06f});
        MapWing(inner);
        MapWing(outer);
        parts.push_back({inner, 1, side > 0 ? kWingL : kWingR});
        parts.push_back({outer, 1, side > 0 ? kWingTipL : kWingTipR});
    }
    return parts;
}

// One pose of the skeleton: Euler angles in degrees (x, then y, then z) per bone, and the root's
// rise.
struct Pose
{
    double rotation[kBoneCount][3] = {};
    double rise = 0;
};

double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// How far the wings are raised from folded (0) toward spread (75 is level), and the parts'
// offsets; every motion is written as offsets from the standing pose.
struct Motion
{
    double spread = 0, tip = 0, rise = 0, bodyPitch = 0, bodyYaw = 0, neckPitch = 0, headPitch = 0, headYaw = 0,
           beak = 0, tailPitch = 0, tailYaw = 0, legs = 0;
};

Pose PoseOf(const Motion& m)
{
    Pose p;
    constexpr double kFold = 75; // the wings' droop from level when folded
    p.rise = m.rise;
    p.rotation[kBody][0] = m.bodyPitch;
    p.rotation[kBody][1] = m.bodyYaw;
    p.rotation[kNeck][0] = m.neckPitch;
    p.rotation[kHead][0] = m.headPitch;
    p.rotation[kHead][1] = m.headYaw;
    p.rotation[kBeak][0] = m.beak;
    p.rotation[kTail][0] = m.tailPitch;
    p.rotation[kTail][1] = m.tailYaw;
    p.rotation[kWingL][2] = -kFold + m.spread;
    p.rotation[kWingR][2] = kFold - m.spread;
    p.rotation[kWingTipL][2] = -10 + m.tip;
    p.rotation[kWingTipR][2] = 10 - m.tip;
    p.rotation[kLegL][0] = m.legs;
    p.rotation[kLegR][0] = m.legs;
    return p;
}

// The flying stance with the wings' beat at phase (radians): up at 0.
Motion Flying(double phase)
{
    Motion m;
    m.spread = 75 + 40 * std::cos(phase);
    m.tip = -20 * std::sin(phase);
    m.rise = 0.15 + 0.03 * std::sin(phase);
    m.bodyPitch = 20;
    m.legs = 60;
    return m;
}

Motion Blend(const Motion& a, const Motion& b, double s)
{
    auto mix = [s](double x, double y) { return x + (y - x) * s; };
    Motion m;
    m.spread = mix(a.spread, b.spread);
    m.tip = mix(a.tip, b.tip);
    m.rise = mix(a.rise, b.rise);
    m.bodyPitch = mix(a.bodyPitch, b.bodyPitch);
    m.bodyYaw = mix(a.bodyYaw, b.bodyYaw);
    m.neckPitch = mix(a.neckPitch, b.neckPitch);
    m.headPitch = mix(a.headPitch, b.headPitch);
    m.headYaw = mix(a.headYaw, b.headYaw);
    m.beak = mix(a.beak, b.beak);
    m.tailPitch = mix(a.tailPitch, b.tailPitch);
    m.tailYaw = mix(a.tailYaw, b.tailYaw);
    m.legs = mix(a.legs, b.legs);
    return m;
}

constexpr int kFlapsInFlight = 9;

// The pose at a frame of the take; frame 0 and anything outside 1..400 stand still.
Pose PoseAt(int frame)
{
    const std::vector<ParrotMotion>& motions = ParrotMotions();
    Motion m;
    for (std::size_t i = 0; i < motions.size(); ++i)
    {
        const ParrotMotion& motion = motions[i];
        if (frame < motion.first || frame > motion.last)
            continue;
        const double t = double(frame - motion.first) / double(motion.last - motion.first);
        const double a = std::sin(kPi * t); // 0 at both ends, 1 in the middle
        switch (i)
        {
        case 0: // looks around
            m.headYaw = 35 * a;
            break;
        case 1: // nods and preens
            m.headPitch = 25 * a;
            m.neckPitch = 10 * a;
            break;
        case 2: // talks
            m.beak = 35 * a;
            m.bodyPitch = 12 * a;
            m.headPitch = -15 * a;
            break;
        case 3: // dozes: the middle is the sleeping and thinking pose
            m.headPitch = 35 * a;
            m.bodyPitch = 10 * a;
            m.tailPitch = -10 * a;
            break;
        case 4: // ruffles its wings and wags its tail
            m.spread = 35 * a;
            m.tailYaw = 20 * a;
            break;
        case 5: // sways
            m.bodyYaw = 20 * a;
            m.headYaw = -20 * a;
            m.tailYaw = -15 * a;
            break;
        case 6: // takes off into the flying stance's first beat
            m = Blend(Motion{}, Flying(0), Smooth(t));
            break;
        case 7: // flies: whole wing beats, so the last frame is the first
            m = Flying(2 * kPi * kFlapsInFlight * t);
            break;
        case 8: // lands from the flying stance
            m = Blend(Flying(0), Motion{}, Smooth(t));
            break;
        default: // reacts to a click: played forward and back, so it ends at its peak
        {
            const double up = std::sin(0.5 * kPi * t);
            m.spread = 50 * up;
            m.headPitch = -20 * up;
            m.beak = 20 * up;
            m.rise = 0.04 * up;
            break;
        }
        }
        break;
    }
    return PoseOf(m);
}

// The parrot's pictures: feather scallops in rows, the wing's tip darker toward v = 1.
Bytes Feathers(bool wing)
{
    constexpr int kSize = 64;
    std::vector<std::uint8_t> rgb(std::size_t(kSize) * kSize * 3);
    const double base[3] = {52, 170, 70};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const double v = (y + 0.5) / kSize, u = (x + 0.5) / kSize;
            const int rows = wing ? 6 : 10;
            const double fv = v * rows;
            const double fu = u * rows * 0.5 + (int(fv) % 2) * 0.5;
            const double du = fu - std::floor(fu) - 0.5, dv = fv - std::floor(fv);
            const double shade =
                0.65 + 0.35 * std::clamp(1 - std::sqrt(du * du * 4 + (dv - 0.2) * (dv - 0.2)), 0.0, 1.0);
            const double tipMix = wing ? std::clamp((v - 0.6) * 2, 0.0, 1.0) : 0.0;
            const double tipColour[3] = {40, 60, 150};
            for (int c = 0; c < 3; ++c)
            {
                const double value = (base[c] * (1 - tipMix) + tipColour[c] * tipMix) * shade;
                rgb[(std::size_t(y) * kSize + std::size_t(x)) * 3 + std::size_t(c)] =
                    std::uint8_t(std::clamp(int(std::lround(value)), 8, 255));
            }
        }
    return Bmp24(kSize, kSize, rgb);
}

using fbx::P;
using fbx::R;
using fbx::Record;
using fbx::Value;

std::vector<double> Matrix(const Vec3& t)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1};
}

} // namespace

const std::vector<ParrotMotion>& ParrotMotions()
{
    static const std::vector<ParrotMotion> motions = {
        {"idle 0", 1, 30, true},      {"idle 1", 31, 60, true},   {"idle 2", 61, 90, true},
        {"idle 3", 91, 120, true},    {"idle 4", 121, 150, true}, {"idle 5", 151, 180, true},
        {"takeoff", 181, 200, false}, {"flying", 201, 364, true}, {"landing", 365, 380, false},
        {"click", 381, 400, false},
    };
    return motions;
}

Bytes LevelBox3ds()
{
    const std::vector<BoxPart> parts = BoxParts();
    Chunk3ds editor(0x3D3D);
    editor.Add(Chunk3ds(0x3D3E).U32(3));
    editor.Add(Material3ds("BoxBody", 150, 92, 48));
    editor.Add(Material3ds("BoxLock", 214, 172, 60));
    editor.Add(Material3ds("BoxFloor", 92, 60, 40));
    editor.Add(Material3ds("BoxImage", 255, 255, 255));
    editor.Add(Material3ds("BoxInside", 232, 220, 196));
    for (const BoxPart& part : parts)
        editor.Add(Object3ds(part));
    Chunk3ds keys(0xB000);
    // The section's header: revision, file name, and the animation's length in file frames.
    keys.Add(Chunk3ds(0xB00A).U16(5).Str("LEVELBOX").U32(100));
    keys.Add(Chunk3ds(0xB008).U32(0).U32(100));
    for (std::size_t i = 0; i < parts.size(); ++i)
        keys.Add(Node3ds(parts[i], std::uint16_t(i)));
    Chunk3ds main(0x4D4D);
    main.Add(Chunk3ds(0x0002).U32(3)).Add(editor).Add(keys);
    return main.Bytes3ds();
}

Bytes ParrotFbx()
{
    using fbx::kTicksPerFrame;
    constexpr int kLastFrame = 400;
    std::vector<Record> top;
    top.push_back(
        R("FBXHeaderExtension", {}, {R("FBXHeaderVersion", {Value::I(1003)}), R("FBXVersion", {Value::I(7400)})}));
    Record settings = R("Properties70");
    settings.Add(P("UpAxis", "int", {Value::I(1)}));
    settings.Add(P("UnitScaleFactor", "double", {Value::D(1)}));
    settings.Add(P("TimeMode", "enum", {Value::I(fbx::kTimeMode30)}));
    // The span's type is given as "ULongLong" rather than "KTime": Debian's assimp (5.2) reads a
    // KTime span as a signed value and then reports no span at all; as ULongLong it reports it.
    settings.Add(P("TimeSpanStart", "ULongLong", {Value::L(1 * kTicksPerFrame)}));
    settings.Add(P("TimeSpanStop", "ULongLong", {Value::L(kLastFrame * kTicksPerFrame)}));
    top.push_back(R("GlobalSettings", {}, {R("Version", {Value::I(1000)}), settings}));

    Record objects = R("Objects");
    Record connections = R("Connections");
    // Ids are handed out in a fixed order.
    std::int64_t nextId = 100000;
    auto connect = [&](std::int64_t child, std::int64_t parent) {
        connections.Add(R("C", {Value::S("OO"), Value::L(child), Value::L(parent)}));
    };
    auto connectProperty = [&](std::int64_t child, std::int64_t parent, const char* property) {
        connections.Add(R("C", {Value::S("OP"), Value::L(child), Value::L(parent), Value::S(property)}));
    };
    auto model = [&](const std::string& name, const char* kind, std::int64_t parent, const Vec3& at) {
        const std::int64_t id = nextId++;
        Record props = R("Properties70");
        props.Add(P("Lcl Translation", "Lcl Translation", {Value::D(at.x), Value::D(at.y), Value::D(at.z)}));
        objects.Add(R("Model", {Value::L(id), Value::S("Model::" + name), Value::S(kind)},
                      {R("Version", {Value::I(232)}), props}));
        connect(id, parent);
        return id;
    };

    // The mesh: every part's corners are control points, every triangle a polygon.
    const std::vector<SkinPart> parts = ParrotParts();
    std::vector<double> points, uv;
    std::vector<std::int64_t> polygonIndex, uvIndex, materials;
    std::vector<std::vector<std::pair<std::int64_t, double>>> weights(kBoneCount);
    std::int64_t base = 0;
    for (const SkinPart& part : parts)
    {
        const Mesh& mesh = part.mesh;
        for (std::size_t v = 0; v < mesh.positions.size(); ++v)
        {
            const Vec3& p = mesh.positions[v];
            points.insert(points.end(), {double(p.x), double(p.y), double(p.z)});
            const std::int64_t index = base + std::int64_t(v);
            if (part.bone >= 0)
            {
                weights[std::size_t(part.bone)].push_back({index, 1.0});
                continue;
            }
            // The body bends between the hips (root) and the chest.
            const double chest = Smooth((double(p.y) - 0.32) / 0.1);
            if (chest < 1)
                weights[kRoot].push_back({index, 1 - chest});
            if (chest > 0)
                weights[kBody].push_back({index, chest});
        }
        for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                const std::uint16_t corner = mesh.indices[3 * t + std::size_t(k)];
                const std::int64_t index = base + corner;
                polygonIndex.push_back(k == 2 ? -index - 1 : index);
                uvIndex.push_back(std::int64_t(uv.size() / 2));
                const Vec2 c = corner < mesh.uvs.size() ? mesh.uvs[corner] : Vec2{};
                uv.insert(uv.end(), {double(c.u), double(c.v)});
            }
            materials.push_back(part.material);
        }
        base += std::int64_t(mesh.positions.size());
    }

    const std::int64_t meshModel = model("parrot_new", "Mesh", 0, {0, 0, 0});
    const std::int64_t geometryId = nextId++;
    Record geometry = R("Geometry", {Value::L(geometryId), Value::S("Geometry::parrot_new"), Value::S("Mesh")},
                        {R("Vertices", {Value::Reals(points)}), R("PolygonVertexIndex", {Value::Ints(polygonIndex)}),
                         R("GeometryVersion", {Value::I(124)})});
    geometry.Add(R("LayerElementUV", {Value::I(0)},
                   {R("Version", {Value::I(101)}), R("Name", {Value::S("map1")}),
                    R("MappingInformationType", {Value::S("ByPolygonVertex")}),
                    R("ReferenceInformationType", {Value::S("IndexToDirect")}), R("UV", {Value::Reals(uv)}),
                    R("UVIndex", {Value::Ints(uvIndex)})}));
    geometry.Add(R(
        "LayerElementMaterial", {Value::I(0)},
        {R("Version", {Value::I(101)}), R("Name", {Value::S("")}), R("MappingInformationType", {Value::S("ByPolygon")}),
         R("ReferenceInformationType", {Value::S("IndexToDirect")}), R("Materials", {Value::Ints(materials)})}));
    geometry.Add(
        R("Layer", {Value::I(0)},
          {R("Version", {Value::I(100)}),
           R("LayerElement", {}, {R("Type", {Value::S("LayerElementUV")}), R("TypedIndex", {Value::I(0)})}),
           R("LayerElement", {}, {R("Type", {Value::S("LayerElementMaterial")}), R("TypedIndex", {Value::I(0)})})}));
    objects.Add(geometry);
    connect(geometryId, meshModel);

    // Two materials, each with its picture embedded: the plug-in names a material after its
    // texture file's upper-cased base name.
    for (int wing = 0; wing < 2; ++wing)
    {
        const std::string file = wing ? "parrot_wing.bmp" : "parrot.bmp";
        const std::string name = wing ? "parrot_wing" : "parrot_body";
        const std::int64_t materialId = nextId++, textureId = nextId++, videoId = nextId++;
        Record props = R("Properties70");
        props.Add(P("DiffuseColor", "Color", {Value::D(1), Value::D(1), Value::D(1)}));
        objects.Add(R("Material", {Value::L(materialId), Value::S("Material::" + name), Value::S("")},
                      {R("Version", {Value::I(102)}), R("ShadingModel", {Value::S("lambert")}), props}));
        objects.Add(R("Texture", {Value::L(textureId), Value::S("Texture::" + name), Value::S("")},
                      {R("Type", {Value::S("TextureVideoClip")}), R("FileName", {Value::S(file)}),
                       R("RelativeFilename", {Value::S(file)})}));
        objects.Add(R("Video", {Value::L(videoId), Value::S("Video::" + name), Value::S("Clip")},
                      {R("Type", {Value::S("Clip")}), R("FileName", {Value::S(file)}),
                       R("RelativeFilename", {Value::S(file)}), R("Content", {Value::Raw(Feathers(wing != 0))})}));
        connect(materialId, meshModel);
        connectProperty(textureId, materialId, "DiffuseColor");
        connect(videoId, textureId);
    }

    // The skeleton and its skin.
    const std::int64_t skinId = nextId++;
    objects.Add(R("Deformer", {Value::L(skinId), Value::S("Deformer::Skin"), Value::S("Skin")},
                  {R("Version", {Value::I(101)})}));
    connect(skinId, geometryId);
    std::int64_t boneIds[kBoneCount] = {};
    for (int b = 0; b < kBoneCount; ++b)
    {
        boneIds[b] =
            model(kBones[b].name, "LimbNode", kBones[b].parent < 0 ? 0 : boneIds[kBones[b].parent], kBones[b].local);
        const std::int64_t clusterId = nextId++;
        std::vector<std::int64_t> indexes;
        std::vector<double> values;
        for (const auto& [index, weight] : weights[std::size_t(b)])
        {
            indexes.push_back(index);
            values.push_back(weight);
        }
        objects.Add(
            R("Deformer",
              {Value::L(clusterId), Value::S(std::string("SubDeformer::") + kBones[b].name), Value::S("Cluster")},
              {R("Version", {Value::I(100)}), R("Indexes", {Value::Ints(indexes)}),
               R("Weights", {Value::Reals(values)}), R("Transform", {Value::Reals(Matrix({0, 0, 0}))}),
               R("TransformLink", {Value::Reals(Matrix(RestGlobal(b)))})}));
        connect(clusterId, skinId);
        connect(boneIds[b], clusterId);
    }

    // One take over frames 0 to 400, a key on every frame.
    const std::int64_t stackId = nextId++, layerId = nextId++;
    Record stackProps = R("Properties70");
    stackProps.Add(P("LocalStart", "KTime", {Value::L(0)}));
    stackProps.Add(P("LocalStop", "KTime", {Value::L(kLastFrame * kTicksPerFrame)}));
    objects.Add(R("AnimationStack", {Value::L(stackId), Value::S("AnimStack::parrot"), Value::S("")}, {stackProps}));
    Record layerProps = R("Properties70");
    layerProps.Add(P("Weight", "Number", {Value::D(100)}));
    objects.Add(R("AnimationLayer", {Value::L(layerId), Value::S("AnimLayer::BaseLayer"), Value::S("")}, {layerProps}));
    connect(layerId, stackId);
    std::vector<Pose> poses;
    std::vector<std::int64_t> times;
    for (int f = 0; f <= kLastFrame; ++f)
    {
        poses.push_back(PoseAt(f));
        times.push_back(std::int64_t(f) * kTicksPerFrame);
    }
    auto curveNode = [&](std::int64_t bone, const char* property, const char* shortName, const double rest[3],
                         const std::function<double(const Pose&, int)>& value) {
        const std::int64_t nodeId = nextId++;
        Record props = R("Properties70");
        props.Add(P("d|X", "Number", {Value::D(rest[0])}));
        props.Add(P("d|Y", "Number", {Value::D(rest[1])}));
        props.Add(P("d|Z", "Number", {Value::D(rest[2])}));
        objects.Add(R("AnimationCurveNode",
                      {Value::L(nodeId), Value::S(std::string("AnimCurveNode::") + shortName), Value::S("")}, {props}));
        connect(nodeId, layerId);
        connectProperty(nodeId, bone, property);
        static const char* const kAxes[3] = {"d|X", "d|Y", "d|Z"};
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::int64_t curveId = nextId++;
            std::vector<double> values;
            for (const Pose& pose : poses)
                values.push_back(value(pose, axis));
            objects.Add(R("AnimationCurve", {Value::L(curveId), Value::S("AnimCurve::"), Value::S("")},
                          {R("Default", {Value::D(values.front())}), R("KeyVer", {Value::I(4009)}),
                           R("KeyTime", {Value::Longs(times)}), R("KeyValueFloat", {Value::Floats(values)})}));
            connectProperty(curveId, nodeId, kAxes[axis]);
        }
    };
    for (int b = 0; b < kBoneCount; ++b)
    {
        const double zero[3] = {0, 0, 0};
        curveNode(boneIds[b], "Lcl Rotation", "R", zero,
                  [b](const Pose& pose, int axis) { return pose.rotation[b][axis]; });
    }
    const double rootRest[3] = {kBones[kRoot].local.x, kBones[kRoot].local.y, kBones[kRoot].local.z};
    curveNode(boneIds[kRoot], "Lcl Translation", "T", rootRest,
              [&rootRest](const Pose& pose, int axis) { return rootRest[axis] + (axis == 1 ? pose.rise : 0.0); });

    top.push_back(objects);
    top.push_back(connections);
    return fbx::Binary(top);
}

std::vector<AnimatedModel> AllAnimatedModels()
{
    return {{"tumblemgr", 217, "fbx", ParrotFbx}, {"tumblemgr", 236, "3ds", LevelBox3ds}};
}

} // namespace txmodel
