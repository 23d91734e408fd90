// The console interpreter: its commands in any case answer 1 and run their part; anything else
// answers 0 and is passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorCommands.h"

using namespace editor;

namespace
{
// Every hook appends to one list, so a test sees which hooks ran, how often and in what order. The
// hooks capture this, so the recorder must outlive each context it hands out and must not be moved
// meanwhile.
struct Recorder
{
    EditorCommandContext Context()
    {
        EditorCommandContext context;
        context.resetCamera = [this] { calls.push_back("camera"); };
        context.deleteObject = [this](const std::string& name) { calls.push_back("delete " + name); };
        context.brightenTextureStates = [this] { calls.push_back("brighten"); };
        context.traceModel = [this] { calls.push_back("trace"); };
        context.crash = [this] { calls.push_back("crash"); };
        context.log = [this](const std::string& line) { calls.push_back("log " + line); };
        return context;
    }
    std::vector<std::string> calls;
};
} // namespace

TEST(EditorCommands, EveryCommandInAnyCaseIsTakenAndOthersArePassedOn)
{
    struct Case
    {
        const char* text;
        int taken;
        const char* call; // what reached the context, "" for nothing
    };
    // Most commands must match the whole text, so a trailing space turns "resetmatrix " away.
    // Delete goes by its beginning: "deletex" is taken but deletes nothing, and in "DELETE Ramp 1"
    // the name after the space keeps its case and its inner space.
    const Case cases[] = {
        {"forcecrash", 1, "crash"},
        {"FORCECRASH", 1, "crash"},
        {"ResetCamera", 1, "camera"},
        {"resetmatrix", 1, ""},
        {"RESETTEXTUREMATRIX", 1, ""},
        {"recentermatrix", 1, ""},
        {"expandvertexlists", 1, ""},
        {"FlipNormals", 1, ""},
        {"reclampdominoes", 1, ""},
        {"cleardefaultproperties", 1, ""},
        {"listidentitybounds", 1, ""},
        {"brightentexstates", 1, "brighten"},
        {"TraceModel", 1, "trace"},
        {"delete Ramp 1", 1, "delete Ramp 1"},
        {"DELETE Ramp 1", 1, "delete Ramp 1"},
        {"delete", 1, ""},
        {"deletex", 1, ""},
        {"resetmatrix ", 0, ""},
        {"reset camera", 0, ""},
        {"get x", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps earlier calls out of the comparison.
        Recorder recorder;
        EXPECT_EQ(c.taken, ExecuteEditorCommand(c.text, recorder.Context())) << c.text;
        // No call has to become an empty list; a list holding one empty string would not equal it.
        const std::vector<std::string> expected =
            c.call[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.call};
        // The log hook writes to the same list, so a command expected to do nothing must not log a
        // line either.
        EXPECT_EQ(expected, recorder.calls) << c.text;
    }
}

TEST(EditorCommands, WithoutASetOrHooksTheCommandsDoNothing)
{
    // No hook is set here, so the interpreter has to test a hook before calling it. The answer is
    // still 1, because it tells that the text was recognised and not that anything was done.
    const EditorCommandContext empty;
    for (const char* text : {"forcecrash", "resetmatrix", "resetcamera", "listidentitybounds", "delete Ramp"})
        EXPECT_EQ(1, ExecuteEditorCommand(text, empty)) << text;
}
