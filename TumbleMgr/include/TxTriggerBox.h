// A trigger box: a translucent box (the box's shape, sizes and mesh) that bodies pass through.
// Every contact still raises the world object's "OnInitialCollision" and "OnCollide" events and
// is then refused, so level scripts notice what arrives; while a simulation runs, a script's
// "GetAllowRayIntersection" (box) decides whether the player's pointer can hit it. A box with a
// "RelatedCamera" property is a parrot hop, drawn orange instead of green. Trigger boxes are kept
// in the level's own list, never in its object chain. Used on the thread that steps the level.
#pragma once

#include "TxShapes.h"

// The level record of a trigger box: a chunk set named after it holding its details and model.
constexpr ZELDWORD TX_CHUNK_TRIGGER_BOX = 0x80000301u;
// The box's model inside that record, in the video engine's own model format.
constexpr ZELDWORD TX_CHUNK_TRIGGER_MODEL = 0x80000101u;

class TX_API CTxTriggerBox : public CTxBox
{
public:
    CTxTriggerBox();
    CTxTriggerBox(const CTxTriggerBox& other);
    explicit CTxTriggerBox(lua_State* L);
    ~CTxTriggerBox() override;

    // 1 unless the prepared handler answers a number equal to 0 or anything that is not a number;
    // a failing handler (logged) answers 1. The handler is asked whenever this is called.
    int GetAllowRayIntersection();

    CTxObject* GetNext() const override { return nullptr; }
    void Copy(CTxObject** target) override;
    // Runs the world object's contact events, then refuses the contact (0) whatever they said.
    int OnSimulationCollide(CTxWorldObject* other) override;
    void PrepareLuaEvents() override;
    void Render() override;
    // The box centred on its origin: (-W/2, -H/2, -L/2) to (W/2, H/2, L/2).
    void GetIdentityBounds(VTriple& minimum, VTriple& maximum) override;
    // No hit while the level's simulation runs and GetAllowRayIntersection is 0.
    int FindClosestPolygon(VTriple& start, VTriple& end, ZelFindPolyResult& result) override;
    void RebuildMesh(const float m[16]) override;
    void PushLuaSelf(lua_State* L) override;
    // The model record (TX_CHUNK_TRIGGER_MODEL) becomes the box's own model; a model the video
    // engine cannot read fails the record. Other children as the world object reads them.
    ZELDWORD ReadChunkData(CTxStream* stream) override;
    // Appends the model record (nothing without a model or a video module).
    void SaveModelToMemory(CTxChunkSet* chunkSet);

    // The Lua class "CTxTriggerBox": exactly the world object's methods.
    static const char luaclassName[];
    static const CZelLuaBinder<CTxTriggerBox>::LuaRegType luamethods[];
    static void EnsureLuaClass(lua_State* L);

private:
    void Construct();

    CZelString m_strRayHandler;
    int m_bRayHandlerPrepared = 0;
};

// The script factory's pair for "CreateTxTriggerBox" / "DestroyTxTriggerBox".
TX_API CTxWorldObject* TxCreateTriggerBox();
