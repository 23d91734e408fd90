// The toy box page's held edits (see the header).
#include "ToyBoxEdits.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "TxBasicDominoSet.h"

namespace editor
{
namespace
{
// The placement matrix's translation: elements 12, 13 and 14.
constexpr int kTranslationX = 12;
constexpr int kTranslationY = 13;
constexpr int kTranslationZ = 14;
constexpr int kMatrixFloats = 16;
constexpr int kShownDigits = 6; // "%g"
// Six significant digits of a float need at most 12 characters, as in "-1.23457e-38", so 32 is
// ample.
constexpr std::size_t kFormatRoom = 32;

// The text from its first non-blank character, a leading '+' dropped (the C reader accepts it).
std::string_view NumberStart(const std::string& text)
{
    // std::from_chars skips no blanks and rejects a leading '+', so both are removed first: " +12"
    // becomes "12". The view points into the caller's text and must not outlive it.
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    return view;
}

// Gives nothing when the box matches the item, so assigning the result to a held field also clears
// an earlier edit that was typed back to the item's own value.
template <typename T>
std::optional<T> Changed(const T& typed, const T& stored)
{
    if (typed == stored)
        return std::nullopt;
    return typed;
}

VTriple Translation(const CTxToyBoxItem& item)
{
    const float* m = item.GetMatrix();
    return VTriple{m[kTranslationX], m[kTranslationY], m[kTranslationZ]};
}

bool SameTriple(const VTriple& a, const VTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Collects bare addresses without taking references, so the result is good only while the level's
// list stays unchanged.
std::set<CTxToyBoxItem*> ItemsOf(CTxBasicDominoSet* set)
{
    std::set<CTxToyBoxItem*> items;
    if (set == nullptr)
        return items;
    for (ZELDWORD i = 0; i < set->GetToyBoxItemCount(); ++i)
        items.insert(set->GetToyBoxItem(i));
    return items;
}
} // namespace

bool IsToyBoxItemOf(CTxBasicDominoSet* set, const CTxToyBoxItem* item)
{
    if (set == nullptr || item == nullptr)
        return false;
    for (ZELDWORD i = 0; i < set->GetToyBoxItemCount(); ++i)
        if (set->GetToyBoxItem(i) == item)
            return true;
    return false;
}

long ReadQuantityText(const std::string& text)
{
    const std::string_view view = NumberStart(text);
    long value = 0;
    // Reading stops at the first character that cannot continue the number, so "12abc" gives 12.
    // When there is no number, or it does not fit a long, from_chars leaves value at its initial
    // 0.
    std::from_chars(view.data(), view.data() + view.size(), value);
    return value;
}

float ReadCentreText(const std::string& text)
{
    const std::string_view view = NumberStart(text);
    double value = 0.0;
    std::from_chars(view.data(), view.data() + view.size(), value);
    // Narrowing happens before any comparison, so a typed "0.1" equals a stored 0.1f, which the
    // double 0.1 would not.
    return static_cast<float>(value);
}

std::string FormatCentre(float value)
{
    char text[kFormatRoom] = {};
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, kShownDigits);
    // to_chars writes no terminator, so result.ptr marks the end of the text. 1234567 comes out as
    // "1.23457e+06".
    return std::string(text, result.ptr);
}

void CToyBoxEdits::StoreFields(CTxToyBoxItem& item, const ToyBoxFields& fields)
{
    // The first store for an item creates an empty entry here. The reference taken with it keeps
    // the item alive, so its address stays a valid key for as long as the entry exists.
    Held& held = m_Held[&item];
    if (!held.item)
        held.item = T_ZELRef<CTxToyBoxItem>(&item);
    const char* name = item.GetName();
    held.name = Changed(fields.name, std::string(name != nullptr ? name : ""));
    // A typed -1 wraps round in the unsigned quantity; ShowFields casts it back to a signed
    // number, so the box shows -1 again.
    held.quantity = Changed(static_cast<ZELDWORD>(ReadQuantityText(fields.quantity)), item.GetQuantity());
    const VTriple centre{ReadCentreText(fields.x), ReadCentreText(fields.y), ReadCentreText(fields.z)};
    // The three coordinates are held or dropped as one value: changing x alone also holds y and z
    // as read from their boxes.
    held.centre.reset();
    if (!SameTriple(centre, Translation(item)))
        held.centre = centre;
    held.summary = Changed(fields.summary, std::string(item.GetSummaryInfo().GetString()));
    // Erasing releases the entry's reference and destroys what held refers to, so held must not be
    // used after this.
    if (held.IsEmpty())
        m_Held.erase(&item);
}

ToyBoxFields CToyBoxEdits::ShowFields(CTxToyBoxItem* item) const
{
    if (item == nullptr)
        return {};
    // A lookup with find, unlike operator[], adds no entry, so showing an item never makes it
    // count as edited.
    const auto found = m_Held.find(item);
    const Held* held = found != m_Held.end() ? &found->second : nullptr;
    ToyBoxFields fields;
    const char* name = item->GetName();
    fields.name = held != nullptr && held->name ? *held->name : std::string(name != nullptr ? name : "");
    const ZELDWORD quantity = held != nullptr && held->quantity ? *held->quantity : item->GetQuantity();
    fields.quantity = std::to_string(static_cast<std::int32_t>(quantity));
    const VTriple centre = held != nullptr && held->centre ? *held->centre : Translation(*item);
    fields.x = FormatCentre(centre.x);
    fields.y = FormatCentre(centre.y);
    fields.z = FormatCentre(centre.z);
    fields.summary =
        held != nullptr && held->summary ? *held->summary : std::string(item->GetSummaryInfo().GetString());
    return fields;
}

void CToyBoxEdits::WriteHeld(Held& held)
{
    CTxToyBoxItem& item = *held.item;
    if (held.name)
        item.SetName(held.name->c_str());
    if (held.quantity)
        item.SetQuantity(*held.quantity);
    if (held.centre)
    {
        float matrix[kMatrixFloats];
        // SetMatrix is given all 16 floats, so the item's current matrix is copied first and only
        // the translation replaced; otherwise the rotation would be lost.
        std::copy(item.GetMatrix(), item.GetMatrix() + kMatrixFloats, matrix);
        matrix[kTranslationX] = held.centre->x;
        matrix[kTranslationY] = held.centre->y;
        matrix[kTranslationZ] = held.centre->z;
        item.SetMatrix(matrix);
    }
    if (held.summary)
        item.SetSummaryInfo(held.summary->c_str());
}

void CToyBoxEdits::Apply(CTxBasicDominoSet* set)
{
    // This has to run before the writes, because WriteHeld does not check that an item still
    // belongs to the level. With a null level it empties the map and nothing is written.
    DropStale(set);
    for (auto& [item, held] : m_Held)
        WriteHeld(held);
    m_Held.clear();
}

void CToyBoxEdits::DropStale(CTxBasicDominoSet* set)
{
    const std::set<CTxToyBoxItem*> items = ItemsOf(set);
    // Only the key's address is compared. Erasing an entry also gives up its reference to the
    // item.
    std::erase_if(m_Held, [&items](const auto& entry) { return items.count(entry.first) == 0; });
}

// Counts items, not edits in total: an item holding both a name and a quantity adds one here and
// one in GetQuantityCount.
std::size_t CToyBoxEdits::GetNameCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Held.begin(), m_Held.end(), [](const auto& e) { return e.second.name.has_value(); }));
}

std::size_t CToyBoxEdits::GetQuantityCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Held.begin(), m_Held.end(), [](const auto& e) { return e.second.quantity.has_value(); }));
}

std::size_t CToyBoxEdits::GetCentreCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Held.begin(), m_Held.end(), [](const auto& e) { return e.second.centre.has_value(); }));
}

std::size_t CToyBoxEdits::GetSummaryCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Held.begin(), m_Held.end(), [](const auto& e) { return e.second.summary.has_value(); }));
}

} // namespace editor
