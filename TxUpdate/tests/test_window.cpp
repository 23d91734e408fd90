// The updater window over a real X display: it starts the worker, shows what the worker says,
// hands its boxes to the prompt and closes when the worker is done.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "CtxupdateDlg.h"
#include "UpdaterFixture.h"

namespace
{

class WindowTest : public UpdaterFixture
{};

TEST_F(WindowTest, RunsTheWorkerAndClosesWhenEverythingIsUpToDate)
{
    WriteInstalled("a.dat", "same");
    Publish({{"a.dat", "same"}});
    WriteLocator();

    int argc = 1;
    char name[] = "txupdate_test_window";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(wxEntryStart(argc, argv))
        << "the toolkit could not open the X display " << (display ? display : "(unset)");
    ASSERT_TRUE(wxTheApp->CallOnInit());
    {
        auto* dialog = new CtxupdateDlg(&m_prompt, &m_starter);
        dialog->ShowModal();
        EXPECT_TRUE(dialog->StopWorker());
        EXPECT_EQ(dialog->GetStatusText(), "Upgrade complete");
        EXPECT_EQ(dialog->GetRowCount(), 0);
        dialog->Destroy();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();

    ASSERT_EQ(m_prompt.boxes.size(), 1u);
    EXPECT_EQ(m_prompt.boxes[0].text, "No new files are available. You are up to date!");
    EXPECT_TRUE(FileRequests().empty());
}

} // namespace
