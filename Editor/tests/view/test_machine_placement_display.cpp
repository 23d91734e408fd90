// The machine placement and the Shift drop in the editor's window on the program's own X server,
// with the pointer and the keyboard of that server (XTest): a click on a template in the machine
// browser makes the frame's machine placement the current tool, Q turns kept for the next use,
// a secondary click cancelling it and taking the browser's choice away; with smart snapping on,
// the template shows as a yellow ghost beside a level domino and a click places it there; a
// material dropped with Shift held covers the whole object, without Shift only the hit partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "CEditorBrowsers.h"
#include "CEditorView.h"
#include "CWxThumbWindow.h"
#include "EditorFolders.h"
#include "EditorMainFrame.h"
#include "EditorSettings.h"
#include "EditorShared.h"
#include "MainViewDrops.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDomino.h"
#include "TxDominoSet.h"
#include "TxMachine.h"
#include "TxSubdivision.h"
#include "TxWorldObject.h"
#include "TxZelVideoModule.h"
#include "ViewportToolButtons.h"
#include "controls/wx_display_session.h"
#include "edit/EditContent.h"
#include "edit/EditOperations.h"
#include "editor_test_fixture.h"
#include "main_frame_display.h"
#include "levelfile/level_file_fixture.h"
#include "private_x_server.h"
#include "wait_support.h"
#include "zelConsole.h"
#include "zelOGLEngine.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"
#include "zelVMaterial.h"

// X's headers last: their macros (None, Status) would rename the editor's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace editor;
using EBrowser = CEditorBrowsers::EBrowser;

namespace
{
constexpr const char* kTemplateName = "Runner";
constexpr std::uint32_t kEnvironmentKind = 0x20;
constexpr float kStandUp = 1.0f; // the box dominoes are 2 high about their centre

// The domino moved up by its half height, so it stands on the ground.
void StandUp(CTxDomino* domino)
{
    const float up[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, kStandUp, 0, 1};
    domino->Transform(up, 1);
}

VTriple CentreOf(CTxWorldObject* object)
{
    object->CalculateBounds();
    return object->GetCenter();
}

// Yellow as the ghost is drawn (half-transparent yellow over the view): red and green alike, well
// above blue.
bool IsGhostYellow(unsigned long pixel)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    return r - b > 60 && g - b > 60 && std::abs(r - g) < 40;
}

class MachinePlacementDisplay : public editortest::MainFrameDisplay
{
protected:
    MachinePlacementDisplay() : MainFrameDisplay("editor_machine_placement_display") {}

    void BeforeFrame() override
    {
        WriteStandardPack();
        WriteEditorDWord("SmartSnapping", 1);
    }

    void SetUp() override
    {
        MainFrameDisplay::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        display = wxGetX11Display();
        ASSERT_NE(nullptr, display);
    }

    void TearDown() override
    {
        if (display != nullptr)
        {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, CurrentTime);
            XSync(display, False);
        }
        MainFrameDisplay::TearDown();
    }

    // The installation's standard content pack: one template of one smart-snappable domino
    // standing at the template's origin.
    void WriteStandardPack()
    {
        std::filesystem::create_directories(GetEditorDataPath());
        CTxMachineTemplateSet kit("Standard");
        CTxMachineTemplate* runner =
            kit.AddMachineTemplate(kTemplateName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, runner);
        CTxDomino* domino = AddBoxDomino(*runner, 0.0f);
        ASSERT_NE(nullptr, domino);
        StandUp(domino);
        domino->SetProperty("SmartSnappable", CTxVariant(1));
        ASSERT_EQ(0u, kit.SaveToFile((GetEditorDataPath() + "/std.ats").c_str()));
    }

    // The view's pixels after a paint.
    std::vector<unsigned long> Grab()
    {
        Paint();
        XSync(display, False);
        const wxSize size = view->GetClientSize();
        std::vector<unsigned long> pixels;
        XImage* image =
            XGetImage(display, static_cast<Window>(view->GetXWindow()), 0, 0, static_cast<unsigned>(size.GetWidth()),
                      static_cast<unsigned>(size.GetHeight()), AllPlanes, ZPixmap);
        EXPECT_NE(nullptr, image);
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < size.GetHeight(); ++y)
            for (int x = 0; x < size.GetWidth(); ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }

    // The first client point (on a grid) where the test holds.
    bool Find(const std::function<bool(int, int, const WorldPick&)>& test, wxPoint& at, int step = 2)
    {
        const wxSize size = view->GetClientSize();
        for (int y = 20; y < size.GetHeight(); y += step)
            for (int x = 0; x < size.GetWidth(); x += step)
            {
                WorldPick pick;
                if (view->PickWorldPoint(x, y, pick) == 0 && test(x, y, pick))
                {
                    at = wxPoint(x, y);
                    return true;
                }
            }
        return false;
    }

    // The real pointer over the view's client point (the tools draw only while it is there),
    // then the move the view hears.
    void PointAt(wxPoint at)
    {
        const wxPoint screen = view->ClientToScreen(at);
        XTestFakeMotionEvent(display, DefaultScreen(display), screen.x, screen.y, CurrentTime);
        XSync(display, False);
        wxTheApp->Yield(true);
        Send(wxEVT_MOTION, at);
    }

    void Send(wxEventType type, wxPoint at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.m_rightDown = type == wxEVT_RIGHT_DOWN;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    void Char(char key)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = key;
        event.m_uniChar = static_cast<wxChar>(key);
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    void HoldShift(bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), down ? True : False, CurrentTime);
        XSync(display, False);
        wxTheApp->Yield(true);
    }

    CTxThumbRenderWnd& MachineThumbs() { return frame->GetBrowsers()->GetThumbWindow(EBrowser::Machines)->GetThumbs(); }

    // A press on the template's thumbnail in the machine browser, as the pointer gives it.
    void ClickTemplate()
    {
        CTxThumbRenderWnd& thumbs = MachineThumbs();
        frame->GetBrowsers()->GetHost().OpenCategories(EThumbKind::Machine)[""] = 1;
        frame->GetBrowsers()->ReloadThumbnails(EBrowser::Machines);
        thumbs.RebuildLayout();
        CTxRenderThumbnail* thumbnail = thumbs.GetFirstThumbnail();
        ASSERT_NE(nullptr, thumbnail) << "the machine browser shows no template";
        ASSERT_EQ(kTemplateName, thumbnail->GetName());
        const ThumbRect& rect = thumbnail->rect;
        thumbs.UpdateHover((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 - thumbs.GetScrollPosition());
        thumbs.OnLeftDown();
        wxTheApp->ProcessPendingEvents();
    }

    CAddMachineTool* CurrentPlacement() { return dynamic_cast<CAddMachineTool*>(frame->GetCurrentTool()); }

    Display* display = nullptr;
};
} // namespace

TEST_F(MachinePlacementDisplay, TheBrowsersClickMakesThePlacementCurrentItsTurnsStayAndASecondaryClickCancels)
{
    CTxBasicDominoSet* level = frame->GetDocumentSet();
    ASSERT_NE(nullptr, level);
    CTxDomino* standing = AddBoxDomino(*level, 0.0f);
    ASSERT_NE(nullptr, standing);
    StandUp(standing);
    Paint();
    EXPECT_EQ(nullptr, frame->GetCurrentTool());

    ClickTemplate();
    CAddMachineTool* tool = CurrentPlacement();
    ASSERT_NE(nullptr, tool) << "the browser's click makes the machine placement current";
    EXPECT_EQ(&frame->GetMachinePlacement(), tool);

    // Q through the view turns the template a quarter about X.
    const ToolMatrix start = tool->GetPlacementState().GetKeyMatrix();
    Char('q');
    EXPECT_NEAR(0.0f, tool->GetPlacementState().GetKeyMatrix()[5], 1e-5f) << "turned about X";

    // A secondary click over the level's domino cancels: no tool, no template chosen, and the
    // click neither selects the domino nor opens the context menu.
    wxPoint onDomino;
    ASSERT_TRUE(Find([&](int, int, const WorldPick& pick) { return pick.object == standing; }, onDomino));
    PointAt(onDomino);
    Send(wxEVT_RIGHT_DOWN, onDomino);
    Send(wxEVT_RIGHT_UP, onDomino);
    EXPECT_EQ(nullptr, frame->GetCurrentTool());
    EXPECT_EQ(nullptr, frame->GetBrowsers()->GetSelectedMachineTemplate());
    EXPECT_EQ(0, standing->IsSelected());

    // Chosen again, the tool keeps the key turn; three more Q give the first orientation back.
    ClickTemplate();
    ASSERT_EQ(tool, CurrentPlacement());
    EXPECT_NEAR(0.0f, tool->GetPlacementState().GetKeyMatrix()[5], 1e-5f) << "the turn is kept for the next use";
    for (int i = 0; i < 3; ++i)
        Char('Q');
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(start[i], tool->GetPlacementState().GetKeyMatrix()[i], 1e-5f) << i;
}

TEST_F(MachinePlacementDisplay, WithSmartSnappingTheGhostShowsBesideALevelDominoAndTheClickPlacesThere)
{
    CTxBasicDominoSet* level = frame->GetDocumentSet();
    ASSERT_NE(nullptr, level);
    CTxDomino* standing = AddBoxDomino(*level, 0.0f);
    ASSERT_NE(nullptr, standing);
    StandUp(standing);
    const VTriple aimed = CentreOf(standing);
    const ZELDWORD dominoes = level->GetAllDominoCount();
    // Close to the domino, looking down at it, so that a domino covers many pixels.
    CCamera* camera = view->GetActiveCamera();
    ASSERT_NE(nullptr, camera);
    camera->SetCenter(VTriple{0, 5, 8}, 1);
    camera->SetDirection(VTriple{0, -4.5f, -10}, 1);
    Paint();
    ClickTemplate();
    CAddMachineTool* tool = CurrentPlacement();
    ASSERT_NE(nullptr, tool);

    // Over the ground far to the side nothing snaps: the template draws plainly.
    wxPoint aside;
    ASSERT_TRUE(
        Find([&](int, int,
                 const WorldPick& pick) { return pick.object == nullptr && std::fabs(pick.point.x - aimed.x) > 3.0f; },
             aside, 8));
    PointAt(aside);
    EXPECT_FALSE(tool->GetSnap().has_value());
    const std::vector<unsigned long> plain = Grab();

    // Over the ground in line with the domino's face, a few units off it, the placement snaps.
    wxPoint inLine;
    ASSERT_TRUE(Find(
        [&](int, int, const WorldPick& pick) {
            return pick.object == nullptr && std::fabs(pick.point.x - aimed.x) < 0.2f &&
                   std::fabs(pick.point.z - aimed.z) > 2.0f && std::fabs(pick.point.z - aimed.z) < 5.0f;
        },
        inLine, 1))
        << "no ground in line with the domino";
    PointAt(inLine);
    ASSERT_TRUE(tool->GetSnap().has_value()) << "nothing snapped";
    const VTriple snapped = *tool->GetSnap();
    const float reach = standing->GetSmartSnapDistance();
    EXPECT_NEAR(aimed.x, snapped.x, 1e-3f);
    EXPECT_NEAR(reach, std::fabs(snapped.z - aimed.z), 1e-3f) << "one snap distance from the aimed domino";

    // The ghost: half-transparent yellow where there was none.
    const std::vector<unsigned long> ghost = Grab();
    const wxSize size = view->GetClientSize();
    long ghostPixels = 0;
    long sumX = 0, sumY = 0;
    for (int y = 0; y < size.GetHeight(); ++y)
        for (int x = 0; x < size.GetWidth(); ++x)
        {
            const std::size_t at = static_cast<std::size_t>(y * size.GetWidth() + x);
            if (IsGhostYellow(ghost[at]) && !IsGhostYellow(plain[at]))
            {
                ++ghostPixels;
                sumX += x;
                sumY += y;
            }
        }
    ASSERT_GT(ghostPixels, 20) << "no yellow ghost drawn";

    // The click places the machine where the ghost stood; the tool and the template choice end.
    Send(wxEVT_LEFT_DOWN, inLine);
    Send(wxEVT_LEFT_UP, inLine);
    ASSERT_EQ(dominoes + 1, level->GetAllDominoCount());
    CTxWorldObject* placed = nullptr;
    for (long id = 1; id <= static_cast<long>(level->GetAllDominoCount()) + 1 && placed == nullptr; ++id)
        if (CTxWorldObject* domino = level->GetDomino(id); domino != nullptr && domino != standing)
            placed = domino;
    ASSERT_NE(nullptr, placed);
    const VTriple stands = CentreOf(placed);
    EXPECT_NEAR(snapped.x, stands.x, 1e-3f);
    EXPECT_NEAR(snapped.z, stands.z, 1e-3f);
    EXPECT_NEAR(aimed.y, stands.y, 1e-3f) << "standing on the ground as the aimed domino does";
    EXPECT_NE(0, placed->GetEditorCanPickUp());
    EXPECT_EQ(nullptr, frame->GetCurrentTool());
    EXPECT_EQ(nullptr, frame->GetBrowsers()->GetSelectedMachineTemplate());
    EXPECT_TRUE(frame->GetDocument().IsModified());

    // The ghost's middle lies on the placed domino's picture.
    Paint();
    const wxPoint middle(static_cast<int>(sumX / ghostPixels), static_cast<int>(sumY / ghostPixels));
    WorldPick under;
    bool onPlaced = false;
    for (int dy = -6; dy <= 6 && !onPlaced; dy += 2)
        for (int dx = -6; dx <= 6 && !onPlaced; dx += 2)
            onPlaced = view->PickWorldPoint(middle.x + dx, middle.y + dy, under) == 0 && under.object == placed;
    EXPECT_TRUE(onPlaced) << "the ghost was drawn at " << middle.x << ", " << middle.y;
}

TEST_F(MachinePlacementDisplay, AMaterialDroppedWithShiftHeldCoversTheWholeObjectWithoutShiftThePartition)
{
    auto* level = dynamic_cast<CDominoSet*>(frame->GetDocumentSet());
    ASSERT_NE(nullptr, level);
    CTxWorldObject* crate = editortest::MakeCube(video, "Crate", 5.0f, -8.0f, true);
    crate->SetName("Crate");
    level->FileWorldObject(crate, kEnvironmentKind);
    crate->Release();
    RecordObjectCreation(frame->GetEditContext(), crate);
    Paint();
    wxPoint onSecond;
    ASSERT_TRUE(
        Find([&](int, int, const WorldPick& pick) { return pick.object == crate && pick.partition == 1; }, onSecond));
    auto* target = dynamic_cast<CMainViewDropTarget*>(view->GetDropTarget());
    ASSERT_NE(nullptr, target);
    CZelVMaterial* granite =
        engine->CreateMaterial("Granite", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    CZelVMaterial* slate =
        engine->CreateMaterial("Slate", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    ASSERT_NE(nullptr, granite);
    ASSERT_NE(nullptr, slate);

    struct Case
    {
        const char* material;
        bool shift;
        CZelVMaterial* first;
        CZelVMaterial* second;
    };
    const Case cases[] = {
        {"Granite", true, granite, granite},
        {"Slate", false, granite, slate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        HoldShift(c.shift);
        ASSERT_EQ(c.shift, wxGetKeyState(WXK_SHIFT)) << "the toolkit reads the server's keyboard";
        target->PostItemDrop(ItemDrop{std::string("ZELVMATERIAL ") + c.material, onSecond.x, onSecond.y});
        wxTheApp->ProcessPendingEvents();
        HoldShift(false);
        EXPECT_EQ(c.first, PartitionMaterialOf(crate, 0));
        EXPECT_EQ(c.second, PartitionMaterialOf(crate, 1));
    }
    granite->Release();
    slate->Release();
}
