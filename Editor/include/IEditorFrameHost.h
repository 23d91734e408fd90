// What the editor module forwards to: the main frame and its views, behind interfaces so that
// the module (toolkit-free) runs with the wxWidgets frame in the program and a fake in the tests.
// Everything here belongs to the interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "zelVideoTypes.h"

class CTxButton;
class CTxEditorModule;
class CTxToolbar;
class CZelVMaterial;

namespace editor
{

// The editor's view as the module sees it: its timers and an immediate repaint.
class IEditorViewHost
{
public:
    virtual ~IEditorViewHost() = default;
    // Starts a timer of that id and period; the id set, 0 on failure.
    virtual std::uint32_t StartTimer(std::uint32_t id, std::uint32_t milliseconds) = 0;
    // Nonzero when a timer of that id was stopped.
    virtual int StopTimer(std::uint32_t id) = 0;
    // Invalidate, erase and update at once.
    virtual void RedrawNow() = 0;
};

// The main frame as the module sees it.
class IEditorFrameHost
{
public:
    virtual ~IEditorFrameHost() = default;
    // The frame's active view, null when none.
    virtual IEditorViewHost* GetActiveView() = 0;
    // An editor toolbar made from the core toolbar (CEditorToolbarList decides): 0, or -1 refused.
    virtual int AddEditorToolbar(CTxToolbar* toolbar) = 0;
    // Takes the editor toolbar at index out of the list; the core toolbar it was made from, null
    // outside the list.
    virtual CTxToolbar* RemoveEditorToolbar(int index) = 0;
    // Unchecks the checked button of every editor toolbar.
    virtual void ClearToolbarChecks() = 0;
    // The frame's tool selection (CEditorToolSelection decides), with a refresh.
    virtual void SelectTool(CTxButton* button) = 0;
    virtual CTxButton* GetCurrentTool() = 0;
    // 0 unchecks and hides the transform toolbar's six axis-constraint buttons.
    virtual void SetAxisLockMode(int mode) = 0;
    // 0 clears the frame's cursor, 1 the system arrow, 2 to 14 the editor's cursors.
    virtual void SetFrameCursor(int type) = 0;
    // The active viewport's cursor becomes the arrow.
    virtual void SetViewportArrowCursor() = 0;
    virtual void RefreshViews() = 0;
    virtual ZELHWND GetWindowHandle() = 0;
    virtual CZelVMaterial* PickMaterial(CZelVMaterial* initial) = 0;
};

// The frame's list of editor toolbars. It refuses a null toolbar and refuses once it has taken
// kMaxToolbars, the frame's own built-in toolbar included; removals do not lower that count, so
// plug-ins together get 63 toolbars over the editor's life.
template <class Window>
class CEditorToolbarList
{
public:
    static constexpr int kMaxToolbars = 64;

    struct Entry
    {
        CTxToolbar* toolbar;
        Window window;
    };

    bool CanAdd(const CTxToolbar* toolbar) const { return toolbar != nullptr && m_nTaken < kMaxToolbars; }
    // Counts the frame's own toolbar, which is no core toolbar.
    void TakeBuiltIn() { ++m_nTaken; }
    void Add(CTxToolbar* toolbar, Window window)
    {
        ++m_nTaken;
        m_Entries.push_back({toolbar, window});
    }
    // False outside the list.
    bool Remove(int index, Entry& removed)
    {
        if (index < 0 || index >= static_cast<int>(m_Entries.size()))
            return false;
        removed = m_Entries[static_cast<std::size_t>(index)];
        m_Entries.erase(m_Entries.begin() + index);
        return true;
    }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    int GetTaken() const { return m_nTaken; }

private:
    std::vector<Entry> m_Entries;
    int m_nTaken = 0;
};

// The frame's current tool. Select(button): the old tool is told it is unselected and the hidden
// and forced display masks go back to 0; a button that already is the current tool is thereby
// deselected; otherwise the new button gets the module and its Editor_OnSelectedFromToolbar answer
// (1) decides whether it stays the current tool. Select(null) only drops the current tool.
class CEditorToolSelection
{
public:
    explicit CEditorToolSelection(CTxEditorModule* module) : m_pModule(module) {}
    void Select(CTxButton* button);
    CTxButton* GetCurrent() const { return m_pCurrent; }

private:
    CTxEditorModule* m_pModule; // not owned: the module outlives the frame's tools
    CTxButton* m_pCurrent = nullptr;
};

} // namespace editor
