/*
 * Parses a byte string into a libxml2 tree and hands out Node values that only borrow pointers
 * into it, so a second Load or the destructor leaves earlier nodes dangling. libxml2 keeps no node
 * for the XML declaration; Load therefore remembers whether the bytes began with one, and
 * GetChildNodes puts a made-up node in front of the document's children. Names, texts and
 * attribute values are copied out and pass through Cut.
 */
#include "CXmlDocument.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace
{

// Cuts to the limit without splitting a UTF-8 sequence.
std::string Cut(std::string text)
{
    if (text.size() <= CXmlDocument::kMaxText)
        return text;
    size_t end = CXmlDocument::kMaxText;
    // text[end] is the first byte dropped. If it is a continuation byte (10xxxxxx), its character
    // began earlier and must go whole: with a two-byte character at 2046 and 2047, end steps back
    // to 2046.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool StartsWithDeclaration(const std::string& bytes)
{
    size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    if (bytes.compare(at, 5, "<?xml") != 0 || bytes.size() <= at + 5)
        return false;
    // The blank tells a declaration from other instructions whose names start alike, such as
    // "<?xml-stylesheet".
    const char next = bytes[at + 5];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

} // namespace

CXmlDocument::~CXmlDocument()
{
    if (m_document)
        xmlFreeDoc(m_document);
}

bool CXmlDocument::Load(const std::string& bytes)
{
    if (m_document)
    {
        xmlFreeDoc(m_document);
        m_document = nullptr;
    }
    m_errorReason.clear();
    m_errorLine = -1;
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
    {
        m_errorReason = "document too large";
        return false;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
    {
        m_errorReason = "out of memory";
        return false;
    }
    m_document = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!m_document)
    {
        // The error belongs to the context, so it has to be copied out before the context is
        // freed.
        const xmlError* error = xmlCtxtGetLastError(context);
        if (error)
        {
            m_errorReason = Cut(error->message ? error->message : "");
            while (!m_errorReason.empty() && m_errorReason.back() == '\n')
                m_errorReason.pop_back();
            m_errorLine = error->line;
        }
        if (m_errorReason.size() > 255)
            m_errorReason.resize(255);
    }
    xmlFreeParserCtxt(context);
    m_hasDeclaration = m_document && StartsWithDeclaration(bytes);
    return m_document != nullptr;
}

CXmlDocument::Node CXmlDocument::GetRootNode() const
{
    Node node;
    node.document = m_document != nullptr;
    return node;
}

CXmlDocument::Node CXmlDocument::GetDocumentElement() const
{
    Node node;
    node.node = m_document ? xmlDocGetRootElement(m_document) : nullptr;
    return node;
}

// Only the document and elements have children here; other nodes give an empty list. Comments
// before the root count too: in "<?xml version='1.0'?><!--c--><a/>" the root is item 2.
std::vector<CXmlDocument::Node> CXmlDocument::GetChildNodes(const Node& node) const
{
    std::vector<Node> list;
    xmlNode* first = nullptr;
    if (node.document && m_document)
    {
        if (m_hasDeclaration)
        {
            Node declaration;
            declaration.declaration = true;
            list.push_back(declaration);
        }
        first = m_document->children;
    }
    else if (node.node && node.node->type == XML_ELEMENT_NODE)
    {
        first = node.node->children;
    }
    for (xmlNode* child = first; child; child = child->next)
    {
        Node item;
        item.node = child;
        list.push_back(item);
    }
    return list;
}

CXmlDocument::Node CXmlDocument::GetChildItem(const std::vector<Node>& list, size_t index)
{
    // The empty node makes the getters return false, so callers can chain lookups without checking
    // the index.
    return index < list.size() ? list[index] : Node();
}

bool CXmlDocument::GetNodeName(const Node& node, std::string& name) const
{
    if (node.declaration)
    {
        name = "xml";
        return true;
    }
    if (node.document)
    {
        name = "#document";
        return true;
    }
    if (!node.node)
        return false;
    switch (node.node->type)
    {
    case XML_TEXT_NODE: name = "#text"; break;
    case XML_CDATA_SECTION_NODE: name = "#cdata-section"; break;
    case XML_COMMENT_NODE: name = "#comment"; break;
    // Elements land here and keep their prefix, as in "x:item".
    default:
        name.clear();
        if (node.node->ns && node.node->ns->prefix)
            name = std::string(reinterpret_cast<const char*>(node.node->ns->prefix)) + ":";
        name += node.node->name ? reinterpret_cast<const char*>(node.node->name) : "";
        break;
    }
    name = Cut(name);
    return true;
}

bool CXmlDocument::GetNodeText(const Node& node, std::string& text) const
{
    // The declaration succeeds with empty text, whereas an empty node fails.
    if (node.declaration)
    {
        text.clear();
        return true;
    }
    // libxml2 lays out a document's leading fields like a node's, so its tree functions accept the
    // cast pointer.
    xmlNode* target = node.document ? reinterpret_cast<xmlNode*>(m_document) : node.node;
    if (!target)
        return false;
    xmlChar* content = xmlNodeGetContent(target);
    text = content ? Cut(reinterpret_cast<const char*>(content)) : std::string();
    xmlFree(content);
    return true;
}

bool CXmlDocument::GetAttribute(const Node& node, const char* name, std::string& value) const
{
    if (!node.node || node.node->type != XML_ELEMENT_NODE)
        return false;
    // Matches only attributes without a namespace. The result is an allocated copy to be released
    // with xmlFree; an attribute that is present but empty still returns true.
    xmlChar* content = xmlGetNoNsProp(node.node, reinterpret_cast<const xmlChar*>(name));
    if (!content)
        return false;
    value = Cut(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return true;
}
