// The editor's main window on the test program's own X server through the OpenGL driver, made as
// the program makes it: the core started over the engine's video module, the stock toolbars'
// plug-in loaded, a new level open and every kind shown and pickable. Tests derive from
// MainFrameDisplay and may write files the frame reads at its start in BeforeFrame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CEditorView.h"
#include "EditorMainFrame.h"
#include "EditorShared.h"
#include "TumbleMgr.h"
#include "TxSubdivision.h"
#include "TxWorldObject.h"
#include "TxZelVideoModule.h"
#include "controls/display_engine.h"
#include "controls/wx_display_session.h"
#include "editor_test_fixture.h"
#include "private_x_server.h"
#include "wait_support.h"
#include "zelConsole.h"
#include "zelPlugIn.h"
#include "zelPlugInMgr.h"

namespace editortest
{

// An object whose model is a cube of the given half side about a centre on x, both windings of
// every face (it shows and picks whatever the culling), its one part named after the object (as
// a level's parts are). Split, its last three faces are a second partition of their own colour.
inline CTxWorldObject* MakeCube(CTxVideoModule* video, const char* name, float half, float centreX, bool split = false)
{
    auto* shape = new CTxWorldObject();
    void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
    std::vector<TXVtx3> corners;
    for (int i = 0; i < 8; ++i)
    {
        const VTriple at{centreX + ((i & 1) ? half : -half), (i & 2) ? half : -half, (i & 4) ? half : -half};
        corners.push_back({at, {0, 1, 0}, 0, 0, {0.2f, 0.2f, 1, 1}});
    }
    const unsigned short faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    constexpr int kFirstPartitionFaces = 3;
    std::vector<unsigned short> indices[2];
    for (int face = 0; face < 6; ++face)
    {
        const auto& f = faces[face];
        std::vector<unsigned short>& part = indices[split && face >= kFirstPartitionFaces];
        part.insert(part.end(), {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]});
    }
    CTxModelSubdivisionInfo second(static_cast<CZelVModel*>(model), name);
    second.SetDiffuseColor(Color4{1, 0.5f, 0, 1});
    for (int part = 0; part < 2; ++part)
        if (!indices[part].empty())
            video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, corners.data(),
                                           static_cast<std::uint32_t>(indices[part].size()), indices[part].data(), name,
                                           part == 0 ? nullptr : &second);
    shape->SetModel(static_cast<CZelVModel*>(model), 1);
    return shape;
}

class MainFrameDisplay : public EditorTest
{
protected:
    // The toolkit's program name for the run.
    explicit MainFrameDisplay(const char* program) : m_program(program) {}

    // Runs after the core and the plug-ins are up, before the frame is made.
    virtual void BeforeFrame() {}

    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(xserver.Failure().empty()) << xserver.Failure();
        ASSERT_TRUE(session.Start(m_program));
        graphics.Start(DisplayEngine::CoreModule::Installed, DisplayEngine::Init::Now);
        engine = graphics.Engine();
        video = graphics.Video();
        TumbleMgr_Init();
        console = new CZelConsole("Tumblix");
        const std::string folder = std::filesystem::path(STOCKBARS_MODULE).parent_path().string();
        ASSERT_GE(zelLoadPlugIns(CZelString(folder.c_str())), 1u);
        BeforeFrame();
        ASSERT_FALSE(HasFatalFailure());
        frame = new editor::CEditorMainFrame(engine, {console});
        std::string cause;
        ASSERT_TRUE(frame->CreateFrame(cause)) << cause;
        frame->SetClientSize(1000, 760);
        frame->Show();
        ASSERT_TRUE(frame->GetDocManager().OnFileNew());
        view = frame->GetView();
        ASSERT_NE(nullptr, view);
        // Every kind shows and can be picked, as the program's View menu starts.
        editor::SetViewDisplayFlags(0xFFFFFFFFu);
        editor::SetVisibleObjectKinds(0xFFFFFFFFu);
        Paint();
    }

    void TearDown() override
    {
        editor::StoreFocusObject(nullptr);
        if (frame != nullptr)
        {
            frame->ShutDown();
            frame->Destroy();
        }
        session.Stop();
        zelUnloadAllPlugIns();
        if (console != nullptr)
            console->Release();
        TumbleMgr_Destroy();
        graphics.Stop();
        EditorTest::TearDown();
    }

    void Paint()
    {
        ASSERT_TRUE(Eventually([this] {
            view->Refresh(false);
            view->Update();
            wxTheApp->Yield(true);
            return view->HasRenderContext();
        })) << "the view made no render context";
        view->Refresh(false);
        view->Update();
        wxTheApp->Yield(true);
    }

    PrivateXServer& xserver = PrivateXServer::ForThisProcess();
    WxDisplaySession session;
    DisplayEngine graphics;
    CZelVOpenGLEngine* engine = nullptr;
    CTxZelVideoModule* video = nullptr;
    CZelConsole* console = nullptr;
    editor::CEditorMainFrame* frame = nullptr;
    editor::CEditorView* view = nullptr;

private:
    const char* m_program;
};

} // namespace editortest
