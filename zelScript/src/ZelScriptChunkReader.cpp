// The reader walks every record of the stream, entering nested records, and keeps what fits the
// kind read so far. Record data of outside origin is copied into a zero-padded buffer, so a text
// without its NUL or a value shorter than its type ends inside the buffer, never past it.
#include "ZelScriptChunkReader.h"

#include <cstring>
#include <string>
#include <vector>

#include "zelDLLScript.h"
#include "zelLuaScript.h"
#include "zelStream.h"

namespace
{

// Room beyond the data: the widest fixed-size value (8 bytes) and a 16-bit terminator.
constexpr ZELDWORD kPadding = 10;

CZelString TextOf(const std::vector<unsigned char>& data, ZELDWORD size)
{
    const char* text = reinterpret_cast<const char*>(data.data());
    return CZelString(text, int(strnlen(text, size)));
}

CZelVariant VariantOf(ZelVarType type, const std::vector<unsigned char>& data, ZELDWORD size)
{
    switch (type)
    {
    case ZELVAR_STRING: return CZelVariant(TextOf(data, size).GetString());
    case ZELVAR_WSTRING:
    {
        std::u16string text(size / 2, u'\0');
        std::memcpy(text.data(), data.data(), text.size() * 2);
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        return CZelVariant(text.c_str());
    }
    case ZELVAR_BINARY: return CZelVariant(data.data(), size, 1);
    default:
        // Fixed-size values read from the padded buffer; unknown types give the empty variant.
        return CZelVariant(type, data.data(), size);
    }
}

} // namespace

CZelScript* ZelReadScriptChunk(CZelStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    CZelScript* result = nullptr;
    std::vector<unsigned char> data;
    while (stream->ReadChunkHeader() != 0)
    {
        const ZelVarType type = stream->GetInputChunkType();
        if (type == ZELVAR_CHUNKSET)
            continue; // the children follow as the next records
        const ZELDWORD tag = stream->GetInputChunkTag();
        const ZELDWORD size = stream->GetInputChunkDataSize();
        data.assign(std::size_t(size) + kPadding, 0);
        if (size > 0 && stream->ReadChunkData(data.data()) != size)
            break; // the stream ended inside the record

        CZelLuaScript* lua =
            result != nullptr && result->GetType() == ZEL_SCRIPT_LUA ? static_cast<CZelLuaScript*>(result) : nullptr;
        CZelDLLScript* module =
            result != nullptr && result->GetType() == ZEL_SCRIPT_MODULE ? static_cast<CZelDLLScript*>(result) : nullptr;
        switch (tag)
        {
        case ZEL_CHUNK_SCRIPT_TYPE:
        {
            ZELDWORD kind = 0;
            std::memcpy(&kind, data.data(), sizeof(kind));
            if (type != ZELVAR_LONG || (kind != ZEL_SCRIPT_MODULE && kind != ZEL_SCRIPT_LUA))
                break;
            if (result != nullptr)
                result->Release();
            if (kind == ZEL_SCRIPT_MODULE)
                result = new CZelDLLScript();
            else
                result = new CZelLuaScript();
            break;
        }
        case ZEL_CHUNK_SCRIPT_SOURCE:
            if (lua != nullptr)
                lua->SetContent(TextOf(data, size));
            break;
        case ZEL_CHUNK_SCRIPT_FILENAME:
            if (module != nullptr)
                module->SetScriptFilename(TextOf(data, size));
            break;
        case ZEL_CHUNK_SCRIPT_CONSTRUCTOR:
            if (module != nullptr)
                module->SetConstructorName(TextOf(data, size));
            break;
        case ZEL_CHUNK_SCRIPT_DESTRUCTOR:
            if (module != nullptr)
                module->SetDestructorName(TextOf(data, size));
            break;
        case ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM:
            if (module != nullptr)
                module->SetConstructorParam(VariantOf(type, data, size));
            break;
        case ZEL_CHUNK_SCRIPT_DESTRUCTOR_PARAM:
            if (module != nullptr)
                module->SetDestructorParam(VariantOf(type, data, size));
            break;
        default: break;
        }
    }
    return result;
}
