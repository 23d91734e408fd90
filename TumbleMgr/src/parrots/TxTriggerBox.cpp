// Trigger boxes: see TxTriggerBox.h.
#include "TxTriggerBox.h"

#include <new>
#include <vector>

#include "../shapes/TxShapeSupport.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxChunkSet.h"
#include "TxMatrix.h"
#include "TxScriptBridge.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxWorldObjectLuaRows.h"
#include "zelLua.h"

namespace
{

// Provides a translucent box that notices contacts but refuses them, and that a script can make
// invisible to rays. RebuildMesh lets CTxBox build the shape, then colours it and generates its
// physics volumes. PrepareLuaEvents looks up the script's ray handler once,
// GetAllowRayIntersection calls it, and FindClosestPolygon obeys the answer while a simulation
// runs. The finished mesh is saved as a chunk with its own tag and read back from it.
struct BoxColours
{
    Color4 ambient;
    Color4 diffuse;
    Color4 specular;
};

constexpr BoxColours kTrigger{{0.0f, 0.5f, 0.0f, 0.55f}, {0.0f, 0.8f, 0.0f, 0.55f}, {0.0f, 1.0f, 0.0f, 0.55f}};
constexpr BoxColours kHop{{0.5f, 0.25f, 0.0f, 0.55f}, {0.8f, 0.4f, 0.0f, 0.55f}, {1.0f, 0.5f, 0.0f, 0.55f}};

} // namespace

CTxTriggerBox::CTxTriggerBox() : CTxBox("TriggerBox")
{
    Construct();
}

CTxTriggerBox::CTxTriggerBox(const CTxTriggerBox& other) : CTxTriggerBox()
{
    CTxObject* target = this;
    const_cast<CTxTriggerBox&>(other).CTxWorldObject::Copy(&target);
}

CTxTriggerBox::CTxTriggerBox(lua_State*) : CTxTriggerBox() {}

void CTxTriggerBox::Construct()
{
    SetScriptType(static_cast<ETxScriptType>(0));
    SetHint(TX_HINT_TRIGGER_BOX);
    // RebuildMesh gives up without a model, so the box starts with an empty one to fill.
    if (CTxVideoModule* video = GetVideoModule())
        SetModel(static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr)), 1);
}

CTxTriggerBox::~CTxTriggerBox()
{
    if (CZelVModel* model = GetModel())
        SetModel(model, 1);
}

// Asks the script whether a ray may hit the box. Without a handler or a Lua state, or when the
// call fails, the answer is yes. A handler that does answer must return a nonzero number: nil, or
// even the boolean true, is not a number and counts as no.
int CTxTriggerBox::GetAllowRayIntersection()
{
    if (m_bRayHandlerPrepared == 0)
        return 1;
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    if (L == nullptr)
        return 1;
    // Restoring this height at the end clears the stack of whatever the call left, a result or an
    // error.
    const int top = lua_gettop(L);
    lua_getglobal(L, m_strRayHandler.GetString());
    PushLuaSelf(L);
    int allow = 1;
    if (TxLuaCall(L, 1, 1) == 0)
        allow = lua_isnumber(L, -1) ? (lua_tonumber(L, -1) != 0.0 ? 1 : 0) : 0;
    ReleaseScriptTemporaries();
    lua_settop(L, top);
    return allow;
}

void CTxTriggerBox::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    if (*target == nullptr)
    {
        auto* made = new CTxTriggerBox();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxWorldObject::Copy(target);
    // The box is rebuilt after the base copy, so its mesh and colours follow the properties just
    // copied. The matrix goes through a local array because a rebuild may write to the object's
    // own.
    if (auto* copy = dynamic_cast<CTxTriggerBox*>(*target); copy != nullptr && copy != this)
    {
        float m[16];
        MatCopy(m, copy->GetMatrix());
        copy->RebuildMesh(m);
    }
}

int CTxTriggerBox::OnSimulationCollide(CTxWorldObject* other)
{
    CTxWorldObject::OnSimulationCollide(other);
    // The base class still handles the contact, but the contact callback takes 0 as a refusal, so
    // the contact is dropped and no impact sound is played.
    return 0;
}

void CTxTriggerBox::PrepareLuaEvents()
{
    CTxWorldObject::PrepareLuaEvents();
    // The full name is kept for the later calls, and the flag spares a lookup on each ray. A
    // handler defined after this step is not noticed until the events are prepared again.
    m_strRayHandler = TxGetScriptProcPrefix(this) + "GetAllowRayIntersection";
    lua_State* L = TxGetLuaState(TX_DOMINO_SET_STATE);
    m_bRayHandlerPrepared = L != nullptr && ZelLuaIsFunc(L, m_strRayHandler.GetString()) ? 1 : 0;
}

void CTxTriggerBox::Render()
{
    CTxVideoModule* video = GetVideoModule();
    if (GetVisible() != 0 && GetModel() != nullptr && video != nullptr)
        video->gfxRenderModel(GetModel());
}

// Width runs along x, height along y and length along z, centred on the origin. Width 4, length 6
// and height 2 give (-2, -1, -3) to (2, 1, 3).
void CTxTriggerBox::GetIdentityBounds(VTriple& minimum, VTriple& maximum)
{
    const float w = GetWidth();
    const float l = GetLength();
    const float h = GetHeight();
    minimum = VTriple{-w / 2.0f, -h / 2.0f, -l / 2.0f};
    maximum = VTriple{w / 2.0f, h / 2.0f, l / 2.0f};
}

int CTxTriggerBox::FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result)
{
    // The script has a say only during a simulation; at other times the box can be hit by rays as
    // usual.
    if (IsSimulationRunning() != 0 && GetAllowRayIntersection() == 0)
        return 0;
    return CTxWorldObject::FindClosestPolygon(start, end, result);
}

void CTxTriggerBox::RebuildMesh(const float m[16])
{
    if (IsLoading() || GetModel() == nullptr)
        return;
    // Tells an unfinished box, with a zero dimension or a missing direction vector, from one that
    // can be built. The mesh it has is left alone.
    if (GetWidth() == 0.0f || GetLength() == 0.0f || GetHeight() == 0.0f || GetProj1() == nullptr ||
        GetProj2() == nullptr || GetUp() == nullptr)
        return;
    CTxBox::RebuildMesh(m);
    SetModel(GetModel(), 1);
    CTxModelSubdivisionInfo info(this);
    if (info.IsValid() == 0)
        return;
    // The presence of the "RelatedCamera" property, not its value, selects the orange colours over
    // the green ones.
    const BoxColours& colours = GetProperty("RelatedCamera") != nullptr ? kHop : kTrigger;
    info.SetMaterial(nullptr);
    info.SetAmbientColor(colours.ambient);
    info.SetDiffuseColor(colours.diffuse);
    info.SetSpecularColor(colours.specular);
    // Ordinary transparency: at alpha 0.55 the result is 0.55 of the box and 0.45 of what lies
    // behind it.
    info.SetSrcBlendState(TXBLEND_SRC_ALPHA);
    info.SetDstBlendState(TXBLEND_INV_SRC_ALPHA);
    info.SaveSubdivision();
    // Comes last, once the new mesh is in place.
    GeneratePhysicsVolumes(1);
}

// Handles only the trigger model's chunk and leaves other tags, and a null stream, to the base
// class. The chunk is marked as processed only after the model has loaded.
ZELDWORD CTxTriggerBox::ReadChunkData(CTxStream* stream)
{
    if (stream == nullptr || stream->GetInputChunkTag() != TX_CHUNK_TRIGGER_MODEL)
        return CTxWorldObject::ReadChunkData(stream);
    CTxVideoModule* video = GetVideoModule();
    if (video == nullptr)
        return TX_READ_FAILED;
    void* model = video->gfxLoadModel(stream, stream->GetInputChunkDataSize(), nullptr, TXMODEL_DETECT, 0, this);
    if (model == nullptr)
        return TX_READ_FAILED;
    SetModel(static_cast<CZelVModel*>(model), 1);
    stream->SetProcessedChunkFlag(1);
    return TX_READ_OK;
}

void CTxTriggerBox::SaveModelToMemory(CTxChunkSet* chunkSet)
{
    CTxVideoModule* video = GetVideoModule();
    if (chunkSet == nullptr || video == nullptr || GetModel() == nullptr)
        return;
    std::uint32_t size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size. If the second reports more bytes than the buffer holds, nothing is stored.
    video->gfxSaveModel(TXMODEL_ZEL, GetModel(), nullptr, &size, 1, 0, nullptr);
    if (size == 0)
        return;
    std::vector<unsigned char> bytes(size);
    video->gfxSaveModel(TXMODEL_ZEL, GetModel(), bytes.data(), &size, 0, 0, nullptr);
    if (size > bytes.size())
        return;
    CTxChunkSet record("", TX_CHUNK_TRIGGER_MODEL);
    record.AppendDirect(size, bytes.data());
    chunkSet->Append(&record);
}

void CTxTriggerBox::PushLuaSelf(lua_State* L)
{
    EnsureLuaClass(L);
    CZelLuaBinder<CTxTriggerBox>::push(L, this, false);
}

const char CTxTriggerBox::luaclassName[] = "CTxTriggerBox";

// Adds no methods of its own: scripts get just the world object's.
const CZelLuaBinder<CTxTriggerBox>::LuaRegType CTxTriggerBox::luamethods[] = {
    TX_WORLD_OBJECT_LUA_ROWS{nullptr, nullptr},
};

void CTxTriggerBox::EnsureLuaClass(lua_State* L)
{
    if (L == nullptr)
        return;
    lua_getglobal(L, luaclassName);
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        CZelLuaBinder<CTxTriggerBox>::Register(L);
}

CTxWorldObject* TxCreateTriggerBox()
{
    return new CTxTriggerBox();
}
