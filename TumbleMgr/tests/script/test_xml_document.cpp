// The XML document wrapper over files and memory: the declaration counted as the document's first
// child, queries and positions, texts within their buffers, parse errors with reason, line and
// position, entities kept unexpanded and nothing loaded from outside the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TxXmlDocument.h"

namespace
{

// The line breaks and indents between the items are part of the sample: the text of version is
// expected as "abc", without that white space and without the comment inside the third item.
const char kVersionFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<version>\n  <item n=\"1\">a</item>\n  <item n=\"2\">b</item>\n"
                            "  <item n=\"3\">c<!-- note --></item>\n</version>\n";

// Hands over the length explicitly, so the parser does not depend on a terminating zero.
bool Parse(CXmlDocument& document, const std::string& text)
{
    return document.LoadFromMemory(text.data(), text.size());
}

std::string Text(CXmlDocument& document, TxXmlNode node, std::size_t capacity = 512)
{
    std::string buffer(capacity, '#');
    if (!document.GetNodeText(node, buffer.data(), capacity))
        return "<none>";
    return buffer.c_str();
}

std::string Name(CXmlDocument& document, TxXmlNode node)
{
    char buffer[64];
    return document.GetNodeName(node, buffer, sizeof(buffer)) ? buffer : "<none>";
}

} // namespace

TEST(XmlDocument, TheDeclarationIsTheDocumentsFirstChild)
{
    CXmlDocument document;
    EXPECT_TRUE(document.IsCreated());
    ASSERT_TRUE(Parse(document, kVersionFile));
    long count = 0;
    // With no query the call lists the node's direct children and writes their number to count.
    CXmlNodeList* children = document.SelectNodes(document.GetRootNode(), nullptr, &count);
    ASSERT_NE(nullptr, children);
    EXPECT_EQ(2, count);
    EXPECT_EQ("xml", Name(document, document.GetListItem(children, 0)));
    EXPECT_EQ("version", Name(document, document.GetListItem(children, 1)));
    EXPECT_EQ("abc", Text(document, document.GetListItem(children, 1)));
    // Valid indexes run from 0 to count - 1; the one just past the end and a negative one both
    // give null.
    EXPECT_EQ(nullptr, document.GetListItem(children, count));
    EXPECT_EQ(nullptr, document.GetListItem(children, -1));
    // The list belongs to the caller and is given back before the next parse replaces the document
    // it was taken from.
    children->Release();

    // Without a declaration the element is child 0.
    ASSERT_TRUE(Parse(document, "<version>x</version>"));
    children = document.SelectNodes(document.GetRootNode(), nullptr, &count);
    EXPECT_EQ(1, count);
    EXPECT_EQ("version", Name(document, document.GetListItem(children, 0)));
    children->Release();
}

TEST(XmlDocument, SelectNodeClampsItsPosition)
{
    CXmlDocument document;
    ASSERT_TRUE(Parse(document, kVersionFile));
    TxXmlNode root = document.GetRootNode();
    // Positions count from 1 over three matches: 5 is pulled down to 3 and gives "c", while 0 and
    // -4 are pulled up to 1 and give "a".
    const struct
    {
        long position;
        const char* text;
    } cases[] = {{5, "c"}, {3, "c"}, {2, "b"}, {1, "a"}, {0, "a"}, {-4, "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(document, document.SelectNode(root, "//item", c.position))) << c.position;
    // Clamping needs at least one match; with none the result is null. An XPath that cannot be
    // compiled, as below, gives null too, and there the count pointer may be left out.
    EXPECT_EQ(nullptr, document.SelectNode(root, "//missing", 1));
    EXPECT_EQ(nullptr, document.SelectNodes(root, "((", nullptr));
    TxXmlNode second = document.SelectNode(root, "//item[@n='2']", 1);
    char value[8];
    EXPECT_TRUE(document.GetAttributeValue(second, "n", value, sizeof(value)));
    EXPECT_STREQ("2", value);
    EXPECT_FALSE(document.GetAttributeValue(second, "m", value, sizeof(value)));
    // Setting changes an attribute that exists and does not create one: m is refused, while n
    // takes its new value and is then found by a query for it.
    EXPECT_FALSE(document.SetAttributeValue(second, "m", "x"));
    EXPECT_TRUE(document.SetAttributeValue(second, "n", "two"));
    EXPECT_NE(nullptr, document.SelectNode(root, "//item[@n='two']", 0));
}

TEST(XmlDocument, TextsStayWithinTheirBuffers)
{
    CXmlDocument document;
    ASSERT_TRUE(Parse(document, "<a>abcdefgh</a>"));
    TxXmlNode a = document.SelectNode(document.GetRootNode(), "/a", 1);
    std::string buffer(8, '#');
    // The capacity includes the terminator, so 4 leaves room for "abc" and a zero. The four '#'
    // behind it must stay as they were.
    ASSERT_TRUE(document.GetNodeText(a, buffer.data(), 4));
    // The length is given because the expected text holds a zero in the middle; built from the
    // literal alone it would stop after "abc".
    EXPECT_EQ(std::string("abc\0####", 8), buffer);
    EXPECT_FALSE(document.GetNodeText(a, buffer.data(), 0));
    EXPECT_FALSE(document.GetNodeText(a, nullptr, 4));
    EXPECT_FALSE(document.GetNodeText(nullptr, buffer.data(), 4));
    EXPECT_FALSE(document.GetNodeValue(a, buffer.data(), 8)); // an element has no value
}

// Checks what a failed parse leaves behind, and that the next successful one clears it.
TEST(XmlDocument, SyntaxErrorsAreRecordedWithReasonLineAndPosition)
{
    CXmlDocument document;
    EXPECT_FALSE(Parse(document, "<?xml version=\"1.0\"?>\n<a>\n  <b></c>\n</a>"));
    EXPECT_FALSE(document.IsLoaded());
    EXPECT_FALSE(document.GetErrorReason().empty());
    EXPECT_LE(document.GetErrorReason().size(), CXmlDocument::kMaxReason);
    // The mismatch is on the third line, where b is closed by c, and lines are counted from 1 with
    // the declaration as the first.
    EXPECT_EQ(3, document.GetErrorLine());
    EXPECT_GT(document.GetErrorPosition(), 0);
    // The root node is there, an empty document.
    long count = -1;
    CXmlNodeList* children = document.SelectNodes(document.GetRootNode(), nullptr, &count);
    ASSERT_NE(nullptr, children);
    EXPECT_EQ(0, count);
    children->Release();

    // The same object is used again: success empties the reason and sets line and position to -1,
    // so the values of the failed parse do not linger.
    ASSERT_TRUE(Parse(document, "<a/>"));
    EXPECT_TRUE(document.GetErrorReason().empty());
    EXPECT_EQ(-1, document.GetErrorLine());
    EXPECT_EQ(-1, document.GetErrorPosition());
    EXPECT_FALSE(document.Load("/nonexistent/version.xml"));
    // The root node can be asked for even after a load that failed, so callers need no null check
    // for that case.
    EXPECT_NE(nullptr, document.GetRootNode());
    EXPECT_FALSE(document.Load(nullptr));
}

// Uses a real file as the target of an external entity, so that reading it would leave a visible
// trace in the text.
TEST(XmlDocument, EntitiesStayUnexpandedAndNothingOutsideIsRead)
{
    char secret[] = "/tmp/tumblemgr_xml_secretXXXXXX";
    const int fd = mkstemp(secret);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(6, write(fd, "secret", 6));
    close(fd);
    const std::string text = std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://") + secret +
                             "\"> <!ENTITY x \"xx\"> <!ENTITY y \"&x;&x;&x;&x;\">]><a>&e;|&y;</a>";
    CXmlDocument document;
    ASSERT_TRUE(Parse(document, text));
    TxXmlNode a = document.SelectNode(document.GetRootNode(), "/a", 1);
    // The references come back as they were written. Expanded, e would give "secret" and y would
    // give four times "xx".
    EXPECT_EQ("&e;|&y;", Text(document, a));
    std::remove(secret);

    // An external DTD is neither loaded nor fetched.
    EXPECT_TRUE(Parse(document, "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a>ok</a>"));
    EXPECT_EQ("ok", Text(document, document.SelectNode(document.GetRootNode(), "/a", 1)));
}

TEST(XmlDocument, BuiltDocumentsSaveAndLoadBack)
{
    CXmlDocument document;
    // The declaration is added first, so that it stands before the root element.
    EXPECT_TRUE(document.AddXmlDeclaration());
    TxXmlNode root = document.AddNode(document.GetRootNode(), "settings", TX_XML_ELEMENT);
    ASSERT_NE(nullptr, root);
    // A document takes one root element, so the second is refused; a name with a space is refused
    // as well.
    EXPECT_EQ(nullptr, document.AddNode(document.GetRootNode(), "second", TX_XML_ELEMENT));
    EXPECT_EQ(nullptr, document.AddNode(root, "bad name", TX_XML_ELEMENT));
    TxXmlNode entry = document.AddNode(root, "entry", TX_XML_ELEMENT);
    // The text is taken literally and escaped on saving. The "&amp;" in it is five plain
    // characters, and the comparison after loading expects them unchanged.
    EXPECT_TRUE(document.SetNodeText(entry, "a < b & &amp;"));
    EXPECT_NE(nullptr, document.AddAttribute(entry, "key", "v\"1"));
    long count = 0;
    CXmlNodeList* attributes = document.GetAttributes(entry, &count);
    ASSERT_EQ(1, count);
    char value[16];
    EXPECT_TRUE(document.GetNodeValue(document.GetAttributeItem(attributes, 0), value, sizeof(value)));
    EXPECT_STREQ("v\"1", value);
    attributes->Release();

    char path[] = "/tmp/tumblemgr_xml_saveXXXXXX";
    // Fills in the path and creates the file; the descriptor is closed because Save opens the file
    // by its name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(document.Save(path));
    CXmlDocument loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(path, loaded.GetPath());
    EXPECT_EQ("a < b & &amp;", Text(loaded, loaded.SelectNode(loaded.GetRootNode(), "/settings/entry", 1)));
    std::remove(path);
}
