// A small level of three objects for the physics dialog's tests: a flat floor (immobile, moved to
// x = 10), a post and a ball (interactive), each a part flat in y, x from 0 to 4 and z from 0 to 2,
// made of two triangles.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CPhysicsDialogModel.h"
#include "TumbleMgr.h"
#include "TxBasicDominoSet.h"
#include "TxVideoModule.h"
#include "document_fixture.h"

namespace editortest
{
class PhysicsFixture : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(doc->NewLevel());
        floor = AddFlat("Floor", TX_BODY_IMMOBILE);
        post = AddFlat("Post", TX_BODY_INTERACTIVE);
        ball = AddFlat("Ball", TX_BODY_INTERACTIVE);
        float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
        floor->SetMatrix(at, 0);
    }

    // An object whose part is flat in y: x from 0 to 4, z from 0 to 2, two triangles.
    CTxWorldObject* AddFlat(const char* name, ETXPhysicsBodyType type) { return AddPart(name, type, 0.0f); }

    // The same outline with the half from x = 2 raised by rise: two faces when rise is not 0.
    CTxWorldObject* AddPart(const char* name, ETXPhysicsBodyType type, float rise)
    {
        CTxVideoModule* video = TumbleMgr_GetVideoModule();
        auto* object = new CTxWorldObject();
        object->SetName(name);
        if (video != nullptr)
        {
            void* model = video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr);
            std::vector<TXVtx3> v = {
                {{0, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},    {{0, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                {{2, 0, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},    {{2, 0, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                {{2, rise, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}, {{2, rise, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}},
                {{4, rise, 0}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}, {{4, rise, 2}, {0, 1, 0}, 0, 0, {1, 1, 1, 1}}};
            unsigned short indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
            video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 8, v.data(), 12, indices, name, nullptr);
            object->SetModel(static_cast<CZelVModel*>(model), 1);
        }
        object->SetPhysicsBodyType(type, 0);
        doc->GetLevel()->AddWorldObject(object, 0);
        object->Release();
        return object;
    }

    std::unique_ptr<editor::CPhysicsDialogModel> Open(const char* select)
    {
        auto model = std::make_unique<editor::CPhysicsDialogModel>();
        std::vector<CTxWorldObject*> objects = {floor, post, ball};
        objects.insert(objects.end(), extra.begin(), extra.end());
        model->SetObjects(doc->GetLevel(), objects);
        model->SetInitialSelection(select);
        EXPECT_TRUE(model->Initialize().empty());
        return model;
    }

    std::string SavedBytes()
    {
        const fs::path path = m_root / "level.set";
        EXPECT_TRUE(doc->OnSaveDocument(path.string()));
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    CTxWorldObject* floor = nullptr;
    CTxWorldObject* post = nullptr;
    CTxWorldObject* ball = nullptr;
    std::vector<CTxWorldObject*> extra; // opened after the three
};

} // namespace editortest
