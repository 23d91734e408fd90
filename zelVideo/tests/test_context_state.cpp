// The render context's state interface: setters under the lock mask, the changed-state bits,
// the settings that first draw what is queued, and the bounded state stack.
#include <functional>

#include "context_test_support.h"
#include "zelVLight.h"
#include "zelVMaterial.h"

using namespace zelVideoNamespace;

namespace
{

using ContextStateTest = ContextTest;

// Calls the context's setters and its state stack directly, then reads back the current state, the
// changed bits and what was drawn. A setter reaches the current state only while its bit is
// unlocked, and marks that bit as changed; DrawTriangle makes the context compute its state, which
// clears the bits and gives tests a known start. Ownership differs by place: the current state
// points to its material without a reference, while a stack entry holds one. Tests therefore take
// a material out of the current state before its last release, except where that release is what
// they check.
struct SetterCase
{
    const char* name;
    // Used twice: as the lock that must stop the setter, and as the exact changed mask once it
    // gets through.
    ZELDWORD bit;
    std::function<void(CZelVContext*)> set;
    // True when the state holds the value that set writes, so it has to be false beforehand.
    std::function<bool(const CZelVStateNode&)> changed;
};

// Each setter runs twice with the same value, first locked and then unlocked, so only the lock can
// explain the difference.
TEST_F(ContextStateTest, SettersObeyTheLockMaskAndSetTheirChangedBit)
{
    CZelVMaterial* material = engine->CreateMaterial("lock material", nullptr, nullptr);
    const SetterCase cases[] = {
        {"lighting", ZEL_STATE_LIGHTING, [](CZelVContext* c) { c->EnableLighting(1); },
         [](const CZelVStateNode& s) { return s.GetLighting() == 0; }},
        {"cull", ZEL_STATE_CULL, [](CZelVContext* c) { c->CullFace(ZEL_CULL_FRONT); },
         [](const CZelVStateNode& s) { return s.GetCull() == ZEL_CULL_FRONT; }},
        {"depth", ZEL_STATE_DEPTH, [](CZelVContext* c) { c->DepthFunc(ZEL_DEPTH_OFF); },
         [](const CZelVStateNode& s) { return s.GetDepth() == ZEL_DEPTH_OFF; }},
        {"source blend", ZEL_STATE_SRCBLEND, [](CZelVContext* c) { c->SrcBlendFunc(ZEL_BLEND_ONE); },
         [](const CZelVStateNode& s) { return s.GetSrcBlend() == ZEL_BLEND_ONE; }},
        {"destination blend", ZEL_STATE_DSTBLEND, [](CZelVContext* c) { c->DstBlendFunc(ZEL_BLEND_ONE); },
         [](const CZelVStateNode& s) { return s.GetDstBlend() == ZEL_BLEND_ONE; }},
        {"colours", ZEL_STATE_COLORS,
         [](CZelVContext* c) { c->SetMaterialColor(ZEL_MATCLR_SPECULAR, 0.5f, 0.25f, 0.125f, 0.75f); },
         [](const CZelVStateNode& s) { return s.GetSpecular().g == 0.25f && s.GetSpecular().a == 0.75f; }},
        {"material", ZEL_STATE_MATERIAL, [material](CZelVContext* c) { c->SetMaterial(material); },
         [material](const CZelVStateNode& s) { return s.GetMaterial() == material; }},
    };
    for (const SetterCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        context->ClearRenderData();
        // The start must differ from what the cases set: cull back against front here, and
        // lighting off against on below.
        context->CullFace(ZEL_CULL_BACK);
        context->EnableLighting(0);
        DrawTriangle(); // computes the state: no bit left changed
        // A leftover bit would spoil the exact comparisons below, so the test stops here if there
        // is one.
        ASSERT_EQ(context->GetChangedStateMask(), 0u);

        context->LockRenderState(test.bit);
        test.set(context);
        EXPECT_FALSE(test.changed(context->GetCurrentState()));
        EXPECT_EQ(context->GetChangedStateMask(), 0u);

        context->UnlockRenderState();
        test.set(context);
        EXPECT_TRUE(test.changed(context->GetCurrentState()));
        // Equal to the bit, not just containing it: a setter must not mark its neighbours.
        EXPECT_EQ(context->GetChangedStateMask(), test.bit);
    }
    // The last case left the material current, so it is taken out before the test gives up its
    // reference.
    context->SetMaterial(nullptr);
    context->ClearRenderData();
    material->Release();
}

TEST_F(ContextStateTest, LightingIsStoredInvertedAndUnknownColourSelectorsChangeNothing)
{
    context->EnableLighting(1);
    EXPECT_EQ(context->GetCurrentState().GetLighting(), 0);
    context->EnableLighting(0);
    EXPECT_EQ(context->GetCurrentState().GetLighting(), 1);

    // Clears the bits set by the lighting calls, so that a mask of 0 below speaks for the colour
    // call alone.
    DrawTriangle();
    const Color4 before = context->GetCurrentState().GetAmbient();
    // The cast makes a selector that names none of the colours. Setting with it leaves state and
    // mask as they were.
    context->SetMaterialColor(EMatClrType(3), 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(context->GetChangedStateMask(), 0u);
    EXPECT_EQ(context->GetCurrentState().GetAmbient().r, before.r);
    // No colour here is -1, so finding it again shows that the outputs were not written.
    float r = -1, g = -1, b = -1, a = -1;
    context->GetMaterialColor(EMatClrType(3), &r, &g, &b, &a);
    EXPECT_EQ(r, -1.0f);
    context->SetMaterialColor(ZEL_MATCLR_DIFFUSE, 0.1f, 0.2f, 0.3f, 0.4f);
    context->GetMaterialColor(ZEL_MATCLR_DIFFUSE, &r, &g, &b, &a);
    EXPECT_EQ(r, 0.1f);
    EXPECT_EQ(a, 0.4f);
}

// What is queued must be drawn with the settings it was queued under, so these setters draw it
// before they store the new value.
TEST_F(ContextStateTest, SettingsThatCannotChangeUnderQueuedWorkDrawItFirst)
{
    const std::function<void(CZelVContext*)> settings[] = {
        [](CZelVContext* c) { c->EnableFog(1); },
        [](CZelVContext* c) { c->SetFogMode(ZEL_FOG_EXP); },
        [](CZelVContext* c) { c->SetFogDensity(0.5f); },
        [](CZelVContext* c) { c->SetFogStart(2.0f); },
        [](CZelVContext* c) { c->SetFogEnd(20.0f); },
        [](CZelVContext* c) { c->SetFogQuality(ZEL_FOG_NICEST); },
        [](CZelVContext* c) {
            c->SetFogColor(Color4{0, 0, 0, 1});
        },
        [](CZelVContext* c) { c->SetShadowMode(ZEL_SHADOW_NONE); },
        [](CZelVContext* c) { c->EnableLightMapping(0); },
    };
    // One frame stays open for all nine settings. The triangle is therefore drawn by the setting
    // itself and not by EndRender.
    context->BeginRender();
    int index = 0;
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(index++);
        // Starts the rasterize count again, so the 1 expected below belongs to this setting.
        context->ClearLog();
        DrawTriangle();
        setting(context);
        EXPECT_EQ(context->GetRasterizeCount(), 1u);
        EXPECT_EQ(context->GetPass1NodesInUse(), 0u); // the queue was emptied too
    }
    context->EndRender();
    // Read back at the end to show that the new values were stored as well, and that drawing first
    // did not lose them.
    EXPECT_EQ(context->GetFogEnabled(), 1);
    EXPECT_EQ(context->GetFogEnd(), 20.0f);
    EXPECT_EQ(context->GetShadowMode(), ZEL_SHADOW_NONE);
    EXPECT_EQ(context->GetLightMappingEnabled(), 0);
}

TEST_F(ContextStateTest, StateStackRefusesPushesPastItsEndAndTheirPops)
{
    const int depth = CZelVContext::kStateStackDepth;
    // One push more than fits. Entries 0 to depth - 1 keep their index as red; the push made with
    // red equal to depth is refused.
    for (int i = 0; i <= depth; ++i)
    {
        context->SetMaterialColor(ZEL_MATCLR_AMBIENT, float(i), 0, 0, 1);
        context->PushState();
    }
    // The refused push is not part of the depth, yet the context remembers it so that its pop can
    // be matched.
    EXPECT_EQ(context->GetStateDepth(), depth);

    // The refused push's pop changes nothing; the next pop gives back the last stored entry.
    context->PopState();
    EXPECT_EQ(context->GetCurrentState().GetAmbient().r, float(depth));
    // From here each pop belongs to a stored push and gives red depth - 1 down to 0, so callers
    // nested too deep do not upset those outside them.
    for (int i = depth - 1; i >= 0; --i)
    {
        context->PopState();
        ASSERT_EQ(context->GetCurrentState().GetAmbient().r, float(i));
    }
    EXPECT_EQ(context->GetStateDepth(), 0);

    // A pop at depth 0 changes nothing either.
    context->SetMaterialColor(ZEL_MATCLR_AMBIENT, 7, 0, 0, 1);
    // Red is 7 while entry 0 holds 0, so a pop that read the entry again would show.
    context->PopState();
    EXPECT_EQ(context->GetCurrentState().GetAmbient().r, 7.0f);
    EXPECT_EQ(context->GetStateDepth(), 0);
}

TEST_F(ContextStateTest, StateStackRestoresEveryFieldAndKeepsPushedMaterialsAlive)
{
    CZelVMaterial* material = engine->CreateMaterial("pushed", nullptr, nullptr);
    // The count before any state has seen the material; the end of the test must come back to it.
    const int references = material->GetRefCount();
    context->SetMaterial(material);
    context->CullFace(ZEL_CULL_FRONT);
    context->SrcBlendFunc(ZEL_BLEND_SRC_ALPHA);
    context->PushState();
    // Only more than before: how many references an entry takes is left open.
    EXPECT_GT(material->GetRefCount(), references); // the entry holds it

    context->SetMaterial(nullptr);
    context->CullFace(ZEL_CULL_NONE);
    context->SrcBlendFunc(ZEL_BLEND_OFF);
    // Clears the changed bits, so the full mask after the pop can come only from the pop.
    DrawTriangle();
    context->PopState();
    EXPECT_EQ(context->GetCurrentState().GetMaterial(), material);
    EXPECT_EQ(context->GetCurrentState().GetCull(), ZEL_CULL_FRONT);
    EXPECT_EQ(context->GetCurrentState().GetSrcBlend(), ZEL_BLEND_SRC_ALPHA);
    // A pop may replace any field, so it marks them all instead of comparing.
    EXPECT_EQ(context->GetChangedStateMask(), ZEL_STATE_ALL);

    // Overwriting the entry gives its reference back; the current state holds none.
    context->SetMaterial(nullptr);
    // The depth is 0 again, so this push writes to the entry that held the material, now with
    // none.
    context->PushState();
    context->PopState();
    EXPECT_EQ(material->GetRefCount(), references);
    context->ClearRenderData();
    material->Release();
}

// The current state keeps its material without a reference: a material that goes while it is
// current (a level unloaded between two frames) must not stay there for the next frame's state,
// whether or not the material state is locked.
TEST_F(ContextStateTest, AMaterialThatGoesWhileCurrentLeavesTheCurrentState)
{
    // The second round locks the material state: a lock keeps setters out, but must not keep a
    // pointer to a deleted material.
    for (ZELDWORD lock : {ZELDWORD(0), ZELDWORD(ZEL_STATE_MATERIAL)})
    {
        SCOPED_TRACE(lock);
        // Unnamed: no name tree holds them, their last release deletes them.
        CZelVMaterial* material = engine->CreateMaterial("", nullptr, nullptr);
        CZelVMaterial* other = engine->CreateMaterial("", nullptr, nullptr);
        context->SetMaterial(material);
        // Locked after SetMaterial, which would otherwise be ignored in the second round.
        context->LockRenderState(lock);
        other->Release();
        EXPECT_EQ(context->GetCurrentState().GetMaterial(), material) << "only the material that goes leaves";
        // The last reference goes here. Afterwards the pointer is not followed, and the state must
        // answer null.
        material->Release();
        EXPECT_EQ(context->GetCurrentState().GetMaterial(), nullptr);
        EXPECT_EQ(context->GetRenderStateLock(), lock);
        context->UnlockRenderState();
        context->ClearRenderData();
        // Computes and draws with the emptied state, which would follow the old pointer if it were
        // still there.
        DrawTriangle();
    }
}

TEST_F(ContextStateTest, VertexIntensityGivesLightZerosColoursOnlyWhenAskedWithBothFactors)
{
    // The outputs start at 9, which neither the zeros nor the light's colours can be mistaken for.
    Color4 ambient{9, 9, 9, 9}, diffuse{9, 9, 9, 9}, specular{9, 9, 9, 9};
    float p = 0, q = 0;
    context->GetVertexIntensity(&ambient, &diffuse, &specular, &p, &q);
    EXPECT_EQ(ambient.r, 0.0f); // no light

    CZelVLight source(engine, context);
    source.SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 1});
    source.SetDiffuseColor(Color4{0.4f, 0.5f, 0.6f, 1});
    ASSERT_NE(context->AddLight(&source), nullptr);
    EXPECT_EQ(context->GetLightCount(), 1u);
    // Lights are counted from 0, so with one light index 1 is past the end and gives null.
    EXPECT_EQ(context->GetLight(1), nullptr);

    // The light is there, but the specular output and one factor are missing, so the colours still
    // come back as zero.
    context->GetVertexIntensity(&ambient, &diffuse, nullptr, nullptr, &q);
    EXPECT_EQ(ambient.g, 0.0f);
    EXPECT_EQ(diffuse.b, 0.0f);
    context->GetVertexIntensity(&ambient, &diffuse, &specular, &p, &q);
    // Exactly the light's own 0.2, and 0.6 for diffuse below: the colours are handed over
    // unscaled.
    EXPECT_EQ(ambient.g, 0.2f);
    EXPECT_EQ(diffuse.b, 0.6f);
}

} // namespace
