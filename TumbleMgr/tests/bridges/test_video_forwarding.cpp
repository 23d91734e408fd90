// Every operation of the video module, in slot order, against the one engine, context, light or
// model call it stands for. Each row runs twice over twin worlds (an engine with a context that
// logs its operations and their arguments, a model with one part, a light and a material): once
// through the module and once as the direct call, with distinct arguments. The worlds must end
// alike (context log, render state, matrices, draws, model, light, material references, engine
// log) and the answers must match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TxChunkSet.h"
#include "TxStream.h"
#include "TxSubdivision.h"
#include "TxZelVideoModule.h"
#include "zelChunkSet.h"
#include "zelVContext.h"
#include "zelVFindPoly.h"
#include "zelVFont.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVRasterTextParams.h"
#include "zelVStateNode.h"
#include "zelVTestContext.h"
#include "zelVTestDriver.h"
#include "zelVideoInit.h"

using namespace zelVideoNamespace;

namespace
{
// Prints with %g, so six significant digits at most and no trailing zeros: 0.5f gives 0.5 and
// 200.0f gives 200. Differences below the sixth digit vanish from the comparison. The longest such
// text is far shorter than the 32 characters.
std::string F(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
    return text;
}

std::string M(const float* m)
{
    // A null matrix becomes a word, so an operation that answers null is compared as text instead
    // of being read through.
    if (m == nullptr)
        return "null";
    std::string out = "[";
    for (int i = 0; i < 16; ++i)
        out += F(m[i]) + (i < 15 ? " " : "]");
    return out;
}

// The test context, noting each virtual operation the module may reach with its arguments.
class ProbeContext : public CZelVTestContext
{
public:
    using CZelVTestContext::CZelVTestContext;
    // The overrides note themselves before they call the base version, so the log keeps call
    // order, and an override the base reaches from inside another one is listed after its caller.
    void Note(const std::string& call) { log.push_back(call); }
    void SetViewport(long x, long y, long w, long h) override
    {
        Note("SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
             std::to_string(h));
        CZelVTestContext::SetViewport(x, y, w, h);
    }
    void GetViewport(long& x, long& y, long& w, long& h) override
    {
        // Just the name, since the four arguments are outputs and hold nothing worth comparing
        // yet.
        Note("GetViewport");
        CZelVTestContext::GetViewport(x, y, w, h);
    }
    void BeginRender() override
    {
        Note("BeginRender");
        CZelVTestContext::BeginRender();
    }
    void EndRender() override
    {
        Note("EndRender");
        CZelVTestContext::EndRender();
    }
    void EndRender(ZELHDC dc) override
    {
        // The text differs from the plain EndRender, so a module method that picked the wrong
        // overload shows up in the log.
        Note("EndRender(dc)");
        CZelVTestContext::EndRender(dc);
    }
    void Flush(const char* reason) override
    {
        // A null reason is turned into a word because building a std::string from a null pointer
        // is undefined.
        Note(std::string("Flush ") + (reason == nullptr ? "null" : reason));
        CZelVTestContext::Flush(reason);
    }
    // Notes the buffers without calling the base version, so the log line is the whole effect of a
    // clear here.
    void Clear(unsigned long buffers) override { Note("Clear " + std::to_string(buffers)); }
    void EnableLighting(int on) override
    {
        Note("EnableLighting " + std::to_string(on));
        CZelVTestContext::EnableLighting(on);
    }
    void EnableTextures(int on) override
    {
        Note("EnableTextures " + std::to_string(on));
        CZelVTestContext::EnableTextures(on);
    }
    void CullFace(ECullState s) override
    {
        // The enum is logged as its number. The module is called with TX constants and the direct
        // side with ZEL ones, so a wrong translation gives two different lines. The depth, blend
        // and matrix mode notes work the same way.
        Note("CullFace " + std::to_string(s));
        CZelVTestContext::CullFace(s);
    }
    void DepthFunc(EDepthState s) override
    {
        Note("DepthFunc " + std::to_string(s));
        CZelVTestContext::DepthFunc(s);
    }
    void SrcBlendFunc(EBlendState s) override
    {
        Note("SrcBlendFunc " + std::to_string(s));
        CZelVTestContext::SrcBlendFunc(s);
    }
    void DstBlendFunc(EBlendState s) override
    {
        Note("DstBlendFunc " + std::to_string(s));
        CZelVTestContext::DstBlendFunc(s);
    }
    void SetMaterial(CZelVMaterial* m) override
    {
        // Says whether a material was given but not which, since the twin worlds hold different
        // objects. State() settles which by comparing the current material with the world's own.
        Note(m == nullptr ? "SetMaterial null" : "SetMaterial");
        CZelVTestContext::SetMaterial(m);
    }
    void Translate(float x, float y, float z) override
    {
        Note("Translate " + F(x) + " " + F(y) + " " + F(z));
        CZelVTestContext::Translate(x, y, z);
    }
    void Rotate(float a, float x, float y, float z) override
    {
        Note("Rotate " + F(a) + " " + F(x) + " " + F(y) + " " + F(z));
        CZelVTestContext::Rotate(a, x, y, z);
    }
    void Scale(float x, float y, float z) override
    {
        Note("Scale " + F(x) + " " + F(y) + " " + F(z));
        CZelVTestContext::Scale(x, y, z);
    }
    void LookAt(float a, float b, float c, float d, float e, float f, float g, float h, float i) override
    {
        // The nine values run together without spaces. The gfxLookAt row passes 1 2 3 4 5 6 0 1 0,
        // which gives LookAt 123456010.
        Note("LookAt " + F(a) + F(b) + F(c) + F(d) + F(e) + F(f) + F(g) + F(h) + F(i));
        CZelVTestContext::LookAt(a, b, c, d, e, f, g, h, i);
    }
    void Perspective(float a, float b, float c, float d) override
    {
        Note("Perspective " + F(a) + " " + F(b) + " " + F(c) + " " + F(d));
        CZelVTestContext::Perspective(a, b, c, d);
    }
    void Ortho(float a, float b, float c, float d, float e, float f) override
    {
        Note("Ortho " + F(a) + " " + F(b) + " " + F(c) + " " + F(d) + " " + F(e) + " " + F(f));
        CZelVTestContext::Ortho(a, b, c, d, e, f);
    }
    void MatMul(const float m[16]) override
    {
        Note("MatMul " + M(m));
        CZelVTestContext::MatMul(m);
    }
    void SetMatrixMode(EAstMatrixType mode) override
    {
        Note("SetMatrixMode " + std::to_string(mode));
        CZelVTestContext::SetMatrixMode(mode);
    }
    void PushMatrix() override
    {
        Note("PushMatrix");
        CZelVTestContext::PushMatrix();
    }
    void PopMatrix() override
    {
        Note("PopMatrix");
        CZelVTestContext::PopMatrix();
    }
    void IdentityTransform() override
    {
        Note("IdentityTransform");
        CZelVTestContext::IdentityTransform();
    }
    void AllIdentityTransforms(int reset) override
    {
        Note("AllIdentityTransforms " + std::to_string(reset));
        CZelVTestContext::AllIdentityTransforms(reset);
    }
    float* GetMatrix(EAstMatrixType mode) const override
    {
        // The base method is const but the note has to grow the log, so constness is cast away.
        // That is legal because the contexts are created as non-const objects.
        const_cast<ProbeContext*>(this)->Note("GetMatrix " + std::to_string(mode));
        return CZelVTestContext::GetMatrix(mode);
    }
    void SetMatrix(EAstMatrixType mode, const float m[16]) override
    {
        Note("SetMatrix " + std::to_string(mode) + " " + M(m));
        CZelVTestContext::SetMatrix(mode, m);
    }
    void ResetAllLights() override
    {
        Note("ResetAllLights");
        CZelVTestContext::ResetAllLights();
    }
    CZelVLight* AddLight(CZelVLight* light) override
    {
        Note(light == nullptr ? "AddLight null" : "AddLight");
        return CZelVTestContext::AddLight(light);
    }
    // Text reaches the driver with its completed flags.
    void Rasterize(CZelVVtx3List_Partition* partition, CZelVVtx3List* list, long start, long end, EZelMeshType type,
                   CZelVStateNode* state, void* data) override
    {
        // data is an untyped pointer, so it is read as text parameters just when the mesh type
        // says text and the pointer is set. Other meshes go to the base version without a note.
        if (type == ZEL_MESH_TEXT && data != nullptr)
        {
            const auto* text = static_cast<const _RASTER_TEXT_PARAMS*>(data);
            Note("text " + std::to_string(text->dwFlags) + " " + F(text->x1) + " " + F(text->y1) + " " + text->szText);
        }
        CZelVTestContext::Rasterize(partition, list, start, end, type, state, data);
    }
    // Public so that World can empty it after setup and print it in State(), and the null test can
    // clear it midway.
    std::vector<std::string> log;
};

// One side's world.
struct World
{
    CZelVTestEngine* engine = nullptr;
    ProbeContext* context = nullptr;
    CZelVModel* model = nullptr;
    CZelVLight* light = nullptr;
    CZelVMaterial* material = nullptr;
    CTxZelVideoModule* video = nullptr;
    // The material's count once setup is done, which Free() returns to before it gives up the
    // world's own reference.
    int materialReferences = 0;

    // Builds one complete world. The engine gets its context before the module loads anything, and
    // both logs are emptied last, so a row starts with no trace of the setup and its own calls
    // stand alone in State().
    void Make()
    {
        engine = new CZelVTestEngine();
        context = new ProbeContext(engine, nullptr);
        engine->SetContext(context);
        video = new CTxZelVideoModule(engine);
        // Setup only: a model with a triangle in "Part", a light and a material.
        model = static_cast<CZelVModel*>(video->gfxLoadModel(nullptr, 0, nullptr, TXMODEL_EMPTY, 0, nullptr));
        TXVtx3 v[3] = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 1, 1, 1}},
                       {{1, 0, 0}, {0, 0, 1}, 1, 0, {1, 1, 1, 1}},
                       {{0, 1, 0}, {0, 0, 1}, 0, 1, {1, 1, 1, 1}}};
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v, 0, nullptr, "Part", nullptr);
        // The same triangle is moved 3 along x for the second part, so Part spans x from 0 to 1
        // and Other from 3 to 4. A call that loses the part name would then cover 0 to 4 and give
        // different bounds.
        for (TXVtx3& vertex : v)
            vertex.pos.x += 3.0f;
        video->gfxAttachPolygonToModel(model, TXPOLY_TRIANGLES, 3, v, 0, nullptr, "Other", nullptr);
        light = engine->CreateLight(nullptr);
        material = static_cast<CZelVMaterial*>(
            video->gfxLoadMaterial(nullptr, 0, "Probe", TXMATERIAL_NONE, 0, nullptr, nullptr));
        materialReferences = material->GetRefCount();
        context->log.clear();
        engine->ClearCallLog();
    }

    void Free()
    {
        light->Release();
        // Drops references a row left behind, such as the one gfxAssociateMaterialWithModel adds,
        // until the count is back where Make() recorded it. The Release after the loop gives up
        // the world's own.
        while (material->GetRefCount() > materialReferences)
            material->Release();
        material->Release();
        model->Release();
        video->Release();
        // The engine is detached first so it is not left with a released context as its current
        // one. The engine itself goes last, after everything created from it.
        engine->SetContext(nullptr);
        context->Release();
        engine->Destroy();
        engine->Release();
    }

    // Everything a forwarded call can change, as text.
    std::string State() const
    {
        // Twins are compared through this one string, so a difference shows as a readable line,
        // and anything left out here goes unchecked unless the row returns it as its answer.
        std::ostringstream out;
        for (const std::string& call : context->log)
            out << call << "\n";
        const CZelVStateNode& s = context->GetCurrentState();
        // Pointers differ between the twins, so a material is printed by its relation to this
        // world: its own probe, another one, or none.
        out << "state " << s.GetLighting() << " " << s.GetCull() << " " << s.GetDepth() << " " << s.GetSrcBlend() << " "
            << s.GetDstBlend() << " "
            << (s.GetMaterial() == material ? "probe"
                : s.GetMaterial()           ? "other"
                                            : "none")
            << " textures " << context->GetTexturesEnabled() << " depth " << context->GetStateDepth() << " locks "
            << context->GetRenderStateLock() << " " << context->GetLockedRenderMesh() << " lights "
            << context->GetLightCount() << " mode " << context->CZelVContext::GetMatrixMode() << "\n";
        for (int which = 0; which < 3; ++which)
        {
            float r, g, b, a;
            context->GetMaterialColor(static_cast<EMatClrType>(which), &r, &g, &b, &a);
            out << "colour " << F(r) << F(g) << F(b) << F(a) << "\n";
        }
        for (int mode = 0; mode < 2; ++mode)
            out << "matrix " << M(context->CZelVTestContext::GetMatrix(static_cast<EAstMatrixType>(mode))) << "\n";
        long x, y, w, h;
        // Naming the base class skips the noting override, so looking at the viewport adds no line
        // to the log. The matrices above are read the same way.
        context->CZelVTestContext::GetViewport(x, y, w, h);
        out << "viewport " << x << " " << y << " " << w << " " << h << "\n";
        // Each draw carries the state it was made under, which shows whether the right states were
        // active at that moment and not merely at the end. One component stands for each colour:
        // green of ambient, red of diffuse, blue of specular.
        for (const CZelVTestContext::Draw& draw : context->GetDraws())
            out << "draw " << draw.meshType << " " << draw.vertexCount << " " << draw.indexCount << " state "
                << draw.lighting << draw.cull << draw.depth << draw.srcBlend << draw.dstBlend << " "
                << (draw.material == material ? "probe"
                    : draw.material           ? "other"
                                              : "none")
                << " " << F(draw.ambient.g) << F(draw.diffuse.r) << F(draw.specular.b) << "\n";
        VTriple low{}, high{};
        // Needs the operands of << evaluated left to right, as C++17 guarantees, because GetBounds
        // fills low and high before F reads them.
        out << "bounds " << model->GetBounds(nullptr, low, high) << F(low.x) << F(low.y) << F(high.x) << F(high.y);
        out << " part " << model->GetIdentityBounds("Part", low, high) << F(low.x) << F(high.z) << "\n";
        out << "light " << light->GetType() << " " << light->GetEnabled() << " " << F(light->GetDirection().y) << " "
            << F(light->GetAmbientColor().r) << F(light->GetDiffuseColor().g) << F(light->GetSpecularColor().b) << "\n";
        // Shows a row that takes or drops one reference too many, even when its answer is an empty
        // string.
        out << "material references " << material->GetRefCount() << "\n";
        for (const std::string& call : engine->GetCallLog())
            out << "engine " << call << "\n";
        return out.str();
    }
};

using Run = std::function<std::string(World&)>;

// One operation in two forms. Both return text because pointers from twin worlds cannot be
// compared; an operation without a result returns an empty string and is judged by State() alone.
struct Row
{
    int slot;
    const char* name;
    Run bridge; // through the module (w.video)
    Run direct; // the call it stands for
};

// Reduces a pointer to whether it is set, the one thing about it that twin worlds can share.
std::string Ptr(const void* p)
{
    return p == nullptr ? "null" : "set";
}

// A model's shape as text (then freed).
std::string ModelText(World& w, void* model)
{
    if (model == nullptr)
        return "null";
    VTriple low{}, high{};
    std::string out = "model " + std::to_string(static_cast<CZelVModel*>(model)->GetBounds(nullptr, low, high)) +
                      F(low.x) + F(high.y);
    (void)w;
    // Gives up the caller's reference, so a row must pass a model it has just made, not w.model,
    // which Free() still has to release.
    static_cast<CZelVModel*>(model)->Release();
    return out;
}

float g_M1[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// A scale of 2, 3 and 4 on the diagonal with 5, 6 and 7 in elements 12 to 14. Unequal axes make a
// transposed or partly copied matrix print differently.
float g_M2[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
float g_M3[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
const TXVtx3 g_Tri[3] = {{{0, 0, 0}, {0, 0, 1}, 0, 0, {1, 0, 0, 1}},
                         {{0.5f, 0, 0}, {0, 0, 1}, 1, 0, {0, 1, 0, 1}},
                         {{0, 0.5f, 0}, {0, 0, 1}, 0, 1, {0, 0, 1, 1}}};
const unsigned short g_Idx[3] = {2, 0, 1};

// Builds the table in slot order. Slots 32 to 47 are written out in full; from 48 on, add and
// frame wrap operations without an answer, and push_back takes those that have one. The row
// lambdas capture no local by reference, so the table can be returned and run later.
std::vector<Row> Rows()
{
    std::vector<Row> rows = {
        {32, "gfxCreateModel", [](World& w) { return ModelText(w, w.video->gfxCreateModel()); },
         [](World& w) { return ModelText(w, w.engine->CreateModel()); }},
        {33, "gfxCreateFont",
         [](World& w)
         {
             auto* font = static_cast<CZelVFont*>(w.video->gfxCreateFont());
             std::string out = Ptr(font);
             if (font)
                 font->Release();
             return out;
         },
         [](World& w)
         {
             CZelVFont* font = w.engine->CreateFontA();
             std::string out = Ptr(font);
             if (font)
                 font->Release();
             return out;
         }},
        {34, "gfxLoadMaterial",
         [](World& w)
         {
             // The module takes an object here for which the direct call passes 0. The row hands
             // it a real one, so the two sides match just when that object makes no difference.
             CTxObject* unused = new CTxObject();
             void* m = w.video->gfxLoadMaterial(nullptr, 0, "Loaded", TXMATERIAL_NONE, 1, unused, nullptr);
             unused->Release();
             std::string out = Ptr(m) + static_cast<CZelVMaterial*>(m)->GetName();
             static_cast<CZelVMaterial*>(m)->Release();
             return out;
         },
         [](World& w)
         {
             CZelVMaterial* m = w.engine->LoadMaterial(nullptr, 0, "Loaded", ZEL_MATERIAL_NONE, 1, 0, nullptr);
             std::string out = Ptr(m) + m->GetName();
             m->Release();
             return out;
         }},
        {35, "gfxLoadModel",
         [](World& w)
         {
             // The 7 and the object have no counterpart in the direct call, which ends with a
             // plain 0 after the format, so neither may show in the result.
             CTxObject* unused = new CTxObject();
             std::string out = ModelText(w, w.video->gfxLoadModel(nullptr, 0, "Empty", TXMODEL_EMPTY, 7, unused));
             unused->Release();
             return out;
         },
         [](World& w) { return ModelText(w, w.engine->LoadModel(nullptr, 0, "Empty", ZEL_MODEL_EMPTY, 0)); }},
        {36, "gfxSaveMaterial",
         [](World& w)
         {
             CTxChunkSet set;
             w.video->gfxSaveMaterial(&set, w.material);
             return std::to_string(set.GetTotalSize());
         },
         [](World& w)
         {
             CTxChunkSet set;
             w.engine->SaveMaterial(set.GetInternalData(), w.material);
             return std::to_string(set.GetTotalSize());
         }},
        {37, "gfxSaveModel",
         [](World& w)
         {
             std::uint32_t size = 0;
             // Saving takes two calls: with a null buffer and the flag at 1 the size comes back,
             // then with the flag at 0 the bytes are written into a buffer of that size. The next
             // argument is 3 here and 1 on the direct side, so both values must give the same
             // file.
             w.video->gfxSaveModel(TXMODEL_ZEL, w.model, nullptr, &size, 1, 3, g_M2);
             std::vector<char> bytes(size);
             w.video->gfxSaveModel(TXMODEL_ZEL, w.model, bytes.data(), &size, 0, 3, g_M2);
             // Built from a byte range, not from a C string, so zero bytes in the saved model are
             // kept and compared too.
             return std::to_string(size) + std::string(bytes.begin(), bytes.end());
         },
         [](World& w)
         {
             unsigned long size = 0;
             w.engine->SaveModel(ZEL_MODEL_ZEL, w.model, nullptr, &size, 1, 1, g_M2);
             std::vector<char> bytes(size);
             w.engine->SaveModel(ZEL_MODEL_ZEL, w.model, bytes.data(), &size, 0, 1, g_M2);
             return std::to_string(size) + std::string(bytes.begin(), bytes.end());
         }},
        {38, "gfxFreeMaterial",
         [](World& w)
         {
             // An extra reference is taken first, so that the one freed here is not the one the
             // world still needs.
             w.material->AddRef();
             w.video->gfxFreeMaterial(w.material);
             // Has no partner in the direct call: freeing null must leave no trace at all.
             w.video->gfxFreeMaterial(nullptr);
             return std::string();
         },
         [](World& w)
         {
             w.material->AddRef();
             w.material->Release();
             return std::string();
         }},
        {39, "gfxFreeModel",
         [](World& w)
         {
             w.model->AddRef();
             w.video->gfxFreeModel(w.model);
             w.video->gfxFreeModel(nullptr);
             // The count goes into the answer because State() prints that of the material but not
             // of the model.
             return std::to_string(w.model->GetRefCount());
         },
         [](World& w)
         {
             w.model->AddRef();
             w.model->Release();
             return std::to_string(w.model->GetRefCount());
         }},
        {40, "gfxGetMaterial",
         [](World& w) { return std::string(w.video->gfxGetMaterial("Probe") == w.material ? "probe" : "other"); },
         [](World& w) { return std::string(w.engine->GetMaterial("Probe") == w.material ? "probe" : "other"); }},
        {41, "gfxSetViewport",
         [](World& w)
         {
             w.video->gfxSetViewport(3, 5, 70, 90);
             return std::string();
         },
         [](World& w)
         {
             w.context->SetViewport(3, 5, 70, 90);
             return std::string();
         }},
        {42, "gfxGetViewport",
         [](World& w)
         {
             std::int32_t x = 0, y = 0, a = 0, b = 0;
             w.video->gfxGetViewport(x, y, a, b);
             // Each value gets its own weight, so two swapped outputs change the sum. For example
             // 3, 5, 70 and 90 give 97053, but 79053 with the last two swapped.
             return std::to_string(x + 10 * y + 100 * a + 1000 * b);
         },
         [](World& w)
         {
             long x = 0, y = 0, a = 0, b = 0;
             w.context->GetViewport(x, y, a, b);
             return std::to_string(x + 10 * y + 100 * a + 1000 * b);
         }},
        {43, "gfxBeginRender",
         [](World& w)
         {
             w.video->gfxBeginRender();
             // The frame is closed directly on both sides, so that the beginning is the one thing
             // that differs and Free() does not meet an open frame.
             w.context->EndRender();
             return std::string();
         },
         [](World& w)
         {
             w.context->BeginRender();
             w.context->EndRender();
             return std::string();
         }},
        {44, "gfxEndRender(dc)",
         [](World& w)
         {
             w.context->BeginRender();
             w.video->gfxEndRender(nullptr);
             return std::string();
         },
         [](World& w)
         {
             w.context->BeginRender();
             w.context->EndRender(nullptr);
             return std::string();
         }},
        {45, "gfxEndRender",
         [](World& w)
         {
             w.context->BeginRender();
             w.video->gfxEndRender();
             return std::string();
         },
         [](World& w)
         {
             w.context->BeginRender();
             w.context->EndRender();
             return std::string();
         }},
        {46, "gfxFlush",
         [](World& w)
         {
             // The module's flush takes no reason, so the direct side passes null and both logs
             // read Flush null.
             w.video->gfxFlush();
             return std::string();
         },
         [](World& w)
         {
             w.context->Flush(nullptr);
             return std::string();
         }},
        {47, "gfxClear",
         [](World& w)
         {
             w.video->gfxClear(5);
             return std::string();
         },
         [](World& w)
         {
             w.context->Clear(5);
             return std::string();
         }},
    };
    auto add =
        [&rows](int slot, const char* name, std::function<void(World&)> bridge, std::function<void(World&)> direct)
    {
        // Adds an empty answer to both sides, so such a row is judged by State() alone. bridge and
        // direct are captured by value because the stored lambdas outlive this call's parameters.
        rows.push_back({slot, name,
                        [bridge](World& w)
                        {
                            bridge(w);
                            return std::string();
                        },
                        [direct](World& w)
                        {
                            direct(w);
                            return std::string();
                        }});
    };
    // Drawing rows run inside a frame, so what they queue reaches the driver.
    auto frame =
        [&add](int slot, const char* name, std::function<void(World&)> bridge, std::function<void(World&)> direct)
    {
        add(
            slot, name,
            [bridge](World& w)
            {
                // Both sides open and close the frame straight on the context, which leaves the
                // call under test as the one possible difference.
                w.context->BeginRender();
                bridge(w);
                w.context->EndRender();
            },
            [direct](World& w)
            {
                w.context->BeginRender();
                direct(w);
                w.context->EndRender();
            });
    };
    frame(
        48, "gfxPrint(x, y, z)", [](World& w) { w.video->gfxPrint(0.1f, 0.2f, 0.3f, "forty-eight", 2); },
        [](World& w) { w.context->Print(0.1f, 0.2f, 0.3f, "forty-eight", 2); });
    // This overload is called without flags and stands for a value of 0.
    frame(
        49, "gfxPrint(point)",
        [](World& w) {
            w.video->gfxPrint(VTriple{0.4f, 0.5f, 0.6f}, "forty-nine");
        },
        [](World& w) { w.context->Print(0.4f, 0.5f, 0.6f, "forty-nine", 0); });
    frame(
        50, "gfxDrawPolygon(indices)", [](World& w) { w.video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, g_Tri, 3, g_Idx); },
        [](World& w) { w.context->DrawPolygon(ZEL_MESH_TRIANGLES, 3, g_Tri, 3, g_Idx); });
    // The call without indices stands for a count of 0 and a null list, which shows as the index
    // count of the recorded draw.
    frame(
        51, "gfxDrawPolygon", [](World& w) { w.video->gfxDrawPolygon(TXPOLY_LINE_STRIP, 3, g_Tri); },
        [](World& w) { w.context->DrawPolygon(ZEL_MESH_LINE_STRIP, 3, g_Tri, 0, nullptr); });
    frame(
        52, "gfxDrawBillboard(matrices)",
        [](World& w) {
            w.video->gfxDrawBillboard(VTriple{0.1f, 0.2f, 0}, 0.3f, g_M2, g_M3, 0.25f, 0.75f);
        },
        [](World& w) {
            w.context->DrawBillboard(VTriple{0.1f, 0.2f, 0}, 0.3f, g_M2, g_M3, 0.25f, 0.75f);
        });
    frame(
        53, "gfxDrawBillboard",
        [](World& w) {
            w.video->gfxDrawBillboard(VTriple{0.2f, 0.1f, 0}, 0.4f, 0.5f, 0.125f);
        },
        [](World& w) {
            w.context->DrawBillboard(VTriple{0.2f, 0.1f, 0}, 0.4f, 0.5f, 0.125f);
        });
    frame(
        54, "gfxRenderModel", [](World& w) { w.video->gfxRenderModel(w.model); },
        [](World& w) { w.context->CallMesh(w.model); });
    frame(
        55, "gfxRenderModelSubdivision", [](World& w) { w.video->gfxRenderModelSubdivision(w.model, "Part"); },
        [](World& w) { w.context->CallMeshSubdivision(w.model, "Part"); });
    // The probe does not note a push; the state depth in State() is what reveals it.
    add(
        56, "gfxPushState", [](World& w) { w.video->gfxPushState(); }, [](World& w) { w.context->PushState(); });
    add(
        57, "gfxPopState",
        [](World& w)
        {
            // A state is pushed and then changed, so the pop has something to undo. State() shows
            // both the cull state and the depth afterwards.
            w.context->PushState();
            w.context->CullFace(ZEL_CULL_FRONT);
            w.video->gfxPopState();
        },
        [](World& w)
        {
            w.context->PushState();
            w.context->CullFace(ZEL_CULL_FRONT);
            w.context->PopState();
        });
    // The value is 3 and not 1, so a module that reduced the flag to true or false would log a
    // different number.
    add(
        58, "gfxEnableLighting", [](World& w) { w.video->gfxEnableLighting(3); },
        [](World& w) { w.context->EnableLighting(3); });
    add(
        59, "gfxEnableTextures", [](World& w) { w.video->gfxEnableTextures(0); },
        [](World& w) { w.context->EnableTextures(0); });
    add(
        60, "gfxCullFace", [](World& w) { w.video->gfxCullFace(TXCULL_FRONT); },
        [](World& w) { w.context->CullFace(ZEL_CULL_FRONT); });
    add(
        61, "gfxDepthFunc", [](World& w) { w.video->gfxDepthFunc(TXDEPTH_TEST); },
        [](World& w) { w.context->DepthFunc(ZEL_DEPTH_TEST); });
    add(
        62, "gfxSrcBlendFunc", [](World& w) { w.video->gfxSrcBlendFunc(TXBLEND_SRC_COLOR); },
        [](World& w) { w.context->SrcBlendFunc(ZEL_BLEND_SRC_COLOR); });
    add(
        63, "gfxDstBlendFunc", [](World& w) { w.video->gfxDstBlendFunc(TXBLEND_INV_DEST_COLOR); },
        [](World& w) { w.context->DstBlendFunc(ZEL_BLEND_INV_DEST_COLOR); });
    add(
        64, "gfxMaterial", [](World& w) { w.video->gfxMaterial(w.material); },
        [](World& w) { w.context->SetMaterial(w.material); });
    // The probe has no override for this one, so the check rests on the colour lines of State().
    add(
        65, "gfxMaterialColor", [](World& w) { w.video->gfxMaterialColor(TXMATCLR_DIFFUSE, 0.1f, 0.2f, 0.3f, 0.4f); },
        [](World& w) { w.context->SetMaterialColor(ZEL_MATCLR_DIFFUSE, 0.1f, 0.2f, 0.3f, 0.4f); });
    rows.push_back({66, "gfxGetMaterialColor",
                    [](World& w)
                    {
                        // The colour is set directly and then read through the module, so the
                        // module's setter has no part in this row. The answer should read
                        // 0.50.60.70.8, the four values without spaces.
                        w.context->SetMaterialColor(ZEL_MATCLR_SPECULAR, 0.5f, 0.6f, 0.7f, 0.8f);
                        float r = 0, g = 0, b = 0, a = 0;
                        w.video->gfxGetMaterialColor(TXMATCLR_SPECULAR, &r, &g, &b, &a);
                        return F(r) + F(g) + F(b) + F(a);
                    },
                    [](World& w)
                    {
                        w.context->SetMaterialColor(ZEL_MATCLR_SPECULAR, 0.5f, 0.6f, 0.7f, 0.8f);
                        float r = 0, g = 0, b = 0, a = 0;
                        w.context->GetMaterialColor(ZEL_MATCLR_SPECULAR, &r, &g, &b, &a);
                        return F(r) + F(g) + F(b) + F(a);
                    }});
    add(
        67, "gfxTranslate",
        [](World& w) {
            w.video->gfxTranslate(VTriple{1, 2, 3});
        },
        [](World& w) { w.context->Translate(1, 2, 3); });
    add(
        68, "gfxRotate",
        [](World& w) {
            w.video->gfxRotate(30, VTriple{0, 1, 0.5f});
        },
        [](World& w) { w.context->Rotate(30, 0, 1, 0.5f); });
    add(
        69, "gfxScale",
        [](World& w) {
            w.video->gfxScale(VTriple{2, 3, 4});
        },
        [](World& w) { w.context->Scale(2, 3, 4); });
    add(
        70, "gfxLookAt", [](World& w) { w.video->gfxLookAt(1, 2, 3, 4, 5, 6, 0, 1, 0); },
        [](World& w) { w.context->LookAt(1, 2, 3, 4, 5, 6, 0, 1, 0); });
    add(
        71, "gfxPerspective", [](World& w) { w.video->gfxPerspective(45, 1.5f, 0.5f, 200); },
        [](World& w) { w.context->Perspective(45, 1.5f, 0.5f, 200); });
    add(
        72, "gfxOrtho", [](World& w) { w.video->gfxOrtho(-1, 2, -3, 4, -5, 6); },
        [](World& w) { w.context->Ortho(-1, 2, -3, 4, -5, 6); });
    add(
        73, "gfxMatMul", [](World& w) { w.video->gfxMatMul(g_M2); }, [](World& w) { w.context->MatMul(g_M2); });
    add(
        74, "gfxSetMatrixMode", [](World& w) { w.video->gfxSetMatrixMode(TXMATRIX_PROJECTION); },
        [](World& w) { w.context->SetMatrixMode(ZEL_MATRIX_PROJECTION); });
    add(
        75, "gfxPushMatrix", [](World& w) { w.video->gfxPushMatrix(); }, [](World& w) { w.context->PushMatrix(); });
    add(
        76, "gfxPopMatrix",
        [](World& w)
        {
            // The move between push and pop gives the pop something to undo: one that did nothing
            // would leave the move in the matrix.
            w.context->PushMatrix();
            w.context->Translate(9, 9, 9);
            w.video->gfxPopMatrix();
        },
        [](World& w)
        {
            w.context->PushMatrix();
            w.context->Translate(9, 9, 9);
            w.context->PopMatrix();
        });
    add(
        77, "gfxLoadIdentity",
        [](World& w)
        {
            // Moves away from the identity first, as resetting a matrix that is already the
            // identity would prove nothing.
            w.context->Translate(9, 9, 9);
            w.video->gfxLoadIdentity();
        },
        [](World& w)
        {
            w.context->Translate(9, 9, 9);
            w.context->IdentityTransform();
        });
    rows.push_back({78, "gfxGetMatrix", [](World& w) { return M(w.video->gfxGetMatrix(TXMATRIX_PROJECTION)); },
                    [](World& w) { return M(w.context->GetMatrix(ZEL_MATRIX_PROJECTION)); }});
    add(
        79, "gfxSetMatrix",
        [](World& w)
        {
            // gfxSetMatrix has no mode argument and works on the current mode. Projection is
            // chosen first, and the direct side asks the context for its mode, so the SetMatrix
            // line carries the same mode number in both logs.
            w.context->SetMatrixMode(ZEL_MATRIX_PROJECTION);
            w.video->gfxSetMatrix(g_M2);
        },
        [](World& w)
        {
            w.context->SetMatrixMode(ZEL_MATRIX_PROJECTION);
            w.context->SetMatrix(w.context->GetMatrixMode(), g_M2);
        });
    // The lock value is printed by State() through GetRenderStateLock(), as the probe has no note
    // for locking or unlocking.
    add(
        80, "gfxLockRenderState", [](World& w) { w.video->gfxLockRenderState(0x2A); },
        [](World& w) { w.context->LockRenderState(0x2A); });
    add(
        81, "gfxUnlockRenderState",
        [](World& w)
        {
            // Locked directly first, so that an unlock which does nothing would leave the value
            // 0x2A behind in State().
            w.context->LockRenderState(0x2A);
            w.video->gfxUnlockRenderState();
        },
        [](World& w)
        {
            w.context->LockRenderState(0x2A);
            w.context->UnlockRenderState();
        });
    add(
        82, "gfxLockRenderMesh", [](World& w) { w.video->gfxLockRenderMesh(TXPOLY_TRIANGLE_FAN); },
        [](World& w) { w.context->LockRenderMesh(ZEL_MESH_TRIANGLE_FAN); });
    add(
        83, "gfxUnlockRenderMesh",
        [](World& w)
        {
            w.context->LockRenderMesh(ZEL_MESH_LINES);
            w.video->gfxUnlockRenderMesh();
        },
        [](World& w)
        {
            w.context->LockRenderMesh(ZEL_MESH_LINES);
            w.context->UnlockRenderMesh();
        });
    add(
        84, "gfxAllIdentityTransforms", [](World& w) { w.video->gfxAllIdentityTransforms(1); },
        [](World& w) { w.context->AllIdentityTransforms(1); });
    add(
        85, "gfxResetAllLights", [](World& w) { w.video->gfxResetAllLights(); },
        [](World& w) { w.context->ResetAllLights(); });
    rows.push_back({86, "gfxAddLight", [](World& w) { return Ptr(w.video->gfxAddLight(w.light)); },
                    [](World& w) { return Ptr(w.context->AddLight(w.light)); }});
    // The light rows change an object outside the context, so the proof is the light line of
    // State(), not the context log. The light starts out the same in both worlds.
    add(
        87, "gfxSetLightType", [](World& w) { w.video->gfxSetLightType(w.light, TXLIGHT_SPOT); },
        [](World& w) { w.light->SetType(ZEL_LIGHT_SPOT); });
    add(
        88, "gfxSetLightEnabled", [](World& w) { w.video->gfxSetLightEnabled(w.light, 0); },
        [](World& w) { w.light->SetEnabled(0); });
    add(
        89, "gfxSetLightDirection",
        [](World& w) {
            w.video->gfxSetLightDirection(w.light, VTriple{0, -0.5f, 1});
        },
        [](World& w) {
            w.light->SetDirection(VTriple{0, -0.5f, 1});
        });
    // The three colour rows use nine different values, and State() prints another component for
    // each kind: 0.1 as ambient red here, 0.5 as diffuse green and 0.9 as specular blue.
    add(
        90, "gfxSetLightAmbientColor",
        [](World& w) {
            w.video->gfxSetLightAmbientColor(w.light, Color4{0.1f, 0.2f, 0.3f, 1});
        },
        [](World& w) {
            w.light->SetAmbientColor(Color4{0.1f, 0.2f, 0.3f, 1});
        });
    add(
        91, "gfxSetLightDiffuseColor",
        [](World& w) {
            w.video->gfxSetLightDiffuseColor(w.light, Color4{0.4f, 0.5f, 0.6f, 1});
        },
        [](World& w) {
            w.light->SetDiffuseColor(Color4{0.4f, 0.5f, 0.6f, 1});
        });
    add(
        92, "gfxSetLightSpecularColor",
        [](World& w) {
            w.video->gfxSetLightSpecularColor(w.light, Color4{0.7f, 0.8f, 0.9f, 1});
        },
        [](World& w) {
            w.light->SetSpecularColor(Color4{0.7f, 0.8f, 0.9f, 1});
        });
    rows.push_back({93, "gfxGetModelBounds",
                    [](World& w)
                    {
                        // The part gets a matrix before the question, in this row and the next, so
                        // the two bounds calls have something to treat differently.
                        w.model->SetMatrix("Part", g_M3, 1);
                        VTriple low{}, high{};
                        return std::to_string(w.video->gfxGetModelBounds(w.model, "Part", low, high)) + F(low.x) +
                               F(high.y);
                    },
                    [](World& w)
                    {
                        w.model->SetMatrix("Part", g_M3, 1);
                        VTriple low{}, high{};
                        return std::to_string(w.model->GetBounds("Part", low, high)) + F(low.x) + F(high.y);
                    }});
    rows.push_back({94, "gfxGetModelIdentityBounds",
                    [](World& w)
                    {
                        w.model->SetMatrix("Part", g_M3, 1);
                        VTriple low{}, high{};
                        return std::to_string(w.video->gfxGetModelIdentityBounds(w.model, "Part", low, high)) +
                               F(low.x) + F(high.y);
                    },
                    [](World& w)
                    {
                        w.model->SetMatrix("Part", g_M3, 1);
                        VTriple low{}, high{};
                        return std::to_string(w.model->GetIdentityBounds("Part", low, high)) + F(low.x) + F(high.y);
                    }});
    rows.push_back({95, "gfxFindClosestPolygon",
                    [](World& w)
                    {
                        VTriple start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
                        ZelFindPolyResult result;
                        // The call is stored before the text is built, so result is filled by the
                        // time its members are read.
                        const int hit = w.video->gfxFindClosestPolygon(w.model, g_M3, start, end, "Part", result, 0x10);
                        return std::to_string(hit) + F(result.hitPoint[0]) + F(result.hitPoint[1]) + F(result.distance);
                    },
                    [](World& w)
                    {
                        ZelFindPolyIn query{};
                        query.origin = VTriple{0.25f, 0.125f, 4};
                        // The module takes the two ends of the line, the engine's query an origin
                        // and a direction with its full length: from z 4 to z -4 is -8, while x
                        // and y do not change.
                        query.direction = VTriple{0, 0, -8};
                        query.matrix = g_M3;
                        query.subdivisionName = "Part";
                        query.flags = 0x10;
                        ZelFindPolyResult result;
                        const int hit = w.model->FindClosestPolygon(query, result);
                        return std::to_string(hit) + F(result.hitPoint[0]) + F(result.hitPoint[1]) + F(result.distance);
                    }});
    rows.push_back({96, "gfxFindClosestPolygonByViewport",
                    [](World& w)
                    {
                        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                        ZelFindPolyResult result;
                        // The module's arguments are the model method's own with the model put in
                        // front, in the same order.
                        const int hit = w.video->gfxFindClosestPolygonByViewport(
                            w.model, g_M3, 0.5f, 0.5f, VTriple{0.3f, 0.3f, 5}, identity, identity, 0.5f, 50.0f, "Part",
                            result, 0x10);
                        return std::to_string(hit) + F(result.hitPoint[0]) + F(result.distance);
                    },
                    [](World& w)
                    {
                        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                        ZelFindPolyResult result;
                        const int hit =
                            w.model->FindClosestPolygonByViewport(g_M3, 0.5f, 0.5f, VTriple{0.3f, 0.3f, 5}, identity,
                                                                  identity, 0.5f, 50.0f, "Part", result, 0x10);
                        return std::to_string(hit) + F(result.hitPoint[0]) + F(result.distance);
                    }});
    add(
        97, "gfxTransformModel", [](World& w) { w.video->gfxTransformModel(w.model, "Part", g_M2, 1); },
        [](World& w) { w.model->Transform("Part", g_M2, 1); });
    add(
        98, "gfxSetModelMatrix", [](World& w) { w.video->gfxSetModelMatrix(w.model, nullptr, g_M2, 0); },
        [](World& w) { w.model->SetMatrix(nullptr, g_M2, 0); });
    add(
        99, "gfxSetModelLightProperty", [](World& w) { w.video->gfxSetModelLightProperty(w.model, 4, 2, g_M1); },
        [](World& w) { w.model->SetModelLightProperty(4, 2, g_M1); });
    // Association amounts to one more reference on the material; the model has no part in the
    // direct call. Free() later drops that reference in its loop.
    add(
        100, "gfxAssociateMaterialWithModel",
        [](World& w) { w.video->gfxAssociateMaterialWithModel(w.material, w.model); },
        [](World& w) { w.material->AddRef(); });
    add(
        101, "gfxUnassociateMaterialWithModel",
        [](World& w)
        {
            // Takes the reference that the call gives back, so that the count ends where it began
            // and the world's own reference stays.
            w.material->AddRef();
            w.video->gfxUnassociateMaterialWithModel(w.material, w.model);
        },
        [](World& w)
        {
            w.material->AddRef();
            w.material->Release();
        });
    add(
        102, "gfxAttachPolygonToModel",
        [](World& w)
        {
            CTxModelSubdivisionInfo info;
            info.SetCullState(TXCULL_NONE);
            info.SetDepthState(TXDEPTH_TEST);
            info.SetSrcBlendState(TXBLEND_SRC_ALPHA);
            info.SetDstBlendState(TXBLEND_INV_SRC_ALPHA);
            info.SetLightingState(1);
            info.SetMaterial(w.material);
            info.SetAmbientColor(Color4{0.75f, 0.5f, 0.25f, 1});
            info.SetDiffuseColor(Color4{0.5f, 0.25f, 0.125f, 1});
            info.SetSpecularColor(Color4{0.25f, 0.125f, 0.0625f, 1});
            // Local copies, because the module's method takes a non-const array and g_Tri is
            // const.
            TXVtx3 v[3] = {g_Tri[0], g_Tri[1], g_Tri[2]};
            unsigned short i[3] = {0, 2, 1};
            w.video->gfxAttachPolygonToModel(w.model, TXPOLY_TRIANGLES, 3, v, 3, i, "Added", &info);
            // Drawing the new part is what brings its states into view: State() prints the
            // lighting, cull, depth, blending and material of the recorded draw and a component of
            // each colour.
            w.context->BeginRender();
            w.context->CallMeshSubdivision(w.model, "Added");
            w.context->EndRender();
        },
        [](World& w)
        {
            CTxModelSubdivisionInfo info;
            info.SetCullState(TXCULL_NONE);
            info.SetDepthState(TXDEPTH_TEST);
            info.SetSrcBlendState(TXBLEND_SRC_ALPHA);
            info.SetDstBlendState(TXBLEND_INV_SRC_ALPHA);
            info.SetLightingState(1);
            info.SetMaterial(w.material);
            info.SetAmbientColor(Color4{0.75f, 0.5f, 0.25f, 1});
            info.SetDiffuseColor(Color4{0.5f, 0.25f, 0.125f, 1});
            info.SetSpecularColor(Color4{0.25f, 0.125f, 0.0625f, 1});
            CZelVStateNode state;
            info.MakeStateNode(state);
            unsigned short i[3] = {0, 2, 1};
            // Position, normal and texture coordinates are read straight from the vertex array. A
            // vertex is 3 + 3 + 2 + 4 floats, 12 in all, so the step from one to the next is 48
            // bytes.
            w.model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 3, &g_Tri[0].pos.x, &g_Tri[0].normal.x, &g_Tri[0].u, nullptr,
                                       i, 3, "Added", 48, &state);
            w.context->BeginRender();
            w.context->CallMeshSubdivision(w.model, "Added");
            w.context->EndRender();
        });
    rows.push_back({103, "gfxCopyModel", [](World& w) { return ModelText(w, w.video->gfxCopyModel(w.model, "Part")); },
                    [](World& w)
                    {
                        // The module's copy stands for two steps: an empty model from the engine,
                        // then Copy() of the named part into it. ModelText releases the result on
                        // both sides.
                        CZelVModel* copy = w.engine->LoadModel(nullptr, 0, nullptr, ZEL_MODEL_EMPTY, 0);
                        copy->Copy(w.model, "Part", true);
                        return ModelText(w, copy);
                    }});
    rows.push_back({104, "gfxBuildCollisionInfo",
                    [](World& w)
                    {
                        // The 11, 12 and 13 have no counterpart in the direct call, so they must
                        // not matter.
                        w.video->gfxBuildCollisionInfo(w.model, 11, 12, 13);
                        VTriple start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
                        ZelFindPolyResult result;
                        // State() has no line for collision info, so a query with
                        // ZEL_FINDPOLY_OCTREE_ONLY stands in for one. Its line runs from z 4 to z
                        // -4 at x 0.25 and y 0.125, inside the triangle of Part, since 0.25 +
                        // 0.125 is below 1.
                        return std::to_string(w.video->gfxFindClosestPolygon(w.model, nullptr, start, end, nullptr,
                                                                             result, ZEL_FINDPOLY_OCTREE_ONLY));
                    },
                    [](World& w)
                    {
                        w.model->BuildCollisionInfo(nullptr);
                        VTriple start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
                        ZelFindPolyResult result;
                        return std::to_string(w.video->gfxFindClosestPolygon(w.model, nullptr, start, end, nullptr,
                                                                             result, ZEL_FINDPOLY_OCTREE_ONLY));
                    }});
    rows.push_back({105, "gfxFreeCollisionInfo",
                    [](World& w)
                    {
                        // The info is built first so there is something to free; the query then
                        // has to answer as it does after a direct FreeCollisionInfo().
                        w.model->BuildCollisionInfo(nullptr);
                        w.video->gfxFreeCollisionInfo(w.model);
                        VTriple start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
                        ZelFindPolyResult result;
                        return std::to_string(w.video->gfxFindClosestPolygon(w.model, nullptr, start, end, nullptr,
                                                                             result, ZEL_FINDPOLY_OCTREE_ONLY));
                    },
                    [](World& w)
                    {
                        w.model->BuildCollisionInfo(nullptr);
                        w.model->FreeCollisionInfo();
                        VTriple start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
                        ZelFindPolyResult result;
                        return std::to_string(w.video->gfxFindClosestPolygon(w.model, nullptr, start, end, nullptr,
                                                                             result, ZEL_FINDPOLY_OCTREE_ONLY));
                    }});
    rows.push_back({106, "gfxGetSupportedMaterialFormats",
                    [](World& w) { return std::string(w.video->gfxGetSupportedMaterialFormats()); },
                    [](World&) { return std::string(CZelVideoEngine::GetSupportedMaterialFormats()); }});
    rows.push_back({107, "gfxGetSupportedModelFormats",
                    [](World& w) { return std::string(w.video->gfxGetSupportedModelFormats()); },
                    [](World&) { return std::string(CZelVideoEngine::GetSupportedModelFormats()); }});
    // The render lock is not re-entrant: what the first takes the second must give back, and a
    // frame can begin afterwards.
    add(
        108, "gfxEnterCriticalSection",
        [](World& w)
        {
            // Entering through the module is paired with a release on the engine, and the next row
            // has it the other way round, so each module call is tested against the real partner.
            w.video->gfxEnterCriticalSection("caller.cpp", 108);
            w.engine->ReleaseRenderControl();
            w.context->BeginRender();
            w.context->EndRender();
        },
        [](World& w)
        {
            w.engine->GetRenderControl("caller.cpp", 108);
            w.engine->ReleaseRenderControl();
            w.context->BeginRender();
            w.context->EndRender();
        });
    add(
        109, "gfxExitCriticalSection",
        [](World& w)
        {
            w.engine->GetRenderControl("caller.cpp", 109);
            w.video->gfxExitCriticalSection();
            w.context->BeginRender();
            w.context->EndRender();
        },
        [](World& w)
        {
            w.engine->GetRenderControl("caller.cpp", 109);
            w.engine->ReleaseRenderControl();
            w.context->BeginRender();
            w.context->EndRender();
        });
    return rows;
}
} // namespace

// Runs each row on two fresh worlds and compares answers and end states. The library is started
// before the first world and shut down after the last one is freed.
TEST(VideoForwardingTest, EveryOperationMakesTheOneCallItStandsFor)
{
    zelVideoInit();
    const std::vector<Row> rows = Rows();
    std::set<int> slots;
    for (const Row& row : rows)
        slots.insert(row.slot);
    // Slots 32 to 109 make 109 - 32 + 1 = 78. With 78 rows, 78 different slots and these two ends,
    // no slot is missing or listed twice; a new operation means changing these numbers too.
    EXPECT_EQ(78u, rows.size());
    EXPECT_EQ(78u, slots.size());
    EXPECT_EQ(32, *slots.begin());
    EXPECT_EQ(109, *slots.rbegin());

    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.slot) + " " + row.name);
        // New worlds per row, so a lock, matrix or reference left by one operation cannot reach
        // the next.
        World through, direct;
        through.Make();
        direct.Make();
        const std::string answer = row.bridge(through);
        const std::string expected = row.direct(direct);
        EXPECT_EQ(expected, answer);
        // An answer may match while side effects differ, so the states are compared as well,
        // before Free() takes the worlds apart.
        EXPECT_EQ(direct.State(), through.State());
        through.Free();
        direct.Free();
    }
    zelVideoDestroy();
}

// Only the two free operations take null as their ordinary case; every other operation given a
// null model, light, material, array or name answers its failure value and touches nothing.
TEST(VideoForwardingTest, NullArgumentsAnswerTheFailureValue)
{
    zelVideoInit();
    World w;
    w.Make();
    // Calls go through the base type, so overloads and default arguments are those of the
    // interface that callers see.
    CTxVideoModule* v = w.video;
    // The 9s are marks: a refused bounds call must leave them, which the check on low.x at the end
    // confirms.
    VTriple low{9, 9, 9}, high{9, 9, 9}, start{0.25f, 0.125f, 4}, end{0.25f, 0.125f, -4};
    ZelFindPolyResult result;
    // Taken while the logs are empty. The same text is expected at the end, so a refused call may
    // not even reach the context as a note.
    const std::string before = w.State();

    // Inside a real frame, so anything wrongly queued would reach the driver by EndRender and show
    // up as a draw.
    w.context->BeginRender();
    v->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, nullptr, 3, g_Idx);
    v->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, nullptr);
    v->gfxPrint(0, 0, 0, nullptr, 0);
    v->gfxPrint(VTriple{0, 0, 0}, nullptr);
    v->gfxRenderModel(nullptr);
    v->gfxRenderModelSubdivision(nullptr, "Part");
    w.context->EndRender();
    EXPECT_TRUE(w.context->GetDraws().empty());
    // What the engine makes of these is its own (the indices left out, the current matrices, the
    // whole model): they only must not fault.
    w.context->BeginRender();
    v->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, g_Tri, 3, nullptr);
    v->gfxDrawBillboard(VTriple{0, 0, 0}, 1.0f, nullptr, nullptr, 0.0f, 0.0f);
    v->gfxRenderModelSubdivision(w.model, nullptr);
    w.context->EndRender();
    // The frames above left notes, and perhaps draws and engine calls, that the first snapshot
    // lacks, so the logs are emptied to make the final comparison meaningful.
    w.context->ClearLog();
    w.context->log.clear();
    w.engine->ClearCallLog();

    EXPECT_EQ(nullptr, v->gfxGetMaterial(nullptr));
    v->gfxGetMaterialColor(TXMATCLR_AMBIENT, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, v->gfxGetModelBounds(nullptr, "Part", low, high));
    EXPECT_EQ(0, v->gfxFindClosestPolygon(nullptr, g_M3, start, end, "Part", result, 0));
    EXPECT_EQ(
        0, v->gfxFindClosestPolygonByViewport(nullptr, g_M3, 0, 0, start, nullptr, nullptr, 1, 2, nullptr, result, 0));
    // The model is real this time, with null for the two matrices and the name, and the answer is
    // still 0.
    EXPECT_EQ(
        0, v->gfxFindClosestPolygonByViewport(w.model, g_M3, 0, 0, start, nullptr, nullptr, 1, 2, nullptr, result, 0));
    v->gfxTransformModel(w.model, "Part", nullptr, 1);
    v->gfxSetModelMatrix(w.model, "Part", nullptr, 1);
    v->gfxSetModelLightProperty(nullptr, 1, 2, g_M1);
    v->gfxAttachPolygonToModel(w.model, TXPOLY_TRIANGLES, 3, nullptr, 0, nullptr, "Part", nullptr);
    // The cast fits the non-const parameter. g_Tri is a const object, so this holds as long as the
    // call stops at the null model and writes nothing.
    v->gfxAttachPolygonToModel(nullptr, TXPOLY_TRIANGLES, 3, const_cast<TXVtx3*>(g_Tri), 0, nullptr, "Part", nullptr);
    EXPECT_EQ(nullptr, v->gfxCopyModel(nullptr, "Part"));
    v->gfxBuildCollisionInfo(nullptr, 1, 2, 3);
    v->gfxFreeCollisionInfo(nullptr);
    v->gfxAssociateMaterialWithModel(nullptr, w.model);
    v->gfxUnassociateMaterialWithModel(nullptr, w.model);
    v->gfxSetLightType(nullptr, TXLIGHT_SPOT);
    v->gfxSetLightEnabled(nullptr, 0);
    v->gfxSetLightDirection(nullptr, start);
    v->gfxSetLightAmbientColor(nullptr, Color4{0, 0, 0, 0});
    v->gfxSetLightDiffuseColor(nullptr, Color4{0, 0, 0, 0});
    v->gfxSetLightSpecularColor(nullptr, Color4{0, 0, 0, 0});
    // A mark like the 9s: with a null model the size must stay 5 instead of becoming 0 or a
    // length. The second call has the model but no place for the size.
    std::uint32_t size = 5;
    v->gfxSaveModel(TXMODEL_ZEL, nullptr, nullptr, &size, 1, 0, nullptr);
    v->gfxSaveModel(TXMODEL_ZEL, w.model, nullptr, nullptr, 1, 0, nullptr);
    EXPECT_EQ(5u, size);
    v->gfxSaveMaterial(nullptr, w.material);
    // The probe notes MatMul and SetMatrix, and M() prints null as a word, so a null passed on to
    // the context would add a line and break the final comparison.
    v->gfxMatMul(nullptr);
    v->gfxSetMatrix(nullptr);
    v->gfxFreeModel(nullptr);
    v->gfxFreeMaterial(nullptr);
    EXPECT_EQ(9.0f, low.x);
    EXPECT_EQ(before, w.State());
    w.Free();
    zelVideoDestroy();
}

// The editor switches the engine's context per viewport between draws: the very next draw lands
// in the context made current, never in the one before.
TEST(VideoForwardingTest, TheNextDrawLandsInTheContextMadeCurrent)
{
    zelVideoInit();
    World w;
    w.Make();
    auto* second = new ProbeContext(w.engine, nullptr);
    // Goes there, back and there again, so a context remembered from an earlier draw would be
    // caught in either direction.
    for (ProbeContext* target : {second, w.context, second})
    {
        ProbeContext* other = target == second ? w.context : second;
        w.engine->SetContext(target);
        // Both contexts go on collecting draws across the rounds, so each round compares with the
        // counts at its own start.
        const std::size_t before = target->GetDraws().size(), otherBefore = other->GetDraws().size();
        target->BeginRender();
        w.video->gfxDrawPolygon(TXPOLY_TRIANGLES, 3, g_Tri, 3, g_Idx);
        w.video->gfxRenderModel(w.model);
        target->EndRender();
        EXPECT_GT(target->GetDraws().size(), before);
        EXPECT_EQ(otherBefore, other->GetDraws().size());
    }
    // The first context is made current again before the second is released, so the engine is not
    // left pointing at a released one, and Free() finds the world's own context current.
    w.engine->SetContext(w.context);
    second->Release();
    w.Free();
    zelVideoDestroy();
}
