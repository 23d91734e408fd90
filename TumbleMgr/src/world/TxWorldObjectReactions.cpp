// What setting a property does to a world object: the record of values from before a running
// simulation changed them, the reactions that mirror properties into fields, the model part,
// the level and the animator, and the enumerated properties "Instance" and "LaserBehavior".
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TxBasicDominoSet.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxWorldHistory.h"
#include "TxWorldObject.h"
#include "TxWorldObjectValues.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"

namespace
{

// The longest text of a shadow group list that is read.
constexpr int kShadowGroupTextLength = 256;
// A name that makes the object the level's wind source: this prefix and at least one more
// character.
constexpr const char* kWindPrefix = "Wind_";
// Must equal the number of characters in kWindPrefix, because ReactToAnyName compares exactly this
// many.
constexpr std::size_t kWindPrefixLength = 5;

// Each partition of a subdivision, when there is one.
template <typename Fn> void ForEachPartition(CZelVSubdivisionInfo* part, Fn&& fn)
{
    if (part == nullptr)
        return;
    for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
        if (CZelVVtx3List_Partition* partition = part->GetPartition(i))
            fn(*partition);
}

// The shadow groups of a text: one group when the text read as a decimal integer is above 0.
void FillShadowGroups(T_ZELArray<ZELDWORD>& groups, const CTxVariant& value)
{
    // Emptied before the text is read, so a value without text leaves no groups. The text "3"
    // gives the one group 3, "3,5" also gives only 3, and "0", "-2" or "abc" give none.
    groups.Clear();
    char text[kShadowGroupTextLength + 1] = {};
    if (value.AsString(text, sizeof(text)) == nullptr)
        return;
    const long group = std::strtol(text, nullptr, 10);
    if (group > 0)
        groups.Add(static_cast<ZELDWORD>(group));
}

// A frame, period or bound of the animator: any finite number; other types or values leave the
// animator alone.
int AnimationValue(const CTxVariant& value, float& out)
{
    switch (value.GetType())
    {
    case TXVAR_CHAR:
    case TXVAR_SHORT:
    case TXVAR_LONG:
    case TXVAR_DOUBLE:
    case TXVAR_INT64:
        out = static_cast<float>(value.AsNumber());
        break;
    case TXVAR_FLOAT:
        // Only a single float is accepted; one that reports a length is turned away.
        if (value.GetLength() != 0)
            return 0;
        out = value.GetFloat();
        break;
    default:
        return 0;
    }
    // The caller's variable may already hold the infinity or NaN at this point, so it must go by
    // the result and not by the variable.
    return std::isfinite(out) ? 1 : 0;
}

// A text value of the property's permitted values, in the order given.
CTxVariant EnumeratedText(const char* text, const char* const* permitted, int count)
{
    CTxVariant value(text);
    for (int i = count - 1; i >= 0; --i) // each is prepended
        value.AddPossibleValue(CTxVariant(permitted[i]));
    return value;
}

bool IsText(const CTxVariant& value)
{
    return value.GetType() == TXVAR_STRING;
}

bool IsBool(const CTxVariant& value)
{
    return value.GetType() == TXVAR_BOOL;
}

} // namespace

// The old value is recorded before the base class stores the new one; in the other order the
// record would hold the changed value and the restore would bring back nothing.
void CTxWorldObject::SetProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    if (IsSimulationRunning())
    {
        RecordBeforeChange(name);
        m_bChangedDuringSim = 1;
    }
    CTxObject::SetProperty(name, value);
}

// The value goes through the other overload first, so that recording during a run still happens.
// The whole property is then copied over the stored one, which carries across what the value alone
// does not.
void CTxWorldObject::SetProperty(const CTxProperty& property)
{
    SetProperty(property.GetName(), property.GetValue());
    if (CTxProperty* stored = GetPropertyObject(property.GetName()))
        *stored = property;
}

// Only the first change of a name in a run is recorded: if a property goes from 1 to 2 to 3, the
// record stays at 1. A property that did not exist is recorded as an empty value, which
// RestorePreSimulatorProperties takes as the order to delete it.
void CTxWorldObject::RecordBeforeChange(const char* name)
{
    if (GetPreSimulationProperty(name) != nullptr)
        return;
    const CTxVariant* current = CTxObject::GetProperty(name);
    SetPreSimulationProperty(name, current != nullptr ? *current : CTxVariant());
}

// The pointer leads into the record held by the map, so it is good only until the records are
// restored.
CTxVariant* CTxWorldObject::GetPreSimulationProperty(const char* name)
{
    CTxProperty* record = nullptr;
    if (name == nullptr || !m_PreSimProperties.Lookup(CZelString(name), record) || record == nullptr)
        return nullptr;
    return &record->GetValue();
}

void CTxWorldObject::SetPreSimulationProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr || GetPreSimulationProperty(name) != nullptr)
        return;
    // The map holds plain pointers, and the records are deleted in RestorePreSimulatorProperties.
    m_PreSimProperties.SetAt(CZelString(name), new CTxProperty(name, value));
}

void CTxWorldObject::RestorePreSimulatorProperties()
{
    // The records are gathered in an array first, because SetProperty below can add to the map,
    // which must not happen while it is being traversed.
    T_ZELArray<CTxProperty*> records;
    m_PreSimProperties.BeginTraversal();
    for (CTxProperty* record = nullptr; m_PreSimProperties.GetNextElement(record);)
        records.Add(record);
    // The map has to be empty before the loop: the records are deleted there, and lookups made by
    // SetProperty would otherwise find pointers to deleted ones.
    m_PreSimProperties.Clear();
    for (ZELDWORD i = 0; i < records.GetSize(); ++i)
    {
        CTxProperty* record = records[i];
        // A property the run created goes again, system property or not: the saved level must
        // not keep what a script added.
        if (record->GetValue().GetType() != TXVAR_EMPTY)
            SetProperty(record->GetName(), record->GetValue());
        else
            CTxObject::DeleteProperty(record->GetName());
        delete record;
    }
    // Putting values back while the run is still marked running records them again.
    m_PreSimProperties.BeginTraversal();
    for (CTxProperty* record = nullptr; m_PreSimProperties.GetNextElement(record);)
        delete record;
    m_PreSimProperties.Clear();
}

// The handlers are tried in order and the first that knows the name ends the search, even if it
// refuses the value. The wind check and the changed event follow for every name that is not null.
void CTxWorldObject::OnPropertyChanged(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    if (!ReactAnimation(name, value) && !ReactShadows(name, value) && !ReactEnumerated(name, value) &&
        !ReactFlags(name, value))
        ReactModelSwitches(name, value);
    ReactToAnyName(name);
    InvokePropertyChangedEvent(name, value);
}

// Returns true for the four animation names even when the value is unusable, so no later handler
// sees them. The category and display name are set in that case too, but no animator is created.
bool CTxWorldObject::ReactAnimation(const char* name, const CTxVariant& value)
{
    struct Entry
    {
        const char* name;
        const char* displayName;
    };
    static const Entry kEntries[] = {{"AnimFrame", "Anim. Frame"},
                                     {"AnimPeriod", "Period (s)"},
                                     {"AnimStart", "Start Frame"},
                                     {"AnimEnd", "End Frame"}};
    // The position in kEntries decides which setter runs below, so the order of the table and the
    // comparisons with 0, 1 and 2 must change together.
    int which = -1;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kEntries[i].name) == 0)
            which = i;
    if (which < 0)
        return false;
    SetPropertyCategory(name, CZelString("Animation"));
    SetPropertyDisplayName(name, kEntries[which].displayName);
    float number = 0.0f;
    if (!AnimationValue(value, number))
        return true;
    CTxWorldAnimator* animator = EnsureWorldAnimator();
    if (which == 0)
    {
        animator->SetCurrentKeyframe(number, 1);
        return true;
    }
    if (which == 1)
        animator->SetPeriod(number);
    else if (which == 2)
        animator->SetKeyframeStart(number);
    else
        animator->SetKeyframeEnd(number);
    // After a new period or bound the current frame is set again to its own value, through the
    // same call that AnimFrame uses.
    animator->SetCurrentKeyframe(animator->GetCurrentKeyframe(), 1);
    return true;
}

bool CTxWorldObject::ReactShadows(const char* name, const CTxVariant& value)
{
    // Every property read passes through here: the part is looked up by name only for the
    // shadow properties.
    if (std::strcmp(name, "CastShadowGroups") == 0)
    {
        // A domino has no partition handled here: its set repartitions the domino model instead,
        // and a domino without a set needs nothing done.
        if (IsDomino() && m_pSet != nullptr)
            m_pSet->RepartitionDominoModel();
        else if (!IsDomino())
            ForEachPartition(GetOwnSubdivision(),
                             [&](CZelVVtx3List_Partition& p) { FillShadowGroups(p.GetCastShadowGroups(), value); });
        return true;
    }
    if (std::strcmp(name, "CaptureShadowGroups") == 0)
    {
        if (!IsDomino())
            ForEachPartition(GetOwnSubdivision(),
                             [&](CZelVVtx3List_Partition& p) { FillShadowGroups(p.GetCaptureShadowGroups(), value); });
        return true;
    }
    if (std::strcmp(name, "UseShadowCapYOverride") == 0 || std::strcmp(name, "ShadowCapYOverride") == 0)
    {
        if (!IsDomino())
        {
            // Both settings are read back from the object rather than from the value, so a change
            // to either name applies the pair together.
            const ZELDWORD use = static_cast<ZELDWORD>(GetUseShadowCapYOverride());
            const float height = GetShadowCapYOverride();
            ForEachPartition(GetOwnSubdivision(),
                             [&](CZelVVtx3List_Partition& p)
                             {
                                 p.SetUseShadowCapYOverride(use);
                                 p.SetShadowCapYOverride(height);
                             });
        }
        return true;
    }
    return false;
}

// Text that names no known body type, laser behaviour or collision sound leaves the present one in
// force. The setters are called with 0 for rebuild, as the property already holds the value.
bool CTxWorldObject::ReactEnumerated(const char* name, const CTxVariant& value)
{
    const bool text = IsText(value);
    // The value's text, made only for the names that read it.
    const auto held = [&] { return text ? value.GetString() : CZelString(); };
    if (std::strcmp(name, "Instance") == 0)
    {
        std::int32_t type = 0;
        if (text && TxBodyTypeFromText(held(), &type))
            SetPhysicsBodyType(static_cast<ETXPhysicsBodyType>(type), 0);
        return true;
    }
    if (std::strcmp(name, "LaserBehavior") == 0)
    {
        std::int32_t behaviour = 0;
        if (text && TxLaserBehaviorFromText(held(), &behaviour))
            SetLaserBehavior(static_cast<ETXLaserBehaviorType>(behaviour), 0);
        return true;
    }
    if (std::strcmp(name, "MotionSound") == 0)
    {
        if (text)
            SetMotionSound(held(), 0);
        return true;
    }
    if (std::strcmp(name, "CollisionSound") == 0)
    {
        std::int32_t bits = 0;
        if (text && TxCollisionSoundFromText(held(), &bits))
            SetCollisionSound(static_cast<ETXCollisionSound>(bits), 0);
        return true;
    }
    if (std::strcmp(name, "PulleySound") == 0)
    {
        if (text)
            SetPulleySound(held(), 0);
        return true;
    }
    static const char* const kTextureNames[] = {"TexURepeat1", "TexVRepeat1", "TexUVRotation1", "TexUOrigin1",
                                                "TexVOrigin1"};
    for (const char* texture : kTextureNames)
    {
        if (std::strcmp(name, texture) == 0)
        {
            // One changed property is enough to rebuild the layer, since the matrix is made from
            // all five and not from the value passed in.
            RebuildTextureLayer0();
            return true;
        }
    }
    return false;
}

bool CTxWorldObject::ReactFlags(const char* name, const CTxVariant& value)
{
    if (std::strcmp(name, "AllowStacking") == 0)
    {
        if (IsBool(value))
        {
            // The field is written before the set is told, because the set receives only the
            // object and not the new value.
            m_bAllowStacking = value.GetBool();
            if (m_pSet != nullptr)
                m_pSet->UpdateAllowStackingStatus(this);
        }
        return true;
    }
    if (std::strcmp(name, "ViewOnly") == 0)
    {
        if (IsBool(value))
        {
            m_bViewOnly = value.GetBool();
            if (m_pSet != nullptr)
                m_pSet->UpdateViewOnlyStatus(this);
        }
        // Runs whatever the type of the value was, since view-only is one of the conditions of the
        // light map flags.
        UpdateLightMapFlag();
        return true;
    }
    if (std::strcmp(name, "Visible") == 0)
    {
        if (IsBool(value))
        {
            const int visible = value.GetBool();
            ForEachPartition(GetOwnSubdivision(), [&](CZelVVtx3List_Partition& p) { p.SetVisible(visible); });
            m_bVisible = visible;
            if (m_pSet != nullptr)
                m_pSet->UpdateVisibleStatus(this);
        }
        return true;
    }
    if (std::strcmp(name, "EnableLightMapping") == 0)
    {
        UpdateLightMapFlag();
        return true;
    }
    if (std::strcmp(name, "CircuitPower") == 0 || std::strcmp(name, "Conductive") == 0)
    {
        // Nothing is recalculated while the object loads. During a run the set is only flagged,
        // which leaves the work for later; otherwise the paths are recalculated at once.
        if (m_pSet != nullptr && !m_bLoading)
        {
            if (m_pSet->IsSimulationRunning())
                m_pSet->SetRecalculateCircuitPathFlag();
            else
                m_pSet->RecalculateCircuitPaths();
        }
        return true;
    }
    if (std::strcmp(name, "AutoDisableUnderVel") == 0)
    {
        // Anything but a single finite float resets the speed to 0, so text or NaN does not keep
        // the previous threshold.
        const bool scalar = value.GetType() == TXVAR_FLOAT && value.GetLength() == 0;
        m_fAutoDisableSpeed = scalar && std::isfinite(value.GetFloat()) ? value.GetFloat() : 0.0f;
        return true;
    }
    if (std::strcmp(name, "AutoDisableUnderY") == 0)
    {
        const bool scalar = value.GetType() == TXVAR_FLOAT && value.GetLength() == 0;
        m_fAutoDisableHeight = scalar && std::isfinite(value.GetFloat()) ? value.GetFloat() : 0.0f;
        return true;
    }
    return false;
}

bool CTxWorldObject::ReactModelSwitches(const char* name, const CTxVariant& value)
{
    if (IsDomino())
        return false;
    // As for the shadow properties: the part is looked up only for the names that use it.
    if (std::strcmp(name, "AllowReflections") == 0)
    {
        if (CZelVSubdivisionInfo* part = GetOwnSubdivision())
            part->SetAllowReflections(static_cast<int>(value.GetDWord()));
        return true;
    }
    if (std::strcmp(name, "OptimizeFaces") == 0)
    {
        // The part stays null for a value that is not a bool and while loading, so the one test
        // below covers those cases as well as an object without a part.
        CZelVSubdivisionInfo* part = IsBool(value) && !m_bLoading ? GetOwnSubdivision() : nullptr;
        if (part != nullptr)
        {
            part->SetOptimizeFaces(value.GetBool());
            // The face lists were made under the old setting, so they are dropped once the new one
            // is in place.
            ForEachPartition(part, [](CZelVVtx3List_Partition& p) { p.ClearFaceList(); });
        }
        return true;
    }
    if (std::strcmp(name, "SelfIlluminate") == 0)
    {
        const ZELDWORD on = value.GetBool() != 0 ? 1u : 0u;
        ForEachPartition(GetOwnSubdivision(), [&](CZelVVtx3List_Partition& p) { p.SetSelfIlluminate(on); });
        return true;
    }
    return false;
}

// The test is for more than the prefix length: "Wind_" alone has 5 characters and does not count,
// while "Wind_X" with 6 makes this object the active wind source. Case matters.
void CTxWorldObject::ReactToAnyName(const char* name)
{
    if (m_pSet != nullptr && std::strlen(name) > kWindPrefixLength &&
        std::strncmp(name, kWindPrefix, kWindPrefixLength) == 0)
        m_pSet->SetActiveWindObject(this);
    // The script call "OnPropertyChanged" joins with the script events.
}

// If any element of the new matrix is infinite or NaN, the layer keeps the matrix it had.
void CTxWorldObject::RebuildTextureLayer0()
{
    float layer[16];
    TxBuildTextureLayerMatrix(FloatProperty("TexUOrigin1", 1.0f), FloatProperty("TexVOrigin1", 1.0f),
                              FloatProperty("TexURepeat1", 1.0f), FloatProperty("TexVRepeat1", 1.0f),
                              FloatProperty("TexUVRotation1", 0.0f), layer);
    for (float element : layer)
        if (!std::isfinite(element))
            return;
    SetTextureMatrix(layer, 0);
}

// Rewrites the "Instance" property with its list of permitted values when asked to, or when the
// property exists without such a list. The rewritten value carries the list, so a further call
// with rebuild 0 does not write it again.
void CTxWorldObject::SetPhysicsBodyType(ETXPhysicsBodyType type, int rebuild)
{
    m_eBodyType = type;
    const CTxVariant* current = CTxObject::GetProperty("Instance");
    if (rebuild || (current != nullptr && current->GetPossibleValueList() == nullptr))
    {
        CTxObject::SetProperty("Instance", EnumeratedText(TxBodyTypeText(GetPhysicsBodyType()), TX_BODY_TYPE_TEXTS,
                                                          TX_BODY_TYPE_TEXT_COUNT));
        SetPropertyCategory("Instance", CZelString("Physics"));
    }
    // The body type is one of the conditions of the light map flags, so they are worked out again
    // after each change.
    UpdateLightMapFlag();
}

void CTxWorldObject::SetLaserBehavior(ETXLaserBehaviorType behaviour, int rebuild)
{
    const CTxVariant* current = CTxObject::GetProperty("LaserBehavior");
    const bool existed = current != nullptr;
    // Copied now because the write below replaces the stored value that the pointer leads to.
    const CTxVariant before = existed ? *current : CTxVariant();
    const bool listed = existed && current->GetPossibleValueList() != nullptr;
    m_eLaserBehavior = behaviour;
    if (rebuild || (existed && !listed))
    {
        CTxObject::SetProperty("LaserBehavior", EnumeratedText(TxLaserBehaviorText(behaviour), TX_LASER_BEHAVIOR_TEXTS,
                                                               TX_LASER_BEHAVIOR_TEXT_COUNT));
        SetPropertyCategory("LaserBehavior", CZelString("Physics"));
        SetPropertyDisplayName("LaserBehavior", "Laser Behavior");
        // The write above goes straight to the base class and so skips the recording in
        // SetProperty; the earlier value is recorded here instead. If the property was new, that
        // value is empty and the restore deletes it.
        if (IsSimulationRunning() && GetPreSimulationProperty("LaserBehavior") == nullptr)
            SetPreSimulationProperty("LaserBehavior", before);
    }
    if (m_pSet != nullptr)
        m_pSet->RecalculateLaserPaths();
}

// An object that is view-only, visible and not interactive is a candidate. A candidate with light
// mapping switched off gets allow 0 but hide 0, so it still counts for the rays; an object that is
// no candidate gets allow 0 and hide 1.
void CTxWorldObject::UpdateLightMapFlag()
{
    const bool candidate = m_eBodyType != TX_BODY_INTERACTIVE && GetViewOnly() && GetVisible();
    const CTxVariant* enable = CTxObject::GetProperty("EnableLightMapping");
    // A missing "EnableLightMapping" property counts as allowed.
    const bool allow = candidate && (enable == nullptr || GetAllowLightMapping() != 0);
    if (CZelVSubdivisionInfo* part = GetOwnSubdivision())
    {
        part->SetAllowLightMapping(allow ? 1 : 0);
        part->SetHideFromLightMapRayCast(candidate ? 0 : 1);
    }
}

// Goes through the setters below, so the defaults are stored as properties and recorded like other
// changes if a simulation is running.
void CTxWorldObject::ResetAnimationSettings()
{
    SetAnimationFrame(0.0f);
    SetAnimationPeriod(1.0f);
    SetAnimationStartFrame(0.0f);
    SetAnimationEndFrame(1.0f);
}

// Like the three setters after it, this passes a float through SetProperty and does not touch the
// animator itself; ReactAnimation does that.
void CTxWorldObject::SetAnimationFrame(float frame)
{
    SetProperty("AnimFrame", CTxVariant(frame));
}
void CTxWorldObject::SetAnimationPeriod(float period)
{
    SetProperty("AnimPeriod", CTxVariant(period));
}
void CTxWorldObject::SetAnimationStartFrame(float frame)
{
    SetProperty("AnimStart", CTxVariant(frame));
}
void CTxWorldObject::SetAnimationEndFrame(float frame)
{
    SetProperty("AnimEnd", CTxVariant(frame));
}
