// The main frame's play, test-play, validation, update, bug-report, help and view commands: the
// frame owns one CFrameCommands, which adds its handlers to the frame's command table and answers
// the frame's play questions. It runs in-editor play (CPlaySimulator) with the frame as its
// IPlayFrame: the play thread's "step done" arrives through the frame's event queue (CallAfter),
// the time bar of the "Test" toolbar is the play's IPlayTimeBar and its drags are seeks. It is the
// play's IPlayView too: the view camera is the document's active viewport's active camera, and a
// step's redraw repaints the 3D view (CEditorView) at once, the whole frame only before the view
// exists. The object under the cursor during play is none until the main viewport keeps one.
//
// Interface thread only, except PostToInterface (any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CPlaySimulator.h"
#include "TestPlayInGame.h"
#include "EditorFrameRules.h"

class CTxChronoBarCtrl;
class wxHtmlHelpController;

namespace editor
{

class CEditorMainFrame;

// What help opens: a page of a help book of the installation's Help folder.
using HelpOpener = std::function<void(const std::string& book, const std::string& page)>;

class CFrameCommands : public IPlayFrame, public ITestPlayHost, public IPlayView
{
public:
    explicit CFrameCommands(CEditorMainFrame& frame);
    ~CFrameCommands() override;

    // The frame's creation made the time bar (null without a "Test" toolbar).
    void OnTimeBarCreated(CTxChronoBarCtrl* bar);
    // Before the document goes: play and a running test game end.
    void ShutDown();
    void AddHandlers(std::map<std::uint32_t, std::function<void()>>& handlers);
    // Check marks of the View menu's visible kinds and of the highlight item.
    std::optional<CommandUpdate> GetCommandUpdate(std::uint32_t command);

    CPlaySimulator& GetPlay() { return m_Play; }
    CTestPlayInGame& GetTestPlay() { return m_TestPlay; }
    // The first-run check, posted to run once the main window shows.
    void PostFirstRunCheck();
    // Told when the designer accepted an update (the exit then starts the updater).
    void SetUpdateAcceptedHandler(std::function<void()> handler) { m_UpdateAccepted = std::move(handler); }
    // Where help pages open (by default the toolkit's help viewer over the Help folder's books).
    void SetHelpOpener(HelpOpener opener) { m_Help = std::move(opener); }
    bool IsHighlightingNonViewOnly() const { return m_bHighlight; }
    // False while play runs: the property sheet refuses edits then.
    bool IsPropertySheetEnabled() const { return m_bPropertySheetEnabled; }

    // IPlayFrame, ITestPlayHost
    void PostToInterface(std::function<void()> task) override;
    CTxBasicDominoSet* GetPlaySet() override;
    void DeselectTool() override;
    void EnableAllToolbarButtons(bool enable) override;
    void EnableToolbarButton(const std::string& toolbar, int position) override;
    void EnablePropertySheet(bool enable) override;
    void ClearFocusObject() override;
    void RefreshViews() override;
    // The main view's hover: the object and point under the pointer (none and the origin without
    // the view).
    CTxWorldObject* GetContextObject() override;
    VTriple GetContextPoint() override;
    CTxMachineTemplateSet* GetStandardContentPack() override;
    // The main view's picture of the level, 128 pixels square, becomes the level's preview
    // picture (a new unnamed material); nothing without a level, a view or its render context.
    void CapturePreviewThumbnail() override;

    // IPlayView, over the document's active viewport until the 3D view takes over
    CTxCamera* GetActiveCamera() override;
    void ResetPlayInput() override {}
    void GetClientSize(int& width, int& height) override;
    void RedrawNow() override;

private:
    void ToggleVisibleKinds(std::uint32_t command, std::uint32_t kinds);
    void SetViewSolidsStyle(int style);
    void PostToPhysicsViewer();
    void OpenTutorialSet();
    void CheckForUpdates();
    void OpenHelp(const std::string& book, const std::string& page);

    CEditorMainFrame& m_Frame;
    CPlaySimulator m_Play;
    CTestPlayInGame m_TestPlay;
    std::unique_ptr<IPlayTimeBar> m_pTimeBar;
    std::function<void()> m_UpdateAccepted;
    HelpOpener m_Help;
    wxHtmlHelpController* m_pHelp = nullptr;       // made on first use, a child of the frame
    std::map<std::uint32_t, bool> m_VisibleChecks; // unchecked items; every item starts checked
    bool m_bHighlight = true;
    bool m_bPropertySheetEnabled = true;
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};

} // namespace editor
