// Shared fixture of the light-map tests: a model of the headless engine with a current render
// context (lights need one), flat quads and boxes to bake, and a console that records every
// message and progress record the bake sends, from whichever thread sends it.
#pragma once

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model_test_support.h"
#include "zelVContext.h"
#include "zelVLight.h"
#include "zelVLightMapParameters.h"
#include "zelVLightMapProcessor.h"
#include "zelVTexture.h"

// What the bake told the console.
struct BakeRecord
{
    std::mutex mutex;
    struct Line
    {
        std::string text;
        int type;
        int priority;
    };
    std::vector<Line> lines;
    std::vector<float> progress;

    static int Receive(CZelConsole*, const void* data, EZelConMsgFormat format, EZelConMsgType type,
                       EZelConMsgPriority priority, void* param)
    {
        BakeRecord* self = static_cast<BakeRecord*>(param);
        std::lock_guard<std::mutex> guard(self->mutex);
        if (format == ZEL_MSGFMT_TEXT)
        {
            std::string text;
            for (const zelwchar* c = static_cast<const zelwchar*>(data); c != nullptr && *c != 0; ++c)
                text.push_back(char(*c));
            self->lines.push_back(Line{text, int(type), int(priority)});
        }
        else if (format == ZEL_MSGFMT_CHUNKS)
        {
            // One record: size, tag, empty name, type, then the float.
            const unsigned char* bytes = static_cast<const unsigned char*>(data);
            ZELDWORD tag = 0;
            std::memcpy(&tag, bytes + 4, 4);
            if (tag == ZEL_CHUNK_CONSOLE_PROGRESS)
            {
                float value = 0.0f;
                std::memcpy(&value, bytes + 10, 4);
                self->progress.push_back(value);
            }
        }
        return 0;
    }

    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
    std::vector<float> Progress()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return progress;
    }
    // The texts without their "[mm:ss] " stamp.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const Line& line : Lines())
            out.push_back(line.text.size() >= 8 ? line.text.substr(8) : line.text);
        return out;
    }
};

class LightMapTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        context = engine->CreateContext(nullptr);
        engine->SetContext(context);
        recorder = new CZelConsole("Bake", &BakeRecord::Receive, &record);
        engine->AddConsole(recorder);
        recorder->Release();
    }

    void TearDown() override
    {
        // The model goes first: its bake thread logs through the engine.
        engine->FreeModel(model);
        model = nullptr;
        engine->DestroyContext(context);
        ModelTest::TearDown();
    }

    // A square of side size on the plane y = height, facing up (or down), in its own subdivision
    // and render state.
    CZelVVtx3List_Partition* AddQuad(const char* subdivision, float size, float height = 0.0f, bool up = true,
                                     const CZelVStateNode* state = nullptr, float x = 0.0f, float z = 0.0f)
    {
        const float ny = up ? 1.0f : -1.0f;
        const float positions[] = {x, height, z, x, height, z + size, x + size, height, z + size, x + size, height, z};
        const float normals[] = {0, ny, 0, 0, ny, 0, 0, ny, 0, 0, ny, 0};
        const ZELWORD upIndices[] = {0, 1, 2, 0, 2, 3};
        const ZELWORD downIndices[] = {0, 2, 1, 0, 3, 2};
        CZelVStateNode fallback;
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions, normals, nullptr, nullptr,
                                        up ? upIndices : downIndices, 6, subdivision, 0,
                                        state != nullptr ? state : &fallback);
    }

    // An axis-aligned box from lo to hi, wound outwards.
    CZelVVtx3List_Partition* AddBox(const char* subdivision, const VTriple& lo, const VTriple& hi)
    {
        const CubeMesh cube;
        std::vector<float> positions = cube.positions;
        for (std::size_t i = 0; i < positions.size(); i += 3)
        {
            positions[i] = lo.x + positions[i] * (hi.x - lo.x);
            positions[i + 1] = lo.y + positions[i + 1] * (hi.y - lo.y);
            positions[i + 2] = lo.z + positions[i + 2] * (hi.z - lo.z);
        }
        CZelVStateNode fallback;
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 8, positions.data(), cube.normals.data(), nullptr, nullptr,
                                        cube.indices.data(), ZELDWORD(cube.indices.size()), subdivision, 0, &fallback);
    }

    CZelVLight* AddLight(zelVideoNamespace::ELightType type, const Color4& ambient, const Color4& diffuse)
    {
        CZelVLight* light = model->AddLight(nullptr);
        if (light != nullptr)
        {
            light->SetType(type);
            light->SetAmbientColor(ambient);
            light->SetDiffuseColor(diffuse);
        }
        return light;
    }

    // Waits (generously) until the bake thread has ended; false when it never did.
    bool WaitForBake()
    {
        for (int i = 0; i < 6000 && model->IsBakingLightMap(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return model->IsBakingLightMap() == 0;
    }

    // Bakes with the parameters and waits for the end.
    void Bake(const CZelVLightMapParameters& parameters)
    {
        model->BakeLightMap(&parameters);
        ASSERT_TRUE(WaitForBake());
    }

    // The light map's pixels as the texture hands them out (blue, green, red rows).
    static std::vector<unsigned char> Bits(CZelVTexture* texture)
    {
        std::vector<unsigned char> bits(std::size_t(texture->GetRowBytes()) * texture->GetHeight());
        texture->GetBits(bits.data());
        return bits;
    }

    // The lumel of the texture under the partition's light-map coordinate of vertex k.
    static const unsigned char* LumelAt(const std::vector<unsigned char>& bits, float u, float v)
    {
        const int column = int(u * 1024.0f), row = int(v * 1024.0f);
        return bits.data() + (std::size_t(row) * 1024 + std::size_t(column)) * 3;
    }

    CZelVContext* context = nullptr;
    CZelConsole* recorder = nullptr;
    BakeRecord record;
};
