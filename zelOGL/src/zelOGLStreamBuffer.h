// One vertex buffer object a render context streams the glyph quads of its text records through.
// Drawn from client memory, Mesa's software rasterizer copies such arrays into fresh storage at
// every draw; here each record's quads are appended behind the previous ones with
// glBufferSubData, and only when the buffer is full is its storage orphaned (glBufferData
// without data, grown to fit) and the writing starts again at its beginning. Pending draws keep
// reading the orphaned storage.
//
// The entry points are GL 1.5's, else those of GL_ARB_vertex_buffer_object; a context that has
// neither draws from client arrays as before (IsAvailable is 0).
//
// Threads: the owning context's, with its GL context current, like every other draw call. The
// buffer name belongs to that GL context (a shared one shares the name space, not the offsets).
#pragma once

#include <GL/gl.h>

#include <cstddef>

class CZelVOpenGLStreamBuffer
{
public:
    // Bytes of the first storage; the buffer doubles (or grows to the draw's size) from there.
    static constexpr std::size_t kInitialBytes = 256 * 1024;
    // Offsets handed out are multiples of this.
    static constexpr std::size_t kAlignment = 16;

    CZelVOpenGLStreamBuffer() = default;
    CZelVOpenGLStreamBuffer(const CZelVOpenGLStreamBuffer&) = delete;
    CZelVOpenGLStreamBuffer& operator=(const CZelVOpenGLStreamBuffer&) = delete;

    // Looks the entry points up for the current GL context (version as major * 10 + minor;
    // extension: whether GL_ARB_vertex_buffer_object is offered). Makes no buffer yet.
    void Init(int glVersion, bool arbExtension);
    // Forgets the buffer, deleting its name when the owning GL context is current (otherwise it
    // goes with that context). Afterwards IsAvailable is 0 until the next Init.
    void Release(bool ownContextCurrent);

    int IsAvailable() const { return m_bAvailable; }

    // Copies size bytes (not 0) into the buffer, binds it as GL_ARRAY_BUFFER and answers the
    // byte offset the data starts at, for the gl*Pointer calls. -1 when the buffer cannot be made
    // or grown (the caller then draws from client memory; nothing stays bound).
    long Append(const void* data, std::size_t size);
    // Binds no array buffer again, so that client pointers mean memory.
    void Unbind();

    // Bytes of the current storage (0 before the first Append).
    std::size_t GetCapacity() const { return m_nCapacity; }
    // How often the storage was orphaned or grown since Init.
    unsigned long GetRenewals() const { return m_nRenewals; }

private:
    void (*m_pfnGenBuffers)(GLsizei, GLuint*) = nullptr;
    void (*m_pfnDeleteBuffers)(GLsizei, const GLuint*) = nullptr;
    void (*m_pfnBindBuffer)(GLenum, GLuint) = nullptr;
    void (*m_pfnBufferData)(GLenum, std::ptrdiff_t, const void*, GLenum) = nullptr;
    void (*m_pfnBufferSubData)(GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*) = nullptr;
    void (*m_pfnGetBufferParameteriv)(GLenum, GLenum, GLint*) = nullptr;
    int m_bAvailable = 0;
    GLuint m_nBuffer = 0;
    std::size_t m_nCapacity = 0;
    std::size_t m_nWritten = 0;
    unsigned long m_nRenewals = 0;
};
