// A world object's construction, initial values, end, default properties, property getters and
// its place in groups.
#include "TxWorldObject.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxPJoint.h"
#include "TxPhysicsModule.h"
#include "TxProperty.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldHistory.h"
#include "TxWorldObjectGroup.h"
#include "TxWorldObjectValues.h"
#include "zelLua.h"
#include "zelLuaScript.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"

namespace
{

// Property defaults of the getters.
constexpr float kDefaultMass = 0.001f;
// These constants serve the getters and ClearDefaultedProperties alike. Changing one therefore
// changes the value read from every object that lacks the property, and which stored values are
// dropped as defaults.
constexpr float kDefaultElasticity = 0.5f;
constexpr float kDefaultStaticFriction = 0.4f;
constexpr float kDefaultKineticFriction = 0.2f;
constexpr float kDefaultGravityY = -9.8f;
constexpr float kDefaultSmartSnapDistance = 3.7f;
constexpr const char* kDefaultPrimaryBtnInfo = "Pick Up";
constexpr const char* kDefaultSecondaryBtnInfo = "Spin";

// Display names and categories of the properties every object may carry (null: none set).
struct DisplayEntry
{
    const char* name;
    const char* displayName;
    const char* category;
};
// Entries only label properties that exist; they create none. Neighbours sharing a category let
// SetDefaultPropertyDisplayNames reuse its text, so a new entry is best placed beside others of
// its category.
const DisplayEntry kDisplayNames[] = {
    {"Mass", "Mass (kg)", "Physics"},
    {"Elasticity", nullptr, "Physics"},
    {"StaticFriction", "S.Friction", "Physics"},
    {"KineticFriction", "K.Friction", "Physics"},
    {"FreezeOnStart", "Freeze On Start", "Physics"},
    {"ViewOnly", "View Only", nullptr},
    {"CaptureShadowGroups", "Shadow Capture Groups", "Video"},
    {"CastShadowGroups", "Shadow Cast Groups", "Video"},
    {"UseShadowCapYOverride", "Use Shadow Y Override", "Video"},
    {"ShadowCapYOverride", "Shadow Y Override", "Video"},
    {"AllowStacking", "Allow Stacking", nullptr},
    {"Visible", nullptr, "Video"},
    {"EnableLightMapping", "Use Light Mapping", "Video"},
    {"CircuitPower", "Circuit Power", "Circuits"},
    {"Terminal", nullptr, "Circuits"},
    {"Conductive", nullptr, "Circuits"},
    {"SelfIlluminate", "Self-Illuminate", "Video"},
    {"Hinge_vX", "Hinge Pin vX", "Custom Hinge"},
    {"Hinge_vY", "Hinge Pin vY", "Custom Hinge"},
    {"Hinge_vZ", "Hinge Pin vZ", "Custom Hinge"},
    {"Hinge_pX", "Hinge Center X", "Custom Hinge"},
    {"Hinge_pY", "Hinge Center Y", "Custom Hinge"},
    {"Hinge_pZ", "Hinge Center Z", "Custom Hinge"},
    {"PulleySoundSource", "Pulley Sound", "Audio"},
};

// A number held by a numeric variant; 0 (out untouched) for any other type.
int NumberOf(const CTxVariant& value, double& out)
{
    switch (value.GetType())
    {
    case TXVAR_CHAR:
    case TXVAR_SHORT:
    case TXVAR_LONG:
    case TXVAR_DOUBLE:
    case TXVAR_INT64:
    case TXVAR_BOOL:
        out = value.AsNumber();
        return 1;
    case TXVAR_FLOAT:
        // A nonzero length marks a float variant that holds several values, which cannot stand for
        // one number.
        if (value.GetLength() != 0) // a vector
            return 0;
        out = value.GetFloat();
        return 1;
    default:
        return 0;
    }
}

} // namespace

CTxWorldObject::CTxWorldObject()
{
    // ConstructMembers clears the pointers that Init does not touch, such as the model, the track,
    // the animator and the body. Without it Destroy would test and release uninitialised pointers.
    ConstructMembers();
    Init();
}

// The delegated constructor has finished before this body runs, so the properties are set on a
// fully initialised object. A null argument leaves its property unset, except the name, which
// becomes empty.
CTxWorldObject::CTxWorldObject(const char* name, const char* scriptFileName, const char* constructorName,
                               const CTxVariant* constructorParam, const char* destructorName,
                               const CTxVariant* destructorParam)
    : CTxWorldObject()
{
    CTxObject::SetName(name != nullptr ? name : "");
    if (scriptFileName != nullptr)
        SetFlaggedText("ScriptFileName", scriptFileName, 1);
    if (constructorName != nullptr)
        SetFlaggedText("ScriptConstructorName", constructorName, 1);
    if (constructorParam != nullptr)
    {
        // The caller's variant is const, so the flag is set on a copy.
        CTxVariant copy(*constructorParam);
        copy.SetFlags(1);
        SetProperty("ScriptConstructorParam", copy);
    }
    if (destructorName != nullptr)
        SetFlaggedText("ScriptDestructorName", destructorName, 1);
    if (destructorParam != nullptr)
    {
        CTxVariant copy(*destructorParam);
        copy.SetFlags(1);
        SetProperty("ScriptDestructorParam", copy);
    }
}

CTxWorldObject::~CTxWorldObject()
{
    // A script still holding the object gets an error from its methods, never freed memory.
    ZelLuaDetachObject(this);
    Destroy();
}

void CTxWorldObject::ConstructMembers()
{
    m_pModel = nullptr;
    m_bOwnsModel = 0;
    m_pTrack = nullptr;
    m_pAnimator = nullptr;
    m_pGroup = nullptr;
    m_pTemplateGroup = nullptr;
    m_pSet = nullptr;
    m_pBody = nullptr;
    m_pDLLScript = nullptr;
}

// Init gives starting values but releases nothing: the model, track, animator, groups, body and
// script record keep whatever they held. On an object that owns any of these, Destroy has to come
// first.
int CTxWorldObject::Init()
{
    m_nPreparedEvents = 0;
    for (CZelString& name : m_LuaEventNames)
        name.Clear();
    m_TimerIds.Clear();
    m_TimerDue.Clear();
    m_pSet = nullptr;
    m_pEditorModule = GetCoreEditorHandle();
    m_pVideoModule = TumbleMgr_GetVideoModule();
    m_pAudioModule = TumbleMgr_GetAudioModule();
    m_pPhysicsModule = TumbleMgr_GetPhysicsModule();
    m_pScriptingModule = TumbleMgr_GetScriptingModule();
    m_ToyBoxSource = zelGUID{};
    MatIdentity(m_Matrix);
    MatIdentity(m_PreSimMatrix);
    for (auto& layer : m_PreSimTextureMatrices)
        MatIdentity(layer);
    m_PreviousCentre = VTriple{};
    m_bChangedDuringSim = 0;
    m_BoundsMin = m_BoundsMax = m_PreSimBoundsMin = m_PreSimBoundsMax = VTriple{};
    m_bLoading = 0;
    m_bVisible = 1;
    m_bAllowRayCollisions = 1;
    m_bPreSimRemembered = 0;
    // SetDefaultProperties later publishes this value, the view-only flag, the body type and the
    // laser behaviour as properties. A value changed between Init and that call is therefore the
    // one that becomes the default property.
    m_bAllowStacking = 1;
    m_bViewOnly = 1;
    m_EditorPosition = VTriple{};
    m_pEditorObject = nullptr;
    m_EditorPlane = Plane4{};
    m_nAttributes = 0;
    m_bSelected = 0;
    m_eToppleState = TOPPLE_NONE;
    m_ePreSimToppleState = TOPPLE_NONE;
    m_fSimStartTime = 0.0f;
    m_fSimEndTime = -1.0f;
    m_bActionLoop = 0;
    m_fTimeInMotion = 0.0f;
    m_fLastCollisionTime = -1.0f;
    m_bLaserEndContact = 0;
    m_fAutoDisableSpeed = 0.0f;
    m_fAutoDisableHeight = 0.0f;
    m_eBodyType = TX_BODY_IMMOBILE;
    m_eLaserBehavior = TX_LASER_BLOCK;
    m_bInitialCollisionReported = 0;
    m_eScriptType = TX_SCRIPT_NONE;
    m_eCollisionSound = TX_SOUND_NONE;
    SetHint(TX_HINT_WORLD_OBJECT);
    CTxObject::SetName("");
    return 0;
}

// The members released here are set to null or emptied as the work goes on. A second run, as when
// the destructor follows an explicit call, finds no model, body, group, joint or script left to
// release.
int CTxWorldObject::Destroy()
{
    // Groups are asked to recalculate unless the whole set is unloading. An object without a set
    // counts as not unloading, so it passes 1.
    const int recalculate = (m_pSet == nullptr || !m_pSet->IsUnloading()) ? 1 : 0;
    EndSimOrientationTracking();
    LeaveGroups(recalculate);
    // Volumes borrow the model's parts: they go first.
    DeleteAllPhysicsVolumes();
    // A borrowed model is only forgotten; one owned by the object goes back to the video module
    // that frees it. The pointer is cleared in both cases.
    if (m_bOwnsModel && m_pModel != nullptr && m_pVideoModule != nullptr)
        m_pVideoModule->gfxFreeModel(m_pModel);
    m_pModel = nullptr;
    m_bOwnsModel = 0;
    // The body was made by the set's CreateSimulatorBody, so the set also has to destroy it. This
    // needs m_pSet, which is still in place here.
    if (m_pSet != nullptr && m_pBody != nullptr)
        m_pSet->DestroySimulatorBody(m_pBody);
    m_pBody = nullptr;
    if (m_RelatedJoints.GetSize() != 0)
    {
        // Every joint forgets the object, so none is left naming it; the level then drops the
        // joints that link nothing any more.
        T_ZELArray<CTxPJoint*> joints;
        // The loop works from a copy and the member list is emptied first, so a joint that changes
        // the object's list while being updated cannot upset the iteration. IsLive is asked before
        // a joint pointer is used.
        for (ZELDWORD i = 0; i < m_RelatedJoints.GetSize(); ++i)
            joints.Add(m_RelatedJoints[i]);
        m_RelatedJoints.Clear();
        for (ZELDWORD i = 0; i < joints.GetSize(); ++i)
            if (CTxPJoint::IsLive(joints[i]))
                joints[i]->ReplaceRelatedWorldObject(this, nullptr);
        if (m_pSet != nullptr)
            m_pSet->RemoveIsolatedJoints();
    }
    EnsureNotWorldAnimator();
    m_PreSimProperties.BeginTraversal();
    // The list holds pointers to copies owned by this object. They are deleted during the
    // traversal, and the Clear that follows removes the dangling pointers.
    for (CTxProperty* copy = nullptr; m_PreSimProperties.GetNextElement(copy);)
        delete copy;
    m_PreSimProperties.Clear();
    ClearLuaScripts();
    SetDLLScript(nullptr);
    return 0;
}

void CTxWorldObject::ClearLuaScripts()
{
    // The object gives up its own reference to each script rather than deleting it, so a script
    // held elsewhere can outlive the object.
    for (ZELDWORD i = 0; i < m_LuaScripts.GetSize(); ++i)
        if (m_LuaScripts[i] != nullptr)
            m_LuaScripts[i]->Release();
    m_LuaScripts.Clear();
}

void CTxWorldObject::AddLuaScript(CTxLuaScript* script)
{
    // No reference is added here, yet ClearLuaScripts releases one for each entry. The caller thus
    // hands over a reference, and adding the same script twice takes two.
    m_LuaScripts.Add(script);
}

CTxLuaScript* CTxWorldObject::AddLuaScript(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The list holds the new script's reference, and the caller gets a borrowed pointer that it
    // must not release.
    auto* script = new CTxLuaScript(new CZelLuaScript());
    m_LuaScripts.Add(script);
    script->SetName(name);
    return script;
}

CTxLuaScript* CTxWorldObject::GetLuaScript(std::int32_t index)
{
    // The sign is tested before the cast, because a negative index would turn into a large
    // unsigned number. An index out of range gives null.
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_LuaScripts.GetSize())
        return nullptr;
    return m_LuaScripts[static_cast<ZELDWORD>(index)];
}

std::int32_t CTxWorldObject::GetLuaScriptCount()
{
    return static_cast<std::int32_t>(m_LuaScripts.GetSize());
}

void CTxWorldObject::SetDLLScript(CTxDLLScript* record)
{
    // The object takes over the reference of the record passed in and releases the one it held.
    // Setting the same record again releases nothing, since that would drop the reference still in
    // use.
    if (m_pDLLScript != nullptr && m_pDLLScript != record)
        m_pDLLScript->Release();
    m_pDLLScript = record;
}

void CTxWorldObject::Log(ETxConMsgType type, const char* format, ...)
{
    if (format == nullptr || format[0] == 0)
        return;
    CZelString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", not as a format. A percent sign that
    // came in through the arguments is then printed and not read as a conversion.
    if (!text.IsEmpty())
        LogToConsoles(type, "%s", text.GetString());
}

void CTxWorldObject::Log(const CTxChunkSet* chunkSet)
{
    if (chunkSet != nullptr)
        LogChunkToConsoles(chunkSet);
}

void CTxWorldObject::LeaveGroups(int recalculate)
{
    if (m_pGroup != nullptr)
        m_pGroup->RemoveWorldObject(this, recalculate);
    if (m_pTemplateGroup != nullptr)
        m_pTemplateGroup->RemoveWorldObject(this, recalculate);
    // Both pointers are cleared here whatever the groups did during removal, so no group is left
    // to be told a second time.
    m_pGroup = nullptr;
    m_pTemplateGroup = nullptr;
}

// With updateLists zero only the pointer changes, and keeping the group's own list in step is up
// to the caller. Otherwise the object leaves the old group before it joins the new one, both
// without recalculation, so the caller must ask for that itself. The pointer is assigned last and
// so ends as the given group whatever the two calls did to it.
void CTxWorldObject::SetGroup(CTxWorldObjectGroup* group, int updateLists)
{
    if (updateLists)
    {
        if (m_pGroup != nullptr)
            m_pGroup->RemoveWorldObject(this, 0);
        if (group != nullptr)
            group->AddWorldObject(this, 0);
    }
    m_pGroup = group;
}

// This follows the same rules as SetGroup on a separate pointer, so an object can be in an
// ordinary group and a template group at once.
void CTxWorldObject::SetTemplateGroup(CTxWorldObjectGroup* group, int updateLists)
{
    if (updateLists)
    {
        if (m_pTemplateGroup != nullptr)
            m_pTemplateGroup->RemoveWorldObject(this, 0);
        if (group != nullptr)
            group->AddWorldObject(this, 0);
    }
    m_pTemplateGroup = group;
}

int CTxWorldObject::GetReturnedToToyBox()
{
    return m_pGroup != nullptr ? m_pGroup->GetReturnedToToyBox() : 0;
}

int CTxWorldObject::HasValidToyBoxItemSourceGUID() const
{
    return zelIsValidGUID(&m_ToyBoxSource) ? 1 : 0;
}

void CTxWorldObject::SetName(const char* name)
{
    // The old name is copied because the base SetName replaces the text that GetName points to. It
    // is needed afterwards to find the part that still carries it.
    const std::string oldName(GetName());
    CTxObject::SetName(name);
    // The same name again leaves the part as it is (renaming it would only make the model index
    // its parts anew).
    if ((GetHint() & TX_HINT_NAMED_PART_KINDS) == 0 || m_pModel == nullptr || oldName == GetName())
        return;
    for (CZelVSubdivisionInfo* part = m_pModel->GetFirstSubdivision(); part != nullptr; part = part->GetNext())
    {
        // Names compare byte for byte (a null part name as the empty name), as texts do.
        const char* partName = part->GetName();
        if (oldName == (partName != nullptr ? partName : ""))
        {
            // Only the first part with the old name is renamed. GetOwnSubdivision finds the part
            // by the object's name, so the two names have to change together.
            part->SetName(GetName());
            return;
        }
    }
}

const char* CTxWorldObject::GetName() const
{
    return CTxObject::GetName();
}

CTxVariant* CTxWorldObject::GetProperty(const char* name, CTxVariant* defaultValue)
{
    return CTxObject::GetProperty(name, defaultValue);
}

void CTxWorldObject::EnsureUniqueName()
{
    if (m_pSet != nullptr)
        m_pSet->EnsureUniqueName(this, GetName());
}

void CTxWorldObject::SetWorld(CTxBasicDominoSet* set)
{
    m_pSet = set;
    // A body is made only when the object has none. Moving to another set keeps the existing body,
    // and a null set creates nothing.
    if (m_pBody == nullptr && set != nullptr)
        CreatePhysicsBody();
}

void CTxWorldObject::CreatePhysicsBody()
{
    // The result overwrites m_pBody without destroying an earlier body, so callers check first
    // that there is none, as SetWorld does.
    if (m_pSet != nullptr)
        m_pBody = m_pSet->CreateSimulatorBody(this);
}

int CTxWorldObject::IsSimulationRunning() const
{
    return m_pSet != nullptr ? m_pSet->IsSimulationRunning() : 0;
}

float CTxWorldObject::GetElapsedTime() const
{
    return m_pSet != nullptr ? m_pSet->GetElapsedTime() : 0.0f;
}

bool CTxWorldObject::IsSystemProperty(const char* name)
{
    return TxIsSystemProperty(name);
}

int CTxWorldObject::DeleteProperty(const char* name)
{
    // System properties are refused with 0. ClearDefaultedProperties deletes through this method
    // too, so it is held to the same rule.
    if (IsSystemProperty(name))
        return 0;
    return CTxObject::DeleteProperty(name);
}

// A nonzero worldSetter goes through the object's own SetProperty, and zero goes straight to the
// base class, past whatever the object does on a change. A null text is stored as an empty one,
// and the value carries flag 1 either way.
void CTxWorldObject::SetFlaggedText(const char* name, const char* text, int worldSetter)
{
    CTxVariant value(text != nullptr ? text : "");
    value.SetFlags(1);
    if (worldSetter)
        SetProperty(name, value);
    else
        CTxObject::SetProperty(name, value);
}

void CTxWorldObject::SetTextProperty(const char* name, const char* text)
{
    SetFlaggedText(name, text, 1);
}

CZelString CTxWorldObject::TextProperty(const char* name)
{
    const CTxVariant* value = GetProperty(name);
    // Only a real string is returned; a number gives an empty text. TextFormProperty is the
    // variant that converts other types.
    if (value == nullptr || value->GetType() != TXVAR_STRING)
        return CZelString();
    return value->GetString();
}

void CTxWorldObject::SetDefaultProperties()
{
    SetProperty("Visible", CTxVariant(1));
    // The flags are reduced to 0 or 1, so any nonzero member value is stored as 1.
    SetProperty("AllowStacking", CTxVariant(m_bAllowStacking != 0 ? 1 : 0));
    SetProperty("ViewOnly", CTxVariant(m_bViewOnly != 0 ? 1 : 0));
    SetFlaggedText("DisplayName", "", 1);
    SetFlaggedText("SummaryInfo", "", 1);
    SetProperty("PrimaryBtnInfo", CTxVariant(kDefaultPrimaryBtnInfo));
    SetProperty("SecondaryBtnInfo", CTxVariant(kDefaultSecondaryBtnInfo));
    SetPhysicsBodyType(m_eBodyType, 1);
    SetLaserBehavior(m_eLaserBehavior, 1);
    SetCollisionSound(TX_SOUND_NONE, 1);
    // This comes last because it labels only properties that already exist.
    SetDefaultPropertyDisplayNames();
}

void CTxWorldObject::SetDefaultPropertyDisplayNames()
{
    // One lookup per entry; a category's text is made once for the run of entries sharing it.
    CZelString category;
    const char* categoryMadeFrom = nullptr;
    for (const DisplayEntry& entry : kDisplayNames)
    {
        CTxProperty* property = GetPropertyObject(entry.name);
        if (property == nullptr)
            continue;
        if (entry.displayName != nullptr)
            property->SetDisplayName(entry.displayName);
        if (entry.category == nullptr)
            continue;
        // The text is compared, not the pointer, since equal literals need not share an address.
        // ShadowCapYOverride, AllowStacking and Visible show the effect: the middle entry has no
        // category and is skipped, so the "Video" text made for the first still serves the third.
        if (categoryMadeFrom == nullptr || std::strcmp(categoryMadeFrom, entry.category) != 0)
        {
            category = entry.category;
            categoryMadeFrom = entry.category;
        }
        property->SetCategory(category);
    }
}

void CTxWorldObject::SetAllowStacking(int allow)
{
    // Only the property is written here; m_bAllowStacking is not assigned directly. Any nonzero
    // argument is stored as 1.
    SetProperty("AllowStacking", CTxVariant(allow != 0 ? 1 : 0));
}

void CTxWorldObject::SetViewOnly(int viewOnly)
{
    SetProperty("ViewOnly", CTxVariant(viewOnly != 0 ? 1 : 0));
}

// The getters read a number of any numeric type; another type (a text read from a file or set
// by a script) gives the default rather than its bytes taken as a number.
float CTxWorldObject::FloatProperty(const char* name, float defaultValue)
{
    const CTxVariant* value = GetProperty(name);
    double number = 0.0;
    if (value == nullptr || !NumberOf(*value, number))
        return defaultValue;
    return static_cast<float>(number);
}

std::int32_t CTxWorldObject::LongProperty(const char* name, std::int32_t defaultValue)
{
    const CTxVariant* value = GetProperty(name);
    double number = 0.0;
    // A NaN is the one number unequal to itself, so this test gives the default for it before the
    // conversion to an integer, which has no defined result for NaN.
    if (value == nullptr || !NumberOf(*value, number) || !(number == number))
        return defaultValue;
    // The fraction is cut off, so 2.9 gives 2. The step through 64 bits lets a value above the
    // signed 32-bit range, such as 4294967295, come out as the same bits, -1, where a direct
    // conversion from double would be undefined.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(number));
}

CZelString CTxWorldObject::TextFormProperty(const char* name, const char* defaultValue)
{
    const CTxVariant* value = GetProperty(name);
    if (value == nullptr)
        return CZelString(defaultValue);
    // Any type is turned into text, and the default serves only when the property is missing. A
    // property holding an empty text therefore returns empty.
    return value->AsString();
}

float CTxWorldObject::GetMass()
{
    return FloatProperty("Mass", kDefaultMass);
}
float CTxWorldObject::GetElasticity()
{
    return FloatProperty("Elasticity", kDefaultElasticity);
}
float CTxWorldObject::GetStaticFriction()
{
    return FloatProperty("StaticFriction", kDefaultStaticFriction);
}
float CTxWorldObject::GetKineticFriction()
{
    return FloatProperty("KineticFriction", kDefaultKineticFriction);
}
std::int32_t CTxWorldObject::GetFreezeOnStart()
{
    return LongProperty("FreezeOnStart", 0);
}
std::int32_t CTxWorldObject::GetUseShadowCapYOverride()
{
    return LongProperty("UseShadowCapYOverride", 0);
}
float CTxWorldObject::GetShadowCapYOverride()
{
    return FloatProperty("ShadowCapYOverride", 0.0f);
}
int CTxWorldObject::GetAllowLightMapping()
{
    return LongProperty("EnableLightMapping", 0);
}
float CTxWorldObject::GetSmartSnapDistance()
{
    return FloatProperty("SmartSnapDistance", kDefaultSmartSnapDistance);
}

VTriple CTxWorldObject::GetGravityAcceleration()
{
    // Each axis has its own default. An object that sets only GravityX still falls at -9.8 along
    // y, and one without gravity has to store GravityY as 0.
    return VTriple{FloatProperty("GravityX", 0.0f), FloatProperty("GravityY", kDefaultGravityY),
                   FloatProperty("GravityZ", 0.0f)};
}

CZelString CTxWorldObject::GetCastShadowGroups()
{
    return TextFormProperty("CastShadowGroups", "");
}

CZelString CTxWorldObject::GetCaptureShadowGroups()
{
    return TextFormProperty("CaptureShadowGroups", "");
}

int CTxWorldObject::IsConductive()
{
    const CTxVariant* value = GetProperty("Conductive");
    // An object conducts unless its property says otherwise: a missing property counts as 1.
    return value != nullptr ? value->GetBool(1) : 1;
}

CZelString CTxWorldObject::GetDisplayName()
{
    // The object's name stands in only while the property is missing. SetDefaultProperties stores
    // an empty DisplayName, and after that the empty text is returned, not the name.
    return TextFormProperty("DisplayName", GetName());
}

CZelString CTxWorldObject::GetSummaryInfo()
{
    return TextFormProperty("SummaryInfo", "");
}
CZelString CTxWorldObject::GetPrimaryBtnInfo()
{
    return TextFormProperty("PrimaryBtnInfo", kDefaultPrimaryBtnInfo);
}
CZelString CTxWorldObject::GetSecondaryBtnInfo()
{
    return TextFormProperty("SecondaryBtnInfo", kDefaultSecondaryBtnInfo);
}
void CTxWorldObject::SetDisplayName(const char* text)
{
    SetFlaggedText("DisplayName", text, 1);
}
void CTxWorldObject::SetSummaryInfo(const char* text)
{
    SetFlaggedText("SummaryInfo", text, 1);
}
void CTxWorldObject::SetPrimaryBtnInfo(const char* text)
{
    // The button texts pass 0 and so are stored by the base class directly, unlike the display
    // name and summary above, which use the object's own SetProperty.
    SetFlaggedText("PrimaryBtnInfo", text, 0);
}
void CTxWorldObject::SetSecondaryBtnInfo(const char* text)
{
    SetFlaggedText("SecondaryBtnInfo", text, 0);
}

void CTxWorldObject::ClearDefaultedProperties()
{
    // The getter returns the default for a missing property, so deleting one that equals it leaves
    // the getter's answer unchanged. Exact comparison works because the getter narrows to float: a
    // stored double 0.001 becomes the same float as the constant. A Mass of a non-numeric type
    // also reads as the default and is deleted.
    if (GetMass() == kDefaultMass)
        DeleteProperty("Mass");
    if (GetElasticity() == kDefaultElasticity)
        DeleteProperty("Elasticity");
    if (GetStaticFriction() == kDefaultStaticFriction)
        DeleteProperty("StaticFriction");
    if (GetKineticFriction() == kDefaultKineticFriction)
        DeleteProperty("KineticFriction");
    if (GetFreezeOnStart() == 0)
        DeleteProperty("FreezeOnStart");
    if (GetCastShadowGroups().IsEmpty())
        DeleteProperty("CastShadowGroups");
    if (GetCaptureShadowGroups().IsEmpty())
        DeleteProperty("CaptureShadowGroups");
    if (GetUseShadowCapYOverride() == 0)
        DeleteProperty("UseShadowCapYOverride");
    if (GetShadowCapYOverride() == 0.0f)
        DeleteProperty("ShadowCapYOverride");
}

CTxPJoint* CTxWorldObject::GetRelatedJoint(std::int32_t index) const
{
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_RelatedJoints.GetSize())
        return nullptr;
    return m_RelatedJoints[static_cast<ZELDWORD>(index)];
}

void CTxWorldObject::AddRelatedJoint(CTxPJoint* joint)
{
    // Duplicates are not filtered out. A joint added twice is listed twice and needs two calls of
    // RemoveRelatedJoint, which takes out one entry at a time.
    if (joint != nullptr)
        m_RelatedJoints.Add(joint);
}

void CTxWorldObject::RemoveRelatedJoint(CTxPJoint* joint)
{
    for (ZELDWORD i = 0; i < m_RelatedJoints.GetSize(); ++i)
    {
        if (m_RelatedJoints[i] == joint)
        {
            // The removal changes the list being walked, so the method returns at once. A joint
            // that is not listed is ignored.
            m_RelatedJoints.RemoveAt(i);
            return;
        }
    }
}

CZelVSubdivisionInfo* CTxWorldObject::GetOwnSubdivision() const
{
    // The part is looked up by name on each call and not stored, so it follows renames made
    // through SetName. Without a model the result is null.
    return m_pModel != nullptr ? m_pModel->GetSubdivision(GetName()) : nullptr;
}
