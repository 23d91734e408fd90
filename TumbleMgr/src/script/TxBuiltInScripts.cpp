// The built-in Lua scripts, embedded at build time from src/script/builtin (the generated
// TxBuiltInScriptData.cpp), found by their TEXT numbers.
#include "TxBuiltInScripts.h"

#include <cstddef>
#include <string>

struct TxBuiltInScriptRow
{
    int number;
    const unsigned char* bytes;
    std::size_t size;
};
extern const TxBuiltInScriptRow kTxBuiltInScripts[];

CZelString TxLoadBuiltInScript(int resourceId)
{
    for (const TxBuiltInScriptRow* row = kTxBuiltInScripts; row->bytes != nullptr; ++row)
        if (row->number == resourceId)
            return CZelString(std::string(reinterpret_cast<const char*>(row->bytes), row->size).c_str());
    return CZelString();
}
