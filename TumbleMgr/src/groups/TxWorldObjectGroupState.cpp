// A group's membership with its bounds, texts, forwarding to members, matrix, simulation
// snapshot, orientation track and rollback, and its pre-simulation property records.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMatrix.h"
#include "TxProperty.h"
#include "TxScript.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldHistory.h"
#include "TxWorldObject.h"
#include "TxWorldObjectGroup.h"
#include "zelLuaScript.h"

namespace
{

// RenderInToolTip compares the whole hint with this value and does not test it as a bit, so a
// member whose hint holds this bit together with others is still drawn.
constexpr ZELDWORD kTriggerBoxHint = 0x200;

// The fallback is used only when the property is missing. One that exists is returned through
// GetString even if its text is empty, so storing "" is not the same as having no property.
CZelString TextOr(CTxObject* object, const char* name, const char* fallback)
{
    const CTxVariant* value = object->CTxObject::GetProperty(name);
    return value != nullptr ? value->GetString() : CZelString(fallback);
}

// An 8-bit text with its flag word, set without a pre-simulation record.
void SetText(CTxObject* object, const char* name, const char* text, ZELDWORD flags)
{
    CTxVariant value(text);
    value.SetFlags(flags);
    // The qualified call goes past this class's SetProperty, so a text set during a run neither
    // sets m_bChangedDuringSim nor creates a record from which RestorePreSimulatorProperties could
    // put the old text back.
    object->CTxObject::SetProperty(name, value);
}

// One NaN or infinity among the sixteen elements is enough to fail; the last column is tested as
// well.
bool Finite(const float m[16])
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

} // namespace

void CTxWorldObjectGroup::ReleaseGroupState()
{
    ClearLuaScripts();
    EndSimOrientationTracking();
    // The map holds plain pointers made with new in SetPreSimulationProperty, so the records have
    // to be deleted while they can still be reached, before Clear drops the entries.
    m_PreSimProperties.BeginTraversal();
    for (CTxProperty* record = nullptr; m_PreSimProperties.GetNextElement(record);)
        delete record;
    m_PreSimProperties.Clear();
}

// --- membership ---

void CTxWorldObjectGroup::AddElement(CTxObject* object, int recalculate)
{
    CTxGroup::AddElement(object);
    // With recalculate 0 the bounds stay as they were. A caller adding many objects can pass 0
    // until the last one, but must not read the bounds in between.
    if (recalculate)
        CalculateBounds();
}

void CTxWorldObjectGroup::RemoveElement(CTxObject* object, int recalculate)
{
    CTxGroup::RemoveElement(object);
    // An emptied group is deselected and its bounds are zeroed whatever recalculate says;
    // CalculateBounds runs only while members remain.
    if (GetSize() == 0)
    {
        m_bSelected = 0;
        m_BoundsMin = m_BoundsMax = VTriple{};
    }
    else if (recalculate)
        CalculateBounds();
}

void CTxWorldObjectGroup::RemoveElement(ZELDWORD index, int recalculate)
{
    CTxGroup::RemoveElement(index);
    if (GetSize() == 0)
    {
        m_bSelected = 0;
        m_BoundsMin = m_BoundsMax = VTriple{};
    }
    else if (recalculate)
        CalculateBounds();
}

void CTxWorldObjectGroup::EnsureElement(CTxObject* object, int recalculate)
{
    // The base call reports nothing here, so a changed size is the sign that the object was really
    // added. Ensuring an object that is already a member costs no recalculation.
    const ZELDWORD before = GetSize();
    CTxGroup::EnsureElement(object);
    if (recalculate && GetSize() != before)
        CalculateBounds();
}

void CTxWorldObjectGroup::EnsureNotElement(CTxObject* object, int recalculate)
{
    // As in EnsureElement, the size tells whether something was removed; an object that was not a
    // member leaves the bounds alone.
    const ZELDWORD before = GetSize();
    CTxGroup::EnsureNotElement(object);
    if (recalculate && GetSize() != before)
        CalculateBounds();
}

// The match is exact and case-sensitive, and only direct members are compared: a group inside this
// one is tested by its own name, not searched.
int CTxWorldObjectGroup::ContainsObject(const char* name)
{
    if (name == nullptr)
        return 0;
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        CTxObject* member = GetElement(i);
        if (member != nullptr && std::strcmp(member->GetName(), name) == 0)
            return 1;
    }
    return 0;
}

// --- texts ---

void CTxWorldObjectGroup::SetDefaultProperties()
{
    CTxVariant display("");
    display.SetFlags(1);
    // These calls use this class's SetProperty, so defaults applied during a run record the
    // earlier values first. The two button texts repeat the fallbacks in their getters, which
    // therefore answer the same before and after this call.
    SetProperty("DisplayName", display);
    SetProperty("SummaryInfo", display);
    SetProperty("PrimaryBtnInfo", CTxVariant("Pick Up"));
    SetProperty("SecondaryBtnInfo", CTxVariant("Spin"));
}

CZelString CTxWorldObjectGroup::GetDisplayName()
{
    // The object's name is returned only while no DisplayName property exists. After
    // SetDefaultProperties the property is there with an empty text, and that text is returned
    // instead.
    return TextOr(this, "DisplayName", GetName());
}
void CTxWorldObjectGroup::SetDisplayName(const char* text)
{
    SetText(this, "DisplayName", text, 1);
}
CZelString CTxWorldObjectGroup::GetSummaryInfo()
{
    return TextOr(this, "SummaryInfo", "");
}
void CTxWorldObjectGroup::SetSummaryInfo(const char* text)
{
    SetText(this, "SummaryInfo", text, 1);
}
CZelString CTxWorldObjectGroup::GetPrimaryBtnInfo()
{
    return TextOr(this, "PrimaryBtnInfo", "Pick Up");
}
void CTxWorldObjectGroup::SetPrimaryBtnInfo(const char* text)
{
    SetText(this, "PrimaryBtnInfo", text, 1);
}
CZelString CTxWorldObjectGroup::GetSecondaryBtnInfo()
{
    return TextOr(this, "SecondaryBtnInfo", "Spin");
}
void CTxWorldObjectGroup::SetSecondaryBtnInfo(const char* text)
{
    SetText(this, "SecondaryBtnInfo", text, 1);
}

int CTxWorldObjectGroup::HasValidToyBoxItemSourceGUID() const
{
    static const zelGUID kNone{};
    return zelCompareGUID(m_ToyBoxSource, kNone) != 0 ? 1 : 0;
}

void CTxWorldObjectGroup::SetInstantiatedFromToyBoxMatrix(const float m[16])
{
    if (m != nullptr)
        MatCopy(m_ToyBoxMatrix, m);
}

// --- scripts ---

void CTxWorldObjectGroup::ClearLuaScripts()
{
    // Each entry stands for one reference, given up here before the list forgets the pointer.
    // ReleaseGroupState relies on this to let the scripts go.
    for (ZELDWORD i = 0; i < m_LuaScripts.GetSize(); ++i)
        if (m_LuaScripts[i] != nullptr)
            m_LuaScripts[i]->Release();
    m_LuaScripts.Clear();
}

void CTxWorldObjectGroup::AddLuaScript(CTxLuaScript* script)
{
    // No reference is added, yet ClearLuaScripts releases each entry, so the caller's reference
    // passes to the group with this call.
    m_LuaScripts.Add(script);
}

CTxLuaScript* CTxWorldObjectGroup::AddLuaScript(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The list keeps the new script and ClearLuaScripts releases it, so the returned pointer is
    // borrowed. A null name is turned away before anything is allocated.
    auto* script = new CTxLuaScript(new CZelLuaScript());
    m_LuaScripts.Add(script);
    script->SetName(name);
    return script;
}

CTxLuaScript* CTxWorldObjectGroup::GetLuaScript(std::int32_t index)
{
    // The index is signed, so the sign is tested before the cast; -1 gives null like an index past
    // the end.
    if (index < 0 || static_cast<ZELDWORD>(index) >= m_LuaScripts.GetSize())
        return nullptr;
    return m_LuaScripts[static_cast<ZELDWORD>(index)];
}

// --- drawing ---

void CTxWorldObjectGroup::DrawBounds()
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    if (GetSize() == 0 || video == nullptr)
        return;
    // Half a unit on each side keeps the lines off the members' outer faces and gives a flat group
    // a visible box: z bounds of 2 and 2 are drawn from 1.5 to 2.5.
    const VTriple lo{m_BoundsMin.x - 0.5f, m_BoundsMin.y - 0.5f, m_BoundsMin.z - 0.5f};
    const VTriple hi{m_BoundsMax.x + 0.5f, m_BoundsMax.y + 0.5f, m_BoundsMax.z + 0.5f};
    const VTriple corners[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                                {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    TXVtx3 vertices[8];
    for (int i = 0; i < 8; ++i)
        vertices[i] = TXVtx3{corners[i], VTriple{0.0f, 0.0f, -1.0f}, 0.0f, 0.0f, Color4{1.0f, 1.0f, 1.0f, 1.0f}};
    // Corners 0 to 3 run round the low z face and 4 to 7 round the high one in the same order, so
    // corner i + 4 lies opposite corner i. The pairs are four low edges, four high edges and four
    // joining them, 12 lines in 24 indices. Reordering the corners means rewriting this table.
    static const unsigned short kEdges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    video->gfxPushState();
    video->gfxEnableLighting(0);
    video->gfxDrawPolygon(TXPOLY_LINES, 8, vertices, 24, kEdges);
    video->gfxPopState();
}

// --- forwarding ---

void CTxWorldObjectGroup::SetVisible(int visible, int updateModel)
{
    // The cast skips null entries and members that are not world objects; the other forwarding
    // loops do the same.
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
            member->SetVisible(visible, updateModel);
}

void CTxWorldObjectGroup::SetViewOnly(int viewOnly)
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
            member->SetViewOnly(viewOnly);
}

void CTxWorldObjectGroup::DrawHighlight(const Color4& colour)
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
            member->DrawHighlight(colour);
}

void CTxWorldObjectGroup::RenderInToolTip()
{
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member != nullptr && member->GetHint() != kTriggerBoxHint)
            member->RenderInToolTip();
    }
}

void CTxWorldObjectGroup::Log(ETxConMsgType type, const char* format, ...)
{
    if (format == nullptr || format[0] == 0)
        return;
    CZelString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    // The text is already expanded, so it is passed as an argument to "%s". Used as the format
    // itself, a result such as "50% done" would have its percent sign read as a conversion.
    if (!text.IsEmpty())
        LogToConsoles(type, "%s", text.GetString());
}

// --- bounds and centres ---

void CTxWorldObjectGroup::SetBounds(const VTriple& minimum, const VTriple& maximum)
{
    m_BoundsMin = minimum;
    m_BoundsMax = maximum;
}

void CTxWorldObjectGroup::SetTrueCenter(const VTriple& centre)
{
    // Outside a run the call is ignored, and the centre stays the one taken by
    // RememberPreSimulationState.
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
        m_TrueCentre = centre;
}

void CTxWorldObjectGroup::GetPreSimulationBounds(VTriple& minimum, VTriple& maximum) const
{
    minimum = m_PreSimMin;
    maximum = m_PreSimMax;
}

// --- matrix ---

void CTxWorldObjectGroup::SetMatrix(const float m[16], int updatePhysics)
{
    // A matrix with an element that is not a finite number would carry every member with it.
    if (m == nullptr || !Finite(m))
        return;
    // Stored before the loop because the members are set again against the group's new matrix.
    // Their own matrices keep their values, and a local copy is passed so that the input is not
    // the member's own storage.
    MatCopy(m_Matrix, m);
    for (ZELDWORD i = 0; i < GetSize(); ++i)
    {
        auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i));
        if (member == nullptr)
            continue;
        float own[16];
        MatCopy(own, member->GetMatrix());
        // Hinge connections are held back while members move one by one, since a member may be
        // joined to one that has not moved yet. The second loop updates them once the whole group
        // is in place, so the two loops must not be merged.
        member->EnableGearHingeConnectionUpdates(0);
        member->SetMatrix(own, updatePhysics);
        member->EnableGearHingeConnectionUpdates(1);
    }
    for (ZELDWORD i = 0; i < GetSize(); ++i)
        if (auto* member = dynamic_cast<CTxWorldObject*>(GetElement(i)))
            member->UpdateHingeConnection();
    // Comes last so that the track is called with the new matrix already in place; without a track
    // it does nothing.
    TrackSimOrientation();
}

void CTxWorldObjectGroup::Transform(const float m[16], int updatePhysics)
{
    if (m == nullptr)
        return;
    float product[16];
    // The new transform stands on the right, so with row vectors it acts after the group's present
    // matrix. The product needs its own array because m_Matrix is also an input, and SetMatrix
    // still refuses a product that is not finite.
    MatMultiply(m_Matrix, m, product);
    SetMatrix(product, updatePhysics);
}

// --- simulation snapshot ---

void CTxWorldObjectGroup::RememberPreSimulationState()
{
    // A second call before the recall keeps the first snapshot. Without this test, a call during
    // the run would replace the starting state with a half-toppled one.
    if (m_bPreSimRemembered)
        return;
    // Earlier membership changes may have been made with recalculate 0, so the bounds are brought
    // up to date before they are copied.
    CalculateBounds();
    m_PreSimMin = m_BoundsMin;
    m_PreSimMax = m_BoundsMax;
    m_TrueCentre = GetCenter();
    // Members build their world matrices about this centre during the run.
    SetPreToppleCenter(m_TrueCentre);
    MatCopy(m_PreSimMatrix, m_Matrix);
    BeginSimOrientationTracking();
    m_bPreSimRemembered = 1;
}

void CTxWorldObjectGroup::RecallPreSimulationState()
{
    if (!m_bPreSimRemembered)
        return;
    // The track goes first, so that the SetMatrix below does not stamp the return to the start as
    // part of the run.
    EndSimOrientationTracking();
    RestorePreSimulatorProperties();
    // Restoring the matrix touches each member, so it is skipped when the bytes are equal. The
    // test is bitwise: 0.0 and -0.0 count as different, which costs only an extra SetMatrix.
    if (std::memcmp(m_Matrix, m_PreSimMatrix, sizeof m_Matrix) != 0)
    {
        float before[16];
        MatCopy(before, m_PreSimMatrix);
        SetMatrix(before, 1);
    }
    // The bounds are put back from the snapshot after the matrix, not recalculated, so they match
    // the remembered ones exactly.
    m_BoundsMin = m_PreSimMin;
    m_BoundsMax = m_PreSimMax;
    m_bPreSimRemembered = 0;
}

// --- orientation track and rollback ---

void CTxWorldObjectGroup::BeginSimOrientationTracking()
{
    // Starting again deletes the earlier track and its stamps, so at most one track is owned at a
    // time.
    EndSimOrientationTracking();
    m_pTrack = new CTxOrientationTrack(m_pSet, m_Matrix);
}

void CTxWorldObjectGroup::EndSimOrientationTracking()
{
    delete m_pTrack;
    m_pTrack = nullptr;
}

void CTxWorldObjectGroup::TrackSimOrientation()
{
    if (m_pTrack != nullptr)
        m_pTrack->Track();
}

void CTxWorldObjectGroup::AddSimOrientationBlock(float time, const float matrix[16])
{
    // Bad stamps are refused here because a later rollback could copy one straight into m_Matrix,
    // past the check in SetMatrix.
    if (m_pTrack == nullptr || matrix == nullptr || !std::isfinite(time) || !Finite(matrix))
        return;
    m_pTrack->AddBlock(time, matrix);
}

float CTxWorldObjectGroup::RollbackTo(float time)
{
    if (m_pTrack == nullptr)
        return -1.0f;
    // Saved on each call, so after two rollbacks in a row it holds the result of the first, not
    // the matrix from before both.
    MatCopy(m_PreRollbackMatrix, m_Matrix);
    float stamped[16];
    const float result = m_pTrack->Rollback(time, stamped);
    // The array is filled by Rollback and is read only when the result is above -1, the value that
    // also means there is no track. The matrix is copied directly instead of through SetMatrix, so
    // members are not set again and no stamp is added.
    if (result > -1.0f)
        MatCopy(m_Matrix, stamped);
    return result;
}

void CTxWorldObjectGroup::UndoRollback()
{
    if (m_pTrack == nullptr || m_pSet == nullptr)
        return;
    // The way back is a rollback to the set's current time, not a copy of m_PreRollbackMatrix.
    // ResetRollback follows because RollbackTo itself makes use of the track's rollback.
    RollbackTo(m_pSet->GetElapsedTime());
    m_pTrack->ResetRollback();
}

std::int32_t CTxWorldObjectGroup::GetSimOrientationStampCount() const
{
    return m_pTrack != nullptr ? m_pTrack->GetCount() : 0;
}

CPwrBlock* CTxWorldObjectGroup::GetSimOrientations() const
{
    return m_pTrack != nullptr ? m_pTrack->GetBlock() : nullptr;
}

// --- pre-simulation properties ---

void CTxWorldObjectGroup::SetProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr)
        return;
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
    {
        // The old value has to be recorded before the base call overwrites it. Outside a run
        // nothing is recorded and the change is permanent.
        RecordBeforeChange(name);
        m_bChangedDuringSim = 1;
    }
    CTxObject::SetProperty(name, value);
}

void CTxWorldObjectGroup::SetProperty(const CTxProperty& property)
{
    if (m_pSet != nullptr && m_pSet->IsSimulationRunning())
    {
        RecordBeforeChange(property.GetName());
        m_bChangedDuringSim = 1;
    }
    CTxObject::SetProperty(property);
}

void CTxWorldObjectGroup::RecordBeforeChange(const char* name)
{
    // Only the first change counts: a property going from A to B to C during a run keeps the
    // record A.
    if (name == nullptr || GetPreSimulationProperty(name) != nullptr)
        return;
    const CTxVariant* current = CTxObject::GetProperty(name);
    // A property that did not exist is recorded as an empty variant, which tells
    // RestorePreSimulatorProperties to delete it rather than set it.
    SetPreSimulationProperty(name, current != nullptr ? *current : CTxVariant());
}

CTxVariant* CTxWorldObjectGroup::GetPreSimulationProperty(const char* name)
{
    CTxProperty* record = nullptr;
    if (name == nullptr || !m_PreSimProperties.Lookup(CZelString(name), record) || record == nullptr)
        return nullptr;
    // Points into the record owned by the map, so it must not be kept past a restore or
    // ReleaseGroupState, which delete the records.
    return &record->GetValue();
}

void CTxWorldObjectGroup::SetPreSimulationProperty(const char* name, const CTxVariant& value)
{
    if (name == nullptr || GetPreSimulationProperty(name) != nullptr)
        return;
    m_PreSimProperties.SetAt(CZelString(name), new CTxProperty(name, value));
}

void CTxWorldObjectGroup::RestorePreSimulatorProperties()
{
    // The pointers move to a local list and the map is emptied before values are put back.
    // SetProperty may look names up in the map through RecordBeforeChange, and would otherwise
    // find records this loop has already deleted.
    T_ZELArray<CTxProperty*> records;
    m_PreSimProperties.BeginTraversal();
    for (CTxProperty* record = nullptr; m_PreSimProperties.GetNextElement(record);)
        records.Add(record);
    m_PreSimProperties.Clear();
    for (ZELDWORD i = 0; i < records.GetSize(); ++i)
    {
        CTxProperty* record = records[i];
        // A name first set to 5 during the run has an empty record and is deleted; one that went
        // from 3 to 5 has a record of 3 and is set back to 3.
        if (record->GetValue().GetType() != TXVAR_EMPTY)
            SetProperty(record->GetName(), record->GetValue());
        else
            CTxObject::DeleteProperty(record->GetName());
        delete record;
    }
    // Values put back while the run is still marked running were recorded again.
    m_PreSimProperties.BeginTraversal();
    for (CTxProperty* record = nullptr; m_PreSimProperties.GetNextElement(record);)
        delete record;
    m_PreSimProperties.Clear();
}
