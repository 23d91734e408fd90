/*
 * Turns clicks and typed text in a property grid into property values. ClassifyValueClick decides
 * what a click on a value does. The session then either edits a property and sends it to its owner
 * at once, or, when edits are deferred, works on a held copy from PrepareEdit that
 * CommitPendingChanges later hands to the owner. PrepareEdit has to come before ApplyEditedText,
 * which writes into whatever property it is given. Numbers are read in the "C" locale, so the
 * user's decimal separator plays no part.
 */
#include "CTxPropertyEdit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

#include "CTxTreeModel.h"
#include "TxObject.h"
#include "TxProperty.h"
#include "TxVariant.h"

namespace editor
{
namespace
{
// A single float; 8, 12 and 16 bytes are vectors of two to four.
constexpr ZELDWORD kSingleFloatLength = 4;
// A boolean's "true" as the grid stores it: all bits set.
constexpr int kBooleanSet = -1;

// Created on the first call and kept for the life of the process, so reading a number does not
// build a locale each time.
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// atol's reading, in the "C" locale, held to 32 bits as the grid's integers are.
long ReadInteger32(const std::string& text)
{
    // Text out of range saturates instead of wrapping: "3000000000" reads as 2147483647. Text that
    // does not start with a number reads as 0.
    const long long read = strtoll_l(text.c_str(), nullptr, 10, ClassicLocale());
    return static_cast<long>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
}

double ReadReal(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, ClassicLocale());
}

bool IsSingleFloat(const CTxVariant& value)
{
    return value.GetLength() == kSingleFloatLength || value.GetLength() == 0;
}

bool ConvertNumber(CTxVariant& value, const std::string& text)
{
    switch (value.GetType())
    {
    // A char takes the code of the first character, not a number: "7" stores 55. ConvertEditedText
    // has turned empty text away by now.
    case TXVAR_CHAR: value = static_cast<unsigned char>(text[0]); return true;
    case TXVAR_SHORT: value = static_cast<unsigned short>(ReadInteger32(text)); return true;
    case TXVAR_LONG: value = ReadInteger32(text); return true;
    case TXVAR_FLOAT:
        // One number cannot fill a vector of floats, so a vector is refused and keeps its value.
        if (!IsSingleFloat(value))
            return false;
        value = static_cast<float>(ReadReal(text));
        return true;
    case TXVAR_DOUBLE: value = ReadReal(text); return true;
    default: return false;
    }
}

bool HasInPlaceEditor(TXVarType type)
{
    // Relies on the order of the TXVarType enumerators: a type added between TXVAR_CHAR and
    // TXVAR_DOUBLE would get an editor too.
    return (type >= TXVAR_CHAR && type <= TXVAR_DOUBLE) || type == TXVAR_STRING;
}
} // namespace

EValueClick ClassifyValueClick(const CTxVariant& value, int x, int column0Width, int column1Width)
{
    // The boundary itself still belongs to the columns before: with widths 100 and 50, x = 150
    // does nothing and 151 hits the value.
    if (x <= column0Width + column1Width)
        return EValueClick::None;
    // Tested ahead of the permitted values, so a boolean toggles even if it has a list of them.
    if (value.GetType() == TXVAR_BOOL)
        return EValueClick::Toggle;
    if (!HasInPlaceEditor(value.GetType()))
        return EValueClick::None;
    return value.GetPossibleValueList() != nullptr ? EValueClick::Choose : EValueClick::Edit;
}

bool ConvertEditedText(CTxVariant& value, const std::string& text)
{
    // A string may be emptied by the user; for the other types empty text is refused and the old
    // value stays.
    if (value.GetType() == TXVAR_STRING)
    {
        value = text.c_str();
        return true;
    }
    if (text.empty())
        return false;
    return ConvertNumber(value, text);
}

void ToggleBoolean(CTxVariant& value)
{
    value = value.GetBool() != 0 ? 0 : kBooleanSet;
}

void SortNoCase(std::vector<std::string>& strings)
{
    // Stable, so entries that differ in case alone keep the order of the value's own list.
    std::stable_sort(strings.begin(), strings.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

std::vector<std::string> ListPermittedValues(const CTxVariant& value)
{
    std::vector<std::string> entries;
    for (const CTxVariant* permitted = value.GetPossibleValueList(); permitted != nullptr;
         permitted = permitted->GetNext())
        entries.emplace_back(permitted->AsString().GetString());
    SortNoCase(entries);
    return entries;
}

int FindInitialChoice(const std::vector<std::string>& entries, const std::string& current)
{
    // The search begins at entry 1 and comes to entry 0 last: three entries are tried as 1, 2, 0.
    // A match is an entry that starts with the current text, ignoring case. An empty list skips
    // the loop, so the remainder is never taken by zero.
    const std::size_t count = entries.size();
    for (std::size_t step = 1; step <= count; ++step)
    {
        const std::size_t at = step % count;
        const std::string& entry = entries[at];
        if (entry.size() >= current.size() && CompareNoCase(entry.substr(0, current.size()), current) == 0)
            return static_cast<int>(at);
    }
    return -1;
}

void CTxPropertyEditSession::ReleaseProperty::operator()(CTxProperty* property) const
{
    property->Release();
}

CTxPropertyEditSession::CTxPropertyEditSession() = default;
CTxPropertyEditSession::~CTxPropertyEditSession() = default;

void CTxPropertyEditSession::SetApplyImmediately(bool immediately)
{
    if (immediately == m_bImmediate)
        return;
    // Has to run before the mode changes, because CommitPendingChanges does nothing once
    // m_bImmediate is set.
    CommitPendingChanges();
    m_bImmediate = immediately;
}

CTxProperty* CTxPropertyEditSession::PrepareEdit(CTxObject& owner, CTxProperty* shown)
{
    if (m_bImmediate || shown == nullptr)
        return shown;
    // Compared by address: a property whose value is not the very one the owner returns is a copy,
    // and a second edit of it must not make another.
    if (owner.GetProperty(shown->GetName(), nullptr) != &shown->GetValue())
        return shown; // already a held copy
    Pending pending{&owner, std::unique_ptr<CTxProperty, ReleaseProperty>(new CTxProperty(*shown))};
    // Taken before the move. The copy itself stays where it is, so the pointer holds until
    // CommitPendingChanges releases it.
    CTxProperty* copy = pending.copy.get();
    m_Pending.push_back(std::move(pending));
    return copy;
}

bool CTxPropertyEditSession::ApplyEditedText(CTxObject& owner, CTxProperty* property, const std::string& text,
                                             bool cancelled)
{
    if (cancelled || property == nullptr)
        return false;
    if (!ConvertEditedText(property->GetValue(), text))
        return false;
    // When edits are deferred the new value waits in the held copy. The owner is passed a separate
    // variant, not a reference into the property.
    if (m_bImmediate)
        owner.SetProperty(property->GetName(), CTxVariant(property->GetValue()));
    return true;
}

void CTxPropertyEditSession::ToggleBooleanProperty(CTxObject& owner, CTxProperty* property)
{
    if (property == nullptr || property->GetValue().GetType() != TXVAR_BOOL)
        return;
    // A toggle reaches the owner at once in either mode.
    ToggleBoolean(property->GetValue());
    owner.SetProperty(property->GetName(), CTxVariant(property->GetValue()));
}

void CTxPropertyEditSession::CommitPendingChanges()
{
    if (m_bImmediate)
        return;
    std::vector<Pending> pending;
    // The list is emptied before any owner is called, so a SetProperty that leads back into this
    // session cannot disturb the loop. The owners are plain pointers and must still be alive here;
    // the copies are released on return.
    pending.swap(m_Pending);
    for (const Pending& p : pending)
        p.owner->SetProperty(p.copy->GetName(), p.copy->GetValue());
}

} // namespace editor
