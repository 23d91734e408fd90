// Reading the update store: the catalogue walk, the change log, the locator and the base URL.
#include <gtest/gtest.h>

#include "UpdateFiles.h"
#include "UpdaterFixture.h"

namespace
{

// Checks how the worker reads the store's descriptions: a signed catalogue into a list of entries,
// the change log into display text and the locator into a base URL, along with two plain string
// helpers for addresses. Walk wraps a body in a signed catalogue, has ReadCatalog fetch and parse
// it from the test server, and flattens the entries to strings so that a whole list can be
// compared at once. The install folder is set before a catalogue or change log is read.
class CatalogTest : public UpdaterFixture
{
protected:
    // Reads a signed catalogue of the given body and returns "relative path|file name|size"
    // for each entry.
    std::vector<std::string> Walk(const std::string& body)
    {
        PublishCatalog("<?xml version=\"1.0\"?>\n<catalog serial=\"1\">" + body + "</catalog>");
        m_worker.SetInstallFolder(m_install);
        CatalogList list;
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and so
        // need a void function.
        EXPECT_TRUE(m_worker.ReadCatalog(Server().BaseUrl(), list));
        std::vector<std::string> seen;
        for (const CTxCatalogFile& entry : list)
            seen.push_back(entry.relativePath + "|" + entry.fileName + "|" + std::to_string(entry.size));
        return seen;
    }
};

// The texts go in unescaped, so a name with < or & would break the XML. An empty folder still
// gives an empty relativepath element, not a missing one.
std::string Entry(const std::string& name, const std::string& folder, const std::string& size = "1")
{
    return "<file><filename>" + name + "</filename><relativepath>" + folder + "</relativepath><size>" + size +
           "</size></file>";
}

struct WalkCase
{
    const char* what;
    std::string body;
    // In Walk's format and in document order; empty when nothing is kept.
    std::vector<std::string> expected;
};

// Dropping an entry is no error: Walk expects ReadCatalog to succeed even when the list comes out
// empty.
TEST_F(CatalogTest, WalkKeepsSafeEntriesAtAnyDepthInDocumentOrder)
{
    // Near misses stand beside the dropped entries. "..f\" with "..e.dat" is kept as
    // "..f/|..e.dat|1", because only a component of exactly two dots means the parent. Temp counts
    // as the updater's folder only at the root, also when written ".\Temp\", so "Data\Temp\" and
    // "Temporary\" stay. Sizes stop at the first non-digit: "12abc" gives 12, "-4" gives 0, and
    // 99999999999 is held at 2147483647, the largest signed 32-bit value.
    const std::vector<WalkCase> cases = {
        {"entries at any depth under other elements",
         "<a><b><c>" + Entry("deep.dat", "Data\\") + "</c></b></a>" + Entry("top.dat", ""),
         {"Data/|deep.dat|1", "|top.dat|1"}},
        {"an element named File is walked, not read",
         "<File>" + Entry("inner.dat", "") + "<filename>not-an-entry</filename></File>",
         {"|inner.dat|1"}},
        {"Thumbs.db in any case is dropped",
         Entry("Thumbs.db", "") + Entry("THUMBS.DB", "Data\\") + Entry("thumbs.dbx", ""),
         {"|thumbs.dbx|1"}},
        {"absolute names are dropped",
         Entry("a.dat", "\\Windows\\") + Entry("b.dat", "/etc/") + Entry("c.dat", "C:\\") + Entry("/d.dat", "") +
             Entry("e.dat", "ok\\"),
         {"ok/|e.dat|1"}},
        {"parent components and quotes are dropped",
         Entry("a.dat", "..\\") + Entry("b.dat", "Data\\..\\..\\") + Entry("..", "") + Entry("c\".dat", "") +
             Entry("d.dat", "x\"y\\") + Entry("..e.dat", "..f\\"),
         {"..f/|..e.dat|1"}},
        {"places inside the updater's own folder are dropped",
         Entry("keep.dat", "Temp\\") + Entry("update.journal", "Temp\\") + Entry("Temp\\deep.dat", "") +
             Entry("x.dat", ".\\Temp\\sub\\") + Entry("Temp", "") + Entry("y.dat", "Data\\Temp\\") +
             Entry("z.dat", "Temporary\\"),
         {"Data/Temp/|y.dat|1", "Temporary/|z.dat|1"}},
        {"a later child overwrites an earlier one",
         "<file><filename>first.dat</filename><size>5</size><filename>second.dat</filename><size>7</size></file>",
         {"|second.dat|7"}},
        {"the size is read up to the first non-digit",
         Entry("a.dat", "", "12abc") + Entry("b.dat", "", "abc") + Entry("c.dat", "", "-4") +
             Entry("d.dat", "", "99999999999"),
         {"|a.dat|12", "|b.dat|0", "|c.dat|0", "|d.dat|2147483647"}},
        {"an entry without a file name is dropped", "<file><relativepath>Data\\</relativepath></file>", {}},
        {"texts are cut to 2047 bytes", Entry(std::string(3000, 'n'), ""), {"|" + std::string(2047, 'n') + "|1"}},
    };
    for (const WalkCase& test : cases)
        EXPECT_EQ(Walk(test.body), test.expected) << test.what;
}

// Ten is the last count shown in full. With 14, the first ten lines stay the same and a blank line
// and a single note stand for the other four.
TEST_F(CatalogTest, ChangeLogListsTenChangesAndNotesTheRestOnce)
{
    m_worker.SetInstallFolder(m_install);
    PublishChangeLog(10);
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += "- Change " + std::to_string(i) + "\r\n";
    EXPECT_EQ(m_worker.ReadChangeLog(Server().BaseUrl()), ten);

    PublishChangeLog(14);
    EXPECT_EQ(m_worker.ReadChangeLog(Server().BaseUrl()), ten + "\r\n(more changes omitted)\r\n");
}

// The empty text alone does not tell a missing log from one without changes; the box is what shows
// the failure.
TEST_F(CatalogTest, MissingChangeLogGivesNoTextAndTheDownloadBox)
{
    m_worker.SetInstallFolder(m_install);
    EXPECT_EQ(m_worker.ReadChangeLog(Server().BaseUrl()), "");
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_NE(ErrorTexts()[0].find("could not download the file '" + Server().BaseUrl() + "changelog.xml'"),
              std::string::npos);
}

TEST_F(CatalogTest, LocatorTakesTheRootElementAfterTheDeclaration)
{
    const std::string url = Server().BaseUrl() + "locator.xml";
    // The declaration takes child 0, which puts the locator element at child 1, where the reader
    // looks. Its text comes back as written, without a scheme.
    WriteFile(m_store + "locator.xml", "<?xml version=\"1.0\"?><locator>host/updates/</locator>");
    EXPECT_EQ(m_worker.ReadLocator(url), "host/updates/");
    EXPECT_TRUE(ErrorTexts().empty());

    // Without a declaration the root element is child 0 and child 1 does not exist.
    WriteFile(m_store + "locator.xml", "<locator>host/updates/</locator>");
    EXPECT_EQ(m_worker.ReadLocator(url), "");
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_EQ(ErrorTexts()[0],
              "The updater could not process the file '" + url + "'.\n\nPlease try updating again later.");
}

// The failed download does not end ReadLocator: it goes on to report that there was nothing to
// process, so one cause gives two boxes in this order.
TEST_F(CatalogTest, MissingLocatorShowsTheDownloadBoxThenTheProcessBox)
{
    const std::string url = Server().BaseUrl() + "nowhere.xml";
    EXPECT_EQ(m_worker.ReadLocator(url), "");
    const std::vector<std::string> errors = ErrorTexts();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "The updater could not download the file '" + url +
                  "'.\n\nPlease ensure you have a working internet connection, or try updating again later.");
    EXPECT_NE(errors[1].find("could not process"), std::string::npos);
}

TEST(BaseUrl, OnlyAMissingSchemeGetsHttp)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"host/path/", "http://host/path/"},
        {"http://host/", "http://host/"},
        {"HTTP://host/", "HTTP://host/"},
        {"https://host/", "https://host/"},
        {"HTTPS://host/", "HTTPS://host/"},
        {"http:/", "http://http:/"},
        {"", "http://"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(CTxUpdateWorker::NormaliseBaseUrl(given), expected) << given;
}

// The slash stays, as it separates folders. A raw # would start a fragment and a raw ? a query,
// and the percent sign must itself become %25, or the server would take it for the start of an
// escape.
TEST(CatalogNames, EncodedForTheRequestPath)
{
    EXPECT_EQ(EncodeUrlPath("Data/My File #1.dat"), "Data/My%20File%20%231.dat");
    EXPECT_EQ(EncodeUrlPath("a%b?c"), "a%25b%3Fc");
}

} // namespace
