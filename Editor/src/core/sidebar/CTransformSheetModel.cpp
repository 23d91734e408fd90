/*
 * Converts between a 4x4 matrix of the focus object and nine text fields, in both directions.
 * Refresh splits the matrix chosen by m_bWorld into values and hands their texts to a writer;
 * OnFieldChanged rebuilds a whole matrix from the nine texts and applies it through the document.
 * Both first test m_bUpdating and then hold it through a CUpdating guard, so neither can run
 * inside the other.
 */
#include "CTransformSheetModel.h"

#include <cstring>

#include "CTxPropertyEdit.h"
#include "EditorShared.h"
#include "EditorUtil.h"
#include "TxVariant.h"
#include "TxWorldObject.h"

namespace editor
{
namespace
{
constexpr unsigned long kFirstTextureLayer = 0;

// The C runtime's reading of a number, in the "C" locale: 0 for text that is none.
float ReadField(const std::string& text)
{
    CTxVariant value(0.0f);
    return ConvertEditedText(value, text) ? value.GetFloat() : 0.0f;
}

// RAII for the updating flag: set for the scope, cleared on every way out.
class CUpdating
{
public:
    // The destructor clears the flag rather than restoring its old value, so a guard is made only
    // after the flag has been tested as clear; a nested one would end the outer one's protection
    // early.
    explicit CUpdating(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~CUpdating() { m_Flag = false; }
    CUpdating(const CUpdating&) = delete;
    CUpdating& operator=(const CUpdating&) = delete;

private:
    bool& m_Flag;
};
} // namespace

bool CTransformSheetModel::Applies() const
{
    CTxWorldObject* focus = GetFocusObject();
    return focus != nullptr && IsSingleObjectSelected(m_Host.GetSelectionContext()) != 0 &&
           m_Host.GetEditContext().doc != nullptr && focus->IsDomino() == 0;
}

void CTransformSheetModel::SetWorld(bool world, const FieldWriter& write)
{
    m_bWorld = world;
    Refresh(write);
}

void CTransformSheetModel::Refresh(const FieldWriter& write)
{
    if (m_bUpdating)
        return;
    CUpdating updating(m_bUpdating);
    Fields fields;
    if (Applies())
    {
        CTxWorldObject* focus = GetFocusObject();
        // A null source leaves sixteen zeros here, and the fields are then filled from that
        // matrix.
        Matrix16 matrix{};
        const float* source = m_bWorld ? focus->GetMatrix() : focus->GetTextureMatrix(kFirstTextureLayer);
        if (source != nullptr)
            std::memcpy(matrix.data(), source, sizeof(float) * matrix.size());
        const TransformValues values = MatrixToTransformValues(matrix);
        fields.enabled = true;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The texts run position, turn, scale in threes: axis 1 fills indices 1, 4 and 7.
            // OnFieldChanged reads them back by the same indices.
            fields.texts[axis] = FormatTransformValue(values.position[axis]);
            fields.texts[3 + axis] = FormatTransformValue(values.degrees[axis]);
            fields.texts[6 + axis] = FormatTransformValue(values.scale[axis]);
        }
    }
    write(fields);
}

void CTransformSheetModel::OnFieldChanged(const std::array<std::string, kFieldCount>& texts)
{
    if (m_bUpdating || !Applies())
        return;
    const EditContext context = m_Host.GetEditContext();
    CUpdating updating(m_bUpdating);
    TransformValues values;
    for (int axis = 0; axis < 3; ++axis)
    {
        values.position[axis] = ReadField(texts[axis]);
        values.degrees[axis] = ReadField(texts[3 + axis]);
        values.scale[axis] = ReadField(texts[6 + axis]);
    }
    const Matrix16 matrix = TransformValuesToMatrix(values);
    CTxWorldObject* focus = GetFocusObject();
    if (m_bWorld)
        SetObjectMatrix(context, focus, matrix.data(), 1, true);
    else
        SetObjectTextureMatrix(context, focus, matrix.data(), kFirstTextureLayer, true);
    m_Host.PivotOnFocusAndRefresh();
}

} // namespace editor
