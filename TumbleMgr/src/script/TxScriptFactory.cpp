// The factories of the script-made kinds. A kind's create name ("CreateTx...", the object's
// "ScriptConstructorParam") selects its row; its objects carry the destroy name
// ("ScriptDestructorParam") that lets the destroy export delete them. A row whose kind the core
// does not build yet makes nothing, so a record or copy naming it is dropped like any whose
// script makes no object.
#include <cstring>
#include <vector>

#include "TumbleMgr.h"
#include "TxCords.h"
#include "TxGear.h"
#include "TxLaser.h"
#include "TxParrotCage.h"
#include "TxParticle.h"
#include "TxScriptFactory.h"
#include "TxShapes.h"
#include "TxTracks.h"
#include "TxTriggerBox.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace
{

struct TxScriptKind
{
    const char* createName;
    const char* destroyName;
    CTxWorldObject* (*make)(); // null while the kind is not built
};

// In match order. The pulley names are aliases of the cord kinds; a curved marble track carries the
// straight track's destroy name.
constexpr TxScriptKind kKinds[] = {
    {"CreateTxStairs", "DestroyTxStairs", [] { return TxCreateTrackObject("CreateTxStairs"); }},
    {"CreateTxPlane", "DestroyTxPlane", [] { return TxCreateShape("CreateTxPlane"); }},
    {"CreateTxEllipse", "DestroyTxEllipse", [] { return TxCreateShape("CreateTxEllipse"); }},
    {"CreateTxBox", "DestroyTxBox", [] { return TxCreateShape("CreateTxBox"); }},
    {"CreateTxIncline", "DestroyTxIncline", [] { return TxCreateShape("CreateTxIncline"); }},
    {"CreateTxWedge", "DestroyTxWedge", [] { return TxCreateShape("CreateTxWedge"); }},
    {"CreateTxSphere", "DestroyTxSphere", [] { return TxCreateShape("CreateTxSphere"); }},
    {"CreateTxCylinder", "DestroyTxCylinder", [] { return TxCreateShape("CreateTxCylinder"); }},
    {"CreateTxChamferBox", "DestroyTxChamferBox", [] { return TxCreateShape("CreateTxChamferBox"); }},
    {"CreateTxGear", "DestroyTxGear", [] { return static_cast<CTxWorldObject*>(new CTxGear()); }},
    {"CreateTxLaser", "DestroyTxLaser", [] { return static_cast<CTxWorldObject*>(new CTxLaser()); }},
    {"CreateTxMarbleTrackFlat", "DestroyTxMarbleTrackFlat",
     [] { return TxCreateTrackObject("CreateTxMarbleTrackFlat"); }},
    {"CreateTxMarbleTrackStraight", "DestroyTxMarbleTrackStraight",
     [] { return TxCreateTrackObject("CreateTxMarbleTrackStraight"); }},
    {"CreateTxMarbleTrackStart", "DestroyTxMarbleTrackStart",
     [] { return TxCreateTrackObject("CreateTxMarbleTrackStart"); }},
    {"CreateTxMarbleTrackCurve", "DestroyTxMarbleTrackStraight",
     [] { return TxCreateTrackObject("CreateTxMarbleTrackCurve"); }},
    {"CreateTxCordCtrlPoint", "DestroyTxCordCtrlPoint",
     [] { return static_cast<CTxWorldObject*>(new CTxCordCtrlPoint()); }},
    {"CreateTxPulleyCtrlPoint", "DestroyTxCordCtrlPoint",
     [] { return static_cast<CTxWorldObject*>(new CTxCordCtrlPoint()); }},
    {"CreateTxCordSegment", "DestroyTxCordSegment", [] { return static_cast<CTxWorldObject*>(new CTxCordSegment()); }},
    {"CreateTxPulleyRopeSegment", "DestroyTxCordSegment",
     [] { return static_cast<CTxWorldObject*>(new CTxCordSegment()); }},
    {"CreateTxParrotPerch", "DestroyTxParrotPerch", TxCreateParrotPerch},
    {"CreateTxPipe", "DestroyTxPipe", [] { return TxCreateTrackObject("CreateTxPipe"); }},
    {"CreateTxTriggerBox", "DestroyTxTriggerBox", TxCreateTriggerBox},
    {"CreateTxGearSocket", "DestroyTxGearSocket", [] { return static_cast<CTxWorldObject*>(new CTxGearSocket()); }},
    {"CreateTxParrotCage", "DestroyTxParrotCage", TxCreateParrotCage},
    {"CreateTxParrotCageDoor", "DestroyTxParrotCageDoor", TxCreateParrotCageDoor},
    {"CreateTxParticleEmitter", "DestroyTxParticleEmitter", TxCreateParticleEmitter},
};

std::vector<TxScriptKind>& TestKinds()
{
    static std::vector<TxScriptKind> kinds;
    return kinds;
}

// The value's name: binary or text only; a length of 0 means a terminated text. False otherwise.
bool NameOf(const CTxVariant& value, bool countZeroLength, const char** name, std::size_t* length)
{
    const _TXVARIANT& record = value.GetRecord();
    if (record.type != TXVAR_BINARY && record.type != TXVAR_STRING)
        return false;
    const auto* data = static_cast<const char*>(record.value.pVal);
    std::size_t size = record.length;
    if (size == 0 && countZeroLength && data != nullptr)
        size = std::strlen(data);
    if (data == nullptr && size != 0)
        return false;
    *name = data != nullptr ? data : "";
    *length = size;
    return true;
}

bool Equals(const char* known, const char* name, std::size_t length)
{
    return std::strlen(known) == length && std::memcmp(known, name, length) == 0;
}

template <typename Visit> void ForEachKind(Visit visit)
{
    for (const TxScriptKind& kind : kKinds)
        if (visit(kind))
            return;
    for (const TxScriptKind& kind : TestKinds())
        if (visit(kind))
            return;
}

} // namespace

void TxAddScriptKindForTest(const char* createName, const char* destroyName, CTxWorldObject* (*make)())
{
    TestKinds().push_back({createName, destroyName, make});
}

void TxClearScriptKindsForTest()
{
    TestKinds().clear();
}

void* _TumbleMgr_ScriptCreate(void* constructorParam)
{
    if (constructorParam == nullptr)
        return nullptr;
    const char* name = nullptr;
    std::size_t length = 0;
    if (!NameOf(*static_cast<CTxVariant*>(constructorParam), true, &name, &length))
        return nullptr;
    CTxWorldObject* made = nullptr;
    ForEachKind(
        [&](const TxScriptKind& kind)
        {
            if (!Equals(kind.createName, name, length))
                return false;
            made = kind.make != nullptr ? kind.make() : nullptr;
            return true;
        });
    if (made != nullptr)
        made->SetDestructionProc(_TumbleMgr_ScriptDestroy);
    return made;
}

void* _TumbleMgr_ScriptDestroy(void* object)
{
    if (object == nullptr)
        return nullptr;
    auto* worldObject = static_cast<CTxWorldObject*>(object);
    const CTxVariant* param = worldObject->GetScriptDestructorParam();
    const char* name = nullptr;
    std::size_t length = 0;
    if (param == nullptr || !NameOf(*param, false, &name, &length))
        return nullptr;
    bool known = false;
    ForEachKind([&](const TxScriptKind& kind) { return known = Equals(kind.destroyName, name, length); });
    // A kind of the table is deleted at once, whatever its count: the level gives its objects here
    // as it unloads.
    if (known)
        delete worldObject;
    return nullptr;
}
