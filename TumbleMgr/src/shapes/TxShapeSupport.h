// What the parametric shapes share: their property reads and writes, the clamps of their sizes
// and counts, the factory construction, placement and the editor's texture step.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "TxVariant.h"
#include "TxWorldObject.h"

namespace TxShape
{

// The factory texts "CreateTx" + kind and "DestroyTx" + kind (binary, no terminator, flag word 1)
// and script type 1.
void SetFactoryNames(CTxWorldObject* object, const char* kind);

// The value as a number when it holds one (an integer, float or double; not a boolean, text or
// vector), else false.
bool ReadNumber(const CTxVariant& value, double& out);
// A size: a finite number above 0 is stored as that float, anything else as the float 1.
void ClampSize(const CTxVariant& value, CTxVariant& adjusted);
// A count: a number is stored as a 32-bit integer (its whole part, saturated; a 32-bit integer is
// read unsigned), at least minimum; anything else as minimum.
void ClampCount(const CTxVariant& value, std::uint32_t minimum, CTxVariant& adjusted);

float GetFloat(CTxWorldObject* object, const char* name);
// Stores the float with the display name.
void SetFloat(CTxWorldObject* object, const char* name, float value, const char* displayName);
std::uint32_t GetCount(CTxWorldObject* object, const char* name);
void SetCount(CTxWorldObject* object, const char* name, std::uint32_t value);
// The three floats of a 12-byte binary value, or null.
const float* GetVectorPointer(CTxWorldObject* object, const char* name);
VTriple GetVector(CTxWorldObject* object, const char* name);
// Stores the three floats as a 12-byte binary value with flag word 1, normalised first when asked
// (a zero vector stays zero).
void SetVector(CTxWorldObject* object, const char* name, const VTriple& v, bool normalise);
// The boolean property: its value when it is a boolean, else fallback.
bool GetBoolean(CTxWorldObject* object, const char* name, bool fallback);

// True when the name is one of the list.
bool NameIn(const char* name, std::initializer_list<const char*> names);

// The object's matrix to identity, then Transform (m, 1).
void PlaceByResetAndTransform(CTxWorldObject* object, const float m[16]);
// The layer-0 texture matrix by the editor's mapping mode: 1 the fixed scale, 0 sizes a and b
// times the size scale. Without an editor module, the saved matrix when one is given.
void TextureStep(CTxWorldObject* object, float a, float b, const float* saved);
// The layer-0 texture matrix, or the identity.
void SaveTextureMatrix(CTxWorldObject* object, float out[16]);

// Swaps the second and third index of every whole triangle.
void ReverseIndices(unsigned short* indices, std::uint32_t count);
// Swaps the second and third vertex of every whole triangle of a plain list.
void ReverseVertices(TXVtx3* vertices, std::uint32_t count);

VTriple Unit(VTriple v);

} // namespace TxShape
