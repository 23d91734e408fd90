// The editor's own tools as tool buttons the frame makes current: the ruler (measures from a
// clicked anchor to the point under the cursor) and the machine placement (stands the sidebar's
// machine template on the point under the cursor, turned by keys and a secondary drag, and adds
// it to the level with a primary click). They reach the editor through the module the button
// holds (SetEditorModule) and draw through the button's video module. Interface thread only,
// under the play lock the main viewport's dispatch holds.
#pragma once

#include <functional>
#include <string>

#include "TxButton.h"
#include "ViewportTools.h"

namespace editor
{

// The cursor type the editor's own tools show.
constexpr int kOwnToolCursor = 2;

class CRulerTool : public CTxButton
{
public:
    CRulerTool();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void Render() override;
    // The text drawn at the cursor; empty without an anchor.
    std::string GetMeasureText() const;
    const CRulerState& GetState() const { return m_State; }

private:
    CRulerState m_State;
};

class CAddMachineTool : public CTxButton
{
public:
    // deselectTemplate: takes the sidebar's template selection away (null: nothing to do).
    explicit CAddMachineTool(std::function<void()> deselectTemplate = nullptr);
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
    void Editor_SetWorldPosition(const VTriple& position) override;
    using CTxButton::Editor_SetWorldPosition;
    void OnChar(std::uint32_t character) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void OnBtnUp(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void Editor_OnUpdateStatusBar(char* buffer, std::int32_t size, int* handled) override;
    void Render() override;
    // Where the template would stand now (identity turns and the point without a template).
    ToolMatrix GetPlacement() const;
    const CMachinePlacement& GetPlacementState() const { return m_Placement; }

private:
    void Place();
    void Cancel();

    CMachinePlacement m_Placement;
    VTriple m_Point{};
    VDouble m_TurnPress{};
    std::function<void()> m_DeselectTemplate;
};

} // namespace editor
