// The level sheet's toy box page on an X server of the program's own through the OpenGL driver,
// over a tiny level with two toys: the grid draws one tile per toy (read back from the window
// after the swap), a machine dropped on the grid joins the level as a new selected toy and gets a
// tile, "&Delete Toy" takes a toy out of the level and empties the boxes, and what was typed for
// a toy left behind is written at OK.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/frame.h>

#include "CDominoSetPropertiesDlg.h"
#include "CTxMachineThumbRenderWnd.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"
#include "ThumbDrag.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxMachine.h"
#include "TxWorldObjectGroup.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "editor_test_fixture.h"
#include "private_x_server.h"
#include "thumb_fakes.h"
#include "toy_box_clicks.h"
#include "zelOGLEngine.h"

// Last: the X headers' macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace editor;

namespace
{

// Generous bound on the toolkit's work until the grid is on screen with its size.
constexpr int kMaxYields = 2000;
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class ToyBoxDisplay : public editortest::EditorTest, public ILevelSheetHost
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Pixels are read back from the window: on the program's own server no other program's
        // window can cover it.
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_toy_box_display"));
        graphics.Start(editortest::DisplayEngine::CoreModule::Installed);
        engine = graphics.Engine();
        video = graphics.Video();
        level = new CTxBasicDominoSet();
        host.level = level;
        ramp = AddToy("Ramp", 3);
        gear = AddToy("Gear", 2);
        // The browsers' machine: an empty template of a library the host lists.
        library = new CTxMachineTemplateSet("Library");
        CTxMachineTemplate* catapult =
            library->AddMachineTemplate("Catapult", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, catapult);
        catapult->SetCategory(CZelString("Throwers"));
        library->AddMachineCategory("Throwers");
        host.setPacks.push_back(library);
        host.open[int(EThumbKind::Machine)]["Throwers"] = 1;
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(900, 700));
        frame->Show();
    }

    void TearDown() override
    {
        delete sheet;
        machines.reset();
        if (frame != nullptr)
            frame->Destroy();
        session.Stop();
        if (level != nullptr)
            level->Release();
        if (library != nullptr)
            library->Release();
        graphics.Stop();
        EditorTest::TearDown();
    }

    CTxBasicDominoSet* GetActiveDominoSet() override { return level; }
    CEditorDoc* GetActiveDocument() override { return nullptr; }

    // A toy of an empty group (its template has no parts: the tile shows the grey background).
    CTxToyBoxItem* AddToy(const char* name, ZELDWORD quantity)
    {
        auto* group = new CTxWorldObjectGroup();
        CTxToyBoxItem* item = level->AddToyBoxItem(group, kIdentity);
        group->Release();
        item->SetName(name);
        item->SetQuantity(quantity);
        return item;
    }

    // The sheet on its toy box page, the grid on screen with its size.
    void OpenToyBox()
    {
        sheet = new CDominoSetPropertiesDlg(*this, host, engine);
        ASSERT_TRUE(sheet->CreateSheet(frame));
        sheet->Open(&sheet->GetToyBoxPage());
        CWxThumbWindow* grid = Toys().GetThumbWindow();
        ASSERT_NE(nullptr, grid);
        for (int i = 0; i < kMaxYields &&
                        !(grid->GetCanvas().IsShownOnScreen() && grid->GetCanvas().GetClientSize().GetWidth() > 0);
             ++i)
            wxYield();
        wxYield();
        ASSERT_TRUE(grid->GetCanvas().IsShownOnScreen());
    }

    CToyBoxDlg& Toys() { return sheet->GetToyBoxPage(); }

    // How many toys' tiles are drawn (not black in their middle) after a fresh frame; every tile
    // is in view and the gap right of the first tile is the black background.
    int DrawnTiles()
    {
        CWxThumbWindow& grid = *Toys().GetThumbWindow();
        CTxThumbRenderWnd& thumbs = grid.GetThumbs();
        thumbs.RebuildLayout();
        if (!grid.RenderNow())
            return -1;
        Display* display = static_cast<Display*>(grid.GetCanvas().GetDevice());
        XSync(display, False);
        const wxSize size = grid.GetCanvas().GetClientSize();
        XImage* image = XGetImage(display, grid.GetCanvas().GetXWindow(), 0, 0, unsigned(size.GetWidth()),
                                  unsigned(size.GetHeight()), AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        int drawn = 0;
        const CTxRenderThumbnail* first = thumbs.GetFirstThumbnail();
        for (const CTxRenderCategory* category : thumbs.GetCategoryList())
            for (const auto& tile : category->GetThumbnails())
            {
                const int x = (tile->rect.left + tile->rect.right) / 2;
                const int y =
                    (tile->rect.top + tile->rect.bottom - thumbs.GetLabelBand()) / 2 - thumbs.GetScrollPosition();
                EXPECT_LT(y, size.GetHeight()) << "every tile is in view";
                if (y < size.GetHeight() && (XGetPixel(image, x, y) & 0xFFFFFFu) != 0)
                    ++drawn;
            }
        if (first != nullptr && first->rect.right + 2 < size.GetWidth())
        {
            EXPECT_EQ(0u,
                      XGetPixel(image, first->rect.right + 2, (first->rect.top + first->rect.bottom) / 2) & 0xFFFFFFu)
                << "the background right of the first tile";
        }
        XDestroyImage(image);
        return drawn;
    }

    // What the toolkit's drop target hands the grid when a machine thumbnail of the browsers is
    // dropped on it.
    void DropMachine()
    {
        machines = std::make_unique<CTxMachineThumbRenderWnd>(machineParent, host, true);
        machines->OnSize(300, 600);
        machines->RebuildLayout();
        ASSERT_NE(nullptr, machines->GetFirstThumbnail());
        ThumbDropData data;
        data.payload = EncodeThumbDrag(*machines->GetFirstThumbnail());
        Toys().GetThumbWindow()->GetThumbs().OnDrop(data, 20, 20);
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CTxBasicDominoSet* level = nullptr;
    CTxMachineTemplateSet* library = nullptr;
    thumbtest::FakeHost host;
    thumbtest::RecordingParent machineParent;
    std::unique_ptr<CTxMachineThumbRenderWnd> machines;
    wxFrame* frame = nullptr;
    CDominoSetPropertiesDlg* sheet = nullptr;
    CTxToyBoxItem* ramp = nullptr;
    CTxToyBoxItem* gear = nullptr;
};

TEST_F(ToyBoxDisplay, TheGridShowsTheToysAndAddsAndDeletesReachTheLevel)
{
    OpenToyBox();
    EXPECT_EQ(2, DrawnTiles());
    EXPECT_EQ(ramp, Toys().GetList().GetSelectedToyBoxItem()) << "the first toy is selected when the grid is made";
    EXPECT_EQ("Ramp", Toys().ReadBoxes().name);

    editortest::ClickToy(Toys(), gear);
    ASSERT_EQ(gear, Toys().GetShownItem());
    ToyBoxFields typed = Toys().ReadBoxes();
    EXPECT_EQ("2", typed.quantity);
    typed.quantity = "9";
    Toys().ShowBoxes(typed);

    DropMachine();
    ASSERT_EQ(3u, level->GetToyBoxItemCount()) << "the dropped machine is a toy of the level";
    CTxToyBoxItem* made = level->GetToyBoxItem(2);
    EXPECT_STREQ("Toy_0001", made->GetName());
    EXPECT_EQ(made, Toys().GetList().GetSelectedToyBoxItem()) << "the new toy is selected";
    EXPECT_EQ("Toy_0001", Toys().ReadBoxes().name);
    EXPECT_EQ(1u, Toys().GetEdits().GetQuantityCount()) << "the gear's typed quantity is held";
    EXPECT_EQ(3, DrawnTiles());

    editortest::DeleteToy(Toys(), made);
    ASSERT_EQ(2u, level->GetToyBoxItemCount()) << "the deleted toy leaves the level at once";
    EXPECT_EQ(nullptr, Toys().GetList().GetSelectedToyBoxItem());
    EXPECT_EQ(ToyBoxFields{}, Toys().ReadBoxes()) << "nothing selected: empty boxes";
    EXPECT_EQ(2, DrawnTiles());

    sheet->OnOK();
    EXPECT_EQ(9u, gear->GetQuantity()) << "the held quantity is written at OK";
    EXPECT_EQ(3u, ramp->GetQuantity());
}

} // namespace
