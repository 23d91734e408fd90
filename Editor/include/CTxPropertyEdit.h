// The property grid's value rules, apart from its widgets: what a click in a row opens, how the
// text of an in-place edit becomes the property's value, the drop-down list of permitted values,
// and the held changes of a grid whose edits wait for the dialog's Apply.
//
// Conversion follows the C runtime's number reading (text that is not a number reads 0, digits
// followed by other characters read as the digits) but always in the "C" locale, so "0.1" never
// reads 0 under a locale with a decimal comma. A value is never lost silently: empty text leaves a
// number or character unchanged, a cancelled edit changes and records nothing, and a float vector
// (a float of 8, 12 or 16 bytes) is not overwritten by a single number.
//
// Interface thread only. Owners and shown properties are borrowed; held copies are owned by the
// session until committed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CTxObject;
class CTxProperty;
class CTxVariant;

namespace editor
{
// What a left click on a property row starts.
enum class EValueClick
{
    None,   // outside the Value cell, or a type without an editor
    Edit,   // the edit box
    Choose, // the drop-down list of permitted values
    Toggle, // a boolean flips in place
};

// x is the click's distance from the row's left edge; the Value cell starts right of columns 0
// and 1 together.
EValueClick ClassifyValueClick(const CTxVariant& value, int x, int column0Width, int column1Width);

// Stores the edited text into the value by its type; false when it leaves the value as it was.
bool ConvertEditedText(CTxVariant& value, const std::string& text);

// A boolean that is set becomes 0, one that is clear becomes -1 (all bits set).
void ToggleBoolean(CTxVariant& value);

// Ascending ignoring case; strings equal ignoring case keep their order.
void SortNoCase(std::vector<std::string>& strings);

// The drop-down list: the text of every permitted value, in the list's order, sorted.
std::vector<std::string> ListPermittedValues(const CTxVariant& value);

// The entry the drop-down list opens on: the first, searching from entry 1 round to entry 0, that
// starts with the current text ignoring case; -1 when none does.
int FindInitialChoice(const std::vector<std::string>& entries, const std::string& current);

class CTxPropertyEditSession
{
public:
    CTxPropertyEditSession();
    ~CTxPropertyEditSession();
    CTxPropertyEditSession(const CTxPropertyEditSession&) = delete;
    CTxPropertyEditSession& operator=(const CTxPropertyEditSession&) = delete;

    // Switching from held to immediate first commits the held changes; the other way writes
    // nothing.
    void SetApplyImmediately(bool immediately);
    bool GetApplyImmediately() const { return m_bImmediate; }

    // The property an edit of a row works on. Applying at once: the shown one. Held: when the
    // shown property is the owner's own, a copy recorded with its owner (the row must show it from
    // now on); a property already copied is returned as it is, so each property has one copy.
    CTxProperty* PrepareEdit(CTxObject& owner, CTxProperty* shown);

    // The end of an in-place edit of that property (the one PrepareEdit returned). A cancelled
    // edit changes nothing; otherwise the text is converted and, applying at once, set on the
    // owner. True when the value changed.
    bool ApplyEditedText(CTxObject& owner, CTxProperty* property, const std::string& text, bool cancelled);

    // A click on a boolean's Value cell: flips it and sets it on the owner at once in either mode.
    void ToggleBooleanProperty(CTxObject& owner, CTxProperty* property);

    // Held mode: sets every copy on its owner in the order the copies were made, frees them and
    // empties the list; the rows that showed copies must be refilled. Nothing while applying at
    // once.
    void CommitPendingChanges();
    // Frees every held copy without setting it (the dialog was cancelled); the rows that showed
    // copies must be refilled.
    void DiscardPendingChanges() { m_Pending.clear(); }
    std::size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct ReleaseProperty
    {
        void operator()(CTxProperty* property) const;
    };
    struct Pending
    {
        CTxObject* owner; // borrowed
        std::unique_ptr<CTxProperty, ReleaseProperty> copy;
    };

    bool m_bImmediate = true;
    std::vector<Pending> m_Pending;
};

} // namespace editor
