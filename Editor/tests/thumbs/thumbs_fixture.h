// What the thumbnail tests share: the world tests' headless video (the engine, a recording context
// made current, the core's video module) and level, the scripted interface service, the parent
// and host of thumb_fakes.h, and a context that keeps what each frame drew (mesh type, material,
// texts, vertex positions) while the frame's lists still exist.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CScriptedEditorUi.h"
#include "CTxThumbRenderWnd.h"
#include "thumb_fakes.h"
#include "EditorShared.h"
#include "TxContentPack.h"
#include "TxMachine.h"
#include "world/world_fixture.h"
#include "zelVRasterTextParams.h"
#include "zelVVtx3List.h"

namespace thumbtest
{
using namespace editor;

// What one rasterised list showed: its mesh type, material, text, and the x/y extent of its
// vertices (temporary lists die at the flush, so the context reads them while they live).
struct DrawnList
{
    EZelMeshType meshType;
    CZelVMaterial* material;
    std::string text;
    float minX, minY, maxX, maxY;
};

class CapturingContext : public CZelVTestContext
{
public:
    using CZelVTestContext::CZelVTestContext;
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType meshType,
                   CZelVStateNode* state, void* data) override
    {
        DrawnList drawn{meshType, state != nullptr ? state->GetMaterial() : nullptr, "", 0, 0, 0, 0};
        if (meshType == ZEL_MESH_TEXT && data != nullptr)
            drawn.text = static_cast<const zelVideoNamespace::_RASTER_TEXT_PARAMS*>(data)->szText;
        if (list != nullptr && list->GetVtxAry() != nullptr && list->GetVtxCount() > 0)
        {
            const VTriple* v = list->GetVtxAry();
            drawn.minX = drawn.maxX = v[0].x;
            drawn.minY = drawn.maxY = v[0].y;
            for (ZELDWORD i = 1; i < list->GetVtxCount(); ++i)
            {
                drawn.minX = std::min(drawn.minX, v[i].x);
                drawn.maxX = std::max(drawn.maxX, v[i].x);
                drawn.minY = std::min(drawn.minY, v[i].y);
                drawn.maxY = std::max(drawn.maxY, v[i].y);
            }
        }
        lists.push_back(drawn);
        CZelVTestContext::Rasterize(partition, list, start, end, meshType, state, data);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const DrawnList& drawn : lists)
            if (!drawn.text.empty())
                out.push_back(drawn.text);
        return out;
    }

    std::vector<DrawnList> lists;
};

class ThumbTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        auto ui = std::make_unique<CScriptedEditorUi>();
        this->ui = ui.get();
        SetEditorUi(std::move(ui));
        host.level = set;
        capture = new CapturingContext(engine, context);
    }

    void TearDown() override
    {
        SetLibraryEditingEnabled(0);
        SetEditorUi(nullptr);
        engine->SetContext(context);
        engine->DestroyContext(capture);
        for (CTxMachineTemplateSet* pack : sets)
            pack->Release();
        WorldTest::TearDown();
    }

    // A machine-template set the host lists (released at the end).
    CTxMachineTemplateSet* AddTemplateSet(const char* name)
    {
        auto* pack = new CTxMachineTemplateSet(name);
        sets.push_back(pack);
        host.setPacks.push_back(pack);
        return pack;
    }

    // A template with one plank (a unit box) in the category, which the pack lists.
    CTxMachineTemplate* AddTemplate(CTxContentPack& pack, const char* name, const char* category)
    {
        CTxMachineTemplate* made = pack.AddMachineTemplate(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        made->SetCategory(CZelString(category));
        pack.AddMachineCategory(category);
        CTxWorldObject* plank = PlacedObject("Plank");
        plank->SetWorld(made);
        made->AddWorldObject(plank, 0);
        plank->Release();
        made->CalculateBounds();
        return made;
    }

    // A material of the pack (the pack's reference) in a category the pack lists.
    CZelVMaterial* AddMaterial(CTxContentPack& pack, const char* name, const char* category, std::uint8_t seed)
    {
        CZelVMaterial* material = engine->CreateMaterial(name, nullptr, nullptr);
        zelGUID guid{};
        guid.Data1 = 0x7E570000u + seed;
        guid.Data4[7] = seed;
        material->SetGUID(guid);
        material->SetCategory(CZelString(category));
        pack.AddMaterialCategory(category);
        pack.AddMaterial(material);
        return material;
    }

    void Open(EThumbKind kind, const std::string& category) { host.open[int(kind)][category] = 1; }

    // A frame into the capturing context.
    void Paint(CTxThumbRenderWnd& window)
    {
        engine->SetContext(capture);
        capture->lists.clear();
        window.RenderThumbnails(*capture);
        engine->SetContext(context);
    }

    // Points the window at the middle of the thumbnail.
    static void PointAt(CTxThumbRenderWnd& window, const CTxRenderThumbnail* thumbnail)
    {
        window.UpdateHover((thumbnail->rect.left + thumbnail->rect.right) / 2,
                           (thumbnail->rect.top + thumbnail->rect.bottom) / 2 - window.GetScrollPosition());
    }

    static std::vector<std::string> Names(const CTxThumbRenderWnd& window)
    {
        std::vector<std::string> out;
        for (const CTxRenderCategory* category : window.GetCategoryList())
            for (const auto& thumbnail : category->GetThumbnails())
                out.push_back(thumbnail->GetName());
        return out;
    }

    static std::vector<std::string> CategoryNames(const CTxThumbRenderWnd& window)
    {
        std::vector<std::string> out;
        for (const CTxRenderCategory* category : window.GetCategoryList())
            out.push_back(category->GetName());
        return out;
    }

    CScriptedEditorUi* ui = nullptr;
    RecordingParent parent;
    FakeHost host;
    CapturingContext* capture = nullptr;
    std::vector<CTxMachineTemplateSet*> sets;
};

} // namespace thumbtest
