// Texture upload and read-back through the driver against bare GL, in the same run.
//
// Each round: 128 materials of one 256 x 256 24-bit mipmapped layer are bound with
// BindUnboundMaterials, then every layer is read back with GetBits; the baseline uploads the
// same pixels with glTexImage2D and gluBuild2DMipmaps and reads them with glGetTexImage.
// Prints the mean and the worst round of each, and the two ratios (driver / bare GL).
//
// Run under an X server, e.g.:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<config>/bench/zelogl_bench_textures [rounds]
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zelConfig.h"
#include "zelOGLContext.h"
#include "zelOGLEngine.h"
#include "zelVMaterial.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

// Each round moves 128 x 256 x 256 x 3 = 25,165,824 bytes of level-0 pixels each way, so one
// texture's call overhead weighs little in the totals.
constexpr int kMaterials = 128;
// A power of two, so gluBuild2DMipmaps can halve the image down to 1 x 1 without rescaling it
// first.
constexpr int kSide = 256;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Both vectors gain one entry per round, in seconds; Report and Mean rely on their not being
// empty.
struct Times
{
    std::vector<double> upload;
    std::vector<double> readBack;
};

// The values must not be empty: the mean divides by their count and max_element is dereferenced.
// Rounds are clamped to at least 1, which guarantees an entry.
void Report(const char* name, const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    zelBenchPrintf("%-24s mean %8.2f ms   worst %8.2f ms\n", name, 1000.0 * sum / double(values.size()),
                   1000.0 * *std::max_element(values.begin(), values.end()));
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, so "abc" and "-3" both run one round; with no
    // argument there are five.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/zeloglbench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    // Set before zelSetDefaultUserPath and zelVideoInit, so whatever they look up through these
    // variables lies in the temporary folder and not in the user's own settings.
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("OSTRANE_REGISTRY", (std::string(folder) + "/registry.ini").c_str(), 1);
    zelSetDefaultUserPath("zeloglbench", "tumblix.ini");

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X server: run under Xvfb\n");
        return 1;
    }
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
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0)
        return 1;
    // The pbuffer is there just to make the GL context current without a window; the timed work
    // reads textures, not this surface, so 64 x 64 is enough.
    const int size[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    GLXContext glContext = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    // Frees the array GLX returned, not the configurations it lists; it has to follow the last use
    // of configs[0].
    XFree(configs);
    if (glContext == nullptr || !glXMakeContextCurrent(display, pbuffer, pbuffer, glContext))
        return 1;

    zelVideoInit();
    auto* engine = new CZelVOpenGLEngine();
    engine->Init();
    // The GL context must already be current here: a render context built without a display of its
    // own takes the current one, and is marked invalid when there is none.
    auto* context = static_cast<CZelVOpenGLContext*>(engine->CreateContext(nullptr));
    engine->SetContext(context);
    // Setting up the context queued its default materials; binding them now keeps their upload out
    // of the first timed round.
    engine->BindUnboundMaterials(context);

    std::vector<unsigned char> pixels(std::size_t(kSide) * kSide * 3);
    // A repeatable pattern that wraps at a byte: i = 1 gives 131 >> 3 = 16, i = 2 gives 32, and i
    // = 16 gives 262, stored as 6.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 131) >> 3);
    std::vector<unsigned char> out(pixels.size());
    // Rows of 768 bytes are packed tightly even at GL's default alignment of 4; 1 keeps them so if
    // kSide becomes a size whose rows are not a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    Times driver;
    Times bare;
    for (int round = 0; round < rounds; ++round)
    {
        // The two sides take turns at going first, so neither always meets a cold or warm GL.
        auto runDriver = [&]() {
            // The driver: materials queued by their load, bound in one call, read back one by one.
            std::vector<CZelVMaterial*> materials;
            for (int i = 0; i < kMaterials; ++i)
            {
                CZelVMaterial* material =
                    engine->CreateMaterial(nullptr, static_cast<const CZelVMaterial*>(nullptr), nullptr);
                material->Load(kSide, kSide, 24, pixels.data(), 0, 0);
                engine->SetUnboundMaterial(material);
                materials.push_back(material);
            }
            // Drains GL work left from before, so that it is not charged to the upload.
            glFinish();
            Clock::time_point start = Clock::now();
            engine->BindUnboundMaterials(context);
            // GL may only have queued the uploads; waiting here puts their real cost inside the
            // measured time.
            glFinish();
            driver.upload.push_back(Seconds(start));
            start = Clock::now();
            for (CZelVMaterial* material : materials)
                material->GetTexture(0)->GetBits(out.data());
            driver.readBack.push_back(Seconds(start));
            // Every read overwrites out, so this compares the last material's pixels; it stands
            // outside the timed part.
            if (out != pixels)
                std::fprintf(stderr, "read-back differs from the upload\n");
            for (CZelVMaterial* material : materials)
                material->Release();
        };
        auto runBare = [&]() {
            // Bare GL with the same calls the driver's upload makes.
            std::vector<GLuint> names(kMaterials);
            glFinish();
            Clock::time_point start = Clock::now();
            for (GLuint& name : names)
            {
                glGenTextures(1, &name);
                glBindTexture(GL_TEXTURE_2D, name);
                glTexImage2D(GL_TEXTURE_2D, 0, 3, kSide, kSide, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
                // Defines the whole chain, nine levels from 256 down to 1, and so sends level 0 a
                // second time after glTexImage2D.
                gluBuild2DMipmaps(GL_TEXTURE_2D, 3, kSide, kSide, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
            }
            glFinish();
            bare.upload.push_back(Seconds(start));
            start = Clock::now();
            for (GLuint name : names)
            {
                glBindTexture(GL_TEXTURE_2D, name);
                glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, out.data());
            }
            // glGetTexImage returns once the pixels are in client memory, so the clock can be read
            // without another glFinish.
            bare.readBack.push_back(Seconds(start));
            glDeleteTextures(GLsizei(names.size()), names.data());
        };
        // The driver leads in even rounds: with five rounds it goes first in 0, 2 and 4, and bare
        // GL in 1 and 3.
        if (round % 2 == 0)
        {
            runDriver();
            runBare();
        }
        else
        {
            runBare();
            runDriver();
        }
    }

    zelBenchPrintf("%d materials of %d x %d, 24 bits, mipmapped; %d rounds\n", kMaterials, kSide, kSide, rounds);
    Report("driver upload", driver.upload);
    Report("bare GL upload", bare.upload);
    Report("driver read-back", driver.readBack);
    Report("bare GL read-back", bare.readBack);
    // Above 1 the driver is the slower side: 30 ms against 24 ms prints 1.250. The worst-round
    // figure divides each side's own maximum, and the two may come from different rounds.
    zelBenchPrintf("ratio upload    %.3f (worst round %.3f)\n", Mean(driver.upload) / Mean(bare.upload),
                   *std::max_element(driver.upload.begin(), driver.upload.end()) /
                       *std::max_element(bare.upload.begin(), bare.upload.end()));
    zelBenchPrintf("ratio read-back %.3f (worst round %.3f)\n", Mean(driver.readBack) / Mean(bare.readBack),
                   *std::max_element(driver.readBack.begin(), driver.readBack.end()) /
                       *std::max_element(bare.readBack.begin(), bare.readBack.end()));

    // Torn down while the GL context is still current, so GL names can be deleted. The render
    // context goes before the engine because its own clean-up calls the engine.
    engine->SetContext(nullptr);
    engine->DestroyContext(context);
    engine->Destroy();
    engine->Release();
    zelVideoDestroy();
    glXMakeContextCurrent(display, None, None, nullptr);
    std::error_code ignored;
    // The error_code overload does not throw for file system errors, so a folder that cannot be
    // removed leaves the exit code at 0.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
