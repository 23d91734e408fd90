// The "Add New Property" dialog without its windows: the built-in properties it lists for the
// kinds of the selected objects (or for a group), and how OK builds the property: a built-in row
// is copied, a custom name and value text are checked and typed. The dialog only builds the
// property; its caller adds a copy to the objects or the group.
//
// Custom values: empty text or digits only are a whole number, digits with one point a decimal
// fraction, both stored as a double; anything else (a sign included) is the text itself. Numbers
// are read in the "C" manner whatever the locale. Interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TxProperty.h"

namespace editor
{

// What the caller sets: the targets and the object-kind bits that pick the blocks.
constexpr int kNewPropertyForObjects = 1;
constexpr int kNewPropertyForGroup = 2;
constexpr std::uint32_t kKindDomino = 0x1;
constexpr std::uint32_t kKindWorldObject = 0x2;
constexpr std::uint32_t kKindParrot = 0x400000;
constexpr std::uint32_t kKindFlyByPoint = 0x2000000;
constexpr std::uint32_t kKindChasePoint = 0x4000000;

constexpr const char* kSelectBuiltInText = "Please select a built-in property.";
constexpr const char* kEnterNameText = "Please enter a name for your custom property.";
constexpr const char* kReservedNameText = "This name is reserved for system properties. Please choose another.";

struct PropertyReleaser
{
    void operator()(CTxProperty* property) const
    {
        if (property != nullptr)
            property->Release();
    }
};
using OwnedProperty = std::unique_ptr<CTxProperty, PropertyReleaser>;

// One row of the built-in list: a heading (no property) or a property with its value's text.
struct NewPropertyRow
{
    std::string text;       // the heading, or the property's display name
    std::string value;      // the default value's text; empty for a heading
    OwnedProperty property; // null for a heading
    bool IsHeading() const { return property == nullptr; }
};

// The rows for the target and kind bits, block by block in the table's order, each block led by
// its heading.
std::vector<NewPropertyRow> BuildBuiltInRows(std::uint32_t kindBits, int target);

// The custom name as OK reads it: trailing white space removed, leading kept.
std::string TrimCustomName(const std::string& name);
// The value typing of a custom property.
CTxVariant TypeCustomValue(const std::string& text);

// OK's outcome: the property built, or the message shown (error icon) while the dialog stays open;
// nameFocus says the name field takes the focus.
struct NewPropertyOutcome
{
    OwnedProperty property;
    std::optional<std::string> error;
    bool nameFocus = false;
};

// OK with "Use a Built-In Property": the selected row (-1: none) copied, a heading refused.
NewPropertyOutcome ChooseBuiltIn(const std::vector<NewPropertyRow>& rows, int selectedRow);
// OK with "Use a custom property": the name checked (empty, or a system property's name in any
// case, are refused), then named and typed; display name empty, category "General".
NewPropertyOutcome BuildCustom(const std::string& name, const std::string& valueText);

} // namespace editor
