// The level's lighting: light objects mirroring the world model's lights, the default light of
// a model without any, lights and fog handed to the render context before the level is drawn,
// light intensities, and the level's models written out as VRML.
#include <cstring>

#include "TxDominoSet.h"
#include "TxLight.h"
#include "TxMatrix.h"
#include "TxResources.h"
#include "TxVariant.h"
#include "TxVideoModule.h"
#include "TxWorldObjectIterator.h"
#include "TxZelVideoModule.h"
#include "zelVContext.h"
#include "zelVEnvNode.h"
#include "zelVLight.h"
#include "zelVModel.h"
#include "zelVSubdivisionInfo.h"
#include "zelVideoEngine.h"

namespace
{

// Keeps the lights of the world model, the light objects that stand for them in the level, and the
// render context's lighting in line with each other. AddLight and ReloadLightsFromModel both build
// their objects with MakeLightObject, place the marker and file the object with AddWorldObject.
// RefreshEnvironment hands the model's lights and the fog properties to the context when the
// environment is stale or the caller forces it. The export at the end is separate: it measures the
// models first and then writes them into the caller's buffer.
constexpr std::uint32_t kHintEnvironment = 0x20;
constexpr std::uint32_t kMarkerModelResource = 105;

CZelVideoEngine* VideoEngine(const CTxWorldObject* level)
{
    // The cast gives null for a missing module as well as for one of another type, so callers need
    // to test only the engine.
    auto* video = dynamic_cast<CTxZelVideoModule*>(level->GetVideoModule());
    return video != nullptr ? video->GetInternalEngine() : nullptr;
}

// The marker's placement: a scale of 20 at the position.
void MarkerMatrix(const VTriple& position, float out[16])
{
    // The scale sits on the diagonal and the position in elements 12 to 14. For a position of
    // 1,2,3, a marker point half a unit from the model's origin along x lands at 11,2,3.
    MatIdentity(out);
    out[0] = out[5] = out[10] = 20.0f;
    out[12] = position.x;
    out[13] = position.y;
    out[14] = position.z;
}

} // namespace

void CDominoSet::RefreshEnvironment(int force)
{
    if (m_bEnvironmentStale == 0 && force == 0)
        return;
    CZelVideoEngine* engine = VideoEngine(this);
    CZelVContext* context = engine != nullptr ? engine->GetContext() : nullptr;
    if (context != nullptr)
    {
        context->EnableLighting(1);
        context->SetLight(GetModel());
        if (const CTxVariant* fog = GetProperty("FogEnable"))
        {
            // The switch may be stored as a truth value or as a number; either one being nonzero
            // turns the fog on.
            const int on = fog->GetBool(0) != 0 || fog->GetLong(0) != 0 ? 1 : 0;
            context->EnableFog(on);
            // Density, start and end are sent only while fog is on, and one that is absent leaves
            // the context's present value alone.
            if (on != 0)
            {
                if (const CTxVariant* value = GetProperty("FogDensity"))
                    context->SetFogDensity(value->GetFloat());
                if (const CTxVariant* value = GetProperty("FogStart"))
                    context->SetFogStart(value->GetFloat());
                if (const CTxVariant* value = GetProperty("FogEnd"))
                    context->SetFogEnd(value->GetFloat());
                // An absent component counts as 1, so fog without any colour properties is white.
                auto component = [this](const char* name)
                {
                    const CTxVariant* value = GetProperty(name);
                    return value != nullptr ? value->GetFloat(1.0f) : 1.0f;
                };
                context->SetFogColor(
                    Color4{component("FogColorRed"), component("FogColorGreen"), component("FogColorBlue"), 1.0f});
            }
        }
    }
    m_bEnvironmentStale = 0;
}

namespace
{

// A light object over the video light, with the marker model, named and filed into the level.
CTxLight* MakeLightObject(CDominoSet* level, CZelVLight* videoLight)
{
    // The object is returned with its creating reference and is not filed yet: the caller passes
    // it to AddWorldObject and then releases it. The world is set before the name is made unique.
    auto* light = new CTxLight(videoLight);
    light->SetName("Light");
    if (auto* marker = static_cast<CZelVModel*>(LoadResourceModel(kMarkerModelResource)))
    {
        // The marker's part carries the object's name, and follows it when it is made unique.
        if (CZelVSubdivisionInfo* part = marker->GetFirstSubdivision())
            part->SetName("Light");
        light->SetModel(marker, 1);
    }
    light->SetWorld(level);
    level->EnsureUniqueName(light, "Light");
    return light;
}

} // namespace

CTxWorldObject* CDominoSet::AddLight(const VTriple& position)
{
    CZelVModel* model = GetModel();
    // The video light is made in the model first; without a model, or if that fails, null is
    // returned before any level object exists.
    CZelVLight* videoLight = model != nullptr ? model->AddLight(nullptr) : nullptr;
    if (videoLight == nullptr)
        return nullptr;
    videoLight->SetType(static_cast<zelVideoNamespace::ELightType>(0));
    videoLight->SetPosition(position);
    CTxLight* light = MakeLightObject(this, videoLight);
    for (const char* name : {"Red Ambience", "Green Ambience", "Blue Ambience"})
        light->SetProperty(name, CTxVariant(0.5f));
    for (const char* name : {"Red Diffuse", "Green Diffuse", "Blue Diffuse", "Red Specular", "Green Specular",
                             "Blue Specular", "Const Atten"})
        light->SetProperty(name, CTxVariant(1.0f));
    light->SetProperty("Cutoff Angle", CTxVariant(35.0f));
    float matrix[16];
    MarkerMatrix(position, matrix);
    light->SetMatrix(matrix, 1);
    AddWorldObject(light, 0);
    // The pointer returned below therefore stays valid only as long as the level, or someone else,
    // keeps a reference.
    light->Release(); // the level holds its own reference
    return light;
}

void CDominoSet::EnsureDefaultLight()
{
    CZelVModel* model = GetModel();
    CZelVideoEngine* engine = VideoEngine(this);
    // The test is for an environment node, not for lights: a model that has a node is left alone
    // even if the node holds no light.
    if (model == nullptr || model->GetEnvNode() != nullptr || engine == nullptr)
        return;
    CZelVLight* light = engine->CreateLight(nullptr);
    if (light == nullptr)
        return;
    light->SetType(static_cast<zelVideoNamespace::ELightType>(0));
    light->SetPosition(VTriple{-200.0f, 350.0f, 200.0f});
    light->SetDirection(VTriple{0.7f, 0.7f, -0.7f});
    light->SetAmbientColor(Color4{0.5f, 0.5f, 0.5f, 0.0f});
    light->SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 0.0f});
    light->SetSpotCutoff(35.0f);
    // The model keeps a copy of its own.
    model->AddLight(light);
    light->Release();
}

// Rebuilds the light objects from the model, so properties set on the old objects are not carried
// over. Returns -1 without a model, or when the model still has no environment node; in the second
// case the old objects are already gone.
int CDominoSet::ReloadLightsFromModel()
{
    CZelVModel* model = GetModel();
    if (model == nullptr)
        return -1;
    EnsureUnitCubeModel();
    // The lights are gathered first and removed afterwards, because removing them during the walk
    // would change the lists the iterator is going through.
    T_ZELArray<CTxWorldObject*> old;
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kHintEnvironment | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
        if (object->GetHint() == kHintEnvironment)
            old.Add(object);
    for (ZELDWORD i = 0; i < old.GetSize(); ++i)
        RemoveWorldObject(old[i], 1, 0);
    // Has to come before the node is fetched, so that a model without one can get its default
    // light and have it mirrored below.
    EnsureDefaultLight();
    CZelVEnvNode* environment = model->GetEnvNode();
    if (environment == nullptr)
        return -1;
    for (ZELDWORD i = 0; i < environment->GetLightCount(); ++i)
    {
        CZelVLight* videoLight = environment->GetLightByIndex(i);
        if (videoLight == nullptr)
            continue;
        CTxLight* light = MakeLightObject(this, videoLight);
        float matrix[16];
        MarkerMatrix(videoLight->GetPosition(), matrix);
        light->SetMatrix(matrix, 1);
        AddWorldObject(light, 0);
        light->Release();
    }
    return 0;
}

void CDominoSet::GetVertexIntensity(Color4* ambient, Color4* diffuse, Color4* specular, const VTriple& position,
                                    const VTriple& normal)
{
    // Cleared first, so a level without lights yields zeros; a null pointer means the caller does
    // not want that colour.
    for (Color4* colour : {ambient, diffuse, specular})
        if (colour != nullptr)
            *colour = Color4{0.0f, 0.0f, 0.0f, 0.0f};
    CTxWorldObjectIterator iterator;
    for (CTxWorldObject* object = GetFirstObject(kHintEnvironment | TX_HINT_WORLD_OBJECT, iterator); object != nullptr;
         object = GetNextObject(iterator))
    {
        // The mask lets plain world objects through too, so they are passed over by their exact
        // hint. The first light object reached then ends the walk.
        if (object->GetHint() != kHintEnvironment)
            continue;
        if (auto* light = dynamic_cast<CTxLight*>(object))
            light->GetVertexIntensity(ambient, diffuse, specular, position, normal);
        return;
    }
}

// On entry size holds the buffer's capacity, on success the byte count. Bit 0 of parts selects the
// world model and bit 1 the domino model. If they need 600 and 400 bytes, a null buffer just sets
// size to 1000, while a buffer of 800 gives -1 and leaves size unchanged.
int CDominoSet::ExportMeshToMemory(int kind, void* buffer, std::uint32_t* size, unsigned char flags,
                                   std::uint32_t parts, float matrix[16])
{
    if (kind != TXMODEL_VRML || size == nullptr)
        return -1;
    CTxVideoModule* video = GetVideoModule();
    const std::uint32_t capacity = *size;
    void* models[2] = {(parts & 0x1u) != 0 ? GetModel() : nullptr, (parts & 0x2u) != 0 ? GetDominoModel() : nullptr};
    // Measured first, so a buffer too small is refused before anything is written into it.
    std::uint32_t needed[2] = {0, 0};
    // Summed in 64 bits, since two 32-bit sizes can together exceed what size is able to report;
    // such a total is refused below.
    std::uint64_t total = 0;
    for (int i = 0; i < 2; ++i)
    {
        if (models[i] == nullptr || video == nullptr)
            continue;
        video->gfxSaveModel(TXMODEL_VRML, models[i], nullptr, &needed[i], 1, 0, matrix);
        total += needed[i];
    }
    if (total > 0xFFFFFFFFu || (buffer != nullptr && total > capacity))
        return -1;
    if (buffer != nullptr)
    {
        auto* cursor = static_cast<unsigned char*>(buffer);
        std::uint32_t written = 0;
        for (int i = 0; i < 2; ++i)
        {
            // A size of 0 also covers a model that was not selected and a missing video module, so
            // neither is used below.
            if (needed[i] == 0)
                continue;
            std::uint32_t part = needed[i];
            video->gfxSaveModel(TXMODEL_VRML, models[i], cursor, &part, flags, 0, matrix);
            // The measured size bounds what the engine may write.
            if (part > needed[i])
                part = needed[i];
            // The next model begins right after the bytes actually written, without a gap, so the
            // final count can be lower than the measured one.
            cursor += part;
            written += part;
        }
        total = written;
    }
    *size = static_cast<std::uint32_t>(total);
    return 0;
}
