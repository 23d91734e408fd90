// The module's entry, the engine's information lines, extension look-up and the one-time shader
// set-up that render contexts share.
#include "ogl_test_support.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include "zelCg.h"
#include "zelEngineContainer.h"
#include "zelOGLShader.h"
#include "zelVShader.h"

namespace
{

using EngineTest = OGLTest;

// Index of the first message containing text at or after from; -1 when none.
int Find(const std::vector<std::string>& messages, const std::string& text, int from = 0)
{
    // Returns the first match only, and a start index at or past the end skips the loop and gives
    // -1. Callers can therefore pass the index after the last match without checking it against
    // the size.
    for (int i = from; i < int(messages.size()); ++i)
        if (messages[std::size_t(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

// Copies the names in cache order, so comparing the result with a list checks the order of
// creation as well as the number of shaders. An empty vector means an empty cache.
std::vector<std::string> ShaderNames(CZelVOpenGLEngine* engine)
{
    std::vector<std::string> names;
    const T_ZELArray<CZelVShader*>& shaders = engine->GetShaderCache();
    for (ZELDWORD i = 0; i < shaders.GetSize(); ++i)
        names.emplace_back(shaders[i]->GetName());
    return names;
}

TEST_F(EngineTest, ModuleLoadsByNameAndInitLogsTheGLInformationInOrder)
{
    const char* stage = std::getenv("ZEL_STAGE_DIR");
    // Stops here when the variable is not set, because building a std::string from a null pointer
    // on the next line is undefined.
    ASSERT_NE(stage, nullptr);
    const std::string module = std::string(stage) + "/zelogl";
    auto* container = new CZelEngineContainer(module.c_str(), "CreateVideoEngine", "DestroyVideoEngine");
    auto* loaded = dynamic_cast<CZelVideoEngine*>(container->GetEngine());
    ASSERT_NE(loaded, nullptr);
    auto* log = new CZelConsole("Video");
    // The console has to be attached before Init, since the lines under test are written during
    // that call.
    loaded->AddConsole(log);
    loaded->Init();

    std::vector<std::string> messages;
    for (ZELDWORD i = 0; i < log->GetMessageCount(); ++i)
        messages.push_back(log->GetConsoleMessage(i).GetString());
    const char* const lines[] = {
        "Getting OpenGL information...", "GL_VENDOR: ", "GL_RENDERER: ", "GL_VERSION: ", "GL_EXTENSIONS: ",
        "GL_MAX_TEXTURE_SIZE: "};
    // Each search starts just after the previous hit, so a line that was logged too early is not
    // found and the order is checked along with the presence.
    int at = 0;
    for (const char* line : lines)
    {
        at = Find(messages, line, at);
        EXPECT_GE(at, 0) << line;
        // Going on with -1 would let the increment below turn it into 0, and the next search would
        // start again from the top without regard to order.
        if (at < 0)
            break;
        ++at;
    }
    // The limit and the vendor are asked from GL directly, so the logged values are compared with
    // real ones and not just with their labels.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_GE(Find(messages, "GL_MAX_TEXTURE_SIZE: " + std::to_string(size)), 0);
    EXPECT_GE(Find(messages, std::string("GL_VENDOR: ") + reinterpret_cast<const char*>(glGetString(GL_VENDOR))), 0);
    log->Release();
    delete container; // the module's own DestroyVideoEngine frees its engine
}

TEST_F(EngineTest, ExtensionsMatchWholeNamesOnly)
{
    std::istringstream list(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    std::set<std::string> names;
    // Extraction splits at white space, so a trailing blank in the GL string adds no empty name,
    // and the set drops repeated names.
    for (std::string name; list >> name;)
        names.insert(name);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_EQ(engine->IsGLExtensionSupported(name.c_str()), 1) << name;

    // A listed name cut short at an underscore is not an extension unless listed itself.
    int checked = 0;
    // The search starts at index 3 to pass over the underscore that follows "GL". A name such as
    // GL_ARB_vertex_program gives the prefixes GL_ARB and GL_ARB_vertex.
    for (const std::string& name : names)
        for (std::size_t cut = name.find('_', 3); cut != std::string::npos; cut = name.find('_', cut + 1))
        {
            const std::string prefix = name.substr(0, cut);
            // A prefix can be an extension in its own right, as GL_EXT_texture is for
            // GL_EXT_texture_object, and then the answer 1 would be correct.
            if (names.count(prefix) == 0)
            {
                EXPECT_EQ(engine->IsGLExtensionSupported(prefix.c_str()), 0) << prefix;
                ++checked;
            }
        }
    // Without this count the loop would also pass if it had found no prefix to try.
    EXPECT_GT(checked, 0);
    const std::string first = *names.begin();
    // The empty string, a blank at either end and a missing first letter all defeat a plain
    // substring search: the list does contain most such pieces, yet none is a whole name.
    for (const std::string& odd : {std::string(), first + " ", " " + first, first.substr(1)})
        EXPECT_EQ(engine->IsGLExtensionSupported(odd.c_str()), 0) << "'" << odd << "'";
    EXPECT_EQ(engine->IsGLExtensionSupported(nullptr), 0);
}

TEST_F(EngineTest, FirstContextSetsUpShadersAndTheLastReleasesThem)
{
    ASSERT_EQ(engine->GetShadersAllowed(), 1);
    CZelVOpenGLContext* first = MakeContext();
    ASSERT_EQ(engine->SupportsShaders(), 1) << "Mesa runs GLSL";
    EXPECT_EQ(MessagesWith("CG_PROFILE_VP30 or CG_PROFILE_FP30 are supported with this configuration.").size(), 1u);
    // The vector comparison fixes both the order and the number: these four and nothing else after
    // the first context.
    const std::vector<std::string> builtins = {"Default", "Soft Shadow", "Off-screen Soft Shadow", "Simple Texturing"};
    EXPECT_EQ(ShaderNames(engine), builtins);
    ASSERT_NE(engine->GetDefaultShader(), nullptr);
    EXPECT_STREQ(engine->GetDefaultShader()->GetName(), "Default");
    EXPECT_NE(engine->GetCGContext(), nullptr);
    EXPECT_EQ(engine->GetVertexProfile(), int(CG_PROFILE_VP30));
    EXPECT_EQ(engine->GetFragmentProfile(), int(CG_PROFILE_FP30));
    EXPECT_EQ(engine->GetCgSetupCount(), 1);

    CZelVOpenGLContext* second = MakeContext();
    EXPECT_EQ(ShaderNames(engine), builtins) << "a second context makes none";
    EXPECT_EQ(MessagesWith("are supported with this configuration").size(), 1u);
    EXPECT_EQ(engine->GetCgSetupCount(), 2);

    // The context that did the set-up goes first, which shows that the release depends on the
    // count (2 to 1 here) and not on which context created the shaders.
    DestroyContext(first);
    EXPECT_EQ(ShaderNames(engine), builtins) << "one context left: the shaders stay";
    DestroyContext(second);
    EXPECT_TRUE(ShaderNames(engine).empty());
    EXPECT_EQ(engine->GetDefaultShader(), nullptr);
    EXPECT_EQ(engine->GetCGContext(), nullptr);
    EXPECT_EQ(engine->GetCgSetupCount(), 0);
}

TEST_F(EngineTest, FailedProfileCheckWarnsAndSuchAContextReleasesNothing)
{
    zelCgSetFailProfileCheck(1);
    CZelVOpenGLContext* without = MakeContext();
    // The switch is put back at once so that it affects a single context; the one made further
    // down must pass the check.
    zelCgSetFailProfileCheck(0);
    EXPECT_EQ(engine->SupportsShaders(), 0);
    EXPECT_EQ(MessagesWith("CG_PROFILE_VP30 or CG_PROFILE_FP30 are not supported with this configuration. Shaders "
                           "will not be used.")
                  .size(),
              1u);
    EXPECT_TRUE(ShaderNames(engine).empty());
    EXPECT_EQ(engine->GetCgSetupCount(), 0);

    // The next context tries again and succeeds; the first one going must not undo that set-up.
    CZelVOpenGLContext* with = MakeContext();
    EXPECT_EQ(engine->SupportsShaders(), 1);
    EXPECT_EQ(ShaderNames(engine).size(), 4u);
    // The context whose check failed was never counted. If its end lowered the count from 1 to 0,
    // the shaders would be released while the other context still needs them.
    DestroyContext(without);
    EXPECT_EQ(ShaderNames(engine).size(), 4u);
    EXPECT_EQ(engine->GetCgSetupCount(), 1);
    EXPECT_NE(engine->GetCGContext(), nullptr);
    DestroyContext(with);
    EXPECT_TRUE(ShaderNames(engine).empty());
}

// Runs the same fixture with EnableShaders at 0, so the engine is configured before the test body
// makes its first context.
class ShadersOffTest : public OGLTest
{
protected:
    std::vector<std::pair<const char*, ZELDWORD>> Settings() const override { return {{"EnableShaders", 0}}; }
};

TEST_F(ShadersOffTest, ShadersSettingOffMeansNoSetUpAndNoMessage)
{
    EXPECT_EQ(engine->GetShadersAllowed(), 0);
    CZelVOpenGLContext* context = MakeContext();
    EXPECT_EQ(engine->SupportsShaders(), 0);
    // This prefix occurs in both the success and the failure message, so an empty result means
    // that the profile check reported nothing either way.
    EXPECT_TRUE(MessagesWith("CG_PROFILE").empty());
    EXPECT_TRUE(ShaderNames(engine).empty());
    EXPECT_EQ(engine->GetCgSetupCount(), 0);
    DestroyContext(context);
}

} // namespace
