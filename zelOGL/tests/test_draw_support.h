// Shared fixture of the draw-path tests: a render context over the test window with identity
// matrices (positions are normalised device coordinates), vertex lists over test-owned arrays,
// solid-colour materials and pixel read-back.
#pragma once

#include "ogl_test_support.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "zelOGLLight.h"
#include "zelVMaterial.h"
#include "zelVStateNode.h"
#include "zelVTexture.h"
#include "zelVVertexBuffer.h"
#include "zelVVtx3List.h"
#include "zelVVtx3List_Partition.h"

using Rgb = std::array<int, 3>;

// A list of plain arrays that the test keeps (the list frees nothing).
struct PlainMesh
{
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
    CZelVVtx3List* list = nullptr;

    // Both vectors are taken by value and moved in. Without indices the list gets no index array
    // or count and is drawn by its vertices in order.
    PlainMesh(std::vector<VTriple> p, std::vector<ZELWORD> i = {}) : positions(std::move(p)), indices(std::move(i))
    {
        normals.assign(positions.size(), VTriple{0, 0, 1});
        texCoords.assign(positions.size(), VDouble{0.5f, 0.5f});
        list = new CZelVVtx3List();
        // The arrays belong to the vectors above, so the list must not free them.
        list->SetSelfDelete(0);
        list->SetVtxAry(positions.data());
        list->SetNormalAry(normals.data());
        list->SetTexCoordAry(texCoords.data());
        list->SetVtxCount(ZELDWORD(positions.size()));
        if (!indices.empty())
        {
            list->SetIndices(indices.data());
            list->SetIdxCount(ZELDWORD(indices.size()));
        }
    }
    ~PlainMesh() { list->Release(); }
    // A copy would share the list pointer and release it twice, while the list went on pointing
    // into the first object's vectors.
    PlainMesh(const PlainMesh&) = delete;
    PlainMesh& operator=(const PlainMesh&) = delete;
};

// Owns the context, the state nodes and the materials of a test. Tests get plain pointers from
// State and Material, which stay valid until TearDown and must not be released by the test.
class DrawTest : public OGLTest
{
protected:
    void SetUp() override
    {
        OGLTest::SetUp();
        context = MakeContext();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Every fifth element lies on the diagonal.
        for (int i = 0; i < 16; ++i)
            identity[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        LoadMatrices(identity, identity);
    }

    void TearDown() override
    {
        // The order matters: the nodes hold references to materials, so they go first, then the
        // fixture's own material references, and the context only after both.
        states.clear();
        for (CZelVMaterial* material : materials)
            material->Release();
        materials.clear();
        // The context is still null if SetUp stopped before creating it.
        if (context != nullptr)
            DestroyContext(context);
        context = nullptr;
        OGLTest::TearDown();
    }

    void LoadMatrices(const float* modelView, const float* projection)
    {
        context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        context->Internal_LoadMatrix(modelView);
        context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->Internal_LoadMatrix(projection);
        // Leaves model-view selected, so that a later matrix call without a mode of its own does
        // not change the projection.
        context->Internal_MatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
    }

    // A state node owned by the fixture: culling off, depth test off, no blending, lit (0) or
    // unlit (1) with the given colour as ambient and diffuse.
    CZelVStateNode* State(CZelVMaterial* material, int lighting, Color4 colour = Color4{1, 1, 1, 1})
    {
        auto node = std::make_unique<CZelVStateNode>();
        node->SetCull(ECullState(0));
        node->SetDepth(EDepthState(3));
        node->SetSrcBlend(EBlendState(0));
        node->SetDstBlend(EBlendState(0));
        node->SetLighting(lighting);
        node->SetAmbient(colour);
        node->SetDiffuse(colour);
        node->SetSpecular(Color4{0, 0, 0, 1});
        if (material != nullptr)
            material->AddRef(); // the node holds a reference to its material
        node->SetMaterial(material);
        // The vector may move its unique_ptrs when it grows, but the nodes stay where they are, so
        // pointers handed out earlier remain usable.
        states.push_back(std::move(node));
        return states.back().get();
    }

    // A material whose layers are solid 4 x 4 textures of the given colours, uploaded.
    CZelVMaterial* Material(const std::vector<Rgb>& layers)
    {
        // The cast on the null pointer selects the overload that takes a material.
        CZelVMaterial* material = engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
        for (std::size_t layer = 0; layer < layers.size(); ++layer)
        {
            // 4 x 4 pixels at 24 bits make 48 bytes; a row takes 12, a multiple of four, so it
            // needs no padding.
            std::vector<unsigned char> bits(4 * 4 * 3);
            for (std::size_t i = 0; i < bits.size(); i += 3)
            {
                // Pixels are stored blue, green, red: the colour {255, 0, 0} becomes the bytes 0,
                // 0, 255.
                bits[i] = static_cast<unsigned char>(layers[layer][2]);
                bits[i + 1] = static_cast<unsigned char>(layers[layer][1]);
                bits[i + 2] = static_cast<unsigned char>(layers[layer][0]);
            }
            material->Load(4, 4, 24, bits.data(), ZELDWORD(layer), 0);
        }
        context->BindUnboundMaterial(material);
        materials.push_back(material);
        return material;
    }

    void Draw(CZelVVtx3List* list, EZelMeshType type, CZelVStateNode* state,
              CZelVVtx3List_Partition* partition = nullptr, long start = 0, long end = 0)
    {
        // The state is loaded before rasterizing, and the same node is passed to both calls. With
        // start and end both 0 the whole list is drawn.
        context->LoadRenderState(state);
        context->Rasterize(partition, list, start, end, type, state, nullptr);
    }

    static Rgb Pixel(int x, int y)
    {
        unsigned char rgb[3] = {};
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return Rgb{rgb[0], rgb[1], rgb[2]};
    }

    // The channel sum has to exceed 30 out of 765, so {10, 10, 10} still counts as dark.
    static bool Lit(const Rgb& colour) { return colour[0] + colour[1] + colour[2] > 30; }

    static int Brightness(const Rgb& colour) { return colour[0] + colour[1] + colour[2]; }

    // Only for names with a single value; GL would write past the variable for a name that returns
    // several.
    static GLint Integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // The 2D texture bound on a unit and whether 2D texturing is on there.
    std::pair<GLint, bool> Unit(int unit)
    {
        // Both queries refer to the active unit, so the unit is selected first and unit 0 is
        // restored afterwards, which the tests and later draws expect.
        context->glActiveTextureARB_Safe(GLenum(0x84C0 + unit));
        const GLint name = Integer(GL_TEXTURE_BINDING_2D);
        const bool on = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        context->glActiveTextureARB_Safe(0x84C0);
        return {name, on};
    }

    static GLuint NameOf(const CZelVTexture* texture)
    {
        // A null texture gives 0, the name GL reports for a unit with nothing bound.
        return texture != nullptr ? GLuint(texture->GetDeviceHandle()) : 0;
    }

    CZelVOpenGLContext* context = nullptr;
    float identity[16] = {};
    std::vector<std::unique_ptr<CZelVStateNode>> states;
    std::vector<CZelVMaterial*> materials;
};
