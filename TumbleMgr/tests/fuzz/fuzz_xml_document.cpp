/*
 * Fuzz entry point of the XML document wrapper: LoadFromMemory over any bytes must end without a
 * crash or an expanded entity, and a loaded document's children, texts, names and attributes are
 * read into small buffers that must not be written past.
 *
 * Under g++ this file is linked with the base library's corpus driver and run by ctest over
 * corpus/xml_documents, every input also cut at every byte boundary. By hand, after a sanitizer
 * build in build/test:
 *   build/test/tests/tumblemgr_fuzz_xml_document --prefixes TumbleMgr/tests/fuzz/corpus/xml_documents
 * For open-ended runs build with clang and ZEL_LIBFUZZER=ON.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TxXmlDocument.h"

namespace
{

// Reads a node's name and text into a buffer with a guard byte after its capacity.
void ReadNode(CXmlDocument& document, TxXmlNode node, int depth)
{
    char buffer[17];
    buffer[16] = 'G';
    document.GetNodeName(node, buffer, 16);
    document.GetNodeText(node, buffer, 16);
    document.GetNodeValue(node, buffer, 16);
    if (buffer[16] != 'G')
        std::abort();
    long count = 0;
    if (CXmlNodeList* attributes = document.GetAttributes(node, &count); attributes != nullptr)
    {
        for (long i = 0; i < count; ++i)
            document.GetNodeValue(document.GetAttributeItem(attributes, i), buffer, 16);
        attributes->Release();
    }
    if (depth > 8)
        return;
    CXmlNodeList* children = document.SelectNodes(node, nullptr, &count);
    if (children == nullptr)
        return;
    for (long i = 0; i < count && i < 64; ++i)
        ReadNode(document, document.GetListItem(children, i), depth + 1);
    if (document.GetListItem(children, count) != nullptr)
        std::abort();
    children->Release();
    if (buffer[16] != 'G')
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CXmlDocument document;
    if (document.LoadFromMemory(data, size))
    {
        ReadNode(document, document.GetRootNode(), 0);
        document.SelectNode(document.GetRootNode(), "//*[@n]", 2);
    }
    else if (document.GetErrorReason().size() > CXmlDocument::kMaxReason)
        std::abort();
    return 0;
}
