/*
 * Writes a script's type, file name, constructor and destructor with their parameters into a newly
 * allocated chunk set, one record after another, and hands that set to the caller.
 */
#include "zelDLLScript.h"

#include "zelChunkSet.h"

namespace
{

void AppendText(CZelChunkSet* set, ZELDWORD tag, const CZelString& text)
{
    // The extra byte is the terminating zero: "abc" is stored as 4 bytes, an empty text as 1.
    set->Append(ZELDWORD(text.GetLength()) + 1, tag, "", ZELVAR_STRING, text.GetString());
}

} // namespace

CZelChunkSet* CZelDLLScript::Save()
{
    CZelChunkSet* set = new CZelChunkSet(GetName(), ZEL_CHUNK_SCRIPT);
    const ZELDWORD type = ZEL_SCRIPT_MODULE;
    set->Append(sizeof(type), ZEL_CHUNK_SCRIPT_TYPE, "", ZELVAR_LONG, &type);
    AppendText(set, ZEL_CHUNK_SCRIPT_FILENAME, m_strFilename);
    AppendText(set, ZEL_CHUNK_SCRIPT_CONSTRUCTOR, m_strConstructor);
    // An empty parameter is a record of type 0 without data.
    set->Append(&m_ConstructorParam, "", ZEL_CHUNK_SCRIPT_CONSTRUCTOR_PARAM);
    AppendText(set, ZEL_CHUNK_SCRIPT_DESTRUCTOR, m_strDestructor);
    set->Append(&m_DestructorParam, "", ZEL_CHUNK_SCRIPT_DESTRUCTOR_PARAM);
    return set;
}
