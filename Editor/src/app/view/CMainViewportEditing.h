// The main view's editing: what a click, a selection rectangle, a handle drag, a secondary click
// and the hover do to the level (the rules of EditorViewportCore over the view's picks), the
// current tool's and play's share of the mouse, and the context menu with its commands. The view
// owns one once its frame gives it a host and binds it to every viewport it shows; a viewport
// without it (the render window's, a test's) keeps clicks and drags without meaning.
//
// Interface thread only. Every mouse handler of the dispatch holds the play lock for its run
// (CMainViewportInput); the view holds it around the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CEditorViewport.h"
#include "ViewportContextMenu.h"
#include "ViewportDrag.h"
#include "ViewportInput.h"
#include "ViewportSelection.h"
#include "edit/EditOperations.h"

class CTxButton;
class CZelVMaterial;
class CTxWorldObject;

namespace editor
{
class CEditorView;
class CPlaySimulator;

// "Domino <id>" for a domino, else the object's name cut as labels are.
std::string ObjectLabel(CTxWorldObject& object);

// What the editing asks of the editor's frame. Not owned; outlives the view.
class IMainViewportEditHost
{
public:
    virtual ~IMainViewportEditHost() = default;
    virtual EditContext GetEditContext() = 0;
    virtual CTxButton* GetCurrentTool() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPlayPaused() = 0;
    // The frame's edit mode "pick up" and the material pick.
    virtual bool IsPickUpMode() = 0;
    virtual bool IsPickMaterialMode() = 0;
    // Ends the material pick, with the material found (null: none) selected in the sidebar.
    virtual void EndMaterialPick(CZelVMaterial* material) = 0;
    // The in-editor play the view's input goes to while it runs; null without one.
    virtual CPlaySimulator* GetPlay() = 0;
    // A frame command (the context menu's items the frame carries out).
    virtual void RunCommand(std::uint32_t command) = 0;
    // The sidebar's selected machine template's name, empty for none.
    virtual std::string GetSelectedTemplateName() = 0;
    // Opens the editor's help at a location of its book.
    virtual void OpenHelp(const std::string& location) = 0;
};

class CMainViewportEditing : public IViewportEditing, public IMainViewportInputHost
{
public:
    CMainViewportEditing(CEditorView& view, IMainViewportEditHost& host);

    // The modifier keys of the mouse event being handled (Ctrl adds, Alt removes).
    void SetKeys(bool ctrl, bool alt)
    {
        m_Keys.ctrl = ctrl;
        m_Keys.alt = alt;
    }
    // The hover pick at a client point, handed to the frame's context, the tool and the viewport.
    void PickAt(CEditorViewport& viewport, int x, int y);
    CMainViewportInput& GetInput() { return m_Input; }
    const CHandleDrag& GetHandleDrag() const { return m_Drag; }
    // The context menu as it would open now (empty when it may not open).
    std::vector<ContextMenuItem> BuildMenu();
    // What the frame's context point, plane and object are.
    const VTriple& GetContextPoint() const { return m_ContextPoint; }
    // The point under the pointer when the context menu last opened (the paste of its "&Paste").
    const VTriple& GetContextMenuPoint() const { return m_ContextMenuPoint; }
    CTxWorldObject* GetContextObject() const { return m_pContextObject; }

    // IViewportEditing
    void BeginRectSelect(CEditorViewport& viewport) override;
    void UpdateRectSelect(CEditorViewport& viewport) override;
    void EndRectSelect(CEditorViewport& viewport) override;
    void BeginHandleDrag(CEditorViewport& viewport) override;
    void UpdateHandleDrag(CEditorViewport& viewport) override;
    void EndHandleDrag(CEditorViewport& viewport) override;
    void ClickSelect(CEditorViewport& viewport) override;
    void ClickEmpty(CEditorViewport& viewport) override;
    void ShowContextMenu(CEditorViewport& viewport) override;
    void UpdateHover(CEditorViewport& viewport) override;
    void UpdateCursor(CEditorViewport& viewport, CCamera* camera) override;
    std::string GetDragStatusText(const CEditorViewport& viewport) const override;
    void UpdateStatusBar(CEditorViewport& viewport) override;

    // IMainViewportInputHost
    CTxButton* GetCurrentTool() override { return m_Host.GetCurrentTool(); }
    bool IsPlaying() override { return m_Host.IsPlaying(); }
    bool IsOverHelpStrip(int x, int y) override;
    bool IsOverMessageStrip(int x, int y) override;
    void OpenHelp(const std::string& location) override { m_Host.OpenHelp(location); }
    void ShowInformation(const std::string& text) override;
    void ClearMessageStrip() override;
    void OnPlayMouseMove(int x, int y) override;
    bool IsDocumentDragging() override;
    void Invalidate() override;
    void SetContext(const VTriple& point, const Plane4& plane, CTxWorldObject* object, void* partition) override;

private:
    ClickInput MakeClickInput();
    // After a click or rectangle that did anything: the panes drawn again.
    void Finish(EClickOutcome outcome);
    VDouble PaneViewportPoint(CEditorViewport& viewport, ViewPoint point) const;

    CEditorView& m_View;
    IMainViewportEditHost& m_Host;
    CMainViewportInput m_Input{*this};
    CHandleDrag m_Drag;
    SelectionModifiers m_Keys;
    VDouble m_RectStart{};
    ViewPoint m_LastPick{-1, -1};
    VTriple m_ContextPoint{};
    VTriple m_ContextMenuPoint{};
    Plane4 m_ContextPlane{0, 1, 0, 0};
    CTxWorldObject* m_pContextObject = nullptr; // borrowed from the level, valid for one event
};

} // namespace editor
