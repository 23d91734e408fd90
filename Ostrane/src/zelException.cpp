/*
 * Keeps one shared record of the last exception. The record exists between zelCreateLastException
 * and zelDestroyLastException; outside that span, setting it does nothing and reading it gives
 * null.
 */
#include "zelException.h"

#include <mutex>

#include "RuntimeHooks.h"

namespace
{

// Guards the record's existence and its copies in and out.
std::mutex g_lastExceptionMutex;
CZelException* g_pLastException = nullptr;

} // namespace

CZelException::CZelException() : m_nErrCode(0), m_nLineThrown(-1) {}

CZelException::CZelException(int code, const char* description, const char* sourceName, int line)
    : m_nErrCode(code), m_strDescription(description), m_strFileThrown(sourceName), m_nLineThrown(line)
{
}

CZelException::CZelException(const CZelException& other) = default;

CZelException& CZelException::operator=(const CZelException& other) = default;

CZelException::~CZelException() = default;

void zelSetLastException(const CZelException& exception)
{
    std::lock_guard<std::mutex> guard(g_lastExceptionMutex);
    // The address test skips copying the record onto itself when a caller passes back what
    // zelGetLastException returned.
    if (g_pLastException && g_pLastException != &exception)
        *g_pLastException = exception;
}

// Returns the record itself, not a copy: a later set changes what the caller sees, and destroying
// the record ends the pointer's life.
const CZelException* zelGetLastException()
{
    std::lock_guard<std::mutex> guard(g_lastExceptionMutex);
    return g_pLastException;
}

void zelCreateLastException()
{
    std::lock_guard<std::mutex> guard(g_lastExceptionMutex);
    if (!g_pLastException)
        g_pLastException = new CZelException();
}

void zelDestroyLastException()
{
    std::lock_guard<std::mutex> guard(g_lastExceptionMutex);
    delete g_pLastException;
    g_pLastException = nullptr;
}
