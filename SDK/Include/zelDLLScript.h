// A module script: the file name of a program module and the names of its constructor and
// destructor exports, each with one parameter value. This library stores it; it never loads or
// calls the module.
#pragma once

#include "zelScriptObject.h"
#include "zelString.h"
#include "zelVariant.h"

class ZEL_API CZelDLLScript : public CZelScript
{
public:
    EZelScriptType GetType() override { return ZEL_SCRIPT_MODULE; }
    CZelChunkSet* Save() override;

    CZelString GetScriptFilename() const { return m_strFilename; }
    void SetScriptFilename(const CZelString& name) { m_strFilename = name; }
    CZelString GetConstructorName() const { return m_strConstructor; }
    void SetConstructorName(const CZelString& name) { m_strConstructor = name; }
    CZelString GetDestructorName() const { return m_strDestructor; }
    void SetDestructorName(const CZelString& name) { m_strDestructor = name; }
    CZelVariant GetConstructorParam() const { return m_ConstructorParam; }
    void SetConstructorParam(const CZelVariant& value) { m_ConstructorParam = value; }
    CZelVariant GetDestructorParam() const { return m_DestructorParam; }
    void SetDestructorParam(const CZelVariant& value) { m_DestructorParam = value; }

private:
    CZelString m_strFilename;
    CZelString m_strConstructor;
    CZelString m_strDestructor;
    CZelVariant m_ConstructorParam;
    CZelVariant m_DestructorParam;
};
