// The built-in property table and the custom property rules (see the header).
#include "NewProperty.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include "TxWorldObject.h"

namespace editor
{
namespace
{
// The texts' buffer in the list (the value column).
constexpr int kValueTextSize = 2048;
// Booleans are stored with every bit set when true.
constexpr int kTrue = -1;
constexpr int kFalse = 0;
constexpr const char* kCustomCategory = "General";

// Picks the variant type that DefaultValue makes from a table row.
enum class EDefault
{
    Text,
    Float,
    Bool,
    Long,
};

// One built-in property. The default of every kind shares the number column, and targetMask is
// tested bit by bit against the dialog's target.
struct BuiltIn
{
    const char* display;
    const char* name;
    const char* category;
    EDefault kind;
    double number; // float, boolean (0 or 1) or whole number
    int targetMask;
};

// A heading, the two conditions for listing it, and its rows. The rows are pointed to, not copied,
// so the arrays must live as long as the table.
struct Block
{
    const char* heading;
    int target;          // the dialog's target must have this bit
    std::uint32_t kinds; // and, for objects, the kind bits one of these (0: no test)
    const BuiltIn* first;
    std::size_t count;
};

constexpr int kObjects = kNewPropertyForObjects;
constexpr std::uint32_t kDominoOrObject = kKindDomino | kKindWorldObject;

// Text rows carry 0 only to fill the column; DefaultValue does not read it for them.
constexpr BuiltIn kGeneral[] = {{"Journal Name", "JournalName", "General", EDefault::Text, 0, kNewPropertyForGroup}};
constexpr BuiltIn kAudio[] = {{"Motion Sound", "MotionSound", "Audio", EDefault::Text, 0, kObjects},
                              {"Collision Sound", "CollisionSound", "Audio", EDefault::Text, 0, kObjects},
                              {"Pulley Sound", "PulleySound", "Audio", EDefault::Text, 0, kObjects}};
// A Bool row holds 0 or 1 here; DefaultValue turns the 1 of "Conductive" into -1, the stored form
// of true.
constexpr BuiltIn kCircuits[] = {{"Circuit Power", "CircuitPower", "Circuits", EDefault::Float, 0, kObjects},
                                 {"Conductive", "Conductive", "Circuits", EDefault::Bool, 1, kObjects},
                                 {"Terminal", "Terminal", "Circuits", EDefault::Bool, 0, kObjects}};
// Float defaults are written as doubles and narrowed to float when the property is made.
constexpr BuiltIn kPhysics[] = {
    {"Elasticity", "Elasticity", "Physics", EDefault::Float, 0.5, kObjects},
    {"Freeze On Start", "FreezeOnStart", "Physics", EDefault::Bool, 0, kObjects},
    {"Kinetic Friction", "KineticFriction", "Physics", EDefault::Float, 0.2, kObjects},
    {"Mass (kg)", "Mass", "Physics", EDefault::Float, 0.001, kObjects},
    {"Static Friction", "StaticFriction", "Physics", EDefault::Float, 0.4, kObjects},
    {"Gravity X-Accel (m/s^2)", "GravityX", "Physics", EDefault::Float, 0, kObjects},
    {"Gravity Y-Accel (m/s^2)", "GravityY", "Physics", EDefault::Float, -9.8, kObjects},
    {"Gravity Z-Accel (m/s^2)", "GravityZ", "Physics", EDefault::Float, 0, kObjects},
    {"Moment of Inertia (X)", "Ixx", "Physics", EDefault::Float, 0, kObjects},
    {"Moment of Inertia (Y)", "Iyy", "Physics", EDefault::Float, 0, kObjects},
    {"Moment of Inertia (Z)", "Izz", "Physics", EDefault::Float, 0, kObjects},
    {"Auto-Disable Under Vel", "AutoDisableUnderVel", "Physics", EDefault::Float, 0, kObjects},
    {"Auto-Disable Under Y", "AutoDisableUnderY", "Physics", EDefault::Float, 0, kObjects}};
constexpr BuiltIn kVideo[] = {{"Animation Frame", "AnimFrame", "Video", EDefault::Float, 0, kObjects},
                              {"Shadow Capture Groups", "CaptureShadowGroups", "Video", EDefault::Text, 0, kObjects},
                              {"Shadow Cast Groups", "CastShadowGroups", "Video", EDefault::Text, 0, kObjects},
                              {"Shadow Y Override", "ShadowCapYOverride", "Video", EDefault::Float, 0, kObjects},
                              {"Use Light Mapping", "EnableLightMapping", "Video", EDefault::Bool, 1, kObjects},
                              {"Use Shadow Y Override", "UseShadowCapYOverride", "Video", EDefault::Bool, 0, kObjects},
                              {"Self-Illumination", "SelfIlluminate", "Video", EDefault::Bool, 0, kObjects}};
constexpr BuiltIn kDominoes[] = {
    {"Smart Snappable", "SmartSnappable", "General", EDefault::Bool, 0, kObjects},
    {"Smart Snap Distance", "SmartSnapDistance", "General", EDefault::Float, 3.7, kObjects}};
constexpr BuiltIn kGameControls[] = {
    {"Default Spin Speed Multiplier", "DefaultSpinSpeedMultiplier", "Game Controls", EDefault::Float, 3, kObjects},
    {"Default Spin Degree Interval", "DefaultSpinDegreeSnap", "Game Controls", EDefault::Long, 5, kObjects}};
constexpr BuiltIn kFlyBy[] = {{"Full Camera Duration", "FullCameraDuration", "FlyBy", EDefault::Float, 10, kObjects}};
constexpr BuiltIn kParrots[] = {{"Needs Rescuing", "NeedsRescuing", "Parrots", EDefault::Bool, 0, kObjects},
                                {"RescueCam", "RescueCam", "Parrots", EDefault::Bool, 0, kObjects}};

// The order here is the order of the list. For the object target, kind bits 0x1 (domino) give
// Audio, Circuits, Physics, Video and Dominoes; 0x2 (world object) gives the same first four, then
// Game Controls.
const Block kBlocks[] = {
    {"General", kNewPropertyForGroup, 0, kGeneral, std::size(kGeneral)},
    {"Audio", kObjects, kDominoOrObject, kAudio, std::size(kAudio)},
    {"Circuits", kObjects, kDominoOrObject, kCircuits, std::size(kCircuits)},
    {"Physics", kObjects, kDominoOrObject, kPhysics, std::size(kPhysics)},
    {"Video", kObjects, kDominoOrObject, kVideo, std::size(kVideo)},
    {"Dominoes", kObjects, kKindDomino, kDominoes, std::size(kDominoes)},
    {"Game Controls", kObjects, kKindWorldObject, kGameControls, std::size(kGameControls)},
    {"FlyBy", kObjects, kKindFlyByPoint | kKindChasePoint, kFlyBy, std::size(kFlyBy)},
    {"Parrots", kObjects, kKindParrot, kParrots, std::size(kParrots)},
};

CTxVariant DefaultValue(const BuiltIn& row)
{
    switch (row.kind)
    {
    case EDefault::Text: return CTxVariant("");
    case EDefault::Float: return CTxVariant(static_cast<float>(row.number));
    case EDefault::Bool: return CTxVariant(row.number != 0 ? kTrue : kFalse);
    case EDefault::Long: return CTxVariant(static_cast<long>(row.number));
    }
    // Not reached for the four kinds above; it gives the function a result on every path.
    return CTxVariant();
}

bool BlockApplies(const Block& block, std::uint32_t kindBits, int target)
{
    if ((target & block.target) == 0)
        return false;
    // One shared bit is enough, so a mixed selection gets the blocks of each kind: bits 0x3 list
    // both Dominoes and Game Controls. Zero kinds leaves the decision to the target alone.
    return block.kinds == 0 || (kindBits & block.kinds) != 0;
}

NewPropertyRow MakeRow(const BuiltIn& row)
{
    // Owned from the start, so the property is released even if a later step throws.
    OwnedProperty property(new CTxProperty(row.name, DefaultValue(row)));
    property->SetDisplayName(row.display);
    property->SetCategory(CZelString(row.category));
    char text[kValueTextSize] = {};
    // The text comes from the finished property itself, so the list shows the value that a copy of
    // it will carry. The buffer is zero filled and therefore reads as empty if nothing is written.
    property->Format(text, kValueTextSize);
    return {row.display, text, std::move(property)};
}

bool IsDigit(char c)
{
    // A plain range test does not depend on the locale and accepts negative char values, which
    // std::isdigit does not.
    return c >= '0' && c <= '9';
}

double ReadNumber(const std::string& text)
{
    double value = 0.0;
    // The result is not checked: when no number can be read, as with empty text or a lone point,
    // value stays 0. "12." gives 12 and ".5" gives 0.5.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Leaves the property null, so an outcome carries either an error or a property.
NewPropertyOutcome Refuse(const char* text, bool nameFocus)
{
    NewPropertyOutcome outcome;
    outcome.error = text;
    outcome.nameFocus = nameFocus;
    return outcome;
}
} // namespace

// For the group target the result is two rows, the General heading and "Journal Name", whatever
// the kind bits are.
std::vector<NewPropertyRow> BuildBuiltInRows(std::uint32_t kindBits, int target)
{
    std::vector<NewPropertyRow> rows;
    for (const Block& block : kBlocks)
    {
        if (!BlockApplies(block, kindBits, target))
            continue;
        // The null property is what marks the row as a heading for IsHeading and ChooseBuiltIn.
        rows.push_back({block.heading, {}, nullptr});
        // Rows are tested one by one as well, so a block could mix targets; in the present table
        // each row's mask equals its block's target and none is dropped.
        for (std::size_t i = 0; i < block.count; ++i)
            if ((block.first[i].targetMask & target) != 0)
                rows.push_back(MakeRow(block.first[i]));
    }
    return rows;
}

std::string TrimCustomName(const std::string& name)
{
    std::size_t end = name.size();
    // The cast is needed because std::isspace is undefined for negative char values. A name made
    // only of spaces ends up empty, which BuildCustom refuses.
    while (end > 0 && std::isspace(static_cast<unsigned char>(name[end - 1])) != 0)
        --end;
    return name.substr(0, end);
}

CTxVariant TypeCustomValue(const std::string& text)
{
    const auto points = std::count(text.begin(), text.end(), '.');
    // all_of is true for an empty range, so empty text counts as numeric and becomes 0.
    const bool numeric = std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; });
    // "1.5" has one point and is stored as 1.5; "1.2.3" has two and stays text, as does "-5",
    // whose sign is not a digit.
    if (numeric && points <= 1)
        return CTxVariant(ReadNumber(text));
    return CTxVariant(text.c_str());
}

NewPropertyOutcome ChooseBuiltIn(const std::vector<NewPropertyRow>& rows, int selectedRow)
{
    // The range tests come first, so the row is indexed only when it exists. Choosing a heading
    // gets the same message as choosing nothing.
    if (selectedRow < 0 || selectedRow >= static_cast<int>(rows.size()) ||
        rows[static_cast<std::size_t>(selectedRow)].IsHeading())
        return Refuse(kSelectBuiltInText, false);
    NewPropertyOutcome outcome;
    // A copy is handed out, so the list keeps its own property and the two are released
    // separately.
    outcome.property.reset(new CTxProperty(*rows[static_cast<std::size_t>(selectedRow)].property));
    return outcome;
}

NewPropertyOutcome BuildCustom(const std::string& name, const std::string& valueText)
{
    // Trimmed before both checks, so they see the exact name that would be stored: "Mass " is
    // tested as "Mass", while " Mass" keeps its leading space.
    const std::string trimmed = TrimCustomName(name);
    if (trimmed.empty())
        return Refuse(kEnterNameText, true);
    if (CTxWorldObject::IsSystemProperty(trimmed.c_str()))
        return Refuse(kReservedNameText, true);
    NewPropertyOutcome outcome;
    outcome.property.reset(new CTxProperty(trimmed.c_str(), TypeCustomValue(valueText)));
    outcome.property->SetCategory(CZelString(kCustomCategory));
    return outcome;
}

} // namespace editor
