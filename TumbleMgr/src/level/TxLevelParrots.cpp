// The level's parrots: found and added by name, placed on their perches beside the lead parrot,
// and agreed with the player's rescues each time a run begins.
#include <cstring>

#include "TumbleMgr.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "TxParrot.h"
#include "TxRescueRecord.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "zelGameEngine.h"
#include "zelLua.h"

namespace
{

// The other parrots are placed relative to this one; without it PlaceParrot adds nobody.
constexpr const char* kLeadParrot = "Pimento";

} // namespace

ITxRescueRecord* TxGetRescueRecord(CZelGameEngine* engine)
{
    if (engine == nullptr)
        return nullptr;
    CZelPlayer* player = engine->GetSelfPlayer();
    if (player == nullptr)
        return nullptr;
    // The dynamic_cast gives null for player data that does not implement the interface, so
    // callers must expect null even when a player exists.
    return dynamic_cast<ITxRescueRecord*>(player->GetPlayerData());
}

CTxParrot* CDominoSet::GetParrot(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CTxWorldObjectIterator iterator;
    // The mask is wider than parrots alone, so the exact hint is tested on each object. Names are
    // compared with case, and an object that fails the cast is passed over while the walk goes on.
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_PARROT | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetHint() == TX_HINT_PARROT && std::strcmp(object->GetName(), name) == 0)
            if (auto* parrot = dynamic_cast<CTxParrot*>(object))
                return parrot;
    return nullptr;
}

int CDominoSet::GetParrot(lua_State* L)
{
    // The type is tested first because lua_tostring would also accept a number and turn it into a
    // string. When no parrot is found the script receives the number 0, which counts as true in
    // Lua, so scripts must compare with 0.
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
    if (CTxParrot* parrot = GetParrot(name))
        parrot->PushLuaSelf(L);
    else
        lua_pushnumber(L, 0);
    return 1;
}

CTxParrot* CDominoSet::AddParrot(const char* name, const float* matrix)
{
    if (name == nullptr || matrix == nullptr)
        return nullptr;
    // A name already in the level is moved and returned, so a second call does not create a
    // duplicate.
    if (CTxParrot* parrot = GetParrot(name))
    {
        parrot->SetMatrix(matrix, 1);
        return parrot;
    }
    auto* parrot = new CTxParrot(this, name);
    parrot->SetEditorModule(GetEditorModule());
    parrot->Init();
    parrot->SetWorld(this);
    AddWorldObject(parrot, 0);
    parrot->Release(); // the level holds its own reference
    parrot->SetMatrix(matrix, 1);
    return parrot;
}

CTxParrot* CDominoSet::PlaceParrot(const char* name)
{
    // A parrot already present stays where it is, unlike in AddParrot, which would move it.
    if (CTxParrot* parrot = GetParrot(name))
        return parrot;
    CTxParrot* lead = GetParrot(kLeadParrot);
    if (lead == nullptr)
        return nullptr;
    // The perch is computed from the parrot's own perch position, so the parrot has to exist
    // first. It is added at the lead's matrix and then moved.
    CTxParrot* parrot = AddParrot(name, lead->GetMatrix());
    if (parrot == nullptr)
        return nullptr;
    float perch[16];
    ComputeParrotPerchMatrix(parrot, perch);
    parrot->SetMatrix(perch, 1);
    return parrot;
}

void CDominoSet::ComputeParrotPerchMatrix(CTxParrot* parrot, float out[16])
{
    CTxParrot* lead = GetParrot(kLeadParrot);
    if (lead == nullptr || parrot == nullptr)
    {
        MatIdentity(out);
        return;
    }
    if (parrot == lead)
    {
        MatCopy(out, lead->GetMatrix());
        return;
    }
    // The gap between the two perches is turned with the lead and added to its placement. With an
    // unturned lead at x 10 and perches at x 1 and 3, the offset is 2 and the result stands at x
    // 12.
    const VTriple offset = VecSubtract(parrot->GetPerchPos(), lead->GetPerchPos());
    float orientation[16];
    MatCopy(orientation, lead->GetMatrix());
    // The offset is a direction, not a point. With the translation left in, the lead's position
    // would be added twice, giving x 22 instead of 12 in the example above.
    orientation[12] = orientation[13] = orientation[14] = 0.0f;
    VTriple turned;
    MatTransformVertices(&offset, &turned, orientation, 1);
    float shift[16];
    MatIdentity(shift);
    shift[12] = turned.x;
    shift[13] = turned.y;
    shift[14] = turned.z;
    MatMultiply(lead->GetMatrix(), shift, out);
}

void CDominoSet::RemoveParrot(const char* name)
{
    if (CTxParrot* parrot = GetParrot(name))
        RemoveWorldObject(parrot, 1, 0);
}

void CDominoSet::EnsureParrotPlacements()
{
    CZelGameEngine* engine = TxGetGameEngine();
    if (engine == nullptr)
        return;
    const ITxRescueRecord* record = TxGetRescueRecord(engine);
    auto rescued = [record](int index) { return record != nullptr && record->IsParrotRescued(index) != 0; };
    // All wishes are settled before parrots are added or removed. Without the lead parrot they all
    // stay false, so the second loop places nobody.
    bool wanted[CTxParrot::kNameCount] = {};
    if (GetParrot(kLeadParrot) != nullptr)
    {
        for (int i = 0; i < CTxParrot::kNameCount; ++i)
        {
            CTxParrot* parrot = GetParrot(CTxParrot::GetParrotName(i));
            // In a trainer set index 0 alone can be wanted.
            if (i > 0 && IsTrainerSet() != 0)
                continue;
            wanted[i] = rescued(i) || (parrot != nullptr && parrot->NeedsRescuing() != 0);
        }
    }
    // Index 0 is left out: this loop does not add, move or remove that parrot.
    for (int i = 1; i < CTxParrot::kNameCount; ++i)
    {
        const char* name = CTxParrot::GetParrotName(i);
        CTxParrot* parrot = GetParrot(name);
        // A missing parrot can be wanted only because the player has rescued it, since the other
        // reason needs the parrot itself.
        if (parrot == nullptr && wanted[i])
            parrot = PlaceParrot(name);
        if (parrot == nullptr)
            continue;
        // A rescued parrot goes to its perch even if the level had placed it elsewhere. One still
        // waiting for rescue keeps its place, and one that is neither is removed except in test
        // mode.
        if (rescued(i))
        {
            parrot->SetProperty("NeedsRescuing", CTxVariant(0L));
            float perch[16];
            ComputeParrotPerchMatrix(parrot, perch);
            parrot->SetMatrix(perch, 1);
        }
        else if (!wanted[i] && IsTestMode() == 0)
            RemoveParrot(name);
    }
}

// This asks the parrots themselves, not the player's record, and the lowest index from 1 upward
// wins.
CTxParrot* CDominoSet::GetFirstRescuedParrot()
{
    for (int i = 1; i < CTxParrot::kNameCount; ++i)
        if (CTxParrot* parrot = GetParrot(CTxParrot::GetParrotName(i)); parrot != nullptr && parrot->GetRescued() != 0)
            return parrot;
    return nullptr;
}
