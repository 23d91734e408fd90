// The managers' windows on the test command's X server through the OpenGL driver: the material
// editor's sphere preview of a red material reads back red at its centre and blends with the
// black background after opacity 50 and Update; a content manager over a domino set's libraries
// hides "Categories", offers no menu and keeps its size keys; a preview window closed and shown
// again paints into a new render window; the checkpoint preview draws a small level from the
// checkpoint's camera under the game's frame, within a bounded wait, and the soft-shadow preview
// draws nothing of it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "CContentManagerDlg.h"
#include "CMaterialEditorDlg.h"
#include "CPreviewDlgs.h"
#include "CTxCodeEditCtrl.h"
#include "CWxRenderWindow.h"
#include "CWxThumbWindow.h"
#include "ThumbDrag.h"
#include "TumbleMgr.h"
#include "TxCheckpoint.h"
#include "TxDominoSet.h"
#include "TxMatrix.h"
#include "levelfile/level_file_fixture.h"
#include "zelMemory.h"
#include "TxMachine.h"
#include "TxMaterial.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "private_x_server.h"
#include "editor_test_fixture.h"
#include "thumb_fakes.h"
#include "wait_support.h"
#include "zelOGLEngine.h"
#include "zelVMaterial.h"

// Last: the X headers' macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace editor;

namespace
{

// Ends the test program with a message when the guarded scope has not returned within the
// patience: a paint that waits on a lock its own thread holds fails the run at once instead of
// holding it until the test command's time limit.
class HangGuard
{
public:
    explicit HangGuard(const char* what)
        : m_What(what), m_Watch([this] {
              std::unique_lock<std::mutex> lock(m_Lock);
              if (!m_Done.wait_for(lock, kPatience, [this] { return m_bReturned; }))
              {
                  std::fprintf(stderr, "FAILED: %s did not return within %lld s\n", m_What,
                               static_cast<long long>(std::chrono::seconds(kPatience).count()));
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_bReturned = true;
        }
        m_Done.notify_one();
        m_Watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    const char* m_What;
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_bReturned = false;
    std::thread m_Watch; // last: started once the members it reads are made
};

// Generous bound on the toolkit's work until a canvas is on screen.
constexpr int kMaxYields = 2000;
constexpr int kMainViewSide = 64;
// How far below a thumbnail's top its picture is read back.
constexpr int kPictureProbeDepth = 20;

class ManagersDisplay : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Pixels are read back from the windows: on the program's own server no other program's window
        // can cover them.
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start("editor_managers_display"));
        graphics.Start(editortest::DisplayEngine::CoreModule::Installed);
        engine = graphics.Engine();
        video = graphics.Video();
        pack = new CTxMachineTemplateSet("Library");
        pack->AddMaterialCategory("Stone");
        red = AddMaterial("Red", 255, 0, 0);
        host.setPacks.push_back(pack);
        parent = new wxFrame(nullptr, wxID_ANY, "editor");
        // As in the program, where the main view's context stays the engine's own: the windows
        // made later share its textures, so a material bound in one draws the same in all.
        parent->Show();
        mainView = new CWxRenderWindow(parent, engine, wxPoint(0, 0), wxSize(kMainViewSide, kMainViewSide));
        WaitOnScreen(*mainView);
        ASSERT_TRUE(mainView->BeginFrame()) << "the main view has a driver context";
        mainView->EndFrame();
        engine->SetContext(mainView->GetContext(), mainView->GetDevice());
    }

    void TearDown() override
    {
        if (engine != nullptr)
            engine->SetContext(nullptr);
        if (parent != nullptr)
            parent->Destroy();
        session.Stop();
        if (pack != nullptr)
            pack->Release();
        graphics.Stop();
        EditorTest::TearDown();
    }

    CZelVMaterial* AddMaterial(const char* name, unsigned char r, unsigned char g, unsigned char b)
    {
        CTxMaterial picture;
        const unsigned char bits[16] = {b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255};
        CTxTexture* texture = picture.CreateTexture(2, 2, 32, bits);
        picture.SetTexture(0, texture);
        texture->Release();
        CZelVMaterial* material = picture.GetInternalData();
        material->AddRef(); // the pack's
        material->SetName(name);
        material->EnsureGUID();
        material->SetCategory(CZelString("Stone"));
        material->SetAmbientColor({1, 1, 1, 1});
        material->SetDiffuseColor({1, 1, 1, 1});
        // As a material file's load does: the texture reaches the drawing context at its next frame.
        engine->SetUnboundMaterial(material);
        pack->AddMaterial(material);
        return material;
    }

    static void WaitOnScreen(wxWindow& window)
    {
        for (int i = 0; i < kMaxYields && !window.IsShownOnScreen(); ++i)
            wxYield();
        wxYield();
    }

    // The centre pixel of a canvas after the swap, 0x00RRGGBB.
    static unsigned long CentrePixel(CWxRenderWindow& canvas)
    {
        const wxSize size = canvas.GetClientSize();
        return PixelAt(canvas, size.GetWidth() / 2, size.GetHeight() / 2);
    }

    static unsigned long PixelAt(CWxRenderWindow& canvas, int x, int y)
    {
        Display* display = static_cast<Display*>(canvas.GetDevice());
        XSync(display, False);
        XImage* image = XGetImage(display, canvas.GetXWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFu;
        XDestroyImage(image);
        return pixel;
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    editortest::WxDisplaySession session;
    editortest::DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CTxMachineTemplateSet* pack = nullptr;
    CZelVMaterial* red = nullptr;
    thumbtest::FakeHost host;
    wxFrame* parent = nullptr;
    CWxRenderWindow* mainView = nullptr; // the parent's
};

TEST_F(ManagersDisplay, TheSpherePreviewShowsTheMaterialAndItsOpacity)
{
    auto* dialog = new CMaterialEditorDlg(parent, engine, red, false, pack);
    dialog->Show();
    WaitOnScreen(*dialog->GetPreview());
    EXPECT_EQ("Material Editor - Red", std::string(dialog->GetTitle().utf8_str()));
    ASSERT_TRUE(dialog->PaintPreview()) << "the preview has a driver context";
    const unsigned long solid = CentrePixel(*dialog->GetPreview());
    const unsigned long solidRed = (solid >> 16) & 0xFFu;
    EXPECT_GT(solidRed, 100u) << std::hex << solid;
    EXPECT_LT(solid & 0xFFFFu, 0x4040u) << "red only: " << std::hex << solid;

    dialog->SetOpacityText("50");
    EXPECT_FLOAT_EQ(1.0f, red->GetAmbientColor().a) << "the material waits for OK";
    ASSERT_TRUE(dialog->PaintPreview());
    const unsigned long blended = CentrePixel(*dialog->GetPreview());
    const unsigned long blendedRed = (blended >> 16) & 0xFFu;
    EXPECT_LT(blendedRed, solidRed) << "half of the red over the black background: " << std::hex << blended;
    EXPECT_GT(blendedRed, 0u);
    EXPECT_EQ("Material Editor - Red*", std::string(dialog->GetTitle().utf8_str()));
    dialog->Destroy();
}

TEST_F(ManagersDisplay, LeavingAShaderPageAppliesItAndAPresetFillsBothViews)
{
    auto* dialog = new CMaterialEditorDlg(parent, engine, red, false, pack);
    dialog->Show();
    wxYield();
    dialog->GetPages().SetSelection(1); // "Vertex Shaders"
    dialog->GetCodeView(EShaderPage::Vertex).SetText("void main() { gl_Position = ftransform(); }\n");
    const std::string typed = "void main() { gl_Position = ftransform(); }\r\n";
    EXPECT_NE(typed, std::string(dialog->GetModel().GetWorkingMaterial()->GetVertexShaderScript().GetString()))
        << "typing alone does not reach the working copy";
    dialog->GetPages().SetSelection(0); // back to "General"
    EXPECT_EQ(typed, std::string(dialog->GetModel().GetWorkingMaterial()->GetVertexShaderScript().GetString()));

    // "Load Preset" with "Perfect Mirror" on the fragment page replaces both code views.
    dialog->GetPages().SetSelection(2);
    auto* presets = wxDynamicCast(dialog->GetPages().GetPage(2)->FindWindow(1251), wxChoice);
    ASSERT_NE(nullptr, presets);
    presets->SetSelection(2);
    wxCommandEvent click(wxEVT_BUTTON, 1250);
    wxWindow* load = dialog->GetPages().GetPage(2)->FindWindow(1250);
    ASSERT_NE(nullptr, load);
    click.SetEventObject(load);
    load->GetEventHandler()->ProcessEvent(click);
    const auto perfect = static_cast<zelVideoNamespace::EDefaultShaderType>(2);
    EXPECT_EQ(std::string(engine->GetDefaultVertexShaderScript(perfect).GetString()),
              std::string(dialog->GetCodeView(EShaderPage::Vertex).GetText().utf8_str()));
    EXPECT_EQ(std::string(engine->GetDefaultPixelShaderScript(perfect).GetString()),
              std::string(dialog->GetCodeView(EShaderPage::Fragment).GetText().utf8_str()));
    dialog->Destroy();
}

TEST_F(ManagersDisplay, ADominoSetsManagerIsReadOnlyAndKeepsItsSizeKeys)
{
    WriteEditorDWord("MaterialMgrDlgWidth", 50);
    WriteEditorDWord("MaterialMgrHeight", 300);
    ManagerSources sources;
    sources.loadedSets = {pack->GetContentPack()};
    auto* dialog = new CContentManagerDlg(parent, engine, host, EManagerKind::Material, sources);
    EXPECT_EQ(200, dialog->GetClientSize().GetWidth());
    EXPECT_EQ(300, dialog->GetClientSize().GetHeight());
    EXPECT_FALSE(dialog->GetCategoriesButton().IsShown());
    const wxTreeItemId first = dialog->GetTree().GetFirstVisibleItem();
    ASSERT_TRUE(first.IsOk());
    EXPECT_TRUE(dialog->MenuFor(first).empty());
    EXPECT_TRUE(dialog->MenuFor(wxTreeItemId()).empty());
    EXPECT_EQ("Preview", std::string(dialog->GetPreviewLabel().GetLabel().utf8_str()));

    dialog->SetClientSize(150, 320);
    EXPECT_EQ(150, dialog->GetClientSize().GetWidth());
    // "Close" outside a modal run: the size is stored all the same.
    const wxSize client = dialog->GetClientSize();
    StoreManagerSize(EManagerKind::Material, client.GetWidth(), client.GetHeight());
    EXPECT_EQ(200u, ReadEditorDWord("MaterialMgrDlgWidth", 0));
    dialog->Destroy();
}

TEST_F(ManagersDisplay, APacksManagerAddsCategoriesAndMovesADroppedThumbnail)
{
    host.mode = kEditorModeContentPack;
    host.documentPack = pack->GetContentPack();
    host.setPacks.clear();
    host.open[int(EThumbKind::Material)]["Stone"] = 1;
    ManagerSources sources;
    sources.documentSet = pack;
    auto* dialog = new CContentManagerDlg(parent, engine, host, EManagerKind::Material, sources);
    dialog->Show();
    WaitOnScreen(dialog->GetThumbWindow().GetCanvas());
    EXPECT_TRUE(dialog->GetCategoriesButton().IsShown());
    ASSERT_TRUE(dialog->GetThumbWindow().RenderNow());
    const auto redOnly = [](unsigned long pixel) {
        return ((pixel >> 16) & 0xFFu) > 100u && (pixel & 0xFFFFu) < 0x4040u;
    };
    // The thumbnail shows the picture, not the white of a material drawn without its texture.
    CTxRenderThumbnail* const first = dialog->GetThumbWindow().GetThumbs().GetFirstThumbnail();
    ASSERT_NE(nullptr, first);
    const unsigned long thumbnailPixel =
        PixelAt(dialog->GetThumbWindow().GetCanvas(), (first->rect.left + first->rect.right) / 2,
                first->rect.top + kPictureProbeDepth - dialog->GetThumbWindow().GetThumbs().GetScrollPosition());
    EXPECT_TRUE(redOnly(thumbnailPixel)) << std::hex << thumbnailPixel;

    wxTreeCtrl& tree = dialog->GetTree();
    const auto findRoot = [&tree](const char* text) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
             item = tree.GetNextChild(tree.GetRootItem(), cookie))
            if (tree.GetItemText(item) == text)
                return item;
        return wxTreeItemId();
    };
    const wxTreeItemId stone = findRoot("Stone");
    ASSERT_TRUE(stone.IsOk());
    EXPECT_EQ((std::vector<int>{kCmdRenameCategory, kCmdDeleteCategory, kMenuSeparator, kCmdAddCategory}),
              dialog->MenuFor(stone));
    EXPECT_EQ(std::vector<int>{kCmdAddCategory}, dialog->MenuFor(findRoot(kUncategorizedText)));
    EXPECT_EQ(std::vector<int>{kCmdAddCategory}, dialog->MenuFor(wxTreeItemId()));

    // Choosing "Red" in the tree selects its thumbnail; the preview labels and draws it larger.
    wxTreeItemIdValue stoneCookie;
    const wxTreeItemId redItem = tree.GetFirstChild(stone, stoneCookie);
    ASSERT_TRUE(redItem.IsOk());
    tree.SelectItem(redItem);
    EXPECT_EQ("Preview - Red", std::string(dialog->GetPreviewLabel().GetLabel().utf8_str()));
    WaitOnScreen(dialog->GetPreview());
    ASSERT_TRUE(dialog->PaintPreview());
    const unsigned long previewed = CentrePixel(dialog->GetPreview());
    EXPECT_TRUE(redOnly(previewed)) << "the red picture fills the preview: " << std::hex << previewed;

    // Closing the category in the tree closes it in the thumbnail window.
    tree.Collapse(stone);
    EXPECT_EQ(0, dialog->GetThumbWindow().GetThumbs().IsCategoryExpanded("Stone"));
    tree.Expand(stone);
    EXPECT_EQ(1, dialog->GetThumbWindow().GetThumbs().IsCategoryExpanded("Stone"));

    m_ui->QueuePromptAnswer("STONE");
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    m_ui->QueuePromptAnswer("Glass");
    dialog->RunCommand(kCmdAddCategory, wxTreeItemId());
    EXPECT_EQ(kDuplicateCategoryMessage, m_ui->GetCalls()[1].text);
    const wxTreeItemId glass = findRoot("Glass");
    ASSERT_TRUE(glass.IsOk());

    // The thumbnail window's own thumbnail of "Red", dropped on "Glass" in the drag format.
    CTxRenderThumbnail* thumbnail = nullptr;
    for (const CTxRenderCategory* category : dialog->GetThumbWindow().GetThumbs().GetCategoryList())
        for (const auto& each : category->GetThumbnails())
            if (each->GetName() == "Red")
                thumbnail = each.get();
    ASSERT_NE(nullptr, thumbnail);
    const std::vector<std::uint8_t> payload = EncodeThumbDrag(*thumbnail);
    const std::vector<std::uint8_t> foreign(payload.size(), 0x5A);
    EXPECT_FALSE(dialog->DropOnTree(ResolveThumbDrag(foreign, ThumbKindBit(EThumbKind::Material)), glass));
    EXPECT_STREQ("Stone", red->GetCategory().GetString());
    EXPECT_FALSE(dialog->DropOnTree(ResolveThumbDrag(payload, ThumbKindBit(EThumbKind::Machine)), glass))
        << "a material is no machine template";
    ASSERT_TRUE(dialog->DropOnTree(ResolveThumbDrag(payload, ThumbKindBit(EThumbKind::Material)), findRoot("Glass")));
    EXPECT_STREQ("Glass", red->GetCategory().GetString());
    EXPECT_EQ(1, pack->GetMaterialModifiedFlag(red->GetGUID()));
    const wxTreeItemId moved = findRoot("Glass");
    ASSERT_TRUE(moved.IsOk());
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = tree.GetFirstChild(moved, cookie);
    ASSERT_TRUE(child.IsOk());
    EXPECT_EQ("Red", tree.GetItemText(child));
    dialog->Destroy();
}

TEST_F(ManagersDisplay, APreviewShownAgainPaintsIntoANewRenderWindow)
{
    auto* preview = new CPreviewToolWindow(parent, engine, CPreviewToolWindow::EKind::Checkpoint);
    preview->ShowFor(nullptr);
    EXPECT_EQ("Checkpoint Preview", std::string(preview->GetTitle().utf8_str()));
    CWxRenderWindow* first = preview->GetRenderWindow();
    ASSERT_NE(nullptr, first);
    WaitOnScreen(*first);
    ASSERT_TRUE(preview->PaintNow());
    EXPECT_EQ(0u, CentrePixel(*first)) << "a cleared frame without a checkpoint";

    // A checkpoint's name is cut to 20 characters in the title.
    auto* checkpoint = new CTxCheckpoint('A');
    checkpoint->SetName("ABCDEFGHIJKLMNOPQRSTU");
    preview->SetPreviewObject(checkpoint);
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST...", std::string(preview->GetTitle().utf8_str()));
    preview->SetPreviewObject(nullptr);
    checkpoint->Release();

    preview->Close();
    EXPECT_EQ(nullptr, preview->GetRenderWindow());
    wxYield();
    preview->ShowFor(nullptr);
    CWxRenderWindow* second = preview->GetRenderWindow();
    ASSERT_NE(nullptr, second);
    WaitOnScreen(*second);
    const int painted = preview->GetPaintCount();
    ASSERT_TRUE(preview->PaintNow());
    EXPECT_EQ(painted + 1, preview->GetPaintCount());
    preview->Destroy();
}

// A row of five dominoes round the origin, loaded from its saved bytes as a level file gives it,
// active in the core; a checkpoint whose camera stands 8 in front of the row.
class CheckpointPreviewDisplay : public ManagersDisplay
{
protected:
    void SetUp() override
    {
        ManagersDisplay::SetUp();
        TumbleMgr_Init();
        auto* built = new CDominoSet();
        for (int i = -2; i <= 2; ++i)
            ASSERT_NE(nullptr, AddBoxDomino(*built, kDominoSpacing * static_cast<float>(i)));
        void* buffer = nullptr;
        ZELDWORD size = 0;
        ASSERT_EQ(0, built->SaveToBuffer(&buffer, &size, nullptr));
        built->Release();
        CTxMemoryStream stream(buffer, size, 0);
        level = dynamic_cast<CDominoSet*>(TumbleMgr_Load(&stream, size, nullptr, 0));
        zelFree(buffer);
        ASSERT_NE(nullptr, level);
        TumbleMgr_SetActiveDominoSet(level);
        checkpoint = new CTxCheckpoint('A');
        checkpoint->SetName("Front");
        float m[16];
        MatIdentity(m);
        m[14] = kEyeDistance;
        checkpoint->SetCheckpointOrientation(m);
    }
    void TearDown() override
    {
        if (checkpoint != nullptr)
            checkpoint->Release();
        TumbleMgr_SetActiveDominoSet(nullptr);
        TumbleMgr_DestroyObject(level);
        // The game's frame and its materials go before the engine they were made by.
        TumbleMgr_Destroy();
        ManagersDisplay::TearDown();
    }

    void LookAt(float x, float y, float z)
    {
        float m[16];
        MatIdentity(m);
        m[12] = x;
        m[13] = y;
        m[14] = z;
        checkpoint->GetCheckpointCenter()->SetMatrix(m, 0);
    }

    // A pixel of the level's dominoes or the game's frame, not of the black background.
    static bool Lit(unsigned long pixel)
    {
        return ((pixel >> 16) & 0xFFu) > 0x40u && ((pixel >> 8) & 0xFFu) > 0x40u && (pixel & 0xFFu) > 0x40u;
    }

    static constexpr float kDominoSpacing = 1.5f;
    static constexpr float kEyeDistance = 8.0f;
    CDominoSet* level = nullptr;
    CTxCheckpoint* checkpoint = nullptr;
};

TEST_F(CheckpointPreviewDisplay, DrawsTheLevelFromTheCheckpointUnderTheGamesFrame)
{
    auto* preview = new CPreviewToolWindow(parent, engine, CPreviewToolWindow::EKind::Checkpoint);
    CWxRenderWindow* canvas = nullptr;
    {
        // Showing it paints it, and the first paint loads the game's frame: neither may wait on
        // the frame's own lock.
        HangGuard guard("showing the checkpoint preview");
        preview->ShowFor(checkpoint);
        canvas = preview->GetRenderWindow();
        if (canvas != nullptr)
            WaitOnScreen(*canvas);
    }
    EXPECT_EQ("Front", std::string(preview->GetTitle().utf8_str()));
    ASSERT_NE(nullptr, canvas);
    // A point in the middle of the frame's top bar.
    const int barX = canvas->GetClientSize().GetWidth() / 4;
    constexpr int kBarY = 4;

    struct Case
    {
        const char* what;
        VTriple centre;
        std::uint32_t hint; // 0: the checkpoint's own
        bool dominoAtCentre;
        bool frame;
    };
    const Case cases[] = {
        {"looking at the row", {0, 0, 0}, 0, true, true},
        {"looking past the row's end", {40, 0, 0}, 0, false, true},
        {"without the checkpoint bits", {0, 0, 0}, 0x1u, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LookAt(c.centre.x, c.centre.y, c.centre.z);
        const std::uint32_t own = checkpoint->GetHint();
        if (c.hint != 0)
            checkpoint->SetHint(c.hint);
        bool painted = false;
        {
            HangGuard guard("the checkpoint preview's paint");
            painted = preview->PaintNow();
        }
        checkpoint->SetHint(own);
        ASSERT_TRUE(painted);
        const unsigned long centre = CentrePixel(*canvas);
        const unsigned long bar = PixelAt(*canvas, barX, kBarY);
        EXPECT_EQ(c.dominoAtCentre, Lit(centre)) << std::hex << centre;
        if (!c.dominoAtCentre)
        {
            EXPECT_EQ(0u, centre) << "the cleared background: " << std::hex << centre;
        }
        EXPECT_EQ(c.frame, Lit(bar)) << std::hex << bar;
    }
    preview->Destroy();
}

TEST_F(CheckpointPreviewDisplay, TheSoftShadowPreviewDrawsNothingIntoItsWindow)
{
    LookAt(0, 0, 0);
    auto* preview = new CPreviewToolWindow(parent, engine, CPreviewToolWindow::EKind::SoftShadow);
    preview->ShowFor(checkpoint);
    CWxRenderWindow* canvas = preview->GetRenderWindow();
    ASSERT_NE(nullptr, canvas);
    WaitOnScreen(*canvas);
    EXPECT_EQ("Front", std::string(preview->GetTitle().utf8_str()));
    const int painted = preview->GetPaintCount();
    ASSERT_TRUE(preview->PaintNow());
    EXPECT_EQ(painted + 1, preview->GetPaintCount());
    // Neither the level the checkpoint looks at nor the game's frame.
    EXPECT_FALSE(Lit(CentrePixel(*canvas)));
    EXPECT_FALSE(Lit(PixelAt(*canvas, canvas->GetClientSize().GetWidth() / 4, 4)));
    preview->Destroy();
}

} // namespace
