// The two dialogs over a real X display: each opens, shows what it is given and closes.
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "ErrorDialog.h"
#include "ProgressDialog.h"
#include "ReporterFixture.h"

namespace
{

// Starts and ends the toolkit around a test, so that its dialogs run in a real event loop.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "errrp_test_dialogs";
        char* argv[] = {name, nullptr};
        // The instance has to be set before wxEntryStart, which would otherwise create an
        // application of its own.
        wxApp::SetInstance(new wxApp());
        const char* display = std::getenv("DISPLAY");
        m_started = wxEntryStart(argc, argv);
        ASSERT_TRUE(m_started) << "the toolkit could not open the X display " << (display ? display : "(unset)");
        // m_started is already true here, so a failure still gets its cleanup in TearDown.
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override
    {
        // A failed start has cleaned up after itself and left no application.
        if (!m_started)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

private:
    bool m_started = false;
};

TEST_F(DialogTest, BothDialogsOpenAndClose)
{
    rtest::ScratchFolder folder;
    {
        ErrorDialog dialog("Module: Tumblix\r\n", true);
        // Queued now and run only once ShowModal is handling events; calling EndModal directly
        // would come before there is a modal loop to end.
        dialog.CallAfter([&dialog] { dialog.EndModal(wxID_CANCEL); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        errrp::ErrorDialogChoice choice = dialog.GetChoice();
        EXPECT_TRUE(choice.checkForUpdates);
        EXPECT_TRUE(choice.notes.empty() && choice.email.empty());
    }
    {
        ErrorDialog dialog("", false);
        dialog.CallAfter([&dialog] { dialog.EndModal(wxID_OK); });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_FALSE(dialog.GetChoice().checkForUpdates);
    }
    {
        errrp::ReportRequest request;
        // The file does not exist, so the worker fails at opening it and the outcome does not
        // depend on a server.
        request.dumpPath = folder.Path("missing.tmp");
        request.zone = "reports";
        request.address = "127.0.0.1";
        ProgressDialog dialog(request);
        // Closes once the worker's outcome is on screen.
        wxTimer timer;
        // Polls every 50 ms, as the caption changes to "OK" only when the worker has finished.
        timer.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
            if (dialog.GetButtonCaption() == "OK")
                dialog.EndModal(wxID_OK);
        });
        timer.Start(50);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        timer.Stop();
        dialog.StopWorker();
        EXPECT_EQ(dialog.GetStatusText(), "The report file could not be opened.");
        EXPECT_EQ(dialog.GetProgress(), 3);
    }
}

} // namespace
