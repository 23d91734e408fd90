// The value tables of a world object's enumerated properties, shown as text with a list of
// permitted values ("Instance", "LaserBehavior", "CollisionSound"), the texture matrix of
// layer 0 built from its five texture properties, and the names of the system properties.
#pragma once

#include <cstdint>

#include "TxWorldTypes.h"

// What a value outside the table shows.
constexpr const char* TX_UNKNOWN_VALUE_TEXT = "<Unknown>";

// The permitted values, in the order the property offers them.
constexpr int TX_BODY_TYPE_TEXT_COUNT = 3;
extern const char* const TX_BODY_TYPE_TEXTS[TX_BODY_TYPE_TEXT_COUNT];
constexpr int TX_LASER_BEHAVIOR_TEXT_COUNT = 3;
extern const char* const TX_LASER_BEHAVIOR_TEXTS[TX_LASER_BEHAVIOR_TEXT_COUNT];
constexpr int TX_COLLISION_SOUND_TEXT_COUNT = 4; // the empty text first
extern const char* const TX_COLLISION_SOUND_TEXTS[TX_COLLISION_SOUND_TEXT_COUNT];

// The text a value shows; "<Unknown>" outside the table.
const char* TxBodyTypeText(std::int32_t type);
const char* TxLaserBehaviorText(std::int32_t behaviour);
const char* TxCollisionSoundText(std::int32_t bits);

// The value of a text of the table (compared exactly); 0, value untouched, for any other text
// or null.
int TxBodyTypeFromText(const char* text, std::int32_t* type);
int TxLaserBehaviorFromText(const char* text, std::int32_t* behaviour);
int TxCollisionSoundFromText(const char* text, std::int32_t* bits);

// Texture layer 0: R·S·T (R applied first) where, from the identity, R has 0 = cos a, 1 = -sin a,
// 4 = sin a, 5 = cos a for a = rotation in degrees × 3.1415927 / 180; S has 0 = u repeat,
// 5 = v repeat; T has 12 = u origin, 13 = v origin.
void TxBuildTextureLayerMatrix(float uOrigin, float vOrigin, float uRepeat, float vRepeat, float rotationDegrees,
                               float out[16]);

// The system properties: 36 names that objects keep (a delete is refused), compared without
// regard to ASCII case. False for null.
constexpr int TX_SYSTEM_PROPERTY_COUNT = 36;
extern const char* const TX_SYSTEM_PROPERTIES[TX_SYSTEM_PROPERTY_COUNT];
bool TxIsSystemProperty(const char* name);
