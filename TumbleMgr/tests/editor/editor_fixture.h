// What the editor tests share: the headless video driver behind the core's installed video
// module, which counts the models it makes and frees, and an editor module that notes the
// calls the tool buttons make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TumbleMgr.h"
#include "TxButton.h"
#include "TxEditorModule.h"
#include "TxZelVideoModule.h"
#include "editor/null_editor.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

// EditorTest builds a test engine, its context and a CountingVideo before each test, then installs
// that module in the core, so code that asks for the installed module reaches the counters.
// CountingVideo notes a model call and passes it on to the module it derives from; RecordingEditor
// keeps its calls as strings in order. SetUp does not connect the editor member: a test hands it
// to a button itself.
class CountingVideo : public CTxZelVideoModule
{
public:
    using CTxZelVideoModule::CTxZelVideoModule;
    void* gfxLoadModel(CTxStream* stream, std::uint32_t size, const char* name, ETXModelType type, int flag,
                       CTxObject* object) override
    {
        ++modelsMade;
        return CTxZelVideoModule::gfxLoadModel(stream, size, name, type, flag, object);
    }
    void gfxFreeModel(void* model) override
    {
        // Kept only to be compared: the base call below frees the model, so a test must not follow
        // this pointer.
        freed.push_back(model);
        CTxZelVideoModule::gfxFreeModel(model);
    }
    int modelsMade = 0;
    std::vector<void*> freed;
};

class RecordingEditor : public NullEditor
{
public:
    int GetTextureMappingMode() override { return -1; }
    // A scale of 1 leaves sizes as they are, where the inherited 0 would wipe them out.
    float GetTextureFixedScale() override { return 1.0f; }
    float GetTextureSizeScale() override { return 1.0f; }
    void RefreshViews() override { calls.push_back("refresh"); }
    void LockCameraInputs() override { calls.push_back("lock"); }
    void UnlockCameraInputs() override { calls.push_back("unlock"); }
    void SetCurrentTool(CTxButton* tool) override
    {
        // Dropping the tool passes null, so the name is read only after the check; a button named
        // Ghost logs "tool Ghost".
        calls.push_back(tool == nullptr ? "tool null" : std::string("tool ") + tool->GetName());
    }
    std::vector<std::string> calls;
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zelVideoInit();
        engine = new CZelVTestEngine();
        context = static_cast<CZelVTestContext*>(engine->CreateContext(nullptr));
        engine->SetContext(context);
        video = new CountingVideo(engine);
        TumbleMgr_SetVideoModule(video);
    }

    void TearDown() override
    {
        // Uninstalled first, so the core is not left with a module whose engine is about to go.
        TumbleMgr_SetVideoModule(nullptr);
        video->Release();
        engine->SetContext(nullptr);
        engine->DestroyContext(context);
        engine->Destroy();
        engine->Release();
        zelVideoDestroy();
    }

    CZelVTestEngine* engine = nullptr;
    CZelVTestContext* context = nullptr;
    CountingVideo* video = nullptr;
    RecordingEditor editor;
};
