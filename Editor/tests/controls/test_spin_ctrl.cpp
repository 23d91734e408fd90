// The spin control on a real X display: a press marks the half it falls in (exactly half the
// height is the lower one) and tells the parent which way to spin; releasing clears the mark.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>

#include "CTxSpinButtonCtrl.h"

using namespace editor;

TEST(SpinCtrl, PressesMarkTheirHalfAndSpinTheParent)
{
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << file << ":" << line << ": " << cond << " " << msg;
    });
    int argc = 1;
    char name[] = "editor_spin_ctrl";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv))
        << "no X display: " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
    ASSERT_TRUE(wxTheApp->CallOnInit());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "spin");
    auto* panel = new wxPanel(frame); // the frame's only child fills it; the spin control keeps its size
    auto* spin = new CTxSpinButtonCtrl(panel, wxID_ANY, wxPoint(0, 0), wxSize(16, 20));
    ASSERT_EQ(20, spin->GetClientSize().GetHeight());
    int ups = 0, downs = 0;
    panel->Bind(wxEVT_SPIN_UP, [&](wxSpinEvent&) { ++ups; });
    panel->Bind(wxEVT_SPIN_DOWN, [&](wxSpinEvent&) { ++downs; });
    frame->Show();

    const auto press = [&](wxEventType type, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(8, y));
        event.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(event);
    };
    press(wxEVT_LEFT_DOWN, 9);
    EXPECT_TRUE(spin->IsUpperPressed());
    EXPECT_FALSE(spin->IsLowerPressed());
    press(wxEVT_LEFT_UP, 9);
    EXPECT_FALSE(spin->IsUpperPressed());
    press(wxEVT_LEFT_DOWN, 10); // exactly half the height
    EXPECT_TRUE(spin->IsLowerPressed());
    EXPECT_FALSE(spin->IsUpperPressed());
    press(wxEVT_LEFT_UP, 10);
    EXPECT_EQ(1, ups);
    EXPECT_EQ(1, downs);
    spin->Update();

    frame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
}
