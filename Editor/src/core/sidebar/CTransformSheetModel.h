// The sidebar's transform sheet: nine fields with the position, the turn in degrees and the scale
// of the focus object's world matrix or of its first texture matrix. It works only when exactly one
// object is selected, it does not stand for a group and it is not a domino; otherwise the fields
// are empty and disabled. Every change of a field is applied at once through the document as one
// undoable matrix change ("Transform" or "Texture Transform").
//
// While the sheet writes its own fields or applies a change it is "updating": field changes and
// refreshes that arrive meanwhile (the document reports a change synchronously and the frame then
// refreshes every sheet) are ignored, so the text being typed stays. Interface thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "EditorSelection.h"
#include "edit/EditOperations.h"

class CTxWorldObject;

namespace editor
{

class ITransformSheetHost
{
public:
    virtual ~ITransformSheetHost() = default;
    virtual SelectionContext GetSelectionContext() = 0;
    // The document and set the change goes through; a null doc means no document is open.
    virtual EditContext GetEditContext() = 0;
    // Moves the active pane camera's pivot to the focus object and repaints every pane.
    virtual void PivotOnFocusAndRefresh() = 0;
};

class CTransformSheetModel
{
public:
    static constexpr int kFieldCount = 9;
    static constexpr int kFirstFieldId = 1132; // position X; then Y, Z, the turns, the scales
    static constexpr int kWorldButtonId = 1011;
    static constexpr int kTextureButtonId = 1306;

    struct Fields
    {
        bool enabled = false;
        std::array<std::string, kFieldCount> texts;
    };
    using FieldWriter = std::function<void(const Fields&)>;

    explicit CTransformSheetModel(ITransformSheetHost& host) : m_Host(host) {}

    // "World" (true) or "Texture"; switching only reloads the fields.
    void SetWorld(bool world, const FieldWriter& write);
    bool IsWorld() const { return m_bWorld; }
    bool IsUpdating() const { return m_bUpdating; }
    // The sheet has a focus object to show.
    bool Applies() const;
    // Writes the fields through write (while updating); nothing while updating.
    void Refresh(const FieldWriter& write);
    // A field changed: the matrix of all nine texts (text that is no number reads 0) goes to the
    // document. Ignored while updating, when the sheet does not apply or without a document.
    void OnFieldChanged(const std::array<std::string, kFieldCount>& texts);

private:
    ITransformSheetHost& m_Host;
    bool m_bWorld = true;
    bool m_bUpdating = false;
};

} // namespace editor
