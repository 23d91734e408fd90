// The content import browser over level files holding materials, the test's loop being the
// window's interface thread: what the catalogue lists and leaves out, removing a file, an
// unsupported file, and the import run one material at a time with its bar.
#include <algorithm>

#include "CxImage.h"
#include "ImportBrowser.h"
#include "TxBasicDominoSet.h"
#include "TxContentPack.h"
#include "document_fixture.h"
#include "wait_support.h"
#include "zelMemoryStream.h"
#include "zelVMaterial.h"
#include "zelVideoEngine.h"

using namespace editor;
using namespace editortest;

namespace
{
// Runs the import browser against real level files written to the test's folder.
// LevelWithMaterials saves a level of small picture materials and then replaces it with an empty
// one, so the materials exist only in the file; AddFile catalogues such a file into rows, and
// StartImport brings in the ticked ones. The test has to call Pump repeatedly for the run to
// advance, and the browser's callback notes each imported name and files the material in the
// document's current level. Tests compare those names and the GUIDs noted at saving with the rows
// and the level.
class ImportBrowserTest : public DocumentTest
{
protected:
    // A level file holding materials of these names; their GUIDs are noted by name and file.
    // A material with a small picture and a GUID of its own, loaded without a name so that the
    // engine does not keep it: once its level is gone the editor no longer has it.
    CZelVMaterial* PictureMaterial(const char* name)
    {
        CxImage picture(4, 4, 24);
        std::uint8_t* encoded = nullptr;
        std::size_t size = 0;
        if (!picture.Encode(encoded, size, ZEL_IMAGE_FORMAT_PNG))
            return nullptr;
        CZelMemoryStream stream(encoded, static_cast<ZELDWORD>(size), 0);
        CZelVMaterial* material = headless->engine->LoadMaterial(&stream, static_cast<long>(size), "",
                                                                 zelVideoNamespace::ZEL_MATERIAL_DETECT, 0, 0, nullptr);
        // Encode allocated this buffer, so CxImage's own function frees it, and only after
        // LoadMaterial has returned, because the stream was built over it.
        CxImage::FreeMemory(encoded);
        if (material != nullptr)
        {
            material->SetName(name);
            // The GUID must exist before the level is saved, so that the file and the guids map
            // carry the same one.
            material->EnsureGUID();
        }
        return material;
    }

    // Returns nothing and hands the path out by reference because the ASSERT macros need a void
    // function; callers wrap it in ASSERT_NO_FATAL_FAILURE so that a failure in here also stops
    // the test.
    void LevelWithMaterials(const char* file, const std::vector<std::string>& names, fs::path& path)
    {
        EXPECT_TRUE(doc->NewLevel());
        for (const std::string& name : names)
        {
            CZelVMaterial* material = PictureMaterial(name.c_str());
            ASSERT_NE(nullptr, material);
            // The file name is part of the key, so the same material name in two files keeps two
            // entries, as in "first.set:Stone".
            guids[std::string(file) + ":" + name] = material->GetGUID();
            doc->GetLevel()->AddMaterial(material);
        }
        // The bytes are binary, so the string is built from the iterator range, which keeps any
        // zero bytes.
        const std::vector<std::uint8_t> bytes = doc->SaveToBytes();
        path = m_root / file;
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        // Drops the level that held the materials; otherwise the browser could take them for known
        // and leave them out. The new empty level is also where later imports land.
        ASSERT_TRUE(doc->NewLevel());
    }

    // The callback captures the fixture and asks for the level at each import, not when the
    // browser is made, so it files into whichever level the document holds by then.
    std::unique_ptr<CImportBrowserModel> Browser()
    {
        ImportRequest base;
        base.video = headless->engine;
        return std::make_unique<CImportBrowserModel>(std::make_shared<CWorkerMailbox>(), base,
                                                     [this](CZelVMaterial* material) {
                                                         imported.push_back(material->GetName());
                                                         FileImportedMaterial(doc->GetLevel(), material);
                                                     });
    }

    // Keeps the rows' own order, which the tests compare directly.
    std::vector<std::string> Names(const CImportBrowserModel& browser)
    {
        std::vector<std::string> names;
        for (const CatalogRow& row : browser.GetRows())
            names.push_back(row.name);
        return names;
    }

    std::map<std::string, zelGUID> guids;
    std::vector<std::string> imported;
};

TEST_F(ImportBrowserTest, KnownMaterialsAreLeftOutAndANameInTwoFilesIsListedOnceFromTheFirst)
{
    fs::path first;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("first.set", {"Stone", "Wood", "Held", "Known"}, first));
    fs::path second;
    // "STONE" differs from the first file's "Stone" only in case and counts as the same name, so
    // this file adds just "Glass". Of the six materials, "Held", "Known" and "STONE" drop out,
    // which leaves three rows.
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("second.set", {"STONE", "Glass"}, second));
    // A pack the editor has (the level's own, or a loaded template set) holds "Held"; the
    // video engine knows "Known" by its GUID under another name.
    CTxContentPack held;
    held.AddMaterial(headless->engine->CreateMaterial("Held", nullptr, &guids["first.set:Held"]));
    // The name differs on purpose, so only the GUID can match. The reference is kept until the
    // test's end so that the engine still knows the material while the files are catalogued.
    CZelVMaterial* known = headless->engine->CreateMaterial("Renamed", nullptr, &guids["first.set:Known"]);

    std::unique_ptr<CImportBrowserModel> browser = Browser();
    browser->AddFile(first.string(), {&held});
    browser->AddFile(second.string(), {&held});
    // A file's rows follow its catalogue's order; the files' rows follow the files' order.
    std::vector<std::string> names = Names(*browser);
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ("Glass", names[2]);
    // The order inside the first file is left to its catalogue, so only its two names are sorted;
    // "Glass" stays last, as checked just above.
    std::sort(names.begin(), names.end() - 1);
    EXPECT_EQ((std::vector<std::string>{"Stone", "Wood", "Glass"}), names);
    for (const CatalogRow& row : browser->GetRows())
        EXPECT_EQ(row.name == "Glass" ? second.string() : first.string(), row.source);
    for (const CatalogRow& row : browser->GetRows())
    {
        EXPECT_EQ("Material", row.type);
        EXPECT_TRUE(row.ticked);
        EXPECT_GT(row.offset, 0u);
    }

    // Removing the first file removes its rows only.
    browser->RemoveFiles({0});
    EXPECT_EQ(std::vector<std::string>{second.string()}, browser->GetFiles());
    EXPECT_EQ(std::vector<std::string>{"Glass"}, Names(*browser));
    EXPECT_TRUE(Messages().empty());
    known->Release();
}

TEST_F(ImportBrowserTest, AnUnsupportedFileIsSaidSoAndKeepsItsRow)
{
    const fs::path notes = m_root / "notes.set";
    WriteFile(notes, "plain words, no records here");
    // Queued before AddFile, because the message is raised during that call: it is checked below
    // without any Pump.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    std::unique_ptr<CImportBrowserModel> browser = Browser();
    browser->AddFile(notes.string(), {});
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("The file type is unsupported.", Messages()[0].text);
    EXPECT_EQ(std::vector<std::string>{notes.string()}, browser->GetFiles());
    EXPECT_TRUE(browser->GetRows().empty());
}

TEST_F(ImportBrowserTest, TheRunImportsTheTickedRowsOneByOneAndTheBarEndsAtTheLastStart)
{
    fs::path first;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("first.set", {"Stone", "Wood", "Sand"}, first));
    fs::path second;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("second.set", {"Glass"}, second));
    std::unique_ptr<CImportBrowserModel> browser = Browser();
    browser->AddFile(first.string(), {});
    browser->AddFile(second.string(), {});
    ASSERT_EQ(4u, browser->GetRows().size());
    // Built from the rows as listed, so the test fixes the import order to the row order without
    // assuming how a catalogue sorts its entries.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < browser->GetRows().size(); ++i)
    {
        if (browser->GetRows()[i].name == "Wood")
            browser->SetTicked(static_cast<int>(i), false); // stays behind
        else
            expected.push_back(browser->GetRows()[i].name);
    }
    std::vector<int> barAtStart;
    int started = 0;
    browser->StartImport();
    EXPECT_TRUE(browser->IsRunning());
    // Four rows less the unticked "Wood" make a range of 3.
    EXPECT_EQ(3, browser->GetBarRange());
    ASSERT_TRUE(Eventually([&] {
        browser->Pump();
        // Notes the bar whenever the count of started imports changes. The expected 1, 2, 3 needs
        // each start to be seen in a Pump of its own, and shows that the bar counts starts, not
        // finishes: it is already full when the third import begins.
        if (browser->GetImportsStarted() != started)
        {
            started = browser->GetImportsStarted();
            barAtStart.push_back(browser->GetBarPosition());
        }
        return browser->IsEnded();
    }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), barAtStart);
    EXPECT_EQ(expected, imported);
    EXPECT_EQ("Glass", imported.back()); // the second file's rows come after the first file's
    EXPECT_NE(nullptr, doc->GetLevel()->GetMaterial(guids["first.set:Stone"]));
    EXPECT_EQ(nullptr, doc->GetLevel()->GetMaterial(guids["first.set:Wood"]));
    EXPECT_NE(nullptr, doc->GetLevel()->GetMaterial(guids["second.set:Glass"]));
    EXPECT_FALSE(browser->IsRunning());
}

TEST_F(ImportBrowserTest, NothingTickedEndsWithoutAnyImportAndAFileGoneMeanwhileIsPassedOver)
{
    fs::path first;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("first.set", {"Stone"}, first));
    fs::path second;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("second.set", {"Glass"}, second));
    std::unique_ptr<CImportBrowserModel> browser = Browser();
    browser->AddFile(first.string(), {});
    browser->AddFile(second.string(), {});
    browser->TickAll(false);
    browser->StartImport();
    // With nothing ticked the run must still reach its end, or this wait would fail; the range is
    // then 0.
    ASSERT_TRUE(Eventually([&] {
        browser->Pump();
        return browser->IsEnded();
    }));
    EXPECT_EQ(0, browser->GetImportsStarted());
    EXPECT_EQ(0, browser->GetBarRange());

    std::unique_ptr<CImportBrowserModel> again = Browser();
    again->AddFile(first.string(), {});
    again->AddFile(second.string(), {});
    // Removed after AddFile, so its row is listed and ticked and the failure comes only during the
    // run, which must go on to the second file.
    fs::remove(first);
    again->StartImport();
    ASSERT_TRUE(Eventually([&] {
        again->Pump();
        return again->IsEnded();
    }));
    EXPECT_EQ(std::vector<std::string>{"Glass"}, imported);
}

TEST_F(ImportBrowserTest, ACutFileListsWhatItCanAndItsBrokenEntriesAreSkipped)
{
    fs::path whole;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("whole.set", {"Stone", "Wood", "Sand"}, whole));
    const std::string bytes = ReadText(whole);
    // Three quarters, half and 12 bytes: a file of 1000 bytes would be cut to 750, 500 and 12.
    for (const std::size_t keep : {bytes.size() * 3 / 4, bytes.size() / 2, std::size_t{12}})
    {
        SCOPED_TRACE(keep);
        const fs::path cut = m_root / ("cut" + std::to_string(keep) + ".set");
        WriteFile(cut, bytes.substr(0, keep));
        // The list belongs to the fixture and would otherwise carry names over from the previous
        // cut.
        imported.clear();
        std::unique_ptr<CImportBrowserModel> browser = Browser();
        browser->AddFile(cut.string(), {});
        const std::vector<std::string> listed = Names(*browser);
        browser->StartImport();
        ASSERT_TRUE(Eventually([&] {
            browser->Pump();
            return browser->IsEnded();
        }));
        // How many entries survive depends on where the cut falls, so no number is fixed; what
        // must hold is that the run ends and imports nothing that was not listed.
        for (const std::string& name : imported)
            EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), name));
    }
}

TEST_F(ImportBrowserTest, CancelWhileAnImportRunsLeavesTheWorkerItsStream)
{
    fs::path first;
    ASSERT_NO_FATAL_FAILURE(LevelWithMaterials("first.set", {"Stone", "Wood", "Sand"}, first));
    std::unique_ptr<CImportBrowserModel> browser = Browser();
    browser->AddFile(first.string(), {});
    browser->StartImport();
    // Stops pumping as soon as one import has started, so two of the three are still waiting when
    // the browser goes.
    ASSERT_TRUE(Eventually([&] {
        browser->Pump();
        return browser->GetImportsStarted() > 0;
    }));
    // "Cancel": the window goes with its stream while the worker may still read.
    browser.reset();
    // The first import may or may not have been delivered by then; the other two must not arrive.
    EXPECT_LE(imported.size(), 1u);
}

} // namespace
