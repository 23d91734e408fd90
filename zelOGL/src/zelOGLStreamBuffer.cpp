/*
 * Packs successive draws' data into one GL buffer and returns the byte offset of each piece. Init
 * must find the entry points before Append does anything; Append creates the buffer on first use,
 * fills it front to back and replaces its storage when the next piece does not fit. A successful
 * Append leaves the buffer bound, so the caller sets its array pointers as offsets and then calls
 * Unbind.
 */
#include "zelOGLStreamBuffer.h"

#include <GL/glx.h>

#include <cstdio>

#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
#endif
#ifndef GL_BUFFER_SIZE
#define GL_BUFFER_SIZE 0x8764
#endif
#ifndef GL_STREAM_DRAW
#define GL_STREAM_DRAW 0x88E0
#endif

namespace
{

// Larger single draws than this are left to client memory.
constexpr std::size_t kMostBytes = std::size_t(1) << 30;

template <class F>
F LookUp(const char* name)
{
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    // Rounds up to a multiple of step: 20 with step 16 gives 35 / 16 * 16 = 32, while 32 stays 32.
    return (value + step - 1) / step * step;
}

} // namespace

void CZelVOpenGLStreamBuffer::Init(int glVersion, bool arbExtension)
{
    m_bAvailable = 0;
    m_nBuffer = 0;
    m_nCapacity = 0;
    m_nWritten = 0;
    m_nRenewals = 0;
    // glXGetProcAddressARB answers any name: ask only for what the version or extension offers.
    const char* suffix = nullptr;
    // Buffer objects are core from GL 1.5, so unsuffixed names win when both are offered.
    if (glVersion >= 15)
        suffix = "";
    else if (arbExtension)
        suffix = "ARB";
    else
        return;
    char text[64];
    // Every call overwrites the same text, so a name must be looked up before the next one is
    // built.
    const auto name = [suffix, &text](const char* base) {
        std::snprintf(text, sizeof(text), "%s%s", base, suffix);
        return text;
    };
    m_pfnGenBuffers = LookUp<void (*)(GLsizei, GLuint*)>(name("glGenBuffers"));
    m_pfnDeleteBuffers = LookUp<void (*)(GLsizei, const GLuint*)>(name("glDeleteBuffers"));
    m_pfnBindBuffer = LookUp<void (*)(GLenum, GLuint)>(name("glBindBuffer"));
    m_pfnBufferData = LookUp<void (*)(GLenum, std::ptrdiff_t, const void*, GLenum)>(name("glBufferData"));
    m_pfnBufferSubData = LookUp<void (*)(GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*)>(name("glBufferSubData"));
    m_pfnGetBufferParameteriv = LookUp<void (*)(GLenum, GLenum, GLint*)>(name("glGetBufferParameteriv"));
    m_bAvailable = m_pfnGenBuffers != nullptr && m_pfnDeleteBuffers != nullptr && m_pfnBindBuffer != nullptr &&
                           m_pfnBufferData != nullptr && m_pfnBufferSubData != nullptr &&
                           m_pfnGetBufferParameteriv != nullptr
                       ? 1
                       : 0;
}

void CZelVOpenGLStreamBuffer::Release(bool ownContextCurrent)
{
    // A buffer name means something only in its own context; with another one current it is
    // forgotten, not deleted.
    if (m_nBuffer != 0 && m_pfnDeleteBuffers != nullptr && ownContextCurrent)
        m_pfnDeleteBuffers(1, &m_nBuffer);
    m_nBuffer = 0;
    m_nCapacity = 0;
    m_nWritten = 0;
    m_bAvailable = 0;
}

long CZelVOpenGLStreamBuffer::Append(const void* data, std::size_t size)
{
    // Failure is -1 because 0 is a valid offset.
    if (!m_bAvailable || data == nullptr || size == 0 || size > kMostBytes)
        return -1;
    if (m_nBuffer == 0)
    {
        m_pfnGenBuffers(1, &m_nBuffer);
        if (m_nBuffer == 0)
        {
            m_bAvailable = 0;
            return -1;
        }
    }
    m_pfnBindBuffer(GL_ARRAY_BUFFER, m_nBuffer);
    std::size_t offset = RoundUp(m_nWritten, kAlignment);
    // With 900 of 1024 bytes written, 200 more do not fit: the capacity stays 1024 and the data
    // goes to offset 0. A 5000-byte piece doubles it to 8192.
    if (offset + size > m_nCapacity)
    {
        // New storage for the writes from here on; draws already made keep the old one.
        std::size_t capacity = m_nCapacity == 0 ? kInitialBytes : m_nCapacity;
        while (capacity < size)
            capacity *= 2;
        m_pfnBufferData(GL_ARRAY_BUFFER, std::ptrdiff_t(capacity), nullptr, GL_STREAM_DRAW);
        // Storage the GL could not make reads back as 0 bytes (no error flag is taken from
        // the caller's GL state for it).
        GLint made = 0;
        m_pfnGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &made);
        if (made <= 0 || std::size_t(made) < capacity)
        {
            // Zero capacity makes the next Append try fresh storage, starting again from
            // kInitialBytes.
            m_nCapacity = 0;
            m_nWritten = 0;
            // While a buffer is bound, GL reads array pointers as offsets, so client-memory
            // drawing needs it unbound.
            Unbind();
            return -1;
        }
        m_nCapacity = capacity;
        ++m_nRenewals;
        offset = 0;
    }
    m_pfnBufferSubData(GL_ARRAY_BUFFER, std::ptrdiff_t(offset), std::ptrdiff_t(size), data);
    m_nWritten = offset + size;
    return long(offset);
}

void CZelVOpenGLStreamBuffer::Unbind()
{
    if (m_pfnBindBuffer != nullptr)
        m_pfnBindBuffer(GL_ARRAY_BUFFER, 0);
}
