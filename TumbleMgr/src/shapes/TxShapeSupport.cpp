// The parametric shapes' shared helpers.
#include "TxShapeSupport.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "TxEditorModule.h"
#include "TxMatrix.h"

namespace TxShape
{

// Gives the shape classes a common way to read, check and store their properties and to finish a
// rebuilt mesh. The clamps run while a property is changing, the getters feed RebuildMesh, and the
// placement, texture and winding helpers serve the rebuild itself. Nothing is kept here between
// calls: the state lives in the object's properties and matrices. Missing or mistyped properties
// come back as zero, null or the fallback, which the callers test for.
void SetFactoryNames(CTxWorldObject* object, const char* kind)
{
    const std::string create = std::string("CreateTx") + kind;
    const std::string destroy = std::string("DestroyTx") + kind;
    // The length is that of the text alone, so "CreateTxBox" is stored as 11 bytes.
    CTxVariant createValue(create.data(), static_cast<ZELDWORD>(create.size()), 1);
    createValue.SetFlags(1);
    object->SetProperty("ScriptConstructorParam", createValue);
    CTxVariant destroyValue(destroy.data(), static_cast<ZELDWORD>(destroy.size()), 1);
    destroyValue.SetFlags(1);
    object->SetProperty("ScriptDestructorParam", destroyValue);
    object->SetScriptType(TX_SCRIPT_MODULE);
}

// On false, out keeps its earlier value, so callers must test the result first.
bool ReadNumber(const CTxVariant& value, double& out)
{
    const _TXVARIANT& record = value.GetRecord();
    switch (value.GetType())
    {
    case TXVAR_CHAR:
        out = record.value.bVal;
        return true;
    case TXVAR_SHORT:
        out = record.value.iVal;
        return true;
    case TXVAR_LONG:
        out = record.value.lVal;
        return true;
    case TXVAR_FLOAT:
        // A float vector is no number.
        if (record.length != 0)
            return false;
        out = record.value.fltVal;
        return true;
    case TXVAR_DOUBLE:
        out = record.value.dblVal;
        return true;
    case TXVAR_INT64:
        out = static_cast<double>(record.value.llVal);
        return true;
    default:
        return false;
    }
}

void ClampSize(const CTxVariant& value, CTxVariant& adjusted)
{
    double number = 0.0;
    float size = 1.0f;
    // The number is checked again as a float because narrowing can spoil it: 1e-60 is above 0 as a
    // double but 0 as a float, and 1e300 is not finite as a float. Both give 1.
    if (ReadNumber(value, number) && std::isfinite(number) && number > 0.0 && std::isfinite(float(number)) &&
        float(number) > 0.0f)
        size = float(number);
    adjusted = size;
}

// With a minimum of 3, 7.9 gives 7, while 2.5, -4 and a text give 3. A 32-bit -1 is read as
// 4294967295 and kept.
void ClampCount(const CTxVariant& value, std::uint32_t minimum, CTxVariant& adjusted)
{
    double number = 0.0;
    std::uint32_t count = minimum;
    // A 32-bit integer is read as the count getter reads it: unsigned.
    if (value.GetType() == TXVAR_LONG)
        number = static_cast<std::uint32_t>(value.GetRecord().value.lVal);
    else if (!ReadNumber(value, number))
        number = std::nan("");
    if (!std::isnan(number))
    {
        // Saturating comes before the cast, since converting a double beyond the 32-bit range is
        // undefined.
        if (number >= 4294967295.0)
            count = 0xFFFFFFFFu;
        else if (number >= double(minimum))
            count = static_cast<std::uint32_t>(number);
    }
    // The same integer type that SetCount stores.
    adjusted = static_cast<unsigned long>(count);
}

float GetFloat(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    return value != nullptr ? value->GetFloat(0.0f) : 0.0f;
}

void SetFloat(CTxWorldObject* object, const char* name, float value, const char* displayName)
{
    object->SetProperty(name, CTxVariant(value));
    if (displayName != nullptr)
        object->SetPropertyDisplayName(name, displayName);
}

std::uint32_t GetCount(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    return value != nullptr ? value->GetDWord(0) : 0;
}

void SetCount(CTxWorldObject* object, const char* name, std::uint32_t value)
{
    object->SetProperty(name, CTxVariant(static_cast<unsigned long>(value)));
}

const float* GetVectorPointer(CTxWorldObject* object, const char* name)
{
    const CTxVariant* value = object->GetProperty(name);
    if (value == nullptr || value->GetType() != TXVAR_BINARY || value->GetLength() != 12)
        return nullptr;
    return static_cast<const float*>(value->GetRecord().value.pVal);
}

VTriple GetVector(CTxWorldObject* object, const char* name)
{
    const float* v = GetVectorPointer(object, name);
    return v != nullptr ? VTriple{v[0], v[1], v[2]} : VTriple{0, 0, 0};
}

void SetVector(CTxWorldObject* object, const char* name, const VTriple& v, bool normalise)
{
    VTriple stored = v;
    if (normalise)
        VecNormalize(stored);
    const float floats[3] = {stored.x, stored.y, stored.z};
    CTxVariant value(floats, sizeof(floats), 1);
    value.SetFlags(1);
    object->SetProperty(name, value);
}

// A number does not count as a boolean: an integer 1 gives the fallback.
bool GetBoolean(CTxWorldObject* object, const char* name, bool fallback)
{
    const CTxVariant* value = object->GetProperty(name);
    if (value == nullptr || value->GetType() != TXVAR_BOOL)
        return fallback;
    return value->GetBool(0) != 0;
}

bool NameIn(const char* name, std::initializer_list<const char*> names)
{
    if (name == nullptr)
        return false;
    for (const char* candidate : names)
        if (std::strcmp(name, candidate) == 0)
            return true;
    return false;
}

// Transform works on the matrix the object already has, so the reset is what makes the result m
// rather than a combination with the old placement.
void PlaceByResetAndTransform(CTxWorldObject* object, const float m[16])
{
    float identity[16];
    MatIdentity(identity);
    object->SetMatrix(identity, 1);
    object->Transform(m, 1);
}

void SaveTextureMatrix(CTxWorldObject* object, float out[16])
{
    const float* current = object->GetTextureMatrix(0);
    if (current != nullptr)
        MatCopy(out, current);
    else
        MatIdentity(out);
}

// In mode 0 with a scale of 0.1, sizes 50 and 20 give texture factors 5 and 2, so the texture
// repeats with size. A mode other than 0 or 1 leaves the texture matrix as it is; saved is used
// only without an editor module.
void TextureStep(CTxWorldObject* object, float a, float b, const float* saved)
{
    auto* editor = static_cast<CTxEditorModule*>(object->GetEditorModule());
    if (editor == nullptr)
    {
        if (saved != nullptr)
            object->SetTextureMatrix(saved, 0);
        return;
    }
    float diagonal[16];
    MatIdentity(diagonal);
    const int mode = editor->GetTextureMappingMode();
    if (mode == 1)
    {
        const float scale = editor->GetTextureFixedScale();
        diagonal[0] = scale;
        diagonal[5] = scale;
    }
    else if (mode == 0)
    {
        const float scale = editor->GetTextureSizeScale();
        diagonal[0] = a * scale;
        diagonal[5] = b * scale;
    }
    else
        return;
    object->SetTextureMatrix(diagonal, 0);
}

void ReverseIndices(unsigned short* indices, std::uint32_t count)
{
    if (indices == nullptr)
        return;
    // Swapping two corners of a triangle turns its facing round. An incomplete triangle at the end
    // is left alone.
    for (std::uint32_t t = 0; t + 3 <= count; t += 3)
        std::swap(indices[t + 1], indices[t + 2]);
}

void ReverseVertices(TXVtx3* vertices, std::uint32_t count)
{
    if (vertices == nullptr)
        return;
    for (std::uint32_t t = 0; t + 3 <= count; t += 3)
        std::swap(vertices[t + 1], vertices[t + 2]);
}

VTriple Unit(VTriple v)
{
    VecNormalize(v);
    return v;
}

} // namespace TxShape
