// Plug-in folders and content imports with two fixture plug-ins: the first reads from every stream
// and refuses it, the second answers streams that start with "MODL:".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "zelMemoryStream.h"
#include "zelModule.h"
#include "zelPlugInMgr.h"

namespace fs = std::filesystem;

namespace
{

// The third constructor argument makes the stream keep its own copy of the text, and strlen leaves
// the terminator out, so "MODL:teapot" is an 11-byte stream.
class CCountingStream : public CZelMemoryStream
{
public:
    CCountingStream(const char* text) : CZelMemoryStream(text, static_cast<ZELDWORD>(std::strlen(text)), 1) {}

    // Callers that hold a plain stream reference land here through the virtual call. The count
    // goes up and the base class then moves the position, so the counted stream behaves like an
    // ordinary one.
    int Rewind() override
    {
        ++m_nRewinds;
        return CZelMemoryStream::Rewind();
    }

    int m_nRewinds = 0;
};

fs::path PlugInFolder()
{
    return fs::path(zelGetProgramFolder()) / "plugins";
}

// Asks the dynamic loader itself, so the answer does not depend on the plug-in manager's own list.
bool IsLoaded(const fs::path& file)
{
    // RTLD_NOLOAD loads nothing: it gives a handle only when the library is already in the
    // process.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this dlclose the probe
    // itself would keep the library loaded, and the later checks for unloading would fail.
    dlclose(handle);
    return true;
}

std::string FileName(const CZelString& path)
{
    return fs::path(path.GetString()).filename().string();
}

// Loaded plug-ins are shared by the whole process. Unloading in TearDown keeps the counts of the
// next test right even when an ASSERT leaves a test early.
class PlugIns : public ::testing::Test
{
protected:
    void TearDown() override { zelUnloadAllPlugIns(); }
};

} // namespace

TEST_F(PlugIns, FolderLoadsInNameOrderAndUnloadsToNone)
{
    const fs::path folder = PlugInFolder();
    ASSERT_EQ(zelLoadPlugIns(folder.string().c_str()), 2u);
    ASSERT_EQ(zelGetPlugInCount(), 2u);

    CZelPlugIn* first = zelGetPlugIn(0);
    CZelPlugIn* second = zelGetPlugIn(1);
    EXPECT_EQ(FileName(first->GetFilePath()), "plugin_a_decline.so");
    EXPECT_EQ(FileName(second->GetFilePath()), "plugin_b_accept.so");
    // The name a plug-in reports is its full file path, not a title of its own.
    EXPECT_STREQ(first->GetName().GetString(), first->GetFilePath().GetString());
    EXPECT_EQ(zelGetPlugIn(2), nullptr);

    EXPECT_EQ(first->SupportsContentImports(), 1);
    EXPECT_EQ(first->SupportsContentExports(), 0);
    EXPECT_EQ(second->SupportsContentExports(), 1);
    EXPECT_NE(zelGetProcAddr(second->GetModule(), "ExportModel"), nullptr);
    // The same probe must say yes here and no after the unload, which shows that unloading closes
    // the libraries and does not merely clear the list.
    EXPECT_TRUE(IsLoaded(folder / "plugin_a_decline.so"));

    zelUnloadAllPlugIns();
    EXPECT_EQ(zelGetPlugInCount(), 0u);
    EXPECT_FALSE(IsLoaded(folder / "plugin_a_decline.so"));
    EXPECT_FALSE(IsLoaded(folder / "plugin_b_accept.so"));
}

TEST_F(PlugIns, ImportRewindsBetweenPlugInsAndReturnsTheAnswer)
{
    ASSERT_EQ(zelLoadPlugIns(PlugInFolder().string().c_str()), 2u);
    CZelPlugInMgr* manager = zelGetPlugInMgr();

    CCountingStream model("MODL:teapot");
    // The first plug-in consumes bytes and refuses, so the manager has to rewind before it asks
    // the second. That is the single rewind counted below; none is made before the first plug-in
    // or after the answer.
    CZelObject* result = manager->ImportModel(nullptr, nullptr, &model, 0, "teapot.fbx", 0);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->GetName(), "teapot");
    // The result arrives with one reference that belongs to the caller, hence the Release below.
    EXPECT_EQ(result->GetRefCount(), 1);
    EXPECT_EQ(model.m_nRewinds, 1);
    result->Release();

    // Nobody answers: null, and each refusal rewound the stream.
    CCountingStream junk("JUNK:teapot");
    EXPECT_EQ(manager->ImportModel(nullptr, nullptr, &junk, 0, nullptr, 0), nullptr);
    EXPECT_EQ(junk.m_nRewinds, 2);

    // No plug-in has these entries.
    CCountingStream material("MODL:teapot");
    EXPECT_EQ(manager->ImportMaterial(nullptr, nullptr, &material, 0, nullptr, 0), nullptr);
    EXPECT_EQ(manager->ImportAudio(nullptr, nullptr, &material, 0, nullptr, 0), nullptr);
    EXPECT_FALSE(manager->ExportModel(nullptr, &material, "out"));
    EXPECT_STREQ(manager->GetSupportedModelFormats().GetString(), "");

    // Asked directly, the first plug-in reads and refuses; the second, unrewound, cannot parse.
    CCountingStream direct("MODL:cube");
    EXPECT_EQ(zelGetPlugIn(0)->TryImportModel(nullptr, nullptr, &direct, 0, nullptr, 0), nullptr);
    EXPECT_EQ(zelGetPlugIn(1)->TryImportModel(nullptr, nullptr, &direct, 0, nullptr, 0), nullptr);
    EXPECT_EQ(zelGetPlugIn(0)->TryImportMaterial(nullptr, nullptr, &direct, 0, nullptr, 0), nullptr);
}

TEST_F(PlugIns, FolderRules)
{
    const ScopedTempFolder temp("zelplugins");
    const fs::path& folder = temp.Path();
    const fs::path source = PlugInFolder();
    // The numeric prefixes set the load order, and the upper-case suffix shows that ".SO" is
    // accepted like ".so".
    fs::copy_file(source / "plugin_b_accept.so", folder / "20_accept.SO");
    fs::copy_file(source / "plugin_a_decline.so", folder / "10_decline.so");
    // A longer suffix is not a plug-in; a file that does not load is skipped.
    fs::copy_file(source / "plugin_b_accept.so", folder / "30_accept.so.bak");
    WriteFile(folder / "40_text.so", "not a module");
    // A folder with a plug-in's suffix must not be counted either, so two of the five entries
    // load.
    fs::create_directory(folder / "50_folder.so");

    // Trailing separators, in either spelling, load the same files.
    for (const std::string& suffix : {std::string(""), std::string("///"), std::string("\\\\")})
    {
        ASSERT_EQ(zelLoadPlugIns((folder.string() + suffix).c_str()), 2u) << suffix;
        ASSERT_EQ(zelGetPlugInCount(), 2u);
        // The stored path is the folder joined to the file name, with none of the extra separators
        // left in it.
        EXPECT_EQ(zelGetPlugIn(0)->GetFilePath().GetString(), (folder / "10_decline.so").string());
        EXPECT_EQ(zelGetPlugIn(1)->GetFilePath().GetString(), (folder / "20_accept.SO").string());
        zelUnloadAllPlugIns();
    }

    // Loading a folder twice keeps both sets; the import still finds the answer.
    EXPECT_EQ(zelLoadPlugIns(folder.string().c_str()), 2u);
    EXPECT_EQ(zelLoadPlugIns(folder.string().c_str()), 2u);
    EXPECT_EQ(zelGetPlugInCount(), 4u);
    CCountingStream model("MODL:twice");
    CZelObject* result = zelGetPlugInMgr()->ImportModel(nullptr, nullptr, &model, 0, nullptr, 0);
    ASSERT_NE(result, nullptr);
    // One rewind means one refusal: the first set's second plug-in answered and the other set was
    // never asked.
    EXPECT_EQ(model.m_nRewinds, 1);
    result->Release();
    zelUnloadAllPlugIns();
    // Each file was loaded twice, so this holds only if unloading gives back both loader
    // references.
    EXPECT_FALSE(IsLoaded(folder / "10_decline.so"));

    // A missing folder and an empty name both count as zero plug-ins rather than as a failure of
    // another kind.
    EXPECT_EQ(zelLoadPlugIns((folder / "missing").string().c_str()), 0u);
    EXPECT_EQ(zelLoadPlugIns(""), 0u);
}
