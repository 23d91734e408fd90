// The enumerations of placed objects: the values of the enumerated properties "Instance",
// "LaserBehavior" and "CollisionSound" (stored as text, these are the numbers behind the texts),
// and the hint words the base objects test.
#pragma once

#include <cstdint>

// Property "Instance": what body the physics gives the object.
enum ETXPhysicsBodyType : std::int32_t
{
    TX_BODY_INTERACTIVE = 1, // a moving body
    TX_BODY_IMMOBILE = 2,    // a fixed body
    TX_BODY_SCENIC = 3,      // no collision body
};

// Property "LaserBehavior": what a laser beam does on meeting the object.
enum ETXLaserBehaviorType : std::int32_t
{
    TX_LASER_BLOCK = 0,
    TX_LASER_REFLECT = 1,
    TX_LASER_TRANSPARENT = 2,
};

// Property "CollisionSound": the contact sound class, as bits (a domino reports 8).
enum ETXCollisionSound : std::int32_t
{
    TX_SOUND_NONE = 0,
    TX_SOUND_MARBLE = 1,
    TX_SOUND_METAL = 2,
    TX_SOUND_WOOD = 4,
};

// The hint words of object kinds that the base objects test.
constexpr std::uint32_t TX_HINT_DOMINO = 1;
constexpr std::uint32_t TX_HINT_WORLD_OBJECT = 2;
constexpr std::uint32_t TX_HINT_LASER = 4;
constexpr std::uint32_t TX_HINT_TRIGGER_BOX = 0x200;
// Every kind whose model part carries its name: all but dominoes, levels and machines,
// checkpoints, machine templates, checkpoint and hint centres, and parrots.
constexpr std::uint32_t TX_HINT_NAMED_PART_KINDS = 0x7BA22AEu;
