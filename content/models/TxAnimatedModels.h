// The two animated models, written in the foreign formats that keep key frames: the level box of
// the level-select screen as a 3DS file (its lid's rotation track) and the parrot as a binary FBX
// file (a skinned skeleton and one take of ten motions, its two pictures embedded). The recipes
// are in src/models/animated.cpp; txmodelgen writes them beside the engine's own models.
#pragma once

#include <string>
#include <vector>

#include "TxModelFormats.h"

namespace txmodel
{

struct AnimatedModel
{
    std::string module;    // the catalogue's module column
    unsigned id = 0;       // MESH number
    std::string extension; // "3ds" or "fbx", the catalogue kind's file extension
    Bytes (*make)() = nullptr;
};

std::vector<AnimatedModel> AllAnimatedModels();

// MESH 236: ten parts; the lid's parts turn about the back edge over frames 0 to 0.5.
Bytes LevelBox3ds();
// MESH 217: the part "parrot_new", materials "PARROT" and "PARROT_WING", frames 1 to 400.
Bytes ParrotFbx();

// The parrot's motions on the take's frames (first and last frame included).
struct ParrotMotion
{
    const char* name;
    int first;
    int last;
    bool cyclic; // starts and ends in the same pose
};
const std::vector<ParrotMotion>& ParrotMotions();

// Box dimensions the level-select screen relies on (before its scale of 1.5).
constexpr float kBoxHalfWidth = 1.0f;
constexpr float kBoxHalfDepth = 1.0f;
constexpr float kBoxBodyHeight = 0.8f;
// The lid's opening at frame 0.5, in degrees.
constexpr float kLidOpenDegrees = 105.0f;

} // namespace txmodel
