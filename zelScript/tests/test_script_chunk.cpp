// Script chunks: the stored layout byte for byte, and LoadScript's reading rules on well-formed,
// odd and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chunk_record_bytes.h"
#include "zelChunkSet.h"
#include "zelMemoryStream.h"
#include "zelScript.h"

namespace
{

using namespace chunkbytes;

// Expected chunks are put together by hand from small byte helpers and compared with what Save
// writes, then fed back through LoadScript to see which values survive. Saved and Load are the two
// ends of that trip: one copies the stored bytes out, the other reads a script from any bytes,
// whole or not. The later tests skip Save where they need records it would not write, such as a
// wrong order or a missing end. Scripts are reference counted, so each one made or loaded is
// released by its test.
Bytes U32(ZELDWORD value)
{
    Bytes out;
    Put32(out, value);
    return out;
}

// Strings are stored with a closing zero byte, so "Make" takes five bytes. Passing false leaves
// the zero out, to build a damaged record.
Bytes Text(const std::string& text, bool terminated = true)
{
    Bytes out(text.begin(), text.end());
    if (terminated)
        out.push_back(0);
    return out;
}

Bytes Root(const std::string& name, const Bytes& children)
{
    return Record(ZEL_CHUNK_SCRIPT, name, 7, children);
}

Bytes Saved(CZelScript* script)
{
    CZelChunkSet* set = script->Save();
    const unsigned char* raw = static_cast<const unsigned char*>(set->GetRawChunk());
    // The bytes are copied before the set is released, so the result does not depend on how long
    // the set keeps its buffer.
    Bytes bytes(raw, raw + set->GetTotalSize());
    set->Release();
    return bytes;
}

// Returns null when the bytes hold no usable script; otherwise the caller must release the result.
// The engine and the stream are both gone by then, so a loaded script has to work without either.
CZelScript* Load(const Bytes& bytes)
{
    CZelScriptingEngine engine;
    CZelMemoryStream* stream = new CZelMemoryStream(bytes.data(), ZELDWORD(bytes.size()), 1);
    CZelScript* script = engine.LoadScript(stream);
    stream->Release();
    return script;
}

TEST(ScriptChunk, LuaScriptsAreStoredByteForByte)
{
    struct Case
    {
        const char* text;
    } cases[] = {{"x = 1"}, {""}};
    for (const Case& c : cases)
    {
        CZelLuaScript* script = new CZelLuaScript();
        script->SetName("intro");
        script->SetContent(CZelString(c.text));
        // The kind record comes first, with 2 for Lua. An empty script still gets a source record,
        // whose payload is the single closing zero.
        const Bytes expected = Root("intro", Concat({Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(2)),
                                                     Record(ZEL_CHUNK_SCRIPT_SOURCE, "", 9, Text(c.text))}));
        const Bytes saved = Saved(script);
        EXPECT_EQ(saved, expected) << c.text;
        script->Release();

        CZelScript* loaded = Load(saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetType(), ZEL_SCRIPT_LUA);
        EXPECT_STREQ(static_cast<CZelLuaScript*>(loaded)->GetContent().GetString(), c.text);
        EXPECT_STREQ(loaded->GetName(), ""); // the root's name is the caller's business
        loaded->Release();
    }
}

TEST(ScriptChunk, ModuleScriptsAreStoredByteForByte)
{
    CZelDLLScript* script = new CZelDLLScript();
    script->SetName("machine");
    script->SetScriptFilename(CZelString("gears.dll"));
    script->SetConstructorName(CZelString("Make"));
    script->SetConstructorParam(CZelVariant(long(7)));
    script->SetDestructorName(CZelString("Free"));
    // The third argument of Record goes with the payload: 3 with a 32-bit number, 9 with text, 0
    // with no bytes. The destructor parameter was never set, yet its record is written, and it
    // reads back as an empty variant.
    const Bytes expected = Root("machine", Concat({Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(1)),
                                                   Record(ZEL_CHUNK_SCRIPT_FILENAME, "", 9, Text("gears.dll")),
                                                   Record(ZEL_CHUNK_SCRIPT_CONSTRUCTOR, "", 9, Text("Make")),
                                                   Record(ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM, "", 3, U32(7)),
                                                   Record(ZEL_CHUNK_SCRIPT_DESTRUCTOR, "", 9, Text("Free")),
                                                   Record(ZEL_CHUNK_SCRIPT_DESTRUCTOR_PARAM, "", 0, {})}));
    const Bytes saved = Saved(script);
    EXPECT_EQ(saved, expected);
    script->Release();

    CZelScript* loaded = Load(saved);
    ASSERT_NE(loaded, nullptr);
    // The cast below is only valid for a module script, so another kind must end the test here.
    ASSERT_EQ(loaded->GetType(), ZEL_SCRIPT_MODULE);
    CZelDLLScript* module = static_cast<CZelDLLScript*>(loaded);
    EXPECT_STREQ(module->GetScriptFilename().GetString(), "gears.dll");
    EXPECT_STREQ(module->GetConstructorName().GetString(), "Make");
    EXPECT_STREQ(module->GetDestructorName().GetString(), "Free");
    EXPECT_EQ(module->GetConstructorParam().GetType(), ZELVAR_LONG);
    EXPECT_EQ(module->GetConstructorParam().GetLong(), 7);
    EXPECT_EQ(module->GetDestructorParam().GetType(), ZELVAR_EMPTY);
    loaded->Release();
}

// The kind record decides which of the records after it are taken, so the same pieces give
// different scripts depending on their order and company.
TEST(ScriptChunk, RecordsThatDoNotFitTheKindAreDropped)
{
    const Bytes kindLua = Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(2));
    const Bytes kindModule = Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(1));
    const Bytes source = Record(ZEL_CHUNK_SCRIPT_SOURCE, "", 9, Text("y = 2"));
    const Bytes file = Record(ZEL_CHUNK_SCRIPT_FILENAME, "", 9, Text("x.dll"));
    const Bytes param = Record(ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM, "", 3, U32(5));

    // A Lua script with a module file name: the name is dropped.
    CZelScript* lua = Load(Root("s", Concat({kindLua, file, source})));
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->GetType(), ZEL_SCRIPT_LUA);
    EXPECT_STREQ(static_cast<CZelLuaScript*>(lua)->GetContent().GetString(), "y = 2");
    lua->Release();

    // A parameter before the kind record is ignored.
    CZelScript* module = Load(Root("s", Concat({param, kindModule, file})));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(static_cast<CZelDLLScript*>(module)->GetConstructorParam().GetType(), ZELVAR_EMPTY);
    EXPECT_STREQ(static_cast<CZelDLLScript*>(module)->GetScriptFilename().GetString(), "x.dll");
    module->Release();

    // No kind (or an unknown one): no script.
    EXPECT_EQ(Load(Root("s", Concat({source, file}))), nullptr);
    EXPECT_EQ(Load(Root("s", Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(9)))), nullptr);
    // Without even a root record the answer is the same null.
    EXPECT_EQ(Load({}), nullptr);
}

TEST(ScriptChunk, DamagedRecordsAreNeverReadPast)
{
    // A text without its NUL ends at its record.
    CZelScript* script = Load(Concat({Root("s", Concat({Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(2)),
                                                        Record(ZEL_CHUNK_SCRIPT_SOURCE, "", 9, Text("abc", false))})),
                                      Record(0x1234, "", 9, Text("def"))}));
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(static_cast<CZelLuaScript*>(script)->GetContent().GetString(), "abc");
    script->Release();

    // A value shorter than its type, and every cut of a whole module chunk: read as far as the
    // bytes go (the memory checker watches the rest).
    const Bytes shortValue = Root("s", Concat({Record(ZEL_CHUNK_SCRIPT_TYPE, "", 3, U32(1)),
                                               Record(ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM, "", 5, Bytes{1, 2}),
                                               Record(ZEL_CHUNK_SCRIPT_DESTRUCTOR_PARAM, "", 10, Bytes{'a', 0, 'b'})}));
    CZelScript* shortScript = Load(shortValue);
    ASSERT_NE(shortScript, nullptr);
    // The type comes from the record even though two bytes cannot fill a double. Only the type is
    // checked, not the value.
    EXPECT_EQ(static_cast<CZelDLLScript*>(shortScript)->GetConstructorParam().GetType(), ZELVAR_DOUBLE);
    shortScript->Release();

    CZelDLLScript* whole = new CZelDLLScript();
    whole->SetScriptFilename(CZelString("gears.dll"));
    whole->SetConstructorParam(CZelVariant("text"));
    const Bytes full = Saved(whole);
    whole->Release();
    // Cuts run from no bytes at all to one byte short of the full chunk. Either a null or a partly
    // filled script is accepted, as the test is about where reading stops and not about what is
    // recovered.
    for (std::size_t cut = 0; cut < full.size(); ++cut)
    {
        // Each cut gets its own vector of just that length. Cutting inside the full buffer would
        // leave valid bytes behind the cut and hide a read past it.
        CZelScript* partial = Load(Bytes(full.begin(), full.begin() + std::ptrdiff_t(cut)));
        if (partial != nullptr)
            partial->Release();
    }
}

} // namespace
