// The exception type of the base library and the engines.
//
// It carries an error code, a description and the place of the throw. Every throw goes through
// ZEL_THROW below, so every exception names this header and the macro's line as its place: the
// place identifies the throwing convention, not the failing site, which the description tells.
// The base library itself throws nothing; within a module readers and programs throw, and
// across module boundaries failures become results.
//
// Error codes in use: 2 a model reader's input stream failed; 3 an engine could not be created
// from its driver module.
#pragma once

#include "zelString.h"
#include "zelTypes.h"

// The source name every throw reports: this header, named as reports have always named it,
// with '\' separators (the name is only ever shown, never opened).
#define ZEL_EXCEPTION_SOURCE "SDK\\Include\\zelException"

// The line every throw reports: the line of ZEL_THROW's definition below. Reports that users
// send back name this place, so the definition stays on this line when the header changes.
#define ZEL_EXCEPTION_LINE 27

// Builds the exception with the code and the 8-bit description and throws it by value. The
// source and line are the macro's own, not the caller's (hence no __FILE__ or __LINE__);
// the failing site belongs in the description. Use: ZEL_THROW(3, message.GetString());
#define ZEL_THROW(code, description)                                                                                   \
    throw CZelException((code), (description), ZEL_EXCEPTION_SOURCE, ZEL_EXCEPTION_LINE)

class ZEL_API CZelException
{
public:
    // Code 0, empty description and source, line -1.
    CZelException();
    CZelException(int code, const char* description, const char* sourceName, int line);
    CZelException(const CZelException& other);
    CZelException& operator=(const CZelException& other);
    virtual ~CZelException();

    int GetErrCode() const { return m_nErrCode; }
    const CZelString& GetDescription() const { return m_strDescription; }
    const CZelString& GetFileThrown() const { return m_strFileThrown; }
    int GetLineThrown() const { return m_nLineThrown; }

private:
    int m_nErrCode;
    CZelString m_strDescription;
    CZelString m_strFileThrown;
    int m_nLineThrown;
};

// Copies the exception into the process-wide record; nothing while the record does not exist
// (before zelInit, after zelDestroy).
ZEL_API void zelSetLastException(const CZelException& exception);
// The process-wide record, or null outside the library's lifetime. The record changes when
// another thread sets it: read it on the thread that set it, or copy it under your own lock.
ZEL_API const CZelException* zelGetLastException();
