// Topple links: the "ID" property, the topple state reset around a simulation, owned links.
#include "TxToppleLink.h"

#include <cmath>
#include <new>
#include <strings.h>

#include "TxBasicDominoSet.h"
#include "TxVariant.h"

namespace
{

// Keeps a link's ID as zero or a negative number internally while showing it as positive through
// the "ID" property. SetID and SetProperty both end in that form, and GetProperty turns the sign
// back. The topple state returns to standing at construction and on both sides of a simulation.
// Owned links form a chain that is released on destruction and after an undelete.
bool IsIDName(const char* name)
{
    return name != nullptr && strcasecmp(name, "ID") == 0;
}

// The value's 32-bit integer (numbers truncated; 0 for what is not a number).
std::int32_t IntegerOf(const CTxVariant& value)
{
    switch (value.GetType())
    {
    case TXVAR_FLOAT:
    case TXVAR_DOUBLE:
    {
        // NaN, infinities and values outside the open range give 0, because casting them would be
        // undefined; -3.9 becomes -3.
        const double number = value.GetType() == TXVAR_FLOAT ? value.GetFloat() : value.GetDouble();
        return std::isfinite(number) && number > -2147483648.0 && number < 2147483648.0
                   ? static_cast<std::int32_t>(number)
                   : 0;
    }
    case TXVAR_CHAR:
        return static_cast<std::int32_t>(value.GetByte());
    // The signed casts keep negative values: a word of 0xFFFF reads as -1, not 65535.
    case TXVAR_SHORT:
        return static_cast<std::int16_t>(value.GetWord());
    case TXVAR_LONG:
        return static_cast<std::int32_t>(value.GetDWord());
    case TXVAR_BOOL:
        return value.GetBool();
    default:
        return 0;
    }
}

} // namespace

CTxToppleLink::CTxToppleLink()
{
    StoreToppleState(TOPPLE_STANDING);
}

CTxToppleLink::~CTxToppleLink()
{
    while (m_pOwnedLinks != nullptr)
    {
        // The next pointer is read first, since Release may destroy the link that holds it.
        CTxObject* next = m_pOwnedLinks->GetNext();
        m_pOwnedLinks->Release();
        m_pOwnedLinks = next;
    }
    if (GetWorld() != nullptr)
        DereferenceFromWorld();
    delete m_pIDAnswer;
}

CTxVariant* CTxToppleLink::GetProperty(const char* name, CTxVariant* defaultValue)
{
    if (!IsIDName(name))
        return CTxWorldObject::GetProperty(name, defaultValue);
    // Each link answers with its own variant, so one link's answer stays true while another's
    // is asked for.
    if (m_pIDAnswer == nullptr)
        m_pIDAnswer = new CTxVariant(static_cast<long>(0));
    // A stored -7 is answered as 7. Widening to 64 bits keeps the negation defined even for
    // -2147483648. The variant is reused, so a caller that needs the old value must copy it.
    m_pIDAnswer->SetDWord(static_cast<ZELDWORD>(-static_cast<std::int64_t>(m_nLinkID)));
    return m_pIDAnswer;
}

void CTxToppleLink::SetProperty(const char* name, const CTxVariant& value)
{
    if (IsIDName(name))
    {
        const std::int32_t id = IntegerOf(value);
        // Both 7 and -7 are stored as -7. Only positive values are negated, which cannot overflow.
        m_nLinkID = id > 0 ? -id : id;
    }
    CTxWorldObject::SetProperty(name, value);
}

void CTxToppleLink::SetID(std::int32_t id)
{
    // SetProperty then settles the sign, so SetID(7) leaves -7 in the field.
    m_nLinkID = id;
    SetProperty("ID", CTxVariant(static_cast<long>(id)));
}

void CTxToppleLink::Copy(CTxObject** target)
{
    if (target == nullptr)
        return;
    // A caller may pass an existing object to be filled; a new link is made only for a null one.
    if (*target == nullptr)
    {
        auto* made = new CTxToppleLink();
        if (made == nullptr)
        {
            Log(TX_MSG_ERROR, "A copy of the object '%s' could not be allocated", GetName());
            return;
        }
        *target = made;
    }
    CTxWorldObject::Copy(target);
}

void CTxToppleLink::OnSimulationBegin()
{
    CTxWorldObject::OnSimulationBegin();
    ResetToppleState();
}

void CTxToppleLink::OnSimulationEnd()
{
    CTxWorldObject::OnSimulationEnd();
    ResetToppleState();
}

void CTxToppleLink::ResetToppleState()
{
    StoreToppleState(TOPPLE_STANDING);
}

void CTxToppleLink::Editor_OnUndelete()
{
    CTxWorldObject::Editor_OnUndelete();
    while (m_pOwnedLinks != nullptr)
    {
        CTxObject* next = m_pOwnedLinks->GetNext();
        m_pOwnedLinks->Release();
        m_pOwnedLinks = next;
    }
}

CTxToppleLink* CTxToppleLink::GetClosestDomino(CTxToppleLink*, VTriple&)
{
    return nullptr;
}

void CTxToppleLink::DereferenceFromWorld()
{
    // The cast gives null when the first domino is absent or not a topple link.
    if (CTxBasicDominoSet* set = GetWorld())
        Dereference(dynamic_cast<CTxToppleLink*>(set->GetFirstDomino()));
}
