// Running checked commands: arguments reach the function with their C types, and array
// draws happen only when every enabled array holds the vertices they read.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "CommandFactory.h"
#include "CommandRunner.h"
#include "FakeGl.h"
#include "TestBytes.h"

namespace scopewell {
namespace {

// Notes which of the viewer's own drawing functions ran and copies the float records they were
// given, so a test can compare them after the command has run.
struct RecordingOwnFunctions : OwnFunctions {
  std::vector<std::string> calls;
  std::vector<float> data;
  void drawSpheres(const float* spheres, size_t count) override {
    calls.push_back("spheres");
    // A sphere record is four floats, so count 2 copies eight. The copy keeps the values
    // independent of the command's own storage.
    data.assign(spheres, spheres + count * 4);
  }
  void drawPlanes(const float* planes, size_t count) override {
    calls.push_back("planes");
    data.assign(planes, planes + count * 4);
  }
  void print(std::string_view text) override { calls.push_back("print " + std::string(text)); }
};

// Connects a real factory and runner to the fake GL functions. A test builds commands with make,
// runs them singly or through pass, and then looks at gl, own and log.
class CommandRunnerTest : public ::testing::Test {
 protected:
  // The fake functions are plain functions that find their recorder through this global pointer,
  // so it has to be set before a command runs and cleared before gl is destroyed.
  void SetUp() override { FakeGl::current = &gl; }
  void TearDown() override { FakeGl::current = nullptr; }

  std::unique_ptr<DrawCommand> make(const std::string& name, std::vector<Arg> args) {
    auto command = factory.create(record(name, std::move(args)));
    // Commands built here are meant to be accepted. A refused one would do nothing when run and
    // could make a later check misleading, so it is reported by name at once.
    EXPECT_NE(CommandKind::kInert, command->kind) << name;
    return command;
  }
  // Runs the commands as one pass over a display list; returns the fake's calls.
  std::vector<std::string> pass(const std::vector<DrawCommand*>& commands) {
    // Only the call names start afresh; vertexSum, the array switches and the log carry over from
    // one pass to the next within a test.
    gl.calls.clear();
    // Starts a new pass, which makes the runner forget array pointers from the previous one.
    runner.beginPass();
    for (DrawCommand* command : commands) runner.run(*command);
    return gl.calls;
  }
  std::unique_ptr<DrawCommand> vertexPointer(const Bytes& data, uint32_t stride = 0) {
    return make("glVertexPointer", {value(3), value(GL_FLOAT), value(stride), pointerTo(data)});
  }
  std::unique_ptr<DrawCommand> draw(uint32_t first, uint32_t count) {
    return make("glDrawArrays", {value(GL_LINES), value(first), value(count)});
  }

  // The order of these members matters: the factory is built from the resolver and the sink, and
  // the runner from own and the sink, so those must be declared first.
  FakeGl gl;
  FakeResolver resolver;
  std::vector<std::string> log;
  LogSink sink = [this](std::string_view line) { log.emplace_back(line); };
  CommandFactory factory{resolver, sink};
  RecordingOwnFunctions own;
  CommandRunner runner{own, sink};
};

TEST_F(CommandRunnerTest, ValuesArriveWithTheirParameterTypes) {
  auto colour = make("glColor4fv", {pointerTo(floats({0.25f, 0.5f, 0.75f, 1}))});
  runner.run(*colour);
  EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75, 1}), gl.numbers);

  // An unsigned-byte parameter keeps only the low eight bits: 0x1FF arrives as 0xFF, which is 255.
  auto bytes = make("glColor4ub", {value(0x1FF), value(128), value(0), value(7)});
  runner.run(*bytes);
  EXPECT_EQ((std::vector<double>{255, 128, 0, 7}), gl.numbers);

  // The signed factor keeps its sign, while the 16-bit pattern loses the bits above 0xFFFF, so
  // 0x1ABCD arrives as 0xABCD.
  auto stipple = make("glLineStipple", {value(uint32_t(-3)), value(0x1ABCD)});
  runner.run(*stipple);
  EXPECT_EQ((std::vector<double>{-3, 0xABCD}), gl.numbers);

  // Four-byte floats are widened for double parameters and eight-byte values pass whole. 1e-300 is
  // too small for a float and would arrive as 0 if it went through one.
  auto translate = make("glTranslated", {valuef(1.5f), {8, Writer().real64(1e-300).bytes}, valuef(-2)});
  runner.run(*translate);
  EXPECT_EQ((std::vector<double>{1.5, 1e-300, -2}), gl.numbers);

  // Nine doubles are more than the eight floating-point registers of common calling conventions,
  // so the last one also tests passing an argument on the stack.
  std::vector<Arg> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back(valuef(float(i)));
  auto look = make("gluLookAt", nine);
  runner.run(*look);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}), gl.numbers);

  Writer matrix;
  for (int i = 0; i < 16; ++i) matrix.real(float(i));
  auto load = make("glLoadMatrixf", {pointerTo(matrix.bytes)});
  runner.run(*load);
  EXPECT_EQ(16u, gl.numbers.size());
  EXPECT_EQ(15, gl.numbers[15]);

  auto identity = make("glLoadIdentity", {});
  runner.run(*identity);
  EXPECT_EQ("glLoadIdentity", gl.calls.back());
}

TEST_F(CommandRunnerTest, DrawStaysInsideTheVertexData) {
  // Six floats make two vertices, so draws may touch vertices 0 and 1 only.
  auto line = vertexPointer(floats({1, 2, 3, 4, 5, 6}));
  auto two = draw(0, 2);
  auto three = draw(0, 3);
  auto fromOne = draw(1, 1);
  auto fromTwo = draw(2, 1);
  // Adding first and count here exceeds a signed 32-bit integer, so a bounds check done in that
  // type would overflow.
  auto huge = draw(0x7FFFFFFF, 0x7FFFFFFF);
  // A draw of zero vertices reads nothing and is let through even though its first vertex lies
  // beyond the data.
  auto none = draw(100, 0);
  EXPECT_EQ((std::vector<std::string>{"glVertexPointer", "glDrawArrays", "glDrawArrays", "glDrawArrays"}),
            pass({line.get(), two.get(), three.get(), fromOne.get(), fromTwo.get(), huge.get(), none.get()}));
  // The draw of both vertices adds 1 to 6, which is 21; the draw from vertex 1 adds 4, 5 and 6,
  // which is 15. The empty draw adds nothing.
  EXPECT_EQ(21 + 15, gl.vertexSum);
  // Each refused command says so once, not at every redraw.
  EXPECT_EQ(3u, log.size());
  pass({line.get(), three.get()});
  EXPECT_EQ(3u, log.size());
}

TEST_F(CommandRunnerTest, StrideCountsWholeVerticesOnly) {
  // Vertices of three floats every six floats: 9 floats hold vertex 0 and vertex 1.
  auto strided = vertexPointer(floats({1, 1, 1, 0, 0, 0, 2, 2, 2}), 24);
  // Vertex 1 starts at byte 24 and ends at byte 36, exactly the end of the data, so two vertices
  // fit although the second has no padding after it. Vertex 2 would start at byte 48.
  auto two = draw(0, 2);
  auto three = draw(0, 3);
  EXPECT_EQ((std::vector<std::string>{"glVertexPointer", "glDrawArrays"}),
            pass({strided.get(), two.get(), three.get()}));
  EXPECT_EQ(9, gl.vertexSum);
}

TEST_F(CommandRunnerTest, PointersDoNotOutliveThePass) {
  auto line = vertexPointer(floats({1, 2, 3, 4, 5, 6}));
  auto two = draw(0, 2);
  // This pass sets a pointer and draws nothing, leaving a pointer that the next pass must not use.
  pass({line.get()});
  // The command that set the pointer may be gone by the next pass.
  line.reset();
  EXPECT_EQ(std::vector<std::string>{}, pass({two.get()}));
}

TEST_F(CommandRunnerTest, EveryEnabledArrayMustHoldTheVertices) {
  auto line = vertexPointer(floats({1, 2, 3, 4, 5, 6}));
  auto enableColours = make("glEnableClientState", {value(GL_COLOR_ARRAY)});
  // Four bytes are a single colour, one too few for a draw of two vertices; the eight bytes below
  // are enough for both.
  auto shortColours = make("glColorPointer", {value(4), value(GL_UNSIGNED_BYTE), value(0), pointerTo(Bytes(4, 1))});
  auto colours = make("glColorPointer", {value(4), value(GL_UNSIGNED_BYTE), value(0), pointerTo(Bytes(8, 1))});
  auto disableColours = make("glDisableClientState", {value(GL_COLOR_ARRAY)});
  auto two = draw(0, 2);

  // Colour array on without a pointer of ours, then with too few colours: no draw.
  EXPECT_EQ((std::vector<std::string>{"glVertexPointer", "glEnableClientState", "glColorPointer"}),
            pass({line.get(), enableColours.get(), two.get(), shortColours.get(), two.get()}));
  // The colour array stays on across passes, as in OpenGL, but its pointer is forgotten.
  EXPECT_EQ((std::vector<std::string>{"glVertexPointer", "glColorPointer", "glDrawArrays", "glDisableClientState",
                                      "glDrawArrays"}),
            pass({line.get(), two.get(), colours.get(), two.get(), disableColours.get(), two.get()}));
  // Two draws get through, each adding 21 for the vertices. Only the first has the colour array
  // on, adding eight bytes of value 1.
  EXPECT_EQ(2 * 21 + 8, gl.vertexSum);
}

TEST_F(CommandRunnerTest, WithoutEnabledArraysNothingIsRead) {
  auto off = make("glDisableClientState", {value(GL_VERTEX_ARRAY)});
  auto on = make("glEnableClientState", {value(GL_VERTEX_ARRAY)});
  // With the vertex array off, a thousand vertices need no data and the draw goes ahead. Once the
  // array is on again without a pointer, the same command is refused.
  auto many = draw(0, 1000);
  EXPECT_EQ((std::vector<std::string>{"glDisableClientState", "glDrawArrays", "glEnableClientState"}),
            pass({off.get(), many.get(), on.get(), many.get()}));
}

TEST_F(CommandRunnerTest, OwnFunctionsGetTheirRecords) {
  auto spheres = make("SCW_DrawSpheres", {value(2), {32, floats({1, 2, 3, 4, 5, 6, 7, 8})}});
  runner.run(*spheres);
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}), own.data);
  // The text reaches print unchanged up to its first zero, with the percent signs treated as
  // ordinary characters.
  auto print = make("SCW_Print", {{6, {'%', 'n', '%', 's', 0, 0}}});
  runner.run(*print);
  EXPECT_EQ("print %n%s", own.calls.back());

  // The planes draw from a vertex array of their own: a later draw needs a new pointer.
  auto line = vertexPointer(floats({1, 2, 3, 4, 5, 6}));
  // One plane is four floats, 16 bytes. Running it between the pointer and the draw must make the
  // runner drop the pointer, so the draw is refused.
  auto planes = make("SCW_DrawPlanes", {value(1), {16, floats({0, 1, 0, 0})}});
  auto two = draw(0, 2);
  EXPECT_EQ(std::vector<std::string>{"glVertexPointer"}, pass({line.get(), planes.get(), two.get()}));
  EXPECT_EQ("planes", own.calls.back());
}

TEST_F(CommandRunnerTest, InertCommandsDoNothing) {
  // These go straight to the factory because make reports an inert command as a failure. One has a
  // name that is not allowed, the other a number where a pointer belongs.
  auto unknown = factory.create(record("glReadPixels", {}));
  auto wrong = factory.create(record("glColor4fv", {value(0xDEAD)}));
  EXPECT_EQ(std::vector<std::string>{}, pass({unknown.get(), wrong.get()}));
}

}  // namespace
}  // namespace scopewell
