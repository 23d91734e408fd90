// Small lit scenes for the effect tests (stencil and soft shadows, mirrors, off-screen buffers): a
// model of the driver's engine with boxes and a floor quad, a camera looking down at the origin
// from the side, frames drawn through the render context and pixels read back.
#pragma once

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <vector>

#include "box_model.h"
#include "ogl_test_support.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
};

class SceneTest : public OGLTest
{
protected:
    void SetUp() override
    {
        OGLTest::SetUp();
        context = MakeContext();
        ASSERT_NE(context, nullptr);
        context->SetViewport(0, 0, kWidth, kHeight);
        model = engine->CreateModel();
        ASSERT_NE(model, nullptr);
    }

    void TearDown() override
    {
        if (model != nullptr)
            engine->FreeModel(model);
        // States use the video library's pools, which go with the engine.
        for (CZelVStateNode* state : states)
            state->Release();
        states.clear();
        if (context != nullptr)
            DestroyContext(context);
        OGLTest::TearDown();
    }

    // A state owned by the fixture (released before the video library goes).
    CZelVStateNode& NewState()
    {
        states.push_back(new CZelVStateNode());
        return *states.back();
    }

    // A lit state with the given ambient and diffuse colour; back faces culled, as in levels (a
    // mirror floor then never shows in its own reflection).
    static void SetLit(CZelVStateNode& state, float ambient, float diffuse, CZelVMaterial* material = nullptr)
    {
        state.SetLighting(0);
        state.SetCull(ZEL_CULL_BACK);
        state.SetAmbient(Color4{ambient, ambient, ambient, 1.0f});
        state.SetDiffuse(Color4{diffuse, diffuse, diffuse, 1.0f});
        state.SetSpecular(Color4{0.0f, 0.0f, 0.0f, 1.0f});
        state.SetMaterial(material);
    }

    // An unlit state drawn in one colour.
    static void SetFlat(CZelVStateNode& state, float r, float g, float b, CZelVMaterial* material = nullptr)
    {
        state.SetLighting(1);
        state.SetCull(ZEL_CULL_BACK);
        state.SetAmbient(Color4{r, g, b, 1.0f});
        state.SetDiffuse(Color4{r, g, b, 1.0f});
        state.SetMaterial(material);
    }

    // An axis-aligned box from low to high, one subdivision of its own, faces wound outwards.
    CZelVVtx3List_Partition* AddBox(const char* name, const VTriple& low, const VTriple& high,
                                    const CZelVStateNode& state)
    {
        return zelAddBoxToModel(model, name, low, high, state);
    }

    // A square at height y, from -half to half in x and z, facing up; tilt (degrees) turns it
    // about the x axis.
    CZelVVtx3List_Partition* AddFloor(const char* name, float y, float half, const CZelVStateNode& state,
                                      float tilt = 0.0f)
    {
        const float c = std::cos(tilt * 3.14159265f / 180.0f);
        const float s = std::sin(tilt * 3.14159265f / 180.0f);
        // Corners at z = +half and -half, turned about x: (y, z) -> (y c - z s... ) kept simple.
        auto corner = [&](float x, float z) { return std::array<float, 3>{x, y + z * s, z * c}; };
        std::vector<float> positions;
        for (const auto& p : {corner(-half, half), corner(half, half), corner(half, -half), corner(-half, -half)})
            positions.insert(positions.end(), p.begin(), p.end());
        const std::vector<float> normals = {0, c, -s, 0, c, -s, 0, c, -s, 0, c, -s};
        const std::vector<float> texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
        const std::vector<ZELWORD> indices = {0, 1, 2, 0, 2, 3};
        return model->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, positions.data(), normals.data(), texCoords.data(),
                                        nullptr, indices.data(), 6, name, 0, &state);
    }

    // A light of the context (its copy), directional unless a position is given.
    CZelVLight* AddLight(const VTriple& vector, int positional = 0)
    {
        CZelVLight source(engine, context);
        source.SetType(positional ? zelVideoNamespace::ZEL_LIGHT_POINT : zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        if (positional)
            source.SetPosition(vector);
        else
            source.SetDirection(vector);
        source.SetAmbientColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        source.SetDiffuseColor(Color4{1.0f, 1.0f, 1.0f, 1.0f});
        source.SetSpecularColor(Color4{0.0f, 0.0f, 0.0f, 1.0f});
        return context->AddLight(&source);
    }

    // The camera of every frame: from eye toward the origin, 60° field of view.
    void LoadCamera()
    {
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->Perspective(60.0f, float(kWidth) / float(kHeight), 0.5f, 100.0f);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        context->LookAt(eye.x, eye.y, eye.z, 0.0f, 0.0f, 0.0f, up.x, up.y, up.z);
    }

    // One frame of the model (colour cleared to clear), without presenting it.
    void DrawFrame(const Rgb& clear = Rgb{})
    {
        context->SetClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
        context->BeginRender();
        context->Clear(1);
        LoadCamera();
        context->CallMesh(model);
        context->EndRender();
    }

    // Window position of a world point under the frame camera (x from the left, y from the
    // bottom).
    std::array<int, 2> PixelOf(const VTriple& point) const
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluPerspective(60.0, double(kWidth) / double(kHeight), 0.5, 100.0);
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, up.x, up.y, up.z);
        GLdouble view[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        glPopMatrix();
        const GLint viewport[4] = {0, 0, kWidth, kHeight};
        GLdouble x = 0, y = 0, z = 0;
        gluProject(point.x, point.y, point.z, view, projection, viewport, &x, &y, &z);
        return {int(x), int(y)};
    }

    // The frame buffer's colour at a world point.
    Rgb ColourAt(const VTriple& point) const
    {
        const auto pixel = PixelOf(point);
        unsigned char rgb[3] = {};
        glReadPixels(pixel[0], pixel[1], 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return Rgb{rgb[0], rgb[1], rgb[2]};
    }

    // A named material with one solid 8 x 8 layer (red, green, blue).
    CZelVMaterial* SolidMaterial(const char* name, unsigned char r, unsigned char g, unsigned char b)
    {
        CZelVMaterial* material = engine->CreateMaterial(name, static_cast<const CZelVMaterial*>(nullptr), nullptr);
        std::vector<unsigned char> bits(8 * 8 * 3);
        for (std::size_t i = 0; i < bits.size(); i += 3)
        {
            bits[i] = b;
            bits[i + 1] = g;
            bits[i + 2] = r;
        }
        material->Load(8, 8, 24, bits.data(), 0, 0);
        context->BindUnboundMaterial(material);
        return material;
    }

    CZelVOpenGLContext* context = nullptr;
    CZelVModel* model = nullptr;
    std::vector<CZelVStateNode*> states;
    VTriple eye{0.0f, 3.0f, 8.0f};
    VTriple up{0.0f, 1.0f, 0.0f};
};
