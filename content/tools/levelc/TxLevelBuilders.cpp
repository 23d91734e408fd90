// The builders: a table from builder name to the member that makes its kind, each reading its
// call's table through a checked view that refuses fields the builder does not know.
#include "TxLevelBuilders.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <strings.h>

#include <lua.hpp>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxContentPack.h"
#include "TxCords.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxPJoint.h"
#include "TxPreviewRaster.h"
#include "TxParrot.h"
#include "TxGear.h"
#include "TxParticle.h"
#include "TxResources_stdpack.h"
#include "TxScript.h"
#include "TxShapes.h"
#include "TxTracks.h"
#include "TxTriggerBox.h"
#include "TxSubdivision.h"
#include "TxUnlockItem.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelGUID.h"
#include "zelMemory.h"
#include "TxRandom.h"
#include "TxStream.h"
#include "TxZelVideoModule.h"
#include "zelVMaterial.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVTexture.h"
#include "zelVideoInit.h"

namespace
{

// The one exception type the builders throw. It does not derive from std::exception, so a handler
// for that type would not see it; TxBuildIntoLevel and TxBuildLevel catch it and turn it into
// "file:line: reason".
struct BuildError
{
    // The line of the description's call at fault, or 0 when the failure belongs to no single
    // call, such as a level that cannot be written.
    int line;
    std::string reason;
};

// Ends the build by throwing, so callers may treat the code after it as unreachable: Joint's last
// else relies on that instead of returning. The unwinding runs ~LevelBuild, which frees an owned
// level and the level's own materials. An object that has not yet joined the level lies outside
// that cleanup, which is why several steps release it first.
[[noreturn]] void Fail(int line, const std::string& reason)
{
    throw BuildError{line, reason};
}

// Used by Args::Placement to turn degrees into the radians std::cos and std::sin expect.
constexpr float kPi = 3.14159265358979f;
// A solid sphere's moment of inertia over m r^2, and the physics engine's mass per unit of "Mass".
constexpr double kSolidSphere = 0.4;
constexpr double kEngineMassUnits = 100.0;

// ---- the properties a description may set ----

enum class PropType
{
    // SetProperties stores this as the int 1 or 0. A description may write true, false or a
    // number, where 0 means false and other numbers mean true.
    Bool,
    Long,
    Float,
    Text,
    // Stored as 12 bytes of binary data, three floats. SetProperties recognises an object's
    // existing vector by that length.
    Vec3,
};

// One row of the whitelist below: a name compared exactly, and the type to store when the object
// itself gives no hint.
struct PropEntry
{
    const char* name;
    PropType type; // used when the object has no value of its own yet
};

// The properties the core reads of a level, group or placed object. Any other name is refused.
constexpr PropEntry kProperties[] = {
    {"Active", PropType::Bool},
    {"AllowAutoSaves", PropType::Bool},
    {"AllowParrotSquawking", PropType::Bool},
    {"AllowStacking", PropType::Bool},
    {"AllowTiling", PropType::Bool},
    {"AutoCameraChaseFaceCenter", PropType::Bool},
    {"CCWFaces", PropType::Bool},
    {"CircuitPower", PropType::Float},
    {"CollisionSound", PropType::Text},
    {"Conductive", PropType::Bool},
    {"DefaultSpeedMultiplier", PropType::Float},
    {"DefaultSpinDegreeSnap", PropType::Float},
    {"DefaultSpinSpeedMultiplier", PropType::Float},
    {"Description", PropType::Text},
    {"DisplayName", PropType::Text},
    {"DominoCollisions", PropType::Bool},
    {"DominoFallCenterCheckpoint", PropType::Text},
    {"DominoMaterialOverride", PropType::Text},
    {"Elasticity", PropType::Float},
    {"EnableLightMapping", PropType::Bool},
    {"EndAngle", PropType::Float},
    {"Filet", PropType::Float},
    {"FlipNormals", PropType::Bool},
    {"FogDensity", PropType::Float},
    {"FogEnable", PropType::Bool},
    {"FogEnd", PropType::Float},
    {"FogStart", PropType::Float},
    {"FreezeOnStart", PropType::Bool},
    {"FullCameraDuration", PropType::Float},
    {"Height", PropType::Float},
    {"HoleRadius", PropType::Float},
    {"ImmediateCameraJump", PropType::Bool},
    {"InnerRadius", PropType::Float},
    {"Instance", PropType::Text}, // the body type by name: "Interactive", "Immobile" or "Scenic"
    {"Iterations", PropType::Long},
    // Moments of inertia about the object's axes, in the physics engine's units (its mass is 100
    // times "Mass"); without them each is the width of the object's bounds along x.
    {"Ixx", PropType::Float},
    {"Iyy", PropType::Float},
    {"Izz", PropType::Float},
    {"JournalName", PropType::Text},
    {"KineticFriction", PropType::Float},
    {"LaserBehavior", PropType::Text},
    {"Length", PropType::Float},
    {"LinearChaseCamera", PropType::Long},
    {"LoseGameTimer", PropType::Float},
    {"LowerWidth", PropType::Float},
    {"Mass", PropType::Float},
    {"MaxCollisions", PropType::Long},
    {"MaxLength", PropType::Float},
    {"MaxReflections", PropType::Long},
    {"MinimumRestTime", PropType::Float},
    {"MotionSound", PropType::Text},
    {"NeedsRescuing", PropType::Long},
    {"OptimizeFaces", PropType::Bool},
    {"OuterRadius", PropType::Float},
    {"ParticleIntensity", PropType::Float},
    {"PrimaryBtnInfo", PropType::Text},
    {"Proj0", PropType::Vec3},
    {"Proj1", PropType::Vec3},
    {"Proj2", PropType::Vec3},
    {"Radius", PropType::Float},
    {"RelatedCamera", PropType::Text},
    {"RescueCam", PropType::Long},
    {"SecondaryBtnInfo", PropType::Text},
    {"SelfIlluminate", PropType::Bool},
    {"Sides", PropType::Long},
    {"SmartSnappable", PropType::Bool},
    {"SmartSnapDistance", PropType::Float},
    {"StartAngle", PropType::Float},
    {"StaticFriction", PropType::Float},
    {"StepCount", PropType::Long},
    {"StepHeight", PropType::Float},
    {"StepLength", PropType::Float},
    {"StepWidth", PropType::Float},
    {"StepsExtendToGround", PropType::Bool},
    {"SummaryInfo", PropType::Text},
    {"Terminal", PropType::Bool},
    {"Thickness", PropType::Float},
    {"ToothArc", PropType::Float},
    {"ToothCount", PropType::Long},
    {"Up", PropType::Vec3},
    {"UpperWidth", PropType::Float},
    {"ViewOnly", PropType::Bool},
    {"Visible", PropType::Bool},
    {"Width", PropType::Float},
    {"Wind_LinAtten", PropType::Float},
    {"Wind_R", PropType::Float},
};

// A linear, case-sensitive search: "mass" does not match "Mass". Null means the name is not on the
// whitelist, which SetProperties reports as a failure. The result points into a static table, so
// it stays valid.
const PropEntry* FindProperty(const std::string& name)
{
    for (const PropEntry& entry : kProperties)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// ---- reading a call's table ----

class Args
{
public:
    // The check runs before any field is read, so a misspelt field stops the build instead of
    // being ignored. Each builder therefore has to list every field it reads, including those read
    // for it by shared steps such as SetProperties ("properties"), JoinGroup ("group") and
    // AddScripts ("scripts").
    Args(const TxBuilderCall& call, std::initializer_list<const char*> allowed) : m_Call(call)
    {
        for (const auto& [key, value] : call.args.fields)
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) == allowed.end())
                Fail(call.line, call.builder + " has no field '" + key + "'");
        // Entries without a key are refused as well: box{"a"} fails here rather than passing as a
        // box without a name.
        if (!call.args.items.empty())
            Fail(call.line, call.builder + " takes named fields only");
    }

    int Line() const { return m_Call.line; }
    const std::string& Builder() const { return m_Call.builder; }
    // An absent field comes back as a nil value rather than as an error, and Has and the typed
    // readers below decide on that nil. The result is a reference into the call's table, not a
    // copy.
    const TxLuaValue& Raw(const char* name) const { return m_Call.args.Field(name); }
    bool Has(const char* name) const { return !Raw(name).IsNil(); }

    // The type must match exactly: a number is not converted to text. "Required" means present,
    // not non-empty, so name = "" gets through here and it is Claim that refuses an empty object
    // name.
    std::string Text(const char* name, bool required = false, const std::string& fallback = "") const
    {
        const TxLuaValue& value = Raw(name);
        if (value.IsNil())
        {
            if (required)
                Fail(Line(), Builder() + " needs '" + name + "'");
            return fallback;
        }
        if (value.kind != TxLuaValue::Kind::String)
            Fail(Line(), Builder() + ": '" + name + "' must be a string");
        return value.text;
    }
    // Checks presence and type and nothing else. Whole-number and range rules sit with the
    // callers, for example 'quantity' from 1 to 999 in Toy.
    double Number(const char* name, double fallback, bool required = false) const
    {
        const TxLuaValue& value = Raw(name);
        if (value.IsNil())
        {
            if (required)
                Fail(Line(), Builder() + " needs '" + name + "'");
            return fallback;
        }
        if (value.kind != TxLuaValue::Kind::Number)
            Fail(Line(), Builder() + ": '" + name + "' must be a number");
        return value.number;
    }
    // Takes exactly three positional numbers and no named fields, so {x = 1, y = 2, z = 3} is
    // refused. The second argument is just the label for the message, which lets SetProperties
    // pass "property 'Up'" where Vec3 passes the field name.
    VTriple Vector(const TxLuaValue& value, const std::string& what) const
    {
        if (!value.IsTable() || value.items.size() != 3 || !value.fields.empty())
            Fail(Line(), Builder() + ": '" + what + "' must be {x, y, z}");
        float xyz[3];
        for (int i = 0; i < 3; ++i)
        {
            if (value.items[i].kind != TxLuaValue::Kind::Number)
                Fail(Line(), Builder() + ": '" + what + "' must be {x, y, z}");
            xyz[i] = float(value.items[i].number);
        }
        return VTriple{xyz[0], xyz[1], xyz[2]};
    }
    // The fallback is used when the field is absent; a field that is present but malformed fails
    // in Vector and does not fall back.
    VTriple Vec3(const char* name, const VTriple& fallback, bool required = false) const
    {
        if (!Has(name))
        {
            if (required)
                Fail(Line(), Builder() + " needs '" + name + "'");
            return fallback;
        }
        return Vector(Raw(name), name);
    }
    // The placement: `matrix` (16 numbers) or `at` and `turn` (degrees about the vertical axis).
    void Placement(float m[16]) const
    {
        if (Has("matrix"))
        {
            const TxLuaValue& value = Raw("matrix");
            // The 16 numbers are taken as they stand, in rows with the position in elements 12 to
            // 14. A matrix already says where the object is and how it is turned, so 'at' or
            // 'turn' beside it would be ambiguous and is refused.
            if (!value.IsTable() || value.items.size() != 16 || Has("at") || Has("turn"))
                Fail(Line(), Builder() + ": 'matrix' must be 16 numbers, given instead of 'at' and 'turn'");
            for (int i = 0; i < 16; ++i)
            {
                if (value.items[i].kind != TxLuaValue::Kind::Number)
                    Fail(Line(), Builder() + ": 'matrix' must be 16 numbers");
                m[i] = float(value.items[i].number);
            }
            return;
        }
        const VTriple at = Vec3("at", VTriple{0, 0, 0});
        // With turn = 90 the cosine is about 0 and the sine 1, so the right row becomes (0, 0, -1)
        // and the ahead row (1, 0, 0): the object's +z side now faces world +x. Without 'at' and
        // 'turn' the result is the identity matrix.
        const float turn = float(Number("turn", 0.0)) * kPi / 180.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        // Adding 0 turns a negative zero (no turn) into the zero the other rows hold.
        const float rows[16] = {c, 0, -s + 0.0f, 0, 0, 1, 0, 0, s, 0, c, 0, at.x, at.y, at.z, 1};
        std::memcpy(m, rows, sizeof(rows));
    }
    // A camera's frame from `eye` looking at `look`: right, up, ahead, position (rows).
    void CameraFrame(float m[16]) const
    {
        // Both points are required, so the zero vectors passed as fallbacks are not used.
        const VTriple eye = Vec3("eye", VTriple{0, 0, 0}, true);
        const VTriple look = Vec3("look", VTriple{0, 0, 0}, true);
        VTriple f{look.x - eye.x, look.y - eye.y, look.z - eye.z};
        const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        // With the two points equal there is no direction to look in, and the division by length
        // below would give values that are not numbers.
        if (length <= 0.0f)
            Fail(Line(), Builder() + ": 'eye' and 'look' must differ");
        f = VTriple{f.x / length, f.y / length, f.z / length};
        VTriple up{0, 1, 0};
        // A view almost straight up or down is nearly parallel to the y axis, and the cross
        // product below would shrink towards zero. The z axis then takes its place: looking
        // straight down, ahead = (0, -1, 0), gives right = (1, 0, 0) and up = (0, 0, 1).
        if (std::fabs(f.y) > 0.999f)
            up = VTriple{0, 0, 1};
        // right = up x ahead, then up = ahead x right.
        VTriple r{up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x};
        const float rl = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        // The starting up vector need not be perpendicular to ahead, so their cross product can be
        // shorter than 1: a view pitched 60 degrees gives 0.5. It must be scaled here; the up
        // computed next from two perpendicular unit vectors already has length 1.
        r = VTriple{r.x / rl, r.y / rl, r.z / rl};
        up = VTriple{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
        const float rows[16] = {r.x, r.y, r.z, 0, up.x, up.y, up.z, 0, f.x, f.y, f.z, 0, eye.x, eye.y, eye.z, 1};
        std::memcpy(m, rows, sizeof(rows));
    }
    // An absent field gives an empty list, not a failure. The order and any repeated names are
    // kept as written, which matters for the solution's "order".
    std::vector<std::string> Names(const char* name) const
    {
        std::vector<std::string> names;
        const TxLuaValue& value = Raw(name);
        if (value.IsNil())
            return names;
        if (!value.IsTable() || !value.fields.empty())
            Fail(Line(), Builder() + ": '" + name + "' must be a list of names");
        for (const TxLuaValue& item : value.items)
        {
            if (item.kind != TxLuaValue::Kind::String)
                Fail(Line(), Builder() + ": '" + name + "' must be a list of names");
            names.push_back(item.text);
        }
        return names;
    }

private:
    // A reference, not a copy: the call must outlive this view. Sky and SolutionCall build calls
    // of their own and keep them in locals for as long as they are read.
    const TxBuilderCall& m_Call;
};

// ---- the compiled solution ----

struct SolutionAction
{
    std::string kind; // place, move, turn, push
    double time = 0.0;
    // What the name refers to depends on the kind: a toy for place, an object for move and turn, a
    // domino for push. It is kept as text here and looked up by WriteSolution once everything has
    // been built.
    std::string target;
    // Used by place, move and turn as the placement to reach; a push uses the direction below and
    // leaves this zero.
    float matrix[16] = {};
    VTriple direction{};
};

struct Solution
{
    // Set by the solution{} call. While it is false the values below mean nothing: WriteSolution
    // returns after its header without reading them.
    bool present = false;
    int line = 0;
    double settle = 1.0;
    double limit = 60.0;
    int pushes = 1;
    std::vector<SolutionAction> actions;
    std::vector<std::string> order;
    std::string rescue;
};

// Where an object stands: its placement (rows: right, up, ahead, position; points as row vectors)
// and its bounds' centre in the world.
struct Standing
{
    float matrix[16] = {};
    VTriple centre{};
    // The same object placed at to: its centre keeps its place in the object's own frame.
    Standing MovedTo(const float to[16]) const
    {
        // The centre in the object's frame: (centre - position) times the transpose of the rows.
        const float d[3] = {centre.x - matrix[12], centre.y - matrix[13], centre.z - matrix[14]};
        float local[3];
        for (int axis = 0; axis < 3; ++axis)
            local[axis] = d[0] * matrix[axis * 4] + d[1] * matrix[axis * 4 + 1] + d[2] * matrix[axis * 4 + 2];
        // The transpose undoes the placement as long as its rows are unit length and
        // perpendicular. Example with unturned placements: an object at (1, 0, 0) with its centre
        // at (1, 2, 0) has the local centre (0, 2, 0); placed at (5, 0, 0), its centre becomes (5,
        // 2, 0).
        Standing moved;
        std::memcpy(moved.matrix, to, sizeof(moved.matrix));
        float world[3];
        for (int c = 0; c < 3; ++c)
            world[c] = local[0] * to[c] + local[1] * to[4 + c] + local[2] * to[8 + c] + to[12 + c];
        moved.centre = VTriple{world[0], world[1], world[2]};
        return moved;
    }
};

// Reads the object as it was built. WriteSolution calls this for an object's first action; later
// placements are worked out with MovedTo, since the object in the level is not moved.
Standing StartPlacement(CTxWorldObject* object)
{
    Standing start;
    object->GetWorldMatrix(start.matrix);
    start.centre = object->GetCenter();
    return start;
}

// Nine significant digits are enough to read a float back to the same bits: 0.1f is written as
// 0.100000001, and 1.0 simply as 1. The longest result, with sign, point and exponent, fits well
// within the 40 characters.
std::string Number9(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// ---- the build ----

// The kinds the core's script factory makes, by builder name.
struct FactoryKind
{
    const char* builder;
    const char* createName;
    std::uint32_t hint; // the hint the level files it under
};

// How long the core's built-in length pieces (flat, straight, start) are before they are stretched.
constexpr float kTrackPieceModelLength = 10.0f;

// A row here is enough to offer a builder, since LevelBuild::Table adds each one and points it at
// Factory. A builder name must not repeat one of Table's own entries, because the row would
// replace that entry. The hint also steers Factory: it decides which kinds get a model of their
// own.
constexpr FactoryKind kFactoryKinds[] = {
    {"box", "CreateTxBox", TX_HINT_WORLD_OBJECT},
    {"cage", "CreateTxParrotCage", TX_HINT_WORLD_OBJECT},
    {"cage_door", "CreateTxParrotCageDoor", TX_HINT_WORLD_OBJECT},
    {"chamfer_box", "CreateTxChamferBox", TX_HINT_WORLD_OBJECT},
    {"cylinder", "CreateTxCylinder", TX_HINT_WORLD_OBJECT},
    {"ellipse", "CreateTxEllipse", TX_HINT_WORLD_OBJECT},
    {"emitter", "CreateTxParticleEmitter", TX_HINT_PARTICLE_EMITTER},
    {"gear", "CreateTxGear", TX_HINT_WORLD_OBJECT},
    {"gear_socket", "CreateTxGearSocket", TX_HINT_GEAR_SOCKET},
    {"incline", "CreateTxIncline", TX_HINT_WORLD_OBJECT},
    {"laser", "CreateTxLaser", TX_HINT_LASER},
    {"perch", "CreateTxParrotPerch", TX_HINT_WORLD_OBJECT},
    {"pipe", "CreateTxPipe", TX_HINT_WORLD_OBJECT},
    {"plane", "CreateTxPlane", TX_HINT_WORLD_OBJECT},
    {"sphere", "CreateTxSphere", TX_HINT_WORLD_OBJECT},
    {"stairs", "CreateTxStairs", TX_HINT_WORLD_OBJECT},
    {"track_curve", "CreateTxMarbleTrackCurve", TX_HINT_WORLD_OBJECT},
    {"track_flat", "CreateTxMarbleTrackFlat", TX_HINT_WORLD_OBJECT},
    {"track_start", "CreateTxMarbleTrackStart", TX_HINT_WORLD_OBJECT},
    {"track_straight", "CreateTxMarbleTrackStraight", TX_HINT_WORLD_OBJECT},
    {"trigger", "CreateTxTriggerBox", TX_HINT_TRIGGER_BOX},
    {"wedge", "CreateTxWedge", TX_HINT_WORLD_OBJECT},
};

// Factory uses the result without testing it for null. That holds because Table sends it just the
// names in this array, and Sky calls it with "sphere".
const FactoryKind* FindFactoryKind(const std::string& builder)
{
    for (const FactoryKind& kind : kFactoryKinds)
        if (builder == kind.builder)
            return &kind;
    return nullptr;
}

// What the preview picture is drawn from, in level units: the floor and block rectangles, the
// placed shapes and dominoes as oriented boxes, the parrots as points.
struct PreviewInputs
{
    struct Box
    {
        float matrix[16];
        VTriple lower; // in the box's own frame
        VTriple upper;
    };
    std::vector<Box> floors;
    std::vector<Box> shapes;
    std::vector<Box> dominoes;
    std::vector<VTriple> parrots;
};

class LevelBuild
{
public:
    // Keeps a reference to the input, so the input has to live as long as the build does.
    LevelBuild(const TxLevelBuildInput& input) : m_Input(input) {}
    // Runs after success and during a failure's unwinding alike. A level handed in through RunInto
    // is not owned and stays untouched here; one made by Run is destroyed. The materials are
    // released afterwards, giving back the one reference Material kept for each.
    ~LevelBuild()
    {
        if (m_bOwnsLevel && m_pLevel != nullptr)
            TumbleMgr_DestroyObject(m_pLevel);
        for (auto& entry : m_Materials)
            entry.second->Release();
    }

    // A new level of the description's, saved into out.
    void Run(const std::vector<TxBuilderCall>& calls, TxCompiledLevel& out);
    // The objects made in the caller's level, which is neither saved nor given its level texts
    // unless the description calls level{}.
    void RunInto(const std::vector<TxBuilderCall>& calls, CDominoSet* level);

    using Member = void (LevelBuild::*)(const TxBuilderCall&);
    // Static, so that TxLevelBuilderNames can list the builders without making a build.
    static const std::map<std::string, Member>& Table();

private:
    // builders
    void Level(const TxBuilderCall& call);
    void Domino(const TxBuilderCall& call);
    void Floor(const TxBuilderCall& call);
    void Factory(const TxBuilderCall& call);
    void Sky(const TxBuilderCall& call);
    void CordPoint(const TxBuilderCall& call);
    void Cord(const TxBuilderCall& call);
    void Joint(const TxBuilderCall& call);
    void CameraPoint(const TxBuilderCall& call);
    void Parrot(const TxBuilderCall& call);
    void Light(const TxBuilderCall& call);
    void Group(const TxBuilderCall& call);
    void Material(const TxBuilderCall& call);
    void Toy(const TxBuilderCall& call);
    void Unlock(const TxBuilderCall& call);
    CTxUnlockItem* UnlockFromPack(const Args& args);
    void Script(const TxBuilderCall& call);
    void SolutionCall(const TxBuilderCall& call);

    // shared steps
    void Claim(const std::string& name, int line);
    void SetProperties(CTxObject* object, const Args& args);
    // The track piece's part of the level's model, made as the core makes it; fails (releasing the
    // piece) when the piece's properties build none.
    void BuildTrackMesh(CTxMarbleTrack* track, const TxBuilderCall& call);
    void SetSolidInertia(CTxWorldObject* object, const Args& args);
    void AddScripts(CTxWorldObject* object, CTxWorldObjectGroup* group, const Args& args);
    void AddScript(CTxWorldObject* object, CTxWorldObjectGroup* group, const std::string& name, const std::string& text,
                   int line);
    CTxWorldObjectGroup* EnsureGroup(const std::string& name);
    void JoinGroup(CTxWorldObject* object, const Args& args);
    CTxWorldObject* Named(const std::string& name, int line, const std::string& what);
    CZelVMaterial* PackMaterial(const std::string& name, int line);
    void ApplyMaterial(CTxWorldObject* object, CZelVMaterial* material, int line);
    zelGUID NameGUID(const std::string& kind, const std::string& name) const;
    void TakeOutGroup(CTxWorldObjectGroup* group, int line);
    void BuildAll(const std::vector<TxBuilderCall>& calls);
    void ResolveNeighbours();
    std::string WriteSolution();
    void AttachPreview();
    void Save(TxCompiledLevel& out);

    const TxLevelBuildInput& m_Input;
    // Set by Run or RunInto before the first builder is called; the builders use it without a null
    // test.
    CDominoSet* m_pLevel = nullptr;
    bool m_bOwnsLevel = false;
    // Goes into each GUID that NameGUID makes, so it has to be set before the calls run. Renaming
    // the level here or in the description gives its toys, unlock items and own materials other
    // GUIDs.
    std::string m_LevelName;
    bool m_LevelSeen = false;
    // Every object name, ignoring case as the level's lookup does, with the line that made it.
    std::map<std::string, int> m_Names;
    // Borrowed pointers: the level holds the references. Floors, blocks, factory objects, cord
    // points, cords, parrots and named camera points are entered here. Dominoes and joints are
    // not, so Named does not find them.
    std::map<std::string, CTxWorldObject*> m_Objects; // by exact name
    // Kept as IDs because both neighbour links and the solution text refer to a domino by number.
    // Unnamed dominoes are not entered.
    std::map<std::string, std::int32_t> m_Dominoes;   // domino name -> id
    std::map<std::string, VTriple> m_DominoCentres;   // domino name -> centre where placed
    // Each checkpoint's key, eye and centre, in the order of the level's text.
    struct CheckpointView
    {
        unsigned char key;
        VTriple eye, centre;
    };
    std::vector<CheckpointView> m_CheckpointViews;
    // Each domino with the names it listed and the line of its call. The names wait here until all
    // calls have run, so a domino may list one that is made later.
    std::vector<std::pair<CTxDomino*, std::pair<std::vector<std::string>, int>>> m_Neighbours;
    std::map<std::string, CTxWorldObjectGroup*> m_Groups;
    // Each toy's GUID, which a "place" action in the solution text carries in place of the toy's
    // name.
    std::map<std::string, zelGUID> m_Toys;
    std::map<std::string, CZelVMaterial*> m_Materials; // the level's own, by name (one reference each)
    // Consulted for the solution's 'rescue', which has to name a parrot and not some other object.
    std::set<std::string> m_Parrots;
    Solution m_Solution;
    PreviewInputs m_Preview;
};

const std::map<std::string, LevelBuild::Member>& LevelBuild::Table()
{
    // Built on first use and shared from then on. Several names lead to one member, and such a
    // member reads call.builder to tell them apart: Floor checks for "block", CordPoint for
    // "rope_point", Cord for "rope".
    static const std::map<std::string, Member> table = [] {
        std::map<std::string, Member> t = {
            {"level", &LevelBuild::Level},
            {"domino", &LevelBuild::Domino},
            {"floor", &LevelBuild::Floor},
            {"block", &LevelBuild::Floor},
            {"rope_point", &LevelBuild::CordPoint},
            {"wire_point", &LevelBuild::CordPoint},
            {"rope", &LevelBuild::Cord},
            {"wire", &LevelBuild::Cord},
            {"joint", &LevelBuild::Joint},
            {"checkpoint", &LevelBuild::CameraPoint},
            {"hint", &LevelBuild::CameraPoint},
            {"objective", &LevelBuild::CameraPoint},
            {"flyby", &LevelBuild::CameraPoint},
            {"chase", &LevelBuild::CameraPoint},
            {"overhead", &LevelBuild::CameraPoint},
            {"parrot", &LevelBuild::Parrot},
            {"light", &LevelBuild::Light},
            {"group", &LevelBuild::Group},
            {"material", &LevelBuild::Material},
            {"toy", &LevelBuild::Toy},
            {"unlock", &LevelBuild::Unlock},
            {"script", &LevelBuild::Script},
            {"solution", &LevelBuild::SolutionCall},
            {"sky", &LevelBuild::Sky},
        };
        for (const FactoryKind& kind : kFactoryKinds)
            t[kind.builder] = &LevelBuild::Factory;
        return t;
    }();
    return table;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void LevelBuild::Claim(const std::string& name, int line)
{
    if (name.empty())
        Fail(line, "an object needs a name");
    const auto [at, added] = m_Names.emplace(Lower(name), line);
    if (!added)
        Fail(line, "duplicate object name '" + name + "' (first made on line " + std::to_string(at->second) + ")");
}

// Matches the exact spelling, although Claim ignores case. While calls are still running it finds
// just what earlier calls made, so a joint, a cord or a script has to come after the objects it
// names. The last argument begins the error message.
CTxWorldObject* LevelBuild::Named(const std::string& name, int line, const std::string& what)
{
    const auto found = m_Objects.find(name);
    if (found == m_Objects.end())
        Fail(line, what + " names no object '" + name + "'");
    return found->second;
}

void LevelBuild::SetProperties(CTxObject* object, const Args& args)
{
    const TxLuaValue& table = args.Raw("properties");
    if (table.IsNil())
        return;
    if (!table.IsTable() || !table.items.empty())
        Fail(args.Line(), args.Builder() + ": 'properties' must be a table of names");
    // Properties are applied one at a time, and a bad one stops the build with those before it
    // already set. Setting one can have effects at once: the shapes build their meshes from these
    // values, which is why Factory gives an object its model and matrix before calling this.
    for (const auto& [name, value] : table.fields)
    {
        const PropEntry* entry = FindProperty(name);
        if (entry == nullptr)
            Fail(args.Line(), "unknown property '" + name + "'");
        // The object's own value decides the stored type; the whitelist's type otherwise.
        const CTxVariant* current = object->GetProperty(name.c_str());
        PropType type = entry->type;
        if (current != nullptr)
            switch (current->GetType())
            {
            case TXVAR_BOOL: type = PropType::Bool; break;
            case TXVAR_LONG: type = PropType::Long; break;
            case TXVAR_FLOAT: type = PropType::Float; break;
            case TXVAR_BINARY:
                // Binary data of another length is not a vector. It keeps the whitelist's type, as
                // do variant types not listed here.
                if (current->GetLength() == 12)
                    type = PropType::Vec3;
                break;
            case TXVAR_STRING: type = PropType::Text; break;
            default: break;
            }
        const std::string where = "property '" + name + "'";
        switch (type)
        {
        case PropType::Bool:
            if (value.kind == TxLuaValue::Kind::Boolean)
                object->SetProperty(name.c_str(), CTxVariant(value.boolean ? 1 : 0));
            else if (value.kind == TxLuaValue::Kind::Number)
                object->SetProperty(name.c_str(), CTxVariant(value.number != 0.0 ? 1 : 0));
            else
                Fail(args.Line(), where + " must be true or false");
            break;
        case PropType::Long:
            // The cast to long selects the variant's long form; the truth values above are passed
            // as a plain int. The next test takes whole numbers within 32 bits: 3 passes, while
            // 2.5 and 2147483648 are refused.
            if (value.kind == TxLuaValue::Kind::Boolean)
                object->SetProperty(name.c_str(), CTxVariant(long(value.boolean ? 1 : 0)));
            else if (value.kind == TxLuaValue::Kind::Number && value.number == std::floor(value.number) &&
                     std::fabs(value.number) < 2147483648.0)
                object->SetProperty(name.c_str(), CTxVariant(long(value.number)));
            else
                Fail(args.Line(), where + " must be a whole number");
            break;
        case PropType::Float:
            if (value.kind != TxLuaValue::Kind::Number)
                Fail(args.Line(), where + " must be a number");
            object->SetProperty(name.c_str(), CTxVariant(float(value.number)));
            break;
        case PropType::Text:
        {
            if (value.kind != TxLuaValue::Kind::String)
                Fail(args.Line(), where + " must be a string");
            CTxVariant text(value.text.c_str());
            // A new text takes over the flags of the value it replaces, so that setting a property
            // changes its content and not how the object had it marked.
            if (current != nullptr)
                text.SetFlags(current->GetFlags());
            object->SetProperty(name.c_str(), text);
            break;
        }
        case PropType::Vec3:
        {
            // Three floats as binary data, flagged, as the shapes store their vectors.
            const VTriple v = args.Vector(value, where);
            const float floats[3] = {v.x, v.y, v.z};
            CTxVariant vector(floats, sizeof(floats), 1);
            vector.SetFlags(1);
            object->SetProperty(name.c_str(), vector);
            break;
        }
        }
    }
}

// Exactly one of object and group is given, and the other is null. The text is compiled first and
// attached after that, so a script with a syntax error is not added to the level.
void LevelBuild::AddScript(CTxWorldObject* object, CTxWorldObjectGroup* group, const std::string& name,
                           const std::string& text, int line)
{
    if (name.empty())
        Fail(line, "a script needs a name");
    // The script must at least compile: the game would only find out when the level runs.
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        Fail(line, "cannot check script '" + name + "'");
    // luaL_loadbuffer compiles without running anything. The leading "=" makes Lua print the
    // script's name as it stands in its messages, instead of quoting the source as [string "..."].
    const int status = luaL_loadbuffer(L, text.data(), text.size(), ("=" + name).c_str());
    // The message is copied before lua_close, because the text belongs to the Lua state and goes
    // away with it.
    const std::string message = status != 0 && lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_close(L);
    if (status != 0)
        Fail(line, "script '" + name + "' does not compile: " + message);
    CTxLuaScript* script = object != nullptr ? object->AddLuaScript(name.c_str()) : group->AddLuaScript(name.c_str());
    if (script == nullptr)
        Fail(line, "script '" + name + "' cannot be made");
    script->SetContent(CZelString(text.c_str()));
}

// Passes object and group straight on to AddScript, so callers give one of them and null for the
// other. An absent field means no scripts.
void LevelBuild::AddScripts(CTxWorldObject* object, CTxWorldObjectGroup* group, const Args& args)
{
    const TxLuaValue& list = args.Raw("scripts");
    if (list.IsNil())
        return;
    if (!list.IsTable() || !list.fields.empty())
        Fail(args.Line(), args.Builder() + ": 'scripts' must be a list of {name =, text =}");
    for (const TxLuaValue& item : list.items)
    {
        // With exactly two fields and both 'name' and 'text' present as strings, there is no room
        // for a third, so an unknown key is caught here without a list of allowed names.
        if (!item.IsTable() || item.Field("name").kind != TxLuaValue::Kind::String ||
            item.Field("text").kind != TxLuaValue::Kind::String || item.fields.size() != 2)
            Fail(args.Line(), args.Builder() + ": 'scripts' must be a list of {name =, text =}");
        AddScript(object, group, item.Field("name").text, item.Field("text").text, args.Line());
    }
}

// Makes a group at its first mention, so an object may join one that no group{} call has
// described. The order matters when one does: group{} refuses a name already in m_Groups, so it
// has to come before the first object that joins it.
CTxWorldObjectGroup* LevelBuild::EnsureGroup(const std::string& name)
{
    const auto found = m_Groups.find(name);
    if (found != m_Groups.end())
        return found->second;
    CTxWorldObjectGroup* group = m_pLevel->GetGroup(long(m_pLevel->GetNewGroupID(1)));
    group->SetName(name.c_str());
    m_Groups[name] = group;
    return group;
}

void LevelBuild::JoinGroup(CTxWorldObject* object, const Args& args)
{
    if (args.Has("group"))
        object->SetGroup(EnsureGroup(args.Text("group")), 1);
}

// Every partition of the object's part takes the material (a shape's mesh, once it is built).
void LevelBuild::ApplyMaterial(CTxWorldObject* object, CZelVMaterial* material, int line)
{
    CTxModelSubdivisionInfo info(object);
    if (info.IsValid() == 0)
        Fail(line, "'" + std::string(object->GetName()) + "' has no mesh to take a material (are its sizes set?)");
    // Each partition is loaded, given the material and saved back before the next is loaded. The
    // loop ends at the first result other than kTxMeshOk. The mesh has to exist by now, so Factory
    // calls this after the properties have been set.
    for (ZELDWORD at = info.LoadFirstPartition(); at == kTxMeshOk; at = info.LoadNextPartition(0))
    {
        info.SetMaterial(material);
        info.SaveSubdivision();
    }
}

// The level's own materials come first, then the pack's. The pointer is borrowed: m_Materials or
// the pack keeps the reference, and callers do not release it. A material{} call must precede the
// objects that use it.
CZelVMaterial* LevelBuild::PackMaterial(const std::string& name, int line)
{
    const auto own = m_Materials.find(name);
    if (own != m_Materials.end())
        return own->second;
    CTxMachineTemplateSet* pack = m_Input.pack;
    // Without a pack the empty GUID is just a placeholder: the test below fails on the null pack
    // before looking at it.
    const zelGUID guid = pack != nullptr ? pack->GetMaterialGUID(name.c_str()) : zelGUID{};
    if (pack == nullptr || pack->HasMaterial(guid) == 0)
        Fail(line, "missing material '" + name + "'");
    // TxLoadStdPack reads just the pack's catalogue, so a material known by name may not be loaded
    // yet. It has to be brought into memory before GetMaterial is asked for it.
    pack->EnsureMaterialInMemory(guid, nullptr);
    CZelVMaterial* material = pack->GetMaterial(guid);
    if (material == nullptr)
        Fail(line, "material '" + name + "' cannot be loaded from the standard pack");
    return material;
}

// The same level name, kind and name give the same GUID in each build. The kind keeps a toy and an
// unlock item of the same name apart.
zelGUID LevelBuild::NameGUID(const std::string& kind, const std::string& name) const
{
    zelGUID guid{};
    std::uint8_t bytes[16];
    TxNameGUID(m_LevelName, kind, name, bytes);
    std::memcpy(&guid, bytes, sizeof guid);
    return guid;
}

// Fills in a level that exists already; Run or RunInto supplies it. m_LevelName was set before the
// calls ran, so the name set here does not alter the GUIDs made later.
void LevelBuild::Level(const TxBuilderCall& call)
{
    const Args args(call, {"name", "author", "comments", "properties", "tokens", "scripts"});
    if (m_LevelSeen)
        Fail(call.line, "a description has one level");
    m_LevelSeen = true;
    const std::string name = args.Text("name", true);
    m_pLevel->SetName(name.c_str());
    // The level keeps at most this much of each text and would cut the rest without a word.
    constexpr std::size_t kMaxAuthor = 255, kMaxComments = 1023;
    if (args.Text("author").size() > kMaxAuthor || args.Text("comments").size() > kMaxComments)
        Fail(call.line, "level: 'author' holds at most 255 characters and 'comments' 1023");
    m_pLevel->SetAuthor(args.Text("author").c_str());
    m_pLevel->SetComments(args.Text("comments").c_str());
    SetProperties(m_pLevel, args);
    AddScripts(m_pLevel, nullptr, args);
    const TxLuaValue& tokens = args.Raw("tokens");
    if (tokens.IsNil())
        return;
    if (!tokens.IsTable() || !tokens.fields.empty())
        Fail(call.line, "level: 'tokens' must be a list of {seconds, tokens}");
    // Each pair goes into two arrays that belong together by index: {90, 3} adds 90 to the times
    // and 3 to the tokens at the same position. The pairs keep the order of the list, and the
    // casts drop any fraction.
    for (const TxLuaValue& pair : tokens.items)
    {
        if (!pair.IsTable() || pair.items.size() != 2 || pair.items[0].kind != TxLuaValue::Kind::Number ||
            pair.items[1].kind != TxLuaValue::Kind::Number || pair.items[0].number < 0 || pair.items[1].number < 0)
            Fail(call.line, "level: 'tokens' must be a list of {seconds, tokens}");
        m_pLevel->GetTimesToBeat().Add(ZELDWORD(pair.items[0].number));
        m_pLevel->GetTokensAwarded().Add(ZELDWORD(pair.items[1].number));
    }
}

// A name is optional, but neighbours, the solution's pushes and its order can refer to named
// dominoes alone. A given name shares the level-wide list, so it may not repeat that of another
// object.
void LevelBuild::Domino(const TxBuilderCall& call)
{
    const Args args(call, {"name", "at", "turn", "matrix", "properties", "group", "neighbours", "scripts"});
    const std::string name = args.Text("name");
    if (!name.empty())
        Claim(name, call.line);
    float m[16];
    args.Placement(m);
    T_ZELArray<CTxDomino*> made;
    // The new domino comes back through the array. Anything other than exactly one entry means
    // that the level did not take it.
    m_pLevel->AddDominoes(1, m, &made, 0);
    if (made.GetSize() != 1)
        Fail(call.line, "the domino cannot be placed (the level holds at most 4096)");
    CTxDomino* domino = made[0];
    SetProperties(domino, args);
    JoinGroup(domino, args);
    AddScripts(domino, nullptr, args);
    if (!name.empty())
    {
        m_Dominoes[name] = domino->GetID();
        m_DominoCentres[name] = domino->GetCenter();
    }
    // The names are stored, not looked up: two dominoes can list each other although one of them
    // does not exist yet. ResolveNeighbours links them after the last call.
    if (args.Has("neighbours"))
        m_Neighbours.push_back({domino, {args.Names("neighbours"), call.line}});
    // The preview gets the matrix exactly as it was given to AddDominoes. TakeOutGroup finds a
    // domino's box again by comparing these bytes, so they must not be altered on the way.
    PreviewInputs::Box box;
    std::memcpy(box.matrix, m, sizeof m);
    // The domino model's own extent: 2.51 wide, 5.01 high from its foot, 1 thick.
    box.lower = VTriple{-1.255f, 0.0f, -0.5f};
    box.upper = VTriple{1.255f, 5.01f, 0.5f};
    m_Preview.dominoes.push_back(box);
}

// A part of the level's own model with a plain object over it: a flat rectangle (floor) or a
// block, `at` the centre of its bottom face.
void LevelBuild::Floor(const TxBuilderCall& call)
{
    const Args args(call,
                    {"name", "at", "turn", "matrix", "size", "material", "fit", "properties", "group", "scripts"});
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    const bool block = call.builder == "block";
    const TxLuaValue& size = args.Raw("size");
    if (!size.IsTable() || size.items.size() != (block ? 3u : 2u))
        Fail(call.line, call.builder + std::string(": 'size' must be ") + (block ? "{w, h, l}" : "{w, l}"));
    float dims[3] = {0, 0, 0};
    for (std::size_t i = 0; i < size.items.size(); ++i)
    {
        // Written as "not above 0" so that a NaN is refused too; a plain "<= 0" would let it
        // through.
        if (size.items[i].kind != TxLuaValue::Kind::Number || !(size.items[i].number > 0))
            Fail(call.line, call.builder + ": sizes must be positive numbers");
        dims[i] = float(size.items[i].number);
    }
    // Width and length are halved because the part is centred on 'at', while the height runs up
    // from it. A block of {4, 2, 6} gives w = 2, h = 2, l = 3; a floor of {4, 6} gives w = 2, h =
    // 0, l = 3.
    const float w = dims[0] / 2, h = block ? dims[1] : 0.0f, l = (block ? dims[2] : dims[1]) / 2;
    float m[16];
    args.Placement(m);
    // Moves a point from the part's frame to the level's, as a row vector times the matrix. The
    // vertices are stored already placed, since they become part of the level's own model.
    const auto place = [&](float x, float y, float z) {
        return VTriple{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                       x * m[2] + y * m[6] + z * m[10] + m[14]};
    };
    // The same turn without the position: a normal is a direction and must not be shifted.
    const auto turnNormal = [&](float x, float y, float z) {
        return VTriple{x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]};
    };
    // Faces as (normal, four corners counter-clockwise seen from outside).
    struct Face
    {
        float n[3];
        float c[4][3];
    };
    // The top face is the whole of a floor; a block adds the other five below.
    std::vector<Face> faces = {{{0, 1, 0}, {{-w, h, -l}, {-w, h, l}, {w, h, l}, {w, h, -l}}}};
    if (block)
    {
        faces.push_back({{0, -1, 0}, {{-w, 0, -l}, {w, 0, -l}, {w, 0, l}, {-w, 0, l}}});
        faces.push_back({{1, 0, 0}, {{w, 0, -l}, {w, h, -l}, {w, h, l}, {w, 0, l}}});
        faces.push_back({{-1, 0, 0}, {{-w, 0, -l}, {-w, 0, l}, {-w, h, l}, {-w, h, -l}}});
        faces.push_back({{0, 0, 1}, {{-w, 0, l}, {w, 0, l}, {w, h, l}, {-w, h, l}}});
        faces.push_back({{0, 0, -1}, {{-w, 0, -l}, {-w, h, -l}, {w, h, -l}, {w, 0, -l}}});
    }
    std::vector<TXVtx3> vertices;
    std::vector<unsigned short> indices;
    const TxLuaValue& fitValue = args.Raw("fit");
    if (!fitValue.IsNil() && fitValue.kind != TxLuaValue::Kind::Boolean)
        Fail(call.line, call.builder + ": 'fit' must be true or false");
    const bool fit = !fitValue.IsNil() && fitValue.boolean;
    // Texture coordinates in level units over 8, so a picture repeats at the same size everywhere.
    constexpr float kTextureUnit = 8.0f;
    for (const Face& face : faces)
    {
        // Each face brings its own four vertices, because vertices shared at an edge could carry
        // just one normal. A block comes to 24 vertices and 36 indices, a floor to 4 and 6, far
        // below the limit of an unsigned short.
        const auto first = static_cast<unsigned short>(vertices.size());
        for (const auto& c : face.c)
        {
            TXVtx3 v{};
            v.pos = place(c[0], c[1], c[2]);
            v.normal = turnNormal(face.n[0], face.n[1], face.n[2]);
            // Picks the two axes that lie in the face: z and y on the x sides, x and z on top and
            // bottom, x and y on the z sides. A floor 16 wide runs from x = -8 to 8, so u goes
            // from -1 to 1 and the picture appears twice.
            const float a = face.n[0] != 0 ? c[2] : c[0];
            const float b = face.n[1] != 0 ? c[2] : c[1];
            v.u = a / kTextureUnit;
            v.v = b / kTextureUnit;
            if (fit)
            {
                // The picture once across the face: u along its first axis, v from its bottom (or
                // its -z edge) up.
                const float aHalf = face.n[0] != 0 ? l : w;
                // Shifts the centred range so that it starts at 0, then divides by the full width:
                // with a half width of 2, -2 gives u = 0 and 2 gives u = 1.
                v.u = (a + aHalf) / (2 * aHalf);
                v.v = face.n[1] != 0 ? (b + l) / (2 * l) : (h > 0 ? b / h : 0.0f);
            }
            v.color = Color4{1, 1, 1, 1};
            vertices.push_back(v);
        }
        // Splits the quad along the diagonal from corner 0 to corner 2. Both triangles keep the
        // corners' counter-clockwise order.
        for (unsigned short k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<unsigned short>(first + k));
    }
    CTxModelSubdivisionInfo info;
    if (args.Has("material"))
        info.SetMaterial(PackMaterial(args.Text("material"), call.line));
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    // The polygon goes into the level's model under the part's name, and AddShape then makes the
    // object of that same name. The mesh has to come first, since the object stands over it.
    video->gfxAttachPolygonToModel(m_pLevel->GetModel(), TXPOLY_TRIANGLES, std::uint32_t(vertices.size()),
                                   vertices.data(), std::uint32_t(indices.size()), indices.data(), name.c_str(), &info);
    CTxWorldObject* object = m_pLevel->AddShape(name.c_str(), -1);
    // A name that comes back changed means the level gave the object another one, and later
    // lookups by the description's name would miss it.
    if (object == nullptr || name != object->GetName())
        Fail(call.line, "the part '" + name + "' cannot be made");
    object->SetPhysicsBodyType(TX_BODY_IMMOBILE, 1);
    // Scenery: it stays view-only (as a new object is), so play never hovers, glows, highlights
    // or offers it a click; its immobile body and collision faces make it take part in the run.
    // A level makes one interactive with the property "ViewOnly" false.
    SetProperties(object, args);
    // Its collision faces, which the file keeps: without them nothing would rest on the part.
    object->GeneratePhysicsVolumes(1);
    JoinGroup(object, args);
    AddScripts(object, nullptr, args);
    m_Objects[name] = object;
    PreviewInputs::Box box;
    std::memcpy(box.matrix, m, sizeof m);
    // In the part's own frame the bottom face lies at y = 0, so the box starts there and not at
    // -h. For a floor, lower and upper have the same height.
    box.lower = VTriple{-w, 0.0f, -l};
    box.upper = VTriple{w, h, l};
    (block ? m_Preview.shapes : m_Preview.floors).push_back(box);
}

// The steps depend on one another: model and matrix first, then the properties that build the
// mesh, then the checks on that mesh, and joining the level last. Up to AddWorldObject the object
// belongs to this function, so the mesh and inertia checks release it before they fail.
void LevelBuild::Factory(const TxBuilderCall& call)
{
    const Args args(call, {"name", "at", "turn", "matrix", "properties", "group", "scripts", "material", "inertia"});
    const FactoryKind* kind = FindFactoryKind(call.builder);
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    CTxVariant createName(kind->createName);
    auto* object = static_cast<CTxWorldObject*>(_TumbleMgr_ScriptCreate(&createName));
    if (object == nullptr)
        Fail(call.line, call.builder + ": the core makes no such object");
    object->SetName(name.c_str());
    // Lasers, particle emitters and trigger boxes keep a model of their own (a laser its emitter
    // housing, loaded when made); every other kind's mesh is its part of the level's model, as
    // the level file stores and reads it.
    if (kind->hint == TX_HINT_LASER || kind->hint == TX_HINT_PARTICLE_EMITTER || kind->hint == TX_HINT_TRIGGER_BOX)
    {
        // An empty model goes to emitters, trigger boxes and a laser that has none. A laser that
        // came with its housing keeps it, as an empty one would replace it.
        if (kind->hint != TX_HINT_LASER || object->GetModel() == nullptr)
            object->LoadEmptyModel();
    }
    else
        object->SetModel(m_pLevel->GetModel(), 0);
    float m[16];
    args.Placement(m);
    // The object's own bounds and placement are separate: the preview further down combines this
    // same matrix with the bounds read from the finished mesh.
    object->SetMatrix(m, 0);
    SetProperties(object, args);
    // A trigger box's record carries its model, and a model without the box in it cannot be read.
    if (kind->hint == TX_HINT_TRIGGER_BOX && CTxModelSubdivisionInfo(object).GetVertexCount() == 0)
    {
        object->Release();
        Fail(call.line, "trigger needs its box: Proj1, Proj2, Up, Width, Length and Height");
    }
    // A sphere or cylinder whose mesh its properties do not build would be kept in the level with
    // no part of the level's model: nothing drawn, no bounds, nothing to collide with.
    if ((call.builder == "sphere" || call.builder == "cylinder") &&
        CTxModelSubdivisionInfo(object).GetVertexCount() == 0)
    {
        object->Release();
        Fail(call.line, call.builder == "sphere" ? "sphere needs its mesh: Radius and Iterations"
                                                 : "cylinder needs its mesh: Up, Radius, Length and Sides");
    }
    // Runs after the properties because it needs to know whether "Length" was given, and before
    // the piece joins the level because it may still refuse and release it.
    if (auto* track = dynamic_cast<CTxMarbleTrack*>(object))
        BuildTrackMesh(track, call);
    // A socket shows the shared socket model and stands where it is put: an immobile body of its
    // mesh's faces.
    if (auto* socket = dynamic_cast<CTxGearSocket*>(object))
    {
        socket->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
        socket->RebuildMesh(m);
    }
    // Has to follow SetProperties, since it reads the radius and the mass that they set. It also
    // overwrites any Ixx, Iyy and Izz given there.
    if (args.Has("inertia"))
        SetSolidInertia(object, args);
    m_pLevel->AddWorldObject(object, int(kind->hint));
    // After this the pointer is borrowed from the level. It stays usable below and in m_Objects
    // for as long as the level keeps the object.
    object->Release(); // the level holds its own reference
    if (args.Has("material"))
        ApplyMaterial(object, PackMaterial(args.Text("material"), call.line), call.line);
    if (name != object->GetName())
        Fail(call.line, "duplicate object name '" + name + "'");
    // The volumes of a part that does not move, made now that it is in the level (a moving one's
    // come from the physics module when its run begins).
    if (object->GetPhysicsBodyType() == TX_BODY_IMMOBILE)
        object->GeneratePhysicsVolumes(1);
    JoinGroup(object, args);
    AddScripts(object, nullptr, args);
    m_Objects[name] = object;
    // A shape seen from inside (its normals flipped: a sky dome round the level) would cover the
    // whole view from above, so the preview leaves it out.
    const CTxVariant* flipped = object->GetProperty("FlipNormals");
    // A missing property counts as not flipped. The object is complete and already in m_Objects by
    // now, so returning here skips nothing but its box in the preview.
    if (flipped != nullptr && flipped->GetBool() != 0)
        return;
    PreviewInputs::Box box;
    std::memcpy(box.matrix, m, sizeof m);
    object->GetIdentityBounds(box.lower, box.upper);
    m_Preview.shapes.push_back(box);
}

void LevelBuild::SetSolidInertia(CTxWorldObject* object, const Args& args)
{
    // inertia = "solid": a true ball's moments, 2/5 m r^2 about each axis, for the engine's mass
    // (100 times "Mass"). Without it a ball keeps the default rule and rolls far slower.
    auto* sphere = dynamic_cast<CTxSphere*>(object);
    // The object is not in the level yet, so it is released here before failing. The cast settles
    // the kind by the object itself rather than by the builder's name.
    if (sphere == nullptr || args.Text("inertia") != "solid")
    {
        object->Release();
        Fail(args.Line(), args.Builder() + ": 'inertia' can only be \"solid\", on a sphere");
    }
    const double radius = sphere->GetRadius();
    // With a mass of 1 and a radius of 2 this is 0.4 * 100 * 1 * 4 = 160. A ball has the same
    // moment about each axis, so one value serves all three.
    const double moment = kSolidSphere * kEngineMassUnits * double(sphere->GetMass()) * radius * radius;
    for (const char* name : {"Ixx", "Iyy", "Izz"})
        sphere->SetProperty(name, CTxVariant(float(moment)));
}

// ---- sky{} ----

// The editor's Add Sky: a sphere "Sky" of radius 1000 and 20 iterations round the level, scenic,
// seen from inside, not tiled, self-lit, with one of the standard pack's skies on it and a script
// that turns it slowly. Script1's text is the editor's: CR LF line ends, the first three lines
// ending in one blank, the body lines indented by a tab.
constexpr const char* kSkyName = "Sky";
constexpr double kSkyRadius = 1000.0;
constexpr double kSkyIterations = 20.0;
constexpr const char* kDefaultSky = "CLOUDY_N.JPG";
// Compared letter for letter, so the capitals and the endings count: "moon.jpg" is refused where
// "MOON.JPG" is accepted.
constexpr const char* kSkies[] = {"CLOUDY_N.JPG", "MOON.JPG", "OVERCAST.JPG", "morning", "urban_sky"};
constexpr const char* kSkyScript = "function OnSimulationBegin(world_object) \r\n"
                                   "\tworld_object:SetExecuteActionLoopFlag(1); \r\n"
                                   "end \r\n"
                                   "\r\n"
                                   "function OnAction(world_object, dt)\r\n"
                                   "\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };\r\n"
                                   "\tMatBuildByRotation(0,1,0, dt * 0.01, m);\r\n"
                                   "\tworld_object:Transform(m,0);\r\n"
                                   "end\r\n";

// This and the three helpers below make values like those read from a description, so that Sky can
// put together a call and hand it to Factory.
TxLuaValue LuaText(const std::string& text)
{
    TxLuaValue value;
    value.kind = TxLuaValue::Kind::String;
    value.text = text;
    return value;
}

TxLuaValue LuaNumber(double number)
{
    TxLuaValue value;
    value.kind = TxLuaValue::Kind::Number;
    value.number = number;
    return value;
}

TxLuaValue LuaBoolean(bool on)
{
    TxLuaValue value;
    value.kind = TxLuaValue::Kind::Boolean;
    value.boolean = on;
    return value;
}

TxLuaValue LuaTable()
{
    TxLuaValue value;
    value.kind = TxLuaValue::Kind::Table;
    return value;
}

// sky{material = <one of the pack's skies>}: the same object as the sphere{} call Add Sky's steps
// describe; the material defaults to the pack's first sky.
void LevelBuild::Sky(const TxBuilderCall& call)
{
    const Args args(call, {"material"});
    const std::string material = args.Has("material") ? args.Text("material") : std::string(kDefaultSky);
    if (std::find(std::begin(kSkies), std::end(kSkies), material) == std::end(kSkies))
        Fail(call.line, "sky: '" + material + "' is not one of the standard pack's skies");
    TxBuilderCall sphere;
    sphere.builder = "sphere";
    // The made-up call carries the line of the sky{} call, so a failure inside Factory still
    // points into the description.
    sphere.line = call.line;
    sphere.args = LuaTable();
    sphere.args.fields["name"] = LuaText(kSkyName);
    sphere.args.fields["material"] = LuaText(material);
    TxLuaValue properties = LuaTable();
    properties.fields["Radius"] = LuaNumber(kSkyRadius);
    properties.fields["Iterations"] = LuaNumber(kSkyIterations);
    properties.fields["Instance"] = LuaText("Scenic");
    properties.fields["FlipNormals"] = LuaBoolean(true);
    properties.fields["AllowTiling"] = LuaBoolean(false);
    properties.fields["SelfIlluminate"] = LuaBoolean(true);
    sphere.args.fields["properties"] = properties;
    TxLuaValue script = LuaTable();
    script.fields["name"] = LuaText("Script1");
    script.fields["text"] = LuaText(kSkyScript);
    TxLuaValue scripts = LuaTable();
    scripts.items.push_back(script);
    sphere.args.fields["scripts"] = scripts;
    Factory(sphere);
}

void LevelBuild::BuildTrackMesh(CTxMarbleTrack* track, const TxBuilderCall& call)
{
    // The core rebuilds a length piece only when its "Length" is set, and a curve never on its
    // own: left alone, either would stay in the level with no part of its model. A length piece
    // without one is as long as its built-in piece model, which is what the core's stretch leaves
    // unchanged.
    auto* piece = dynamic_cast<CTxMarbleTrackLength*>(track);
    // The cast tells the two sorts apart. A curve is not a length piece and is built directly. A
    // length piece is built by setting its "Length", which is done here just when the properties
    // gave none, so a given length is not overwritten.
    if (piece == nullptr)
        track->RebuildMesh(nullptr);
    else if (piece->GetProperty("Length") == nullptr)
        piece->SetProperty("Length", CTxVariant(kTrackPieceModelLength));
    // A length of 0 builds nothing, and a negative one turns the piece inside out.
    if ((piece != nullptr && !(piece->GetLength() > 0.0f)) || CTxModelSubdivisionInfo(track).GetVertexCount() == 0)
    {
        track->Release();
        Fail(call.line, call.builder + " needs its mesh: a Length above 0");
    }
}

void LevelBuild::CordPoint(const TxBuilderCall& call)
{
    const Args args(call, {"name", "at", "turn", "matrix", "parent", "properties"});
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    const bool rope = call.builder == "rope_point";
    // The new point starts with one reference held here. The Release below gives it up once the
    // level has taken its own.
    auto* point = new CTxCordCtrlPoint();
    point->SetName(name.c_str());
    point->LoadEmptyModel();
    float m[16];
    args.Placement(m);
    point->SetMatrix(m, 0);
    // The parent is looked up among the objects made so far, so it has to be described before the
    // point.
    if (args.Has("parent"))
        point->SetParentObject(Named(args.Text("parent"), call.line, call.builder));
    SetProperties(point, args);
    // The hint is the one difference between the two builders; a rope's points and a wire's points
    // are the same class.
    m_pLevel->AddWorldObject(point, int(rope ? TX_HINT_PULLEY_CTRL_POINT : TX_HINT_WIRE_CTRL_POINT));
    point->SetID(m_pLevel->GetNewCordCtrlPointID(1));
    point->Release();
    m_Objects[name] = point;
}

void LevelBuild::Cord(const TxBuilderCall& call)
{
    const Args args(call, {"name", "from", "to", "properties"});
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    auto* a = dynamic_cast<CTxCordCtrlPoint*>(Named(args.Text("from", true), call.line, call.builder));
    auto* b = dynamic_cast<CTxCordCtrlPoint*>(Named(args.Text("to", true), call.line, call.builder));
    // The cast gives null when the name belongs to something that is not a point, such as a box. A
    // cord from a point to itself is refused here too.
    if (a == nullptr || b == nullptr || a == b)
        Fail(call.line, call.builder + ": 'from' and 'to' must name two points");
    auto* segment = new CTxCordSegment(a, b);
    segment->SetName(name.c_str());
    SetProperties(segment, args);
    m_pLevel->AddWorldObject(segment, int(call.builder == "rope" ? TX_HINT_PULLEY_ROPE_SEGMENT : TX_HINT_WIRE_SEGMENT));
    segment->RebuildMesh();
    segment->Release();
    m_Objects[name] = segment;
}

void LevelBuild::Joint(const TxBuilderCall& call)
{
    const Args args(call, {"name", "kind", "parent", "child", "pivot", "axis", "properties"});
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    const std::string kind = args.Text("kind", true);
    // Both partners must already exist and be entered in m_Objects. The joint itself is not
    // entered there, so later calls cannot refer to it by name.
    CTxWorldObject* parent = Named(args.Text("parent", true), call.line, "joint");
    CTxWorldObject* child = Named(args.Text("child", true), call.line, "joint");
    const VTriple pivot = args.Vec3("pivot", VTriple{0, 0, 0}, true);
    CTxPJoint* joint = nullptr;
    // The axis is read just for a hinge and is required there; a ball joint turns about its pivot
    // in any direction and has no use for one.
    if (kind == "hinge")
        joint = m_pLevel->AddHingeJoint(parent, child, pivot, args.Vec3("axis", VTriple{0, 0, 0}, true), name.c_str());
    else if (kind == "ball")
        joint = m_pLevel->AddBallAndSocketJoint(parent, child, pivot, name.c_str());
    else
        Fail(call.line, "joint: 'kind' must be \"hinge\" or \"ball\"");
    if (joint == nullptr)
        Fail(call.line, "the joint cannot be made");
    SetProperties(joint, args);
}

void LevelBuild::CameraPoint(const TxBuilderCall& call)
{
    const std::string& kind = call.builder;
    // A key only for a checkpoint, a text only for a hint or an objective.
    if (kind != "checkpoint" && call.args.fields.count("key") != 0)
        Fail(call.line, kind + " has no field 'key'");
    if (kind != "hint" && kind != "objective" && call.args.fields.count("text") != 0)
        Fail(call.line, kind + " has no field 'text'");
    const Args args(call, {"name", "key", "text", "eye", "look", "properties", "scripts"});
    float m[16];
    args.CameraFrame(m);
    CTxCheckpoint* point = nullptr;
    if (kind == "checkpoint")
    {
        const std::string key = args.Text("key");
        if (key.size() > 1)
            Fail(call.line, "checkpoint: 'key' is one letter or digit");
        // An absent or empty key becomes 0. The cast keeps a byte above 127 from turning into a
        // negative number.
        point = m_pLevel->AddCheckpoint(key.empty() ? 0 : static_cast<unsigned char>(key[0]), m);
        // The camera frame's last row is the eye; the camera turns about the checkpoint's centre.
        if (point != nullptr)
            m_CheckpointViews.push_back({point->GetKey(), VTriple{m[12], m[13], m[14]},
                                         static_cast<CTxCheckpoint*>(point)->GetCheckpointCenterVertex()});
    }
    else if (kind == "hint")
        point = m_pLevel->AddHint(args.Text("text", true).c_str(), m);
    else if (kind == "objective")
        point = m_pLevel->AddObjective(args.Text("text", true).c_str(), m);
    else if (kind == "flyby")
        point = m_pLevel->AddFlyByPoint(m);
    else if (kind == "chase")
        point = m_pLevel->AddChasePoint(m);
    else
    {
        // The remaining kind is "overhead". Nothing is added for it: the level's overhead camera
        // gets the frame and is then fetched, so that the steps below can treat it like the
        // others.
        m_pLevel->SetOverheadCameraMatrix(m);
        point = m_pLevel->GetOverheadCamera();
    }
    if (point == nullptr)
        Fail(call.line, kind + " cannot be made");
    if (args.Has("name"))
    {
        const std::string name = args.Text("name");
        Claim(name, call.line);
        point->SetName(name.c_str());
        m_Objects[name] = point;
    }
    else if (point->GetName()[0] != '\0')
        Claim(point->GetName(), call.line); // the core's own name ("Camera A") is taken all the same
    SetProperties(point, args);
    AddScripts(point, nullptr, args);
}

void LevelBuild::Parrot(const TxBuilderCall& call)
{
    const Args args(call, {"name", "at", "turn", "matrix", "properties", "scripts"});
    const std::string name = args.Text("name", true);
    Claim(name, call.line);
    float m[16];
    args.Placement(m);
    CTxParrot* parrot = m_pLevel->AddParrot(name.c_str(), m);
    if (parrot == nullptr)
        Fail(call.line, "the parrot cannot be made");
    SetProperties(parrot, args);
    AddScripts(parrot, nullptr, args);
    m_Objects[name] = parrot;
    m_Parrots.insert(name);
    // A parrot is drawn as a single point, so its position from the last row of the matrix is
    // enough.
    m_Preview.parrots.push_back(VTriple{m[12], m[13], m[14]});
}

void LevelBuild::Light(const TxBuilderCall& call)
{
    // A light has no 'name' field, so no other call can refer to it.
    const Args args(call, {"at", "properties"});
    CTxWorldObject* light = m_pLevel->AddLight(args.Vec3("at", VTriple{0, 0, 0}, true));
    if (light == nullptr)
        Fail(call.line, "the light cannot be made");
    SetProperties(light, args);
}

void LevelBuild::Group(const TxBuilderCall& call)
{
    const Args args(call, {"name", "properties", "scripts"});
    const std::string name = args.Text("name", true);
    // Also fails when no group{} came before but an object has already joined a group of this
    // name, because EnsureGroup made it then.
    if (m_Groups.count(name) != 0)
        Fail(call.line, "duplicate group name '" + name + "'");
    CTxWorldObjectGroup* group = EnsureGroup(name);
    SetProperties(group, args);
    AddScripts(nullptr, group, args);
}

// A material of the level's own, made from one of the standard pack's pictures that the pack does
// not carry as a material (the menu room's credit panels): saved inside the level file, since the
// template set cannot name it. Its GUID comes from its name and its picture carries no date, so a
// rebuild writes the same bytes.
void LevelBuild::Material(const TxBuilderCall& call)
{
    const Args args(call, {"name", "picture"});
    const std::string name = args.Text("name", true);
    if (m_Materials.count(name) != 0)
        Fail(call.line, "duplicate material '" + name + "'");
    // PackMaterial looks at the level's own materials first, so one with the name of a pack
    // material would hide it without notice.
    if (m_Input.pack != nullptr && m_Input.pack->HasMaterial(m_Input.pack->GetMaterialGUID(name.c_str())) != 0)
        Fail(call.line, "material '" + name + "' is the standard pack's");
    const double number = args.Number("picture", 0.0, true);
    // The range is checked while the number is still a double, ahead of the conversion to an
    // integer below: 2.5, 0 and 70000 are all refused.
    if (number < 1 || number != std::floor(number) || number > 65535)
        Fail(call.line, "material: 'picture' must be the number of a standard pack picture");
    const std::span<const unsigned char> picture =
        TxFindResource(g_txResources_stdpack, "MATERIAL", std::uint32_t(number));
    if (picture.empty())
        Fail(call.line, "material: no standard pack picture " + std::to_string(int(number)));
    const zelGUID guid = NameGUID("material", name);
    CTxMemoryStream stream(picture.data(), ZELDWORD(picture.size()), 0);
    auto* material = static_cast<CZelVMaterial*>(TumbleMgr_GetVideoModule()->gfxLoadMaterial(
        &stream, std::uint32_t(picture.size()), name.c_str(), TXMATERIAL_DETECT, 0, nullptr, &guid));
    // A material can come back without a texture when its picture yields none. That counts as a
    // failure too, and the material is released because it is not in m_Materials yet.
    if (material == nullptr || material->GetTexture(0) == nullptr)
    {
        if (material != nullptr)
            material->Release();
        Fail(call.line, "material '" + name + "' cannot be made from picture " + std::to_string(int(number)));
    }
    material->GetTexture(0)->SetLastModifiedDate(0);
    // The map keeps the reference that loading returned; ~LevelBuild releases it.
    m_Materials[name] = material;
}

void LevelBuild::Toy(const TxBuilderCall& call)
{
    const Args args(
        call, {"name", "group", "quantity", "summary", "primary", "secondary", "at", "turn", "matrix", "keep_group"});
    const std::string name = args.Text("name", true);
    // Toys keep a list of their own, so a toy may share its name with an object. The solution's
    // place actions find the toy by this name.
    if (m_Toys.count(name) != 0)
        Fail(call.line, "duplicate toy '" + name + "'");
    float m[16];
    args.Placement(m);
    const zelGUID guid = NameGUID("toy", name);
    CTxToyBoxItem* item = nullptr;
    if (args.Has("group"))
    {
        const auto found = m_Groups.find(args.Text("group"));
        // Looked up, not made: a toy is shaped by the group's members, so the group has to exist
        // and be filled before this call.
        if (found == m_Groups.end())
            Fail(call.line, "toy names no group '" + args.Text("group") + "'");
        item = m_pLevel->AddToyBoxItem(found->second, m);
        if (item == nullptr)
            Fail(call.line, "the toy cannot be made");
        item->SetGUID(guid);
        item->SetName(name.c_str()); // toy names are unique in the description
        // A group that only shapes the toy leaves the level once its template is copied.
        const TxLuaValue& keep = args.Raw("keep_group");
        if (!keep.IsNil() && keep.kind != TxLuaValue::Kind::Boolean)
            Fail(call.line, "toy: 'keep_group' must be true or false");
        // The item has its template by now, so the group can go. TakeOutGroup erases the map entry
        // that was found above; nothing below uses it again.
        if (!keep.IsNil() && !keep.boolean)
            TakeOutGroup(found->second, call.line);
    }
    else
    {
        // A toy without a group is a bare item with a name, a GUID and a placement. The level
        // takes its own reference, so the one from new is released.
        item = new CTxToyBoxItem(guid, name.c_str());
        item->SetMatrix(m);
        m_pLevel->EnsureUniqueName(item);
        m_pLevel->AddToyBoxItem(item);
        item->Release();
    }
    const double quantity = args.Number("quantity", 1.0);
    // Checked as a double so that a fraction such as 2.5 is refused rather than cut to 2 by the
    // conversion.
    if (quantity < 1 || quantity != std::floor(quantity) || quantity > 999)
        Fail(call.line, "toy: 'quantity' must be a whole number from 1 to 999");
    item->SetQuantity(ZELDWORD(quantity));
    if (args.Has("summary"))
        item->SetSummaryInfo(args.Text("summary").c_str());
    if (args.Has("primary"))
        item->SetPrimaryBtnInfo(args.Text("primary").c_str());
    if (args.Has("secondary"))
        item->SetSecondaryBtnInfo(args.Text("secondary").c_str());
    m_Toys[name] = guid;
}

// Takes a group of dominoes that only shapes a toy out of the level: its dominoes leave the
// level, the names and the preview, and the group leaves the level's list.
void LevelBuild::TakeOutGroup(CTxWorldObjectGroup* group, int line)
{
    // The members are collected and checked before anything is removed, so a group that is refused
    // is still whole. The list is also needed later, once the group itself is being emptied.
    std::vector<CTxWorldObject*> members;
    for (ZELDWORD i = 0; i < group->GetSize(); ++i)
    {
        auto* object = dynamic_cast<CTxWorldObject*>(group->GetElement(i));
        if (object == nullptr || !object->IsDomino())
            Fail(line, "toy: only a group of dominoes can be taken out of the level");
        // m_Neighbours holds pointers that ResolveNeighbours uses after the last call. One to a
        // domino that had left the level would no longer be good then.
        for (const auto& entry : m_Neighbours)
            if (entry.first == object)
                Fail(line, "toy: a domino taken out of the level cannot have neighbours");
        members.push_back(object);
    }
    for (CTxWorldObject* object : members)
    {
        // Once its ID is gone from here, the solution can no longer push or order the domino. Its
        // name stays reserved in m_Names and cannot be given to another object. erase returns the
        // next entry, which keeps the loop valid.
        for (auto at = m_Dominoes.begin(); at != m_Dominoes.end();)
            at = at->second == object->GetID() ? m_Dominoes.erase(at) : std::next(at);
        // A preview box has no link to its domino, so the two are matched by the bytes of their
        // matrices. That works because Domino copied the very matrix it placed the domino with.
        for (auto at = m_Preview.dominoes.begin(); at != m_Preview.dominoes.end();)
            at = std::memcmp(at->matrix, object->GetMatrix(), sizeof at->matrix) == 0 ? m_Preview.dominoes.erase(at)
                                                                                      : std::next(at);
    }
    // The dominoes leave the level first, then the group is emptied, and at last it is dropped
    // from the level's list. Releasing comes at the end, since the steps before still use the
    // group.
    m_pLevel->DeleteGroupFromDominoSet(group);
    group->Clear(0);
    if (T_ZELArray<CTxWorldObjectGroup*>* list = m_pLevel->GetGroupList())
        for (ZELDWORD i = list->GetSize(); i-- > 0;)
            if ((*list)[i] == group)
            {
                list->RemoveAt(i);
                group->Release(); // the level's reference
                break;
            }
    for (auto at = m_Groups.begin(); at != m_Groups.end();)
        at = at->second == group ? m_Groups.erase(at) : std::next(at);
}

// The item comes from one of three places: a pack template, a group of this level, or nothing but
// its name. From there on all three are treated alike and get their name, GUID and texts here.
void LevelBuild::Unlock(const TxBuilderCall& call)
{
    const Args args(call,
                    {"name", "group", "dominoes", "summary", "primary", "secondary", "source", "template", "checksum"});
    const std::string name = args.Text("name", true);
    CTxUnlockItem* item = nullptr;
    if (args.Has("template") || args.Has("checksum"))
        item = UnlockFromPack(args);
    else if (args.Has("group"))
    {
        const auto found = m_Groups.find(args.Text("group"));
        if (found == m_Groups.end())
            Fail(call.line, "unlock names no group '" + args.Text("group") + "'");
        item = m_pLevel->AddUnlockItem(found->second);
    }
    else
    {
        item = new CTxUnlockItem(name.c_str());
        m_pLevel->EnsureUniqueName(item);
        m_pLevel->AddUnlockItem(item);
        item->Release();
    }
    if (item == nullptr)
        Fail(call.line, "the unlock item cannot be made");
    // The level's own naming gives every item "Unlock_NNNN"; the description's name is the item's.
    for (ZELDWORD i = 0; i < m_pLevel->GetUnlockItemCount(); ++i)
        if (m_pLevel->GetUnlockItem(i) != item && strcasecmp(m_pLevel->GetUnlockItem(i)->GetName(), name.c_str()) == 0)
            Fail(call.line, "duplicate unlock item '" + name + "'");
    item->SetName(name.c_str());
    // The constructor draws a random GUID; the compiler's takes its place before anything reads it.
    item->SetGUID(NameGUID("unlock", name));
    const double dominoes = args.Number("dominoes", 0.0);
    // 0 is allowed and is also the default. The top value is the number of dominoes a level can
    // hold.
    if (dominoes < 0 || dominoes != std::floor(dominoes) || dominoes > 4096)
        Fail(call.line, "unlock: 'dominoes' must be a whole number from 0 to 4096");
    item->SetDominoesRequired(ZELDWORD(dominoes));
    if (args.Has("summary"))
        item->SetSummaryInfo(args.Text("summary").c_str());
    if (args.Has("primary"))
        item->SetPrimaryBtnInfo(args.Text("primary").c_str());
    if (args.Has("secondary"))
        item->SetSecondaryBtnInfo(args.Text("secondary").c_str());
    if (args.Has("source"))
        item->SetSourceLocation(args.Text("source").c_str());
}

// An unlock item made from a template of the standard pack with the checksum the menu room shows:
// the template is copied through a scratch level into the item's own private template.
CTxUnlockItem* LevelBuild::UnlockFromPack(const Args& args)
{
    const int line = args.Line();
    // Reached when either field is given, so this is where one without the other is caught.
    if (!args.Has("template") || !args.Has("checksum") || args.Has("group"))
        Fail(line, "unlock: 'template' and 'checksum' go together, without 'group'");
    const double checksum = args.Number("checksum", 0.0);
    // A double holds each whole number up to 4294967295 exactly, so comparing before the
    // conversion loses nothing.
    if (checksum < 1 || checksum > 4294967295.0 || checksum != std::floor(checksum))
        Fail(line, "unlock: 'checksum' must be a whole number from 1 to 0xFFFFFFFF");
    const std::string templateName = args.Text("template");
    CTxMachineTemplateSet* pack = m_Input.pack;
    if (pack == nullptr)
        Fail(line, "unlock: no standard pack to take '" + templateName + "' from");
    // With just the pack's catalogue loaded, the template itself may still be missing from memory
    // and has to be fetched before it is asked for.
    pack->EnsureMachineTemplateInMemory(templateName.c_str());
    CTxMachineTemplate* source = pack->GetMachineTemplate(templateName.c_str());
    if (source == nullptr)
        Fail(line, "unlock: the standard pack has no template '" + templateName + "'");
    // Loading from no stream gives a new level, just as Run gets its own. This one serves the copy
    // alone and does not outlive this function.
    auto* scratch = dynamic_cast<CTxBasicDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    if (scratch == nullptr)
        Fail(line, "unlock: no level to copy '" + templateName + "' through");
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    T_ZELArray<CTxWorldObject*> made;
    source->CreateMachine(scratch, kIdentity, &made);
    // The first object with a group gives the group to copy. A template whose objects have none
    // leaves this null, and the copy then fails below.
    CTxWorldObjectGroup* group = nullptr;
    for (ZELDWORD i = 0; group == nullptr && i < made.GetSize(); ++i)
        group = made[i]->GetGroup();
    CTxMachineTemplate* copy = group != nullptr ? TxMakeItemTemplate(group, nullptr) : nullptr;
    // The group lives in the scratch level, so the template has to be made before this. The
    // scratch level is destroyed ahead of the test, so it is gone whether or not the copy worked.
    TumbleMgr_DestroyObject(scratch);
    if (copy == nullptr)
        Fail(line, "unlock: '" + templateName + "' cannot be copied");
    copy->SetName(templateName.c_str());
    auto* item = new CTxUnlockItem(args.Text("name", true).c_str(), copy, "", "", "", ZELDWORD(checksum));
    m_pLevel->AddUnlockItem(item);
    item->Release();
    return item;
}

void LevelBuild::Script(const TxBuilderCall& call)
{
    const Args args(call, {"name", "text", "on"});
    // Without 'on' the script goes to the level itself. With it, groups are searched before
    // objects, so a group wins over an object of the same name.
    CTxWorldObject* object = m_pLevel;
    CTxWorldObjectGroup* group = nullptr;
    if (args.Has("on"))
    {
        const std::string on = args.Text("on");
        const auto found = m_Groups.find(on);
        if (found != m_Groups.end())
        {
            group = found->second;
            object = nullptr;
        }
        else
            object = Named(on, call.line, "script");
    }
    AddScript(object, group, args.Text("name", true), args.Text("text", true), call.line);
}

// Checks the form of the solution and stores it. Names are not looked up here, so solution{} may
// come before the dominoes and toys it mentions; WriteSolution resolves them.
void LevelBuild::SolutionCall(const TxBuilderCall& call)
{
    const Args args(call, {"settle", "limit", "pushes", "actions", "order", "rescue"});
    if (m_Solution.present)
        Fail(call.line, "a description has one solution");
    m_Solution.present = true;
    m_Solution.line = call.line;
    m_Solution.settle = args.Number("settle", 1.0);
    m_Solution.limit = args.Number("limit", 0.0, true);
    const double pushes = args.Number("pushes", 1.0);
    // 'limit' is required, so its 0 fallback is not used. The number of pushes is checked as a
    // double before it becomes an int.
    if (m_Solution.settle < 0 || m_Solution.limit <= 0 || pushes < 1 || pushes != std::floor(pushes) || pushes > 99)
        Fail(call.line, "solution: 'settle' must be 0 or more, 'limit' above 0 and 'pushes' from 1 to 99");
    m_Solution.pushes = int(pushes);
    m_Solution.order = args.Names("order");
    m_Solution.rescue = args.Text("rescue");
    const TxLuaValue& actions = args.Raw("actions");
    // A missing list is nil and fails the table test, and an empty one is refused as well. From
    // here on there is at least one action, which the call to back() below relies on.
    if (!actions.IsTable() || !actions.fields.empty() || actions.items.empty())
        Fail(call.line, "solution: 'actions' must be a list of actions ending with a push");
    for (const TxLuaValue& action : actions.items)
    {
        // Wraps the action as a call of its own so that Args can check its fields and its
        // placement. Messages then begin with "solution action" and give the line of the
        // solution{} call.
        TxBuilderCall inner{"solution action", action, call.line};
        if (!action.IsTable())
            Fail(call.line, "solution: each action is a table");
        const Args a(inner, {"action", "time", "object", "item", "at", "turn", "matrix", "direction"});
        SolutionAction step;
        step.kind = a.Text("action", true);
        step.time = a.Number("time", 0.0, true);
        if (step.kind == "push")
        {
            step.target = a.Text("object", true);
            step.direction = a.Vec3("direction", VTriple{0, 0, 0}, true);
        }
        else if (step.kind == "place")
        {
            step.target = a.Text("item", true);
            a.Placement(step.matrix);
        }
        else if (step.kind == "move" || step.kind == "turn")
        {
            step.target = a.Text("object", true);
            a.Placement(step.matrix);
        }
        else
            Fail(call.line, "solution: unknown action '" + step.kind + "'");
        // Equal times are allowed and keep their order in the list: 0, 0, 2 passes, while 2, 1 is
        // refused.
        if (!m_Solution.actions.empty() && step.time < m_Solution.actions.back().time)
            Fail(call.line, "solution: action times must not go backwards");
        m_Solution.actions.push_back(step);
    }
    // WriteSolution depends on this rule: it takes the last action to be the push and looks up the
    // domino's centre by its target.
    if (m_Solution.actions.back().kind != "push")
        Fail(call.line, "solution: the last action must be the push");
}

// Runs once all the calls are done, when each named domino has its ID. A link is added to the
// domino that listed the name and not to the other one; for both directions each has to list the
// other.
void LevelBuild::ResolveNeighbours()
{
    for (auto& [domino, names] : m_Neighbours)
        for (const std::string& name : names.first)
        {
            const auto found = m_Dominoes.find(name);
            if (found == m_Dominoes.end())
                Fail(names.second, "domino neighbours name no domino '" + name + "'");
            domino->AddToppleNeighbor(found->second);
        }
}

std::string LevelBuild::WriteSolution()
{
    // The header is written even without a solution{} call, so the text is not empty.
    std::string text = "txsolution 1\nlevel " + m_Input.setFileName + "\n";
    if (!m_Solution.present)
        return text;
    const Solution& s = m_Solution;
    const auto domino = [&](const std::string& name) {
        const auto found = m_Dominoes.find(name);
        if (found == m_Dominoes.end())
            Fail(s.line, "solution names no domino '" + name + "'");
        // An unknown name ends the build here, with the line of the solution{} call. The same
        // helper serves pushes and the order list.
        return std::to_string(found->second);
    };
    const auto matrix = [](const float m[16]) {
        std::string out;
        // Each number brings its own leading blank, so the result can follow a word directly.
        for (int i = 0; i < 16; ++i)
            out += " " + Number9(m[i]);
        return out;
    };
    const auto triple = [](const VTriple& v) { return Number9(v.x) + " " + Number9(v.y) + " " + Number9(v.z); };
    std::map<std::string, Standing> stands; // each moved or turned object's placement so far
    text +=
        "settle " + Number9(s.settle) + "\nlimit " + Number9(s.limit) + "\npushes " + std::to_string(s.pushes) + "\n";
    for (const SolutionAction& a : s.actions)
    {
        if (a.kind == "place")
        {
            const auto found = m_Toys.find(a.target);
            if (found == m_Toys.end())
                Fail(s.line, "solution names no toy '" + a.target + "'");
            text +=
                "place " + Number9(a.time) + " " + zelFormatGUID(&found->second).GetString() + matrix(a.matrix) + "\n";
        }
        else if (a.kind == "push")
            text += "push " + Number9(a.time) + " " + domino(a.target) + " " + Number9(a.direction.x) + " " +
                    Number9(a.direction.y) + " " + Number9(a.direction.z) + "\n";
        else
        {
            CTxWorldObject* object = Named(a.target, s.line, "solution");
            auto standing = stands.find(a.target);
            // The first action on an object starts from where it was built. Later ones start from
            // the placement the last action left: after a move and then a turn of one object, the
            // turn's "# from" shows the place it was moved to.
            if (standing == stands.end())
                standing = stands.emplace(a.target, StartPlacement(object)).first;
            text += a.kind + " " + Number9(a.time) + matrix(a.matrix) + " " + a.target + "\n";
            // Where a player finds the object to pick it up: its centre and placement before the action.
            text +=
                "# from " + triple(standing->second.centre) + matrix(standing->second.matrix) + " " + a.target + "\n";
            // Updated after the "# from" text has been written, since that has to show the state
            // before the action.
            standing->second = standing->second.MovedTo(a.matrix);
        }
    }
    if (!s.order.empty())
    {
        text += "order";
        for (const std::string& name : s.order)
            text += " " + domino(name);
        text += "\n";
    }
    if (!s.rescue.empty())
    {
        // m_Objects would also find a box or a floor under this name, so the separate set of
        // parrots is asked.
        if (m_Parrots.count(s.rescue) == 0)
            Fail(s.line, "solution names no parrot '" + s.rescue + "'");
        text += "rescue " + s.rescue + "\n";
    }
    // For the play tests, which act as a player at the screen (comments to the level checker):
    // each checkpoint's view (key code, eye, the centre it looks at) and the pushed domino's centre.
    for (const CheckpointView& view : m_CheckpointViews)
        text += "# view " + std::to_string(int(view.key)) + " " + triple(view.eye) + " " + triple(view.centre) + "\n";
    // Exists because SolutionCall refuses an empty list. Its domino was found in the loop above,
    // or the build would have ended there.
    const SolutionAction& push = s.actions.back();
    if (const auto found = m_DominoCentres.find(push.target); found != m_DominoCentres.end())
        text += "# pushed " + triple(found->second) + "\n";
    return text;
}

// The preview picture: drawn from m_Preview and given to the level as its preview material. A
// level with nothing to draw, or with a value the rasteriser refuses, stays without one.
void LevelBuild::AttachPreview()
{
    // Light wood under ivory dominoes, grey shapes, red parrots.
    constexpr TxPreviewColour kFloorColour{156, 122, 84};
    constexpr TxPreviewColour kShapeColour{112, 118, 132};
    constexpr TxPreviewColour kDominoColour{240, 236, 222};
    constexpr TxPreviewColour kParrotColour{220, 40, 36};
    const auto toBox = [](const PreviewInputs::Box& from, TxPreviewColour colour) {
        TxPreviewBox box;
        std::copy(std::begin(from.matrix), std::end(from.matrix), box.matrix.begin());
        box.lower = {from.lower.x, from.lower.y, from.lower.z};
        box.upper = {from.upper.x, from.upper.y, from.upper.z};
        box.colour = colour;
        return box;
    };
    TxPreviewScene scene;
    for (const PreviewInputs::Box& floor : m_Preview.floors)
    {
        // A floor is flat, so its rectangle needs just x and z of the two corners. Its height
        // comes from the matrix copied next.
        TxPreviewFloor rectangle{floor.lower.x, floor.lower.z, floor.upper.x, floor.upper.z, kFloorColour};
        std::copy(std::begin(floor.matrix), std::end(floor.matrix), rectangle.matrix.begin());
        scene.floors.push_back(rectangle);
    }
    for (const PreviewInputs::Box& shape : m_Preview.shapes)
        scene.shapes.push_back(toBox(shape, kShapeColour));
    for (const PreviewInputs::Box& domino : m_Preview.dominoes)
        scene.dominoes.push_back(toBox(domino, kDominoColour));
    for (const VTriple& parrot : m_Preview.parrots)
        scene.parrots.push_back(TxPreviewPoint{parrot.x, parrot.y, parrot.z, kParrotColour});
    std::vector<std::uint8_t> pixels;
    // Not a failure: the function leaves before the level is given any picture, and the build goes
    // on.
    if (!TxRasterisePreview(scene, pixels))
        return;
    CTxMaterial* preview = TxMakePreviewMaterial(pixels);
    if (preview == nullptr)
        Fail(0, "the preview picture cannot be made");
    m_pLevel->SetPreviewThumbnail(preview);
    // Gives up the reference from making the picture; the level was handed it in the call before.
    preview->Release();
}

void LevelBuild::Save(TxCompiledLevel& out)
{
    void* buffer = nullptr;
    ZELDWORD size = 0;
    // The pack is passed on just when the input asks for it; otherwise the level is written
    // without a template set.
    void* templateSet = m_Input.referencePack ? m_Input.pack : nullptr;
    if (m_pLevel->SaveToBuffer(&buffer, &size, templateSet) != 0)
        Fail(0, "the level cannot be written");
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // The bytes are copied into the result before the buffer is freed. SaveToBuffer allocated it,
    // and it goes back through zelFree rather than delete or free.
    out.setBytes.assign(bytes, bytes + size);
    zelFree(buffer);
}

void LevelBuild::Run(const std::vector<TxBuilderCall>& calls, TxCompiledLevel& out)
{
    const auto first =
        std::find_if(calls.begin(), calls.end(), [](const TxBuilderCall& c) { return c.builder == "level"; });
    // Searched for first so that a description without any level{} gets a message of its own,
    // apart from one where level{} is merely not the first call.
    if (first == calls.end())
        Fail(0, "the description makes no level (call level{name = ...})");
    if (calls.front().builder != "level")
        Fail(calls.front().line, "level{...} must come first");
    // The name is read ahead of the call that sets it, because the GUIDs depend on it from the
    // first toy or material onwards. A value that is not a string counts as missing.
    m_LevelName = first->args.Field("name").kind == TxLuaValue::Kind::String ? first->args.Field("name").text : "";
    if (m_LevelName.empty())
        Fail(first->line, "level needs 'name'");
    m_pLevel = dynamic_cast<CDominoSet*>(TumbleMgr_Load(nullptr, 0, nullptr, 0));
    // From here on ~LevelBuild destroys the level, including when a later step fails.
    m_bOwnsLevel = true;
    if (m_pLevel == nullptr)
        Fail(0, "the core cannot make a level");
    // The order matters. The solution needs the finished objects and IDs, and the preview and the
    // mandatory properties have to be in the level before its bytes are written. A wrong name in
    // the solution ends the build before anything is saved.
    BuildAll(calls);
    out.solution = WriteSolution();
    AttachPreview();
    m_pLevel->EnsureMandatoryProperties();
    Save(out);
}

void LevelBuild::RunInto(const std::vector<TxBuilderCall>& calls, CDominoSet* level)
{
    // m_bOwnsLevel stays false, so the caller keeps the level whatever happens. Objects made
    // before a failure stay in it.
    m_pLevel = level;
    m_LevelName = level->GetName();
    BuildAll(calls);
    if (m_Solution.present)
        WriteSolution(); // its names are checked all the same
}

void LevelBuild::BuildAll(const std::vector<TxBuilderCall>& calls)
{
    // Calls run in the order they were written, which is why a name generally has to be made
    // before it is used. Neighbours and the solution are the exceptions, since both are resolved
    // later.
    for (const TxBuilderCall& call : calls)
    {
        const auto found = Table().find(call.builder);
        if (found == Table().end())
            Fail(call.line, "unknown builder '" + call.builder + "'");
        (this->*found->second)(call);
    }
    ResolveNeighbours();
}

} // namespace

const std::vector<std::string>& TxLevelBuilderNames()
{
    // Collected once from the builder table. The table is a std::map, so the names come out
    // sorted.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& entry : LevelBuild::Table())
            n.push_back(entry.first);
        return n;
    }();
    return names;
}

// Returns false with the message in 'error' when a builder fails, and leaves 'error' alone on
// success. Just BuildError is caught; an exception of another type passes through to the caller.
bool TxBuildIntoLevel(const std::vector<TxBuilderCall>& calls, const TxLevelBuildInput& input, CDominoSet* level,
                      std::string& error)
{
    try
    {
        LevelBuild build(input);
        build.RunInto(calls, level);
        return true;
    }
    catch (const BuildError& failure)
    {
        error = input.file + ":" + std::to_string(failure.line) + ": " + failure.reason;
        return false;
    }
}

bool TxBuildLevel(const std::vector<TxBuilderCall>& calls, const TxLevelBuildInput& input, TxCompiledLevel& out,
                  std::string& error)
{
    try
    {
        // Declared inside the try block so that the level and the materials are freed before the
        // handler runs. The result has been copied into 'out' by then, so it does not depend on
        // them.
        LevelBuild build(input);
        build.Run(calls, out);
        return true;
    }
    catch (const BuildError& failure)
    {
        error = input.file + ":" + std::to_string(failure.line) + ": " + failure.reason;
        return false;
    }
}

// The result depends on the three texts alone, with no clock and no random numbers. Changing a
// constant, a separator or the byte order below would give new GUIDs to the toys, unlock items and
// own materials of each rebuilt level.
void TxNameGUID(const std::string& level, const std::string& kind, const std::string& name, std::uint8_t guid[16])
{
    // Two FNV-1a passes of different offsets over "level\0kind\0name", each mixed to 64 bits.
    const std::string text = level + '\0' + kind + '\0' + name;
    const auto hash = [&](std::uint64_t h) {
        for (unsigned char c : text)
            h = (h ^ c) * 0x100000001B3ull;
        // Folds the upper bits into the lower ones, and the multiplication spreads them upwards
        // again, so that names differing in a single letter do not end up with similar values.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    };
    const std::uint64_t a = hash(0xCBF29CE484222325ull), b = hash(0x84222325CBF29CE4ull);
    for (int i = 0; i < 8; ++i)
    {
        // The lowest byte goes first by explicit shifts, so the result is the same whatever the
        // machine's byte order. The first hash fills bytes 0 to 7 and the second bytes 8 to 15.
        guid[i] = std::uint8_t(a >> (8 * i));
        guid[8 + i] = std::uint8_t(b >> (8 * i));
    }
    // A name-based GUID: version 5 in the high nibble of Data3, the standard variant in Data4[0].
    guid[7] = std::uint8_t((guid[7] & 0x0F) | 0x50);
    // Clears the top two bits and sets them to binary 10: 0xFF becomes 0xBF. With the four version
    // bits, six of the 128 bits are fixed and 122 still come from the hashes.
    guid[8] = std::uint8_t((guid[8] & 0x3F) | 0x80);
}

bool TxWriteFileWhole(const std::string& path, const void* bytes, std::size_t size, std::string& error)
{
    // The bytes go to a temporary name beside the target, which keeps both on one file system so
    // that the rename can replace the target in a single step. A reader then finds the old file or
    // the complete new one. The process ID keeps two processes from sharing a temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + temporary;
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // Buffered data may not reach the disk until now, so a full disk can show up here first. The
    // file is closed even when the write fell short, because the two results are tested together
    // afterwards.
    const bool closed = std::fclose(file) == 0;
    std::error_code code;
    if (!written || !closed)
    {
        // The error-code form does not throw. Its result is not looked at, since the write has
        // already failed and that is what gets reported.
        std::filesystem::remove(temporary, code);
        error = "cannot write " + temporary;
        return false;
    }
    std::filesystem::rename(temporary, path, code);
    if (code)
    {
        std::filesystem::remove(temporary, code);
        error = "cannot rename " + temporary + " to " + path;
        return false;
    }
    return true;
}

// Sets up what the builders need: the video engine, its context and a video module, then the core
// itself. The module is registered before TumbleMgr_Init; Floor and Material later ask the core
// for it. TxLoadStdPack and the build functions need this object alive while they work.
TxHeadlessCore::TxHeadlessCore(std::uint32_t seed)
{
    zelVideoInit();
    m_pEngine = new CZelVTestEngine();
    m_pContext = static_cast<CZelVTestContext*>(m_pEngine->CreateContext(nullptr));
    m_pEngine->SetContext(m_pContext);
    m_pVideo = new CTxZelVideoModule(m_pEngine);
    TumbleMgr_SetVideoModule(m_pVideo);
    TumbleMgr_Init();
    // Seeding comes last, after the core has started, so the random sequence begins at the same
    // point in each run with the same seed.
    TxRandom::Seed(seed);
}

// Takes things down in the reverse order: the core first, as it still holds the video module, then
// the module, the context and the engine. The context is detached from the engine before it is
// destroyed.
TxHeadlessCore::~TxHeadlessCore()
{
    TumbleMgr_Destroy();
    m_pVideo->Release();
    m_pEngine->SetContext(nullptr);
    m_pEngine->DestroyContext(m_pContext);
    m_pEngine->Destroy();
    m_pEngine->Release();
    zelVideoDestroy();
}

// Returns null and fills 'error' on failure; on success 'error' is left as it was. Just the
// catalogue is read, so materials and templates are brought into memory when PackMaterial or
// UnlockFromPack first needs them.
CTxMachineTemplateSet* TxLoadStdPack(const std::string& path, std::string& error)
{
    auto* stream = new CTxFileStream(CZelString(path.c_str()), TX_FILESTREAM_READ);
    CTxObject* loaded = nullptr;
    if (stream->IsValid())
        loaded = TumbleMgr_Load(stream, stream->GetTotalStreamSize(), nullptr, TX_SET_LOAD_CATALOG_ONLY);
    stream->Release();
    // A file that cannot be opened leaves null here, and the cast of null is null again, so it
    // shares one error path with a file that holds some other kind of object.
    auto* pack = dynamic_cast<CTxMachineTemplateSet*>(loaded);
    if (pack == nullptr)
        error = path + ":0: cannot read the standard pack";
    return pack;
}
