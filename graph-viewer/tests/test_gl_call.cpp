// Which drawing commands become calls: the allowed table, the record reader and the
// argument checks against each function's parameters.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "CommandFactory.h"
#include "FakeGl.h"
#include "GlLibraries.h"
#include "TestBytes.h"

namespace scopewell {
namespace {

// Holds the table to the rules that the argument checks depend on. It needs the real libGL and
// libGLU, since each entry's name is looked up in its own library.
TEST(GlFunctionTable, EveryEntryIsAVoidFunctionOfTheSystemLibraries) {
  GlLibraries libraries;
  ASSERT_TRUE(libraries.opened());
  for (size_t i = 0; i < GlFunctionTable::size(); ++i) {
    const GlFunctionInfo& info = GlFunctionTable::at(i);
    // Finding an entry by name must give back that same entry; a duplicated name would fail here,
    // because a lookup can return only one of the two.
    EXPECT_EQ(&info, GlFunctionTable::find(info.name));
    EXPECT_NE(nullptr, libraries.find(info.library, std::string(info.name))) << info.name;
    EXPECT_EQ(std::string_view::npos, info.params.find_first_not_of("iuBSfdp")) << info.name;
    // A single pointerBytes value describes the data an entry reads, so an entry may have one
    // pointer parameter at most.
    const size_t pointers = std::count(info.params.begin(), info.params.end(), 'p');
    EXPECT_LE(pointers, 1u) << info.name;
    const bool array = info.special == GlSpecial::kVertexPointer || info.special == GlSpecial::kColorPointer ||
                       info.special == GlSpecial::kNormalPointer;
    // A fixed-size read needs its size; an array's extent is checked at each draw instead.
    EXPECT_EQ(pointers == 1 && !array, info.pointerBytes > 0) << info.name;
  }
  // Besides functions left out of the table, the list ends with a name in the wrong case and an
  // empty one, so lookup must be exact.
  for (const char* refused :
       {"glReadPixels", "glGetFloatv", "glDrawElements", "glBitmap", "glTexImage2D", "glInterleavedArrays",
        "glTexCoordPointer", "glPushClientAttrib", "gluSphere", "glcolor4fv", ""}) {
    EXPECT_EQ(nullptr, GlFunctionTable::find(refused)) << refused;
  }
}

TEST(CommandRecord, MalformedRecordsAreRejected) {
  struct Case {
    const char* what;
    Bytes payload;
  };
  // Each payload breaks off or goes out of range at a later point of the record: name, flags,
  // argument count, size word, then data. For example, 0x80000010 announces 16 bytes behind a
  // pointer, but only one float of 4 bytes follows.
  const Case cases[] = {
      {"empty", {}},
      {"name without zero", {'g', 'l'}},
      {"name too long", Writer().text(std::string(129, 'a')).word(0).word(0).bytes},
      {"no flags", Writer().text("glEnd").bytes},
      {"no count", Writer().text("glEnd").word(0).bytes},
      {"count above 16", Writer().text("glEnd").word(0).word(17).bytes},
      {"count beyond data", Writer().text("glEnd").word(0).word(2).word(4).word(1).bytes},
      {"half a size word", Writer().text("glEnd").word(0).word(1).raw({4, 0}).bytes},
      {"data beyond payload", Writer().text("glEnd").word(0).word(1).word(0x80000010u).real(1).bytes},
      {"size word all ones", Writer().text("glEnd").word(0).word(1).word(0xFFFFFFFFu).bytes},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CommandRecord::parse(c.payload, &error)) << c.what;
    // A failed parse must also give a reason.
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  // A name of 128 characters is the longest accepted; the case above with 129 is refused.
  auto longest = CommandRecord::parse(Writer().text(std::string(128, 'a')).word(0).word(0).bytes, &error);
  EXPECT_TRUE(longest) << error;
  // The helper needs its namespace here, because within this initialiser the plain name already
  // means the variable being declared.
  auto record = CommandRecord::parse(scopewell::record("glColor4fv", {pointerTo(floats({1, 2, 3, 4}))}, 1), &error);
  ASSERT_TRUE(record);
  EXPECT_EQ(1u, record->flags());
  ASSERT_EQ(1u, record->arguments().size());
  EXPECT_TRUE(record->arguments()[0].pointer);
  // Four floats are 16 bytes; the pointer bit has been taken out of the size word and is reported
  // separately.
  EXPECT_EQ(16u, record->arguments()[0].size);
}

// Feeds single records to a factory backed by the fake resolver and looks only at the kind of
// command that results and at the log. Nothing is run, so FakeGl::current is not needed.
class CallChecks : public ::testing::Test {
 protected:
  // The kind of command the factory makes of the record, with the log line it wrote.
  CommandKind kindOf(const std::string& name, std::vector<Arg> args) {
    // Clearing first lets a test count the lines written for this record alone.
    log.clear();
    auto command = factory.create(record(name, std::move(args)));
    // A null result counts as inert, so callers see one kind for both forms of refusal.
    return command ? command->kind : CommandKind::kInert;
  }

  // The resolver and the log come before the factory, which is built with references to both.
  FakeResolver resolver;
  std::vector<std::string> log;
  CommandFactory factory{resolver, [this](std::string_view line) { log.emplace_back(line); }};
};

TEST_F(CallChecks, ArgumentsMustMatchTheParameters) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<Arg> args;
    bool accepted;
  };
  const Bytes colour = floats({1, 0, 0, 1});
  const Bytes vertices = floats({0, 0, 0, 1, 1, 1});
  // Pointer data may be longer than the function reads but not shorter: glColor4fv needs 16 bytes,
  // so three floats fail, and 60 bytes are one float short of a matrix. Signed values that must
  // not be negative are sent as wrapped words, such as uint32_t(-12). An array capability is
  // refused through glEnable, so that call cannot switch an array on. glFlush fails at the last
  // step, because FakeResolver has no function for it.
  const Case cases[] = {
      {"colour by pointer", "glColor4fv", {pointerTo(colour)}, true},
      {"more data than read", "glColor4fv", {pointerTo(floats({1, 0, 0, 1, 9}))}, true},
      {"a number where a pointer goes", "glColor4fv", {value(0x1000)}, false},
      {"pointer too short", "glColor4fv", {pointerTo(floats({1, 0, 0}))}, false},
      {"missing argument", "glColor4fv", {}, false},
      {"extra argument", "glColor4fv", {pointerTo(colour), value(1)}, false},
      {"pointer where a value goes", "glColor4ub", {pointerTo(colour), value(0), value(0), value(0)}, false},
      {"two-byte value", "glColor4ub", {{2, {1, 0}}, value(0), value(0), value(0)}, false},
      {"eight-byte value for an int", "glLineStipple", {{8, Bytes(8, 0)}, value(1)}, false},
      {"float for a double", "glTranslated", {valuef(1), valuef(2), valuef(3)}, true},
      {"double for a double", "glTranslated", {{8, Writer().real64(1).bytes}, valuef(2), valuef(3)}, true},
      {"matrix too short", "glLoadMatrixf", {pointerTo(Bytes(60, 0))}, false},
      {"vertex array", "glVertexPointer", {value(3), value(GL_FLOAT), value(0), pointerTo(vertices)}, true},
      {"vertex size 5", "glVertexPointer", {value(5), value(GL_FLOAT), value(0), pointerTo(vertices)}, false},
      {"vertex of bytes", "glVertexPointer", {value(3), value(GL_UNSIGNED_BYTE), value(0), pointerTo(vertices)}, false},
      {"negative stride",
       "glVertexPointer",
       {value(3), value(GL_FLOAT), value(uint32_t(-12)), pointerTo(vertices)},
       false},
      {"vertex array by number", "glVertexPointer", {value(3), value(GL_FLOAT), value(0), value(0x1000)}, false},
      {"colour array", "glColorPointer", {value(4), value(GL_UNSIGNED_BYTE), value(0), pointerTo(Bytes(8, 9))}, true},
      {"enable colour array", "glEnableClientState", {value(GL_COLOR_ARRAY)}, true},
      {"enable texture array", "glEnableClientState", {value(GL_TEXTURE_COORD_ARRAY)}, false},
      {"enable depth test", "glEnable", {value(GL_DEPTH_TEST)}, true},
      {"enable an array through glEnable", "glEnable", {value(GL_TEXTURE_COORD_ARRAY)}, false},
      {"enable secondary colours through glEnable", "glEnable", {value(GL_SECONDARY_COLOR_ARRAY)}, false},
      {"draw", "glDrawArrays", {value(GL_LINES), value(0), value(2)}, true},
      {"draw negative count", "glDrawArrays", {value(GL_LINES), value(0), value(uint32_t(-1))}, false},
      {"draw negative first", "glDrawArrays", {value(GL_LINES), value(uint32_t(-5)), value(2)}, false},
      {"not on the table",
       "glReadPixels",
       {value(0), value(0), value(1), value(1), value(GL_RGB), value(GL_FLOAT), pointerTo(Bytes(12, 0))},
       false},
      {"on the table, not in the library", "glFlush", {}, false},
      {"unknown name", "myFunction", {}, false},
  };
  for (const Case& c : cases) {
    const CommandKind kind = kindOf(c.name, c.args);
    EXPECT_EQ(c.accepted ? CommandKind::kGlFunction : CommandKind::kInert, kind) << c.what;
    // An accepted command is silent, and a refused one writes exactly one line.
    EXPECT_EQ(c.accepted ? 0u : 1u, log.size()) << c.what;
  }
}

TEST_F(CallChecks, OwnFunctionsNeedTheirRecordsWhole) {
  // Two records of four floats each, 32 bytes in all.
  const Bytes two = floats({0, 0, 0, 1, 5, 5, 5, 2});
  EXPECT_EQ(CommandKind::kSpheres, kindOf("SCW_DrawSpheres", {value(2), {uint32_t(two.size()), two}}));
  // The records may also come as pointer data, and there may be more of them than the count asks
  // for.
  EXPECT_EQ(CommandKind::kPlanes, kindOf("SCW_DrawPlanes", {value(1), pointerTo(two)}));
  // Three records need 48 bytes, and only 32 are there.
  EXPECT_EQ(CommandKind::kInert, kindOf("SCW_DrawSpheres", {value(3), {uint32_t(two.size()), two}}));
  // This count times 16 bytes is 2 to the power 34, which wraps to 0 in 32 bits and would then
  // seem to fit; the size check has to work in a wider type or divide.
  EXPECT_EQ(CommandKind::kInert, kindOf("SCW_DrawSpheres", {value(0x40000000), {uint32_t(two.size()), two}}));
  EXPECT_EQ(CommandKind::kInert, kindOf("SCW_DrawPlanes", {value(1)}));
  EXPECT_EQ(CommandKind::kInert, kindOf("SCW_Print", {}));
  EXPECT_EQ(CommandKind::kInert, kindOf("scw_print", {{3, {'a', 'b', 0}}}));

  // The text ends at its first zero, so the x behind it is dropped, while the percent sign stays
  // as it is.
  auto printed = factory.create(record("SCW_Print", {{5, {'a', '%', 's', 0, 'x'}}}));
  EXPECT_EQ("a%s", printed->text);
  // Without a zero, the text ends with the argument's data.
  auto unterminated = factory.create(record("SCW_Print", {{2, {'h', 'i'}}}));
  EXPECT_EQ("hi", unterminated->text);
}

TEST_F(CallChecks, LogLinesShowPeerTextSafely) {
  // The name has 111 characters, within the limit of 128, so the record itself is well formed and
  // the name is what gets refused. It carries an escape sequence that a terminal would act on if
  // it were logged unchanged.
  kindOf(std::string("bad\x1b[2Jname") + std::string(100, 'x'), {});
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(std::string::npos, log[0].find('\x1b'));
  // The bound covers the whole line, the message around the name included, so a long name cannot
  // flood the log.
  EXPECT_LT(log[0].size(), 140u);
}

}  // namespace
}  // namespace scopewell
