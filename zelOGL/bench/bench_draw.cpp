// Frame time of the draw path against a display list, in the same run.
//
// 4096 domino-sized boxes (2.51 x 5.01 x 1) on a 64 x 64 grid, all in view, one directional light,
// one textured material, 1024 x 768:
//   (a) through the driver as the game queues models: one box model queued 4096 times, each with
//       its own model-view matrix, the frame drawn by EndRender (all four passes walked), shadow
//       mode 1 without casters;
//   (b) the baseline: one display list of the same boxes, matrices, light and material;
//   (c) as (a) with every box casting a stencil shadow onto a floor (no target).
// A frame ends when one pixel has been read back. After a warm-up the variants take turns in
// blocks of 50 frames until each has 300; reported are the median, the 99th percentile, the mean
// and the worst block's mean, llvmpipe's thread count and the ratio of the medians (a) / (b).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/zelogl_bench_draw [frames]
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zelConfig.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVLight.h"
#include "zelVMaterial.h"
#include "zelVModel.h"
#include "zelVStateNode.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Keep this even: the grid is centred with the integer division kGrid / 2.
constexpr int kGrid = 64;
constexpr float kSpacing = 4.0f;
// Frames per turn of one variant. The frame count from the command line is rounded down to a
// multiple of this.
constexpr int kBlock = 50;

using Clock = std::chrono::steady_clock;

// A box of the given size standing on y = 0, one normal per face: 24 vertices, 36 indices.
struct BoxMesh
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<ZELWORD> indices;

    // Builds each face from its normal and two axes, u and v, lying in the face. Faces share no
    // vertices, because a corner needs a different normal on each of the three faces that meet
    // there.
    BoxMesh(float sx, float sy, float sz)
    {
        const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& axis : n)
        {
            // u is the y axis for the two x faces and the x axis for the others, so it is at right
            // angles to the normal in each case.
            const float u[3] = {axis[0] != 0 ? 0.0f : 1.0f, axis[0] != 0 ? 1.0f : 0.0f, 0.0f};
            // v is the cross product of normal and u, which makes u x v equal the normal. The
            // corner order below is therefore counter-clockwise seen from outside, and back-face
            // culling keeps the outer sides. For the +x face u is +y and v is +z.
            const float v[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                                axis[0] * u[1] - axis[1] * u[0]};
            // Taken before the face's four corners are added, so it is the index of the first of
            // them: 0, 4, and so on to 20.
            const auto first = ZELWORD(positions.size() / 3);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // The bracketed sum is -1 or 1 on each axis, so half the size scales it to the
                // surface: x runs from -1.255 to 1.255 for a width of 2.51.
                positions.push_back(0.5f * sx * (axis[0] + c[0] * u[0] + c[1] * v[0]));
                // The extra half height lifts the box from its centre onto y = 0, so y runs from 0
                // to 5.01.
                positions.push_back(0.5f * sy * (axis[1] + c[0] * u[1] + c[1] * v[1]) + 0.5f * sy);
                positions.push_back(0.5f * sz * (axis[2] + c[0] * u[2] + c[1] * v[2]));
                normals.insert(normals.end(), {axis[0], axis[1], axis[2]});
                texCoords.insert(texCoords.end(), {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
            }
            // Splits the quad along the diagonal from corner 0 to corner 2; both triangles keep
            // the quad's winding.
            for (ZELWORD i : {0, 1, 2, 0, 2, 3})
                indices.push_back(ZELWORD(first + i));
        }
    }
};

struct Stats
{
    // Frame times in seconds; Report turns them into milliseconds.
    std::vector<double> frames;
    // The highest mean among the blocks, not the slowest single frame, so a long disturbance shows
    // up while one stray frame hardly moves it.
    double worstBlock = 0.0;
};

// The block must not be empty, since its mean divides by its size.
void AddBlock(Stats& stats, const std::vector<double>& block)
{
    double sum = 0.0;
    for (double v : block)
        sum += v;
    stats.worstBlock = std::max(stats.worstBlock, sum / double(block.size()));
    stats.frames.insert(stats.frames.end(), block.begin(), block.end());
}

// Takes its own copy to sort, so the recorded order of the frames is kept. There must be at least
// one value, or size() - 1 wraps around.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Picks the nearest rank, without interpolating. For 300 frames p = 0.5 gives 149.5 + 0.5,
    // index 150, and p = 0.99 gives 296.01 + 0.5, cut to index 296.
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

void Report(const char* name, const Stats& stats)
{
    zelBenchPrintf("%-34s median %7.2f ms  p99 %7.2f ms  mean %7.2f ms  worst block %7.2f ms\n", name,
                   1000.0 * Percentile(stats.frames, 0.5), 1000.0 * Percentile(stats.frames, 0.99),
                   1000.0 * Mean(stats.frames), 1000.0 * stats.worstBlock);
}

void ReadOnePixel()
{
    unsigned char pixel[4];
    // The pixel cannot be returned before the drawing that affects it is done, so the call makes
    // the clock cover the rendering and not just the issuing of commands.
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

} // namespace

int main(int argc, char** argv)
{
    // An argument of 120 gives 100 frames. Anything below 50, or text that is no number, gives 50,
    // so there is at least one block and the statistics never see an empty list.
    const int frames = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 300;
    char folder[] = "/tmp/zeloglbench.XXXXXX";
    // mkdtemp writes the final name over the X's, hence the writable array in place of a string
    // literal.
    if (mkdtemp(folder) == nullptr)
        return 1;
    // Settings are pointed at the temporary folder before the first engine call, so the run
    // neither reads the user's own configuration nor leaves anything in it.
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("OSTRANE_REGISTRY", (std::string(folder) + "/registry.ini").c_str(), 1);
    zelSetDefaultUserPath("zeloglbench", "tumblix.ini");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server: run under Xvfb\n");
        return 1;
    }
    // Drawing goes to an off-screen pbuffer, so no window or mapping is involved. The stencil bits
    // are needed by the shadows of variant (c).
    const int attributes[] = {GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              GLX_STENCIL_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0)
        return 1;
    const int size[] = {GLX_PBUFFER_WIDTH, kWidth, GLX_PBUFFER_HEIGHT, kHeight, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    GLXContext glContext = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    // This frees the array returned by the query; the configurations themselves belong to the
    // display.
    XFree(configs);
    if (glContext == nullptr || !glXMakeContextCurrent(display, pbuffer, pbuffer, glContext))
        return 1;

    // The engine comes up after a GL context has been made current; the teardown at the end runs
    // in the opposite order.
    zelVideoInit();
    auto* engine = new CZelVOpenGLEngine();
    engine->Init();
    auto* context = static_cast<CZelVOpenGLContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    engine->BindUnboundMaterials(context);
    context->SetViewport(0, 0, kWidth, kHeight);

    // One material: a small texture, white diffuse.
    CZelVMaterial* material = engine->CreateMaterial("Domino", static_cast<const CZelVMaterial*>(nullptr), nullptr);
    // Eight rows of 24 bytes each; that is a multiple of four, so the rows need no padding.
    std::vector<unsigned char> bits(8 * 8 * 3);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<unsigned char>(160 + (i * 37) % 90);
    material->Load(8, 8, 24, bits.data(), 0, 0);
    // This material was created after BindUnboundMaterials had run, so it is bound by itself. The
    // baseline takes its texture handle from it.
    context->BindUnboundMaterial(material);
    CZelVStateNode state;
    state.SetCull(ECullState(2));
    state.SetDepth(EDepthState(0));
    state.SetSrcBlend(EBlendState(0));
    state.SetDstBlend(EBlendState(0));
    state.SetLighting(0);
    // The ambient and diffuse colours are written out again in listFrame. Change both places
    // together, or the two variants no longer draw the same material.
    state.SetAmbient(Color4{0.3f, 0.3f, 0.3f, 1});
    state.SetDiffuse(Color4{0.9f, 0.9f, 0.9f, 1});
    state.SetSpecular(Color4{0, 0, 0, 1});
    state.SetMaterial(material); // taken back before the end

    const BoxMesh box(2.51f, 5.01f, 1.0f);
    auto* model = new CZelVModel(engine);
    CZelVVtx3List_Partition* boxPartition = model->AddPolygonToModel(
        ZEL_MESH_TRIANGLES, ZELDWORD(box.positions.size() / 3), box.positions.data(), box.normals.data(),
        box.texCoords.data(), nullptr, box.indices.data(), ZELDWORD(box.indices.size()), "box", 0, &state);
    // The casting variant: the same box in a model of its own whose partition casts onto group 1.
    auto* caster = new CZelVModel(engine);
    CZelVVtx3List_Partition* casterPartition = caster->AddPolygonToModel(
        ZEL_MESH_TRIANGLES, ZELDWORD(box.positions.size() / 3), box.positions.data(), box.normals.data(),
        box.texCoords.data(), nullptr, box.indices.data(), ZELDWORD(box.indices.size()), "box", 0, &state);
    // 64 * 4 / 2 + 4 = 132. The outermost boxes reach 126 + 1.255 = 127.255, so the floor extends
    // past them on each side.
    const float half = kGrid * kSpacing * 0.5f + 4.0f;
    // Counter-clockwise seen from above, so the upward side is the front one.
    const float floorPositions[] = {-half, 0, -half, -half, 0, half, half, 0, half, half, 0, -half};
    const float floorNormals[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    const float floorTexCoords[] = {0, 0, 0, 1, 1, 1, 1, 0};
    const ZELWORD floorIndices[] = {0, 1, 2, 0, 2, 3};
    auto* floor = new CZelVModel(engine);
    CZelVVtx3List_Partition* floorPartition =
        floor->AddPolygonToModel(ZEL_MESH_TRIANGLES, 4, floorPositions, floorNormals, floorTexCoords, nullptr,
                                 floorIndices, 6, "floor", 0, &state);
    if (boxPartition == nullptr || casterPartition == nullptr || floorPartition == nullptr)
    {
        std::fprintf(stderr, "the models could not be built\n");
        return 1;
    }
    // Group 1 pairs the two models. The casting box lists it under GetCaptureShadowGroups, the
    // receiving floor under GetCastShadowGroups. The plain box model gets no group, which is what
    // keeps (a) free of casters.
    casterPartition->GetCaptureShadowGroups().Add(1);
    floorPartition->GetCastShadowGroups().Add(1);

    // The light lives on the stack and is read again by listFrame; the context's lights are reset
    // before it goes out of scope.
    CZelVLight light(nullptr, nullptr);
    light.SetType(zelVideoNamespace::ZEL_LIGHT_DIRECTIONAL);
    light.SetDirection(VTriple{0.3f, 1.0f, 0.2f});
    light.SetAmbientColor(Color4{0.2f, 0.2f, 0.2f, 1});
    light.SetDiffuseColor(Color4{1, 1, 1, 1});
    context->AddLight(&light);
    // Set once for both driver variants, so (a) also pays for having the mode switched on.
    context->SetShadowMode(zelVideoNamespace::ZEL_SHADOW_STENCIL);

    // The camera straight above the grid's centre; every box's matrix is the view times its place.
    float projection[16];
    float view[16];
    // GL serves as the matrix calculator here: each product is built on its stack and read back in
    // the column order that glLoadMatrixf takes.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(kWidth) / kHeight, 1.0, 1000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The view is straight down, so the up vector has to lie in the ground plane; the usual +y
    // would be parallel to the line of sight. From a height of 300 with a 60 degree angle about
    // 173 units are visible to each side, more than the 127.255 the boxes reach.
    gluLookAt(0, 300, 0, 0, 0, 0, 0, 0, -1);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    std::vector<std::array<float, 16>> matrices(std::size_t(kGrid) * kGrid);
    std::vector<std::array<float, 3>> places(matrices.size());
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column)
        {
            const std::size_t i = std::size_t(row) * kGrid + std::size_t(column);
            // The half step centres an even grid on the origin: column 0 lands at -31.5 * 4 = -126
            // and column 63 at 126.
            places[i] = {(float(column) - kGrid / 2 + 0.5f) * kSpacing, 0.0f,
                         (float(row) - kGrid / 2 + 0.5f) * kSpacing};
            // Reloaded for each box because glTranslatef multiplies onto the current matrix;
            // otherwise the offsets would add up.
            glLoadMatrixf(view);
            glTranslatef(places[i][0], places[i][1], places[i][2]);
            glGetFloatv(GL_MODELVIEW_MATRIX, matrices[i].data());
        }
    glLoadIdentity();

    // Draws one frame through the driver. CallMesh queues a model under the matrix set just before
    // it, and EndRender draws the queue, so the pixel is read after that.
    auto driverFrame = [&](CZelVModel* boxes, bool withFloor) {
        context->BeginRender();
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_PROJECTION);
        context->SetMatrix(zelVideoNamespace::ZEL_MATRIX_PROJECTION, projection);
        context->SetMatrixMode(zelVideoNamespace::ZEL_MATRIX_MODELVIEW);
        if (withFloor)
        {
            // The floor is built around the origin and needs no offset of its own, so the bare
            // view is its matrix.
            context->SetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW, view);
            context->CallMesh(floor);
        }
        for (const auto& matrix : matrices)
        {
            context->SetMatrix(zelVideoNamespace::ZEL_MATRIX_MODELVIEW, matrix.data());
            context->CallMesh(boxes);
        }
        context->EndRender();
        ReadOnePixel();
    };

    // The baseline: the same boxes, matrices, light and material in one display list.
    const GLuint list = glGenLists(1);
    // GL_COMPILE records without drawing, so building the list puts nothing on the screen.
    glNewList(list, GL_COMPILE);
    for (const auto& place : places)
    {
        // The list holds just the offsets. Each is applied to the view that listFrame loads before
        // the call, and the pop brings that view back for the next box.
        glPushMatrix();
        glTranslatef(place[0], place[1], place[2]);
        glBegin(GL_TRIANGLES);
        for (ZELWORD index : box.indices)
        {
            // Normal and texture coordinate must precede the position, because glVertex3fv emits
            // the vertex with whatever is current. Going through the indices sends 36 vertices per
            // box.
            glNormal3fv(&box.normals[std::size_t(index) * 3]);
            glTexCoord2fv(&box.texCoords[std::size_t(index) * 2]);
            glVertex3fv(&box.positions[std::size_t(index) * 3]);
        }
        glEnd();
        glPopMatrix();
    }
    glEndList();
    // Draws the baseline frame with plain GL calls. It sets the state it relies on each time,
    // because a driver frame may have run in between.
    auto listFrame = [&]() {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view);
        const VTriple d = light.GetDirection();
        // The zero in w marks a directional light, with x, y and z pointing towards it.
        const GLfloat position[4] = {d.x, d.y, d.z, 0.0f};
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        const GLfloat diffuse[4] = {1, 1, 1, 1};
        // GL transforms the position by the model-view matrix current at this call, so the view
        // has to be loaded first for the light to stay fixed to the grid.
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        const GLfloat materialAmbient[4] = {0.3f, 0.3f, 0.3f, 1};
        const GLfloat materialDiffuse[4] = {0.9f, 0.9f, 0.9f, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(material->GetTexture(0)->GetDeviceHandle()));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glCallList(list);
        ReadOnePixel();
        // The switches are left as the driver's caches know them; its light colours are sent again.
        context->SetLightingModified(1);
    };

    // Times kBlock frames one by one, in seconds. Each measured span includes the frame's pixel
    // read-back.
    auto timeBlock = [&](auto&& frame) {
        std::vector<double> block;
        for (int i = 0; i < kBlock; ++i)
        {
            const Clock::time_point start = Clock::now();
            frame();
            block.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        return block;
    };
    auto runA = [&]() { driverFrame(model, false); };
    auto runB = [&]() { listFrame(); };
    auto runC = [&]() { driverFrame(caster, true); };

    // Warm-up, then the variants take turns (their order rotating) until each has its frames.
    timeBlock(runA);
    timeBlock(runB);
    timeBlock(runC);
    Stats a;
    Stats b;
    Stats c;
    for (int block = 0; block < frames / kBlock; ++block)
    {
        for (int turn = 0; turn < 3; ++turn)
            switch ((block + turn) % 3)
            {
            case 0: AddBlock(a, timeBlock(runA)); break;
            case 1: AddBlock(b, timeBlock(runB)); break;
            default: AddBlock(c, timeBlock(runC)); break;
            }
    }

    const char* threads = std::getenv("LP_NUM_THREADS");
    // The temporary string behind c_str() lives until the end of this statement, long enough for
    // the print. glGetString needs the context, so this has to come before the teardown.
    zelBenchPrintf("%d boxes of 2.51 x 5.01 x 1 at %d x %d, %d frames each in blocks of %d; renderer %s, llvmpipe "
                   "threads %s\n",
                   kGrid * kGrid, kWidth, kHeight, frames, kBlock,
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                   threads != nullptr ? threads : std::to_string(std::thread::hardware_concurrency()).c_str());
    Report("(a) driver, shadow mode 1", a);
    Report("(b) display list", b);
    Report("(c) driver, casting onto a floor", c);
    // Below 1 the first ratio means the driver path is faster than the display list. The second
    // tells how far the slow frames of (a) lie from its typical one.
    const double medianA = Percentile(a.frames, 0.5);
    zelBenchPrintf("ratio of medians (a)/(b) %.3f; (a) p99 / median %.3f\n", medianA / Percentile(b.frames, 0.5),
                   Percentile(a.frames, 0.99) / medianA);

    // Deleting the list needs the GL context to be current still.
    glDeleteLists(list, 1);
    context->ResetAllLights();
    model->Release();
    caster->Release();
    floor->Release();
    // The state node outlives this point, so it gives up the material before the material is
    // released.
    state.SetMaterial(nullptr);
    material->Release();
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    // The context is detached from the thread before it is destroyed; a current context would
    // otherwise stay alive until detached.
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, glContext);
    glXDestroyPbuffer(display, pbuffer);
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a finished run into a failure.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
