// The "Shapes" toolbar's pipe and stairs generators. Picking the tool opens its generator form
// (GeneratorForm: the fields' accepted ranges, defaults and reset, without any window); after OK
// the shape follows the cursor, turns with a right drag like a domino and is placed by a left
// click, after which the tool lets go (one shape per form). Stairs may carry a domino on every
// step, added with the stairs and a group holding them all as one undo entry "Create Stairs".
//
// The form is shown by a GeneratorDialog the tool is given; the default one asks for each field
// in turn through the editor module's text prompt (the editor's interface answers it), since the
// plug-in has no window library of its own. Interface thread only (see StockToolBase.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "StockToolBase.h"

class CTxPipe;
class CTxStairs;

namespace stockbars
{

// One number field of a generator form: its control number, label, accepted range and default.
struct GeneratorField
{
    int id;
    const char* label;
    double low;
    bool lowInclusive;
    double high;
    bool highInclusive;
    // Stored truncated to an integer (and then checked against the range again).
    bool whole;
    const char* defaultText;
};

// The pipe's fields, in the form's order: start angle 1047, end angle 1048, radius 1049, length
// 1054, sides 1053.
const std::vector<GeneratorField>& PipeFields();
// The stairs' fields: steps 1002, step length 1003, width 1004, height 1005.
const std::vector<GeneratorField>& StairsFields();

constexpr int kPipeStartAngleId = 1047;
constexpr int kPipeEndAngleId = 1048;
constexpr int kPipeRadiusId = 1049;
constexpr int kPipeLengthId = 1054;
constexpr int kPipeSidesId = 1053;
constexpr int kStairsCountId = 1002;
constexpr int kStairsLengthId = 1003;
constexpr int kStairsWidthId = 1004;
constexpr int kStairsHeightId = 1005;
constexpr int kStairsExtendId = 1043;
constexpr int kStairsDominoesId = 1006;

// The number a field's text holds, read in the C locale the way the form reads it: leading blanks
// skipped, trailing text ignored. False for text that starts with no number (empty included).
bool ReadFieldNumber(const std::string& text, double& value);

// A generator form's values: each field keeps its typed text and its last accepted value. A text
// outside the field's range (or no number) is kept as typed and leaves the value alone, so OK
// uses the last accepted one. Two check boxes (the stairs' options) are plain flags.
class GeneratorForm
{
public:
    GeneratorForm(std::string title, const std::vector<GeneratorField>& fields);

    const std::string& GetTitle() const { return m_Title; }
    const std::vector<GeneratorField>& GetFields() const { return m_Fields; }
    // The field's change: true when the text was accepted (the value then changed to it).
    bool SetText(int id, const std::string& text);
    const std::string& GetText(int id) const;
    double GetValue(int id) const;
    // Sets the value and the text ("%g", or the whole number) as the form shows it when opened.
    void Show(int id, double value);
    // Every field's default text, through SetText; the check boxes keep their states.
    void Reset();

    bool extendToFloor = true;
    bool dominoesOnSteps = true;

private:
    std::size_t Index(int id) const;

    std::string m_Title;
    std::vector<GeneratorField> m_Fields;
    std::vector<std::string> m_Texts;
    std::vector<double> m_Values;
};

// Runs the form modally: true for OK (the form holds the values to use), false for Cancel.
using GeneratorDialog = std::function<bool(GeneratorForm& form, CTxEditorModule& editor)>;
// The default dialog: one prompt per field (its label, the current text as the answer's start);
// a cancelled prompt cancels the form. Each answer goes through SetText.
bool PromptGeneratorDialog(GeneratorForm& form, CTxEditorModule& editor);

// What the pipe and the stairs share: the dialog, the preview's turn and the placement.
class CGeneratorTool : public CAddPrimitive
{
public:
    CGeneratorTool();

    void Editor_SetWorldPosition(float x, float y, float z) override;
    void Editor_SetWorldPosition(const VTriple& position) override;
    void Render() override;
    void RenderOverlay() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

    // Added after the core button's slots: places the shape at the cursor.
    virtual void CreateObject() = 0;

    void SetDialog(GeneratorDialog dialog) { m_Dialog = std::move(dialog); }
    GeneratorForm& GetForm() { return m_Form; }
    // The turn (drag times orientation) with the world position as translation.
    void GetPlacementMatrix(float out[16]) const;

protected:
    explicit CGeneratorTool(GeneratorForm form);
    // Makes the preview once; false when the core made none.
    virtual bool EnsurePreview() = 0;
    virtual CTxWorldObject* GetPreview() const = 0;
    // Copies the preview's values into the form and back.
    virtual void ShowPreviewInForm() = 0;
    virtual void ApplyFormToPreview() = 0;
    virtual void RenderPreview();

    GeneratorForm m_Form;
    GeneratorDialog m_Dialog;
    float m_DragRotation[16];
    float m_Orientation[16];
    float m_fDragAngle = 0.0f;
    float m_fAccumulatedAngle = 0.0f;
};

class CPrimAddPipe : public CGeneratorTool
{
public:
    CPrimAddPipe();
    ~CPrimAddPipe() override;
    void CreateObject() override;
    CTxPipe* GetPreviewPipe() const { return m_pPreview; }

protected:
    bool EnsurePreview() override;
    CTxWorldObject* GetPreview() const override;
    void ShowPreviewInForm() override;
    void ApplyFormToPreview() override;

private:
    CTxPipe* m_pPreview = nullptr; // owned
};

class CPrimAddStairs : public CGeneratorTool
{
public:
    CPrimAddStairs();
    ~CPrimAddStairs() override;
    void CreateObject() override;
    CTxStairs* GetPreviewStairs() const { return m_pPreview; }

protected:
    bool EnsurePreview() override;
    CTxWorldObject* GetPreview() const override;
    void ShowPreviewInForm() override;
    void ApplyFormToPreview() override;
    void RenderPreview() override;

private:
    CTxStairs* m_pPreview = nullptr; // owned
    bool m_bDominoes = true;
};

} // namespace stockbars
