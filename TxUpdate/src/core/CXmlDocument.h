// A small reader over libxml2 for the update store's files.
//
// Blank text between elements is dropped. Like the document service the store's files were
// written for, the XML declaration counts as the document's first child node (named "xml"), so
// after a declaration the root element is child 1. Names and texts are cut to 2047 bytes.
// Entities are not expanded and nothing is fetched from the network while parsing.
#pragma once

#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

class CXmlDocument
{
public:
    // A node of the loaded document; valid while the document lives.
    struct Node
    {
        _xmlNode* node = nullptr;
        bool declaration = false; // the XML declaration's stand-in node
        bool document = false;    // the document itself
        explicit operator bool() const { return node || declaration || document; }
    };

    CXmlDocument() = default;
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Parses the bytes; false when they are not well-formed XML (the reason is kept).
    bool Load(const std::string& bytes);

    // The document as a node; empty before a successful load.
    Node GetRootNode() const;
    // The document's root element.
    Node GetDocumentElement() const;
    std::vector<Node> GetChildNodes(const Node& node) const;
    // The list's item at the index, or an empty node when the index is not below its length.
    static Node GetChildItem(const std::vector<Node>& list, size_t index);

    // The node's name ("#text", "#comment", "#document", "xml" for the declaration). False when
    // the node is empty.
    bool GetNodeName(const Node& node, std::string& name) const;
    // The concatenated text of all the node's descendants. False when the node is empty.
    bool GetNodeText(const Node& node, std::string& text) const;
    // An attribute of an element; false when there is none.
    bool GetAttribute(const Node& node, const char* name, std::string& value) const;

    const std::string& ParseErrorReason() const { return m_errorReason; }
    int ParseErrorLine() const { return m_errorLine; }

    static const size_t kMaxText = 2047;

private:
    _xmlDoc* m_document = nullptr;
    bool m_hasDeclaration = false;
    std::string m_errorReason;
    int m_errorLine = -1;
};
