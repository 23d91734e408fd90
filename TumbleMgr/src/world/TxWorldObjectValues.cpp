// The enumerated properties' value tables and the texture layer matrix.
#include "TxWorldObjectValues.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "TxMatrix.h"

// Converts the stored numbers of three enumerated world object properties to display texts and
// back, builds a texture matrix and recognizes protected property names. The public arrays hold
// the choices a property offers, while private tables pair the same texts with their numbers, and
// two templates search those tables on behalf of the named functions. Both sets of texts must stay
// equal, because a choice missing from its private table cannot be converted back. The data is
// constant and nothing is cached, so calls may come in any order.
const char* const TX_BODY_TYPE_TEXTS[TX_BODY_TYPE_TEXT_COUNT] = {"Interactive", "Immobile", "Scenic"};
const char* const TX_LASER_BEHAVIOR_TEXTS[TX_LASER_BEHAVIOR_TEXT_COUNT] = {"Block", "Reflect", "Transparent"};
const char* const TX_COLLISION_SOUND_TEXTS[TX_COLLISION_SOUND_TEXT_COUNT] = {"", "Marble", "Metal", "Wood"};

// The array's size is fixed by the count, so removing a name without lowering the count leaves a
// null pointer at the end, which TxIsSystemProperty would hand to strcasecmp.
const char* const TX_SYSTEM_PROPERTIES[TX_SYSTEM_PROPERTY_COUNT] = {"Active",
                                                                    "AllowStacking",
                                                                    "CCWFaces",
                                                                    "Checkpoint Key",
                                                                    "CircuitPower",
                                                                    "Conductive",
                                                                    "DisplayName",
                                                                    "EnableLightMapping",
                                                                    "EndAngle",
                                                                    "Filet",
                                                                    "Height",
                                                                    "Instance",
                                                                    "Iterations",
                                                                    "LaserBehavior",
                                                                    "Length",
                                                                    "Proj1",
                                                                    "Proj2",
                                                                    "Radius",
                                                                    "RelatedCamera",
                                                                    "SelfIlluminate",
                                                                    "ShadowCapYOverride",
                                                                    "SmartSnappable",
                                                                    "Sides",
                                                                    "StartAngle",
                                                                    "StepCount",
                                                                    "StepHeight",
                                                                    "StepLength",
                                                                    "StepsExtendToGround",
                                                                    "StepWidth",
                                                                    "SummaryInfo",
                                                                    "Terminal",
                                                                    "UseShadowCapYOverride",
                                                                    "Up",
                                                                    "Visible",
                                                                    "ViewOnly",
                                                                    "Width"};

namespace
{

struct ValueText
{
    std::int32_t value;
    const char* text;
};

constexpr ValueText kBodyTypes[] = {
    {TX_BODY_INTERACTIVE, "Interactive"}, {TX_BODY_IMMOBILE, "Immobile"}, {TX_BODY_SCENIC, "Scenic"}};
constexpr ValueText kLaserBehaviours[] = {
    {TX_LASER_BLOCK, "Block"}, {TX_LASER_REFLECT, "Reflect"}, {TX_LASER_TRANSPARENT, "Transparent"}};
// The empty text is a real entry, so converting "" succeeds with TX_SOUND_NONE and returns 1
// instead of being treated as missing text.
constexpr ValueText kCollisionSounds[] = {
    {TX_SOUND_NONE, ""}, {TX_SOUND_MARBLE, "Marble"}, {TX_SOUND_METAL, "Metal"}, {TX_SOUND_WOOD, "Wood"}};

template <std::size_t N> const char* TextOf(const ValueText (&table)[N], std::int32_t value)
{
    // The whole number is compared, also for sounds: a combination of bits that equals no entry is
    // not taken apart and ends at the unknown text.
    for (const ValueText& entry : table)
        if (entry.value == value)
            return entry.text;
    // None of the tables contains this text, so ValueOf returns 0 for it: a number outside the
    // table does not survive the trip to text and back.
    return TX_UNKNOWN_VALUE_TEXT;
}

template <std::size_t N> int ValueOf(const ValueText (&table)[N], const char* text, std::int32_t* value)
{
    if (text == nullptr || value == nullptr)
        return 0;
    // Case matters here, unlike in TxIsSystemProperty: "Marble" is found, "marble" is not.
    for (const ValueText& entry : table)
        if (std::strcmp(entry.text, text) == 0)
        {
            *value = entry.value;
            return 1;
        }
    return 0;
}

} // namespace

const char* TxBodyTypeText(std::int32_t type)
{
    return TextOf(kBodyTypes, type);
}

const char* TxLaserBehaviorText(std::int32_t behaviour)
{
    return TextOf(kLaserBehaviours, behaviour);
}

const char* TxCollisionSoundText(std::int32_t bits)
{
    return TextOf(kCollisionSounds, bits);
}

int TxBodyTypeFromText(const char* text, std::int32_t* type)
{
    return ValueOf(kBodyTypes, text, type);
}

int TxLaserBehaviorFromText(const char* text, std::int32_t* behaviour)
{
    return ValueOf(kLaserBehaviours, text, behaviour);
}

int TxCollisionSoundFromText(const char* text, std::int32_t* bits)
{
    return ValueOf(kCollisionSounds, text, bits);
}

// For example, with rotation 90, repeats 2 and 3 and origin 0.5 and 0.25, out[0] and out[5] are
// about 0, out[1] is -3, out[4] is 2, out[12] is 0.5 and out[13] is 0.25.
void TxBuildTextureLayerMatrix(float uOrigin, float vOrigin, float uRepeat, float vRepeat, float rotationDegrees,
                               float out[16])
{
    const float a = rotationDegrees * 3.1415927f / 180.0f;
    float r[16], s[16], t[16], rs[16];
    MatIdentity(r);
    r[0] = std::cos(a);
    r[1] = -std::sin(a);
    r[4] = std::sin(a);
    r[5] = std::cos(a);
    MatIdentity(s);
    s[0] = uRepeat;
    s[5] = vRepeat;
    MatIdentity(t);
    t[12] = uOrigin;
    t[13] = vOrigin;
    // The order matters: the repeats scale the rotated coordinates, and the origin comes last so
    // that it is neither rotated nor scaled. The intermediate product has its own array, so no
    // operand is overwritten while it is being read.
    MatMultiply(r, s, rs);
    MatMultiply(rs, t, out);
}

bool TxIsSystemProperty(const char* name)
{
    if (name == nullptr)
        return false;
    // Spaces count although case does not: "checkpoint key" matches "Checkpoint Key", but
    // "CheckpointKey" does not.
    for (const char* system : TX_SYSTEM_PROPERTIES)
        if (strcasecmp(system, name) == 0)
            return true;
    return false;
}
