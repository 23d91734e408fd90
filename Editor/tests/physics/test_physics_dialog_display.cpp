// The physics configuration dialog on a real X server through the OpenGL driver, opened as the
// edit operations open it: a left drag handed to the render window across the faces of an
// immobile floor marks them as collision faces, and OK stores them in the floor's face volume; an
// immobile object without faces is named to the user and the dialog still opens.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>

#include "private_x_server.h"
#include "CScriptedEditorUi.h"
#include "CWxPhysicsDlg.h"
#include "CWxRenderWindow.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxVolume.h"
#include "TxWorldObject.h"
#include "TxZelVideoModule.h"
#include "controls/wx_display_session.h"
#include "zelOGLEngine.h"
#include "zelVideoInit.h"

using namespace editor;

namespace
{
// Generous bound on the toolkit's work until the canvas is on screen.
constexpr int kMaxYields = 2000;
constexpr int kScanStep = 6;
constexpr int kDragSteps = 24;

// A floor of two faces: x from -4 to 0 on the ground and from 0 to 4 raised by 0.5, z from -3 to 3.
CTxWorldObject* AddFloor(CTxBasicDominoSet& set)
{
    CTxVideoModule* video = TumbleMgr_GetVideoModule();
    auto* object = new CTxWorldObject();
    object->SetName("Floor");
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    const auto vertex = [](float x, float y, float z) { return TXVtx3{{x, y, z}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}; };
    std::vector<TXVtx3> v = {vertex(-4, 0, -3),   vertex(-4, 0, 3),   vertex(0, 0, -3),    vertex(0, 0, 3),
                             vertex(0, 0.5f, -3), vertex(0, 0.5f, 3), vertex(4, 0.5f, -3), vertex(4, 0.5f, 3)};
    unsigned short indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, v.data(), 12, indices, "Floor", nullptr);
    object->SetModel(static_cast<CZelVModel*>(model), 1);
    object->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    set.AddWorldObject(object, 0);
    object->Release();
    return object;
}

class PhysicsDialogDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_physics_dialog_display"));
        auto ui = std::make_unique<CScriptedEditorUi>();
        scripted = ui.get();
        SetEditorUi(std::move(ui));
        zelVideoInit();
        engine = new CZelVOpenGLEngine();
        video = new CTxZelVideoModule(engine);
        TumbleMgr_SetVideoModule(video);
        set = new CTxBasicDominoSet();
        floor = AddFloor(*set);
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(900, 700));
        frame->Show();
    }

    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        session.Stop();
        if (set != nullptr)
            set->Release();
        TumbleMgr_SetVideoModule(nullptr);
        if (video != nullptr)
            video->Release();
        if (engine != nullptr)
        {
            engine->Destroy();
            engine->Release();
        }
        zelVideoDestroy();
        SetEditorUi(nullptr);
    }

    static void Mouse(CWxRenderWindow& canvas, wxEventType type, wxPoint at, bool leftHeld)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(leftHeld);
        event.SetEventObject(&canvas);
        canvas.GetEventHandler()->ProcessEvent(event);
    }

    // Runs inside the dialog's modal loop: finds a pixel over each face, drags across them and
    // presses OK (Cancel when the dialog did not come up as expected).
    void Drive(CWxPhysicsDlg& dialog)
    {
        CWxRenderWindow& canvas = *dialog.GetRenderWindow();
        for (int i = 0; i < kMaxYields && !canvas.IsShownOnScreen(); ++i)
            wxYield();
        canvas.Refresh(false);
        canvas.Update();
        wxYield();
        CPhysicsDialogModel& model = dialog.GetModel();
        CEditorPhysicsViewport& view = dialog.GetViewport();
        ASSERT_EQ(1, model.GetSubdivisionCount());
        ASSERT_EQ(1u, model.GetSubdivision(0)->volumes.size()) << "the floor is given its face volume";
        faces = dynamic_cast<CTxPolyVolume*>(model.GetSubdivision(0)->volumes[0]);
        ASSERT_NE(nullptr, faces);
        ASSERT_EQ(2u, faces->GetFaceCount());

        std::vector<wxPoint> onFace;
        std::set<TxFace*> seen;
        const wxSize size = canvas.GetClientSize();
        for (int y = kScanStep; y < size.GetHeight() && onFace.size() < 2; y += kScanStep)
            for (int x = kScanStep; x < size.GetWidth() && onFace.size() < 2; x += kScanStep)
            {
                Mouse(canvas, wxEVT_MOTION, wxPoint(x, y), false);
                TxFace* face = view.GetHoverFace();
                if (face != nullptr && view.GetHover().collider == faces && seen.insert(face).second)
                    onFace.push_back(wxPoint(x, y));
            }
        ASSERT_EQ(2u, onFace.size()) << "both faces are in view";

        // A click selects the face volume; its faces start cleared.
        Mouse(canvas, wxEVT_MOTION, onFace[0], false);
        Mouse(canvas, wxEVT_LEFT_DOWN, onFace[0], true);
        Mouse(canvas, wxEVT_LEFT_UP, onFace[0], false);
        ASSERT_EQ(faces, model.GetSelectedCollider());
        dialog.RunCommand(kCmdClearAllFaces);
        ASSERT_EQ(0u, faces->GetCollisionFaceCount());

        Mouse(canvas, wxEVT_LEFT_DOWN, onFace[0], true);
        for (int step = 1; step <= kDragSteps; ++step)
        {
            const wxPoint at(onFace[0].x + (onFace[1].x - onFace[0].x) * step / kDragSteps,
                             onFace[0].y + (onFace[1].y - onFace[0].y) * step / kDragSteps);
            Mouse(canvas, wxEVT_MOTION, at, true);
        }
        Mouse(canvas, wxEVT_LEFT_UP, onFace[1], false);
        EXPECT_EQ(2u, faces->GetCollisionFaceCount()) << "both faces crossed are marked";
        painted = faces->GetCollisionFaceCount();
    }

    // Presses the button of the open physics dialog once the modal loop runs.
    void PressLater(int button, bool& pressed)
    {
        frame->CallAfter([button, &pressed] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CWxPhysicsDlg*>(window); dialog != nullptr && !pressed)
                {
                    pressed = true;
                    wxCommandEvent click(wxEVT_BUTTON, button);
                    click.SetEventObject(dialog->FindWindow(button));
                    dialog->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
                }
        });
    }

    PrivateXServer xserver;
    editortest::WxDisplaySession session;
    CScriptedEditorUi* scripted = nullptr;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CTxBasicDominoSet* set = nullptr;
    CTxWorldObject* floor = nullptr;
    wxFrame* frame = nullptr;
    CTxPolyVolume* faces = nullptr;
    std::uint32_t painted = 0;
};

TEST_F(PhysicsDialogDisplay, ALeftDragMarksTheFloorsFacesOkStoresThemAndAnObjectWithoutFacesIsNamed)
{
    CScriptedDialogOpener others;
    CPhysicsDialogOpener opener(frame, engine, others);
    bool drove = false;
    frame->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CWxPhysicsDlg*>(window); dialog != nullptr && !drove)
            {
                drove = true;
                Drive(*dialog);
                const int button = painted == 2u ? wxID_OK : wxID_CANCEL;
                wxCommandEvent click(wxEVT_BUTTON, button);
                click.SetEventObject(dialog->FindWindow(button));
                dialog->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
            }
    });
    const bool applied = opener.RunPhysicsConfiguration(set, {floor}, "Floor");
    ASSERT_TRUE(drove);
    ASSERT_TRUE(applied);
    EXPECT_EQ(TX_BODY_IMMOBILE, floor->GetPhysicsBodyType());
    ASSERT_EQ(1, floor->GetPhysicsVolumeCount());
    auto* stored = dynamic_cast<CTxPolyVolume*>(floor->GetPhysicsVolume(0));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2u, stored->GetCollisionFaceCount()) << "OK stores the painted faces in the level";

    // An immobile object without faces is named to the user and gets no face volume.
    auto* bare = new CTxWorldObject();
    bare->SetName("Bare");
    bare->SetPhysicsBodyType(TX_BODY_IMMOBILE, 0);
    set->AddWorldObject(bare, 0);
    bare->Release();
    scripted->QueueMessageAnswer(EMsgAnswer::Ok);
    bool pressed = false;
    PressLater(wxID_OK, pressed);
    EXPECT_TRUE(opener.RunPhysicsConfiguration(set, {bare, floor}, "Bare"));
    EXPECT_TRUE(pressed);
    ASSERT_EQ(1u, scripted->GetCalls().size());
    EXPECT_NE(std::string::npos, scripted->GetCalls()[0].text.find("'Bare'")) << scripted->GetCalls()[0].text;
    EXPECT_EQ(0, bare->GetPhysicsVolumeCount());
    ASSERT_EQ(1, floor->GetPhysicsVolumeCount()) << "the other object keeps its face volume";
    stored = dynamic_cast<CTxPolyVolume*>(floor->GetPhysicsVolume(0));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(2u, stored->GetCollisionFaceCount()) << "and its faces, shown unchanged";
}

} // namespace
