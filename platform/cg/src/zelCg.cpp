/*
 * Compiles each program into one GLSL shader object and links the bound vertex and fragment
 * programs into a GL program when a change of binding or profile first needs that pair. Handles
 * are plain pointers, checked against the lists kept in g_state. Binding, enabling and disabling
 * update g_state and then call Apply, which finds or links the pair, makes it current and uploads
 * the stored parameter values. Setting a parameter goes through Store, which keeps the value with
 * its program and uploads it at once only when that program is part of the running pair.
 * Destroying a program drops its pairs first, because they are keyed by its pointer.
 */
#include "zelCg.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zelMath.h"

#ifndef GL_FRAGMENT_SHADER
// The test on GL_FRAGMENT_SHADER stands for the whole group: a gl.h that lacks it is taken to lack
// the others too.
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84
#define GL_ACTIVE_UNIFORMS 0x8B86
#define GL_CURRENT_PROGRAM 0x8B8D
#define GL_FLOAT_VEC2 0x8B50
#define GL_FLOAT_VEC3 0x8B51
#define GL_FLOAT_VEC4 0x8B52
#define GL_FLOAT_MAT3 0x8B5B
#define GL_FLOAT_MAT4 0x8B5C
#endif

namespace
{

// GL 2.0 entry points, looked up once a context reports version 2.0 or later.
struct GLSLCalls
{
    // Set once the lookup has been tried, even if some pointers stayed null.
    bool loaded = false;
    GLuint (*CreateShader)(GLenum) = nullptr;
    void (*ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*) = nullptr;
    void (*CompileShader)(GLuint) = nullptr;
    void (*GetShaderiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*) = nullptr;
    void (*DeleteShader)(GLuint) = nullptr;
    GLuint (*CreateProgram)() = nullptr;
    void (*AttachShader)(GLuint, GLuint) = nullptr;
    void (*LinkProgram)(GLuint) = nullptr;
    void (*GetProgramiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, char*) = nullptr;
    void (*DeleteProgram)(GLuint) = nullptr;
    void (*UseProgram)(GLuint) = nullptr;
    GLint (*GetUniformLocation)(GLuint, const char*) = nullptr;
    void (*GetActiveUniform)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, char*) = nullptr;
    void (*Uniform1i)(GLint, GLint) = nullptr;
    void (*Uniform1f)(GLint, GLfloat) = nullptr;
    void (*Uniform2fv)(GLint, GLsizei, const GLfloat*) = nullptr;
    void (*Uniform3fv)(GLint, GLsizei, const GLfloat*) = nullptr;
    void (*Uniform4fv)(GLint, GLsizei, const GLfloat*) = nullptr;
    void (*UniformMatrix3fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*GetUniformfv)(GLuint, GLint, GLfloat*) = nullptr;
};

GLSLCalls g_gl;

// F is deduced from the member passed in, so each pointer is cast to exactly the signature
// declared for it in GLSLCalls.
template <class F>
void LookUp(F& target, const char* name)
{
    target = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// True when a GL context is current, runs GLSL and every entry point was found.
bool HaveGLSL()
{
    // Has to come first: glGetString needs a current context.
    if (glXGetCurrentContext() == nullptr)
        return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // Only the leading number counts: "4.6 ..." gives 4 and passes, "1.4 ..." gives 1 and is
    // refused.
    if (version == nullptr || std::sscanf(version, "%d", &major) != 1 || major < 2)
        return false;
    if (!g_gl.loaded)
    {
        LookUp(g_gl.CreateShader, "glCreateShader");
        LookUp(g_gl.ShaderSource, "glShaderSource");
        LookUp(g_gl.CompileShader, "glCompileShader");
        LookUp(g_gl.GetShaderiv, "glGetShaderiv");
        LookUp(g_gl.GetShaderInfoLog, "glGetShaderInfoLog");
        LookUp(g_gl.DeleteShader, "glDeleteShader");
        LookUp(g_gl.CreateProgram, "glCreateProgram");
        LookUp(g_gl.AttachShader, "glAttachShader");
        LookUp(g_gl.LinkProgram, "glLinkProgram");
        LookUp(g_gl.GetProgramiv, "glGetProgramiv");
        LookUp(g_gl.GetProgramInfoLog, "glGetProgramInfoLog");
        LookUp(g_gl.DeleteProgram, "glDeleteProgram");
        LookUp(g_gl.UseProgram, "glUseProgram");
        LookUp(g_gl.GetUniformLocation, "glGetUniformLocation");
        LookUp(g_gl.GetActiveUniform, "glGetActiveUniform");
        LookUp(g_gl.Uniform1i, "glUniform1i");
        LookUp(g_gl.Uniform1f, "glUniform1f");
        LookUp(g_gl.Uniform2fv, "glUniform2fv");
        LookUp(g_gl.Uniform3fv, "glUniform3fv");
        LookUp(g_gl.Uniform4fv, "glUniform4fv");
        LookUp(g_gl.UniformMatrix3fv, "glUniformMatrix3fv");
        LookUp(g_gl.UniformMatrix4fv, "glUniformMatrix4fv");
        LookUp(g_gl.GetUniformfv, "glGetUniformfv");
        g_gl.loaded = true;
    }
    // A driver may answer null for a name it lacks. One missing entry makes this false on every
    // call, as the lookup is not repeated, so callers that checked may use any pointer in the
    // table.
    return g_gl.CreateShader && g_gl.ShaderSource && g_gl.CompileShader && g_gl.GetShaderiv && g_gl.GetShaderInfoLog &&
           g_gl.DeleteShader && g_gl.CreateProgram && g_gl.AttachShader && g_gl.LinkProgram && g_gl.GetProgramiv &&
           g_gl.GetProgramInfoLog && g_gl.DeleteProgram && g_gl.UseProgram && g_gl.GetUniformLocation &&
           g_gl.GetActiveUniform && g_gl.Uniform1i && g_gl.Uniform1f && g_gl.Uniform2fv && g_gl.Uniform3fv &&
           g_gl.Uniform4fv && g_gl.UniformMatrix3fv && g_gl.UniformMatrix4fv && g_gl.GetUniformfv;
}

bool ProfileKnown(CGprofile profile)
{
    return profile == CG_PROFILE_VP30 || profile == CG_PROFILE_FP30;
}

// One declared uniform of a program's source.
struct Declared
{
    std::string name;
    bool sampler = false;
};

// The uniforms a GLSL source declares, in order ("uniform [precision] type a, b[2];").
// Comments are skipped; anything the scanner does not understand is passed over.
std::vector<Declared> ScanUniforms(const std::string& source)
{
    // Works in two passes: the text is cut into words and punctuation, then the words after each
    // "uniform" are read. For "uniform sampler2D a, b[2];" the tokens are uniform, sampler2D, a,
    // the comma, b, the two brackets and the semicolon, which gives a and b, both samplers.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    const std::size_t n = source.size();
    while (i < n)
    {
        const char c = source[i];
        if (c == '/' && i + 1 < n && source[i + 1] == '/')
        {
            while (i < n && source[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '*')
        {
            const std::size_t end = source.find("*/", i + 2);
            // A block comment that is never closed ends the scan.
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            std::size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_'))
                ++j;
            tokens.push_back(source.substr(i, j - i));
            i = j;
            continue;
        }
        // Other characters, digits outside words among them, leave no token, so an array size
        // written as a number vanishes between its brackets.
        if (c == ';' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')')
            tokens.push_back(std::string(1, c));
        ++i;
    }
    std::vector<Declared> out;
    for (std::size_t t = 0; t < tokens.size(); ++t)
    {
        if (tokens[t] != "uniform")
            continue;
        std::size_t k = t + 1;
        // Precision words stand before the type and would otherwise be taken for it.
        while (k < tokens.size() && (tokens[k] == "lowp" || tokens[k] == "mediump" || tokens[k] == "highp"))
            ++k;
        if (k >= tokens.size())
            break;
        // Matches by prefix, so sampler2D and samplerCube both count; a type shorter than seven
        // characters simply compares unequal.
        const bool sampler = tokens[k].compare(0, 7, "sampler") == 0;
        ++k;
        // Names up to the semicolon; array sizes are skipped.
        int depth = 0;
        for (; k < tokens.size() && tokens[k] != ";"; ++k)
        {
            // The depth keeps a constant used as an array size, such as N in a[N], from being
            // listed as a uniform.
            if (tokens[k] == "[")
                ++depth;
            else if (tokens[k] == "]")
                --depth;
            else if (depth == 0 && tokens[k] != "," &&
                     (std::isalpha(static_cast<unsigned char>(tokens[k][0])) || tokens[k][0] == '_'))
                out.push_back(Declared{tokens[k], sampler});
        }
        // Leaves t on the semicolon, and the loop's own step moves past it.
        t = k;
    }
    return out;
}

} // namespace

struct _CGparameter
{
    CGprogram program = nullptr;
    std::string name;
    // False until the first Store. Upload skips such parameters, so the uniform keeps the value it
    // has in the GL program.
    bool set = false;
    int count = 0; // floats stored: 1, 3, 4 or 16
    // Holds the largest case, a 4x4 matrix; Store clears the floats beyond count.
    float value[16] = {};
};

struct _CGprogram
{
    CGcontext context = nullptr;
    CGprofile profile = CG_PROFILE_UNKNOWN;
    GLuint shader = 0;
    // Kept in declaration order, which LinkPair relies on when it hands out texture units.
    std::vector<Declared> uniforms;
    // Held by pointer because cgGetNamedParameter gives out the addresses, which must stay the
    // same when the vector grows.
    std::vector<std::unique_ptr<_CGparameter>> parameters;
};

struct _CGcontext
{
    // cgGetLastListing returns a pointer into this string.
    std::string listing;
    // The context owns these; cgDestroyContext destroys them with it.
    std::vector<CGprogram> programs;
};

namespace
{

// A linked pair: the GL program (0 when the link failed) and its active float uniforms.
struct Pair
{
    GLuint program = 0;
    // Location and GL type by name. Array names are stored without their "[0]".
    std::map<std::string, std::pair<GLint, GLenum>> uniforms;
};

struct RuntimeState
{
    std::vector<CGcontext> contexts;
    // Stays set while the profile is disabled, so enabling it again brings the program back.
    CGprogram boundVertex = nullptr;
    CGprogram boundFragment = nullptr;
    bool vertexEnabled = false;
    bool fragmentEnabled = false;
    // Keyed by vertex and fragment program, where null stands for a fixed-function stage. Failed
    // links stay here too, with program 0.
    std::map<std::pair<CGprogram, CGprogram>, Pair> pairs;
    // The pair Apply chose last. It can name programs while runningProgram is 0, when their link
    // failed.
    std::pair<CGprogram, CGprogram> running{nullptr, nullptr};
    GLuint runningProgram = 0;
    CGerror error = CG_NO_ERROR;
    int failProfileCheck = 0;
};

RuntimeState g_state;

bool IsLiveContext(CGcontext context)
{
    // Compares the pointer without following it, so a handle that has already been destroyed can
    // be passed in.
    return context != nullptr &&
           std::find(g_state.contexts.begin(), g_state.contexts.end(), context) != g_state.contexts.end();
}

bool IsLiveProgram(CGprogram program)
{
    if (program == nullptr)
        return false;
    // Only contexts on the live list are followed; the program pointer itself is just compared.
    for (CGcontext context : g_state.contexts)
        if (std::find(context->programs.begin(), context->programs.end(), program) != context->programs.end())
            return true;
    return false;
}

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    g_gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length, so 1 also means an empty log.
    if (length <= 1)
        return std::string();
    std::string log(std::size_t(length), '\0');
    GLsizei written = 0;
    g_gl.GetShaderInfoLog(shader, length, &written, log.data());
    // The written count leaves out the terminator, so this trims it from the string.
    log.resize(std::size_t(std::max<GLsizei>(written, 0)));
    return log;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    g_gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::string log(std::size_t(length), '\0');
    GLsizei written = 0;
    g_gl.GetProgramInfoLog(program, length, &written, log.data());
    log.resize(std::size_t(std::max<GLsizei>(written, 0)));
    return log;
}

// The floats GL gives back for one uniform of this type. Zero marks a type not read as floats
// here, and cgGetParameterValuefr then falls back to the stored value.
int FloatsOf(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 0;
    }
}

// Sends one stored value to the running pair, in the form its uniform takes.
void Upload(const Pair& pair, const _CGparameter& parameter)
{
    // The pair's program must be current by now, since the glUniform calls write to the current
    // program.
    if (!parameter.set || pair.program == 0)
        return;
    const auto found = pair.uniforms.find(parameter.name);
    if (found == pair.uniforms.end())
        return;
    const GLint location = found->second.first;
    const float* v = parameter.value;
    // The uniform's type picks the call, not the number of floats stored. A vec4 set by
    // cgGLSetParameter1f to 2 receives (2, 0, 0, 0), and a vec2 set with three values takes the
    // first two.
    switch (found->second.second)
    {
    case GL_FLOAT: g_gl.Uniform1f(location, v[0]); break;
    case GL_FLOAT_VEC2: g_gl.Uniform2fv(location, 1, v); break;
    case GL_FLOAT_VEC3: g_gl.Uniform3fv(location, 1, v); break;
    case GL_FLOAT_VEC4: g_gl.Uniform4fv(location, 1, v); break;
    case GL_FLOAT_MAT4: g_gl.UniformMatrix4fv(location, 1, GL_FALSE, v); break;
    case GL_FLOAT_MAT3:
    {
        // Takes the upper-left 3x3 of a column-major 4x4 by leaving out the fourth row (3, 7, 11)
        // and the fourth column.
        const float m[9] = {v[0], v[1], v[2], v[4], v[5], v[6], v[8], v[9], v[10]};
        g_gl.UniformMatrix3fv(location, 1, GL_FALSE, m);
        break;
    }
    default: break;
    }
}

// At least one of the two must be given: the context that receives the link log is taken from
// whichever is not null.
Pair& LinkPair(CGprogram vertex, CGprogram fragment)
{
    const auto key = std::make_pair(vertex, fragment);
    auto found = g_state.pairs.find(key);
    if (found != g_state.pairs.end())
        return found->second;
    // Entered before linking, so a pair that fails stays in the table with program 0 and is not
    // linked again on each Apply. Its log and error are therefore reported once, at the first try.
    Pair& pair = g_state.pairs[key];
    const GLuint program = g_gl.CreateProgram();
    if (vertex != nullptr)
        g_gl.AttachShader(program, vertex->shader);
    if (fragment != nullptr)
        g_gl.AttachShader(program, fragment->shader);
    g_gl.LinkProgram(program);
    GLint linked = 0;
    g_gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    CGcontext context = vertex != nullptr ? vertex->context : fragment->context;
    if (!linked)
    {
        std::string log = ProgramLog(program);
        if (log.empty())
            log = "the vertex and fragment programs do not link";
        // The log has to be read before the program is deleted below.
        context->listing = log;
        g_state.error = CG_LINK_ERROR;
        g_gl.DeleteProgram(program);
        return pair;
    }
    pair.program = program;
    GLint active = 0;
    g_gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i)
    {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        g_gl.GetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        std::string uniform(name, std::size_t(std::max<GLsizei>(length, 0)));
        // GL reports an array as "a[0]", while parameters are looked up as "a".
        const std::size_t bracket = uniform.find('[');
        if (bracket != std::string::npos)
            uniform.resize(bracket);
        const GLint location = g_gl.GetUniformLocation(program, uniform.c_str());
        // Built-in uniforms such as gl_ModelViewMatrix are listed as active but have location -1,
        // and are left out.
        if (location >= 0)
            pair.uniforms[uniform] = std::make_pair(location, type);
    }
    // Samplers take units in declaration order, vertex source first; a name declared by both
    // stages is one uniform and keeps its first unit.
    GLint previous = 0;
    // Setting a sampler needs the new program to be current, so the one in use is remembered here
    // and put back at the end. Linking by itself thus leaves the current program as it was.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    g_gl.UseProgram(program);
    std::vector<std::string> seen;
    int unit = 0;
    for (CGprogram stage : {vertex, fragment})
    {
        if (stage == nullptr)
            continue;
        for (const Declared& declared : stage->uniforms)
        {
            if (!declared.sampler || std::find(seen.begin(), seen.end(), declared.name) != seen.end())
                continue;
            seen.push_back(declared.name);
            const GLint location = g_gl.GetUniformLocation(program, declared.name.c_str());
            if (location >= 0)
                g_gl.Uniform1i(location, unit);
            // Counts even when the linker removed the sampler, so units follow the source alone.
            // If the vertex source declares a, and the fragment source a, b and c, they get 0, 1
            // and 2, whether or not b is used.
            ++unit;
        }
    }
    g_gl.UseProgram(GLuint(previous));
    return pair;
}

// Makes GL run the pair of the bound programs of the enabled profiles.
void Apply()
{
    if (!HaveGLSL())
        return;
    // A bound program whose profile is off counts as missing.
    CGprogram vertex = g_state.vertexEnabled ? g_state.boundVertex : nullptr;
    CGprogram fragment = g_state.fragmentEnabled ? g_state.boundFragment : nullptr;
    GLuint program = 0;
    if (vertex != nullptr || fragment != nullptr)
        program = LinkPair(vertex, fragment).program;
    GLint current = 0;
    // GL is asked rather than g_state, so a glUseProgram made elsewhere is noticed and undone
    // here.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const bool changed = GLuint(current) != program || g_state.running != std::make_pair(vertex, fragment);
    // Recorded before the early returns, because Store and cgGetParameterValuefr use it to find
    // the running pair.
    g_state.running = std::make_pair(vertex, fragment);
    g_state.runningProgram = program;
    if (!changed)
        return;
    g_gl.UseProgram(program);
    if (program == 0)
        return;
    // LinkPair has already made this entry, so the lookup adds nothing.
    const Pair& pair = g_state.pairs[g_state.running];
    // Values may have been set while another pair was running, so all stored ones are sent again.
    // The fragment stage comes last: if both programs hold a value for a shared name, the fragment
    // program's value stands.
    for (CGprogram stage : {vertex, fragment})
        if (stage != nullptr)
            for (const auto& parameter : stage->parameters)
                Upload(pair, *parameter);
}

// Forgets every pair the program is part of.
void DropPairs(CGprogram program)
{
    const bool haveGL = HaveGLSL();
    for (auto it = g_state.pairs.begin(); it != g_state.pairs.end();)
    {
        if (it->first.first != program && it->first.second != program)
        {
            ++it;
            continue;
        }
        if (it->second.program != 0 && haveGL)
        {
            // Switched off first, because GL puts off deleting a program that is still current.
            if (g_state.runningProgram == it->second.program)
            {
                g_gl.UseProgram(0);
                g_state.runningProgram = 0;
            }
            g_gl.DeleteProgram(it->second.program);
        }
        // erase returns the next entry, so the loop must not step forward itself.
        it = g_state.pairs.erase(it);
    }
    // Also needed when the running pair had failed to link, since its pointers would otherwise
    // outlive the program and could match a later one at the same address.
    if (g_state.running.first == program || g_state.running.second == program)
        g_state.running = std::make_pair(nullptr, nullptr);
}

// Computes out = a * b, so b is applied to a vector first. Element (row, column) lies at column *
// 4 + row. out must be a separate array, as both inputs are read until the last element is
// written.
void MultiplyColumnMajor(const float* a, const float* b, float* out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

// Element 1 goes to 4, for example. in and out must not be the same array, or values would be
// overwritten before they are read.
void Transpose(const float* in, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = in[r * 4 + c];
}

// Divides the adjugate by the determinant. For a diagonal of 2, 2, 2, 1 the determinant is 8 and
// the first adjugate element 4, which gives 0.5. A zero determinant returns false and leaves out
// untouched, so callers need a fallback.
bool Invert(const float* m, float* out)
{
    float inv[16];
    const float det = MatrixAdjugate(m, inv);
    if (det == 0.0f)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

// All setters end here. count may be at most 16, the size of the value array.
void Store(CGparameter parameter, const float* values, int count)
{
    if (parameter == nullptr || !IsLiveProgram(parameter->program))
    {
        g_state.error = CG_INVALID_PARAMETER_ERROR;
        return;
    }
    std::memcpy(parameter->value, values, sizeof(float) * std::size_t(count));
    // Clears what a longer earlier value left behind, so a matrix followed by a single float does
    // not leave 15 old numbers.
    for (int i = count; i < 16; ++i)
        parameter->value[i] = 0.0f;
    parameter->count = count;
    parameter->set = true;
    CGprogram program = parameter->program;
    // Outside the running pair the value is only kept; Apply sends it when a pair with this
    // program next becomes current.
    if (g_state.runningProgram == 0 || (g_state.running.first != program && g_state.running.second != program))
        return;
    if (!HaveGLSL())
        return;
    const auto found = g_state.pairs.find(g_state.running);
    if (found != g_state.pairs.end())
        Upload(found->second, *parameter);
}

} // namespace

CGcontext cgCreateContext()
{
    CGcontext context = new _CGcontext();
    g_state.contexts.push_back(context);
    return context;
}

void cgDestroyContext(CGcontext context)
{
    if (!IsLiveContext(context))
    {
        g_state.error = CG_INVALID_CONTEXT_HANDLE_ERROR;
        return;
    }
    // Must finish while the context is still on the live list: cgDestroyProgram finds a program
    // through its context, and would otherwise refuse it and never shorten this list. Each call
    // removes the last entry, which ends the loop.
    while (!context->programs.empty())
        cgDestroyProgram(context->programs.back());
    g_state.contexts.erase(std::find(g_state.contexts.begin(), g_state.contexts.end(), context));
    delete context;
}

int cgIsContext(CGcontext context)
{
    return IsLiveContext(context) ? 1 : 0;
}

int cgGLIsProfileSupported(CGprofile profile)
{
    if (g_state.failProfileCheck || !ProfileKnown(profile))
        return 0;
    return HaveGLSL() ? 1 : 0;
}

void cgGLEnableProfile(CGprofile profile)
{
    if (!ProfileKnown(profile))
    {
        g_state.error = CG_INVALID_PROFILE_ERROR;
        return;
    }
    (profile == CG_PROFILE_VP30 ? g_state.vertexEnabled : g_state.fragmentEnabled) = true;
    // Nothing needs to be bound yet; Apply treats an unbound stage as missing.
    Apply();
}

void cgGLDisableProfile(CGprofile profile)
{
    if (!ProfileKnown(profile))
    {
        g_state.error = CG_INVALID_PROFILE_ERROR;
        return;
    }
    (profile == CG_PROFILE_VP30 ? g_state.vertexEnabled : g_state.fragmentEnabled) = false;
    Apply();
}

const char* cgGetLastListing(CGcontext context)
{
    if (!IsLiveContext(context))
        return nullptr;
    // The text belongs to the context: copy it if it must outlast the next compile, link or
    // destroy.
    return context->listing.c_str();
}

CGerror cgGetError()
{
    // Only the latest error is held, so an earlier one that was not fetched is replaced.
    const CGerror error = g_state.error;
    g_state.error = CG_NO_ERROR;
    return error;
}

CGprogram cgCreateProgram(CGcontext context, CGenum programType, const char* source, CGprofile profile, const char*,
                          const char**)
{
    if (!IsLiveContext(context))
    {
        g_state.error = CG_INVALID_CONTEXT_HANDLE_ERROR;
        return nullptr;
    }
    // All of these causes share one listing and one error code; no GL object has been made yet, so
    // there is nothing to release.
    if (programType != CG_SOURCE || source == nullptr || !ProfileKnown(profile) || !HaveGLSL())
    {
        context->listing = "the program cannot be compiled for this profile";
        g_state.error = CG_INVALID_PROFILE_ERROR;
        return nullptr;
    }
    const GLuint shader = g_gl.CreateShader(profile == CG_PROFILE_VP30 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (shader == 0)
    {
        context->listing = "no shader object could be made";
        g_state.error = CG_COMPILER_ERROR;
        return nullptr;
    }
    g_gl.ShaderSource(shader, 1, &source, nullptr);
    g_gl.CompileShader(shader);
    GLint compiled = 0;
    g_gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // Read on success as well, so compiler warnings reach the listing, and before a failed shader
    // is deleted.
    context->listing = ShaderLog(shader);
    if (!compiled)
    {
        if (context->listing.empty())
            context->listing = "the program does not compile";
        g_gl.DeleteShader(shader);
        g_state.error = CG_COMPILER_ERROR;
        return nullptr;
    }
    CGprogram program = new _CGprogram();
    program->context = context;
    program->profile = profile;
    program->shader = shader;
    // Taken from the source because GL lists active uniforms only for a linked program, and
    // parameters may be asked for before any pair exists.
    program->uniforms = ScanUniforms(source);
    context->programs.push_back(program);
    return program;
}

int cgIsProgram(CGprogram program)
{
    return IsLiveProgram(program) ? 1 : 0;
}

void cgGLLoadProgram(CGprogram program)
{
    // A bad handle is still reported, so callers see the error here rather than at the bind.
    if (!IsLiveProgram(program))
        g_state.error = CG_INVALID_PROGRAM_HANDLE_ERROR;
}

void cgGLBindProgram(CGprogram program)
{
    if (!IsLiveProgram(program))
    {
        g_state.error = CG_INVALID_PROGRAM_HANDLE_ERROR;
        return;
    }
    (program->profile == CG_PROFILE_VP30 ? g_state.boundVertex : g_state.boundFragment) = program;
    Apply();
}

void cgDestroyProgram(CGprogram program)
{
    if (!IsLiveProgram(program))
    {
        g_state.error = CG_INVALID_PROGRAM_HANDLE_ERROR;
        return;
    }
    // Comes first because the pairs are found by this pointer and have the shader attached. The
    // bindings are cleared next, so that no later Apply can reach the deleted object.
    DropPairs(program);
    if (g_state.boundVertex == program)
        g_state.boundVertex = nullptr;
    if (g_state.boundFragment == program)
        g_state.boundFragment = nullptr;
    if (HaveGLSL())
        g_gl.DeleteShader(program->shader);
    auto& programs = program->context->programs;
    programs.erase(std::find(programs.begin(), programs.end(), program));
    delete program;
}

CGprofile cgGetProgramProfile(CGprogram program)
{
    return IsLiveProgram(program) ? program->profile : CG_PROFILE_UNKNOWN;
}

CGparameter cgGetNamedParameter(CGprogram program, const char* name)
{
    if (!IsLiveProgram(program) || name == nullptr)
    {
        g_state.error = CG_INVALID_PROGRAM_HANDLE_ERROR;
        return nullptr;
    }
    // Asking for the same name again gives the same handle, with its stored value.
    for (const auto& parameter : program->parameters)
        if (parameter->name == name)
            return parameter.get();
    // Samplers are refused because LinkPair sets their units. A uniform that is declared but
    // removed by the linker still gets a parameter; Upload then finds no entry for it and sends
    // nothing.
    const bool declared = std::any_of(program->uniforms.begin(), program->uniforms.end(),
                                      [name](const Declared& d) { return !d.sampler && d.name == name; });
    if (!declared)
        return nullptr;
    auto parameter = std::make_unique<_CGparameter>();
    parameter->program = program;
    parameter->name = name;
    program->parameters.push_back(std::move(parameter));
    return program->parameters.back().get();
}

void cgGLSetParameter1f(CGparameter parameter, float x)
{
    Store(parameter, &x, 1);
}

void cgGLSetParameter3f(CGparameter parameter, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    Store(parameter, v, 3);
}

void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    Store(parameter, v, 4);
}

void cgGLSetParameter4fv(CGparameter parameter, const float* values)
{
    if (values == nullptr)
    {
        g_state.error = CG_INVALID_PARAMETER_ERROR;
        return;
    }
    Store(parameter, values, 4);
}

void cgGLSetMatrixParameterfc(CGparameter parameter, const float* matrix)
{
    if (matrix == nullptr)
    {
        g_state.error = CG_INVALID_PARAMETER_ERROR;
        return;
    }
    Store(parameter, matrix, 16);
}

// Copies the matrix as it is at this moment. Later changes to the GL matrix do not reach the
// parameter until this is called again.
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform)
{
    if (glXGetCurrentContext() == nullptr)
        return;
    float m[16];
    switch (matrix)
    {
    case CG_GL_MODELVIEW_MATRIX: glGetFloatv(GL_MODELVIEW_MATRIX, m); break;
    case CG_GL_PROJECTION_MATRIX: glGetFloatv(GL_PROJECTION_MATRIX, m); break;
    case CG_GL_TEXTURE_MATRIX: glGetFloatv(GL_TEXTURE_MATRIX, m); break;
    case CG_GL_MODELVIEW_PROJECTION_MATRIX:
    {
        float modelView[16];
        float projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // Projection goes on the left, so a vertex passes through the modelview matrix first.
        MultiplyColumnMajor(projection, modelView, m);
        break;
    }
    default: g_state.error = CG_INVALID_PARAMETER_ERROR; return;
    }
    float out[16];
    switch (transform)
    {
    case CG_GL_MATRIX_IDENTITY: std::memcpy(out, m, sizeof(out)); break;
    case CG_GL_MATRIX_TRANSPOSE: Transpose(m, out); break;
    case CG_GL_MATRIX_INVERSE:
        // A matrix without an inverse is passed on as it is, so the shader still gets defined
        // values.
        if (!Invert(m, out))
            std::memcpy(out, m, sizeof(out));
        break;
    case CG_GL_MATRIX_INVERSE_TRANSPOSE:
    {
        float inverse[16];
        if (!Invert(m, inverse))
            std::memcpy(inverse, m, sizeof(inverse));
        // Uses a second array because Transpose cannot work in place.
        Transpose(inverse, out);
        break;
    }
    default: g_state.error = CG_INVALID_PARAMETER_ERROR; return;
    }
    Store(parameter, out, 16);
}

int cgGetParameterValuefr(CGparameter parameter, int count, float* values)
{
    if (parameter == nullptr || values == nullptr || count <= 0 || !IsLiveProgram(parameter->program))
    {
        g_state.error = CG_INVALID_PARAMETER_ERROR;
        return 0;
    }
    CGprogram program = parameter->program;
    const bool running =
        g_state.runningProgram != 0 && (g_state.running.first == program || g_state.running.second == program);
    if (running && HaveGLSL())
    {
        const Pair& pair = g_state.pairs[g_state.running];
        const auto found = pair.uniforms.find(parameter->name);
        const int floats = found != pair.uniforms.end() ? FloatsOf(found->second.second) : 0;
        if (floats > 0)
        {
            // GL writes the whole uniform whatever count says, so it goes into a buffer large
            // enough for a 4x4 matrix before being cut to the caller's size.
            float read[16] = {};
            g_gl.GetUniformfv(pair.program, found->second.first, read);
            // For a vec3, a count of 16 gives 3 floats and a count of 2 gives 2.
            const int n = std::min(count, floats);
            std::memcpy(values, read, sizeof(float) * std::size_t(n));
            return n;
        }
    }
    // A parameter never set answers 0 without an error, and values is left untouched.
    if (!parameter->set)
        return 0;
    // Limited to what the setter stored: after cgGLSetParameter3f a count of 16 still gives 3.
    const int n = std::min(count, parameter->count);
    std::memcpy(values, parameter->value, sizeof(float) * std::size_t(n));
    return n;
}

void zelCgSetFailProfileCheck(int fail)
{
    g_state.failProfileCheck = fail;
}

unsigned int zelCgGetCurrentGLProgram()
{
    // The name Apply recorded last, not a query to GL, so a glUseProgram made elsewhere does not
    // show here.
    return g_state.runningProgram;
}
