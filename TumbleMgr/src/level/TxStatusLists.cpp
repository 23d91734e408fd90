// A level's status lists (objects the player may touch, hidden objects, objects refusing stacking,
// smart-snappable dominoes), its view-only switch and what it passes on to the play screen.
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxCheckpoint.h"
#include "TxStatusListDeferral.h"
#include "TxVariant.h"
#include "TxWorldObjectIterator.h"
#include "TxgMainPlay.h"
#include "zelGameModule.h"

namespace
{

// Every placed kind but the level or machine (0x10), machine templates (0x1000) and joints (0x20000).
constexpr std::uint32_t kStatusMask = 0x7F923AFu;
// Unlike kStatusMask this also covers the level or machine, machine templates and joints;
// SetViewOnly walks with it so that those kinds get the switch too.
constexpr std::uint32_t kEveryKind = 0xFFFFFFFFu;

// A domino without the property counts as not snappable, the same as one whose property is false.
bool IsSmartSnappable(CTxWorldObject* domino)
{
    CTxVariant* flag = domino->GetProperty("SmartSnappable");
    return flag != nullptr && flag->GetBool() != 0;
}

// The index is unsigned, so one comparison covers every bad value: with three entries, 2 gives the
// last one, while 3, or a -1 turned into a huge number, gives null.
CTxWorldObject* Element(const T_ZELArray<CTxWorldObject*>& list, ZELDWORD index)
{
    return index < list.GetSize() ? list[index] : nullptr;
}

// Leaves the list when member is false, joins it at the end when true (once); nothing while the
// level's file is read (the load rebuilds the list).
void Keep(const CTxBasicDominoSet* level, T_ZELArray<CTxWorldObject*>& list, CTxWorldObject* object, bool member)
{
    // The test comes before both branches, so during a load neither a join nor a removal touches
    // the list. The Build methods do not ask it and fill their lists at any time.
    if (TxStatusListDeferral::Defers(level))
        return;
    if (member)
        list.EnsureExists(object);
    else
        list.EnsureNotExists(object);
}

} // namespace

// Null when no module named "MainPlay" is found or when it is of another class. The forwarding
// methods below then drop their request silently.
CTxgMainPlay* FindMainPlay()
{
    auto* screen = static_cast<CZelGameModule*>(FindGameModule("MainPlay"));
    return screen != nullptr ? dynamic_cast<CTxgMainPlay*>(screen) : nullptr;
}

// A walk yields each object once, so the rebuilds append without looking for repeats.
void CTxBasicDominoSet::BuildNonViewOnlyArray()
{
    // The clearing must come first: the loop appends with Add, so a second rebuild on a filled
    // list would enter every object twice.
    m_NonViewOnly.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kStatusMask, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if ((object->GetHint() & kStatusMask) != 0 && object->GetViewOnly() == 0)
            m_NonViewOnly.Add(object);
}

void CTxBasicDominoSet::BuildInvisibleArray()
{
    m_Invisible.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kStatusMask, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if ((object->GetHint() & kStatusMask) != 0 && object->GetVisible() == 0)
            m_Invisible.Add(object);
}

// The list holds the exceptions: an object that allows stacking is absent, so an empty list means
// that the walk found nothing refusing it.
void CTxBasicDominoSet::BuildNonAllowStackingArray()
{
    m_NonAllowStacking.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kStatusMask, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if ((object->GetHint() & kStatusMask) != 0 && object->GetAllowStacking() == 0)
            m_NonAllowStacking.Add(object);
}

void CTxBasicDominoSet::BuildSmartSnappableArray()
{
    m_SmartSnappable.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(TX_HINT_DOMINO, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetHint() == TX_HINT_DOMINO && IsSmartSnappable(object))
            m_SmartSnappable.Add(object);
}

// Reads the flag as it stands now, so call it after the object has changed: view-only 0 puts the
// object in the list, any other value takes it out.
void CTxBasicDominoSet::UpdateViewOnlyStatus(CTxWorldObject* object)
{
    if (object != nullptr)
        Keep(this, m_NonViewOnly, object, object->GetViewOnly() == 0);
}

void CTxBasicDominoSet::UpdateVisibleStatus(CTxWorldObject* object)
{
    if (object != nullptr)
        Keep(this, m_Invisible, object, object->GetVisible() == 0);
}

void CTxBasicDominoSet::UpdateAllowStackingStatus(CTxWorldObject* object)
{
    if (object != nullptr)
        Keep(this, m_NonAllowStacking, object, object->GetAllowStacking() == 0);
}

// The kind is not checked here as it is in BuildSmartSnappableArray, so the caller has to pass a
// domino.
void CTxBasicDominoSet::UpdateSmartSnappableStatus(CTxWorldObject* domino)
{
    if (domino != nullptr)
        Keep(this, m_SmartSnappable, domino, IsSmartSnappable(domino));
}

// Goes by the caller's word alone: neither the object's own flag nor a running load is looked at.
// A later UpdateAllowStackingStatus or rebuild decides by the flag again.
void CTxBasicDominoSet::AddToNonAllowStackingArray(CTxWorldObject* object)
{
    if (object != nullptr)
        m_NonAllowStacking.EnsureExists(object);
}

void CTxBasicDominoSet::RemoveFromNonAllowStackingArray(CTxWorldObject* object)
{
    m_NonAllowStacking.EnsureNotExists(object);
}

void CTxBasicDominoSet::AddToSmartSnappableArray(CTxWorldObject* domino)
{
    if (domino != nullptr)
        m_SmartSnappable.EnsureExists(domino);
}

void CTxBasicDominoSet::RemoveFromSmartSnappableArray(CTxWorldObject* domino)
{
    m_SmartSnappable.EnsureNotExists(domino);
}

// An index holds only until the list next changes, since a removal, rebuild or clear can leave
// another object or nothing at that place.
CTxWorldObject* CTxBasicDominoSet::GetNonViewOnlyArrayElement(ZELDWORD index) const
{
    return Element(m_NonViewOnly, index);
}

CTxWorldObject* CTxBasicDominoSet::GetInvisibleArrayElement(ZELDWORD index) const
{
    return Element(m_Invisible, index);
}

CTxWorldObject* CTxBasicDominoSet::GetNonAllowStackingArrayElement(ZELDWORD index) const
{
    return Element(m_NonAllowStacking, index);
}

CTxWorldObject* CTxBasicDominoSet::GetSmartSnappableArrayElement(ZELDWORD index) const
{
    return Element(m_SmartSnappable, index);
}

// The lists hold plain pointers and this code takes no reference for them, so entries must be gone
// before their objects are destroyed.
void CTxBasicDominoSet::ClearStatusLists()
{
    m_NonViewOnly.Clear();
    m_Invisible.Clear();
    m_NonAllowStacking.Clear();
    m_SmartSnappable.Clear();
    // The camera focus is a pointer as well and is dropped together with the lists.
    m_pCameraFocus = nullptr;
}

void CTxBasicDominoSet::SetViewOnly(int viewOnly)
{
    // For a nonzero viewOnly the empty list is already the right result. For 0 the loop itself
    // adds nothing; entries come from UpdateViewOnlyStatus or BuildNonViewOnlyArray.
    m_NonViewOnly.Clear();
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kEveryKind, iterator); object != nullptr;
         object = GetNextObject(iterator))
        object->SetViewOnly(viewOnly);
}

void CTxBasicDominoSet::PopUpTextBubble(ZELDWORD id, int style, float value, const char* text, const VRectangle& rect,
                                        float duration)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->PopUpTextBubble(id, style, value, text, rect, duration);
}

void CTxBasicDominoSet::DismissVisibleTextBubble()
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->DismissVisibleTextBubble();
}

// The target's type picks the overload, and each calls a differently named method of the play
// screen. A bare nullptr as target fits both and does not compile.
void CTxBasicDominoSet::AddUIAnimation(ZELDWORD id, int type, CTxWorldObject* object, const float* matrix)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->AddObjectUIAnimation(id, type, object, matrix);
}

void CTxBasicDominoSet::AddUIAnimation(ZELDWORD id, int type, CTxWorldObjectGroup* group, const float* matrix)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->AddGroupUIAnimation(id, type, group, matrix);
}

void CTxBasicDominoSet::DismissUIAnimation(ZELDWORD id)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->DismissUIAnimation(id);
}

void CTxBasicDominoSet::JumpToCheckpoint(CTxCheckpoint* checkpoint, float duration)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->JumpToCheckpoint(checkpoint, duration);
}

// Takes the same JumpToCheckpoint route as a checkpoint, with the fly-by handed over as a plain
// world object.
void CTxBasicDominoSet::JumpToFlyByCamera(CTxWorldObject* flyBy, float duration)
{
    if (CTxgMainPlay* play = FindMainPlay())
        play->JumpToCheckpoint(flyBy, duration);
}
