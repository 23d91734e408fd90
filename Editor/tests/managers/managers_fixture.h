// What the managers' tests share: the document fixture's core over the headless video driver and
// a tiny content pack: materials "bravo", "Alpha" and "Beta" in "Stone", "Moss" uncategorized, a
// machine template "Ramp" in "Wood".
#pragma once

#include <string>

#include "TxMachine.h"
#include "document_fixture.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"
#include "zelVideoEngine.h"

namespace editortest
{

class ManagersTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        pack = new CTxMachineTemplateSet("Tiny");
        pack->AddMaterialCategory("Stone");
        pack->AddMachineCategory("Wood");
        bravo = AddMaterial("bravo", "Stone");
        alpha = AddMaterial("Alpha", "Stone");
        beta = AddMaterial("Beta", "Stone");
        moss = AddMaterial("Moss", "");
        ramp = pack->AddMachineTemplate("Ramp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ramp->SetCategory(CZelString("Wood"));
    }
    void TearDown() override
    {
        pack->Release();
        DocumentTest::TearDown();
    }

    CZelVideoEngine* Engine() const { return headless->engine; }

    // A material with a 2 x 2 texture in slot 0 (the given colour), filed in the pack.
    CZelVMaterial* AddMaterial(const char* name, const char* category, std::uint8_t red = 255)
    {
        CZelVMaterial* material = MakeMaterial(name, red);
        material->SetCategory(CZelString(category));
        pack->AddMaterial(material);
        return material;
    }

    // A new material (one reference, the caller's) with a 2 x 2 texture in slot 0.
    CZelVMaterial* MakeMaterial(const char* name, std::uint8_t red = 255)
    {
        CZelVMaterial* material = Engine()->CreateMaterial(name, nullptr, nullptr);
        const unsigned char bits[16] = {red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255};
        CZelVTexture* texture = material->CreateTexture(2, 2, 32, bits);
        material->SetTexture(0, texture);
        texture->Release();
        material->EnsureGUID();
        return material;
    }

    CTxMachineTemplateSet* pack = nullptr;
    CZelVMaterial* bravo = nullptr;
    CZelVMaterial* alpha = nullptr;
    CZelVMaterial* beta = nullptr;
    CZelVMaterial* moss = nullptr;
    CTxMachineTemplate* ramp = nullptr;
};

} // namespace editortest
