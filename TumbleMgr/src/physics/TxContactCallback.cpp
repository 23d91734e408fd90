// The engine's contact callback: each contact goes to both world objects, either of which may
// refuse it, and a loud enough impact plays the sound of the two objects' materials.
#include <cmath>
#include <cstring>

#include "TumbleMgr.h"
#include "TxSoundClipMgr.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxZelPhysicsModule.h"
#include "zelPBody.h"
#include "zelString.h"

namespace
{

// An impact sounds when the normal speed and the object's movement into the contact both pass.
constexpr float kAudibleSpeed = 10.0f;
constexpr float kAudibleApproach = 0.5f;
// The normal speed that plays at full gain.
constexpr float kFullGainSpeed = 100.0f;
// The collision-sound kind of every domino.
constexpr int kDominoSoundKind = 8;

CTxWorldObject* ObjectOf(CZelPBody* body)
{
    if (body == nullptr)
        return nullptr;
    auto* data = static_cast<TxZelBodyUserData*>(body->GetUserData());
    if (data == nullptr || data->kind != TX_BODY_USER_DATA_WORLD_OBJECT || data->body == nullptr)
        return nullptr;
    return data->body->GetWorldObject();
}

bool Audible(CTxWorldObject* object, const VTriple& normal, float normalSpeed)
{
    if (std::fabs(normalSpeed) <= kAudibleSpeed)
        return false;
    const VTriple v = object->GetAudioVelocity();
    return std::fabs(v.x * normal.x + v.y * normal.y + v.z * normal.z) > kAudibleApproach;
}

// A domino always sounds as a domino, whatever its property says.
int SoundKind(CTxWorldObject* object)
{
    return object->IsDomino() != 0 ? kDominoSoundKind : static_cast<int>(object->GetCollisionSound());
}

bool QualifiesForSound(CTxWorldObject* object)
{
    return object->IsDomino() == 0 && object->GetPhysicsBodyType() == TX_BODY_INTERACTIVE;
}

// The property's text replaces the name when the first object that has the property gives a
// non-empty one.
void ApplyOverride(CTxWorldObject* a, CTxWorldObject* b, const char* property, CZelString& name)
{
    CTxVariant* value = a->GetProperty(property);
    if (value == nullptr)
        value = b->GetProperty(property);
    if (value == nullptr)
        return;
    const CZelString text = value->GetString(CZelString());
    if (!text.IsEmpty())
        name = text;
}

} // namespace

const char* CTxZelPhysicsModule::GetCollisionSoundName(int kinds)
{
    switch (kinds)
    {
    case 1:
        return "MarbleHitMarble";
    case 3:
        return "MarbleHitMetal";
    case 5:
        return "MarbleHitWood";
    case 9:
        return "MarbleHitDomino";
    case 2:
        return "MetalHitMetal";
    case 6:
        return "MetalHitWood";
    case 10:
        return "MetalHitDomino";
    case 4:
        return "WoodHitWood";
    case 12:
        return "WoodHitDomino";
    default:
        return "";
    }
}

int CTxZelPhysicsModule::OnContact(CZelPBody* body0, CZelPBody* body1, const VTriple* position, const VTriple* normal,
                                   float normalSpeed)
{
    CTxWorldObject* a = ObjectOf(body0);
    CTxWorldObject* b = ObjectOf(body1);
    // Both objects hear of the contact, even after the first refuses it.
    const int acceptedByA = a != nullptr ? a->OnSimulationCollide(b) : 1;
    const int acceptedByB = b != nullptr ? b->OnSimulationCollide(a) : 1;
    if (acceptedByA == 0 || acceptedByB == 0)
        return 0;
    if (a == nullptr || b == nullptr || position == nullptr || normal == nullptr)
        return 1;

    // The loudness is judged on the first moving object that is not a domino.
    CTxWorldObject* judged = QualifiesForSound(a) ? a : QualifiesForSound(b) ? b : nullptr;
    if (judged == nullptr || !Audible(judged, *normal, normalSpeed))
        return 1;

    CZelString name(GetCollisionSoundName(SoundKind(a) | SoundKind(b)));
    if (!name.IsEmpty())
    {
        const CZelString property = name + CZelString("_Override");
        ApplyOverride(a, b, property.GetString(), name);
    }
    else
        ApplyOverride(a, b, "EmptyCollisionSound_Override", name);
    if (name.IsEmpty())
        return 1;
    if (void* source = PlayGlobalSoundClipAt(*position, name.GetString(), 0))
        SetSoundClipGain(source, std::fmin(std::fabs(normalSpeed) / kFullGainSpeed, 1.0f));
    return 1;
}
