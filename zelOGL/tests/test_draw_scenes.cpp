// What a player sees: lit boxes, fog, the engine's "Default" program, and two boxes drawn with
// one program landing at their own places. Scenes are built from unrotated, translated objects.
#include "test_draw_support.h"

#include <GL/glu.h>

#include "zelOGLShader.h"
#include "zelVContext.h"

namespace
{

// A unit box (half extent 0.5) with one normal per face: 24 vertices, 36 indices.
struct Box
{
    // The list stores pointers into these vectors, so they must not grow or move once the
    // constructor has handed them over.
    std::vector<VTriple> positions;
    std::vector<VTriple> normals;
    std::vector<VDouble> texCoords;
    std::vector<ZELWORD> indices;
    CZelVVtx3List* list = nullptr;

    Box()
    {
        const VTriple axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const VTriple& n : axes)
        {
            // Two tangents spanning the face, ordered so that the face winds counter-clockwise
            // seen from outside.
            const VTriple u = n.x != 0 ? VTriple{0, 1, 0} : VTriple{1, 0, 0};
            // This is the cross product n x u, which makes u x v point along n. For n = (0, 0, 1)
            // and u = (1, 0, 0) it gives v = (0, 1, 0), and the corners below then run
            // counter-clockwise seen from +z.
            const VTriple v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
            // Taken before the face's corners are added, so it is the index of the first of them:
            // 0, 4, 8 and so on.
            const ZELWORD first = ZELWORD(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                positions.push_back(VTriple{0.5f * (n.x + c[0] * u.x + c[1] * v.x),
                                            0.5f * (n.y + c[0] * u.y + c[1] * v.y),
                                            0.5f * (n.z + c[0] * u.z + c[1] * v.z)});
                normals.push_back(n);
                // All corners share the middle of the texture, which is enough because the test
                // textures are a single colour.
                texCoords.push_back(VDouble{0.5f, 0.5f});
            }
            // Two triangles share the diagonal from corner 0 to corner 2. The second face, with
            // first = 4, gets 4, 5, 6, 4, 6, 7.
            for (ZELWORD i : {0, 1, 2, 0, 2, 3})
                indices.push_back(ZELWORD(first + i));
        }
        // The pointers are taken only after both loops, since push_back may reallocate and leave
        // earlier pointers dangling.
        list = new CZelVVtx3List();
        list->SetSelfDelete(0);
        list->SetVtxAry(positions.data());
        list->SetNormalAry(normals.data());
        list->SetTexCoordAry(texCoords.data());
        list->SetVtxCount(ZELDWORD(positions.size()));
        list->SetIndices(indices.data());
        list->SetIdxCount(ZELDWORD(indices.size()));
    }
    // The body runs before the vectors are destroyed, so the list is released while its arrays
    // still exist.
    ~Box() { list->Release(); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
};

// Replaces the identity matrices of DrawTest with a perspective camera and keeps both matrices, so
// that PixelAt can later find where a point of the scene landed in the window.
class SceneTest : public DrawTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates the context and loads identity matrices, which the
        // camera set up below replaces.
        DrawTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The cast keeps the aspect ratio fractional; an integer division would round it down and
        // stretch the picture.
        gluPerspective(60.0, double(kWidth) / kHeight, 0.5, 100.0);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // Seen from above and in front: the top and the front face both show.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 2.2, 2.2, 0, 0, 0, 0, 1, 0);
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        glLoadIdentity();
        LoadMatrices(view, projection);
        glEnable(GL_DEPTH_TEST);
    }

    // The window pixel of a point seen through the given model-view.
    Rgb PixelAt(const float* modelView, VTriple point)
    {
        // gluProject takes double matrices, while the context and the saved matrices use float.
        GLdouble model[16];
        GLdouble project[16];
        for (int i = 0; i < 16; ++i)
        {
            model[i] = modelView[i];
            project[i] = projection[i];
        }
        const GLint viewport[4] = {0, 0, kWidth, kHeight};
        GLdouble x = 0;
        GLdouble y = 0;
        GLdouble z = 0;
        gluProject(point.x, point.y, point.z, model, project, viewport, &x, &y, &z);
        // Truncation picks the pixel that contains the point, for example 32.7 becomes column 32.
        // gluProject and glReadPixels both count rows from the bottom, so y needs no flip.
        return Pixel(int(x), int(y));
    }

    // A state that tests and writes depth and culls back faces.
    CZelVStateNode* Solid(CZelVMaterial* material, int lighting, Color4 colour = Color4{1, 1, 1, 1})
    {
        CZelVStateNode* state = State(material, lighting, colour);
        state->SetDepth(EDepthState(0));
        state->SetCull(ECullState(2));
        return state;
    }

    // A directional light from straight above.
    void LightFromAbove()
    {
        CZelVLight source(nullptr, nullptr);
        source.SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
        // The direction points from the scene toward the light, so faces with the normal (0, 1, 0)
        // get the full diffuse light.
        source.SetDirection(VTriple{0, 1, 0});
        source.SetAmbientColor(Color4{0.1f, 0.1f, 0.1f, 1});
        source.SetDiffuseColor(Color4{1, 1, 1, 1});
        context->AddLight(&source);
    }

    // A white-textured material drawn with the engine's "Default" program.
    CZelVMaterial* ProgramMaterial()
    {
        CZelVMaterial* material = Material({{255, 255, 255}});
        material->SetEnableShaders(1);
        material->SetShader(engine->GetDefaultShader());
        material->SetAmbientColor(Color4{1, 1, 1, 1});
        material->SetDiffuseColor(Color4{1, 1, 1, 1});
        return material;
    }

    float projection[16] = {};
    float view[16] = {};
};

TEST_F(SceneTest, ALitBoxTopIsBrighterThanItsSideAndThanTheBoxUnlit)
{
    LightFromAbove();
    // GL's default global ambient is not zero and would brighten every face, so it is removed to
    // leave only the light's own share.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, std::array<GLfloat, 4>{0, 0, 0, 1}.data());
    Box box;
    // A grey surface: ambient 0.3, diffuse 0.8.
    const Color4 grey{0.8f, 0.8f, 0.8f, 1};
    const Color4 ambient{0.3f, 0.3f, 0.3f, 1};
    // By GL's lighting formula the top gets 0.1 x 0.3 + 1 x 0.8 = 0.83 per channel, while the
    // side, at a right angle to the light, gets only the ambient 0.03. Unlit, the box shows a flat
    // 0.3.
    CZelVStateNode* lit = Solid(nullptr, 0, grey);
    lit->SetAmbient(ambient);
    Draw(box.list, ZEL_MESH_TRIANGLES, lit);
    const Rgb top = PixelAt(view, VTriple{0, 0.5f, 0});
    const Rgb side = PixelAt(view, VTriple{0, 0, 0.5f});
    // The depth buffer is cleared too, because the second box lies at exactly the depths of the
    // first and could fail the depth test against it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(box.list, ZEL_MESH_TRIANGLES, Solid(nullptr, 1, ambient));
    const Rgb unlit = PixelAt(view, VTriple{0, 0.5f, 0});
    EXPECT_GT(Brightness(top), Brightness(side) + 60) << top[0] << " vs " << side[0];
    EXPECT_GT(Brightness(top), Brightness(unlit) + 60) << top[0] << " vs " << unlit[0];
    // Makes sure that the unlit box was drawn at all; a missing one would pass the comparison
    // above.
    EXPECT_GT(Brightness(unlit), 0);
}

TEST_F(SceneTest, LinearFogTurnsFarQuadsToTheFogColour)
{
    context->EnableFog(1);
    context->SetFogMode(zelVideoNamespace::ZEL_FOG_LINEAR);
    context->SetFogStart(10);
    context->SetFogEnd(20);
    context->SetFogColor(Color4{1, 0, 0, 1});
    context->BeginRender();
    // Straight ahead of an eye at the origin: one quad 30 away on the left, one 5 away on the right.
    float straight[16] = {};
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this is the identity.
    for (int i = 0; i < 16; ++i)
        straight[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    LoadMatrices(straight, projection);
    // The linear fog factor is (end - distance) / (end - start). At 30 it is (20 - 30) / 10 = -1,
    // clamped to 0, which leaves pure fog colour; at 5 it is 1.5, clamped to 1, which leaves the
    // quad white.
    PlainMesh far({{-40, -10, -30}, {-1, -10, -30}, {-1, 10, -30}, {-40, -10, -30}, {-1, 10, -30}, {-40, 10, -30}});
    PlainMesh near({{0.1f, -2, -5}, {5, -2, -5}, {5, 2, -5}, {0.1f, -2, -5}, {5, 2, -5}, {0.1f, 2, -5}});
    CZelVStateNode* white = State(nullptr, 1);
    Draw(far.list, ZEL_MESH_TRIANGLES, white);
    Draw(near.list, ZEL_MESH_TRIANGLES, white);
    const Rgb left = Pixel(8, kHeight / 2);
    const Rgb right = Pixel(kWidth - 8, kHeight / 2);
    context->EndRender();
    context->EnableFog(0);
    EXPECT_NEAR(left[0], 255, 3);
    EXPECT_NEAR(left[1], 0, 3);
    EXPECT_NEAR(left[2], 0, 3);
    for (int channel : right)
        EXPECT_NEAR(channel, 255, 3);
}

TEST_F(SceneTest, TheDefaultProgramLightsTheFaceTowardTheLight)
{
    if (!engine->SupportsShaders())
        GTEST_SKIP() << "no shader support";
    LightFromAbove();
    Box box;
    Draw(box.list, ZEL_MESH_TRIANGLES, Solid(ProgramMaterial(), 0));
    // Without an active program, fixed lighting could produce the same brightness order and the
    // test would pass for the wrong reason.
    ASSERT_NE(context->GetActiveShader(), nullptr);
    const Rgb top = PixelAt(view, VTriple{0, 0.5f, 0});
    const Rgb side = PixelAt(view, VTriple{0, 0, 0.5f});
    EXPECT_GT(Brightness(top), Brightness(side) + 60) << top[0] << " vs " << side[0];
    context->PostPassCleanup();
}

TEST_F(SceneTest, TwoBoxesDrawnWithOneProgramLandAtTheirOwnPlaces)
{
    if (!engine->SupportsShaders())
        GTEST_SKIP() << "no shader support";
    LightFromAbove();
    Box box;
    CZelVStateNode* state = Solid(ProgramMaterial(), 0);
    float left[16];
    float right[16];
    // GL's matrix stack is used as a calculator here: each result is view times translation, read
    // back into left or right. The pairs hold pointers to those arrays, so glGetFloatv fills the
    // originals.
    for (auto [matrix, x] : {std::pair{left, -1.2f}, std::pair{right, 1.2f}})
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view);
        glTranslatef(x, 0, 0);
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    }
    glLoadIdentity();
    // The state is loaded once for both boxes and Rasterize is called directly instead of through
    // Draw. Only the matrices change in between, so the second box lands correctly only if they
    // reach the program again on each draw.
    context->LoadRenderState(state);
    for (const float* matrix : {left, right})
    {
        LoadMatrices(matrix, projection);
        context->Rasterize(nullptr, box.list, 0, 0, ZEL_MESH_TRIANGLES, state, nullptr);
    }
    EXPECT_GT(Brightness(PixelAt(left, VTriple{0, 0.5f, 0})), 150);
    EXPECT_GT(Brightness(PixelAt(right, VTriple{0, 0.5f, 0})), 150);
    // The boxes reach from -1.7 to -0.7 and from 0.7 to 1.7, so the point at x = 0 lies in the
    // gap.
    EXPECT_EQ(Brightness(PixelAt(view, VTriple{0, 0.5f, 0})), 0) << "nothing between them";
    context->PostPassCleanup();
}

} // namespace
