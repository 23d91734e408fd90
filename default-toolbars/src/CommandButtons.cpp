/*
 * Runs one-shot toolbar commands: storing the editor's current camera, controlling test
 * simulations and managing machine templates. Each acts inside Editor_OnSelectedFromToolbar and
 * answers 0, so it does not become the current tool. The camera buttons turn the view into a
 * camera matrix and hand it to StoreCamera, the step that differs between them. The test buttons
 * go through RunTestCommand, which calls BeginTestCommand before the action. The lasting state is
 * in the editor module, and without one no command is carried out.
 */
#include "CommandButtons.h"

#include <cstring>
#include <string>

#include "StockMaths.h"
#include "TxEditorModule.h"
#include "TxMachine.h"

namespace stockbars
{
namespace
{

constexpr ETXEditorToolbarResult kActedOnce = 0;

// Every test button announces itself before it acts; none is kept as the current tool.
template <typename Action>
ETXEditorToolbarResult RunTestCommand(CTxEditorModule* editor, Action action)
{
    // The action gets the editor by reference, so the lambdas below need no null check of their
    // own.
    if (editor != nullptr)
    {
        editor->BeginTestCommand();
        action(*editor);
    }
    return kActedOnce;
}

} // namespace

// Gives the camera's pose in the world, starting from the inverse of the model-view matrix. False
// means there is no camera matrix, and out is then untouched.
bool GetViewCameraMatrix(CTxEditorModule& editor, float out[16])
{
    const float* modelView = editor.GetCameraMatrix();
    if (modelView == nullptr)
        return false;
    MatInvert(modelView, out);
    // Negating the first and third rows turns the pose by 180 degrees about its own up axis, while
    // the up row and the translation stay. An identity inverse becomes the rows (-1,0,0), (0,1,0),
    // (0,0,-1). Flipping two rows rather than one keeps it a rotation instead of a mirror image.
    for (int i : {0, 1, 2, 8, 9, 10})
        out[i] = -out[i];
    return true;
}

ETXEditorToolbarResult CAddCheckpoint::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    float matrix[16];
    // StoreCamera runs only once the editor and the matrix are known to exist, which is why its
    // versions use m_pEditor unchecked. The matrix is a local array, valid only during that call.
    if (m_pEditor != nullptr && GetViewCameraMatrix(*m_pEditor, matrix))
        StoreCamera(matrix);
    return kActedOnce;
}

void CAddCheckpoint::StoreCamera(const float matrix[16])
{
    m_pEditor->AddCheckpoint(matrix);
}

void CAddOverheadCam::StoreCamera(const float matrix[16])
{
    m_pEditor->SetOverheadCamera(matrix);
}

void CAddHint::StoreCamera(const float matrix[16])
{
    CZelString text("");
    // The matrix was read before the prompt opens, so the hint keeps the view from the moment of
    // the press. A zero answer from the prompt adds nothing.
    if (m_pEditor->PromptForText("Please enter text for the hint", &text, "", 1))
        m_pEditor->AddHint(text.GetString(), matrix);
}

void CAddFlyByPoint::StoreCamera(const float matrix[16])
{
    m_pEditor->AddFlyByPoint(matrix);
}

void CAddChasePoint::StoreCamera(const float matrix[16])
{
    m_pEditor->AddChasePoint(matrix);
}

ETXEditorToolbarResult CThumbPoint::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    if (m_pEditor == nullptr)
        return kActedOnce;
    // With a camera present, the press only offers to remove it, and placing a new one takes
    // another press. Any answer but yes leaves it in place.
    if (m_pEditor->HasThumbnailCamera())
    {
        if (m_pEditor->ShowMessageBox(TXMB_YESNO, "You already have a thumbnail camera in the set. Would you like to "
                                                  "remove it now?") == TXID_YES)
            m_pEditor->SetHasThumbnailCamera(0);
        return kActedOnce;
    }
    // Passes the model-view matrix as it is, not the inverted and turned one that the other camera
    // buttons store.
    if (const float* modelView = m_pEditor->GetCameraMatrix())
        m_pEditor->SetThumbnailCamera(modelView);
    return kActedOnce;
}

ETXEditorToolbarResult CTestFlyBy::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) { e.TestFlyBy(); });
}

ETXEditorToolbarResult CTestChase::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) { e.TestChase(); });
}

ETXEditorToolbarResult CTestPlay::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) { e.PlaySimulation(); });
}

ETXEditorToolbarResult CTestPause::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) { e.PauseSimulation(); });
}

ETXEditorToolbarResult CTestStop::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    // Stopping takes two steps, the pause first and then the stop.
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) {
        e.PauseSimulation();
        e.StopSimulation();
    });
}

ETXEditorToolbarResult CTestPlayInGame::Editor_OnSelectedFromToolbar()
{
    CTxButton::Editor_OnSelectedFromToolbar();
    return RunTestCommand(m_pEditor, [](CTxEditorModule& e) { e.TestPlayInGame(); });
}

ETXEditorToolbarResult CNewMachineTemplate::Editor_OnSelectedFromToolbar()
{
    if (m_pEditor != nullptr)
        m_pEditor->AddMachineTemplate(nullptr, nullptr);
    return kActedOnce;
}

ETXEditorToolbarResult CRenameMachineTemplate::Editor_OnSelectedFromToolbar()
{
    if (m_pEditor == nullptr)
        return kActedOnce;
    CTxMachineTemplate* selected = m_pEditor->GetSelectedMachineTemplate();
    if (selected == nullptr)
        return kActedOnce;
    // Copied, because the rename may change the string the template returns, while the old name is
    // needed in every round below. A null name becomes an empty one.
    const std::string oldName = selected->GetName() != nullptr ? selected->GetName() : "";
    CZelString newName("");
    for (;;)
    {
        // Each round offers the old name again, not the rejected one; cancelling ends the command
        // without a rename.
        if (!m_pEditor->PromptForText("Please enter a new name for the template", &newName, oldName.c_str(), 0))
            return kActedOnce;
        // Points into newName, which the next prompt may rewrite, so it must not be kept beyond
        // this round.
        const char* entered = newName.GetString() != nullptr ? newName.GetString() : "";
        // Must come before the lookup, which would find the template itself and report its own
        // name as taken. Entering "A" for "A" thus ends quietly, while entering the name of
        // another template "B" shows the message and asks again.
        if (oldName == entered)
            return kActedOnce;
        if (m_pEditor->GetMachineTemplate(entered) == nullptr)
        {
            m_pEditor->RenameMachineTemplate(oldName.c_str(), entered);
            return kActedOnce;
        }
        m_pEditor->ShowMessageBox(TXMB_OK, "This name is in use by another machine template.");
    }
}

// The constructors from here on set only a tooltip and no help location.
CNewMachineTemplate::CNewMachineTemplate()
{
    SetToolTip("Add a new machine template to the template set");
}

CRenameMachineTemplate::CRenameMachineTemplate()
{
    SetToolTip("Rename the currently selected machine template");
}

CAddCheckpoint::CAddCheckpoint()
{
    SetToolTip("Add a camera to the domino set");
}

CAddOverheadCam::CAddOverheadCam()
{
    SetToolTip("Sets the overhead camera position in the domino set");
}

CAddHint::CAddHint()
{
    SetToolTip("Adds a hint that a parrot can relay to the player to the domino set");
}

CThumbPoint::CThumbPoint()
{
    SetToolTip("Sets the position of the thumbnail preview camera");
}

CAddFlyByPoint::CAddFlyByPoint()
{
    SetToolTip("Adds a fly-by point used in Tumblix puzzle introduction sequences");
}

CTestFlyBy::CTestFlyBy()
{
    SetToolTip("Begins a preview of the introductory fly-by for this puzzle");
}

CAddChasePoint::CAddChasePoint()
{
    SetToolTip("Adds a chase point used in Tumblix puzzle domino falling sequences");
}

CTestChase::CTestChase()
{
    SetToolTip("Begins a preview of the domino falling chase camera sequence for this puzzle");
}

CTestStop::CTestStop()
{
    SetToolTip("Ends a test simulation");
}

CTestPlay::CTestPlay()
{
    SetToolTip("Begins a test simulation in the Editor");
}

CTestPause::CTestPause()
{
    SetToolTip("Pauses a test simulation");
}

CTestPlayInGame::CTestPlayInGame()
{
    SetToolTip("Begins a test simulation in the Tumblix Game");
}

} // namespace stockbars
