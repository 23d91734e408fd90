// A world object's three sounds: the motion and pulley clip names and the contact sound class,
// each behind an enumerated property of the category "Audio", and the override properties that
// replace the chosen clip.
#include "TxBasicDominoSet.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldObject.h"
#include "TxWorldObjectValues.h"

namespace
{

const char* const kMotionSoundTexts[] = {"", "MarbleRoll"};
const char* const kPulleySoundTexts[] = {"", "Pulley"};

// Whether a setter that is not forced goes on: only for an existing property without a list of
// permitted values (read from a file, or set by a script as plain text).
bool ShouldRebuild(CTxObject& object, const char* name, int force)
{
    if (force)
        return true;
    const CTxVariant* value = object.CTxObject::GetProperty(name);
    return value != nullptr && value->GetPossibleValueList() == nullptr;
}

CTxVariant ListedText(const char* text, const char* const* permitted, int count)
{
    CTxVariant value(text);
    for (int i = count - 1; i >= 0; --i) // each is prepended
        value.AddPossibleValue(CTxVariant(permitted[i]));
    return value;
}

// The override's text when the property holds a non-empty text.
bool OverrideText(CTxObject& object, const char* name, CZelString& out)
{
    const CTxVariant* value = object.CTxObject::GetProperty(name);
    if (value == nullptr || value->GetType() != TXVAR_STRING || value->Strlen() == 0)
        return false;
    out = value->GetString();
    return true;
}

} // namespace

CZelString CTxWorldObject::GetMotionSound()
{
    CZelString clip;
    return OverrideText(*this, "MotionSound_Override", clip) ? clip : m_strMotionSound;
}

CZelString CTxWorldObject::GetPulleySound()
{
    CZelString clip;
    return OverrideText(*this, "PulleySound_Override", clip) ? clip : m_strPulleySound;
}

void CTxWorldObject::SetMotionSound(const CZelString& name, int force)
{
    m_strMotionSound = name;
    if (!ShouldRebuild(*this, "MotionSound", force))
        return;
    CTxObject::SetProperty("MotionSound", ListedText(m_strMotionSound, kMotionSoundTexts, 2));
    SetPropertyCategory("MotionSound", CZelString("Audio"));
    SetPropertyDisplayName("MotionSound", "Motion Sound");
}

void CTxWorldObject::SetPulleySound(const CZelString& name, int force)
{
    m_strPulleySound = name;
    if (!ShouldRebuild(*this, "PulleySound", force))
        return;
    CTxObject::SetProperty("PulleySound", ListedText(m_strPulleySound, kPulleySoundTexts, 2));
    SetPropertyCategory("PulleySound", CZelString("Audio"));
    SetPropertyDisplayName("PulleySound", "Pulley Sound");
}

void CTxWorldObject::SetCollisionSound(ETXCollisionSound bits, int force)
{
    const CTxVariant* current = CTxObject::GetProperty("CollisionSound");
    const CTxVariant before = current != nullptr ? *current : CTxVariant();
    m_eCollisionSound = bits;
    if (!ShouldRebuild(*this, "CollisionSound", force))
        return;
    CTxObject::SetProperty("CollisionSound", ListedText(TxCollisionSoundText(bits), TX_COLLISION_SOUND_TEXTS,
                                                        TX_COLLISION_SOUND_TEXT_COUNT));
    SetPropertyCategory("CollisionSound", CZelString("Audio"));
    SetPropertyDisplayName("CollisionSound", "Collision Sound");
    if (IsSimulationRunning() && GetPreSimulationProperty("CollisionSound") == nullptr)
        SetPreSimulationProperty("CollisionSound", before);
}
