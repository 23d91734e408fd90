// The editor's own tools as tool buttons the frame makes current: the ruler (measures from a
// clicked anchor to the point under the cursor), the machine placement (stands the sidebar's
// machine template on the point under the cursor, turned by keys and a secondary drag, and adds
// it to the level with a primary click) and the face hiding (a primary click takes the face under
// it out of a selected object, kept in the object's "_Hidden" companion or deleted). They reach the editor through the module the button
// holds (SetEditorModule) and draw through the button's video module. Interface thread only,
// under the play lock the main viewport's dispatch holds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TxButton.h"
#include "ViewportTools.h"

class CZelVFace;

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
    // Where the template would stand now (identity turns and the point without a template), at
    // the smart-snapped place when there is one.
    ToolMatrix GetPlacement() const;
    const CMachinePlacement& GetPlacementState() const { return m_Placement; }
    // The offset the last move's smart-snap search found, if any.
    const std::optional<VTriple>& GetSnap() const { return m_Snap; }

private:
    void Place();
    void Cancel();
    void SearchSmartSnap();

    CMachinePlacement m_Placement;
    VTriple m_Point{};
    VDouble m_TurnPress{};
    std::optional<VTriple> m_Snap;
    std::function<void()> m_DeselectTemplate;
};

class CHideFacesTool : public CTxButton
{
public:
    CHideFacesTool();

    // Delete Faces: a hidden face is dropped instead of kept in the companion object.
    void SetDeleting(bool deleting) { m_bDeleting = deleting; }
    bool IsDeleting() const { return m_bDeleting; }
    // Takes the selection of the edited level as the tool's objects and makes their meshes
    // ready; without a document the tool has no objects.
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
    void Editor_OnUnselectedFromToolbar() override;
    ETxCmdResult OnCursorOn(const VDouble& position, VTriple* worldPoint) override;
    void OnBtnDown(ETXCmd button, const VDouble& position, VTriple* worldPoint) override;
    void Render() override;
    // Whether the last move found a face of the tool's objects under the cursor.
    bool IsHovering() const { return m_bHovering; }
    const std::vector<const CTxWorldObject*>& GetObjects() const { return m_Objects; }

private:
    // The face under the viewport point when its object is one of the tool's (the object out).
    CZelVFace* PickFace(const VDouble& position, CTxWorldObject*& object);

    // The selection when the tool was chosen. Only compared with what a pick finds, never read:
    // an object deleted since then is simply never found again. Faces are picked afresh for each
    // use, as any mesh edit rebuilds them.
    std::vector<const CTxWorldObject*> m_Objects;
    bool m_bHovering = false;
    VDouble m_Cursor{};
    bool m_bDeleting = false;
};

} // namespace editor
