// The buttons of the "Cameras", "Test" and "Library" toolbars. Each is a command: it acts once
// when picked and answers 0, so the editor never keeps it as the current tool. The camera
// buttons store the current view as a camera object of the level, the test buttons drive play in
// the editor and in the game, the library buttons make and rename machine templates. All work
// goes through the editor module. Interface thread only; no state of their own.
#pragma once

#include "StockToolBase.h"

namespace stockbars
{

// The current view as a stored camera: the inverse of the active view's model-view matrix with
// elements 0, 1, 2 and 8, 9, 10 negated (first and third axes reversed). False, out untouched,
// when the editor has no view.
bool GetViewCameraMatrix(CTxEditorModule& editor, float out[16]);

// Adds a checkpoint at the current view.
class CAddCheckpoint : public CTxButton
{
public:
    CAddCheckpoint();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;

protected:
    // What the button does with the view's camera matrix.
    virtual void StoreCamera(const float matrix[16]);
};

class CAddOverheadCam : public CAddCheckpoint
{
public:
    CAddOverheadCam();

protected:
    void StoreCamera(const float matrix[16]) override;
};

// Asks for the hint's text (multi-line); a cancelled prompt adds nothing.
class CAddHint : public CAddCheckpoint
{
public:
    CAddHint();

protected:
    void StoreCamera(const float matrix[16]) override;
};

class CAddFlyByPoint : public CAddCheckpoint
{
public:
    CAddFlyByPoint();

protected:
    void StoreCamera(const float matrix[16]) override;
};

class CAddChasePoint : public CAddCheckpoint
{
public:
    CAddChasePoint();

protected:
    void StoreCamera(const float matrix[16]) override;
};

// Stores the view's model-view matrix itself as the thumbnail camera; with one already there, asks
// whether to remove it instead and removes it on yes.
class CThumbPoint : public CTxButton
{
public:
    CThumbPoint();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};

// The test buttons: each announces a test command, then runs its action.
class CTestFlyBy : public CTxButton
{
public:
    CTestFlyBy();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};
class CTestChase : public CTxButton
{
public:
    CTestChase();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};
class CTestPlay : public CTxButton
{
public:
    CTestPlay();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};
class CTestPause : public CTxButton
{
public:
    CTestPause();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};
// Pauses, then stops.
class CTestStop : public CTxButton
{
public:
    CTestStop();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};
class CTestPlayInGame : public CTxButton
{
public:
    CTestPlayInGame();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};

// A new machine template in the set being edited (the editor names and selects it).
class CNewMachineTemplate : public CTxButton
{
public:
    CNewMachineTemplate();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};

// Renames the selected machine template: prompts until the user cancels, keeps the name, or gives
// a name no other template uses; a name in use shows a message and prompts again.
class CRenameMachineTemplate : public CTxButton
{
public:
    CRenameMachineTemplate();
    ETXEditorToolbarResult Editor_OnSelectedFromToolbar() override;
};

} // namespace stockbars
