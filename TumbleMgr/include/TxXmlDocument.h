// Small XML documents read and written through libxml2, wrapped as plain 8-bit (UTF-8) strings
// and booleans. Loading never touches the network for the document's own references: no DTD is
// loaded, entities stay unexpanded and XML_PARSE_NONET is set; a document named by an http or
// https URL is fetched with libcurl (connect and total time-outs, a size cap) and parsed from
// memory. The document's child list counts the XML declaration as its first child, as the
// update check reads child 1. One instance per thread. Exported for the editor's update check,
// which reads the same version file as the main menu.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "TxObject.h"

struct _xmlDoc;
struct _xmlNode;
typedef _xmlNode* TxXmlNode;

// A list of nodes (children, matches or attributes); one reference for whoever receives it.
class TX_API CXmlNodeList : public CTxObject
{
public:
    std::vector<TxXmlNode> nodes;
};

// DOM node type codes that AddNode accepts.
enum ETxXmlNodeType : int
{
    TX_XML_ELEMENT = 1,
    TX_XML_TEXT = 3,
    TX_XML_CDATA = 4,
    TX_XML_COMMENT = 8,
};

class TX_API CXmlDocument
{
public:
    // Fetch limits for documents named by URL.
    static constexpr long kDefaultConnectTimeoutMs = 5000;
    static constexpr long kDefaultTotalTimeoutMs = 15000;
    static constexpr std::size_t kDefaultMaxBytes = std::size_t(1) << 20;
    // Longest path kept and longest error reason recorded.
    static constexpr std::size_t kMaxPath = 260;
    static constexpr std::size_t kMaxReason = 255;

    CXmlDocument() { Create(); }
    ~CXmlDocument() { Release(); }
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Makes an empty document; always succeeds here.
    bool Create();
    void Release();

    // Loads a file, or an http/https URL; true when it was read and parsed without error. The
    // root node is there in every case (an empty document after a failure).
    bool Load(const char* pathOrUrl);
    // Parses the bytes as a document (what Load does once it has them).
    bool LoadFromMemory(const void* data, std::size_t size);
    bool Save(const char* path);
    void SetFetchLimits(long connectTimeoutMs, long totalTimeoutMs, std::size_t maxBytes);

    bool IsCreated() const { return m_bCreated; }
    bool IsLoaded() const { return m_bLoaded; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetErrorReason() const { return m_ErrorReason; }
    long GetErrorLine() const { return m_nErrorLine; }
    long GetErrorPosition() const { return m_nErrorPosition; }

    // The document node.
    TxXmlNode GetRootNode() const;
    bool AddXmlDeclaration();
    TxXmlNode AddNode(TxXmlNode parent, const char* name, int nodeType);
    // The nodes matching an XPath query, or the node's children without one; count may be null.
    CXmlNodeList* SelectNodes(TxXmlNode node, const char* query, long* count);
    TxXmlNode GetListItem(CXmlNodeList* list, long index);
    // The position-th match counting from 1, clamped to the last; the first for 0 or less.
    TxXmlNode SelectNode(TxXmlNode node, const char* query, long position);
    // Copy at most capacity - 1 bytes and a terminating zero into buffer.
    bool GetNodeName(TxXmlNode node, char* buffer, std::size_t capacity);
    bool GetNodeText(TxXmlNode node, char* buffer, std::size_t capacity);
    bool SetNodeText(TxXmlNode node, const char* text);
    bool GetNodeValue(TxXmlNode node, char* buffer, std::size_t capacity);
    bool SetNodeValue(TxXmlNode node, const char* value);
    CXmlNodeList* GetAttributes(TxXmlNode node, long* count);
    TxXmlNode GetAttributeItem(CXmlNodeList* attributes, long index);
    TxXmlNode AddAttribute(TxXmlNode element, const char* name, const char* value);
    bool GetAttributeValue(TxXmlNode element, const char* name, char* buffer, std::size_t capacity);
    bool SetAttributeValue(TxXmlNode element, const char* name, const char* value);

private:
    void ClearError();
    bool Fetch(const char* url, std::vector<char>& out);

    bool m_bCreated = false;
    bool m_bLoaded = false;
    std::string m_Path;
    std::string m_ErrorReason;
    long m_nErrorLine = -1;
    long m_nErrorPosition = -1;
    _xmlDoc* m_pDocument = nullptr;
    TxXmlNode m_pDeclaration = nullptr; // the declaration as the first child, when the text has one
    long m_nConnectTimeoutMs = kDefaultConnectTimeoutMs;
    long m_nTotalTimeoutMs = kDefaultTotalTimeoutMs;
    std::size_t m_nMaxBytes = kDefaultMaxBytes;
};
