// The editor's window on the program's own X server with the OpenGL driver: mouse events handed
// to the main view select what is under them (the status bar's object pane and the world
// outline follow), a drag of a move handle moves the selection as one "Transform" that one undo
// takes back, the view's script commands raise one script window per selection, and the
// plug-in's box tool dragged out in the view creates a box; the view's drop target puts a
// dropped material on the hit partition (a pick answers the partition under the pointer, and
// "Pick Material" takes the next click's), refuses a desktop file of no known kind with a message
// and ignores foreign data; the frame carries out the context menu's document commands, and the
// level's preview picture is the view's picture of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "CEditorSidebar.h"
#include "CEditorView.h"
#include "CEditorFrameModel.h"
#include "CEditorViewport.h"
#include "CTxEditorToolBarModel.h"
#include "CScriptWindows.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "MainViewDrops.h"
#include "MainViewportFrame.h"
#include "CxImage.h"
#include "SetThumbnail.h"
#include "TxMaterial.h"
#include "TxSubdivision.h"
#include "zelVTexture.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List_Partition.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxDominoSet.h"
#include "TxButton.h"
#include "TxWorldObject.h"
#include "TxWorldObjectIterator.h"
#include "ViewportToolButtons.h"
#include "TxZelVideoModule.h"
#include "controls/wx_display_session.h"
#include "edit/EditContent.h"
#include "edit/EditOperations.h"
#include "editor_test_fixture.h"
#include "main_frame_display.h"
#include "private_x_server.h"
#include "wait_support.h"
#include "zelConsole.h"
#include "zelOGLEngine.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

using namespace editor;

namespace
{
constexpr int kObjectPaneField = 3;
constexpr int kTicked = 1;
constexpr std::uint32_t kEnvironmentKind = 0x20;
// How far from the object's picked point the handles are looked for (pixels).
constexpr int kHandleReach = 160;

VTriple PositionOf(CTxWorldObject* object)
{
    const float* m = object->GetMatrix();
    return {m[12], m[13], m[14]};
}

class MainViewportDisplay : public editortest::MainFrameDisplay
{
protected:
    MainViewportDisplay() : MainFrameDisplay("editor_main_viewport_display") {}

    // An environmental object (picked by its own model), added as a creation the frame hears of.
    CTxWorldObject* AddCrate(const char* name, float half, float centreX = 0.0f, bool split = false)
    {
        auto* level = dynamic_cast<CDominoSet*>(frame->GetDocumentSet());
        EXPECT_NE(nullptr, level);
        if (level == nullptr)
            return nullptr;
        CTxWorldObject* crate = editortest::MakeCube(video, name, half, centreX, split);
        crate->SetName(name);
        level->FileWorldObject(crate, kEnvironmentKind);
        crate->Release();
        RecordObjectCreation(frame->GetEditContext(), crate);
        return crate;
    }

    // The first client point (on a grid) where the test holds.
    bool Find(const std::function<bool(int, int)>& test, wxPoint& at, int step = 2)
    {
        const wxSize size = view->GetClientSize();
        for (int y = 20; y < size.GetHeight(); y += step)
            for (int x = 0; x < size.GetWidth(); x += step)
                if (test(x, y))
                {
                    at = wxPoint(x, y);
                    return true;
                }
        return false;
    }

    bool FindObject(CTxWorldObject* object, wxPoint& at)
    {
        return Find(
            [&](int x, int y) {
                WorldPick pick;
                return view->PickWorldPoint(x, y, pick) == 0 && pick.object == object;
            },
            at);
    }

    void Send(wxEventType type, wxPoint at, bool leftDown, bool ctrl = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = leftDown;
        event.m_controlDown = ctrl;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    void Click(wxPoint at, bool ctrl = false)
    {
        Send(wxEVT_MOTION, at, false, ctrl);
        Send(wxEVT_LEFT_DOWN, at, true, ctrl);
        Send(wxEVT_LEFT_UP, at, false, ctrl);
        // A move shows the status of what is under the pointer.
        Send(wxEVT_MOTION, at + wxPoint(1, 0), false, ctrl);
    }

    std::string ObjectPane() { return frame->GetStatusBar()->GetStatusText(kObjectPaneField).utf8_string(); }

    int OutlineTick(const char* name)
    {
        CTxTreeItem* row = frame->GetSidebar()->GetOutlineRows().FindItemInTree(name);
        return row != nullptr ? row->GetImage(1) : -1;
    }
};
} // namespace

// The level's preview picture (taken before test play) is the view's picture of the level: 128
// pixels square, kept by the level, written into its file and read back from it, the crate in
// its middle against the view's grey.
TEST_F(MainViewportDisplay, ThePreviewPictureIsTheViewsPictureOfTheLevelAndTravelsInItsFile)
{
    AddCrate("Crate", 5.0f);
    Paint();
    CTxBasicDominoSet* level = frame->GetDocumentSet();
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(nullptr, level->GetPreviewThumbnail());
    frame->GetCommands().CapturePreviewThumbnail();
    CTxMaterial* preview = level->GetPreviewThumbnail();
    ASSERT_NE(nullptr, preview);
    ASSERT_NE(nullptr, preview->GetInternalData());
    CZelVTexture* picture = preview->GetInternalData()->GetTexture(0);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(128u, picture->GetWidth());
    EXPECT_EQ(128u, picture->GetHeight());

    const std::filesystem::path file = m_root / "previewed.set";
    ASSERT_TRUE(frame->GetDocument().OnSaveDocument(file.string()));
    std::unique_ptr<CxImage> read = LoadSetThumbnail(file.string());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(128u, read->GetWidth());
    EXPECT_EQ(128u, read->GetHeight());
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    read->GetPixelColor(2, 2, r, g, b, a);
    EXPECT_NEAR(153, g, 8) << "the view's grey in a corner";
    read->GetPixelColor(64, 64, r, g, b, a);
    EXPECT_GT(std::abs(153 - static_cast<int>(g)), 8) << "the crate in the middle";
}

// The frame carries out the context menu's document commands, and the menu shows what they set.
TEST_F(MainViewportDisplay, TheFrameCarriesOutTheContextMenusCommandsAndTheMenuShowsTheirTexts)
{
    CTxWorldObject* crate = AddCrate("Crate", 5.0f);
    Paint();
    wxPoint onCrate;
    ASSERT_TRUE(FindObject(crate, onCrate));
    Click(onCrate);
    ASSERT_EQ(crate, GetFocusObject());
    m_ui->QueuePromptAnswer("Big crate");
    frame->RunCommand(233);
    EXPECT_STREQ("Big crate", crate->GetDisplayName().GetString());
    m_ui->QueuePromptAnswer("Holds the ball");
    frame->RunCommand(231);
    EXPECT_STREQ("Holds the ball", crate->GetSummaryInfo().GetString());

    const std::vector<ContextMenuItem> menu = view->GetEditing()->BuildMenu();
    ASSERT_FALSE(menu.empty());
    ASSERT_TRUE(menu[0].popup);
    std::vector<std::string> texts;
    for (const ContextMenuItem& item : menu[0].items)
        texts.push_back(item.text);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Change Display &Name (Big crate)"));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Change &Summary Info"));
}

TEST_F(MainViewportDisplay, AClickSelectsWhatIsUnderItAndTheStatusAndOutlineFollow)
{
    CTxWorldObject* crate = AddCrate("Crate", 5.0f, -8.0f);
    CTxWorldObject* barrel = AddCrate("Barrel", 3.0f, 10.0f);
    Paint();
    wxPoint onCrate, onBarrel;
    ASSERT_TRUE(FindObject(crate, onCrate)) << "the crate is nowhere in the view";
    ASSERT_TRUE(FindObject(barrel, onBarrel)) << "the barrel is nowhere in the view";
    EXPECT_EQ(0, OutlineTick("Crate"));

    Click(onCrate);
    EXPECT_NE(0, crate->IsSelected());
    EXPECT_EQ(crate, GetFocusObject());
    EXPECT_EQ("Crate", ObjectPane());
    EXPECT_EQ("Selection", frame->GetDocument().GetUndoName());
    EXPECT_EQ(kTicked, OutlineTick("Crate"));
    // The hover is what in-editor play hands the level with every move.
    EXPECT_EQ(crate, frame->GetCommands().GetContextObject());

    // A plain click elsewhere replaces the selection and the ticks follow.
    Click(onBarrel);
    EXPECT_EQ(0, crate->IsSelected());
    EXPECT_NE(0, barrel->IsSelected());
    EXPECT_EQ("Barrel", ObjectPane());
    EXPECT_EQ(0, OutlineTick("Crate"));
    EXPECT_EQ(kTicked, OutlineTick("Barrel"));

    // Ctrl adds the crate; a click on nothing empties the selection and the ticks go.
    Click(onCrate, true);
    EXPECT_NE(0, crate->IsSelected());
    EXPECT_NE(0, barrel->IsSelected());
    wxPoint empty;
    ASSERT_TRUE(Find(
        [&](int x, int y) {
            WorldPick pick;
            view->PickWorldPoint(x, y, pick);
            return pick.object == nullptr;
        },
        empty, 16));
    Click(empty);
    EXPECT_EQ(0, crate->IsSelected());
    EXPECT_EQ(0, barrel->IsSelected());
    EXPECT_EQ(0, OutlineTick("Crate"));
    EXPECT_EQ(0, OutlineTick("Barrel"));
}

TEST_F(MainViewportDisplay, AMoveHandleDragMovesTheSelectionAsOneTransformThatOneUndoTakesBack)
{
    CTxWorldObject* crate = AddCrate("Crate", 4.0f);
    Paint();
    wxPoint onCrate;
    ASSERT_TRUE(FindObject(crate, onCrate));
    Click(onCrate);
    ASSERT_EQ(crate, GetFocusObject());
    Paint();

    CEditorViewport* viewport = view->GetActiveViewport();
    ASSERT_NE(nullptr, viewport);
    wxPoint handle;
    int zone = kZoneNone;
    ASSERT_TRUE(Find(
        [&](int x, int y) {
            if (std::abs(x - onCrate.x) > kHandleReach || std::abs(y - onCrate.y) > kHandleReach)
                return false;
            zone = viewport->HitTestHandles(x, y);
            return zone >= kZoneMoveX && zone <= kZoneMoveZ;
        },
        handle, 1))
        << "no move handle shows on the focus object";

    const VTriple start = PositionOf(crate);
    Send(wxEVT_MOTION, handle, false);
    Send(wxEVT_LEFT_DOWN, handle, true);
    wxPoint at = handle;
    for (int step = 0; step < 8; ++step)
    {
        at += wxPoint(6, -4);
        Send(wxEVT_MOTION, at, true);
    }
    ASSERT_EQ(kDragHandle, viewport->GetDragState());
    const VTriple moved = viewport->GetDragTranslation();
    EXPECT_EQ("Selection", frame->GetDocument().GetUndoName()) << "a preview records nothing";
    Send(wxEVT_LEFT_UP, at, false);

    // Along the handle's one axis, by the drag's amount.
    const float along = zone == kZoneMoveX ? moved.x : zone == kZoneMoveY ? moved.y : moved.z;
    EXPECT_GT(std::fabs(along), 0.01f);
    const VTriple end = PositionOf(crate);
    EXPECT_NEAR(start.x + moved.x, end.x, 1e-3f);
    EXPECT_NEAR(start.y + moved.y, end.y, 1e-3f);
    EXPECT_NEAR(start.z + moved.z, end.z, 1e-3f);
    EXPECT_EQ("Transform", frame->GetDocument().GetUndoName());

    frame->GetDocument().Undo();
    const VTriple back = PositionOf(crate);
    EXPECT_NEAR(start.x, back.x, 1e-4f);
    EXPECT_NEAR(start.y, back.y, 1e-4f);
    EXPECT_NEAR(start.z, back.z, 1e-4f);
    EXPECT_EQ("Selection", frame->GetDocument().GetUndoName());
}

TEST_F(MainViewportDisplay, TheViewsScriptCommandsRaiseOneEditorPerSelection)
{
    CTxWorldObject* crate = AddCrate("Crate", 5.0f, -8.0f);
    CTxWorldObject* barrel = AddCrate("Barrel", 3.0f, 10.0f);
    Paint();
    wxPoint onCrate, onBarrel;
    ASSERT_TRUE(FindObject(crate, onCrate));
    ASSERT_TRUE(FindObject(barrel, onBarrel));
    Click(onCrate);
    Click(onBarrel, true);
    ASSERT_NE(0, crate->IsSelected());
    ASSERT_NE(0, barrel->IsSelected());

    // The context menu offers the selection's scripts; the command twice raises one window.
    bool offered = false;
    for (const ContextMenuItem& item : view->GetEditing()->BuildMenu())
        offered |= item.command == kCmdEditSelectedScripts;
    EXPECT_TRUE(offered);
    CLuaScriptEditorList& editors = frame->GetScriptWindows().GetEditors();
    frame->RunCommand(kCmdEditSelectedScripts);
    EXPECT_EQ(1u, editors.GetWindowCount());
    frame->RunCommand(kCmdEditSelectedScripts);
    EXPECT_EQ(1u, editors.GetWindowCount());
    // The focus object's own script is another window.
    frame->RunCommand(kCmdEditFocusScript);
    EXPECT_EQ(2u, editors.GetWindowCount());

    // "Ruler" makes the frame's ruler the current tool.
    frame->RunCommand(kCmdRuler);
    EXPECT_NE(nullptr, dynamic_cast<CRulerTool*>(frame->GetFrameModel().GetCurrentTool()));
}

TEST_F(MainViewportDisplay, TheBoxToolDraggedInTheViewCreatesABox)
{
    // The plug-in's set-mode bars are there, "Shapes" with its box tool among them.
    CEditorFrameModel& model = frame->GetFrameModel();
    std::uint32_t boxCommand = 0;
    for (CTxEditorToolBarModel* bar : model.GetShownToolbars())
        for (const TxToolbarEntry& entry : bar->GetEntries())
            if (CTxButton* button = bar->GetButtonByCommand(entry.command);
                button != nullptr && std::string(button->GetToolTip().GetString()) == "Add a box to the domino set")
                boxCommand = entry.command;
    ASSERT_NE(0u, boxCommand) << "no box tool on the shown toolbars";
    frame->RunCommand(boxCommand);
    ASSERT_NE(nullptr, model.GetCurrentTool());

    // Press on the ground, drag the base out, release, raise the height, and click.
    wxPoint ground;
    const wxSize size = view->GetClientSize();
    ASSERT_TRUE(Find(
        [&](int x, int y) {
            WorldPick pick;
            return x > size.GetWidth() / 3 && y > size.GetHeight() / 2 && view->PickWorldPoint(x, y, pick) == 0 &&
                   pick.object == nullptr;
        },
        ground, 8));
    CTxBasicDominoSet* level = frame->GetDocumentSet();
    const auto shapes = [&] {
        int count = 0;
        CTxWorldObjectIterator iterator;
        for (CTxWorldObject* object = level->GetFirstObject(0x2u, iterator); object != nullptr;
             object = level->GetNextObject(iterator))
            ++count;
        return count;
    };
    const int before = shapes();
    Send(wxEVT_MOTION, ground, false);
    Send(wxEVT_LEFT_DOWN, ground, true);
    wxPoint at = ground;
    for (int step = 0; step < 6; ++step)
    {
        at += wxPoint(10, 6);
        Send(wxEVT_MOTION, at, true);
    }
    Send(wxEVT_LEFT_UP, at, false);
    for (int step = 0; step < 6; ++step)
    {
        at += wxPoint(0, -8);
        Send(wxEVT_MOTION, at, false);
    }
    Send(wxEVT_LEFT_DOWN, at, true);
    Send(wxEVT_LEFT_UP, at, false);
    EXPECT_EQ(before + 1, shapes());
    EXPECT_EQ(0u, frame->GetDocument().GetUndoName().find("Create 'Box")) << frame->GetDocument().GetUndoName();
}

TEST_F(MainViewportDisplay, TheViewsDropTargetPutsADroppedMaterialOnTheHitPartitionAndIgnoresForeignData)
{
    CTxWorldObject* crate = AddCrate("Crate", 5.0f, -8.0f);
    Paint();
    wxPoint onCrate;
    ASSERT_TRUE(FindObject(crate, onCrate));
    auto* target = dynamic_cast<CMainViewDropTarget*>(view->GetDropTarget());
    ASSERT_NE(nullptr, target) << "the view takes the editor's drops";
    CZelVMaterial* granite =
        engine->CreateMaterial("Granite", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    ASSERT_NE(nullptr, granite);
    const auto material = [&] {
        CTxModelSubdivisionInfo part(crate);
        return part.IsValid() != 0 ? part.GetMaterial() : nullptr;
    };
    ASSERT_EQ(nullptr, material());

    // Bytes that name no live thumbnail, texts without a known tag and unknown names change nothing.
    EXPECT_EQ(wxDragNone, target->DropItemPayload({1, 2, 3, 4}, onCrate.x, onCrate.y, wxDragCopy));
    for (const char* text : {"PICTURE Granite", "ZELVMATERIAL ", "ZELVMATERIAL Nowhere", "TXMACHINETEMPLATE Nowhere"})
        target->PostItemDrop(ItemDrop{text, onCrate.x, onCrate.y});
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(nullptr, material());

    // The tag matches without regard to case; the material lands once the drop has ended.
    target->PostItemDrop(ItemDrop{"zelvmaterial Granite", onCrate.x, onCrate.y});
    EXPECT_EQ(nullptr, material());
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(granite, material());
    EXPECT_TRUE(frame->GetDocument().IsModified());
    granite->Release();

    // A desktop file of no known kind is refused once however often the shell names it, and the
    // working directory stays where it was.
    const std::filesystem::path notes = m_root / "notes.txt";
    std::ofstream(notes) << "plain words";
    const std::filesystem::path before = std::filesystem::current_path();
    const std::size_t calls = m_ui->GetCalls().size();
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    wxArrayString files;
    files.Add(wxString::FromUTF8(notes.string()));
    files.Add(wxString::FromUTF8(notes.string()));
    EXPECT_FALSE(target->OnDropFiles(onCrate.x, onCrate.y, files));
    ASSERT_EQ(calls + 1, m_ui->GetCalls().size());
    EXPECT_EQ("The file type for '" + notes.string() + "' could not be determined. This file will not be imported.",
              m_ui->GetCalls().back().text);
    EXPECT_EQ(before, std::filesystem::current_path());
}

TEST_F(MainViewportDisplay, APickAnswersThePartitionUnderThePointerAndTheMaterialPickAndDropActOnIt)
{
    // The crate's first three faces in one partition, the other three in a second.
    CTxWorldObject* crate = AddCrate("Crate", 5.0f, -8.0f, true);
    Paint();
    const auto onPartition = [&](int partition, wxPoint& at) {
        return Find(
            [&](int x, int y) {
                WorldPick pick;
                return view->PickWorldPoint(x, y, pick) == 0 && pick.object == crate && pick.partition == partition;
            },
            at);
    };
    wxPoint onFirst;
    wxPoint onSecond;
    ASSERT_TRUE(onPartition(0, onFirst));
    ASSERT_TRUE(onPartition(1, onSecond));

    // A material dropped without Shift lands on the partition under the drop alone.
    CZelVMaterial* granite =
        engine->CreateMaterial("Granite", zelVideoNamespace::ZEL_MATERIAL_NONE, nullptr, 0, 0, nullptr);
    ASSERT_NE(nullptr, granite);
    auto* target = dynamic_cast<CMainViewDropTarget*>(view->GetDropTarget());
    ASSERT_NE(nullptr, target);
    target->PostItemDrop(ItemDrop{"ZELVMATERIAL Granite", onSecond.x, onSecond.y});
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(nullptr, PartitionMaterialOf(crate, 0));
    EXPECT_EQ(granite, PartitionMaterialOf(crate, 1));

    // The material pick reads the partition under the pointer.
    EXPECT_EQ(granite, view->PickMaterialAt(onSecond.x, onSecond.y));
    EXPECT_EQ(nullptr, view->PickMaterialAt(onFirst.x, onFirst.y));

    // "Pick Material" makes the next click take the material instead of selecting, once.
    frame->RunCommand(kCmdPickMaterial);
    EXPECT_TRUE(frame->IsPickMaterialMode());
    Click(onSecond);
    EXPECT_FALSE(frame->IsPickMaterialMode());
    EXPECT_EQ(0, crate->IsSelected()) << "the click picked a material and selected nothing";
    Click(onSecond);
    EXPECT_NE(0, crate->IsSelected());
    granite->Release();
}

namespace
{
// The index count of each of the part's partitions, smallest first.
std::vector<ZELDWORD> PartitionSizes(CZelVModel* model, const char* name)
{
    std::vector<ZELDWORD> sizes;
    if (CZelVSubdivisionInfo* part = model->GetSubdivision(name))
        for (ZELDWORD i = 0; i < part->GetPartitionCount(); ++i)
            sizes.push_back(part->GetPartition(i)->GetEnd() - part->GetPartition(i)->GetStart());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}
} // namespace

TEST_F(MainViewportDisplay, HidingAFaceOfATwoSidedObjectTakesOnlyThatSideIntoItsHiddenCompanion)
{
    auto* level = dynamic_cast<CDominoSet*>(frame->GetDocumentSet());
    ASSERT_NE(nullptr, level);
    CZelVModel* model = level->GetModel();
    ASSERT_NE(nullptr, model);
    // A two-sided square of two triangles in the level's own model, as a level's scenery is.
    const float half = 6.0f;
    TXVtx3 corners[4] = {{{-half, 0, -half}, {0, 1, 0}, 0, 0, {0.8f, 0.8f, 0.8f, 1}},
                         {{-half, 0, half}, {0, 1, 0}, 0, 1, {0.8f, 0.8f, 0.8f, 1}},
                         {{half, 0, half}, {0, 1, 0}, 1, 1, {0.8f, 0.8f, 0.8f, 1}},
                         {{half, 0, -half}, {0, 1, 0}, 1, 0, {0.8f, 0.8f, 0.8f, 1}}};
    unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
    CTxModelSubdivisionInfo twoSided(model, "Slab");
    twoSided.SetCullState(TXCULL_NONE);
    video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 4, corners, 6, indices, "Slab", &twoSided);
    CTxWorldObject* slab = level->AddShape("Slab", -1);
    ASSERT_NE(nullptr, slab);
    slab->Select(1);
    Paint();

    frame->RunCommand(kCmdHideFaces);
    auto* tool = dynamic_cast<CHideFacesTool*>(frame->GetCurrentTool());
    ASSERT_NE(nullptr, tool);
    EXPECT_FALSE(tool->IsDeleting());
    ASSERT_EQ(std::vector<const CTxWorldObject*>{slab}, tool->GetObjects());
    EXPECT_EQ((std::vector<ZELDWORD>{6, 6}), PartitionSizes(model, "Slab")) << "each side a partition of its own";
    EXPECT_EQ(0, frame->GetDocument().GetUndoCount());
    EXPECT_TRUE(frame->GetDocument().IsModified());
    Paint();

    // A press over empty space hides nothing.
    wxPoint empty;
    ASSERT_TRUE(Find(
        [&](int x, int y) {
            WorldPick pick;
            return y > view->GetClientSize().GetHeight() / 2 && view->PickWorldPoint(x, y, pick) == 0 &&
                   pick.object == nullptr;
        },
        empty));
    Send(wxEVT_MOTION, empty, false);
    EXPECT_FALSE(tool->IsHovering());
    Send(wxEVT_LEFT_DOWN, empty, true);
    Send(wxEVT_LEFT_UP, empty, false);
    EXPECT_EQ((std::vector<ZELDWORD>{6, 6}), PartitionSizes(model, "Slab"));

    // The face under the pointer goes: one triangle of the side in view, kept in the companion.
    wxPoint onSlab;
    ASSERT_TRUE(FindObject(slab, onSlab));
    Send(wxEVT_MOTION, onSlab, false);
    EXPECT_TRUE(tool->IsHovering());
    Send(wxEVT_LEFT_DOWN, onSlab, true);
    Send(wxEVT_LEFT_UP, onSlab, false);
    EXPECT_FALSE(tool->IsHovering());
    EXPECT_EQ((std::vector<ZELDWORD>{3, 6}), PartitionSizes(model, "Slab"));
    ASSERT_NE(nullptr, model->GetSubdivision("Slab_Hidden"));
    CTxWorldObject* companion = level->GetObject("Slab_Hidden", nullptr, 0x7BA22AEu);
    ASSERT_NE(nullptr, companion);
    ASSERT_NE(nullptr, companion->GetProperty("Visible"));
    EXPECT_EQ(0, companion->GetProperty("Visible")->GetBool());
    EXPECT_EQ(0, frame->GetDocument().GetUndoCount());

    // Delete Faces drops the next face without a copy.
    frame->SelectTool(nullptr);
    frame->RunCommand(kCmdDeleteFaces);
    ASSERT_EQ(tool, frame->GetCurrentTool());
    EXPECT_TRUE(tool->IsDeleting());
    const std::size_t keptParts = model->GetSubdivision("Slab_Hidden")->GetPartitionCount();
    Paint();
    ASSERT_TRUE(FindObject(slab, onSlab));
    Send(wxEVT_MOTION, onSlab, false);
    Send(wxEVT_LEFT_DOWN, onSlab, true);
    Send(wxEVT_LEFT_UP, onSlab, false);
    const std::vector<ZELDWORD> left = PartitionSizes(model, "Slab");
    EXPECT_EQ(9u - 3u, std::accumulate(left.begin(), left.end(), 0u));
    EXPECT_EQ(keptParts, model->GetSubdivision("Slab_Hidden")->GetPartitionCount());
    frame->SelectTool(nullptr);
}
