// The time bar as a wxWidgets control on a real X display: what its paint puts into pixels, and
// the time-warp events a mouse drag delivers to the parent window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "CTxChronoBarCtrl.h"

namespace
{

// Runs the real control inside a frame and panel built anew for each test, and checks it from
// outside: by pixels, by events and by the about box's children. Mouse events are made by hand and
// handed straight to the control's handler, so no pointer or event loop takes part. The events the
// control raises are logged at the panel and can then be changed or vetoed at the frame. The fixed
// size matters, as the pixel columns in the tests are worked out from it.
constexpr int kWidth = 210;
constexpr int kHeight = 30;

class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "txchronobar_test_control";
        char* argv[] = {name, nullptr};
        // The application object has to be set before wxEntryStart, which otherwise looks for one
        // registered by the usual application macro.
        wxApp::SetInstance(new wxApp());
        const char* display = std::getenv("DISPLAY");
        m_started = wxEntryStart(argc, argv);
        ASSERT_TRUE(m_started) << "the toolkit could not open the X display " << (display ? display : "(unset)");
        ASSERT_TRUE(wxTheApp->CallOnInit());
        m_frame = new wxFrame(nullptr, wxID_ANY, "time bar");
        m_panel = new wxPanel(m_frame);
        m_bar = new CTxChronoBarCtrl(m_panel, 159, wxPoint(0, 0), wxSize(kWidth, kHeight));
        m_frame->Show();
    }
    void TearDown() override
    {
        // A failed start has cleaned up after itself and left no application.
        if (!m_started)
            return;
        // Still null when OnInit failed, because that assertion leaves SetUp before the frame is
        // made. Destroying the frame takes the panel and the bar with it.
        if (m_frame)
            m_frame->Destroy();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

    void Mouse(wxEventType type, int x)
    {
        // ProcessEvent runs the handlers before it returns, so a test can read the log right after
        // the last call.
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, kHeight / 2));
        event.SetEventObject(m_bar);
        event.SetId(m_bar->GetId());
        m_bar->GetEventHandler()->ProcessEvent(event);
    }

    // Records every time-warp event that reaches the panel between the control and the frame, as
    // "<name> <time>", and passes it on to the frame.
    void RecordEvents(std::vector<std::string>& log)
    {
        auto record = [&log](const char* name) {
            return [&log, name](CTxTimewarpEvent& event) {
                log.push_back(std::string(name) + " " + std::to_string(static_cast<int>(event.GetTime())));
                // Without Skip the event would end at the panel and the frame's handlers could
                // neither change nor veto it.
                event.Skip();
            };
        };
        m_panel->Bind(TXEVT_TIMEWARP_STARTING, record("Starting"));
        m_panel->Bind(TXEVT_TIMEWARP_CHANGING, record("Changing"));
        m_panel->Bind(TXEVT_TIMEWARP_FINISHING, record("Finishing"));
        m_panel->Bind(TXEVT_TIMEWARP_FINISHED, record("Finished"));
    }

    wxFrame* m_frame = nullptr;
    bool m_started = false;
    wxPanel* m_panel = nullptr;
    CTxChronoBarCtrl* m_bar = nullptr;
};

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(ControlTest, DefaultsPaintTheBarColourOverTheLeftHalfAndTheFaceOverTheRight)
{
    // The coordinates below hold for this size only, so a different one ends the test here.
    ASSERT_EQ(m_bar->GetClientSize(), wxSize(kWidth, kHeight));
    wxBitmap bitmap = m_bar->DrawToBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    wxImage image = bitmap.ConvertToImage();
    // The model holds this colour as 0x7F0000, with blue in the high byte and red in the low one.
    const wxColour blue(0, 0, 0x7F);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // If the theme's face colour were the same blue, the two halves could not be told apart.
    ASSERT_NE(face, blue);
    // The bar area runs from x 5 to 205 and y 7 to 23; the bar from 5 to 105.
    for (int x : {5, 55, 104})
    {
        for (int y : {7, 15, 22})
            EXPECT_EQ(PixelAt(image, x, y), blue) << x << "," << y;
    }
    for (int x : {105, 155, 204})
    {
        for (int y : {7, 15, 22})
            EXPECT_EQ(PixelAt(image, x, y), face) << x << "," << y;
    }
    EXPECT_EQ(PixelAt(image, 2, 4), *wxBLACK) << "the frame's top-left corner";
}

TEST_F(ControlTest, DragDeliversTheFourEventsInOrderUpThroughTheParents)
{
    std::vector<std::string> log;
    RecordEvents(log);
    // Runs after the panel has logged the event, so the log shows Finishing with 75 and only
    // Finished carries 42.
    m_frame->Bind(TXEVT_TIMEWARP_FINISHING, [](CTxTimewarpEvent& event) { event.SetTime(42.0f); });
    m_bar->SetEnableTimewarp(true);
    // The window's upper end starts at 0, which would leave a press at time 50 outside it.
    m_bar->SetTimewarpMax(100.0f);

    // The press counts only after a move has put the pointer over the window. Column 105 is (105 -
    // 5) / 200 of the range, so time 50, and column 155 is time 75.
    Mouse(wxEVT_MOTION, 105);
    Mouse(wxEVT_LEFT_DOWN, 105);
    Mouse(wxEVT_MOTION, 155);
    Mouse(wxEVT_LEFT_UP, 155);

    EXPECT_EQ(log,
              (std::vector<std::string>{"Starting 50", "Changing 50", "Changing 75", "Finishing 75", "Finished 42"}));
    EXPECT_FALSE(m_bar->GetTimewarpDrag().IsDragging());
}

TEST_F(ControlTest, VetoedStartAndCommitStopTheirEvents)
{
    std::vector<std::string> log;
    RecordEvents(log);
    bool vetoStart = true;
    // Holds the flag by reference, so clearing it later lets the second press through the same
    // handler.
    m_frame->Bind(TXEVT_TIMEWARP_STARTING, [&vetoStart](CTxTimewarpEvent& event) {
        if (vetoStart)
            event.Veto();
    });
    m_frame->Bind(TXEVT_TIMEWARP_FINISHING, [](CTxTimewarpEvent& event) { event.Veto(); });
    m_bar->SetEnableTimewarp(true);
    m_bar->SetTimewarpMax(100.0f);

    Mouse(wxEVT_MOTION, 55);
    Mouse(wxEVT_LEFT_DOWN, 55);
    Mouse(wxEVT_LEFT_UP, 55);
    vetoStart = false;
    // No new move is needed: the vetoed press left the pointer over the window. This drag starts,
    // and its release is then stopped at Finishing, so no Finished follows.
    Mouse(wxEVT_LEFT_DOWN, 55);
    Mouse(wxEVT_LEFT_UP, 55);

    EXPECT_EQ(log, (std::vector<std::string>{"Starting 25", "Starting 25", "Changing 25", "Finishing 25"}));
}

} // namespace

// The about box: its caption, the control's picture, the version text and an OK button.
TEST_F(ControlTest, TheAboutBoxNamesTheControlAndItsVersion)
{
    // The dialog is built but not shown, so nothing waits for a user, and the test has to destroy
    // it itself.
    wxDialog* about = m_bar->MakeAboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetTitle(), "About TxChronoBar Control");
    bool text = false;
    bool picture = false;
    wxButton* ok = nullptr;
    for (wxWindow* child : about->GetChildren())
    {
        // The match is kept once found, so further labels in the box do no harm.
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            text = text || label->GetLabel() == "TxChronoBar Control, Version 1.0";
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            picture = bitmap->GetBitmap().IsOk() && bitmap->GetBitmap().GetWidth() == 16;
        if (auto* button = dynamic_cast<wxButton*>(child))
            ok = button;
    }
    EXPECT_TRUE(text);
    EXPECT_TRUE(picture) << "the control's 16 x 16 picture";
    ASSERT_NE(ok, nullptr);
    // wxDialog closes by itself on a button with this id.
    EXPECT_EQ(ok->GetId(), wxID_OK);
    EXPECT_EQ(ok->GetLabel(), "OK");
    about->Destroy();
}
