// The XML document wrapper over libxml2 and libcurl. Parsing is strict (no recovery), keeps
// entities as references (no substitution), loads no DTD and no external resource, and drops
// whitespace-only text; texts are copied into callers' buffers with their capacity respected.
#include "TxXmlDocument.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

// Loads, edits, queries and saves one XML document held as a libxml2 tree. Create must come first,
// since it prepares the libraries and makes the empty document that the other operations require.
// Load collects bytes from a file or an HTTP address and passes them to LoadFromMemory, which
// parses them and swaps in the new tree, or records an error and leaves an empty document. Nodes
// handed out are borrowed from the tree and end with it, so Create, Release and a new load
// invalidate them. Node lists belong to the caller, who releases them.
constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;
// The NOERROR and NOWARNING flags silence printing but not detection: LoadFromMemory still reads
// the error from the parser context. Dropping blank texts also lets Save indent, because libxml2
// does not reformat an element that has text children.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;

// Runs the process-wide setup once, even when several threads create documents together. Create
// calls it, and Load refuses to run before Create, so curl is set up before Fetch uses it.
void InitLibraries()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       xmlInitParser();
                       curl_global_init(CURL_GLOBAL_DEFAULT);
                   });
}

// Copies at most capacity - 1 bytes and terminates the result; null text becomes an empty string.
// A cut text still returns true: "hello" with capacity 4 gives "hel". The limit counts bytes, not
// characters.
bool CopyOut(const char* text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    const std::size_t length = text != nullptr ? strnlen(text, capacity - 1) : 0;
    if (length != 0)
        std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
}

const char* Chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

const xmlChar* XmlChars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// The document starts with an XML declaration (after an optional byte-order mark).
bool HasDeclaration(const char* data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
    // The whitespace after the five letters is required so that another instruction, such as
    // "<?xml-stylesheet", is not taken for a declaration.
    return size >= 6 && std::memcmp(data, "<?xml", 5) == 0 &&
           (data[5] == ' ' || data[5] == '\t' || data[5] == '\r' || data[5] == '\n');
}

bool IsValueNode(TxXmlNode node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE ||
           node->type == XML_PI_NODE || node->type == XML_ATTRIBUTE_NODE;
}

// The node's text: its own content, or its descendants' texts in order (comments left out), an entity reference as
// written ("&name;", never expanded), up to limit bytes.
void GatherText(TxXmlNode node, std::string& out, std::size_t limit)
{
    // This check also keeps the subtraction limit - out.size() below from wrapping around, as both
    // are unsigned.
    if (out.size() >= limit)
        return;
    switch (node->type)
    {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        if (node->content != nullptr)
            out.append(Chars(node->content), strnlen(Chars(node->content), limit - out.size()));
        return;
    // The reference is appended whole and cut after the switch: with limit 5 and "ab" already
    // gathered, "&name;" leaves "ab&na". Its children are not visited, since they lead to the
    // entity's definition.
    case XML_ENTITY_REF_NODE:
        out += '&';
        out += Chars(node->name);
        out += ';';
        break;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
        for (TxXmlNode child = node->children; child != nullptr && out.size() < limit; child = child->next)
            if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE)
                GatherText(child, out, limit);
        break;
    default:
        break;
    }
    if (out.size() > limit)
        out.resize(limit);
}

void IgnoreError(void*, xmlErrorPtr) {}

// Borrowed by Collect for the length of one transfer; the vector belongs to Fetch's caller.
struct FetchSink
{
    std::vector<char>* out;
    std::size_t limit;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* param)
{
    auto* sink = static_cast<FetchSink*>(param);
    const std::size_t bytes = size * count;
    // Returning fewer bytes than were offered makes curl abort. With a limit of 100 and 90 bytes
    // held, 10 more are accepted and 20 are refused as a whole.
    if (sink->out->size() + bytes > sink->limit)
        return 0; // past the cap: the transfer stops with a write error
    sink->out->insert(sink->out->end(), data, data + bytes);
    return bytes;
}

} // namespace

bool CXmlDocument::Create()
{
    Release();
    InitLibraries();
    m_pDocument = xmlNewDoc(XmlChars("1.0"));
    m_bCreated = m_pDocument != nullptr;
    return m_bCreated;
}

// The declaration is not linked into the tree, so xmlFreeDoc would not free it. It goes first
// because xmlFreeNode looks at the node's document, which must still exist.
void CXmlDocument::Release()
{
    if (m_pDeclaration != nullptr)
        xmlFreeNode(m_pDeclaration);
    if (m_pDocument != nullptr)
        xmlFreeDoc(m_pDocument);
    m_pDeclaration = nullptr;
    m_pDocument = nullptr;
    m_bCreated = false;
    m_bLoaded = false;
    ClearError();
}

void CXmlDocument::ClearError()
{
    m_ErrorReason.clear();
    // -1 means that no position is known; it also remains when a parse fails without details from
    // libxml2.
    m_nErrorLine = -1;
    m_nErrorPosition = -1;
}

// The values apply to the next Fetch. For curl, a total timeout of 0 means no time limit, whereas
// maxBytes of 0 makes Collect refuse any data. Raising maxBytes above kMaxFileBytes does not admit
// larger documents, as LoadFromMemory checks that size too.
void CXmlDocument::SetFetchLimits(long connectTimeoutMs, long totalTimeoutMs, std::size_t maxBytes)
{
    m_nConnectTimeoutMs = connectTimeoutMs;
    m_nTotalTimeoutMs = totalTimeoutMs;
    m_nMaxBytes = maxBytes;
}

// On failure the vector may hold part of the reply, so its content counts only when the result is
// true.
bool CXmlDocument::Fetch(const char* url, std::vector<char>& out)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    FetchSink sink{&out, m_nMaxBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Keeps curl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Turns HTTP replies of 400 and above into failures; otherwise the server's error page would
    // be parsed as the document.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_nConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m_nTotalTimeoutMs);
    // This refuses a reply whose announced size is too large before the transfer; Collect covers
    // replies that announce none. The cast is needed because a variadic argument is not converted
    // to the type curl expects.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_nMaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

bool CXmlDocument::Load(const char* pathOrUrl)
{
    if (!m_bCreated || pathOrUrl == nullptr || *pathOrUrl == 0)
        return false;
    // Only the remembered copy is limited to kMaxPath; the opening below uses the full argument.
    m_Path.assign(pathOrUrl, strnlen(pathOrUrl, kMaxPath));
    std::vector<char> bytes;
    bool read = false;
    if (strncasecmp(pathOrUrl, "http://", 7) == 0 || strncasecmp(pathOrUrl, "https://", 8) == 0)
        read = Fetch(pathOrUrl, bytes);
    else if (std::FILE* file = std::fopen(pathOrUrl, "rb"); file != nullptr)
    {
        char block[8192];
        read = true;
        for (std::size_t got = 0; (got = std::fread(block, 1, sizeof(block), file)) != 0;)
        {
            // Checked before the insert, so the buffer stays within the cap: 2048 full blocks make
            // exactly 16 MiB and pass, and one more byte fails.
            if (bytes.size() + got > kMaxFileBytes)
            {
                read = false;
                break;
            }
            bytes.insert(bytes.end(), block, block + got);
        }
        std::fclose(file);
    }
    if (!read)
    {
        // Replaces the earlier content, so a failed read leaves an empty document that is still
        // created and can be loaded again.
        Create();
        return false;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool CXmlDocument::LoadFromMemory(const void* data, std::size_t size)
{
    if (!m_bCreated)
        return false;
    const std::string path = m_Path;
    // The old tree goes before the input is checked, so even a call with null or empty data
    // empties the document.
    Create();
    m_Path = path;
    // The upper bound also ensures that the size fits the int that the parser takes.
    if (data == nullptr || size == 0 || size > kMaxFileBytes)
        return false;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return false;
    xmlDocPtr document = xmlCtxtReadMemory(context, static_cast<const char*>(data), static_cast<int>(size), nullptr,
                                           nullptr, kParseOptions);
    const xmlError* error = xmlCtxtGetLastError(context);
    // libxml2 can return a tree despite an error, for instance for an undeclared namespace prefix,
    // so the error level is checked as well. Warnings are let through.
    if (document == nullptr || (error != nullptr && error->code != XML_ERR_OK && error->level >= XML_ERR_ERROR))
    {
        if (error != nullptr && error->code != XML_ERR_OK)
        {
            // The error belongs to the context, so its text is copied before the context is freed.
            // The loop removes the line end that libxml2 puts after its messages.
            std::string reason = error->message != nullptr ? error->message : "parse error";
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
                reason.pop_back();
            m_ErrorReason = reason.substr(0, kMaxReason);
            m_nErrorLine = error->line;
            m_nErrorPosition = error->int2;
        }
        else
            m_ErrorReason = "parse error";
        if (document != nullptr)
            xmlFreeDoc(document);
        xmlFreeParserCtxt(context);
        return false;
    }
    xmlFreeParserCtxt(context);
    xmlFreeDoc(m_pDocument);
    m_pDocument = document;
    // The parser makes no node for the declaration, so the raw bytes are examined. The new tree
    // must already be in m_pDocument, because the declaration node is created for that document.
    if (HasDeclaration(static_cast<const char*>(data), size))
        AddXmlDeclaration();
    m_bLoaded = true;
    return true;
}

bool CXmlDocument::Save(const char* path)
{
    if (!m_bCreated || path == nullptr || *path == 0)
        return false;
    // libxml2 returns the number of bytes written, or -1 on failure. It writes a declaration
    // itself, and the unlinked m_pDeclaration does not add a second one.
    return xmlSaveFormatFileEnc(path, m_pDocument, "UTF-8", 1) > 0;
}

// Answers the document node, not the top element. The cast relies on xmlDoc and xmlNode sharing
// their leading fields, such as type and children; fields beyond those must not be read through
// it.
TxXmlNode CXmlDocument::GetRootNode() const
{
    return reinterpret_cast<TxXmlNode>(m_pDocument);
}

bool CXmlDocument::AddXmlDeclaration()
{
    // A repeated call succeeds without making a second node.
    if (!m_bCreated || m_pDeclaration != nullptr)
        return m_pDeclaration != nullptr;
    m_pDeclaration = xmlNewDocPI(m_pDocument, XmlChars("xml"), XmlChars(" version=\"1.0\""));
    return m_pDeclaration != nullptr;
}

TxXmlNode CXmlDocument::AddNode(TxXmlNode parent, const char* name, int nodeType)
{
    if (!m_bCreated || parent == nullptr || name == nullptr)
        return nullptr;
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE)
        return nullptr;
    TxXmlNode node = nullptr;
    switch (nodeType)
    {
    case TX_XML_ELEMENT:
        // xmlValidateNCName returns 0 for a valid name. A colon is not allowed, so "a:b" is
        // refused.
        if (xmlValidateNCName(XmlChars(name), 0) != 0)
            return nullptr;
        // A document has one element.
        if (parent->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(m_pDocument) != nullptr)
            return nullptr;
        node = xmlNewDocNode(m_pDocument, nullptr, XmlChars(name), nullptr);
        break;
    case TX_XML_TEXT:
        node = parent->type == XML_ELEMENT_NODE ? xmlNewDocText(m_pDocument, XmlChars("")) : nullptr;
        break;
    case TX_XML_CDATA:
        node = parent->type == XML_ELEMENT_NODE ? xmlNewCDataBlock(m_pDocument, XmlChars(""), 0) : nullptr;
        break;
    case TX_XML_COMMENT:
        node = xmlNewDocComment(m_pDocument, XmlChars(""));
        break;
    default:
        return nullptr;
    }
    if (node == nullptr)
        return nullptr;
    // The returned pointer must be used, not node: when the parent's last child is already a text,
    // xmlAddChild merges the new text into it, frees the new node and returns the existing one.
    return xmlAddChild(parent, node);
}

// Without a query the list holds the direct children, preceded by the declaration when asked of
// the document. Null means failure and leaves count untouched, whereas a query that matches
// nothing gives an empty list.
CXmlNodeList* CXmlDocument::SelectNodes(TxXmlNode node, const char* query, long* count)
{
    if (!m_bCreated || node == nullptr)
        return nullptr;
    auto* list = new CXmlNodeList();
    if (query == nullptr)
    {
        if (node->type == XML_DOCUMENT_NODE && m_pDeclaration != nullptr)
            list->nodes.push_back(m_pDeclaration);
        if (node->type != XML_ATTRIBUTE_NODE)
            for (TxXmlNode child = node->children; child != nullptr; child = child->next)
                list->nodes.push_back(child);
    }
    else
    {
        xmlXPathContextPtr context = xmlXPathNewContext(m_pDocument);
        if (context != nullptr)
            context->error = &IgnoreError; // a bad query is a null result, not a printed line
        xmlXPathObjectPtr result = context != nullptr ? xmlXPathNodeEval(node, XmlChars(query), context) : nullptr;
        // A valid expression such as "count(a)" yields a number instead of nodes and is refused
        // too.
        if (result == nullptr || result->type != XPATH_NODESET)
        {
            xmlXPathFreeObject(result);
            xmlXPathFreeContext(context);
            list->Release();
            return nullptr;
        }
        // Namespace entries are skipped because they are not xmlNode structures and are freed
        // together with the result.
        if (result->nodesetval != nullptr)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                if (result->nodesetval->nodeTab[i]->type != XML_NAMESPACE_DECL)
                    list->nodes.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
    }
    if (count != nullptr)
        *count = static_cast<long>(list->nodes.size());
    return list;
}

TxXmlNode CXmlDocument::GetListItem(CXmlNodeList* list, long index)
{
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->nodes.size())
        return nullptr;
    return list->nodes[static_cast<std::size_t>(index)];
}

// Positions start at 1 and are clamped: among three matches, 0 gives the first, 2 the second and 9
// the third.
TxXmlNode CXmlDocument::SelectNode(TxXmlNode node, const char* query, long position)
{
    if (query == nullptr)
        return nullptr;
    long count = 0;
    CXmlNodeList* list = SelectNodes(node, query, &count);
    TxXmlNode found = nullptr;
    if (list != nullptr && count > 0)
        found = GetListItem(list, position <= 0 ? 0 : (position > count ? count - 1 : position - 1));
    // Releasing the list leaves the found node valid, since the tree owns it.
    if (list != nullptr)
        list->Release();
    return found;
}

bool CXmlDocument::GetNodeName(TxXmlNode node, char* buffer, std::size_t capacity)
{
    if (node == nullptr || buffer == nullptr || capacity == 0)
        return false;
    switch (node->type)
    {
    case XML_DOCUMENT_NODE:
        return CopyOut("#document", buffer, capacity);
    case XML_TEXT_NODE:
        return CopyOut("#text", buffer, capacity);
    case XML_CDATA_SECTION_NODE:
        return CopyOut("#cdata-section", buffer, capacity);
    case XML_COMMENT_NODE:
        return CopyOut("#comment", buffer, capacity);
    default:
        return CopyOut(Chars(node->name), buffer, capacity);
    }
}

bool CXmlDocument::GetNodeText(TxXmlNode node, char* buffer, std::size_t capacity)
{
    if (node == nullptr || buffer == nullptr || capacity == 0)
        return false;
    std::string text;
    GatherText(node, text, capacity - 1);
    return CopyOut(text.c_str(), buffer, capacity);
}

bool CXmlDocument::SetNodeText(TxXmlNode node, const char* text)
{
    if (node == nullptr || text == nullptr || node->type == XML_DOCUMENT_NODE)
        return false;
    if (node->type == XML_ELEMENT_NODE)
    {
        // Replace the children with one text node: the text is stored as written, never read as
        // markup or entity references.
        while (node->children != nullptr)
        {
            TxXmlNode child = node->children;
            // Unlinking moves node->children on to the next child; without it the loop would meet
            // the freed node again. Pointers to the old children, also those in earlier lists, are
            // invalid afterwards.
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        return xmlAddChild(node, xmlNewDocText(m_pDocument, XmlChars(text))) != nullptr;
    }
    if (node->type == XML_ATTRIBUTE_NODE)
        return xmlSetProp(node->parent, node->name, XmlChars(text)) != nullptr;
    xmlNodeSetContent(node, XmlChars(text));
    return true;
}

// Elements are refused here although GetNodeText would gather their descendants' texts.
bool CXmlDocument::GetNodeValue(TxXmlNode node, char* buffer, std::size_t capacity)
{
    if (node == nullptr || buffer == nullptr || capacity == 0 || !IsValueNode(node))
        return false;
    return GetNodeText(node, buffer, capacity);
}

bool CXmlDocument::SetNodeValue(TxXmlNode node, const char* value)
{
    if (node == nullptr || value == nullptr || !IsValueNode(node))
        return false;
    return SetNodeText(node, value);
}

CXmlNodeList* CXmlDocument::GetAttributes(TxXmlNode node, long* count)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return nullptr;
    auto* list = new CXmlNodeList();
    // Namespace declarations are kept elsewhere in libxml2, so "xmlns" entries do not appear in
    // the list.
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        list->nodes.push_back(reinterpret_cast<TxXmlNode>(attribute));
    if (count != nullptr)
        *count = static_cast<long>(list->nodes.size());
    return list;
}

TxXmlNode CXmlDocument::GetAttributeItem(CXmlNodeList* attributes, long index)
{
    return GetListItem(attributes, index);
}

TxXmlNode CXmlDocument::AddAttribute(TxXmlNode element, const char* name, const char* value)
{
    if (element == nullptr || name == nullptr || value == nullptr || element->type != XML_ELEMENT_NODE ||
        xmlValidateNCName(XmlChars(name), 0) != 0)
        return nullptr;
    // xmlSetProp overwrites an attribute of the same name, so adding twice leaves one attribute
    // with the later value.
    return reinterpret_cast<TxXmlNode>(xmlSetProp(element, XmlChars(name), XmlChars(value)));
}

bool CXmlDocument::GetAttributeValue(TxXmlNode element, const char* name, char* buffer, std::size_t capacity)
{
    // The presence check separates a missing attribute, which returns false, from an empty one,
    // which returns true with an empty buffer.
    if (element == nullptr || name == nullptr || buffer == nullptr || capacity == 0 ||
        element->type != XML_ELEMENT_NODE || xmlHasProp(element, XmlChars(name)) == nullptr)
        return false;
    xmlChar* value = xmlGetProp(element, XmlChars(name));
    const bool ok = CopyOut(value != nullptr ? Chars(value) : "", buffer, capacity);
    // xmlGetProp returns a copy that the caller has to free.
    xmlFree(value);
    return ok;
}

// Changes an existing attribute and refuses a missing one, where AddAttribute would create it.
bool CXmlDocument::SetAttributeValue(TxXmlNode element, const char* name, const char* value)
{
    if (element == nullptr || name == nullptr || value == nullptr || element->type != XML_ELEMENT_NODE ||
        xmlHasProp(element, XmlChars(name)) == nullptr)
        return false;
    return xmlSetProp(element, XmlChars(name), XmlChars(value)) != nullptr;
}
